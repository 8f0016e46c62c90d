// What the spooler's client side does with a printer's user-interface library (the DRIVER_INFO_2
// configuration file): DocumentPropertiesW loads it and hands the call to its
// DrvDocumentProperties, as applications reach a driver's document settings. A host may name
// another library for every printer (zephprops' --ui).
#pragma once
#include <string>

#include "DevMode.h"
#include "WinTypes.h"

extern "C" {
// fMode 0 (or no output DEVMODE): the size of the driver's DEVMODE; else IDOK, IDCANCEL or a
// negative error. -1 with ERROR_MOD_NOT_FOUND or ERROR_PROC_NOT_FOUND when the library or its
// entry point is missing, ERROR_INVALID_HANDLE for a handle that is no printer.
LONG DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode);
}

// What the spooler and GDI hand a printer's user-interface library.
struct DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
};
static_assert(sizeof(DEVQUERYPRINT_INFO) == (sizeof(void*) == 8 ? 40 : 24));

struct DRIVER_UPGRADE_INFO_1W {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
};

constexpr DWORD QCP_DEVICEPROFILE = 0;
constexpr DWORD QCP_PROFILEDISK = 2;
constexpr int PRINTER_EVENT_ADD_CONNECTION = 1;
constexpr int PRINTER_EVENT_INITIALIZE = 3;

// The library every printer's user interface comes from (a host path); empty: each printer's own.
void PLT_SetPrinterUiLibrary(const std::string& hostPath);
// The printer's user-interface library as a driver path (the override, or its configuration file).
std::u16string PLT_PrinterUiLibrary(HANDLE printer);
