// Our stand-in job-monitor client library installed as the monitor's installer would install
// the real one: HKEY_LOCAL_MACHINE\SOFTWARE\Tandrel\Harbrix\Client\Monvel in the 32-bit view,
// its default value the monitor's program (here the library itself, a file that exists) and
// "QmvApi" the client library.
#pragma once
#include <string>

#include "Path.h"
#include "QmvRecorder.h"
#include "Registry.h"

inline constexpr char16_t kQmvKey32[] = u"SOFTWARE\\WOW6432Node\\Tandrel\\Harbrix\\Client\\Monvel";

inline void installQmv(const char* libraryPath)
{
    // LoadLibraryA takes the host's form of a path (slashes pass every path conversion unchanged).
    const std::u16string path = PLT_Utf8ToWide(libraryPath);
    PLT_SetRegistryText(HKEY_LOCAL_MACHINE, kQmvKey32, u"", path.c_str());
    PLT_SetRegistryText(HKEY_LOCAL_MACHINE, kQmvKey32, u"QmvApi", path.c_str());
    PLT_SetQmvAnswers(PltQmvAnswers{});
    (void)PLT_TakeQmvCalls();
}

inline void uninstallQmv()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kQmvKey32, 0, KEY_ALL_ACCESS, &key) == 0) {
        (void)RegDeleteValueW(key, u"QmvApi");
        RegCloseKey(key);
    }
    PLT_SetQmvAnswers(PltQmvAnswers{});
    (void)PLT_TakeQmvCalls();
}
