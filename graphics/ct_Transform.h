// Colour transforms of the colour front end: an RGB input profile read from an ICC file, or a
// built-in colour temperature with a tone curve, each ending in 8-bit sRGB. Pixels are packed
// B, G, R.
#pragma once
#include "DdiTypes.h"

struct ColourTransform {
    USHORT curves[3][256];   // red, green, blue: 8-bit input to 16-bit linear
    LONG matrix[3][3];       // 16.16; row r gives output r, column c takes input c (R, G, B)
    USHORT* grid;            // 17 x 17 x 17 x (R, G, B), red outermost; null in matrix mode
    LONG mode;               // -1 unusable (conversion copies), 0 matrix, 1 lookup table
    LONG whiteCorners[24];   // outputs at the top cube's seven lower corners and its white corner
    LONG keepsWhite;
};

struct GreyAdjust {
    LONG contrast;  // 16.16
    LONG offset;    // 16.16
};

int ct_LoadProfile(ColourTransform* transform, const WCHAR* path);
int ct_BuildBuiltIn(ColourTransform* transform, LONG temperature, LONG toneType);
void ct_Convert(const ColourTransform* transform, const BYTE* source, BYTE* output, LONG pixelCount);
int ct_Release(ColourTransform* transform);
int ct_BuildGreyAdjust(GreyAdjust* adjustment, LONG brightness, LONG contrast);
void ct_ApplyGreyAdjust(const GreyAdjust* adjustment, const BYTE* source, BYTE* output, LONG byteCount);
