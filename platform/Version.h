// The version query. Every part of the platform layer answers the same system: Windows NT 5.1
// (platform id 2, build 2600, "Service Pack 3"), unless a test installs another answer.
#pragma once
#include "WinTypes.h"

constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

// Fills a record whose size field is 148 or 156; any other size fails with
// ERROR_INVALID_PARAMETER (87).
extern "C" BOOL GetVersionExA(OSVERSIONINFOA* info);

// The system every version query answers by default.
OSVERSIONINFOEXA PLT_DefaultVersion();
// A test's answer: the record, and which record sizes refuse. Null restores the default.
struct PltVersionAnswer {
    OSVERSIONINFOEXA version;
    bool extendedFails;
    bool plainFails;
};
void PLT_SetVersionAnswer(const PltVersionAnswer* answer);
