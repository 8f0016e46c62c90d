/*
 * Implements the driver's exported entry points as thin shells over the capability, conversion,
 * sheet and event code. Most exports hand their work as a lambda to one template, which traces
 * entry and exit, holds the resource module and turns an exception into a zero result. Work that
 * needs the printer's settings opens a driver-data context from a printer handle and closes it
 * before returning. The load call of DllInitialize prepares the locks and the module handle; the
 * unload call deletes the locks.
 */
#include "zephui_Exports.h"

#include <cstring>

#include "LastError.h"
#include "Loader.h"
#include "Memory.h"
#include "Registry.h"
#include "Spooler.h"
#include "smon_Monitor.h"
#include "dcap_Capabilities.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Convert.h"
#include "ddm_Defaults.h"
#include "ddm_Merge.h"
#include "evt_Events.h"
#include "log_Trace.h"
#include "reg_PrinterBlock.h"
#include "reg_UserRegistry.h"
#include "sheet_Forms.h"
#include "sheet_Host.h"
#include "ui_SheetTitle.h"
#include "util_Lock.h"
#include "util_Module.h"

namespace {

constexpr int kColourProfileField = 13;
constexpr DWORD kAdvancedMode = DM_COPY | DM_PROMPT | DM_ADVANCED;
constexpr char16_t kQueryError[] = u"Invalid DEVMODE structure.";

// The bracket of an export: its trace lines around the work, the resource module held meanwhile;
// keepError saves the work's last error across the release and the exit line.
template <typename Result, typename Work>
Result traced(LPCWSTR name, LPCWSTR exitFormat, bool keepError, Work work)
{
    log_TraceEnter(name);
    // Zero means there is no hold to give back, so the release below is conditional.
    const int held = util_AcquireResourceModule();
    Result result{};
    try {
        result = work();
    } catch (...) {
        // An exception must not leave through the C interface. Zero reads as FALSE from the BOOL
        // exports, and from DrvDocumentProperties it is neither IDOK (1) nor IDCANCEL (2).
        result = Result{};
    }
    const DWORD error = GetLastError();
    if (held)
        util_ReleaseResourceModule();
    log_TraceLeave(exitFormat, result);
    if (keepError)
        SetLastError(error);
    return result;
}

// A printer opened by name (PRINTER_ALL_ACCESS when asked) with its driver-data context; both
// closed at the end of the scope.
struct OpenedPrinter {
    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
    OpenedPrinter(LPWSTR name, bool all)
    {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (name != nullptr && OpenPrinterW(name, &printer, all ? &defaults : nullptr))
            context = ddm_OpenContext(printer);
    }
    ~OpenedPrinter()
    {
        if (context != nullptr)
            ddm_CloseContext(context);
        if (printer != nullptr)
            ClosePrinter(printer);
    }
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;
};

// Reads first so that an identifier already stored is kept; a new one is written only when the
// read does not answer 1. A failed write is ignored, and a later call that still finds none tries
// again.
void ensurePrinterId(HANDLE printer)
{
    BYTE id[kRegPrnIdSize];
    if (reg_ReadPrnId(printer, id) == 1)
        return;
    if (reg_CreatePrnId(printer, id) == 1)
        (void)reg_WritePrnId(printer, id);
}

BOOL queryColorProfile(HANDLE printer, DEVMODEW* devmode, ULONG query, void* profile, ULONG* size, DWORD* flags)
{
    // A null profile is refused even for a size query: a caller asking for the size must pass a
    // real pointer with a *size that is too small.
    if (printer == nullptr || devmode == nullptr || profile == nullptr || size == nullptr || flags == nullptr ||
        query != QCP_DEVICEPROFILE)
        return FALSE;
    DdmContext* context = ddm_OpenContext(printer);
    if (context == nullptr)
        return FALSE;
    LPWSTR name = nullptr;
    BOOL answer = FALSE;
    if (ddd_GetFieldString(context->primary, kColourProfileField, 0, &name) == kDddOk && name != nullptr) {
        // Bytes including the terminator: a 9-character name needs (9 + 1) * 2 = 20, so a *size of
        // 18 is refused and set to 20.
        const ULONG needed = static_cast<ULONG>((std::char_traits<char16_t>::length(name) + 1) * sizeof(WCHAR));
        if (*size < needed) {
            *size = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        } else {
            // QCP_PROFILEDISK tells the caller that the buffer holds a profile's file name, not
            // the profile's own data.
            std::memcpy(profile, name, needed);
            *flags = QCP_PROFILEDISK;
            answer = TRUE;
        }
    }
    // The field string belongs to this function once returned. It may still be null here, which
    // GlobalFree accepts.
    GlobalFree(name);
    ddm_CloseContext(context);
    return answer;
}

BOOL convertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode)
{
    if (printerName == nullptr || size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Checked before the printer is opened, so a size query costs no spooler call. A *size of 0
    // comes back as 1576 with ERROR_INSUFFICIENT_BUFFER.
    if (*size < static_cast<LONG>(kSheetDevmodeOut)) {
        *size = static_cast<LONG>(kSheetDevmodeOut);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
    if (OpenPrinterW(printerName, &printer, nullptr)) {
        context = ddm_OpenContext(printer);
        // The conversion below takes only the name and the context, so the handle can be closed
        // here whether or not the context was made.
        ClosePrinter(printer);
    }
    // Covers both a printer that did not open and one without a context; the caller sees the same
    // error for either.
    if (context == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The converter takes a DWORD while the export has a LONG, so the count goes through a copy.
    // It is copied back even when the conversion fails.
    DWORD bytes = static_cast<DWORD>(*size);
    const int answer = ddm_ConvertDevmode(printerName, context, reinterpret_cast<const BYTE*>(in),
                                          reinterpret_cast<BYTE*>(out), &bytes, static_cast<int>(mode));
    *size = static_cast<LONG>(bytes);
    ddm_CloseContext(context);
    // Only -1 and -2 count as failure; an answer of 0 is still TRUE.
    return answer != -1 && answer != -2 ? TRUE : FALSE;
}

BOOL queryPrint(DEVQUERYPRINT_INFO* info)
{
    if (info == nullptr)
        return FALSE;
    // Without a DEVMODE there is nothing to object to, so the job may print.
    if (info->pDevMode == nullptr)
        return TRUE;
    if (ddm_ValidateDevmodeItems(reinterpret_cast<BYTE*>(info->pDevMode)) == 1)
        return TRUE;
    sheet_FormatQueryError(info->pszErrorStr, info->cchErrorStr, &info->cchNeeded, kQueryError);
    return FALSE;
}

BOOL printerProperties(HWND owner, HANDLE printer)
{
    DWORD one = 1;
    WCHAR name[] = u"Permission";
    DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, printer, nullptr};
    // The write doubles as a permission test: if this caller cannot store printer data, the sheets
    // are opened with DPS_NOPERMISSION.
    if (SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one) != ERROR_SUCCESS)
        header.Flags = DPS_NOPERMISSION;
    DWORD result = 0;
    // The header is on this stack frame, so the sheets may use it only until this call returns.
    const LONG answer = sheet_LoadCommonUI(owner, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
    return answer != 0 && answer != -1 ? TRUE : FALSE;
}

void printerEvent(LPWSTR printerName, int event)
{
    // Other events leave before the printer is opened.
    if (event != PRINTER_EVENT_ADD_CONNECTION && event != PRINTER_EVENT_INITIALIZE)
        return;
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (printerName == nullptr || !OpenPrinterW(printerName, &printer, &all))
        return;
    // A new connection only gets the driver name recorded; identifier, data blocks and forms are
    // set up on initialization alone.
    if (event == PRINTER_EVENT_ADD_CONNECTION) {
        (void)reg_SetUserModeDriverName(printer);
    } else if (DdmContext* context = ddm_OpenContext(printer)) {
        WCHAR keyName[kSmonKeyNameChars];
        smon_StorePrinterKey(printer, context, keyName);
        (void)reg_SetUserModeDriverName(printer);
        // The results of these steps are dropped: a failure in one does not stop the next, and
        // DrvPrinterEvent answers TRUE regardless.
        ensurePrinterId(printer);
        ui_InitPrinterDataBlocks(printer, context, TRUE);
        sheet_RegisterModelForms(printer, context);
        ddm_CloseContext(context);
    }
    ClosePrinter(printer);
}

BOOL upgradePrinter(DWORD level, BYTE* info)
{
    auto* upgrade = reinterpret_cast<DRIVER_UPGRADE_INFO_1W*>(info);
    // The level must be 1 before the structure is read, because info is interpreted as
    // DRIVER_UPGRADE_INFO_1W.
    if (level != 1 || upgrade == nullptr || upgrade->pPrinterName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(upgrade->pPrinterName, &printer, &all)) {
        // Saved before the second attempt, which may change it, so the caller learns why the first
        // open failed. Only ERROR_ACCESS_DENIED leads to a retry as the shell user.
        const DWORD first = GetLastError();
        if (first != ERROR_ACCESS_DENIED || !ui_OpenPrinterAsShellUser(upgrade->pPrinterName, &printer)) {
            SetLastError(first);
            return FALSE;
        }
    }
    DdmContext* context = ddm_OpenContext(printer);
    BOOL answer = FALSE;
    if (context != nullptr) {
        ensurePrinterId(printer);
        sheet_RegisterModelForms(printer, context);
        // This step alone decides the answer; identifier and form registration do not affect it.
        answer = ui_InitPrinterDataBlocks(printer, context, TRUE);
        ddm_CloseContext(context);
    }
    ClosePrinter(printer);
    return answer;
}

} // namespace

// Turns each entry of the included list into a table row, with the name made a string by #name:
// ordinal 7 with PrinterProperties would become {7, "PrinterProperties"}. The row with 0 and a
// null name ends the table.
#define ZEPHUI_EXPORT(ordinal, name) {ordinal, #name},
extern "C" __attribute__((visibility("default"))) const PltOrdinalExport zeph_ordinal_table[] = {
#include "zephui_Exports.inc"
    {0, nullptr}};
#undef ZEPHUI_EXPORT

extern "C" {

BOOL DllInitialize(HMODULE module, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        for (int i = 0; i < kLibraryLayout.lockCount; ++i)
            util_InitLock(i);
        util_SetModuleHandle(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        // Released while the locks still exist; the loop after it deletes the same count of locks
        // that loading created.
        ui_ReleaseHtmlHelp();
        for (int i = 0; i < kLibraryLayout.lockCount; ++i)
            util_DeleteLock(i);
    }
    return TRUE;
}

DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR device, WORD capability, void* output, DEVMODEW* devmode)
{
    return traced<DWORD>(u"DrvDeviceCapabilities", u"DrvDeviceCapabilities RetValue = 0x%08lX", false, [&] {
        return static_cast<DWORD>(
            dcap_DeviceCapabilities(printer, device, capability, output, reinterpret_cast<const BYTE*>(devmode)));
    });
}

BOOL DrvQueryColorProfile(HANDLE printer, DEVMODEW* devmode, ULONG query, void* profile, ULONG* size, DWORD* flags)
{
    return traced<BOOL>(u"DrvQueryColorProfile", u"DrvQueryColorProfile RetValue = %d", false,
                        [&] { return queryColorProfile(printer, devmode, query, profile, size, flags); });
}

BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode)
{
    return traced<BOOL>(u"DrvConvertDevMode", u"DrvConvertDevMode RetValue = %d", true,
                        [&] { return convertDevMode(printerName, in, out, size, mode); });
}

BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info)
{
    return traced<BOOL>(u"DevQueryPrintEx", u"DevQueryPrintEx RetValue = %d", false, [&] { return queryPrint(info); });
}

BOOL PrinterProperties(HWND owner, HANDLE printer)
{
    return traced<BOOL>(u"PrinterProperties", u"PrinterProperties RetValue = %d", false,
                        [&] { return printerProperties(owner, printer); });
}

LONG DrvDocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode)
{
    return traced<LONG>(u"DrvDocumentProperties", u"DrvDocumentProperties RetValue = %ld", false, [&]() -> LONG {
        // A size query, answered with 1576 without touching the printer.
        if (mode == 0 || out == nullptr)
            return static_cast<LONG>(kSheetDevmodeOut);
        const LONG answer = sheet_DocumentProperties(owner, printer, device, out, in, mode);
        // Maps the sheet's answer to dialog codes: 1 becomes IDOK, 0 becomes IDCANCEL, and a
        // negative such as -1 passes through.
        return answer > 0 ? IDOK : answer == 0 ? IDCANCEL : answer;
    });
}

BOOL DrvAdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in)
{
    // Kept outside the lambda so the trace shows the raw number while the caller gets a BOOL: 1576
    // for a null out gives TRUE, -1 gives FALSE. After an exception in the sheet code it is still
    // 0, hence FALSE.
    LONG value = 0;
    traced<LONG>(u"DrvAdvancedDocumentProperties", u"DrvAdvancedDocumentProperties RetValue = %ld", false, [&] {
        value = out == nullptr ? static_cast<LONG>(kSheetDevmodeOut)
                               : sheet_DocumentProperties(owner, printer, device, out, in, kAdvancedMode);
        return value;
    });
    return value > 0 ? TRUE : FALSE;
}

LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    return traced<LONG>(u"DrvDocumentPropertySheets", u"DrvDocumentPropertySheets RetValue = %ld", false,
                        [&] { return sheet_DocumentSheets(info, lParam); });
}

// PrinterProperties passes this function to the common UI as its callback, so it can run inside
// that export's own bracket; each level pairs its own acquire and release.
LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam)
{
    return traced<LONG>(u"DrvDevicePropertySheets", u"DrvDevicePropertySheets RetValue = %ld", false,
                        [&] { return sheet_DeviceSheets(info, lParam); });
}

int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize, void* out)
{
    // Answered before the resource module is acquired, and with -1 rather than 0.
    if (printer == nullptr) {
        log_TraceEnter(u"DrvDocumentEvent");
        return -1;
    }
    return traced<int>(u"DrvDocumentEvent", u"DrvDocumentEvent RetValue = %d", false,
                       [&] { return evt_DocumentEvent(printer, dc, event, inSize, in, outSize, out); });
}

BOOL DrvPrinterEvent(LPWSTR printerName, int event, DWORD, LPARAM)
{
    log_TraceEnter(u"DrvPrinterEvent");
    const int held = util_AcquireResourceModule();
    // Written out instead of using the template because the work returns nothing to trace.
    try {
        printerEvent(printerName, event);
    } catch (...) {
    }
    if (held)
        util_ReleaseResourceModule();
    log_TraceLeave(u"DrvPrinterEvent");
    return TRUE;
}

BOOL DrvUpgradePrinter(DWORD level, BYTE* info)
{
    // The last error is kept because upgradePrinter uses it to explain a refused argument or a
    // printer that did not open.
    return traced<BOOL>(u"DrvUpgradePrinter", u"DrvUpgradePrinter RetValue = %d", true,
                        [&] { return upgradePrinter(level, info); });
}

} // extern "C"
