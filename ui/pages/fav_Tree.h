// The settings of a favourite as a tree (control 1759 of the favourites edit dialog): headings,
// and under them one line per setting, "*" before a value that differs from the model's
// default; branches holding a differing line are expanded.
#pragma once
#include <string>

#include "CommonControls.h"
#include "ui_PageTypes.h"

// Children chosen when the tree is filled.
enum class FavTreeChoice : BYTE {
    None,
    PageVariant,  // A1, A2, A3 by the page variant (0 leaves the row out)
    ColourClass,  // C2 for class 2, else C1
    StampText,    // S1 when item 1857 holds a text, else S2
    TriState,     // T0, T1, T2 by the feature tri-state
    Item321,      // by the value of item 321
    Item334,      // by the value of item 334
};

struct FavTreeRow {
    LONG label;  // string id, 0 none; kFavTreeEnd ends a list
    WORD id;     // DDM id; 0 a heading
    const FavTreeRow* children;
    FavTreeChoice choice;
};
constexpr LONG kFavTreeEnd = -3;

extern const FavTreeRow fav_TreeRoot[];
// The children a row's choice picks for the deciding value; null for none.
const FavTreeRow* fav_TreeChoice(FavTreeChoice choice, LONG value);

// The favourite's DEVMODE and the sheet's printer-wide block, with the model's defaults beside
// them, for one fill.
struct FavTreeValues {
    BYTE* devmode;
    BYTE* printerData;
    BYTE* defaults;
    BYTE* defaultPrinterData;
};

// The rows below parent (TVI_ROOT for the root); *differs set when a line differs. 1.
int fav_FillSettingsTree(MessageContext* context, HWND window, const FavTreeValues* values, const FavTreeRow* rows,
                         HTREEITEM parent, LONG treeId, LONG slot, int* differs);
// One setting's line: 1 made (text out, *differs), 3 left out, 0 failure.
int fav_ItemValueText(MessageContext* context, const FavTreeValues* values, const FavTreeRow* row,
                      std::u16string* text, int* differs);
// The tree of the favourite's settings emptied and filled again. 1, or 0 when the defaults
// cannot be built.
int fav_ShowSettingsTree(MessageContext* context, HWND dialog, BYTE* devmode, LONG slot, LONG treeId);
