// Brushes: what the page paints its fills and strokes with. Every brush starts with this head;
// the page installs a brush, realises it once for the device and applies it before each
// object. Also the records the pattern calls hand to the page.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Job.h"
#include "IMG_Matrix.h"

struct IMG_PageManagerInterface;

constexpr uint8_t IMG_BRUSH_SOLID = 1;
constexpr uint8_t IMG_BRUSH_HATCH = 2;
constexpr uint8_t IMG_BRUSH_MASK = 3;
constexpr uint8_t IMG_BRUSH_RASTER = 4;

// What a brush keeps of the job context: its first seven words.
struct IMG_BrushContext {
    MEM_Manager* memoryManager;
    PmPageManager* pageManager;
    RndRenderer* renderer;
    void* logFile;
    FntEngine* fontEngine;
    void* edgeSinkSet;
    IMG_Job* job;
};
static_assert(sizeof(IMG_BrushContext) == 56 && offsetof(IMG_JobContext, job) == 48);

struct IMG_Brush {
    // Frees the brush and the raster it owns; 0.
    int32_t (*destroy)(IMG_Brush* brush);
    // Builds the device form of the brush under the brush matrix; 0 or -1.
    int32_t (*realize)(IMG_Brush* brush, const IMG_Matrix* matrix);
    // Makes the brush the colour or pattern of the objects that follow; the interface's result.
    int32_t (*apply)(IMG_Brush* brush, IMG_PageManagerInterface* pmi);
    uint8_t kind;
    IMG_BrushContext context;
};
static_assert(sizeof(IMG_Brush) == 88 && offsetof(IMG_Brush, kind) == 24 && offsetof(IMG_Brush, context) == 32);

// Fills the head of a brush of the given kind.
void IMG_Brush_Init(IMG_Brush* brush, uint8_t kind, const IMG_JobContext* context,
                    int32_t (*destroy)(IMG_Brush*), int32_t (*realize)(IMG_Brush*, const IMG_Matrix*),
                    int32_t (*apply)(IMG_Brush*, IMG_PageManagerInterface*));

// Colour-space modes of a colour: 0 three RGB bytes, 1 a gray byte first.
constexpr int32_t IMG_COLOR_MODE_RGB = 0;
constexpr int32_t IMG_COLOR_MODE_GRAY = 1;

struct IMG_HatchPattern {
    float startX, startY;
    int32_t foregroundMode, backgroundMode;
    uint8_t foregroundColor[3];
    uint8_t backgroundColor[3];
    int32_t opaque;       // 1 paints the background too
    int32_t inverted;     // 1 when the host's polarity was FALSE
    int32_t hatchIndex;   // 0..6
    uint16_t patternId;   // given by the page
};
static_assert(sizeof(IMG_HatchPattern) == 40 && offsetof(IMG_HatchPattern, opaque) == 24 &&
              offsetof(IMG_HatchPattern, patternId) == 36);

// The bits travel beside the record: 1 bit a pixel, MSB first, rows of (width + 7) / 8 bytes.
struct IMG_MaskPattern {
    float startX, startY;
    uint16_t width, height;
    int32_t byteCount;
    uint8_t owned;
    int32_t foregroundMode, backgroundMode;
    uint8_t foregroundColor[3];
    uint8_t backgroundColor[3];
    int32_t opaque;
    int32_t inverted;
    uint16_t patternId;
};
static_assert(sizeof(IMG_MaskPattern) == 48 && offsetof(IMG_MaskPattern, owned) == 16 &&
              offsetof(IMG_MaskPattern, foregroundColor) == 28 && offsetof(IMG_MaskPattern, opaque) == 36 &&
              offsetof(IMG_MaskPattern, patternId) == 44);

// The bytes travel beside the record: 8 bits a sample, gray or RGB (interleaved or by rows).
struct IMG_RasterPattern {
    float startX, startY;
    uint16_t width, height;
    uint32_t size;
    uint8_t owned;
    int32_t colorSpaceMode;
    int32_t interleaved;  // 1 when the host's order was 1
    uint8_t depth;        // 8
    uint16_t patternId;
};
static_assert(sizeof(IMG_RasterPattern) == 32 && offsetof(IMG_RasterPattern, colorSpaceMode) == 20 &&
              offsetof(IMG_RasterPattern, depth) == 28 && offsetof(IMG_RasterPattern, patternId) == 30);

// The pattern brushes; null when the brush cannot be made. The bits stay the caller's until
// the brush is realised.
[[nodiscard]] IMG_Brush* IMG_HatchBrush_New(const IMG_JobContext* context, const IMG_HatchPattern* pattern);
[[nodiscard]] IMG_Brush* IMG_MaskBrush_New(const IMG_JobContext* context, const IMG_MaskPattern* pattern,
                                           const uint8_t* bits);
[[nodiscard]] IMG_Brush* IMG_RasterBrush_New(const IMG_JobContext* context, const IMG_RasterPattern* pattern,
                                             const uint8_t* bytes);
