/*
 * Provides small in-place vector steps plus length, dot product and line intersection; no state is
 * kept between calls.
 */
#include "IMG_Vector.h"

#include <cmath>

void IMG_Vector_Subtract(IMG_Point* p, const IMG_Point* q)
{
    p->x -= q->x;
    p->y -= q->y;
}

void IMG_Vector_Add(IMG_Point* p, const IMG_Point* q)
{
    p->x += q->x;
    p->y += q->y;
}

void IMG_Vector_Scale(IMG_Point* p, float s)
{
    p->x *= s;
    p->y *= s;
}

double IMG_Vector_Length(const IMG_Point* p)
{
    // Tiny components can underflow: (1e-30, 0) squares to 0 in single precision and gives length
    // 0.
    const float squares = p->x * p->x + p->y * p->y;
    if (squares == 0)
        return 0;
    return std::sqrt(static_cast<double>(squares));
}

float IMG_Vector_Dot(const IMG_Point* p, const IMG_Point* q)
{
    return p->x * q->x + p->y * q->y;
}

void IMG_Vector_Normalize(IMG_Point* p)
{
    // Keeps the division below away from a zero length. Otherwise (3, 4) has length 5 and becomes
    // (0.6, 0.8).
    if (std::fabs(p->x) < IMG_EPSILON && std::fabs(p->y) < IMG_EPSILON)
        return;
    const double x = p->x, y = p->y;
    const double length = std::sqrt(x * x + y * y);
    p->x = static_cast<float>(x / length);
    p->y = static_cast<float>(y / length);
}

void IMG_Vector_Swap(IMG_Point* p)
{
    *p = IMG_Point{p->y, p->x};
}

void IMG_Vector_NegSwap(IMG_Point* p)
{
    *p = IMG_Point{-p->y, -p->x};
}

void IMG_Vector_NegateX(IMG_Point* p)
{
    p->x = -p->x;
}

void IMG_Vector_NegateY(IMG_Point* p)
{
    p->y = -p->y;
}

int32_t IMG_Vector_Intersect(const IMG_Point* p1, const IMG_Point* p2, const IMG_Point* q1, const IMG_Point* q2,
                             IMG_Point* out)
{
    const float den = (p2->x - p1->x) * (q1->y - q2->y) - (p2->y - p1->y) * (q1->x - q2->x);
    if (std::fabs(den) <= 1e-4) {
        *out = IMG_Point{0, 0};
        return -1;
    }
    // For (0,0)-(2,2) and (0,2)-(2,0), den is 8 and t is 4/8, giving (1,1). t is not clamped, so
    // the point may lie beyond either segment.
    const float t = ((q1->x - p1->x) * (q1->y - q2->y) - (q1->y - p1->y) * (q1->x - q2->x)) / den;
    *out = IMG_Point{p1->x + t * (p2->x - p1->x), p1->y + t * (p2->y - p1->y)};
    return 0;
}
