// Which pages a sheet shows: the fixed lists of top pages by sheet kind and device class, each
// page replaced by its alternative where the model asks for it, followed by its sub-pages; and
// the property-page descriptions the sheet host hands to the common property-sheet UI.
#pragma once
#include "PropertySheet.h"
#include "WinTypes.h"
#include "ui_PageTypes.h"

struct SheetContext;

// Sheet kinds.
constexpr int kUiSheetDevice = 1;
constexpr int kUiSheetDocument = 2;

// The records of the chosen list into records (kUiMaxTopPages room), page 52 only for device
// class 4. 1; 0 for another sheet kind, or after the "Tab's number is too large." box when the
// list holds more than 20 pages (*count the pages taken).
int local_SetWndInfoList(int sheetKind, int deviceClass, int selector, LONG* count, PageRecord* records);
// The same on any list: what local_SetWndInfoList does with the list it chose.
int ui_CopyPageList(const PageRecord* const* list, LONG listCount, int deviceClass, LONG* count, PageRecord* records);
// The page's record, or its replacement when the model asks for it (page variant 2 or 3 of page
// 1, colour class 2 for page 3, feature mask 0x2000000 for page 5, feature 41 for page 52).
const PageRecord* ui_ChoosePageAlternative(const PageRecord* record, BYTE* devmode, BYTE* printerData,
                                           const SheetContext* sheet);

// A zeroed array (GlobalAlloc) with room for every top page and the sub-pages of the (replaced)
// top pages; *count its length. Null when the list cannot be chosen.
PageRecord* ui_CountSheetPages(BYTE* devmode, BYTE* printerData, int sheetKind, const SheetContext* sheet,
                               LONG* count, int deviceClass);
// Fills the array: each top page followed by its sub-pages. 1, or 0.
int ui_FillSheetPages(BYTE* devmode, BYTE* printerData, int sheetKind, const SheetContext* sheet, LONG count,
                      int deviceClass, PageRecord* pages);

// One PROPSHEETPAGEW (GlobalAlloc array) per entry with page information, in order: PSP_HASHELP,
// the template, the procedure, the title (a string id, or an item name kept in the sheet's page
// titles) with PSP_USETITLE. Null when none or on failure; *outCount the number made.
PROPSHEETPAGEW* ui_CreatePageDescriptions(const PageRecord* pages, SheetContext* sheet, LONG count, LONG* outCount);

// The sheet's page-title array: count slots and an empty end slot. 1, or 0.
int ui_AllocPageTitles(SheetContext* sheet, LONG count);
void ui_FreePageTitles(SheetContext* sheet);
