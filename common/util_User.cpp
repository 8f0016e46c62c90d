/*
 * Supplies a user name for job data and checks whether an optional COM component can be created.
 * The name comes from the system first, then from the Winlogon default user in the registry, and
 * last from a fixed text. The component check is made only for models that report the probe
 * capability.
 */
#include "util_User.h"

#include <cstring>

#include "Com.h"
#include "Registry.h"
#include "System.h"
#include "ddd_Query.h"

namespace {

constexpr WCHAR kWinlogonKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\";
constexpr WCHAR kDefaultUserName[] = u"DefaultUserName";
constexpr WCHAR kUnknownUser[] = u"UnknownUser";
constexpr WCHAR kSystem[] = u"System";
constexpr DWORD kProbeCapability = 0xFFFF0000u + 43;  // bit 43 of the capability words


// Folds only A to Z, which is enough for the comparison with "System".
bool equalsNoCase(LPCWSTR a, LPCWSTR b)
{
    auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? WCHAR(c - u'A' + u'a') : c; };
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    return *a == *b;
}

bool isBlank(WCHAR c)
{
    return c == 0x20 || c == 0x81;
}

bool readDefaultUserName(LPWSTR buffer, DWORD length)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, KEY_READ, &key) != 0)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    bool ok = false;
    // The first query reads only type and size, so a value that is not plain text, is empty or
    // exceeds the buffer is refused before anything is written.
    if (RegQueryValueExW(key, kDefaultUserName, nullptr, &type, nullptr, &size) == 0 && type == REG_SZ &&
        size <= length * sizeof(WCHAR) && size >= sizeof(WCHAR)) {
        ok = RegQueryValueExW(key, kDefaultUserName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == 0;
        // A stored value need not carry its terminator.
        if (ok)
            buffer[size / sizeof(WCHAR) - (size / sizeof(WCHAR) == length ? 1 : 0)] = 0;
    }
    RegCloseKey(key);
    return ok;
}

}  // namespace

// Fixed identifiers of the optional component (the print-time entry component) and the interface
// it is asked for.
const CLSID g_utilProbeClass = {0xF2A5AEC9, 0x686E, 0x4C95, {0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7}};
const IID g_utilProbeInterface = {0xF8CEAD2F, 0xBF3E, 0x4DA0, {0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C}};

LPWSTR util_GetUserName(LPWSTR buffer, DWORD length)
{
    if (buffer == nullptr || length == 0)
        return nullptr;
    DWORD size = length;
    bool found = GetUserNameW(buffer, &size) != 0;
    // The system account says nothing about who is printing, so it is replaced by the default
    // user, as is a failed lookup.
    if (!found || equalsNoCase(buffer, kSystem))
        found = readDefaultUserName(buffer, length);
    LPWSTR start = buffer;
    if (found)
        while (isBlank(*start))
            ++start;
    if (!found || *start == 0) {
        const DWORD chars = sizeof kUnknownUser / sizeof(WCHAR);
        // A short buffer gets a cut text: length 5 yields "Unkn" and the terminator.
        const DWORD copy = chars <= length ? chars : length;
        std::memcpy(buffer, kUnknownUser, copy * sizeof(WCHAR));
        buffer[copy - 1] = 0;
        return nullptr;
    }
    // Points into the caller's buffer, possibly past its start, so it lives only as long as the
    // buffer and must not be freed itself.
    return start;
}

int util_ProbeComComponent(DddFile* model, int* found)
{
    if (model == nullptr || found == nullptr)
        return 0;
    *found = 0;
    if (!ddd_HasCapability(model, kProbeCapability))
        return 1;
    const HRESULT init = CoInitialize(nullptr);
    LPVOID object = nullptr;
    if (CoCreateInstance(&g_utilProbeClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, &g_utilProbeInterface,
                         &object) ==
            S_OK &&
        object != nullptr) {
        auto* unknown = static_cast<IUnknown*>(object);
        // Only the ability to create the object matters, so it is released at once, and before COM
        // is shut down.
        unknown->lpVtbl->Release(unknown);
        *found = 1;
    }
    // S_OK and S_FALSE both need a matching CoUninitialize; a failed CoInitialize must not have
    // one.
    if (init >= 0)
        CoUninitialize();
    return 1;
}

#ifdef ZEPH_GRAPHICS_LIBRARY
int util_ProbeComComponentStub(DddFile* model, int* found)
{
    if (model == nullptr || found == nullptr)
        return 0;
    *found = 0;
    return 1;
}
#endif
