// The status monitor as a test sets it up: the printer's key name in printer data, the monitor's
// values under the current user, and the flag item that gives a sheet its monitor.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Registry.h"
#include "Spooler.h"
#include "ddm_Value.h"
#include "ui_UiContext.h"

namespace monitor_fixture {

constexpr WORD kItemStatusMonitor = 5199;
// The value names and sub-key of the resource file (strings 5323 and 5324).
constexpr char16_t kKeyValueName[] = u"StatusMonitorKey";
constexpr char16_t kMonitorSubKey[] = u"StatusMonitor";

inline std::u16string monitorKey(const std::u16string& keyName)
{
    return keyName + u"\\" + kMonitorSubKey;
}

// Stores keyName as the printer's key name.
inline void storeKeyName(HANDLE printer, const std::u16string& keyName)
{
    std::u16string name = kKeyValueName;
    std::u16string data = keyName;
    EXPECT_EQ(SetPrinterDataW(printer, name.data(), REG_SZ, reinterpret_cast<BYTE*>(data.data()),
                              static_cast<DWORD>((data.size() + 1) * sizeof(char16_t))),
              0u);
}

// A DWORD of the monitor key; -1 removes it.
inline void setMonitorNumber(const std::u16string& keyName, LPCWSTR name, LONG value)
{
    const std::u16string path = monitorKey(keyName);
    if (value >= 0) {
        const DWORD data = static_cast<DWORD>(value);
        PLT_SetRegistryValue(HKEY_CURRENT_USER, path.c_str(), name, REG_DWORD, &data, sizeof(data));
        return;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) == 0) {
        RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

// The monitor key's DWORD, or -1 when it is not there.
inline LONG monitorNumber(const std::u16string& keyName, LPCWSTR name)
{
    HKEY key = nullptr;
    const std::u16string path = monitorKey(keyName);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != 0)
        return -1;
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return read == 0 && type == REG_DWORD ? static_cast<LONG>(value) : -1;
}

// The monitor key's text, or "<none>".
inline std::u16string monitorText(const std::u16string& keyName, LPCWSTR name)
{
    HKEY key = nullptr;
    const std::u16string path = monitorKey(keyName);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != 0)
        return u"<none>";
    char16_t text[300] = {};
    DWORD size = sizeof(text) - sizeof(char16_t);
    DWORD type = 0;
    const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return read == 0 && type == REG_SZ ? std::u16string(text) : u"<none>";
}

// Turns the sheet's monitor on or off through its flag item in the current settings.
inline void setMonitorFlag(UiContext* ui, bool on)
{
    EXPECT_EQ(ddm_SetItemNumber(kItemStatusMonitor, ui->current.devmode, ui->current.printerData, on ? 1 : 0), 0);
}

} // namespace monitor_fixture
