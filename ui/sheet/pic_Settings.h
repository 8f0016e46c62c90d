// What the picture builders read: the page's sheet, its driver-data context and current settings,
// and item values read plainly or as the constraint check lets them stand.
#pragma once
#include "WinTypes.h"

struct DdmContext;
struct SheetContext;

struct PicSettings {
    SheetContext* sheet;
    DdmContext* context;
    HANDLE printer;
    BYTE* devmode;
    BYTE* printerData;
};

// The page's sheet and settings; false when the page has none.
bool pic_GetSettings(HWND page, PicSettings* out);
// A number item (texts refused). False when it cannot be read.
bool pic_ReadNumber(const PicSettings& settings, WORD id, LONG* value);
// Whether the item reads at all (any type).
bool pic_ItemReads(const PicSettings& settings, WORD id);
// The item's value, or the preset when the constraint check of its current value fails or
// reports conflict kind 1, 6 or 7. False when the item cannot be read.
bool pic_ReadAvailableValue(const PicSettings& settings, WORD id, LONG preset, LONG* value);
