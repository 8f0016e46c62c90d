/*
 * Keeps the status monitor's values under HKEY_CURRENT_USER, starts the monitor program and
 * decides whether a page offers it. The registry path is a key name held in printer data plus a
 * subkey name from the resources. Writers go through openMonitorKey, which makes a missing key
 * name and registry key on the way, while smon_ReadMonitorValue creates nothing. A record is
 * filled by smon_CollectDeviceInfo, written by smon_WriteDeviceInfo and emptied by
 * smon_FreeDeviceInfo. Collecting copies the stored ReferenceCounter unchanged;
 * smon_ReleaseReference lowers it by one.
 */
#include "smon_Monitor.h"

#include <string>

#include "Format.h"
#include "Launcher.h"
#include "User.h"
#include "Memory.h"
#include "Registry.h"
#include "Spooler.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "reg_UserRegistry.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "ui_WideText.h"
#include "util_Module.h"

namespace {

constexpr UINT kStringKeyValueName = 5323;
constexpr UINT kStringMonitorSubKey = 5324;
constexpr UINT kStringPollingInterval = 5325;
constexpr UINT kStringMonitorProgram = 5326;
constexpr UINT kStringCannotStart = 5327;
constexpr UINT kStringCaption = 265;
constexpr int kShortStringChars = 33;
constexpr int kIntervalChars = 12;
constexpr int kPathChars = 260;
// Bytes, not characters: kSmonKeyNameChars (260) WCHARs of two bytes each.
constexpr DWORD kKeyNameBytes = 520;
constexpr WORD kItemStatusMonitor = 5199;
constexpr WORD kItemCommunityName = 8212;
constexpr WORD kItemAddress = 8213;
constexpr WORD kItemSnmpVersion = 8214;
constexpr int kModelStringDataFile = 20;
constexpr int kModelStringMonitorFile = 8;
constexpr int kModelStringKeyPrefix = 1;
constexpr DWORD kFeatureNoStatusMonitor = 0xFFFF0000u + 50;
constexpr int kItemTextChars = 256;

// The key name stored in printer data into out (kSmonKeyNameChars).
bool readKeyName(HANDLE printer, LPWSTR out)
{
    WCHAR valueName[kShortStringChars];
    out[0] = 0;
    if (!ui_LoadResourceText(kStringKeyValueName, valueName, kShortStringChars))
        return false;
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(printer, valueName, &type, reinterpret_cast<BYTE*>(out), kKeyNameBytes, &needed) != 0)
        return false;
    // Printer data need not come back with a terminator, so the last character is forced to zero.
    out[kSmonKeyNameChars - 1] = 0;
    // An empty stored name counts as missing, so openMonitorKey builds a new one.
    return out[0] != 0;
}

// The callers' buffers hold the longest case, 259 + 1 + 32 characters and the terminator, so the
// path is not cut.
bool monitorKeyPath(LPCWSTR keyName, LPWSTR out, size_t chars)
{
    WCHAR subKey[kShortStringChars];
    if (!ui_LoadResourceText(kStringMonitorSubKey, subKey, kShortStringChars))
        return false;
    out[0] = 0;
    ui_AppendText(out, chars, keyName);
    ui_AppendText(out, chars, u"\\");
    ui_AppendText(out, chars, subKey);
    return true;
}

// The monitor key opened or made for writing; the printer key name made first when missing.
bool openMonitorKey(HANDLE printer, DdmContext* context, HKEY* key)
{
    WCHAR keyName[kSmonKeyNameChars];
    // The stored name is preferred. smon_StorePrinterKey runs only when none can be read, and it
    // needs full access to the printer, so without that access a first write ends here.
    if (!readKeyName(printer, keyName) && !smon_StorePrinterKey(printer, context, keyName))
        return false;
    WCHAR path[kSmonKeyNameChars + kShortStringChars + 1];
    if (!monitorKeyPath(keyName, path, std::size(path)))
        return false;
    DWORD disposition = 0;
    // Opens the key when it exists and makes it otherwise; both outcomes are fine, so disposition
    // is not looked at. On success the caller must close the key.
    return RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key,
                           &disposition) == 0;
}

bool writeValue(HKEY key, LPCWSTR name, DWORD type, const void* data, DWORD size)
{
    return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size) == 0;
}

