// The image and pattern transfer: resamples a source raster (a pattern cell or an image, in
// memory or in a spool file) into a destination raster in device orientation, through a matrix
// that is axis-parallel or a quarter turn. Rows go into a destination buffer, or one at a time
// through a row buffer appended to an output file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "IMG_Matrix.h"

// Colour kinds of a source.
constexpr uint32_t IMG_SOURCE_RGB = 0;     // three 8-bit channels
constexpr uint32_t IMG_SOURCE_GRAY = 1;    // one ink sample: 0 white, 255 black
constexpr uint32_t IMG_SOURCE_INDEXED = 2; // or two-level, with an RGB palette
constexpr uint32_t IMG_SOURCE_LOOKUP = 3;  // with a one-byte-per-entry palette

// Destination kinds: RGB, or (any other value) one 8-bit channel.
constexpr uint32_t IMG_DEST_RGB = 0;
constexpr uint32_t IMG_DEST_CHANNEL = 2;

// Averaging modes.
constexpr uint32_t IMG_AVERAGE_NONE = 0;
constexpr uint32_t IMG_AVERAGE_REDUCE_BITS = 1;  // a destination bit is ink when any box sample is
constexpr uint32_t IMG_AVERAGE_BOX = 2;

struct IMG_Palette {
    uint32_t kind;  // 1 RGB entries of 3 bytes, 2 one-byte entries
    uint16_t entryCount;
    uint32_t byteSize;
    uint8_t* entries;
    uint8_t owned;
};
static_assert(sizeof(IMG_Palette) == 32 && offsetof(IMG_Palette, entries) == 16 && offsetof(IMG_Palette, owned) == 24);

struct IMG_ImageTransfer {
    const void* context;            // a job-context copy; its first word, the memory manager, does the file work
    const IMG_Matrix* matrix;       // source pixels to destination pixels; the linear terms only
    uint32_t colorKind;
    uint8_t sourceDepth;            // 1, 4 or 8
    uint16_t sourceWidth;
    uint16_t sourceRowBytes;
    uint16_t sourceHeight;
    uint32_t interleaved;           // colour kind 0: 1 three bytes a pixel, 0 one plane after another per row
    uint32_t bitSense;              // 1-bit sources: 1 a set bit selects entry 1, 0 read inverted
    union {
        const uint8_t* source;      // memory source: the first row
        uintptr_t sourceOffset;     // file source: where the first row starts in the file
    };
    FILE* sourceFile;
    uint32_t destinationKind;
    uint8_t destinationDepth;       // 8, or 1 for the 1-bit kernels
    uint32_t orientation;           // IMG_Matrix_GetOrientation of the matrix
    uint16_t destinationWidth;
    uint16_t destinationRowBytes;
    uint16_t destinationHeight;
    uint32_t fourBytePixels;        // RGB pixels take 4 bytes, the fourth left as it is
    uint8_t* destination;
    FILE* outputFile;
    uint8_t* rowBuffer;             // one destination row, for the output file
    uint8_t paletteToRgb;           // 1-bit averaging: RGB through the palette
    uint32_t averagingMode;
    uint16_t maximumBox;            // 0: no limit
    const IMG_Palette* palette;
};
static_assert(offsetof(IMG_ImageTransfer, source) == 40 && offsetof(IMG_ImageTransfer, destination) == 80 &&
              offsetof(IMG_ImageTransfer, palette) == 120 && sizeof(IMG_ImageTransfer) == 128);

struct IMG_TransferMapping {
    uintptr_t start;    // address (or file offset) of the byte holding the sample of pixel (0, 0)
    int8_t startBit;    // 1-bit: its bit, 7 leftmost; 4-bit: its nibble, 1 the high one; else 7
    float sxx, syx, sxy, syy;  // source x or y per destination x or y
    int16_t signXX, signYX, signXY, signYY;  // averaging only
    int16_t remainingWidth, remainingHeight;   // averaging only: source pixels from the last sample on
    uint32_t swapped;   // a quarter-turn class
    uint16_t boxWidth, boxHeight;  // averaging only
};

// The kernel a transfer runs; _Int ones serve whole-number steps.
enum class IMG_TransferKernel : uint8_t {
    None,
    Rgb_Int, Rgb,
    BitToByte_Int, BitToByte,
    BitToBit_Int, BitToBit,
    NibbleToByte_Int, NibbleToByte,
    Byte_Int, Byte,
    GrayToRgb_Int, GrayToRgb,
    AverageRgb,
    AverageBitRgb, AverageBitRgb_Upright,
    AverageBitInk,
    CountBitInk_Upright,
    AverageNibbleRgb,
    AverageByteRgb,
    AverageByteLookup,
    AverageByte,
    ReduceBit, ReduceBit_Upright,
    ReduceBitClear, ReduceBitClear_Upright,
    FileRgb_Int, FileRgb,
};

// Memory source. 0 on success or when there is nothing to do, -1 on failure; rows already
// written stay written.
[[nodiscard]] int32_t IMG_ImageTransfer_Execute(const IMG_ImageTransfer* transfer);
// File source, direct colour with three bytes a pixel; rows go into the destination in memory,
// or without one through the row buffer to the output file.
[[nodiscard]] int32_t IMG_ImageTransfer_FromFile(const IMG_ImageTransfer* transfer);
// 0, or -1 for a class that is neither axis-parallel nor a quarter turn or a bad row padding.
[[nodiscard]] int32_t IMG_ImageTransfer_Map(const IMG_ImageTransfer* transfer, IMG_TransferMapping* mapping);
// What a memory source would run; None for a combination without a kernel.
IMG_TransferKernel IMG_ImageTransfer_Kernel(const IMG_ImageTransfer* transfer, const IMG_TransferMapping* mapping);

// Rounds each coordinate half away from zero and gives second minus first. Returns 0.
int32_t IMG_Point_PixelExtent(const IMG_Point* first, const IMG_Point* second, uint16_t* width, uint16_t* height);
