/*
 * Answers Win32 queries for version, locale, names, clock and debug output from process-wide
 * settings that the PLT_ setters replace. The names and the clock come from the host until a
 * setter overrides them; version and locale start from built-in defaults. Both version queries and
 * the version check read one record through PLT_GetOsVersion, so they agree. Locale numbers are
 * independent atomics, while version, names, clock and debug capture are guarded by mutexes.
 * Setters may be called at any time and affect later queries.
 */
#include "System.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <iterator>
#include <string>
#include <type_traits>

#include "LastError.h"

#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Path.h"

namespace {

// Guards currentVersion and also both name overrides below; hold it for any access to them.
std::mutex versionMutex;
PltOsVersion currentVersion{VER_PLATFORM_WIN32_NT, 5, 1, 2600, 3};
std::atomic<int> userCountry{1};
std::atomic<LANGID> userLanguage{0x0409};
std::atomic<int> localeMeasure{1};
std::atomic<int> localeDateOrder{0};

// An override with three states: not set (ask the host), set with a name, or set to fail. The
// computer name uses the same type.
struct UserName {
    bool set = false;
    bool fails = false;
    std::u16string name;
};
UserName userName;
UserName computerName;

std::u16string hostComputerName()
{
    // Zero-filled and offered one byte short, so the text stays terminated even if the host name
    // is cut.
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == 0)
        return u"LOCALHOST";
    std::u16string name;
    // Keeps the part before the first dot and raises ASCII letters, so "node7.lan" gives "NODE7".
    // The cast to unsigned char keeps bytes above 127 from being sign-extended when widened.
    for (const char* c = buffer; *c != 0 && *c != '.'; ++c)
        name.push_back(char16_t(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : static_cast<unsigned char>(*c)));
    return name;
}

// The host account's name, widened byte by byte (account names are ASCII).
std::u16string hostUserName()
{
    // getpwuid_r stores the strings of entry in this buffer, so the name has to be copied out
    // before returning.
    char buffer[1024];
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
        return u"user";
    std::u16string name;
    for (const char* c = found->pw_name; *c != 0; ++c)
        name.push_back(char16_t(static_cast<unsigned char>(*c)));
    return name;
}

// Serves the wide and the ANSI records alike, as the character type is taken from szCSDVersion
// itself. Leaves the size field as the caller set it.
template <typename Info>
void fillVersion(Info* info, const PltOsVersion& version)
{
    info->dwMajorVersion = version.major;
    info->dwMinorVersion = version.minor;
    info->dwBuildNumber = version.build;
    info->dwPlatformId = version.platformId;
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    if (version.servicePackMajor != 0) {
        const std::string text = "Service Pack " + std::to_string(version.servicePackMajor);
        // Stops one short of the array, so the zero fill above always leaves a terminator.
        for (size_t i = 0; i < text.size() && i + 1 < std::size(info->szCSDVersion); ++i)
            info->szCSDVersion[i] = static_cast<std::remove_reference_t<decltype(info->szCSDVersion[0])>>(text[i]);
    }
}

