// The user-interface library's fourteen exports, at fixed ordinals 1-14 (zephui_Exports.inc).
// Every export but DllInitialize writes its trace lines and holds the resource module while it
// works.
#pragma once
#include "CommonSheetUi.h"
#include "PrinterUi.h"
#include "WinTypes.h"

// Declares the entry points through which a printer driver's user-interface library is called. The
// macro gives each declaration default visibility, so the symbol stays exported even in a build
// that hides symbols by default, and the extern "C" block leaves the names unmangled, so a lookup
// by plain name can find them. C linkage carries no parameter types, so a changed signature here
// is not noticed when a separately built caller links or looks up the name; it only goes wrong at
// the call.
#define ZEPHUI_API __attribute__((visibility("default")))

extern "C" {
ZEPHUI_API BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info);
ZEPHUI_API BOOL DllInitialize(HMODULE module, DWORD reason, void* reserved);
ZEPHUI_API BOOL DrvAdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in);
ZEPHUI_API BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode);
ZEPHUI_API DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR device, WORD capability, void* output, DEVMODEW* devmode);
ZEPHUI_API LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
ZEPHUI_API int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize, void* out);
ZEPHUI_API LONG DrvDocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode);
ZEPHUI_API LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
ZEPHUI_API BOOL DrvPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM lParam);
ZEPHUI_API BOOL DrvQueryColorProfile(HANDLE printer, DEVMODEW* devmode, ULONG query, void* profile, ULONG* size,
                          DWORD* flags);
ZEPHUI_API BOOL DrvUpgradePrinter(DWORD level, BYTE* info);
ZEPHUI_API BOOL GetUpgradedPrinterData(HANDLE printer, BYTE* buffer, DWORD* size);
ZEPHUI_API BOOL PrinterProperties(HWND owner, HANDLE printer);
}
