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
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "LastError.h"
#include "Path.h"
#include "ResourceFormat.h"

namespace {

struct DataModule {
    const uint8_t* bytes;
    size_t size;
    std::u16string path;
};

std::mutex dataModulesMutex;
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
        if (uint64_t{entry.offset} + entry.length > header.size || entry.offset % 4 != 0)
            return false;
        *data = base + entry.offset;
        *length = entry.length;
        return true;
    }
    return false;
}

// A library's own table: the exported bytes of that library itself, not of one it depends on.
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
    bool found = false;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &mine) == 0) {
        void* table = dlsym(handle, ZRS_TABLE_SYMBOL);
        void* tableSize = dlsym(handle, ZRS_TABLE_SIZE_SYMBOL);
        Dl_info info;
        struct link_map* owner = nullptr;
        if (table != nullptr && tableSize != nullptr &&
            dladdr1(table, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) != 0 && owner == mine) {
            *base = static_cast<const uint8_t*>(table);
            *size = *static_cast<const uint32_t*>(tableSize);
            found = true;
        }
    }
    if (module == nullptr)
        dlclose(handle);
    return found;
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

DWORD copyOut(std::u16string_view text, LPWSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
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
    if (module == nullptr)
        SetLastError(ERROR_MOD_NOT_FOUND);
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
    if (flags & runsNoCode) {
        SetLastError(access(host.c_str(), F_OK) == 0 ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return LoadLibraryA(host.c_str());
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (name == nullptr || asDataModule(module) != nullptr || !isLoadedObject(module)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(dlsym(module, name));
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == nullptr)
        return FALSE;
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
    return dlclose(module) == 0 ? TRUE : FALSE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    if (DataModule* data = asDataModule(module))
        return copyOut(data->path, buffer, size);
    std::string host;
    if (module == nullptr) {
        char path[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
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
    if (capacity == 0) {
        *reinterpret_cast<LPCWSTR*>(buffer) = text;
        return characters;
    }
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
