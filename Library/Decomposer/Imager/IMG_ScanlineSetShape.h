// The shape of DrawScanline: runs one unit high, each from a start point along user x. Under
// an axis-parallel or quarter-turn ctm every run is one device rectangle; it cannot be stroked.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Shape.h"

struct IMG_ScanlineSetShape {
    IMG_Shape head;
    uint16_t count;
    IMG_Point* starts;   // owned
    uint16_t* lengths;   // owned
};
static_assert(offsetof(IMG_ScanlineSetShape, count) == 48 && offsetof(IMG_ScanlineSetShape, lengths) == 64);
