// The user-interface library's export of a printer's current PrinterData block to other
// programs.
#pragma once
#include "WinTypes.h"

extern "C" {
// A null buffer with *size 0 asks the size (5432, answer 1). Otherwise *size must be at least
// 5432. 1, or 0 for a null size, a short buffer or a printer without a driver-data context.
__attribute__((visibility("default"))) BOOL GetUpgradedPrinterData(HANDLE printer, BYTE* buffer, DWORD* size);
}
