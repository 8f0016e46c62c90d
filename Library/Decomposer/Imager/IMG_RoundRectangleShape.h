// The shape of DrawRoundRectangle and AddRoundRectanglePath: a rectangle whose corners are
// quarter ellipses of radii rx, ry, as one subpath that ends at its start point unclosed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Shape.h"

struct IMG_RoundRectangleShape {
    IMG_Shape head;
    IMG_Point first;   // user space
    IMG_Point second;
    float rx;
    float ry;
};
static_assert(offsetof(IMG_RoundRectangleShape, first) == 48 && offsetof(IMG_RoundRectangleShape, ry) == 68);
