// Pixel-level help for the ROP reduction: whether an image is all black and white, its white
// pixels as 1-bit data, and how two images' pixels relate. Images are RGB, one-byte grey
// (ink) or palette images of either kind of entry, interleaved or planar, 1 to 8 bits a sample.
#pragma once
#include <cstdint>

struct IMG_JobContext;

// Pixel classes; sets of them are ORed together.
constexpr uint8_t IMG_PIXEL_BLACK = 1;
constexpr uint8_t IMG_PIXEL_WHITE = 2;
constexpr uint8_t IMG_PIXEL_OTHER = 4;

constexpr int32_t IMG_ROP_RGB = 0;
constexpr int32_t IMG_ROP_GRAY = 1;        // ink: 0 white, the maximum black
constexpr int32_t IMG_ROP_RGB_PALETTE = 2;
constexpr int32_t IMG_ROP_INK_PALETTE = 3;

struct IMG_RopImageDesc {
    IMG_JobContext* context;
    int32_t colorSpace;
    int32_t order;           // 1 interleaved, 0 planar (RGB: a red, a green and a blue row)
    uint8_t bits;            // per sample, or per index: 1, 2, 4 or 8
    int32_t width, height;
    const uint8_t* data;
    uint32_t dataSize;       // bytes at data; must be what the rows need
    uint8_t paletteBits;     // 8 for palette images, else 0
    int32_t paletteEntries;
    int32_t paletteByteSize;
    const uint8_t* palette;
};

// Rows of ((width + 7) / 8) bytes, most significant bit first. Without inverted a set bit is a
// white pixel; with it the bits are a two-colour palette image's own, entry 0 being white.
struct IMG_RopMask {
    uint8_t* data;
    uint32_t size;
    uint8_t inverted;
};

// The row of the classifier table the image is read with; -1 when none fits.
int32_t IMG_RopDataConversionLib_FindClassifier(const IMG_RopImageDesc* image);
// The bytes the rows of the image need.
uint64_t IMG_RopDataConversionLib_DataBytes(const IMG_RopImageDesc* image);

// Whether every pixel is black or white. Data of the wrong size or an index past the palette
// answer false. -1 without a context or a classifier.
int32_t IMG_RopDataConversionLib_IsBlackWhite(const IMG_RopImageDesc* image, bool* blackWhite);
// The 1-bit data from the job's memory, the caller's to free; -1 (and no data) for data of the
// wrong size, an index past the palette or no memory.
int32_t IMG_RopDataConversionLib_MakeMask(const IMG_RopImageDesc* image, IMG_RopMask* mask);
// Relates other to reference: classes[0] collects other's classes over the reference's white
// pixels, classes[1] over its black ones.
int32_t IMG_RopDataConversionLib_ComparePixelMaps(const IMG_RopImageDesc* reference, const IMG_RopImageDesc* other,
                                                  bool* agree, uint8_t classes[2]);
