// Version and locale queries. One version answer serves every caller (the driver libraries'
// version tests and the font engine's GetVersionExA): NT 5.1, build 2600, unless a host or test
// sets another before the first query. The user's country is a platform setting too (the
// telephone code GetLocaleInfoW reports as LOCALE_ICOUNTRY): 1 unless set; 0 makes the locale
// query fail.
#pragma once
#include <string>

#include "WinTypes.h"

constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr DWORD VER_MINORVERSION = 0x01;
constexpr DWORD VER_MAJORVERSION = 0x02;
constexpr DWORD VER_BUILDNUMBER = 0x04;
constexpr DWORD VER_PLATFORMID = 0x08;
constexpr DWORD VER_SERVICEPACKMINOR = 0x10;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x20;
constexpr BYTE VER_EQUAL = 1;
constexpr BYTE VER_GREATER = 2;
constexpr BYTE VER_GREATER_EQUAL = 3;
constexpr BYTE VER_LESS = 4;
constexpr BYTE VER_LESS_EQUAL = 5;

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276);

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXW) == 284);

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

using LCID = DWORD;
using LANGID = WORD;
using LCTYPE = DWORD;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;
constexpr LCTYPE LOCALE_IMEASURE = 0x000D;  // "0" metric, "1" U.S.
constexpr LCTYPE LOCALE_IDATE = 0x0021;     // "0" month-day-year, "1" day-month-year, "2" year-month-day

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

extern "C" {
// The host's local time, or the test clock when one is set.
void GetLocalTime(SYSTEMTIME* now);
DWORD GetCurrentProcessId(void);
DWORD GetCurrentThreadId(void);
// Goes to the debugger: here into a capture a test can take, also written to standard error
// when ZEPH_DEBUG_OUTPUT is set in the environment.
void OutputDebugStringW(LPCWSTR text);
// The record's size field picks the plain or the extended form; any other size fails, and so
// does the extended form on a system older than NT 5.
BOOL GetVersionExW(OSVERSIONINFOW* info);
BOOL GetVersionExA(OSVERSIONINFOA* info);
ULONGLONG VerSetConditionMask(ULONGLONG mask, DWORD typeBit, BYTE condition);
BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* info, DWORD typeMask, ULONGLONG conditionMask);
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR out, int capacity);
// *size: characters of the buffer; answers the name's characters with the terminator, or the
// size needed with ERROR_INSUFFICIENT_BUFFER.
BOOL GetUserNameW(LPWSTR buffer, DWORD* size);
// *size: characters of the buffer; answers TRUE and the name's length without the terminator, or
// FALSE with the size needed (with it) and ERROR_BUFFER_OVERFLOW.
BOOL GetComputerNameW(LPWSTR buffer, DWORD* size);
// The user's language: 0x0409 unless set.
LANGID GetUserDefaultLangID(void);
// zone must be null (the machine's own zone): the UTC time in local time.
BOOL SystemTimeToTzSpecificLocalTime(const void* zone, const SYSTEMTIME* utc, SYSTEMTIME* local);
}
constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

struct PltOsVersion {
    DWORD platformId;
    DWORD major;
    DWORD minor;
    DWORD build;
    WORD servicePackMajor;
};
void PLT_SetOsVersion(const PltOsVersion& version);
PltOsVersion PLT_GetOsVersion();
void PLT_SetUserCountry(int countryCode);
void PLT_SetUserLangID(LANGID language);
// What LOCALE_IMEASURE (0 or 1; U.S., 1, unless set) and LOCALE_IDATE (0 to 2; 0 unless set) answer.
void PLT_SetLocaleMeasure(int system);
void PLT_SetLocaleDateOrder(int order);
// The name GetUserNameW answers: the host account's unless set; null makes the query fail.
void PLT_SetUserName(LPCWSTR name);
// The name GetComputerNameW answers: the host's unless set; null makes the query fail.
void PLT_SetComputerName(LPCWSTR name);
// The C run time's time(): seconds since 1970 (UTC), from the test clock when one is set (its
// local time taken back through the host's time zone).
LONGLONG PLT_Time();
// Fixes what GetLocalTime answers; null returns to the host clock.
void PLT_SetLocalTime(const SYSTEMTIME* fixed);
// Everything OutputDebugStringW received since the last take, in order; the capture is emptied.
std::u16string PLT_TakeDebugOutput();
