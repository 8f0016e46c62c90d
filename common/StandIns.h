// STAND-IN FILE. Subsystems of the common library that are not built yet answer here with the
// least their callers need; each block goes when its subsystem lands (docs/architecture.md
// lists which issue removes which). Tests set what the recording stand-ins answer.
#pragma once
#include <vector>
#include <string>

#include "Gdi.h"
#include "WinTypes.h"

struct DdmContext;

// ---- Property sheet: no sheet host exists yet. The sheet context of every page window is null
// unless a test sets one.
struct SheetContext;
SheetContext* ui_GetSheetContext(HWND page);
// What ui_GetSheetContext answers from now on (null: none); a test's sheet.
void StandIns_SetSheetContext(SheetContext* sheet);
