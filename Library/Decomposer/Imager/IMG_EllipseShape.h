// The ellipse shape of DrawEllipseArc, DrawEllipseChord, DrawEllipsePie and AddEllipsePath: an
// arc, chord or pie of an axis-parallel ellipse in user space. An ellipse with a radius of
// 1e-4 or less is filled as a thin line or a pixel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Shape.h"

struct IMG_EllipseShape {
    IMG_Shape head;
    IMG_Point centre;
    float rx;
    float ry;
    float startAngle;  // degrees
    float endAngle;
    int32_t kind;      // 0 arc, 1 chord, 2 pie
};
static_assert(offsetof(IMG_EllipseShape, centre) == 48 && offsetof(IMG_EllipseShape, kind) == 72);
