/*
 * Answers questions about the Windows version in two ways: by reading it and sorting it into class
 * codes, and by asking the system whether it is at least a given version. The two yes-or-no
 * helpers at the end go through cached(), which asks once and keeps the answer in a file-level
 * variable.
 */
#include "util_OsVersion.h"

#include "System.h"
#include "util_Lock.h"

namespace {
// 0 not asked yet, 1 no, 2 yes.
int atLeast51;
int atLeast60;

// 1 and 2 stand for no and yes so that a zero-initialised variable still means not asked; a plain
// 0 for no would be asked again on each call.
BOOL cached(int& answer, DWORD major, DWORD minor)
{
    UtilLockGuard guard(UtilLock::OsVersion);
    if (answer == 0)
        answer = util_IsOsVersionAtLeast(major, minor) ? 2 : 1;
    return answer == 2 ? TRUE : FALSE;
}
}

int util_GetOsClass(WORD* osClass)
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (osClass == nullptr || !GetVersionExW(&info))
        return -1;
    WORD value = 0;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (info.dwMajorVersion == 4 && info.dwMinorVersion == 0)
            value = 0x101;
        else if (info.dwMajorVersion > 4 || (info.dwMajorVersion == 4 && info.dwMinorVersion > 0))
            value = 0x102;
        else
            value = 0x100;
    } else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        // For NT, 3.51 gives 0x200, 4.0 gives 0x201 and 5.0 or later gives 0x202.
        value = info.dwMajorVersion == 4 ? 0x201 : info.dwMajorVersion < 4 ? 0x200 : 0x202;
    }
    *osClass = value;
    return 1;
}

int util_GetOsVersionFlag(DWORD* value)
{
    WORD osClass = 0;
    if (util_GetOsClass(&osClass) != 1)
        return -1;
    // *value stays untouched on this path and on failure, so test the result before reading it.
    if (osClass == 0x100 || osClass == 0x101 || osClass == 0x200 || osClass == 0x201)
        return 0;
    if (value != nullptr)
        *value = 512;
    return 1;
}

BOOL util_IsOsVersionAtLeast(DWORD major, DWORD minor)
{
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwMajorVersion = major;
    wanted.dwMinorVersion = minor;
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    // Windows compares the major version first and looks at the minor only when the majors are
    // equal, so 6.0 passes a test for 5.1.
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask);
}

BOOL util_IsOsVersion51OrLater()
{
    return cached(atLeast51, 5, 1);
}

BOOL util_IsOsVersion60OrLater()
{
    return cached(atLeast60, 6, 0);
}
