// The brush of one colour (kind 1).
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Brush.h"

struct IMG_SolidBrush {
    IMG_Brush head;
    int32_t colorSpaceMode;  // 0 RGB; 1 a gray byte first, until realised
    uint8_t colour[3];
};
static_assert(sizeof(IMG_SolidBrush) == 96 && offsetof(IMG_SolidBrush, colorSpaceMode) == 88);

// Null when the brush cannot be allocated. Realising turns the colour into RGB once; applying
// makes it the solid colour of the objects that follow.
[[nodiscard]] IMG_Brush* IMG_SolidBrush_New(const IMG_JobContext* context, int32_t colorSpaceMode,
                                            const uint8_t* colour);
