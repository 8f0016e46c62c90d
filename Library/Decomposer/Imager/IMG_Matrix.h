// The 2x3 affine matrix of the Imager: (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty).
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

// out = m1 followed by the 2x2 part of m2 (m2's translation is not added), in double
// precision; out may be either input. Returns 0.
int32_t IMG_Matrix_Multiply(const IMG_Matrix* m1, const IMG_Matrix* m2, IMG_Matrix* out);
