// Two-component vector operations on IMG_Point values, for the flattening, fill and stroke
// code. They work in place and allocate nothing.
#pragma once
#include <cstdint>

#include "IMG_Matrix.h"

void IMG_Vector_Subtract(IMG_Point* p, const IMG_Point* q);  // p -= q
void IMG_Vector_Add(IMG_Point* p, const IMG_Point* q);       // p += q
void IMG_Vector_Scale(IMG_Point* p, float s);
// The sum of squares is single precision; exactly 0 gives 0 without a square root.
double IMG_Vector_Length(const IMG_Point* p);
float IMG_Vector_Dot(const IMG_Point* p, const IMG_Point* q);
// Leaves a vector with both components below IMG_EPSILON unchanged.
void IMG_Vector_Normalize(IMG_Point* p);
void IMG_Vector_Swap(IMG_Point* p);     // (y, x)
void IMG_Vector_NegSwap(IMG_Point* p);  // (-y, -x)
void IMG_Vector_NegateX(IMG_Point* p);
void IMG_Vector_NegateY(IMG_Point* p);
// Intersection of the line p1-p2 with the line q1-q2, in single precision; parallel lines
// (abs(denominator) <= 1e-4) give (0, 0) and -1.
int32_t IMG_Vector_Intersect(const IMG_Point* p1, const IMG_Point* p2, const IMG_Point* q1, const IMG_Point* q2,
                             IMG_Point* out);
