// The printer-wide PrinterData block (5432 bytes) as both driver libraries obtain and store it,
// the user-mode driver name in printer data, and files beside the driver.
#pragma once
#include "WinTypes.h"

struct DdmContext;

// The printer's current block: the stored one with the reading user's settings over it (brought
// to the current layout when older), or the model defaults; then the Special1 settings. 1, or 0
// when not even the defaults can be built or an argument is missing.
[[nodiscard]] int reg_GetPrinterData(HANDLE printer, BYTE* printerData, DdmContext* context);
// Names the user-mode driver; with mayChange stores the block with the model defaults in its
// user-setting sections (the caller's block is not changed). 1 when stored; 0 otherwise and
// always with mayChange clear.
[[nodiscard]] int reg_StorePrinterData(HANDLE printer, const BYTE* printerData, DdmContext* context, int mayChange);
// "SPLUserModePrinterDriver" = model string 2, through a handle opened with PRINTER_ALL_ACCESS.
[[nodiscard]] int reg_SetUserModeDriverName(HANDLE printer);

// The driver file's folder with its backslash (GlobalAlloc), or null.
[[nodiscard]] LPWSTR util_GetDriverDirectory(HANDLE printer);
// The driver folder followed by model string index (GlobalAlloc), or null.
[[nodiscard]] LPWSTR ddd_GetDLLName(HANDLE printer, int index);

// Hooks of the property-sheet host: the query answers 0, the action 1.
int util_StubQueryPrinter(HANDLE printer);
int util_StubHandlePrinter(HANDLE printer);
