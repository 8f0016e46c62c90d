// The pattern brushes: hatch (kind 2), mask (kind 3) and raster (kind 4). Each is realised
// once into a device raster at the output resolution and in the page's orientation, which the
// display list then tiles from the brush's device origin. Their constructors are declared with
// the brush head (IMG_Brush.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Brush.h"

struct IMG_HatchBrush {
    IMG_Brush head;
    float originX, originY;
    int32_t foregroundMode, backgroundMode;
    uint8_t foregroundColor[3];
    uint8_t backgroundColor[3];
    int32_t opaque;
    int32_t hatchIndex;
    uint16_t patternId;
    uint16_t width;      // 8 until realised, then device pixels
    uint16_t rowBytes;
    uint16_t height;
    uint32_t byteCount;
    const uint8_t* raster;  // the built-in cell until realised
    uint8_t owned;
    int32_t inverted;    // 1 when the host's polarity was FALSE
};
static_assert(offsetof(IMG_HatchBrush, originX) == 88 && offsetof(IMG_HatchBrush, patternId) == 120 &&
              offsetof(IMG_HatchBrush, raster) == 136 && sizeof(IMG_HatchBrush) == 152);

struct IMG_MaskBrush {
    IMG_Brush head;
    float originX, originY;
    int32_t foregroundMode, backgroundMode;
    uint8_t foregroundColor[3];
    uint8_t backgroundColor[3];
    int32_t opaque;
    uint16_t patternId;
    uint16_t width;
    uint16_t rowBytes;   // (width + 7) / 8 until realised, then the device width
    uint16_t height;
    int32_t natural;     // 1 when the host's polarity was TRUE
    uint32_t byteCount;
    const uint8_t* raster;  // the caller's bits until realised
    uint8_t owned;
};
static_assert(offsetof(IMG_MaskBrush, patternId) == 116 && offsetof(IMG_MaskBrush, raster) == 136 &&
              sizeof(IMG_MaskBrush) == 152);

struct IMG_RasterBrush {
    IMG_Brush head;
    float originX, originY;
    uint16_t width;
    uint16_t rowBytes;   // width for gray, 3 x width for RGB; 4 x width once realised
    uint16_t height;
    int32_t colorSpaceMode;
    int32_t interleaved;
    uint8_t depth;
    uint32_t size;
    const uint8_t* raster;  // the caller's bytes until realised
    uint8_t owned;
    uint16_t patternId;
};
static_assert(offsetof(IMG_RasterBrush, colorSpaceMode) == 104 && offsetof(IMG_RasterBrush, raster) == 120 &&
              sizeof(IMG_RasterBrush) == 136);

// The seven hatch cells, 8 x 8, a byte a row from the top, MSB leftmost; a 0 bit is a line pixel.
extern const uint8_t IMG_HatchCells[7][8];
