// The shape of DrawBezier and AddBezierPath: cubic curves, three points each (first control,
// second control, end), from a start point of their own or, on a path, from its current point.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Shape.h"

struct IMG_BezierShape {
    IMG_Shape head;
    int32_t pointCount;  // 3 x segments: up to 196,605 for one call's 65,535 curves
    IMG_Point start;
    IMG_Point* points;   // owned
    uint8_t hasStart;
};
static_assert(offsetof(IMG_BezierShape, pointCount) == 48 && offsetof(IMG_BezierShape, points) == 64 &&
              offsetof(IMG_BezierShape, hasStart) == 72);
