/*
 * Finds a job-monitor library through the registry, loads it and forwards calls to its exported
 * functions. qmv_Initialize must succeed first: it fills the entry table and counts a use, and the
 * other calls go through that table until qmv_Uninitialize gives back the last use. One
 * process-wide ClientState holds module, table, count and status, and its lock is held during the
 * library calls as well. Job data goes straight to the newer entry point, or is first rewritten
 * into the older layout.
 */
#include "qmv_Client.h"

#include <cstring>
#include <mutex>

#include "File.h"
#include "Loader.h"
#include "Memory.h"
#include "Registry.h"
#include "System.h"

namespace {

constexpr char kMonitorKey[] = "SOFTWARE\\Tandrel\\Harbrix\\Client\\Monvel";
constexpr char kApiValue[] = "QmvApi";
constexpr DWORD kJobRecordSize = 812;
// Byte offsets into the current job-data record, which is read by offset and not through a struct.
// The port field takes 260 bytes, so the printer field starts at 16 + 260 = 276.
constexpr size_t kCountAt = 4;
constexpr size_t kKindAt = 8;
constexpr size_t kFourthAt = 12;
constexpr size_t kPortAt = 16;
constexpr size_t kPrinterAt = 276;
constexpr size_t kJobsAt = 600;

using InitializeFn = void* (*)(int);
using HandleFn = int (*)(void*);
using IdFn = int (*)(void*, char*);
using DataFn = int (*)(void*, const void*);

// The values index both kEntries and ClientState::entries, so the order here must stay that of the
// names in kEntries.
enum Entry : int {
    kSetGroupStyle,
    kCreateJobId,
    kSetJobId,
    kUnInitialize,
    kInitialize,
    kSetDestinationCount,
    kSetPortName,
    kSetFriendlyName,
    kSetParamStyle,
    kCreateClientId,
    kExecMonvel,
    kExecPreferences,
    kSetJobDestinations,
    kSetQmvData,
    kExecWithStatus,
    kExecPreferencesWithStatus,
    kSetQmvDataEx,
};

struct EntryName {
    const char* name;
    // A missing mandatory entry rejects the whole library; an optional one just leaves its slot
    // null.
    bool mandatory;
};
constexpr EntryName kEntries[kQmvEntryCount] = {
    {"QmvSetGroupStyle", true},       {"QmvCreateJobId", true},
    {"QmvSetJobId", true},            {"QmvUnInitializeMonvel", true},
    {"QmvInitializeMonvel", true},    {"QmvSetDestinationCount", true},
    {"QmvSetPortName", true},         {"QmvSetFriendlyName", true},
    {"QmvSetParamStyle", true},       {"QmvCreateClientId", true},
    {"QmvExecMonvel", true},          {"QmvExecMonvelPreferences", true},
    {"QmvSetJobDestinations", true},  {"QmvSetQmvData", true},
    {"QmvExecMonvelWithStatus", false}, {"QmvExecMonvelPreferencesWithStatus", false},
    {"QmvSetQmvDataEx", false},
};

struct ClientState {
    // Recursive, so a thread that already holds the lock can enter these functions again without
    // blocking itself.
    std::recursive_mutex lock;
    HMODULE module = nullptr;
    // Counts the handles given out and not yet returned; the module stays loaded while it is above
    // 0.
    int uses = 0;
    int status = 0;
    bool hasDataEx = false;
    FARPROC entries[kQmvEntryCount] = {};
};

ClientState& state()
{
    // A function-local static is built once, on the first call, even when several threads arrive
    // together.
    static ClientState s;
    return s;
}

template <class Fn>
Fn entry(const ClientState& s, Entry e)
{
    // The cast checks nothing: Fn must match the signature of the exported function. An empty slot
    // comes back as a null pointer.
    return reinterpret_cast<Fn>(s.entries[e]);
}

void clearEntries(ClientState& s)
{
    for (FARPROC& e : s.entries)
        e = nullptr;
    s.hasDataEx = false;
}

void freeLibrary(ClientState& s)
{
    if (s.module != nullptr)
        FreeLibrary(s.module);
    s.module = nullptr;
    // The slots point into the module just freed, so they must not outlive it. The status is left
    // alone.
    clearEntries(s);
}

// The caller holds the lock.
bool loadApi(ClientState& s, const char* path)
{
    s.module = LoadLibraryA(path);
    if (s.module == nullptr) {
        // 0 is also the status after a good load, so here only the null handle from qmv_Initialize
        // tells of the failure.
        s.status = 0;
        return false;
    }
    for (int i = 0; i < kQmvEntryCount; ++i) {
        s.entries[i] = GetProcAddress(s.module, kEntries[i].name);
        if (s.entries[i] == nullptr && kEntries[i].mandatory) {
            freeLibrary(s);
            s.status = kQmvStatusMissingEntry;
            return false;
        }
    }
    s.status = 0;
    s.hasDataEx = s.entries[kSetQmvDataEx] != nullptr;
    return true;
}

uint32_t readWord(const BYTE* bytes, size_t at)
{
    uint32_t v = 0;
    // memcpy reads the value whatever the alignment of the offset.
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
}

// At most size - 1 bytes of the field and a NUL.
void copyField(char* to, const BYTE* from, size_t size)
{
    // Stops at size - 1 so that the terminator always fits: a 32-byte field takes at most 31
    // bytes. Bytes after the terminator are not touched.
    size_t n = 0;
    while (n + 1 < size && from[n] != 0)
        ++n;
    std::memcpy(to, from, n);
    to[n] = 0;
}

}  // namespace

