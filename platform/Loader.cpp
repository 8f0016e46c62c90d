/*
 * Loads libraries and resource containers behind one HMODULE type, and finds strings and other
 * resources in them. A path that names a container file is mapped and becomes a DataModule kept in
 * a set; other names go to dlopen, whose handle is the linker's link_map. Handles are checked
 * against that set and the linker's list before use, as each kind is read in its own way. Resource
 * lookups get the container's bytes through moduleContainer, from the mapping or from a note in
 * the library's image, and search them with findInContainer. A successful load needs its own
 * FreeLibrary.
 */
#include "Loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "CodePage.h"
#include "LastError.h"
#include "Path.h"
#include "ResourceFormat.h"
#include "ui/ResourceImages.h"

namespace {

// A mapped container file. loadContainer makes the mapping and the record together, and
// FreeLibrary undoes both. path is the Windows path the caller gave, which GetModuleFileNameW
// answers.
struct DataModule {
    const uint8_t* bytes;
    size_t size;
    std::u16string path;
};

std::mutex dataModulesMutex;
std::mutex hiddenMutex;
std::set<std::string>& hiddenKernelEntries()
{
    static std::set<std::string> names;
    return names;
}

bool kernelEntryHidden(const char* name)
{
    std::lock_guard<std::mutex> guard(hiddenMutex);
    return hiddenKernelEntries().count(name) != 0;
}

// The platform library as the dynamic linker hands it to dlopen: a library loaded with the program
// has no search list of its own until it is opened by name, and dlsym needs one.
HMODULE platformModule()
{
    // Worked out once, a null result included. RTLD_NOLOAD still takes a reference, which is not
    // given back, so the handle stays valid for the life of the program.
    static HMODULE module = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<const void*>(&kernelEntryHidden), &info) == 0 || info.dli_fname == nullptr)
            return static_cast<HMODULE>(nullptr);
        return static_cast<HMODULE>(dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD));
    }();
    return module;
}
// libraryLoads only grows; liveLibraries falls again in FreeLibrary. Both count loads through
// LoadLibraryA, so a library loaded twice counts twice, and containers count in neither.
std::atomic<long> libraryLoads;
std::atomic<long> liveLibraries;
std::set<const void*>& dataModules()
{
    static std::set<const void*> table;
    return table;
}

// dlinfo and dlsym on a handle the dynamic linker never gave out would crash: only handles on
// its list of loaded objects are used.
bool isLoadedObject(HMODULE module)
{
    if (module == nullptr)
        return false;
    // The program's own handle is just a way into the linker's list, which is walked back to its
    // head and then forward. A handle counts as loaded when it equals a link_map address, which is
    // what dlopen gives out with glibc.
    void* self = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    struct link_map* map = nullptr;
    bool found = false;
    if (self != nullptr && dlinfo(self, RTLD_DI_LINKMAP, &map) == 0) {
        while (map != nullptr && map->l_prev != nullptr)
            map = map->l_prev;
        for (; map != nullptr && !found; map = map->l_next)
            found = static_cast<void*>(map) == module;
    }
    if (self != nullptr)
        dlclose(self);
    return found;
}

// The lock covers the lookup alone, so the caller must not let the module be freed elsewhere while
// it uses the record.
DataModule* asDataModule(HMODULE module)
{
    std::lock_guard<std::mutex> guard(dataModulesMutex);
    return dataModules().count(module) != 0 ? static_cast<DataModule*>(module) : nullptr;
}

// The container's header, checked against the bytes there are.
bool readHeader(const uint8_t* base, size_t available, ZrsHeader* header)
{
    if (base == nullptr || available < sizeof(ZrsHeader))
        return false;
    std::memcpy(header, base, sizeof(ZrsHeader));
    // The product is taken in 64 bits, so a huge count cannot wrap around and pass. After this
    // check the entry table lies inside size, and size inside the bytes available, which
    // findInContainer relies on.
    return std::memcmp(header->magic, kZrsMagic, 4) == 0 && header->version == kZrsVersion &&
           header->size <= available &&
           sizeof(ZrsHeader) + uint64_t{header->count} * sizeof(ZrsEntry) <= header->size;
}

