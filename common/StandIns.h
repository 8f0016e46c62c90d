// STAND-IN FILE. Subsystems of the common library that are not built yet answer here with the
// least their callers need; each block goes when its subsystem lands (docs/architecture.md
// lists which issue removes which). Tests set what the recording stand-ins answer.
#pragma once
#include <vector>
#include <string>

#include "Gdi.h"
#include "WinTypes.h"

struct DdmContext;

// ---- Property sheet: no sheet exists yet. The sheet context of a page window is always null;
// the unit options are both 0 (millimetres, two inch decimals) unless a test sets them.
struct SheetContext;
SheetContext* ui_GetSheetContext(HWND page);
// flags[0] inch units, flags[1] inch values with one decimal. 1, or 0 (flags 0) without a
// sheet context or output.
int ui_GetUnitOptions(SheetContext* sheet, DWORD flags[2]);
// What ui_GetUnitOptions answers from now on; a test's sheet.
void StandIns_SetUnitOptions(bool haveSheet, DWORD inches, DWORD oneDecimal);
