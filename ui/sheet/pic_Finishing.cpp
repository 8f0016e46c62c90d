/*
 * Turns eight finishing settings into a list of bitmaps with positions, to be laid over each
 * other. pic_FinishingPreviewBuilder reads the settings into a FinishingState,
 * pic_DeriveFinishingKeys packs them into five table indexes, and pic_FinishingRows looks these up
 * in the eight tables. The keys must be derived before the rows are picked, and each packing
 * formula has to agree with the length of the tables it indexes.
 */
#include "pic_Finishing.h"

#include "Memory.h"
#include "pic_Settings.h"

namespace {

struct PaperClass {
    // The code as read from item 8; paperClass (0 to 3) becomes f2 and large becomes f4.
    LONG paper;
    LONG paperClass;
    bool large;
};
constexpr PaperClass kPaperClasses[] = {
    {1, 2, false}, {3, 2, true},  {8, 0, true},    {9, 0, false},   {12, 1, true},
    {13, 1, false}, {257, 3, true}, {282, 3, true}, {258, 3, false}, {283, 3, false},
};

// The placeholder set draws the paper by k0 (table A), the staples by k3 (table G) and the punch
// holes by k4 (table H); the tables of the output side and the booklet fold hold no pictures.
constexpr FinishingRow kTableA[8] = {
    {5700, 0, 0, 0}, {5701, 0, 0, 0}, {5702, 0, 0, 0}, {5703, 0, 0, 0},
    {5704, 0, 0, 0}, {5705, 0, 0, 0}, {5706, 0, 0, 0}, {5707, 0, 0, 0},
};
constexpr FinishingRow kTableB[256] = {};
constexpr FinishingRow kTableC[8] = {};
constexpr FinishingRow kTableD[256] = {};
constexpr FinishingRow kTableE[256] = {};
constexpr FinishingRow kTableF[1] = {};
// k3 = (2 large + f6) x 3 + staple (0 none, 1 one corner, 2 two).
constexpr FinishingRow kTableG[12] = {
    {0, 0, 0, 0}, {5710, 4, 4, 1}, {5711, 4, 4, 1}, {0, 0, 0, 0}, {5710, 4, 4, 1}, {5711, 4, 4, 1},
    {0, 0, 0, 0}, {5710, 4, 4, 1}, {5711, 4, 4, 1}, {0, 0, 0, 0}, {5710, 4, 4, 1}, {5711, 4, 4, 1},
};
// k4 = (2 large + f6) x 4 + punch (0 none, 1-3 the hole kinds).
constexpr FinishingRow kTableH[16] = {
    {0, 0, 0, 0}, {5720, 2, 20, 2}, {5721, 2, 20, 2}, {5722, 2, 20, 2},
    {0, 0, 0, 0}, {5720, 2, 20, 2}, {5721, 2, 20, 2}, {5722, 2, 20, 2},
    {0, 0, 0, 0}, {5720, 2, 20, 2}, {5721, 2, 20, 2}, {5722, 2, 20, 2},
    {0, 0, 0, 0}, {5720, 2, 20, 2}, {5721, 2, 20, 2}, {5722, 2, 20, 2},
};

struct Table {
    const FinishingRow* rows;
    LONG count;
    int key;  // index into FinishingState::keys
};
// The order here is the drawing order, so the paper of table A lies under staples and holes.
// Several tables share a key, and each count covers that key's full range.
constexpr Table kTables[8] = {
    {kTableA, 8, 0}, {kTableB, 256, 1}, {kTableC, 8, 0}, {kTableD, 256, 1},
    {kTableE, 256, 1}, {kTableF, 1, 2}, {kTableG, 12, 3}, {kTableH, 16, 4},
};

}  // namespace

