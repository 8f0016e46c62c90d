// The drawing attributes that the page, shapes, paths, brushes and the stroker read. The page
// holds one inline and resets it at each page start.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Matrix.h"

constexpr int32_t IMG_FILL_EVEN_ODD = 0;
constexpr int32_t IMG_FILL_NONZERO = 1;

struct IMG_GraphicsContext {
    int32_t drawMode;     // 0 fill, 1 stroke, 2 fill then stroke
    int32_t ropKind;      // 0 two-operand codes 1..16, 1 three-operand codes 0..255
    int32_t ropValue;     // plain copy: kind 0 value 13 or kind 1 value 204
    int32_t fillRule;     // IMG_FILL_NONZERO; any other value is even-odd
    float lineWidth;      // user units
    int32_t capStyle;     // 0..2
    int32_t joinStyle;    // 0..2
    float miterLimit;
    int32_t lineStyle;    // 0..6; 0 and 1 have no dashes
    float dashOffset;
    uint16_t dashCount;
    float* dashArray;     // owned, from the memory manager
    uint8_t thinFill;     // fills thinner than a pixel are widened to one
    uint8_t thinLine;     // strokes are at least two pixels wide
    uint8_t strokeAdjust; // transformed points snap to k + 0.25
    IMG_Matrix ctm;       // user space to device pixels
    uint8_t clipDrawing;  // set while a clip build draws its shape
};
static_assert(offsetof(IMG_GraphicsContext, dashCount) == 40 && offsetof(IMG_GraphicsContext, dashArray) == 48 &&
              offsetof(IMG_GraphicsContext, thinFill) == 56 && offsetof(IMG_GraphicsContext, ctm) == 60 &&
              offsetof(IMG_GraphicsContext, clipDrawing) == 84 && sizeof(IMG_GraphicsContext) == 88);

// The values a new page starts with: stroke mode, two-operand copy, even-odd, identity ctm,
// everything else 0 or empty. The dash array is not freed.
void IMG_GraphicsContext_Init(IMG_GraphicsContext* gc);

// 1 when the raster operation is the plain copy, else 0.
uint8_t IMG_GraphicsContext_IsCopyRop(const IMG_GraphicsContext* gc);
