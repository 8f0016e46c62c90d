// The paper margins of the layout page's margin sub-dialog while it is open: the model's and the
// list's margins per paper, the edits' range, the defaults, and the order the sides are kept in.
// The stores pass four margins as m0, m1, m2, m3; the work area keeps every four-value record as
// sides: side 0 = m3 (item 1825), side 1 = m0 (1827), side 2 = m2 (1826), side 3 = m1 (1828).
// Sides 0 and 2 face each other, so do sides 1 and 3.
#pragma once
#include "WinTypes.h"

struct MarginQuad {
    LONG side[4];
};
static_assert(sizeof(MarginQuad) == 16);

struct MarginPaper {
    LONG paperId;
    LONG side[4];
};
static_assert(sizeof(MarginPaper) == 20);

struct MarginWorkArea {
    LONG dirty;  // the stored margins are rewritten at apply
    MarginQuad minimum;
    MarginQuad maximum;
    MarginQuad defaults;
    MarginQuad zero;
    WORD modelPaperCount;
    MarginPaper* modelPapers;
    LONG listPaperCount;
    MarginPaper* listPapers;
    LPWSTR registryPath;  // model string field 30: where the per-user store lives
};

constexpr WORD kMarginItemFirst = 1825;  // items 1825..1828: the four margin edits' values
constexpr WORD kMarginItemLast = 1828;

// The one place the side order lives, used by the build and the apply alike.
void margin_SidesFromStore(const LONG store[4], LONG sides[4]);
void margin_StoreFromSides(const LONG sides[4], LONG store[4]);
// A model paper record (kind 10) gives its margins in its third and fourth value pairs, before
// any orientation reorder: m0 = fourth[1], m1 = third[1], m2 = third[0], m3 = fourth[0].
void margin_StoreFromModelPairs(const WORD third[2], const WORD fourth[2], LONG store[4]);

// The side an item's edit shows (1825 -> 0, 1827 -> 1, 1826 -> 2, 1828 -> 3); -1 for another.
int margin_SideOfItem(WORD item);
// The item of a side; 0 for a side out of 0..3.
WORD margin_ItemOfSide(int side);

// The paper at a list index; null for an index outside the list (no selection: -1), so nothing
// is ever read or written through it.
MarginPaper* margin_PaperAt(MarginWorkArea* area, LONG index);
// The model's record of a paper; null when the model has none.
const MarginPaper* margin_FindModelPaper(const MarginWorkArea* area, LONG paperId);

// A new, empty work area (GlobalAlloc); null without memory.
[[nodiscard]] MarginWorkArea* margin_NewWorkArea(WORD modelPaperCount, LONG listPaperCount);
// Frees the area and everything it holds; *area becomes null. Null is fine.
void margin_FreeWorkArea(MarginWorkArea** area);
// The restore-defaults step: every listed paper takes the defaults, and the store is marked for
// rewriting.
void margin_ResetAll(MarginWorkArea* area);

// One bound of the range message: integer part, decimal sign, fraction with fractionDigits (1 or
// 2) digits, e.g. 46 with 1 digit and "." -> "4.6", 5 with 2 digits -> "0.05". A negative value
// keeps its sign in front ("-0.05"). The characters written; out holds at least 32 + the sign.
int margin_FormatBound(LONG value, int fractionDigits, LPCWSTR decimalSign, LPWSTR out);

// The side icon of picture 1661-1664 for an orientation (1 portrait, 2 landscape), searched only
// among as many keys as the orientation item has options; 0 (no icon) for another picture, an
// orientation not among them, or an item of more than two options.
DWORD margin_SideIconId(LONG controlId, LONG orientation, LONG orientationOptions);