// Plain and Extended share their leading fields, so the caller's size field alone tells which
// record info points to. For the wide pair 276 means plain and 284 extended; the larger size
// promises that the memory behind info really holds the extended record.
template <typename Plain, typename Extended>
BOOL getVersion(Plain* info)
{
    if (info == nullptr ||
        (info->dwOSVersionInfoSize != sizeof(Plain) && info->dwOSVersionInfoSize != sizeof(Extended))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const PltOsVersion version = PLT_GetOsVersion();
    // The extended record came with NT 5: older systems refuse it and callers fall back.
    if (info->dwOSVersionInfoSize == sizeof(Extended) &&
        (version.platformId != VER_PLATFORM_WIN32_NT || version.major < 5)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    fillVersion(info, version);
    if (info->dwOSVersionInfoSize == sizeof(Extended)) {
        auto* extended = reinterpret_cast<Extended*>(info);
        extended->wServicePackMajor = version.servicePackMajor;
        extended->wServicePackMinor = 0;
        extended->wSuiteMask = 0x100; // VER_SUITE_SINGLEUSERTS
        extended->wProductType = 1;   // VER_NT_WORKSTATION
        extended->wReserved = 0;
    }
    return TRUE;
}

// The position of a single VER_ bit, such as 5 for VER_SERVICEPACKMAJOR (0x20). A value with no
// bit or several bits set, or a bit above 0x80, gives -1.
int typeIndex(DWORD typeBit)
{
    for (int i = 0; i < 8; ++i)
        if (typeBit == (1u << i))
            return i;
    return -1;
}

// Reads back the three bits VerSetConditionMask stored for the type: mask 0x18 with
// VER_MAJORVERSION (index 1) gives (0x18 >> 3) & 7 = 3, VER_GREATER_EQUAL. 0 means no condition
// was stored, and holds() answers false for it.
BYTE conditionOf(ULONGLONG mask, DWORD typeBit)
{
    const int index = typeIndex(typeBit);
    return index < 0 ? 0 : static_cast<BYTE>((mask >> (index * 3)) & 7);
}

// compared < 0, == 0 or > 0 against the condition.
bool holds(int compared, BYTE condition)
{
    switch (condition) {
    case VER_EQUAL:
        return compared == 0;
    case VER_GREATER:
        return compared > 0;
    case VER_GREATER_EQUAL:
        return compared >= 0;
    case VER_LESS:
        return compared < 0;
    case VER_LESS_EQUAL:
        return compared <= 0;
    default:
        return false;
    }
}

int compare(DWORD have, DWORD want)
{
    return have < want ? -1 : have > want ? 1 : 0;
}

}

extern "C" {

BOOL GetVersionExW(OSVERSIONINFOW* info)
{
    return getVersion<OSVERSIONINFOW, OSVERSIONINFOEXW>(info);
}

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    return getVersion<OSVERSIONINFOA, OSVERSIONINFOEXA>(info);
}

// Each type owns three bits at index * 3. The old three are cleared first, so setting a type again
// replaces its condition instead of mixing the two. An unknown type or a zero condition returns
// the mask unchanged.
ULONGLONG VerSetConditionMask(ULONGLONG mask, DWORD typeBit, BYTE condition)
{
    const int index = typeIndex(typeBit);
    if (index < 0 || condition == 0)
        return mask;
    return (mask & ~(ULONGLONG{7} << (index * 3))) | (ULONGLONG{condition & 7u} << (index * 3));
}

BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* info, DWORD typeMask, ULONGLONG conditionMask)
{
    if (info == nullptr || typeMask == 0 || conditionMask == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const PltOsVersion have = PLT_GetOsVersion();
    bool ok = true;
    // Major, minor and service pack compare as one version number under the first given condition.
    const DWORD ordered[] = {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR};
    const DWORD haveParts[] = {have.major, have.minor, have.servicePackMajor};
    const DWORD wantParts[] = {info->dwMajorVersion, info->dwMinorVersion, info->wServicePackMajor};
    BYTE condition = 0;
    int compared = 0;
    // The first part that differs decides and later parts can't change it. With 5.1 service pack 3
    // here and 5.2 service pack 0 wanted, major gives 0, minor gives -1 and the service pack is
    // not compared, so VER_GREATER_EQUAL fails.
    for (int i = 0; i < 3; ++i) {
        if (!(typeMask & ordered[i]))
            continue;
        if (condition == 0)
            condition = conditionOf(conditionMask, ordered[i]);
        if (compared == 0)
            compared = compare(haveParts[i], wantParts[i]);
    }
    if (condition != 0)
        ok = holds(compared, condition);
    // Build and platform are each tested under their own condition, and only while everything
    // before them held.
    if (ok && (typeMask & VER_BUILDNUMBER))
        ok = holds(compare(have.build, info->dwBuildNumber), conditionOf(conditionMask, VER_BUILDNUMBER));
    if (ok && (typeMask & VER_PLATFORMID))
        ok = holds(compare(have.platformId, info->dwPlatformId), conditionOf(conditionMask, VER_PLATFORMID));
    if (!ok)
        SetLastError(ERROR_OLD_WIN_VERSION);
    return ok ? TRUE : FALSE;
}

int GetLocaleInfoW(LCID, LCTYPE type, LPWSTR out, int capacity)
{
    const int country = userCountry.load();
    const int value = type == LOCALE_ICOUNTRY   ? country
                      : type == LOCALE_IMEASURE ? localeMeasure.load()
                      : type == LOCALE_IDATE    ? localeDateOrder.load()
                                                : -1;
    // A country of 0 or less fails every type, not just LOCALE_ICOUNTRY. An unsupported type
    // arrives here as -1.
    if (value < 0 || country <= 0 || capacity < 0 || (capacity > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string text = std::to_string(value);
    // Counts the terminator, both when only the size is asked (capacity 0) and on success: country
    // 49 answers 3.
    const int needed = static_cast<int>(text.size()) + 1;
    if (capacity == 0)
        return needed;
    if (needed > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<WCHAR>(text[i]);
    out[text.size()] = 0;
    return needed;
}
}

void PLT_SetLocaleMeasure(int system)
{
    // Any nonzero system counts as 1.
    localeMeasure.store(system == 0 ? 0 : 1);
}

void PLT_SetLocaleDateOrder(int order)
{
    // An order outside 0 to 2 falls back to 0, so the query never reports an undefined one.
    localeDateOrder.store(order >= 0 && order <= 2 ? order : 0);
}

void PLT_SetOsVersion(const PltOsVersion& version)
{
    std::lock_guard<std::mutex> guard(versionMutex);
    currentVersion = version;
}

// Returns a copy taken under the lock, so a caller works on one consistent record even if the
// version is set meanwhile.
PltOsVersion PLT_GetOsVersion()
{
    std::lock_guard<std::mutex> guard(versionMutex);
    return currentVersion;
}

LANGID GetUserDefaultLangID(void)
{
    return userLanguage.load();
}

void PLT_SetUserLangID(LANGID language)
{
    userLanguage.store(language);
}

void PLT_SetUserCountry(int countryCode)
{
    userCountry.store(countryCode);
}

BOOL GetComputerNameW(LPWSTR buffer, DWORD* size)
{
    // Copied under the lock, so the caller's buffer is checked and written after it is released. A
    // name set to fail is reported before the arguments are checked.
    std::u16string name;
    {
        std::lock_guard<std::mutex> guard(versionMutex);
        if (computerName.fails) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        name = computerName.set ? computerName.name : hostComputerName();
    }
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Includes the terminator: "NODE7" needs 6, and success then reports 5.
    const DWORD needed = DWORD(name.size()) + 1;
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), needed * sizeof(WCHAR));
    *size = needed - 1;
    return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const void* zone, const SYSTEMTIME* utc, SYSTEMTIME* local)
{
    if (zone != nullptr || utc == nullptr || local == nullptr || utc->wMonth < 1 || utc->wMonth > 12) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The weekday of utc is not read; localtime_r works out the local one, which may differ when
    // the zone shift crosses midnight. Milliseconds pass through unchanged, since time_t holds
    // whole seconds.
    struct tm t{};
    t.tm_year = utc->wYear - 1900;
    t.tm_mon = utc->wMonth - 1;
    t.tm_mday = utc->wDay;
    t.tm_hour = utc->wHour;
    t.tm_min = utc->wMinute;
    t.tm_sec = utc->wSecond;
    const time_t seconds = timegm(&t);
    struct tm out{};
    // -1 is how timegm reports failure.
    if (seconds == time_t(-1) || localtime_r(&seconds, &out) == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *local = {WORD(out.tm_year + 1900), WORD(out.tm_mon + 1), WORD(out.tm_wday), WORD(out.tm_mday),
              WORD(out.tm_hour), WORD(out.tm_min), WORD(out.tm_sec), utc->wMilliseconds};
    return TRUE;
}

BOOL GetUserNameW(LPWSTR buffer, DWORD* size)
{
    std::u16string name;
    {
        std::lock_guard<std::mutex> guard(versionMutex);
        if (userName.fails) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        name = userName.set ? userName.name : hostUserName();
    }
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Unlike GetComputerNameW, the terminator is counted on success too, and a short buffer gives
    // a different error code.
    const DWORD needed = DWORD(name.size()) + 1;
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), needed * sizeof(WCHAR));
    *size = needed;
    return TRUE;
}

