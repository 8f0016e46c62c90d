// The shape of DrawLine: a polyline in user space, filled as a polygon or stroked. A solid
// line under the plain copy is stroked straight through the stroker's pieces.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Shape.h"

struct IMG_LineShape {
    IMG_Shape head;
    uint16_t count;
    IMG_Point* points;  // owned
};
static_assert(offsetof(IMG_LineShape, count) == 48 && offsetof(IMG_LineShape, points) == 56);