bool writeText(HKEY key, LPCWSTR name, LPCWSTR text)
{
    // An absent text is a success, not a failure: the chain in smon_WriteDeviceInfo goes on, and a
    // value stored earlier under that name stays.
    if (text == nullptr)
        return true;
    // The size of a REG_SZ value is in bytes and includes the terminator: 5 characters are stored
    // as 12 bytes.
    return writeValue(key, name, REG_SZ, text, static_cast<DWORD>((ui_TextLength(text) + 1) * sizeof(WCHAR)));
}

// A text item as a new string; null when it cannot be read.
LPWSTR itemText(WORD id, BYTE* devmode, BYTE* printerData)
{
    WORD type = 0;
    DWORD size = 0;
    BYTE probe[8];
    if (ddm_GetValue(id, devmode, printerData, &type, &size, probe) != 0)
        return nullptr;
    WCHAR text[kItemTextChars];
    ddm_ReadItemText(id, devmode, printerData, text, kItemTextChars);
    return ui_CopyText(text);
}

LPWSTR modelString(DdmContext* context, int index)
{
    LPWSTR text = nullptr;
    if (ddd_GetModelString(context->primary, index, &text) != 0) {
        // Whatever the failed call may have left in text is released, so a caller gets either a
        // string it owns or null.
        GlobalFree(text);
        return nullptr;
    }
    return text;
}

// The help file's name (after the last backslash), a comma and 1300.
LPWSTR helpFileId(HANDLE printer)
{
    WCHAR path[kSheetHelpPathChars] = {};
    if (!ui_ReadDriverHelpFile(printer, path))
        return nullptr;
    LPCWSTR name = path;
    // Remembers the character after each backslash, so the last one wins; a path without any is
    // taken whole. A path ending in \x.hlp yields "x.hlp,1300".
    for (LPCWSTR at = path; *at != 0; ++at)
        if (*at == u'\\')
            name = at + 1;
    WCHAR id[kSheetHelpPathChars + 8] = {};
    ui_AppendText(id, std::size(id), name);
    ui_AppendText(id, std::size(id), u",1300");
    return ui_CopyText(id);
}

} // namespace

// Builds the name from the model's prefix and the printer id in hexadecimal, and succeeds only
// when SetPrinterDataW accepts it. keyName may already be filled when the result is 0, so callers
// must go by the result.
int smon_StorePrinterKey(HANDLE printer, DdmContext* context, LPWSTR keyName)
{
    if (context == nullptr || keyName == nullptr)
        return 0;
    BYTE* info = ui_PrinterInfo(printer, 5);
    LPWSTR name = info != nullptr ? reinterpret_cast<PRINTER_INFO_5W*>(info)->pPrinterName : nullptr;
    HANDLE opened = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // The printer is opened a second time by name, since writing printer data needs rights that
    // the given handle may not have. name points into info, so info can be freed only after this
    // call.
    const bool open = name != nullptr && OpenPrinterW(name, &opened, &all);
    GlobalFree(info);
    if (!open)
        return 0;

    int stored = 0;
    BYTE id[kRegPrnIdSize] = {};
    LPWSTR prefix = nullptr;
    WCHAR valueName[kShortStringChars];
    if (reg_EnsurePrnId(opened, id) && ddd_GetModelStringB(context->primary, kModelStringKeyPrefix, &prefix) == 0 &&
        prefix != nullptr && ui_LoadResourceText(kStringKeyValueName, valueName, kShortStringChars)) {
        static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
        WCHAR digits[kRegPrnIdSize * 2 + 1] = {};
        for (DWORD i = 0; i < kRegPrnIdSize; ++i) {
            // The high half of the byte comes first, two digits a byte: 0x3F becomes "3F".
            digits[2 * i] = kDigits[id[i] >> 4];
            digits[2 * i + 1] = kDigits[id[i] & 0xF];
        }
        keyName[0] = 0;
        ui_AppendText(keyName, kSmonKeyNameChars, prefix);
        ui_AppendText(keyName, kSmonKeyNameChars, digits);
        const DWORD bytes = static_cast<DWORD>((ui_TextLength(keyName) + 1) * sizeof(WCHAR));
        stored = SetPrinterDataW(opened, valueName, REG_SZ, reinterpret_cast<BYTE*>(keyName), bytes) == 0 ? 1 : 0;
    }
    GlobalFree(prefix);
    ClosePrinter(opened);
    return stored;
}

