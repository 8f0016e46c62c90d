/*
 * Keeps a module handle, the folder derived from it and one counted resource module in file-level
 * variables, all used under the module lock. util_SetModuleHandle should run first, since the
 * folder and the resource file's name are both looked up through that handle, and a null handle
 * means the process's executable to Windows. An acquire joins folder and name, loads the file and
 * counts a reference; releases count down and unload it at 0.
 */
#include "util_Module.h"

#include "Loader.h"
#include "util_Lock.h"

namespace {

HMODULE ownModule;
// Empty means not worked out yet; once filled it ends in a backslash.
WCHAR moduleFolder[MAX_PATH];
HMODULE resourceModule;
uint32_t resourceCount;

size_t length(const WCHAR* text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// Fills the folder cache on first use; the caller holds the module lock.
bool fillFolder()
{
    if (moduleFolder[0] != 0)
        return true;
    WCHAR name[MAX_PATH + 1];
    const DWORD got = GetModuleFileNameW(ownModule, name, MAX_PATH + 1);
    // A name cut short would give a wrong folder.
    if (got == 0 || got >= MAX_PATH + 1)
        return false;
    size_t cut = 0;
    // cut ends up just past the last backslash: C:\a\b.dll has them at 2 and 4, so cut is 5 and
    // the folder is C:\a\.
    for (size_t i = 0; i < got; ++i)
        if (name[i] == u'\\')
            cut = i + 1;
    if (cut == 0 || cut >= MAX_PATH)
        return false;
    for (size_t i = 0; i < cut; ++i)
        moduleFolder[i] = name[i];
    moduleFolder[cut] = 0;
    return true;
}

}

void util_SetModuleHandle(HMODULE module)
{
    UtilLockGuard guard(UtilLock::Module);
    // The cached folder is the old module's.
    if (module != ownModule)
        moduleFolder[0] = 0;
    ownModule = module;
}

HMODULE util_GetModuleHandle()
{
    UtilLockGuard guard(UtilLock::Module);
    return ownModule;
}

int util_GetModuleDirectory(LPWSTR out, DWORD capacity)
{
    if (out == nullptr || capacity < MAX_PATH * sizeof(WCHAR))
        return 0;
    UtilLockGuard guard(UtilLock::Module);
    if (!fillFolder())
        return 0;
    // capacity counts bytes: 520 leaves room for 259 characters and the terminator.
    const size_t most = capacity / sizeof(WCHAR) - 1;
    size_t n = 0;
    for (; n < most && moduleFolder[n] != 0; ++n)
        out[n] = moduleFolder[n];
    out[n] = 0;
    return 1;
}

int util_AcquireResourceModule()
{
    UtilLockGuard guard(UtilLock::Module);
    if (resourceCount == 0 && resourceModule == nullptr) {
        WCHAR name[MAX_PATH + 1];
        WCHAR path[MAX_PATH * 2];
        const int nameLength = LoadStringW(ownModule, kUtilStringResourceFile, name, MAX_PATH + 1);
        // Takes the module lock a second time, which the recursive lock allows.
        if (nameLength > 0 && util_GetModuleDirectory(path, sizeof(path))) {
            const size_t folderLength = length(path);
            if (folderLength + static_cast<size_t>(nameLength) <= MAX_PATH) {
                // Runs up to and including nameLength so that the terminator is copied too.
                for (int i = 0; i <= nameLength; ++i)
                    path[folderLength + i] = name[i];
                // The file's imports are not resolved and its entry point is not run, which is
                // enough for reading resources.
                resourceModule = LoadLibraryExW(path, nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
            }
        }
    }
    if (resourceModule == nullptr)
        return 0;
    ++resourceCount;
    return 1;
}

void util_ReleaseResourceModule()
{
    UtilLockGuard guard(UtilLock::Module);
    if (resourceCount == 0)
        return;
    if (--resourceCount == 0 && resourceModule != nullptr) {
        FreeLibrary(resourceModule);
        resourceModule = nullptr;
    }
}

HMODULE util_GetResourceModule()
{
    UtilLockGuard guard(UtilLock::Module);
    // The lock is recursive: the acquire below takes it again.
    if (resourceModule == nullptr)
        util_AcquireResourceModule();
    return resourceModule;
}

HMODULE util_ResourceModule()
{
    return util_GetResourceModule();
}
