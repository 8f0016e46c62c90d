// The shape of DrawRectangle and of rectangular clips: under an axis-parallel ctm one device
// rectangle, under any other a path.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Shape.h"

struct IMG_RectangleShape {
    IMG_Shape head;
    IMG_Point first;      // user space
    IMG_Point second;
    uint8_t inclusive;    // 0 pulls the device edges of the second point one pixel toward the first
};
static_assert(offsetof(IMG_RectangleShape, first) == 48 && offsetof(IMG_RectangleShape, inclusive) == 64);

// Null when the shape cannot be allocated. Its fill body fills the two points as a device
// rectangle as they stand; its to-path fails.
[[nodiscard]] IMG_Shape* IMG_RectangleShape_New(IMG_JobContext* context, IMG_Point first, IMG_Point second,
                                                uint8_t inclusive);
