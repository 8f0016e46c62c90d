// Grey from RGB pixels, as both driver libraries make it.
#pragma once
#include "WinTypes.h"

// width x height 3-byte pixels, rows without gaps, into one grey byte each:
// ((b0 + b2) x 85 + b1 x 86) >> 8, which is the common value when all three are equal.
// 0, or -1 for a missing buffer or a negative size.
int util_RgbToGray(const BYTE* source, BYTE* out, LONG width, LONG height);
