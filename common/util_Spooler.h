// Spooler queries answered in one GlobalAlloc block the caller frees (GlobalFree).
#pragma once
#include "WinTypes.h"

// PRINTER_INFO of the level: a first GetPrinterW without buffer must fail with
// ERROR_INSUFFICIENT_BUFFER, the second fills a block of the size asked for; null otherwise.
void* util_GetPrinterInfo(HANDLE printer, DWORD level);
// The same for GetPrinterDriverW (the default environment).
void* util_GetPrinterDriverInfo(HANDLE printer, DWORD level);
// The printer opened by its name with PRINTER_ALL_ACCESS; null (the spooler's last error kept)
// when it cannot be.
[[nodiscard]] HANDLE util_OpenPrinterAllAccess(LPCWSTR name);