bool findInContainer(const uint8_t* base, size_t available, uint16_t type, uint16_t id, const uint8_t** data,
                     uint32_t* length)
{
    ZrsHeader header;
    if (!readHeader(base, available, &header))
        return false;
    for (uint32_t i = 0; i < header.count; ++i) {
        ZrsEntry entry;
        std::memcpy(&entry, base + sizeof(ZrsHeader) + size_t{i} * sizeof(ZrsEntry), sizeof(entry));
        if (entry.type != type || entry.id != id)
            continue;
        // The sum is in 64 bits too: offset 0xFFFFFFFC with length 8 comes to 0x100000004 rather
        // than wrapping to 4. The 4-byte alignment lets LoadStringW read the text in place as
        // WCHAR.
        if (uint64_t{entry.offset} + entry.length > header.size || entry.offset % 4 != 0)
            return false;
        *data = base + entry.offset;
        *length = entry.length;
        return true;
    }
    return false;
}

struct NoteSearch {
    ElfW(Addr) base;
    const char* name;
    const uint8_t* table;
    size_t size;
    bool found;
};

// The resource note among one segment's notes; the padding follows the segment's alignment.
bool findNote(const uint8_t* at, const uint8_t* end, size_t align, NoteSearch* search)
{
    const auto padded = [align](uint32_t n) { return (size_t{n} + align - 1) / align * align; };
    // An ELF note starts with three 32-bit words: name size, descriptor size and type. Fewer than
    // 12 bytes cannot hold them, so the walk ends.
    while (end - at >= 12) {
        uint32_t head[3];
        std::memcpy(head, at, sizeof head);
        const uint8_t* name = at + 12;
        const uint8_t* desc = name + padded(head[0]);
        const uint8_t* next = desc + padded(head[1]);
        // Refuses a note that runs past the segment, and one that does not move forward, which
        // would loop for ever.
        if (next > end || next <= at)
            return false;
        if (head[2] == kZrsNoteType && head[0] == sizeof(ZRS_NOTE_NAME) &&
            std::memcmp(name, ZRS_NOTE_NAME, sizeof(ZRS_NOTE_NAME)) == 0 && head[1] >= 8) {
            int32_t offset;
            uint32_t size;
            std::memcpy(&offset, desc, 4);
            std::memcpy(&size, desc + 4, 4);
            // offset counts from the descriptor itself, so it holds wherever the library is
            // loaded; it is signed, so the table may lie before the note.
            search->table = desc + offset;
            search->size = size;
            search->found = true;
            return true;
        }
        at = next;
    }
    return false;
}

int visitObject(struct dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<NoteSearch*>(data);
    const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    // Both the load address and the name must match. 0 lets dl_iterate_phdr go on to the next
    // object, and the 1 at the end stops it even when the object has no resource note.
    if (info->dlpi_addr != search->base || std::strcmp(name, search->name) != 0)
        return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && !search->found; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE)
            continue;
        const auto* at = reinterpret_cast<const uint8_t*>(info->dlpi_addr + segment.p_vaddr);
        findNote(at, at + segment.p_memsz, segment.p_align == 8 ? 8 : 4, search);
    }
    return 1;
}

// A library's own table: the bytes its resource note names in that library's image itself, not
// in one it depends on.
bool ownContainer(HMODULE module, const uint8_t** base, size_t* size)
{
    if (module != nullptr && !isLoadedObject(module))
        return false;
    void* handle = module;
    if (handle == nullptr)
        handle = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    struct link_map* mine = nullptr;
    NoteSearch search{};
    if (dlinfo(handle, RTLD_DI_LINKMAP, &mine) == 0 && mine != nullptr) {
        search.base = mine->l_addr;
        search.name = mine->l_name != nullptr ? mine->l_name : "";
        dl_iterate_phdr(visitObject, &search);
    }
    // Only the reference taken here is given back. The table found lies in the loaded image, so it
    // stays readable for as long as that image is loaded.
    if (module == nullptr)
        dlclose(handle);
    if (!search.found)
        return false;
    *base = search.table;
    *size = search.size;
    return true;
}

bool moduleContainer(HMODULE module, const uint8_t** base, size_t* size)
{
    if (DataModule* data = asDataModule(module)) {
        *base = data->bytes;
        *size = data->size;
        return true;
    }
    return ownContainer(module, base, size);
}

// NotContainer lets LoadLibraryExW go on to try the file as a library. Failed means the file has
// the container's magic but cannot be used; the last error is set and the load ends there.
enum class DataLoad { NotContainer, Loaded, Failed };

