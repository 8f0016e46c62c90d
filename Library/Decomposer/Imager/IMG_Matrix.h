// The 2x3 affine matrix of the Imager: (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty).
// Products and sums are formed in double precision and stored as floats unless a function
// says otherwise. Counts of 0 or less do nothing; array transforms may work in place.
#pragma once
#include <cstdint>

// A point or vector; arrays of points are stored x0, y0, x1, y1, ...
struct IMG_Point {
    float x, y;
};
static_assert(sizeof(IMG_Point) == 8);

struct IMG_Matrix {
    float a, b, c, d, tx, ty;
};
static_assert(sizeof(IMG_Matrix) == 24);

// A 3x3 inverse used with row vectors: x = x'*m[0] + y'*m[3] + m[6], y = x'*m[1] + y'*m[4] + m[7].
struct IMG_InverseMatrix {
    double m[9];
};
static_assert(sizeof(IMG_InverseMatrix) == 72);

// Terms below this magnitude count as zero.
constexpr float IMG_EPSILON = 0x1p-23f;
// Coordinates farther out than this cannot touch a page (at most 65,535 pixels a side, under
// any sensible matrix): the geometry stops refining what lies wholly beyond it.
constexpr float IMG_REACH = 1e9f;

// Orientation classes of an axis-parallel matrix; IMG_ORIENT_SKEWED for any other.
constexpr int32_t IMG_ORIENT_NONE = 0;          // scale only
constexpr int32_t IMG_ORIENT_QUARTER = 9;       // user x to device +y, user y to device -x
constexpr int32_t IMG_ORIENT_HALF = 18;         // half turn
constexpr int32_t IMG_ORIENT_THREE_QUARTER = 27;  // user x to device -y, user y to device +x
constexpr int32_t IMG_ORIENT_MIRROR_Y = 100;
constexpr int32_t IMG_ORIENT_EXCHANGE = 109;    // mirrored about x = y
constexpr int32_t IMG_ORIENT_MIRROR_X = 118;
constexpr int32_t IMG_ORIENT_EXCHANGE_REVERSED = 127;  // mirrored about x = -y
constexpr int32_t IMG_ORIENT_SKEWED = -1;

// out = m1 followed by the 2x2 part of m2 (m2's translation is not added), in double
// precision; out may be either input. Returns 0.
int32_t IMG_Matrix_Multiply(const IMG_Matrix* m1, const IMG_Matrix* m2, IMG_Matrix* out);

int32_t IMG_Matrix_TransformXY(const IMG_Matrix* m, int32_t n, const float* xIn, const float* yIn, float* xOut,
                               float* yOut);
int32_t IMG_Matrix_TransformPoints(const IMG_Matrix* m, int32_t n, const IMG_Point* in, IMG_Point* out);
// The 2x2 part only.
int32_t IMG_Matrix_TransformVectors(const IMG_Matrix* m, int32_t n, const IMG_Point* in, IMG_Point* out);

int32_t IMG_Matrix_GetOrientation(const IMG_Matrix* m);
// Transforms the point and moves it to the top-left corner of a width x height box whose
// user origin it is; -1 for a skewed matrix (out still holds the transformed point).
int32_t IMG_Matrix_TransformOrigin(const IMG_Matrix* m, const IMG_Point* point, uint16_t width, uint16_t height,
                                   IMG_Point* out);
// Top-left and bottom-right user corners to top-left and bottom-right device corners; -1 for
// a skewed matrix.
int32_t IMG_Matrix_TransformCorners(const IMG_Matrix* m, const IMG_Point* corner1, const IMG_Point* corner2,
                                    IMG_Point* out1, IMG_Point* out2);
// Device length of a line width w drawn along the direction ((1, 1) when the direction is
// null-length). Returns 0.
int32_t IMG_Matrix_DeviceWidth(const IMG_Matrix* m, const IMG_Point* direction, float width, float* out);
// 0 when the 2x2 part is a uniform scale with a rotation or reflection, else 1.
int32_t IMG_Matrix_IsNotConformal(const IMG_Matrix* m);
// -1 with out untouched when abs(determinant) <= 1e-4.
int32_t IMG_Matrix_Invert(const IMG_Matrix* m, IMG_InverseMatrix* out);
int32_t IMG_InverseMatrix_TransformPoints(const IMG_InverseMatrix* inverse, int32_t n, const IMG_Point* in,
                                          IMG_Point* out);
