// The request records of the PageManager's drawing operations. Callers build them and keep
// them; the PageManager reads them during the call only (PmImage also receives results).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Rows y0..y1 inclusive; the x range follows the operation's pixel rule.
struct PmRect {
    int32_t y0;
    int32_t y1;
    double x0;
    double x1;
};
static_assert(sizeof(PmRect) == 24 && offsetof(PmRect, x0) == 8);

// One row; the column operations read it as {x, y0, y1}.
struct PmSpan {
    int32_t y;
    double x0;
    double x1;
};
static_assert(sizeof(PmSpan) == 24 && offsetof(PmSpan, x0) == 8);

// Both edges given at row y0; dx0 and dx1 are their change per row.
struct PmTrapezoid {
    int32_t y0;
    int32_t y1;
    double x0;
    double x1;
    double dx0;
    double dx1;
};
static_assert(sizeof(PmTrapezoid) == 40 && offsetof(PmTrapezoid, dx1) == 32);

// End points ordered by y, with 0.5 already added to all four values.
struct PmLine {
    double x0;
    double y0;
    double x1;
    double y1;
};
static_assert(sizeof(PmLine) == 32);

// Rows row..row+rows-1 of a line as the list steps them: x and its change per row in 16.16,
// each row the pixels between x and x + dx.
struct PmLineEdge {
    int32_t row;
    int32_t rows;
    int32_t x;
    int32_t dx;
};
static_assert(sizeof(PmLineEdge) == 16);

// Rows row..row+rows-1 of a pixel-centre trapezoid as the list steps them: both edges and their
// change per row in 16.16.
struct PmCentreEdges {
    int32_t row;
    int32_t rows;
    int32_t x0;
    int32_t x1;
    int32_t dx0;
    int32_t dx1;
};
static_assert(sizeof(PmCentreEdges) == 24);

// A 1-bit mask drawn at its destination size (never smaller than the source). Rows are padded
// to whole bytes, most significant bit first; polarity 1 draws the set bits, 0 the clear ones.
struct PmMask {
    int32_t x;
    int32_t y;
    int32_t sourceHeight;
    int32_t sourceWidth;
    int32_t destinationHeight;
    int32_t destinationWidth;
    uint8_t polarity;
    const uint8_t* bits;
};
static_assert(sizeof(PmMask) == 40 && offsetof(PmMask, polarity) == 24 && offsetof(PmMask, bits) == 32);

// An unscaled 1-bit bitmap; polarity 1 draws the set bits, any other value the clear ones.
struct PmBitmap {
    int32_t x;
    int32_t y;
    int32_t height;
    int32_t width;
    uint8_t polarity;
    const uint8_t* bits;
};
static_assert(sizeof(PmBitmap) == 32 && offsetof(PmBitmap, bits) == 24);

// One run of a run bitmap, relative to the bitmap's x.
struct PmRun {
    int16_t x0;
    int16_t x1;
};
static_assert(sizeof(PmRun) == 4);

// A run-length glyph bitmap: row j takes the next runCounts[j] runs of the run array.
struct PmRunBitmap {
    int32_t x;
    int32_t y;
    int32_t height;
    int32_t width;
    uint8_t format;  // only 1, run lists, is accepted
    uint16_t rowCount;
    uint16_t runTotal;
    const uint16_t* runCounts;
    const PmRun* runs;
};
static_assert(sizeof(PmRunBitmap) == 40 && offsetof(PmRunBitmap, rowCount) == 18 &&
              offsetof(PmRunBitmap, runTotal) == 20 && offsetof(PmRunBitmap, runCounts) == 24);

// Image kinds: 0 24-bit, 1 1-bit, 2 8-bit, 16 32-bit.
constexpr int32_t PM_IMAGE_RGB24 = 0;
constexpr int32_t PM_IMAGE_BILEVEL = 1;
constexpr int32_t PM_IMAGE_INDEXED8 = 2;
constexpr int32_t PM_IMAGE_RGB32 = 16;

struct PmImage {
    int32_t x;
    int32_t y;
    int32_t destinationWidth;
    int32_t destinationHeight;
    int32_t sourceWidth;
    int32_t sourceHeight;
    int32_t kind;
    int32_t callerFlag;  // passed through, not used by the display list
    // Results: where the caller puts the palette and pixels.
    int32_t inFile;      // 1 when the pixel rows go to the image spool file
    uint8_t* buffer;     // the palette, then the pixels when they stay in memory
    FILE* spoolFile;     // null for an image in memory
};
static_assert(sizeof(PmImage) == 56 && offsetof(PmImage, inFile) == 32 && offsetof(PmImage, buffer) == 40 &&
              offsetof(PmImage, spoolFile) == 48);

// The page-buffer mode's enlarged-image request: an 8-bit coverage image of the object's colour.
// The clip manager reads only the destination box that leads it.
struct PmEnlargedImage {
    int32_t x;
    int32_t y;
    int32_t destinationWidth;
    int32_t destinationHeight;
    int32_t sourceWidth;
    int32_t sourceHeight;
    // Results: where the caller puts the coverage bytes, one per source pixel, rows packed.
    int32_t inFile;   // 1 when the rows go to the image spool file
    uint8_t* pixels;  // null for rows in the file
    FILE* spoolFile;  // null for rows in memory
};
static_assert(sizeof(PmEnlargedImage) == 48 && offsetof(PmEnlargedImage, inFile) == 24 &&
              offsetof(PmEnlargedImage, pixels) == 32 && offsetof(PmEnlargedImage, spoolFile) == 40);

// The pixels x0..x1 of row y; the column operations carry {x, y0, y1} in the same layout.
struct PmClipSpan {
    int16_t y;
    int16_t x0;
    int16_t x1;
};
static_assert(sizeof(PmClipSpan) == 6);

struct PmClipColumn {
    int16_t x;
    int16_t y0;
    int16_t y1;
};
static_assert(sizeof(PmClipColumn) == sizeof(PmClipSpan));

// An inclusive box.
struct PmBox {
    int32_t y0;
    int32_t y1;
    int32_t x0;
    int32_t x1;
};
static_assert(sizeof(PmBox) == 16);

// Pattern kinds: 0 a byte mask in one colour, 1 a byte mask in two colours, 2 four bytes per pixel.
constexpr int32_t PM_PATTERN_MASK = 0;
constexpr int32_t PM_PATTERN_TWO_COLOUR = 1;
constexpr int32_t PM_PATTERN_RGB32 = 2;

// A device pattern as the page-manager interface hands it over. Colours are packed
// red << 24 | green << 16 | blue << 8; the pixels belong to the brush.
struct PM_Pattern {
    int32_t originX;
    int32_t originY;
    int32_t width;
    int32_t height;
    int32_t kind;
    uint32_t foreground;
    uint32_t background;
    const uint8_t* pixels;
    int32_t id;  // -1 for an anonymous pattern
};
static_assert(sizeof(PM_Pattern) == 48 && offsetof(PM_Pattern, pixels) == 32 && offsetof(PM_Pattern, id) == 40);

// Raster-operation word: low byte the code, bit 16 set for a three-operand code; 12 is the
// two-operand plain copy.
constexpr int32_t PM_ROP_THREE_OPERAND = 0x10000;
constexpr int32_t PM_ROP_COPY = 12;

struct PmDrawAttribute {
    uint8_t drawClass;
    int32_t colour;
    PM_Pattern* pattern;
    int32_t ropWord;
};
static_assert(sizeof(PmDrawAttribute) == 24 && offsetof(PmDrawAttribute, pattern) == 8);
