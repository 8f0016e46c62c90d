// STAND-IN FILE. Subsystems of the common library that are not built yet answer here with the
// least their callers need; each block goes when its subsystem lands (docs/architecture.md
// lists which issue removes which). Tests set what the recording stand-ins answer.
#pragma once
#include <ctime>
#include <string>
#include <vector>

#include "Gdi.h"
#include "WinTypes.h"

struct DdmContext;

// ---- Settings layout migration of a favourite's whole DEVMODE: upg_ClassifyDevmode's outcome
// for the first 1576 bytes (the printer's name as device name); the stored extension when the
// outcome is 1 and the stored bytes hold it, else the extension of the printer's defaults. -1
// without the printer's name or a context.
int upg_ConvertFavoriteDevmode(HANDLE printer, const BYTE* stored, DWORD storedSize, BYTE* out);

// ---- Settings layout migration of the PrinterData block: no earlier layout is converted (-1).
int upg_UpgradePrinterData(const BYTE* stored, DWORD storedSize, BYTE* out, DdmContext* context);

// ---- Settings layout migration: only a DEVMODE of the current layout is taken over (1, with the
// driver version made current); any other gets the model defaults (2); -1 when not even those
// can be built. out: the first 1576 bytes are written.
int upg_ClassifyDevmode(const BYTE* stored, BYTE* out, LPCWSTR deviceName, DdmContext* context);

// ---- PJL job header: the process-wide time snapshot of the job data. Refreshed with the
// current time (PLT_Time) under the time-snapshot lock; the snapshot, and when asked its local
// broken-down time.
LONGLONG pjl_RefreshTimeSnapshot(struct tm* local);

// ---- Fax job attributes: record index (742 bytes, counted from 0) of a DFAX001 block into out;
// 1, or 0 when the index is not below the block's count or an argument is missing.
int pjl_GetFaxDestination(const BYTE* block, WORD index, BYTE* out);

// ---- Property sheet: no sheet exists yet. The sheet context of a page window is always null;
// the unit options are both 0 (millimetres, two inch decimals) unless a test sets them.
struct SheetContext;
SheetContext* ui_GetSheetContext(HWND page);
// flags[0] inch units, flags[1] inch values with one decimal. 1, or 0 (flags 0) without a
// sheet context or output.
int ui_GetUnitOptions(SheetContext* sheet, DWORD flags[2]);
// What ui_GetUnitOptions answers from now on; a test's sheet.
void StandIns_SetUnitOptions(bool haveSheet, DWORD inches, DWORD oneDecimal);
