// A page's defaults restored: every item its rows bind (the page-level row, rows flagged to keep
// their items and rows without items excepted) set to the model's default through the conflict
// resolution, item 12 directly by the common library.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

// 1 with *list a new GlobalAlloc list of the reset ids ended by 0 and *count their number; 0.
int ui_RestorePageDefaults(MessageContext* context, BYTE* devmode, BYTE* printerData, LONG* count, WORD** list);
// 1 when the item holds its default (or has none), 0 when it could not be reset.
int ui_ResetItemToDefault(MessageContext* context, BYTE* devmode, BYTE* printerData, WORD id);
