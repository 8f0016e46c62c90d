// The shape of DrawRectangleSet: blocks of rows of rectangles, each block with its own row
// height and rectangles per row, filled one rectangle shape after another.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Shape.h"

struct IMG_RectangleSetShape {
    IMG_Shape head;
    uint16_t nrect;
    uint16_t blocks;
    float startY;
    uint16_t* lines;    // rows per block
    uint16_t* columns;  // rectangles per row, per block
    float* height;      // row height, per block
    float* x;           // one per rectangle, block by block, row by row
    float* width;
    int32_t owned;      // the five arrays are freed with the shape
};
static_assert(offsetof(IMG_RectangleSetShape, lines) == 56 && offsetof(IMG_RectangleSetShape, owned) == 96);
