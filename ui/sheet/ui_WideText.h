// Wide texts in fixed buffers and GlobalAlloc blocks, the resource module's strings and the
// spooler's printer records, as the device tool and the status monitor build their paths,
// command lines and registry values from them.
#pragma once
#include <cstddef>

#include "WinTypes.h"

// Characters before the terminator; 0 for none.
size_t ui_TextLength(LPCWSTR text);
// Appends as much of text as fits behind out's text (out keeps room for its terminator).
void ui_AppendText(LPWSTR out, size_t capacity, LPCWSTR text);
// A new GlobalAlloc copy; null for none or without memory.
LPWSTR ui_CopyText(LPCWSTR text);
// String id of the resource module into out (chars with the terminator); false when missing.
bool ui_LoadResourceText(UINT id, LPWSTR out, int chars);
// The printer's information record of the level in a new GlobalAlloc block; null when the
// spooler has none or gives none.
BYTE* ui_PrinterInfo(HANDLE printer, DWORD level);
