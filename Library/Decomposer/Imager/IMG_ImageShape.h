// The shape of DrawImage: an RGB, gray or palette image in memory or in a data file, placed by
// its own matrix and the ctm, reduced to at most the image resolution and stored in the
// display list in one of its three pixel kinds.
#pragma once
#include <cstdint>
#include <cstdio>

#include "IMG_BitmapPlacement.h"
#include "IMG_ImageTransfer.h"
#include "IMG_Shape.h"

struct IMG_ImageShape {
    IMG_BitmapShape head;
    IMG_BitmapPlacement place;
    IMG_Palette palette;
    uint16_t width;
    uint16_t rowBytes;
    uint16_t height;
    uint32_t colorKind;       // IMG_SOURCE_*
    uint8_t interleaved;
    uint8_t depth;            // 1, 4 or 8
    int32_t imageSize;
    const uint8_t* data;      // null for an image in a data file
    uint8_t dataOwned;
    uint8_t smallGray;        // stored as RGB: a small gray image
    uint8_t paletteToRgb;     // 1-bit averaging: RGB through the palette
    uint32_t averagingMode;   // the shape's; applies to the directions that are reduced
    uint32_t effectiveMode;   // what the painting used
    uint16_t maximumBox;
    int32_t enhance;          // enlarge through the image enhancement where it applies
    uint16_t enhanceParameter;
    float xScale;             // image resolution / output resolution
    float yScale;
    FILE* dataFile;
};

