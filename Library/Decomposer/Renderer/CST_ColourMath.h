// Single-precision 3 x 3 arithmetic of the colour tables: inversion, products, the white
// adaptation to D65 in linear sRGB, Lab to XYZ, and the built-in source matrices with their
// near-white corners. Floating point is used only while tables are built.
#pragma once
#include <cstdint>

using CstMat3 = float[3][3];

// False (and out untouched) when the determinant is 0.
bool CST_Invert3(const CstMat3& m, CstMat3& out);
void CST_Multiply3(const CstMat3& a, const CstMat3& b, CstMat3& out);

// Von Kries adaptation of a white (X, Y, Z) to D65 in the space of the adaptation primaries,
// followed by conversion to linear sRGB.
void CST_AdaptationMatrix(const float white[3], CstMat3& out);

// CIE Lab to XYZ relative to the white (Xn, Yn, Zn).
void CST_LabToXyz(float lightness, float a, float b, const float white[3], float xyz[3]);

// 16.16 of (XYZ to linear sRGB) x primaries, truncated.
void CST_SourceMatrix(const float (*primaries)[3], int32_t (*matrix)[3]);
// The near-white cube's eight corners (CST_FixedTables.h) through the 16.16 matrix less its low
// two bits; the top corner is white (0xFFFF) on all three outputs.
void CST_NearWhiteCorners(const int32_t (*matrix)[3], int32_t (*corners)[3]);
