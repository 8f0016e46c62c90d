/*
 * Starts an installed device tool or the device's web page for a property page.
 * devq_OpenDeviceWebPage is the way in for both: on a local bidirectional port it tries
 * devq_LaunchDeviceTool, and if that doesn't apply or fails it resolves the device's address and
 * opens it in the browser. The tool's path comes from the registry through devq_GetDeviceToolPath,
 * whose null answer also serves as "not installed". Texts handed back by the helpers are
 * GlobalAlloc blocks that the receiver frees.
 */
#include "devq_DeviceTool.h"

#include <cstdio>

#include "Launcher.h"
#include "Memory.h"
#include "Registry.h"
#include "Spooler.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "devq_Query.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "ui_WideText.h"

namespace {

constexpr UINT kStringToolRoot = 9600;
constexpr UINT kStringToolCheck = 9601;
constexpr UINT kStringToolValue = 9602;
constexpr int kResourceChars = 255;
constexpr WORD kItemAddress = 8213;
constexpr WORD kItemModel = 259;
constexpr WORD kItemDevice = 1;
constexpr int kItemTextChars = 256;

// The printer's name from information level 5, else level 2, into a new block; null for neither.
LPWSTR printerName(HANDLE printer)
{
    for (DWORD level : {5u, 2u}) {
        BYTE* info = ui_PrinterInfo(printer, level);
        if (info == nullptr)
            continue;
        // The name points into the info block, so it is copied before the block is freed. If level
        // 5 gives no copy, the loop goes on to level 2.
        LPWSTR name = ui_CopyText(level == 5 ? reinterpret_cast<PRINTER_INFO_5W*>(info)->pPrinterName
                                             : reinterpret_cast<PRINTER_INFO_2W*>(info)->pPrinterName);
        GlobalFree(info);
        if (name != nullptr)
            return name;
    }
    return nullptr;
}

} // namespace

// Two keys are involved: one made of root, check text and model, which merely has to exist, and
// the root key itself, which holds the path as a value.
LPWSTR devq_GetDeviceToolPath(HWND page)
{
    const SheetContext* sheet = ui_GetSheetContext(page);
    WCHAR root[kResourceChars];
    WCHAR check[kResourceChars];
    WCHAR value[kResourceChars];
    if (sheet == nullptr || !ui_LoadResourceText(kStringToolRoot, root, kResourceChars) ||
        !ui_LoadResourceText(kStringToolCheck, check, kResourceChars) ||
        !ui_LoadResourceText(kStringToolValue, value, kResourceChars))
        return nullptr;

    // Starts out zeroed because the pieces are appended one after the other to the text already
    // there.
    WCHAR checkKey[kDevqToolKeyChars + 1] = {};
    ui_AppendText(checkKey, kDevqToolKeyChars + 1, root);
    ui_AppendText(checkKey, kDevqToolKeyChars + 1, check);
    uint16_t status = 0;
    LPWSTR model = ddm_GetModelName(sheet->context, &status);
    ui_AppendText(checkKey, kDevqToolKeyChars + 1, model);
    GlobalFree(model);

    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, checkKey, 0, KEY_READ, &key) != 0)
        return nullptr;
    // Opening the key was the whole test; the variable is then reused for the root key.
    RegCloseKey(key);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, root, 0, KEY_READ, &key) != 0)
        return nullptr;
    DWORD type = 0;
    DWORD size = 0;
    LPWSTR path = nullptr;
    // The first query passes no buffer and gets just the size in bytes.
    if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &size) == 0 && size != 0) {
        // One character more than the data: a value stored without its terminator still ends.
        const DWORD chars = (size + sizeof(WCHAR) - 1) / sizeof(WCHAR) + 1;
        // 20 bytes of data give (20 + 1) / 2 + 1 = 11 characters; an odd 21 bytes are rounded up
        // and give 12.
        path = static_cast<LPWSTR>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
        DWORD read = size;
        if (path != nullptr &&
            RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(path), &read) != 0) {
            // A failed second read counts as no tool, so a half-filled buffer is not handed out.
            GlobalFree(path);
            path = nullptr;
        } else if (path != nullptr) {
            path[chars - 1] = 0;
        }
    }
    RegCloseKey(key);
    return path;
}

int devq_LaunchDeviceTool(HWND page)
{
    const SheetContext* sheet = ui_GetSheetContext(page);
    if (sheet == nullptr)
        return 0;
    LPWSTR name = printerName(sheet->printer);
    if (name == nullptr)
        return 0;
    LPWSTR tool = devq_GetDeviceToolPath(page);
    if (tool == nullptr) {
        GlobalFree(name);
        return 0;
    }
    // The fixed pieces take 1 + 5 characters and the terminator one more, so 8 leaves one to
    // spare.
    const size_t chars = ui_TextLength(tool) + ui_TextLength(name) + 8;
    LPWSTR command = static_cast<LPWSTR>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
    BOOL started = FALSE;
    if (command != nullptr) {
        // No program name is passed separately, so CreateProcessW takes it from the command line;
        // the quotes keep a path with spaces in one piece.
        ui_AppendText(command, chars, u"\"");
        ui_AppendText(command, chars, tool);
        ui_AppendText(command, chars, u"\" /L:");
        ui_AppendText(command, chars, name);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOW;
        PROCESS_INFORMATION info{};
        started = CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
        if (started) {
            // Closing the handles doesn't end the tool, which runs on by itself.
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
        GlobalFree(command);
    }
    GlobalFree(tool);
    GlobalFree(name);
    return started;
}

int devq_OpenDeviceWebPage(HWND page)
{
    SheetContext* sheet = ui_GetSheetContext(page);
    if (sheet == nullptr)
        return 0;
    if (devq_IsLocalBidiPort(sheet->printer, sheet->context) && devq_LaunchDeviceTool(page))
        return 1;

    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    if (!ui_GetSettings(page, &devmode, &printerData))
        return 0;
    WCHAR address[kItemTextChars];
    WCHAR model[kItemTextChars];
    WCHAR device[kItemTextChars];
    WORD type = 0;
    DWORD size = 0;
    BYTE probe[8];
    // This pass just checks that the three items can be read, because the text reads below are
    // made without looking at a result.
    for (WORD id : {kItemAddress, kItemModel, kItemDevice})
        if (ddm_GetValue(id, devmode, printerData, &type, &size, probe) != 0)
            return 0;
    ddm_ReadItemText(kItemAddress, devmode, printerData, address, kItemTextChars);
    ddm_ReadItemText(kItemModel, devmode, printerData, model, kItemTextChars);
    ddm_ReadItemText(kItemDevice, devmode, printerData, device, kItemTextChars);

    WCHAR resolved[kItemTextChars] = {};
    if (!devq_ResolveNetworkAddress(page, sheet->context, sheet->portName, model, device, address, resolved))
        return 0;
    WCHAR url[kItemTextChars + 16] = {};
    ui_AppendText(url, std::size(url), u"http://");
    ui_AppendText(url, std::size(url), resolved);
    ui_AppendText(url, std::size(url), u"/");
    const HINSTANCE result = ShellExecuteW(page, u"open", url, u"", u"", SW_SHOW);
    // ShellExecuteW reports success as a value above 32; smaller ones are error codes.
    return reinterpret_cast<UINT_PTR>(result) > 32 ? 1 : 0;
}
