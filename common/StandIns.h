// STAND-IN FILE. Subsystems of the common library that are not built yet answer here with the
// least their callers need; each block goes when its subsystem lands (docs/architecture.md
// lists which issue removes which). Tests set what the recording stand-ins answer.
#pragma once
#include <vector>
#include <string>

#include "Gdi.h"
#include "WinTypes.h"

struct DdmContext;

// ---- PrinterData block: no stored block is read; the model defaults with the Special1 settings.
// 1, or 0 for a missing argument or defaults that cannot be built.
int reg_GetPrinterData(HANDLE printer, BYTE* printerData, DdmContext* context);

// ---- Stamps: one fixed default font; the user's stamp names are those a test sets (none unless set).
int stamp_GetDefaultFont(LOGFONTW* font);
// buffer may be null; names each with its NUL and a final NUL. 1 when a buffer was given and
// the final NUL fitted, else 12; count and byteSize report what was taken and what is needed.
int stamp_ListNames(HANDLE printer, LPWSTR buffer, DWORD* count, DWORD* byteSize, DdmContext* context);
void StandIns_SetStampNames(const std::vector<std::u16string>& names);

// ---- Settings layout migration: only a DEVMODE of the current layout is taken over (1, with the
// driver version made current); any other gets the model defaults (2); -1 when not even those
// can be built. out: the first 1576 bytes are written.
int upg_ClassifyDevmode(const BYTE* stored, BYTE* out, LPCWSTR deviceName, DdmContext* context);
