// The finishing composite of page 1: a paper class and size from the paper code, values derived
// from orientation, side, stapling and punching, five keys, and eight fixed tables that give the
// bitmaps laid over each other.
#pragma once
#include "bmp_Control.h"

constexpr LONG kFinishingNoClass = 0x7FFF;

struct FinishingState {
    // Read: orientation (7), 328, paper (8), 342, 343, 437, 1329, 445.
    LONG orientation, item328, paper, item342, item343, item437, item1329, item445;
    // Derived: f0, f2 (class), f4 (large), f6, f8, f10, f12, f14, f16.
    LONG f[9];
    LONG keys[5];
};

// Class and size of the paper, the derived values and the keys (0x7FFF: no row) from the read values.
void pic_DeriveFinishingKeys(FinishingState* state);
// One row of a finishing table.
struct FinishingRow {
    DWORD bitmapId;  // 0: nothing drawn
    BYTE x;
    BYTE y;
    BYTE source;
};
static_assert(sizeof(FinishingRow) == 8);
// The rows the keys pick, in drawing order (at most 8); the number written.
int pic_FinishingRows(const FinishingState& state, FinishingRow out[8]);
int pic_FinishingPreviewBuilder(HMODULE resourceModule, HWND page, LONG controlId, BitmapItem** list,
                                HPALETTE* palette);