// Fills what it can: a string that cannot be read leaves its field null and the result is still 1.
// The record is cleared without freeing its old strings, so one already filled must go through
// smon_FreeDeviceInfo first.
int smon_CollectDeviceInfo(HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData,
                           StatusMonitorInfo* info)
{
    if (info == nullptr)
        return 0;
    *info = StatusMonitorInfo{};
    if (context == nullptr)
        return 0;
    DWORD* counter = nullptr;
    if (smon_ReadMonitorValue(printer, &counter, u"ReferenceCounter") == 1 && counter != nullptr)
        info->referenceCounter = *counter;
    GlobalFree(counter);
    info->deviceAddress = itemText(kItemAddress, devmode, printerData);
    info->communityName = itemText(kItemCommunityName, devmode, printerData);
    info->snmpVersion = static_cast<BYTE>(ddm_ItemNumber(kItemSnmpVersion, devmode, printerData));
    info->dataFileName = modelString(context, kModelStringDataFile);
    info->monitorFileName = modelString(context, kModelStringMonitorFile);
    WCHAR interval[kIntervalChars];
    if (ui_LoadResourceText(kStringPollingInterval, interval, kIntervalChars)) {
        DWORD value = 0;
        // Reads the leading digits and stops at the first other character: "30 s" gives 30, and a
        // text that does not start with a digit gives 0.
        for (LPCWSTR at = interval; *at >= u'0' && *at <= u'9'; ++at)
            value = value * 10 + static_cast<DWORD>(*at - u'0');
        info->pollingInterval = value;
    }
    info->helpFileId = helpFileId(printer);
    return 1;
}

void smon_FreeDeviceInfo(StatusMonitorInfo* info)
{
    if (info == nullptr)
        return;
    // Each pointer is cleared after its block is freed, so the record holds no dangling strings
    // and can be filled again.
    for (LPWSTR* text : {&info->deviceAddress, &info->communityName, &info->dataFileName, &info->monitorFileName,
                         &info->helpFileId}) {
        GlobalFree(*text);
        *text = nullptr;
    }
}

int smon_WriteDeviceInfo(HANDLE printer, DdmContext* context, const StatusMonitorInfo* info)
{
    HKEY key = nullptr;
    if (info == nullptr || !openMonitorKey(printer, context, &key))
        return 0;
    // The record holds a single byte but the value is stored as a four-byte REG_DWORD. Passing the
    // byte field with sizeof(DWORD) would read past it, so it is widened first.
    const DWORD version = info->snmpVersion;
    // Values written before a failing one stay in the registry; nothing is rolled back.
    const bool written = writeText(key, u"DeviceAddress", info->deviceAddress) &&
                         writeText(key, u"SNMPCNString", info->communityName) &&
                         writeText(key, u"DataFileName", info->dataFileName) &&
                         writeText(key, u"CorvaneFileName", info->monitorFileName) &&
                         writeText(key, u"HelpFileID", info->helpFileId) &&
                         writeValue(key, u"PollingInterval", REG_DWORD, &info->pollingInterval, sizeof(DWORD)) &&
                         writeValue(key, u"ReferenceCounter", REG_DWORD, &info->referenceCounter, sizeof(DWORD)) &&
                         writeValue(key, u"SNMPVersion", REG_DWORD, &version, sizeof(DWORD));
    RegCloseKey(key);
    return written ? 1 : 0;
}

// Opens and closes the key on its own, so a single value can be written before
// smon_WriteDeviceInfo has ever run for the printer.
int smon_WriteUserValue(HANDLE printer, DdmContext* context, const void* data, DWORD size, DWORD type,
                        LPCWSTR name)
{
    HKEY key = nullptr;
    if (!openMonitorKey(printer, context, &key))
        return 0;
    const bool written = writeValue(key, name, type, data, size);
    RegCloseKey(key);
    return written ? 1 : 0;
}