DataLoad loadContainer(const std::string& host, std::u16string_view windowsPath, HMODULE* module)
{
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return DataLoad::NotContainer;
    struct stat info;
    char magic[4] = {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || pread(fd, magic, 4, 0) != 4 ||
        std::memcmp(magic, kZrsMagic, 4) != 0) {
        close(fd);
        return DataLoad::NotContainer;
    }
    const auto size = static_cast<size_t>(info.st_size);
    void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    ZrsHeader header;
    if (bytes == MAP_FAILED || !readHeader(static_cast<const uint8_t*>(bytes), size, &header)) {
        if (bytes != MAP_FAILED)
            munmap(bytes, size);
        SetLastError(ERROR_BAD_FORMAT);
        return DataLoad::Failed;
    }
    auto* data = new (std::nothrow) DataModule{static_cast<const uint8_t*>(bytes), size, std::u16string(windowsPath)};
    if (data == nullptr) {
        munmap(bytes, size);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return DataLoad::Failed;
    }
    std::lock_guard<std::mutex> guard(dataModulesMutex);
    dataModules().insert(data);
    *module = data;
    return DataLoad::Loaded;
}

// The library's own symbol of that name, not one of a library it depends on.
void* ownSymbol(HMODULE module, const char* name)
{
    void* symbol = dlsym(module, name);
    if (symbol == nullptr || PLT_ModuleOfAddress(symbol) != module)
        return nullptr;
    return symbol;
}

void* ordinalEntry(HMODULE module, WORD ordinal)
{
    const auto* table = static_cast<const PltOrdinalExport*>(ownSymbol(module, PLT_ORDINAL_TABLE));
    if (table == nullptr || ordinal == 0)
        return nullptr;
    // Ordinal 0 ends the table, which is why 0 is refused above. The table gives a name, and that
    // name is then looked up as one of the library's own symbols.
    for (; table->ordinal != 0; ++table)
        if (table->ordinal == ordinal)
            return table->name != nullptr ? ownSymbol(module, table->name) : nullptr;
    return nullptr;
}

