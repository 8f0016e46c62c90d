// Brightness, saturation and contrast as a colour matrix applied to 24-bit rows, and the check
// of an ICC profile the user picks.
#pragma once
#include "WinTypes.h"

// 16.16 fixed point: the red, green and blue output rows (each over red, green, blue input),
// then the offsets of red, green and blue (only their upper 16 bits count).
struct ClrAdjustMatrix {
    LONG m[12];
};
static_assert(sizeof(ClrAdjustMatrix) == 48);

// Settings clamped to -100..100. 0, or -1 for a null matrix.
[[nodiscard]] int clr_BuildAdjustMatrix(ClrAdjustMatrix* matrix, SHORT brightness, SHORT saturation, SHORT contrast);
// Pixels blue, green, red; a null matrix copies, a null buffer does nothing. Source and
// destination may be the same buffer.
void clr_AdjustRgbRow(const ClrAdjustMatrix* matrix, const BYTE* source, BYTE* destination, DWORD pixels);
// 0 for an RGB display or input profile in XYZ or Lab; -1 no path, -2 cannot open, -3 shorter
// than 132 bytes, -5 no "acsp", -6 not RGB or another class, -7 other connection space, -4 the
// file could not be closed.
[[nodiscard]] int clr_CheckIccProfileHeader(const char* path);
