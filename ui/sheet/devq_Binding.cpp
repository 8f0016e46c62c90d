/*
 * Runs device operations through a library that is in memory only while one call lasts. The
 * exported functions hand a name, a failure value and a small lambda to callEntry, which gets the
 * loader functions, loads the registered path, looks the name up, calls it and unloads.
 * devq_SetDvqlLibraryPath has to succeed with a path first, since an empty path makes callEntry
 * stop before loading. A handle from devq_OpenDevice is therefore passed to later, separate loads
 * of the library.
 */
#include "devq_Binding.h"

#include <cstring>

#include "Loader.h"

namespace {

using LoadLibraryExAProc = HMODULE (*)(LPCSTR, HANDLE, DWORD);
using FreeLibraryProc = BOOL (*)(HMODULE);
using GetProcAddressProc = FARPROC (*)(HMODULE, LPCSTR);

using OpenProc = void* (*)(const char*, const char*, int);
using CloseProc = int (*)(void*);
using SelectProc = int (*)(void*, HWND, const char*, const char*, const char*);
using SetProc = int (*)(void*, const char*, const void*);
using NumberProc = int (*)(void*, const char*, WORD, DWORD*);
using StringProc = int (*)(void*, const char*, WORD, char*);

// Process-wide and set without a lock: the sheets call on their window thread only.
char registeredPath[kDevqPathChars + 1];
// Between calls these three are either all set or all null, so callEntry can use them without
// checks of its own once resolveLoader answers true.
LoadLibraryExAProc loadLibraryExA;
FreeLibraryProc freeLibrary;
GetProcAddressProc getProcAddress;

bool resolveLoader()
{
    if (loadLibraryExA != nullptr && freeLibrary != nullptr && getProcAddress != nullptr)
        return true;
    HMODULE kernel = GetModuleHandleA("KERNEL32");
    if (kernel != nullptr) {
        loadLibraryExA = reinterpret_cast<LoadLibraryExAProc>(GetProcAddress(kernel, "LoadLibraryExA"));
        freeLibrary = reinterpret_cast<FreeLibraryProc>(GetProcAddress(kernel, "FreeLibrary"));
        getProcAddress = reinterpret_cast<GetProcAddressProc>(GetProcAddress(kernel, "GetProcAddress"));
    }
    if (loadLibraryExA != nullptr && freeLibrary != nullptr && getProcAddress != nullptr)
        return true;
    // A partial result is dropped as a whole, so the next operation looks all three up again.
    loadLibraryExA = nullptr;
    freeLibrary = nullptr;
    getProcAddress = nullptr;
    return false;
}

// Loads the library, calls the entry point of that name with call(entry), frees the library and
// answers the call's result; failure when any step before the call fails.
template <typename Proc, typename Result, typename Call>
Result callEntry(const char* name, Result failure, Call call)
{
    if (!resolveLoader() || registeredPath[0] == '\0')
        return failure;
    // With a full path, this flag makes Windows look for the library's own dependencies in the
    // library's folder instead of the program's.
    HMODULE library = loadLibraryExA(registeredPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr)
        return failure;
    const auto entry = reinterpret_cast<Proc>(getProcAddress(library, name));
    // A missing entry point doesn't return early, because the library loaded above still has to be
    // freed.
    const Result result = entry != nullptr ? call(entry) : failure;
    freeLibrary(library);
    return result;
}

}  // namespace

int devq_SetDvqlLibraryPath(LPCSTR path)
{
    if (path == nullptr)
        return 0;
    // The first byte doubles as the "registered" mark that callEntry tests as well.
    if (registeredPath[0] == '\0') {
        std::strncpy(registeredPath, path, kDevqPathChars);
        // strncpy writes no terminator when the path has 259 or more characters; the array's 260th
        // byte is kept for it.
        registeredPath[kDevqPathChars] = '\0';
        return 1;
    }
    return std::strcmp(registeredPath, path) == 0 ? 1 : 0;
}

void* devq_OpenDevice(LPCSTR first, LPCSTR second, int reserved)
{
    // The cast makes Result deduce as void*. A bare nullptr would make it std::nullptr_t, which
    // can't hold the handle the entry point returns.
    return callEntry<OpenProc>("DVQL_OpenDevice", static_cast<void*>(nullptr),
                               [&](OpenProc entry) { return entry(first, second, reserved); });
}

int devq_CloseDevice(void* device)
{
    return callEntry<CloseProc>("DVQL_CloseDevice", 1, [&](CloseProc entry) { return entry(device); });
}

int devq_SelectDevice(void* device, HWND owner, LPCSTR port, LPCSTR model, LPCSTR element)
{
    return callEntry<SelectProc>("DVQL_SelectDevice", 1,
                                 [&](SelectProc entry) { return entry(device, owner, port, model, element); });
}

int devq_SetAttribute(void* device, LPCSTR name, const void* value)
{
    return callEntry<SetProc>("DVQL_SetAttribute", 1, [&](SetProc entry) { return entry(device, name, value); });
}

int devq_GetValueBoolean(void* device, LPCSTR name, WORD index, DWORD* out)
{
    return callEntry<NumberProc>("DVQL_GetValueBoolean", 1,
                                 [&](NumberProc entry) { return entry(device, name, index, out); });
}

int devq_GetValueInteger(void* device, LPCSTR name, WORD index, DWORD* out)
{
    return callEntry<NumberProc>("DVQL_GetValueInteger", 1,
                                 [&](NumberProc entry) { return entry(device, name, index, out); });
}

int devq_GetValueUInteger(void* device, LPCSTR name, WORD index, DWORD* out)
{
    return callEntry<NumberProc>("DVQL_GetValueUInteger", 1,
                                 [&](NumberProc entry) { return entry(device, name, index, out); });
}

int devq_GetValueString(void* device, LPCSTR name, WORD index, char* out)
{
    return callEntry<StringProc>("DVQL_GetValueString", 1,
                                 [&](StringProc entry) { return entry(device, name, index, out); });
}
