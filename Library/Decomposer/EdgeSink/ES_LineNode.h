// One rendered row as it travels down the output chain: runs of one colour or of image pixels,
// and the pixel buffer behind them.
#pragma once
#include <cstddef>
#include <cstdint>

// attr bits of a run.
constexpr uint32_t ES_RUN_CLASS_MASK = 0x03;   // object class 0..2, 3 = background
constexpr uint32_t ES_RUN_SAME_AS_ABOVE = 0x40; // image pixels equal those of the row before
constexpr uint32_t ES_RUN_IMAGE = 0x80;
constexpr uint32_t ES_RUN_BACKGROUND = 3;

struct EsRun {
    uint32_t attr;
    int16_t x0;
    int16_t x1; // inclusive
    union {
        uint8_t colour[8]; // one pixel of the page format; one-byte formats use byte 0
        uint8_t* image;    // always the node's pixels + x0 * bytes per pixel
    };
};
static_assert(sizeof(EsRun) == 16);
static_assert(offsetof(EsRun, x0) == 4 && offsetof(EsRun, x1) == 6 && offsetof(EsRun, colour) == 8);

// imageKind values.
constexpr int32_t ES_IMAGE_NONE = 0;
constexpr int32_t ES_IMAGE_FULL = 1;
constexpr int32_t ES_IMAGE_MIXED = 2;

struct EsLineNode {
    EsRun* runs;      // leftMargin free run slots before it
    uint8_t* pixels;  // pixel of x = 0; leftMargin pixels before it
    int32_t runCount;
    int32_t imageKind;
    EsRun* runBase;   // rowWidth runs
    uint8_t* pixelBase; // rowWidth * bytes per pixel
    EsLineNode* poolLink;
    EsLineNode* freeLink;
};
static_assert(sizeof(EsLineNode) == 56);
static_assert(offsetof(EsLineNode, runCount) == 16 && offsetof(EsLineNode, runBase) == 24);
static_assert(offsetof(EsLineNode, freeLink) == 48);

// colourSpace: 0 ink count and 1 gray (one byte), 2 and 3 RGB, 4 CMYK.
// alphaPosition (RGB only): 0 none, 1 extra byte first, 2 extra byte last.
// componentOrder: RGB 0 R-G-B, 1 B-G-R; CMYK 0 C-M-Y-K, 1 Y-M-C-K, 2 K-Y-M-C.
struct EsPixelFormat {
    int32_t colourSpace;
    int32_t components;
    int32_t alphaPosition;
    int32_t componentOrder;
};
static_assert(sizeof(EsPixelFormat) == 16);

// How two formats differ, first difference first; -1 when either is missing.
constexpr int32_t ES_FORMAT_SAME = 0;
constexpr int32_t ES_FORMAT_OTHER_SPACE = 1;
constexpr int32_t ES_FORMAT_OTHER_COMPONENTS = 2;
constexpr int32_t ES_FORMAT_OTHER_ORDER = 3; // alpha position or component order
int32_t ES_PixelFormatDifference(const EsPixelFormat* format, const EsPixelFormat* wanted);

// Bytes per pixel of the rows of a format: 1 for the one-byte spaces, components for RGB,
// 4 for CMYK; -1 for an unknown space.
int32_t ES_FormatPixelSize(const EsPixelFormat* format);

// Copies runs and (for image rows) pixels; image-run pointers are re-based on the destination.
int32_t ES_CopyLineNode(const EsLineNode* source, EsLineNode* destination, int32_t bytesPerPixel);
// Fills the pixels of every colour run; image runs stay. 1 for a pixel size other than 1, 3, 4.
int32_t ES_ConvertLineNode(EsLineNode* node, int32_t pixelSize);
// 0 for a well-formed row, else -1 (format) or -2 .. -7 naming the first broken rule.
int32_t ES_CheckLineNode(const EsLineNode* node, const EsPixelFormat* format, int32_t width);

// Writes count copies of one pixel of pixelSize bytes from destination on.
void ES_FillPixels(uint8_t* destination, const uint8_t* pixel, int32_t pixelSize, int32_t count);