namespace {
// Guards clockFixed and fixedTime, which have to be read and changed as a pair.
std::mutex clockMutex;
bool clockFixed = false;
SYSTEMTIME fixedTime{};
std::mutex debugMutex;
// Built on first use, so it exists even for output sent while other static objects are being
// constructed. Hold debugMutex while using the reference.
std::u16string& debugCapture()
{
    static std::u16string capture;
    return capture;
}
}

extern "C" void GetLocalTime(SYSTEMTIME* now)
{
    if (now == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(clockMutex);
        if (clockFixed) {
            *now = fixedTime;
            return;
        }
    }
    struct timespec time;
    clock_gettime(CLOCK_REALTIME, &time);
    struct tm local;
    localtime_r(&time.tv_sec, &local);
    now->wYear = static_cast<WORD>(local.tm_year + 1900);
    now->wMonth = static_cast<WORD>(local.tm_mon + 1);
    now->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    now->wDay = static_cast<WORD>(local.tm_mday);
    now->wHour = static_cast<WORD>(local.tm_hour);
    now->wMinute = static_cast<WORD>(local.tm_min);
    // A leap second can show as 60, which is held at 59 to stay within the range of SYSTEMTIME.
    now->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    now->wMilliseconds = static_cast<WORD>(time.tv_nsec / 1000000);
}

