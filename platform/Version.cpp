/*
 * Answers GetVersionExA from one process-wide record, g_answer, which starts as the default system
 * and which PLT_SetVersionAnswer replaces or resets. Access takes no lock, so install an answer
 * before other threads query.
 */
#include "Version.h"

#include <cstring>

#include "LastError.h"

namespace {
constexpr DWORD kInvalidParameter = 87;
PltVersionAnswer g_answer{PLT_DefaultVersion(), false, false};
} // namespace

OSVERSIONINFOEXA PLT_DefaultVersion()
{
    OSVERSIONINFOEXA v{};
    v.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    v.dwMajorVersion = 5;
    v.dwMinorVersion = 1;
    v.dwBuildNumber = 2600;
    v.dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::strcpy(v.szCSDVersion, "Service Pack 3");
    v.wServicePackMajor = 3;
    v.wProductType = 1;
    return v;
}

void PLT_SetVersionAnswer(const PltVersionAnswer* answer)
{
    g_answer = answer != nullptr ? *answer : PltVersionAnswer{PLT_DefaultVersion(), false, false};
}

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (info == nullptr) {
        SetLastError(kInvalidParameter);
        return FALSE;
    }
    const DWORD size = info->dwOSVersionInfoSize;
    const bool extended = size == sizeof(OSVERSIONINFOEXA);
    if ((!extended && size != sizeof(OSVERSIONINFOA)) || (extended && g_answer.extendedFails) ||
        (!extended && g_answer.plainFails)) {
        SetLastError(kInvalidParameter);
        return FALSE;
    }
    // The plain record is a prefix of the extended one, so copying 148 bytes yields just its
    // fields. The copy overwrites the size field with the stored record's, hence the restore
    // below.
    std::memcpy(info, &g_answer.version, size);
    info->dwOSVersionInfoSize = size;
    return TRUE;
}
