/*
 * Plays the system's part in starting programs, walking processes and impersonating a user, with
 * records in memory instead of real processes. A start is logged and then answered according to
 * the failure switch; a process start, an opened process and an opened token give out heap
 * ProcessHandles whose address is the HANDLE. Later calls look that address up in the set of live
 * handles before reading it, and PLT_CloseLaunchHandle takes it out and frees it. The log, program
 * list, process list and handles share one mutex, while the impersonation flag belongs to the
 * calling thread.
 */
#include "Launcher.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

#include "LastError.h"
#include "Path.h"
#include "System.h"

namespace {

// Guards the log, the failure switch, the program and process lists, and the handle set with its
// count. The helpers that reach these do not lock, so their callers hold it; it is not recursive,
// so no function that locks may be called with it held.
std::mutex launchMutex;
std::vector<PltLaunch>& launchLog()
{
    static auto& log = *new std::vector<PltLaunch>;
    return log;
}
bool failLaunches = false;

// The programs a host stands in for, by their name in lower case without ".exe".
std::vector<std::pair<std::u16string, PltProgram>>& programs()
{
    static auto& list = *new std::vector<std::pair<std::u16string, PltProgram>>;
    return list;
}

// Gives one key for the ways to write a program's name: "C:\Tools\Viewer.EXE" and "viewer" both
// become "viewer". Only the letters A to Z are folded.
std::u16string programName(std::u16string path)
{
    const size_t slash = path.find_last_of(u"\\/");
    if (slash != std::u16string::npos)
        path.erase(0, slash + 1);
    for (char16_t& c : path)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    if (path.size() > 4 && path.compare(path.size() - 4, 4, u".exe") == 0)
        path.resize(path.size() - 4);
    return path;
}

// Handles given out: process, thread, open process and token handles are cells of this set.
std::set<const void*>& launchHandles()
{
    static auto& handles = *new std::set<const void*>;
    return handles;
}
long liveLaunchHandles = 0;

// What a HANDLE from here points to. token keeps the two kinds apart, so a token is refused where
// a process is wanted; an empty module makes EnumProcessModules answer ERROR_ACCESS_DENIED.
struct ProcessHandle {
    DWORD id;
    std::u16string module;
    bool token;
};

std::vector<PltProcess>& processList()
{
    static auto& list = *new std::vector<PltProcess>{{GetCurrentProcessId(), u"zephhost.exe"}};
    return list;
}

thread_local bool impersonating = false;
std::atomic<long> impersonations{0};

std::u16string textOf(LPCWSTR text)
{
    return text != nullptr ? std::u16string(PLT_WideView(text)) : std::u16string();
}

HANDLE newHandle(DWORD id, std::u16string module, bool token)
{
    auto* h = new ProcessHandle{id, std::move(module), token};
    launchHandles().insert(h);
    ++liveLaunchHandles;
    return h;
}

// Looks the address up before the cast, so a closed or foreign handle gives null without being
// read.
ProcessHandle* handleOf(HANDLE handle, bool token)
{
    if (launchHandles().count(handle) == 0)
        return nullptr;
    auto* h = static_cast<ProcessHandle*>(handle);
    return h->token == token ? h : nullptr;
}

} // namespace

extern "C" HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show)
{
    // A copy, so the program can run after the lock is released even if PLT_SetProgram replaces
    // the list entry meanwhile.
    PltProgram program;
    bool started;
    {
        std::lock_guard<std::mutex> guard(launchMutex);
        started = file != nullptr && !failLaunches;
        launchLog().push_back({PltLaunch::Shell, textOf(verb), textOf(file), textOf(parameters), textOf(directory),
                               show, {}, {}, {}, 0, 0, 0, FALSE, 0, started});
        const std::u16string name = started ? programName(textOf(file)) : std::u16string();
        for (const auto& [known, run] : programs())
            if (known == name)
                program = run;
    }
    // Outside the lock: the program may start others.
    if (program)
        program(textOf(parameters));
    return reinterpret_cast<HINSTANCE>(started ? uintptr_t(42) : SE_ERR_FNF);
}