int qmv_GetPlatform()
{
    OSVERSIONINFOA info{};
    // GetVersionExA fails unless the structure carries its own size.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return 0;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return 2;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT ? 3 : 0;
}

int qmv_FindApi(char installPath[260], char apiPath[128])
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMonitorKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != 0)
        return 0;
    DWORD type = 0, size = 260;
    // A null value name reads the default value of the key, which holds the path of the monitor's
    // file.
    bool found = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(installPath), &size) == 0 &&
                 type == REG_SZ;
    if (found) {
        // The registry does not promise a terminated string, so the last byte is forced to 0
        // before the path is used.
        installPath[259] = 0;
        OFSTRUCT info{};
        found = OpenFile(installPath, &info, OF_EXIST) != HFILE_ERROR;
    }
    // The first query replaced size with the length it read, so the capacity is set again.
    size = 128;
    found = found && RegQueryValueExA(key, kApiValue, nullptr, &type, reinterpret_cast<BYTE*>(apiPath), &size) == 0 &&
            type == REG_SZ;
    if (found)
        apiPath[127] = 0;
    RegCloseKey(key);
    return found ? 2 : 0;
}

void* qmv_Initialize(int mode)
{
    const int platform = qmv_GetPlatform();
    if (platform != 2 && platform != 3)
        return nullptr;
    char installPath[260] = {};
    char apiPath[128] = {};
    if (qmv_FindApi(installPath, apiPath) != 2)
        return nullptr;
    ClientState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // The test and the load are under one lock, so two first clients cannot both load. Later
    // clients use the module already there, and their apiPath is not used.
    if (s.uses == 0 && !loadApi(s, apiPath))
        return nullptr;
    ++s.uses;
    void* handle = entry<InitializeFn>(s, kInitialize)(mode);
    // The use is taken back only for a null handle. If the first client fails, uses goes 1 to 0
    // and the library is freed; if a second one fails, 2 to 1 keeps it loaded.
    if (handle == nullptr && --s.uses == 0)
        freeLibrary(s);
    return handle;
}

int qmv_Uninitialize(void* handle)
{
    ClientState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // A null handle is what a failed initialise leaves: it holds no use, so it takes none away
    // from the clients that do.
    if (s.module == nullptr || handle == nullptr)
        return 0;
    // The library's own function must run before the module can be freed below.
    const int answer = entry<HandleFn>(s, kUnInitialize)(handle);
    if (--s.uses <= 0) {
        s.uses = 0;
        freeLibrary(s);
    }
    return answer;
}

