// The core of DEVMODE conversion (DrvConvertDevMode) and the printer's DEVMODE in the current layout.
#pragma once
#include "WinTypes.h"

struct DdmContext;

constexpr int kDdmConvertCurrent = 1; // mode: an input DEVMODE to the current layout
constexpr int kDdmConvertDefault = 4; // mode: the driver's default DEVMODE

// size: in/out bytes of the output (1576). 1, 2 or 3 (taken over, converted, defaults) for
// mode 1, 3 for mode 4; -1 when the output is too small (ERROR_INSUFFICIENT_BUFFER), -2 on
// any other failure.
int ddm_ConvertDevmode(LPCWSTR printerName, DdmContext* context, const BYTE* input, BYTE* output, DWORD* size,
                       int mode);
// The printer's PRINTER_INFO_2 (GlobalAlloc; the caller frees it) whose pDevMode is output
// (5552 bytes): the spooler's DEVMODE, or the defaults when it has none, in the current layout
// with the Special1 settings applied. Null on failure.
void* ddm_GetPrinterDevmode(HANDLE printer, DdmContext* context, BYTE* output, DWORD* size, int* converted);

// Lets a test make the defaults buffer of mode 4 unobtainable; null restores GlobalAlloc.
using DdmDevmodeAllocator = BYTE* (*)(int kind);
void ddm_SetConvertAllocator(DdmDevmodeAllocator allocator);
