// The members of the SheetContext that the pages and the engine share, each read or written
// through its accessor (null-safe: 0 or null for a missing sheet).
#pragma once
#include "WinTypes.h"

struct DdmContext;
struct FavoritesWorkArea;
struct InfoRecord;
struct MessageContext;
struct SheetContext;
struct SummaryRecord;

// One node of the per-control bitmap list.
struct BitmapNode {
    BitmapNode* next;
    LONG controlId;
    HDC memoryDc;
    HANDLE bitmap;
    DWORD marks[2];
};

DdmContext* ui_GetSheetPrinter(const SheetContext* sheet);

// Whether code of the sheet waits for a box it showed (an edit's commit or a change under way,
// or a box a dialog of the sheet counts with ui_RaiseSheetBox): that code still uses the
// controls' states after the box, so a dialog of the sheet may not end (its OK or Cancel
// arriving through the box's loop does nothing).
bool ui_SheetWaitsForBox(const SheetContext* sheet);
// Counts a box a dialog's own code shows (up 1, down -1).
void ui_RaiseSheetBox(SheetContext* sheet, LONG step);

// The driver's help file (driver information level 3) into out (kSheetHelpPathChars characters);
// a path too long for it counts as none. 1, or 0 (out empty).
int ui_ReadDriverHelpFile(HANDLE printer, WCHAR* out);
// The same into the sheet's buffer.
int ui_CopyHelpFilePath(SheetContext* sheet, HANDLE printer);
LPCWSTR ui_GetHelpFilePath(const SheetContext* sheet);
// The printer's port (information level 5, else level 2) as the sheet's copy. 1, or 0.
int ui_CopyPortName(SheetContext* sheet, HANDLE printer);
void ui_FreePortName(SheetContext* sheet);

void ui_ClearWarningsShown(SheetContext* sheet);
DWORD ui_GetWarningsShown(const SheetContext* sheet);
void ui_SetWarningsShown(SheetContext* sheet, DWORD shown);
// -1 for none.
LONG ui_GetActivePageId(const SheetContext* sheet);

// The node of a control (through its parent's sheet and its dialog item id), or null.
BitmapNode* ui_FindBitmapNode(HWND control);
// Appends a node for the control id. 1, or 0.
int ui_AddBitmapNode(SheetContext* sheet, LONG controlId, HDC memoryDc, HANDLE bitmap);
// Drops the control id's node, deleting its context and bitmap. 1 when one went.
int ui_RemoveBitmapNode(SheetContext* sheet, LONG controlId);
void ui_FreeBitmapChain(SheetContext* sheet);

InfoRecord* ui_GetInfoRecord(const SheetContext* sheet);
void ui_SetInfoRecord(SheetContext* sheet, InfoRecord* record);
SummaryRecord* ui_GetSummaryRecord(const SheetContext* sheet);
void ui_SetSummaryRecord(SheetContext* sheet, SummaryRecord* record);
void ui_FreeSheetBuffer(SheetContext* sheet);

void ui_SetFavoriteWorkArea(SheetContext* sheet, FavoritesWorkArea* area);
FavoritesWorkArea* ui_GetFavoriteWorkArea(const SheetContext* sheet);
FavoritesWorkArea* ui_GetFavoriteWorkAreaOf(HWND page);

// The measurement system from the user's locale when feature bit 23 is on, else metric; the
// page's unit starts there.
void ui_InitSheetUnits(SheetContext* sheet);
// The unit the page shows and the measurement system. 1, or 0.
int ui_GetSheetUnits(const SheetContext* sheet, SHORT* unit, SHORT* measurement);
void ui_CommitSheetUnits(SheetContext* sheet, SHORT unit);
void ui_SetStoredUnits(SheetContext* sheet, SHORT measurement);

SHORT ui_GetDeviceConfigState(const SheetContext* sheet);
void ui_SetDeviceConfigState(SheetContext* sheet, SHORT state);
SHORT ui_GetDialogTitleItem(const SheetContext* sheet);
void ui_SetDialogTitleItem(SheetContext* sheet, SHORT item);
DWORD ui_GetSheetChangeFlag(const SheetContext* sheet);
void ui_SetSheetChangeFlag(SheetContext* sheet, DWORD flag);
// Kind 1 the property pages' window, any other kind the dialogs'.
HWND ui_GetToolTipWindow(const SheetContext* sheet, SHORT kind);
void ui_SetToolTipWindow(SheetContext* sheet, SHORT kind, HWND window);
LPCSTR ui_GetNarrowText(const SheetContext* sheet);
// Stored only when its multi-byte form has at most 127 bytes. 1, or 0.
int ui_SetNarrowText(SheetContext* sheet, LPCWSTR text);
// The model's three capability words into the sheet. 1, or 0.
int ui_ReadCapabilityBits(SheetContext* sheet);
const DWORD* ui_GetCapabilityBits(const SheetContext* sheet);
// The optional component's probe into the sheet. 1, or 0.
int ui_ProbeComponent(SheetContext* sheet);
DWORD ui_GetSheetDeviceWord(const SheetContext* sheet);