int qmv_CreateClientId(void* handle, char buffer[kQmvIdBytes])
{
    ClientState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // After the last use the table is empty, so create is null and the call answers 0.
    const IdFn create = entry<IdFn>(s, kCreateClientId);
    return s.module != nullptr && create != nullptr ? create(handle, buffer) : 0;
}

int qmv_CreateJobId(void* handle, char buffer[kQmvIdBytes])
{
    ClientState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    const IdFn create = entry<IdFn>(s, kCreateJobId);
    return s.module != nullptr && create != nullptr ? create(handle, buffer) : 0;
}

int qmv_ExecMonvel(void* handle)
{
    ClientState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    const HandleFn exec = entry<HandleFn>(s, kExecMonvel);
    return s.module != nullptr && exec != nullptr ? exec(handle) : 0;
}

void qmv_ConvertJobData(const void* current, BYTE* older)
{
    const auto* header = static_cast<const BYTE*>(current);
    auto* out = reinterpret_cast<QmvOldHeader*>(older);
    const uint32_t count = readWord(header, kCountAt);
    out->count = count;
    // The older layout knows this field differently: 3 becomes 2, and any other value becomes 0.
    out->kind = readWord(header, kKindAt) == 3 ? 2 : 0;
    out->value = readWord(header, kFourthAt);
    copyField(out->port, header + kPortAt, sizeof out->port);
    copyField(out->printer, header + kPrinterAt, sizeof out->printer);
    // Points into the same block, so the converted record cannot be moved to another address as
    // plain bytes.
    out->destinations = older + sizeof(QmvOldHeader);
    const BYTE* jobs = nullptr;
    std::memcpy(&jobs, header + kJobsAt, sizeof jobs);
    // With a null job list the destinations stay as the caller zeroed them, while count keeps its
    // value.
    for (uint32_t i = 0; i < count && jobs != nullptr; ++i) {
        const BYTE* job = jobs + size_t(i) * kJobRecordSize;
        // Source records are 812 bytes apart and converted ones 660: job 2 is read at 1624 and
        // written at 536 + 1320 = 1856.
        auto* d = reinterpret_cast<QmvOldDestination*>(older + sizeof(QmvOldHeader) + size_t(i) * sizeof(QmvOldDestination));
        d->size = sizeof(QmvOldDestination);
        d->flag = readWord(job, 4) == 6 ? 1 : 0;
        d->time = readWord(job, 8);
        copyField(d->port, job + 12, sizeof d->port);
        copyField(d->jobId, job + 272, sizeof d->jobId);
        copyField(d->document, job + 336, sizeof d->document);
        copyField(d->faxName, job + 596, sizeof d->faxName);
        copyField(d->faxNumber, job + 628, sizeof d->faxNumber);
    }
}

int qmv_SetJobData(void* handle, const void* record)
{
    if (record == nullptr)
        return 0;
    ClientState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.module == nullptr)
        return 0;
    if (s.hasDataEx)
        return entry<DataFn>(s, kSetQmvDataEx)(handle, record);
    const DataFn set = entry<DataFn>(s, kSetQmvData);
    if (set == nullptr)
        return 0;
    const uint32_t count = readWord(static_cast<const BYTE*>(record), kCountAt);
    // GPTR zeroes the block, as qmv_ConvertJobData expects, and the size covers the header and
    // count destinations.
    auto* older = static_cast<BYTE*>(
        GlobalAlloc(GPTR, sizeof(QmvOldHeader) + size_t(count) * sizeof(QmvOldDestination)));
    if (older == nullptr)
        return 0;
    qmv_ConvertJobData(record, older);
    const int answer = set(handle, older);
    // The converted record lives only for the duration of the call.
    GlobalFree(older);
    return answer;
}

int qmv_LoadStatus()
{
    ClientState& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.status;
}