extern "C" BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
                               BOOL inheritHandles, DWORD creationFlags, LPVOID, LPCWSTR directory,
                               STARTUPINFOW* startup, PROCESS_INFORMATION* info)
{
    if ((application == nullptr && commandLine == nullptr) || startup == nullptr || info == nullptr ||
        startup->cb != sizeof(STARTUPINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(launchMutex);
    const bool started = !failLaunches;
    // Logged before the failure switch is acted on, so a failed start is recorded too; a call
    // refused above for its arguments is not.
    launchLog().push_back({PltLaunch::Process, {}, {}, {}, {}, 0, textOf(application), textOf(commandLine),
                           textOf(directory), startup->cb, startup->dwFlags, startup->wShowWindow, inheritHandles,
                           creationFlags, started});
    if (!started) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    static DWORD nextId = 0x1000;
    // Runs under the lock. The first process gets 0x1004 and its thread 0x1005, the next process
    // 0x1008, so process and thread ids do not meet.
    const DWORD id = nextId += 4;
    info->hProcess = newHandle(id, u"", false);
    info->hThread = newHandle(id, u"", false);
    info->dwProcessId = id;
    info->dwThreadId = id + 1;
    return TRUE;
}

extern "C" BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* needed)
{
    if (ids == nullptr || needed == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(launchMutex);
    // As the system does, as many ids as fit; the caller tells a full buffer by the count.
    const size_t fit = std::min<size_t>(bytes / sizeof(DWORD), processList().size());
    // A 10-byte buffer and a list of three give 2 ids and a needed of 8: the bytes written, not
    // what the whole list would take.
    for (size_t i = 0; i < fit; ++i)
        ids[i] = processList()[i].id;
    *needed = static_cast<DWORD>(fit * sizeof(DWORD));
    return TRUE;
}

extern "C" HANDLE OpenProcess(DWORD, BOOL, DWORD processId)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    for (const PltProcess& p : processList())
        if (p.id == processId)
            return newHandle(p.id, p.module, false);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

extern "C" BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* needed)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    ProcessHandle* h = handleOf(process, false);
    if (h == nullptr || needed == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (h->module.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *needed = sizeof(HMODULE);
    // The process handle doubles as the handle of its one module, which GetModuleBaseNameW checks
    // by comparing the two.
    if (modules != nullptr && bytes >= sizeof(HMODULE))
        modules[0] = h;
    return TRUE;
}

extern "C" DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR name, DWORD chars)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    ProcessHandle* h = handleOf(process, false);
    if (h == nullptr || module != h || name == nullptr || chars == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const size_t n = std::min<size_t>(h->module.size(), chars - 1);
    std::memcpy(name, h->module.data(), n * sizeof(WCHAR));
    name[n] = 0;
    return static_cast<DWORD>(n);
}

extern "C" BOOL OpenProcessToken(HANDLE process, DWORD, HANDLE* token)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    ProcessHandle* h = handleOf(process, false);
    if (h == nullptr || token == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *token = newHandle(h->id, h->module, true);
    return TRUE;
}

extern "C" BOOL ImpersonateLoggedOnUser(HANDLE token)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    if (handleOf(token, true) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Set for the calling thread alone and not tied to the token, so it stays after the token is
    // closed, until RevertToSelf.
    impersonating = true;
    ++impersonations;
    return TRUE;
}

extern "C" BOOL RevertToSelf(void)
{
    impersonating = false;
    return TRUE;
}

std::vector<PltLaunch> PLT_LauncherLog()
{
    std::lock_guard<std::mutex> guard(launchMutex);
    return launchLog();
}

void PLT_SetProgram(const std::u16string& name, PltProgram run)
{
    const std::u16string key = programName(name);
    std::lock_guard<std::mutex> guard(launchMutex);
    auto& list = programs();
    // The old entry goes first, so a name has at most one program and an empty run just removes
    // it.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.first == key; }), list.end());
    if (run)
        list.emplace_back(key, std::move(run));
}

void PLT_ClearLauncherLog()
{
    std::lock_guard<std::mutex> guard(launchMutex);
    launchLog().clear();
}

void PLT_FailLaunches(bool fail)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    failLaunches = fail;
}

long PLT_LiveLaunchHandles()
{
    std::lock_guard<std::mutex> guard(launchMutex);
    return liveLaunchHandles;
}

bool PLT_CloseLaunchHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    // Erasing is the check as well: a second close of the same handle finds nothing and returns
    // false, so the record is deleted once.
    if (launchHandles().erase(handle) == 0)
        return false;
    delete static_cast<ProcessHandle*>(handle);
    --liveLaunchHandles;
    return true;
}

void PLT_SetProcesses(const std::vector<PltProcess>& processes)
{
    std::lock_guard<std::mutex> guard(launchMutex);
    processList() = processes;
}

bool PLT_Impersonating()
{
    return impersonating;
}

long PLT_Impersonations()
{
    return impersonations.load();
}
