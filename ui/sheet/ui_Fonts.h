// The fonts the font choices of the pages offer: the desktop's TrueType faces and the model's
// printer fonts, the lookup of the font an item names (with the fallback face of string 735),
// the writing of a chosen font into a group of items, and the two sample fonts of a page.
#pragma once
#include "Gdi.h"
#include "WinTypes.h"

struct DdmContext;
struct MessageContext;
struct SheetContext;
struct UiFontList;

// The fallback face.
constexpr UINT kUiStringFallbackFace = 735;

// How ui_FindFont found its font.
enum : int {
    kUiFontNone = 0,
    kUiFontListed = 1,    // the item's face is a desktop face
    kUiFontFallback = 2,  // the item names no model font: the fallback face
    kUiFontModel = 3,     // a model font's display name is a desktop face
    kUiFontLastResort = 4,  // the fallback face after everything else failed
};

// Font groups of ui_StoreFontItems.
constexpr int kUiFontGroupFirst = 1;
constexpr int kUiFontGroupSecond = 2;

// The desktop's TrueType faces, then the model's kind-11 names (a name repeated right after
// itself once). A new GlobalAlloc list, or null (nothing kept) on any failure.
UiFontList* ui_BuildFontList(DdmContext* context);
// Frees what ui_BuildFontList made.
void ui_DeleteFontList(UiFontList* list);
// The sheet's font list, built on first use; null when it cannot be.
UiFontList* ui_GetSheetFontList(SheetContext* sheet);
// Frees the sheet's font list and its two sample fonts.
void ui_FreeSheetFonts(SheetContext* sheet);

struct UiFoundFont {
    LOGFONTW font;
    int kind;
    BYTE charSet;
    BYTE pitch;
};
// The font of the face-name item id. The kind (kUiFontNone when nothing is found).
int ui_FindFont(HWND page, SheetContext* sheet, WORD id, UiFoundFont* found);
// Writes the font of the group's face-name item (or the sheet's first face) into the group's
// items, stopping at the first failed write. 1 with *ids a new GlobalAlloc list and *count (none
// and 0 when there is no font at all), or 0.
int ui_StoreFontItems(MessageContext* context, WORD** ids, LONG* count, BYTE* devmode, BYTE* printerData,
                      int group);
// Two 10-point bold "Times New Roman" fonts, upright and italic, kept by the sheet and set on the
// two controls. 1, or 0.
int ctl_CreateSampleFonts(HWND page, const LONG controls[2]);
