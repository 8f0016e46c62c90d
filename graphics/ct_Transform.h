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
    // Outputs at the corners of the top cube [0xEFFF, 0xFFFF]^3: corner k has red high with bit 0,
    // green with bit 1, blue with bit 2; corner 7 is white.
    LONG whiteCorners[8][3];
    LONG keepsWhite;
};

struct GreyAdjust {
    LONG contrast;  // 16.16
    LONG offset;    // 16.16
};

// 0; -1 without a transform; -2 the file cannot be opened; -3 a read or seek failed, or the
// profile points past its end; -4 closing failed; -5 not a profile; -6 not an RGB monitor or
// scanner profile, or a monitor on a Lab connection; -7 another connection space, or no usable
// form (no tags, a tag too short or its counts past its size, under two grid points); -8 no
// memory. Any failure leaves mode -1.
int ct_LoadProfile(ColourTransform* transform, const WCHAR* path);
// Temperatures 5000, 6500, 9300 and tone types 10, 14, 18, 22, 26 (gamma type / 10); anything
// else -1 with mode -1.
int ct_BuildBuiltIn(ColourTransform* transform, LONG temperature, LONG toneType);
// Without a transform or with mode -1 the pixels are copied. Source and output may be the same.
void ct_Convert(const ColourTransform* transform, const BYTE* source, BYTE* output, LONG pixelCount);
// Frees the lookup table; mode -1, white keeping off. -1 without a transform.
int ct_Release(ColourTransform* transform);
// Brightness and contrast clamped to -100 ... 100. -1 without a record.
int ct_BuildGreyAdjust(GreyAdjust* adjustment, LONG brightness, LONG contrast);
// Without an adjustment the bytes are copied.
void ct_ApplyGreyAdjust(const GreyAdjust* adjustment, const BYTE* source, BYTE* output, LONG byteCount);

// Utilities of the transforms.
// Reads until size bytes, the end of the file or an error: the bytes read, or -1 on an error.
LONG ct_ReadFully(HANDLE file, void* buffer, DWORD size);
// CIE Lab to XYZ relative to the white (Xn, Yn, Zn).
void ct_LabToXyz(float lightness, float a, float b, const float white[3], float xyz[3]);
// 0 (out untouched) when the determinant is 0, else 1.
int ct_Invert3(const float m[3][3], float out[3][3]);
void ct_Multiply3(const float a[3][3], const float b[3][3], float out[3][3]);
// The white's adaptation to D65 followed by XYZ to linear sRGB.
void ct_AdaptationMatrix(const float white[3], float out[3][3]);
// Zeroed movable global memory, allocated and locked in one step; freed through its address.
void* ct_AllocLocked(SIZE_T size);
void ct_FreeLocked(void* block);
