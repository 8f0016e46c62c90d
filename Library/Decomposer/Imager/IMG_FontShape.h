// The shape of DrawFont: one glyph bitmap the host rendered, drawn unscaled with its top-left
// corner where the ctm puts its origin plus its offsets.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Shape.h"

// The host's glyph record: an 18-byte header read at these offsets, then the rows, 1 bit a
// pixel, most significant bit first, top row first.
constexpr size_t IMG_GLYPH_X_OFFSET = 4;     // float
constexpr size_t IMG_GLYPH_Y_OFFSET = 8;     // float
constexpr size_t IMG_GLYPH_HEIGHT = 12;      // uint16
constexpr size_t IMG_GLYPH_WIDTH = 14;       // uint16, pixels
constexpr size_t IMG_GLYPH_ROW_BYTES = 16;   // low byte of the row bytes
constexpr size_t IMG_GLYPH_BITS = 18;

struct IMG_FontShape {
    IMG_BitmapShape head;
    IMG_Point position;
    IMG_Point offset;
    uint16_t width;      // pixels
    uint16_t rowBytes;
    uint16_t height;
    uint32_t byteCount;  // height x row bytes
    const uint8_t* bits; // the caller's
};