DWORD copyOut(std::u16string_view text, LPWSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // With size 5, a text of 4 characters fits and 4 is returned; "C:\a.dll" is cut to "C:\a",
    // terminated, and 5 is returned. A return equal to size thus means the text was cut.
    if (text.size() + 1 > size) {
        std::memcpy(buffer, text.data(), (size - 1) * sizeof(WCHAR));
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
    buffer[text.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}

}

extern "C" {

HMODULE LoadLibraryA(LPCSTR name)
{
    // dlopen("") or dlopen(nullptr) hands back the main program, which no caller means.
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    HMODULE module = dlopen(name, RTLD_NOW | RTLD_LOCAL);
#ifdef ZEPH_SYSTEM_LIBRARY_DIR
    // A bare name is also looked for where our stand-ins of the system's own libraries are, as
    // the system folder is searched.
    if (module == nullptr && std::strchr(name, '/') == nullptr)
        module = dlopen((std::string(ZEPH_SYSTEM_LIBRARY_DIR "/") + name).c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (module == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++libraryLoads;
    ++liveLibraries;
    return module;
}

HMODULE LoadLibraryW(LPCWSTR name)
{
    return LoadLibraryExW(name, nullptr, 0);
}

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE, DWORD flags)
{
    if (name == nullptr || name[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string host = PLT_WindowsPathToHost(name);
    // A bare name is searched for by the dynamic linker and is never a container.
    if (host.find('/') != std::string::npos) {
        HMODULE module = nullptr;
        // A container is tried before the flags are looked at: mapping it runs no code, so it
        // loads with or without the data-file flags.
        switch (loadContainer(host, PLT_WideView(name), &module)) {
        case DataLoad::Loaded:
            return module;
        case DataLoad::Failed:
            return nullptr;
        case DataLoad::NotContainer:
            break;
        }
    }
    constexpr DWORD runsNoCode = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                                 LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
    // dlopen would run the library's initialisers, so these loads are refused; the error tells a
    // file that is there from one that is missing.
    if (flags & runsNoCode) {
        SetLastError(access(host.c_str(), F_OK) == 0 ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return LoadLibraryA(host.c_str());
}

HMODULE LoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags)
{
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const int count = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    std::u16string wide(count > 0 ? static_cast<size_t>(count) : 0, u'\0');
    if (count <= 0 || MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), count) != count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryExW(wide.c_str(), reserved, flags);
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    if (name != nullptr && (strcasecmp(name, "KERNEL32") == 0 || strcasecmp(name, "KERNEL32.DLL") == 0))
        return platformModule();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    // Values under 0x10000 are ordinals, so the range is tested before the name is read as a
    // string.
    if (module != nullptr && reinterpret_cast<uintptr_t>(name) >= 0x10000 && module == platformModule() &&
        kernelEntryHidden(name)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (name == nullptr || asDataModule(module) != nullptr || !isLoadedObject(module)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    const auto value = reinterpret_cast<uintptr_t>(name);
    if (value < 0x10000) {
        // An ordinal is no address to read a name from: the library's own table answers it.
        void* found = ordinalEntry(module, static_cast<WORD>(value));
        if (found == nullptr)
            SetLastError(ERROR_PROC_NOT_FOUND);
        return reinterpret_cast<FARPROC>(found);
    }
    // Unlike the ordinal path, this also accepts a symbol from a library the module depends on.
    void* found = dlsym(module, name);
    if (found == nullptr)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(found);
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == nullptr)
        return FALSE;
    // Comes first, while the module is still loaded and its bytes are mapped.
    PLT_ReleaseModuleIcons(module);
    {
        std::lock_guard<std::mutex> guard(dataModulesMutex);
        if (dataModules().erase(module) != 0) {
            auto* data = static_cast<DataModule*>(module);
            munmap(const_cast<uint8_t*>(data->bytes), data->size);
            delete data;
            return TRUE;
        }
    }
    if (!isLoadedObject(module)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (dlclose(module) != 0)
        return FALSE;
    --liveLibraries;
    return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    if (DataModule* data = asDataModule(module))
        return copyOut(data->path, buffer, size);
    std::string host;
    if (module == nullptr) {
        char path[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
        // readlink writes no terminator and cuts silently, so a length that fills the buffer may
        // be a cut path and is refused.
        if (length <= 0 || static_cast<size_t>(length) >= sizeof(path)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        host.assign(path, static_cast<size_t>(length));
    } else {
        if (!isLoadedObject(module)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        struct link_map* map = nullptr;
        // The main program has an empty name in the linker's list, so it is answered as a null
        // module is.
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
            map->l_name[0] == '\0')
            return GetModuleFileNameW(nullptr, buffer, size);
        char* resolved = realpath(map->l_name, nullptr);
        host = resolved != nullptr ? resolved : map->l_name;
        std::free(resolved);
    }
    return copyOut(PLT_HostPathToWindows(host), buffer, size);
}

int LoadStringW(HMODULE module, UINT id, LPWSTR buffer, int capacity)
{
    // Ids above 0xFFFF are refused because the cast further down would turn 0x10001 into 1 and
    // find another string.
    if (buffer == nullptr || capacity < 0 || id > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const uint8_t* base = nullptr;
    size_t size = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!moduleContainer(module, &base, &size) ||
        !findInContainer(base, size, kZrsTypeString, static_cast<uint16_t>(id), &data, &length)) {
        if (capacity > 0)
            buffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const auto* text = reinterpret_cast<const WCHAR*>(data);
    const int characters = static_cast<int>(length / sizeof(WCHAR));
    // With capacity 0, buffer is really the address of a pointer, which receives the text's place
    // in the container. Take the length from the returned count, and use the pointer only while
    // the module is loaded.
    if (capacity == 0) {
        *reinterpret_cast<LPCWSTR*>(buffer) = text;
        return characters;
    }
    // A 10-character string with capacity 4 gives 3 characters, a terminator and a return of 3;
    // capacity 1 gives an empty text and 0.
    const int copied = characters < capacity - 1 ? characters : capacity - 1;
    std::memcpy(buffer, text, static_cast<size_t>(copied) * sizeof(WCHAR));
    buffer[copied] = 0;
    return copied;
}
}

bool PLT_FindResource(HMODULE module, uint16_t type, uint16_t id, const void** data, uint32_t* length)
{
    const uint8_t* base = nullptr;
    size_t size = 0;
    const uint8_t* found = nullptr;
    if (data == nullptr || length == nullptr || !moduleContainer(module, &base, &size) ||
        !findInContainer(base, size, type, id, &found, length))
        return false;
    *data = found;
    return true;
}

long PLT_LiveDataModules()
{
    std::lock_guard<std::mutex> guard(dataModulesMutex);
    return static_cast<long>(dataModules().size());
}

long PLT_LibraryLoads()
{
    return libraryLoads;
}

long PLT_LiveLibraries()
{
    return liveLibraries;
}

void PLT_HideKernelEntry(const char* name, bool hidden)
{
    if (name == nullptr)
        return;
    std::lock_guard<std::mutex> guard(hiddenMutex);
    if (hidden)
        hiddenKernelEntries().insert(name);
    else
        hiddenKernelEntries().erase(name);
}

HMODULE PLT_ModuleOfAddress(const void* address)
{
    Dl_info info;
    struct link_map* map = nullptr;
    // RTLD_DL_LINKMAP gives the link_map of the object that holds the address, which can be
    // compared with a handle from dlopen. No reference is taken, so the result does not keep the
    // library loaded and needs no FreeLibrary.
    if (address == nullptr || dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return map;
}
