// The records the Imager's gates build for the image and image-mask calls. The command
// processor and the terminator adjust the smoothing fields in place for non-copy raster
// operations.
#pragma once
#include <cstddef>
#include <cstdint>

struct IMG_ImageRecord {
    float x, y, a, b, c, d, tx, ty;   // placement on the page
    uint16_t width;
    uint16_t rowBytes;
    uint16_t height;
    int32_t colorSpace;        // 0 RGB, 1 gray, 2 and 3 palette
    int32_t interleaved;
    uint8_t depth;             // 1, 4 or 8
    int32_t imageSize;
    int32_t maskInverted;
    int32_t maskSize;
    uint16_t paletteEntries;
    int32_t paletteByteSize;
    uint8_t dataOwned;
    uint8_t paletteOwned;
    uint8_t collapse;          // a device extent that rounds to 0 is drawn one pixel wide
    uint8_t smoothReduce;
    uint8_t smoothEnlarge;
    uint8_t twoColour;
    int32_t smoothReduceParam;
    int32_t smoothEnlargeParam;
    float xScale;              // image resolution / output resolution
    float yScale;
};
static_assert(sizeof(IMG_ImageRecord) == 96 && offsetof(IMG_ImageRecord, width) == 32 &&
              offsetof(IMG_ImageRecord, colorSpace) == 40 && offsetof(IMG_ImageRecord, depth) == 48 &&
              offsetof(IMG_ImageRecord, imageSize) == 52 && offsetof(IMG_ImageRecord, paletteEntries) == 64 &&
              offsetof(IMG_ImageRecord, paletteByteSize) == 68 && offsetof(IMG_ImageRecord, dataOwned) == 72 &&
              offsetof(IMG_ImageRecord, twoColour) == 77 && offsetof(IMG_ImageRecord, smoothReduceParam) == 80 &&
              offsetof(IMG_ImageRecord, xScale) == 88);

struct IMG_ImageMaskRecord {
    float x, y, a, b, c, d, tx, ty;
    uint16_t width;
    uint16_t height;
    int32_t dataSize;
    int32_t inverted;
    uint8_t collapse;
    uint8_t reduce;            // averaging of the mask's transfer
    uint8_t owned;
    uint8_t maskSmoothReduce;
    uint8_t maskSmoothEnlarge;
    int32_t maskSmoothReduceParam;
    int32_t maskSmoothEnlargeParam;
};
static_assert(sizeof(IMG_ImageMaskRecord) == 60 && offsetof(IMG_ImageMaskRecord, dataSize) == 36 &&
              offsetof(IMG_ImageMaskRecord, collapse) == 44 && offsetof(IMG_ImageMaskRecord, maskSmoothEnlarge) == 48 &&
              offsetof(IMG_ImageMaskRecord, maskSmoothReduceParam) == 52);