void pic_DeriveFinishingKeys(FinishingState* s)
{
    // An unlisted paper keeps these values: it counts as large for the other keys, while keys[1]
    // gets no row.
    LONG paperClass = kFinishingNoClass;
    bool large = true;
    for (const PaperClass& p : kPaperClasses)
        if (p.paper == s->paper) {
            paperClass = p.paperClass;
            large = p.large;
        }
    // The slot is half the number in the name: f6 is f[3], f16 is f[8].
    LONG* f = s->f;
    const bool portrait = s->orientation == 1;
    // Orientation works in opposite senses for the two sizes: f6 is 1 for large upright or small
    // lying paper. In the next two lines f8 and f10 also swap sources, one taking item 328 and the
    // other the orientation.
    f[3] = large ? (portrait ? 1 : 0) : (portrait ? 0 : 1);                  // f6
    f[5] = large ? (portrait ? 0 : 1) : (s->item328 != 1 ? 1 : 0);           // f10
    f[4] = large ? (s->item328 != 1 ? 1 : 0) : (portrait ? 0 : 1);           // f8
    f[6] = s->item437 >= 1 && s->item437 <= 3 ? s->item437 : 0;              // f12
    f[0] = s->item1329 != 0 ? 1 : 0;                                         // f0
    f[7] = s->item342 == 1 || s->item342 == 2 ? s->item342 : 0;              // f14
    f[8] = s->item343 == 0 ? 0 : s->item445 == 0 ? 1 : s->item445 == 2 ? 2 : s->item445 == 1 ? 3 : 0;  // f16
    f[1] = paperClass;                                                       // f2
    f[2] = large ? 1 : 0;                                                    // f4
    const LONG f0 = f[0], f2 = f[1], f4 = f[2], f6 = f[3], f8 = f[4], f10 = f[5], f12 = f[6], f14 = f[7], f16 = f[8];
    s->keys[0] = 4 * f0 + 2 * f4 + f6;
    // Mixed-radix packing with a largest value of 255. Paper 8 upright with item 1329 on, 328 = 2
    // and 437 = 1 has f0, f4, f8 and f12 at 1 and the rest at 0: 4, 9, 19, 38, then 38 x 4 + 1 =
    // 153.
    s->keys[1] = paperClass == kFinishingNoClass ? kFinishingNoClass
                                                 : ((((4 * f0 + f2) * 2 + f4) * 2 + f8) * 2 + f10) * 4 + f12;
    s->keys[2] = f0 == 1 && f4 == 1 && f10 == 1 ? 0 : kFinishingNoClass;
    // Large upright paper with item 342 = 2 gives (2 + 1) x 3 + 2 = 11, the last row of table G.
    s->keys[3] = (2 * f4 + f6) * 3 + f14;
    s->keys[4] = (2 * f4 + f6) * 4 + f16;
}

int pic_FinishingRows(const FinishingState& state, FinishingRow out[8])
{
    int n = 0;
    for (const Table& t : kTables) {
        const LONG key = state.keys[t.key];
        // Each table adds one row at most, so out cannot overflow its eight places.
        if (key == kFinishingNoClass || key < 0 || key >= t.count || t.rows[key].bitmapId == 0)
            continue;
        out[n++] = t.rows[key];
    }
    return n;
}

int pic_FinishingPreviewBuilder(HMODULE resourceModule, HWND page, LONG, BitmapItem** list, HPALETTE* palette)
{
    if (list == nullptr || palette == nullptr)
        return kPicBadArgument;
    *list = nullptr;
    PicSettings settings;
    if (!pic_GetSettings(page, &settings))
        return kPicBadArgument;
    FinishingState state{};
    // Paired by position with the pointers in values below; both lists must change together.
    const WORD ids[8] = {7, 328, 8, 342, 343, 437, 1329, 445};
    LONG* values[8] = {&state.orientation, &state.item328, &state.paper, &state.item342,
                       &state.item343, &state.item437, &state.item1329, &state.item445};
    for (int i = 0; i < 8; ++i)
        if (!pic_ReadNumber(settings, ids[i], values[i]))
            return kPicUnreadable;
    pic_DeriveFinishingKeys(&state);
    FinishingRow rows[8];
    const int count = pic_FinishingRows(state, rows);
    BitmapItem* made = bmp_AllocList(count);
    if (made == nullptr)
        return kPicNoMemory;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        HBITMAP bitmap = nullptr;
        // A picture that cannot be loaded is left out; the others stay.
        if (bmp_LoadResourceBitmap(resourceModule, page, rows[i].bitmapId, palette, &bitmap) == kPicDone)
            made[n++] = BitmapItem{bitmap, rows[i].x, rows[i].y};
    }
    // No bitmap was stored, so freeing the list alone is enough.
    if (n == 0) {
        GlobalFree(made);
        return kPicMissing;
    }
    *list = made;
    return kPicDone;
}