extern "C" DWORD GetCurrentProcessId(void)
{
    return static_cast<DWORD>(getpid());
}

extern "C" DWORD GetCurrentThreadId(void)
{
    // The kernel's thread id, unique across the system; on Linux the main thread's equals the
    // process id.
    return static_cast<DWORD>(syscall(SYS_gettid));
}

extern "C" void OutputDebugStringW(LPCWSTR text)
{
    // The capture is extended under the lock, but the write to standard error happens after it is
    // released, so slow output doesn't hold up other threads.
    const std::u16string_view view = PLT_WideView(text);
    {
        std::lock_guard<std::mutex> guard(debugMutex);
        debugCapture().append(view);
    }
    if (getenv("ZEPH_DEBUG_OUTPUT") != nullptr)
        fputs(PLT_WideToUtf8(view).c_str(), stderr);
}

LONGLONG PLT_Time()
{
    {
        std::lock_guard<std::mutex> guard(clockMutex);
        if (clockFixed) {
            struct tm local{};
            local.tm_year = fixedTime.wYear - 1900;
            local.tm_mon = fixedTime.wMonth - 1;
            local.tm_mday = fixedTime.wDay;
            local.tm_hour = fixedTime.wHour;
            local.tm_min = fixedTime.wMinute;
            local.tm_sec = fixedTime.wSecond;
            // Lets mktime decide whether daylight saving applies on that date; a fixed 0 or 1
            // could shift the result by an hour.
            local.tm_isdst = -1;
            return static_cast<LONGLONG>(mktime(&local));
        }
    }
    return static_cast<LONGLONG>(::time(nullptr));
}

void PLT_SetLocalTime(const SYSTEMTIME* fixed)
{
    std::lock_guard<std::mutex> guard(clockMutex);
    // Null only clears the flag; the old fixedTime stays but is no longer read.
    clockFixed = fixed != nullptr;
    if (fixed != nullptr)
        fixedTime = *fixed;
}

std::u16string PLT_TakeDebugOutput()
{
    std::lock_guard<std::mutex> guard(debugMutex);
    std::u16string taken;
    // Swapping with an empty string takes and clears the text in one step under the lock, so
    // output arriving meanwhile lands in the next take.
    taken.swap(debugCapture());
    return taken;
}

// After the first call the host account is no longer consulted: null selects failure, not a return
// to the host's name. An empty string is a valid name.
void PLT_SetUserName(LPCWSTR name)
{
    std::lock_guard<std::mutex> guard(versionMutex);
    userName.set = true;
    userName.fails = name == nullptr;
    userName.name = name != nullptr ? std::u16string(name) : std::u16string();
}

void PLT_SetComputerName(LPCWSTR name)
{
    std::lock_guard<std::mutex> guard(versionMutex);
    computerName.set = true;
    computerName.fails = name == nullptr;
    computerName.name = name != nullptr ? std::u16string(name) : std::u16string();
}
