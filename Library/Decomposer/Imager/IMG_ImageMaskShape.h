// The shape of DrawImageMask: a 1-bit mask placed by its own matrix and the ctm, reduced or
// turned into device orientation when it must be, and drawn with the fill brush.
#pragma once
#include <cstdint>

#include "IMG_BitmapPlacement.h"
#include "IMG_Shape.h"

struct IMG_ImageMaskShape {
    IMG_BitmapShape head;
    IMG_BitmapPlacement place;
    uint16_t width;
    uint16_t rowBytes;   // (width + 7) / 8
    uint16_t height;
    int32_t polarity;    // 1 draws the set bits
    uint32_t byteCount;
    const uint8_t* bits;
    uint8_t owned;
    uint8_t reduce;      // the transfer averages when it reduces
};
