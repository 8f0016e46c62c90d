// Our stand-in for the outside phonebook library: its entry point records who called it, with
// which key, and the data folder the key's default value names. Built a second time without the
// entry point, as a library of another vendor would be.
#include "PhonebookLog.h"
#include "LastError.h"
#include "Registry.h"

#ifndef PHONEBOOK_WITHOUT_ENTRY

namespace {

std::u16string defaultValue(LPCWSTR keyName)
{
    HKEY key = nullptr;
    if (keyName == nullptr || RegOpenKeyExW(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return u"<none>";
    WCHAR text[600] = {};
    DWORD size = sizeof text - sizeof(WCHAR);
    DWORD type = 0;
    const LONG status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : std::u16string(u"<none>");
}

} // namespace

extern "C" __attribute__((visibility("default"))) int uiPhonebook(HWND owner, LPCWSTR keyName)
{
    PLT_RecordPhonebookCall({owner, keyName != nullptr ? std::u16string(keyName) : std::u16string(), defaultValue(keyName)});
    return 1;
}

#else

extern "C" __attribute__((visibility("default"))) int uiAddressList(HWND owner)
{
    (void)owner;
    return 0;
}

#endif
