// One editable copy of a printer's settings: the DEVMODE buffer, the PrinterData block and the
// extension block that travels with them. Every driver-data read and write of a page takes one.
#pragma once
#include "WinTypes.h"

constexpr DWORD kUiDevmodeBytes = 5552;
constexpr DWORD kUiPrinterDataBytes = 5432;

struct SettingsSet {
    BYTE* devmode;      // kUiDevmodeBytes, zeroed when made
    BYTE* printerData;  // kUiPrinterDataBytes, zeroed when made
    DWORD extSize;
    BYTE* ext;  // or null
};

// Both buffers zeroed, no extension. 1, or 0 (nothing kept) when memory runs out.
int ui_InitSettingsSet(SettingsSet* set);
// Frees what is there and clears the record; a null set counts as freed.
void ui_FreeSettingsSet(SettingsSet* set);
// Copies both buffers whole and replaces the destination's extension by a copy of the source's.
// 1, or 0 for an invalid pair or when memory runs out (the destination then has no extension).
int ui_CopySettingsSet(SettingsSet* destination, const SettingsSet* source);
// Both buffers present.
int ui_IsSettingsSetValid(const SettingsSet* set);