int smon_ReadMonitorValue(HANDLE printer, DWORD** out, LPCWSTR name)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    WCHAR keyName[kSmonKeyNameChars];
    if (!readKeyName(printer, keyName))
        return 2;
    WCHAR path[kSmonKeyNameChars + kShortStringChars + 1];
    HKEY key = nullptr;
    if (!monitorKeyPath(keyName, path, std::size(path)) ||
        RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != 0)
        return 3;
    DWORD type = 0;
    DWORD size = 0;
    int result = 3;
    // The first query gets only the size. If the value grows before the second one, that query
    // fails, the block is freed and the result is 3. The block starts zeroed, so a stored single
    // byte 5 still reads as the DWORD 5.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == 0) {
        // Never smaller than the DWORD the callers read, whatever was stored.
        const DWORD bytes = size < sizeof(DWORD) ? sizeof(DWORD) : size;
        *out = static_cast<DWORD*>(GlobalAlloc(GPTR, bytes));
        if (*out == nullptr) {
            result = 0;
        } else if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(*out), &size) == 0) {
            result = 1;
        } else {
            GlobalFree(*out);
            *out = nullptr;
        }
    }
    RegCloseKey(key);
    return result;
}

int smon_ReleaseReference(HANDLE printer, DdmContext* context)
{
    DWORD* stored = nullptr;
    DWORD counter = 0;
    if (smon_ReadMonitorValue(printer, &stored, u"ReferenceCounter") == 1 && stored != nullptr)
        counter = *stored;
    GlobalFree(stored);
    // Keeps the unsigned counter from wrapping: 3 becomes 2, while 1 and 0 become 0. A counter
    // that could not be read counts as 0, so the write below then stores 0 and makes the key if
    // needed.
    const DWORD next = counter < 2 ? 0 : counter - 1;
    return smon_WriteUserValue(printer, context, &next, sizeof(next), REG_DWORD, u"ReferenceCounter");
}

int smon_LaunchStatusMonitor(HANDLE printer, HWND owner, int switchFlag)
{
    BYTE* info = ui_PrinterInfo(printer, 1);
    LPCWSTR name = info != nullptr ? reinterpret_cast<PRINTER_INFO_1W*>(info)->pName : nullptr;
    WCHAR folder[kPathChars];
    WCHAR file[kPathChars];
    if (name == nullptr || !util_GetModuleDirectory(folder, sizeof(folder)) ||
        !ui_LoadResourceText(kStringMonitorProgram, file, kPathChars)) {
        GlobalFree(info);
        return 0;
    }
    WCHAR program[kPathChars] = {};
    ui_AppendText(program, kPathChars, folder);
    ui_AppendText(program, kPathChars, file);
    // The quotes keep a printer name with spaces one argument. The name is copied here because it
    // points into info, which is freed before the start.
    std::u16string parameters = u"\"";
    parameters += name;
    parameters += u"\"";
    if (switchFlag)
        parameters += u" -u";
    GlobalFree(info);
    const HINSTANCE result = ShellExecuteW(nullptr, nullptr, program, parameters.c_str(), nullptr, SW_SHOW);
    // ShellExecuteW reports success as a value above 32; anything up to 32 is an error code.
    if (reinterpret_cast<UINT_PTR>(result) > 32)
        return 1;

    std::u16string format = ui_ResourceText(kStringCannotStart);
    // The extension is added for the message only; the program path above was passed without it.
    std::u16string programFile = std::u16string(file) + u".exe";
    // wsprintfW writes at most 1024 characters, terminator included, which is the size of text.
    // Without the format string text stays empty and the message is still requested.
    WCHAR text[1024] = {};
    if (!format.empty())
        wsprintfW(text, format.c_str(), programFile.c_str());
    ui_ShowResourceMessage(owner, kStringCaption, nullptr, MB_ICONEXCLAMATION, kUiNoString, text);
    return 0;
}

int smon_IsMonitorAvailable(HWND page)
{
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    LONG flag = 0;
    const SheetContext* sheet = ui_GetSheetContext(page);
    // The tests run left to right and stop at the first failure, so the item is read only after
    // ui_GetSettings has delivered both pointers.
    return sheet != nullptr && ui_GetSettings(page, &devmode, &printerData) &&
                   ddm_ReadItemNumber(kItemStatusMonitor, devmode, printerData, &flag) && flag != 0 &&
                   !ddd_TestCapabilityBit(ui_GetCapabilityBits(sheet), kFeatureNoStatusMonitor)
               ? 1
               : 0;
}
