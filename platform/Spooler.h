// The spooler's WritePrinter. No spooler runs here: without a hook every call fails with
// ERROR_INVALID_HANDLE, which is what a handle the spooler does not know gets.
#pragma once
#include "WinTypes.h"

extern "C" BOOL WritePrinter(HANDLE printer, LPVOID bytes, DWORD length, DWORD* written);

// Lets a test stand in for the spooler: the hook receives every WritePrinter call and answers it.
// Null restores the default.
using WritePrinterHook = BOOL (*)(HANDLE printer, LPVOID bytes, DWORD length, DWORD* written);
void SPL_SetWritePrinterHook(WritePrinterHook hook);
