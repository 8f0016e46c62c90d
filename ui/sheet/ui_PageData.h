// The sheet's page data: the directory of control sets by page id built from the sheet's page
// array, with the option-list cache beside it; and the lookups of pages and control rows the
// engine and the behaviours make through a page window.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

struct SheetContext;

// The five push-button rows every page shares (1092, 1091, 2, 1090, 1341).
constexpr LONG kUiSharedRowCount = 5;
const ControlRecord* ui_GetSharedRows();

// Directory from the page array (first control set of each page id kept) and an empty cache;
// null when memory runs out.
SheetPageData* ui_CreateSheetPageData(const PageRecord* pages, LONG count);
// Frees the slots, every cached list and the cache; clears *data.
void ui_FreeSheetPageData(SheetPageData** data);
UiList* ui_GetOptionListMap(const SheetContext* sheet);
PageDirectory* ui_GetPageDirectory(const SheetContext* sheet);

// The directory slot of pageId for the page window's sheet; null outside 0-58 or when empty.
ControlSet* ui_GetPageEntry(HWND page, LONG pageId);
// Table and count (null and 0 without entry); 1, or 0.
int ui_GetPageControls(HWND page, LONG pageId, const ControlRecord** table, LONG* count);
const ControlRecord* ui_GetPageControlTable(HWND page, LONG pageId);
// -1 without entry.
LONG ui_GetPageControlCount(HWND page, LONG pageId);
// The first row with the control id in the page's table, or null.
const ControlRecord* ui_FindControlRecord(HWND page, LONG pageId, LONG controlId);
// As ui_FindControlRecord in a given table, then among the shared rows.
const ControlRecord* ui_FindRoutedRecord(const ControlRecord* table, LONG count, LONG controlId);
// The row of that kind in the context's page whose bound items are the record's own list.
const ControlRecord* ui_FindSiblingControl(MessageContext* context, HWND page, const ControlRecord* record,
                                           SHORT kind);
