// The page-manager interface: the one object through which the page and the drawing objects
// reach the PageManager, the font engine and the Renderer. It keeps the drawing state of the
// objects that follow (colour or pattern, raster operation, coordinate offset) and the page
// size. Every slot returns 0 for success and -1 for failure; a request lying wholly outside
// the page is not a failure (0, nothing drawn).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "HB_Blocks.h"
#include "PageManager/PM_Requests.h"

struct IMG_JobContext;
struct IMG_PageManagerInterface;
struct IMG_LogFont;
struct IMG_CodeText;
struct IMG_DataGlyph;
struct CstColorConverter;

// Requests the geometry hands over. Rows are inclusive; x values are edges in pixels.
struct IMG_FillSpan {
    int32_t y;
    float x0;
    float x1;
};
static_assert(sizeof(IMG_FillSpan) == 12);

struct IMG_FillColumn {
    int32_t x;
    float y0;
    float y1;
};
static_assert(sizeof(IMG_FillColumn) == 12);

struct IMG_FillRect {
    int32_t y0;
    int32_t y1;
    float x0;
    float x1;
};
static_assert(sizeof(IMG_FillRect) == 16);

// Both edges at row y0; dx0 and dx1 are their change per row.
struct IMG_FillTrapezoid {
    int32_t y0;
    int32_t y1;
    float x0;
    float x1;
    float dx0;
    float dx1;
};
static_assert(sizeof(IMG_FillTrapezoid) == 24);

// A one-pixel line between two device points, in any order.
struct IMG_Line {
    float x0;
    float y0;
    float x1;
    float y1;
};
static_assert(sizeof(IMG_Line) == 16);

// A 1-bit mask drawn at the destination size; polarity 1 draws the set bits.
struct IMG_MaskRequest {
    int32_t x;
    int32_t y;
    int32_t sourceWidth;
    int32_t sourceHeight;
    int32_t destinationWidth;
    int32_t destinationHeight;
    const uint8_t* bits;
    uint32_t byteCount;
    uint8_t polarity;
};
static_assert(sizeof(IMG_MaskRequest) == 40 && offsetof(IMG_MaskRequest, bits) == 24 &&
              offsetof(IMG_MaskRequest, polarity) == 36);

// An unscaled 1-bit bitmap (glyphs); polarity 1 draws the set bits.
struct IMG_BitmapRequest {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    const uint8_t* bits;
    uint32_t byteCount;
    uint8_t polarity;
};
static_assert(sizeof(IMG_BitmapRequest) == 32 && offsetof(IMG_BitmapRequest, bits) == 16 &&
              offsetof(IMG_BitmapRequest, polarity) == 28);

// An image placed on the page; the results tell where the caller puts the palette and pixels.
struct IMG_ImageRequest {
    int32_t x;
    int32_t y;
    uint16_t destinationWidth;
    uint16_t destinationHeight;
    int32_t sourceWidth;
    int32_t sourceHeight;
    int32_t kind;       // PM_IMAGE_*
    uint8_t flag;       // passed through
    // results
    int32_t inMemory;   // 1: the pixels follow the palette in buffer; 0: they go to spoolFile
    uint8_t* buffer;
    FILE* spoolFile;
};
static_assert(sizeof(IMG_ImageRequest) == 48 && offsetof(IMG_ImageRequest, inMemory) == 28 &&
              offsetof(IMG_ImageRequest, buffer) == 32 && offsetof(IMG_ImageRequest, spoolFile) == 40);

// What a pattern brush hands to setPattern.
struct IMG_PatternDescriptor {
    uint32_t x;            // origin, device pixels
    uint32_t y;
    uint16_t width;
    uint16_t height;
    const uint8_t* bits;
    uint32_t byteCount;
    uint32_t kind;         // 0 hatch, 1 mask, 2 raster
    uint32_t opaque;       // hatch and mask: 1 paints the background too; 1 for a raster
    uint8_t foreground[3];
    uint8_t background[3];
    uint32_t patternId;    // the brush's 16-bit id, 1..65535
};
static_assert(sizeof(IMG_PatternDescriptor) == 48 && offsetof(IMG_PatternDescriptor, bits) == 16 &&
              offsetof(IMG_PatternDescriptor, kind) == 28 && offsetof(IMG_PatternDescriptor, foreground) == 36 &&
              offsetof(IMG_PatternDescriptor, patternId) == 44);

// Drawing types of startDrawing and startFontDrawing; the draw class is the type less one.
constexpr int32_t IMG_DRAW_GRAPHICS = 1;
constexpr int32_t IMG_DRAW_GLYPHS = 2;
constexpr int32_t IMG_DRAW_IMAGE = 3;

struct IMG_PageManagerInterface {
    int32_t (*destroy)(IMG_PageManagerInterface* pmi);
    // pmParameter's first word is the page colour kind; flag 1 is a colour page.
    int32_t (*startPage)(IMG_PageManagerInterface* pmi, int32_t width, int32_t height, int32_t flag,
                         const HB_PmParameter* pmParameter, int32_t orientation);
    int32_t (*endPage)(IMG_PageManagerInterface* pmi);
    int32_t (*renderPage)(IMG_PageManagerInterface* pmi, const HB_RenderParameter* rndParameter,
                          CstColorConverter* colorParameter, const HB_OutputLocation* location);
    int32_t (*setOffset)(IMG_PageManagerInterface* pmi, int32_t dx, int32_t dy);
    int32_t (*setSolidColor)(IMG_PageManagerInterface* pmi, const uint8_t* colour);
    int32_t (*setPattern)(IMG_PageManagerInterface* pmi, const IMG_PatternDescriptor* descriptor);
    // threeOperand 0: code 1..16; 1: code 0..255.
    int32_t (*setRop)(IMG_PageManagerInterface* pmi, int32_t threeOperand, int32_t code);
    int32_t (*startDrawing)(IMG_PageManagerInterface* pmi, int32_t type);
    int32_t (*endDrawing)(IMG_PageManagerInterface* pmi);
    int32_t (*initClip)(IMG_PageManagerInterface* pmi);
    int32_t (*offsetClip)(IMG_PageManagerInterface* pmi, float dx, float dy);
    // type 1..5 is the HB clip mode; inclusive non-zero fills the clip with the inclusive rules.
    int32_t (*startClip)(IMG_PageManagerInterface* pmi, int32_t type, uint8_t inclusive);
    int32_t (*endClip)(IMG_PageManagerInterface* pmi);
    int32_t (*saveClip)(IMG_PageManagerInterface* pmi);
    int32_t (*restoreClip)(IMG_PageManagerInterface* pmi);
    // fillSpan, fillRect and fillTrapezoid add the offset into the caller's record.
    int32_t (*fillSpan)(IMG_PageManagerInterface* pmi, IMG_FillSpan* span);
    int32_t (*fillColumn)(IMG_PageManagerInterface* pmi, const IMG_FillColumn* column);
    int32_t (*fillRect)(IMG_PageManagerInterface* pmi, IMG_FillRect* rect, uint8_t addOffsetX, uint8_t addOffsetY);
    int32_t (*fillTrapezoid)(IMG_PageManagerInterface* pmi, IMG_FillTrapezoid* trapezoid);
    int32_t (*drawLine)(IMG_PageManagerInterface* pmi, const IMG_Line* line);
    int32_t (*drawMask)(IMG_PageManagerInterface* pmi, const IMG_MaskRequest* mask, uint8_t addOffsetX,
                        uint8_t addOffsetY);
    int32_t (*drawBitmap)(IMG_PageManagerInterface* pmi, const IMG_BitmapRequest* bitmap);
    int32_t (*startImage)(IMG_PageManagerInterface* pmi, IMG_ImageRequest* image, uint8_t addOffsetX,
                          uint8_t addOffsetY);
    int32_t (*endImage)(IMG_PageManagerInterface* pmi);
    int32_t (*startEnlargedImage)(IMG_PageManagerInterface* pmi, PmEnlargedImage* image, uint8_t addOffsetX,
                                  uint8_t addOffsetY);
    int32_t (*endEnlargedImage)(IMG_PageManagerInterface* pmi);
    int32_t (*startFontDrawing)(IMG_PageManagerInterface* pmi, int32_t type);
    int32_t (*endFontDrawing)(IMG_PageManagerInterface* pmi);
    // matrix: a, b, c, d, tx, ty.
    int32_t (*setLogFont)(IMG_PageManagerInterface* pmi, IMG_LogFont* font, const double* matrix);
    // position: x, y, advanced to the run's end; rectangle: x0, y0, x1, y1.
    int32_t (*drawText)(IMG_PageManagerInterface* pmi, double* position, IMG_CodeText* text, int32_t flags,
                        const double* rectangle);
    int32_t (*drawGlyphData)(IMG_PageManagerInterface* pmi, const double* position, IMG_DataGlyph* glyph,
                             const double* matrix);
    int32_t (*startFontRegister)(IMG_PageManagerInterface* pmi);
    int32_t (*endFontRegister)(IMG_PageManagerInterface* pmi);
    int32_t (*getFontRegister)(IMG_PageManagerInterface* pmi, void** records, int32_t* count);

    IMG_JobContext* context;
    int32_t orientation;
    int32_t offsetX;
    int32_t offsetY;
    int32_t ropWord;          // PM_ROP_COPY after creation and at each page start
    uint32_t solidColour;     // red << 24 | green << 16 | blue << 8
    PM_Pattern* pattern;
    uint8_t solid;            // 1: objects use the solid colour, 0: the pattern
    int32_t pageWidth;
    int32_t pageHeight;
    uint8_t inclusive;        // set while a clip is built with the inclusive rules
    // 1: the current clip's pixels lie in page rows clipY0..clipY1, columns clipX0..clipX1 (kept
    // through each clip change), so a drawing wholly outside draws nothing. 0: not known (a clip
    // is being built, or the interface does not tell).
    uint8_t clipBoxed;
    int32_t clipX0;
    int32_t clipY0;
    int32_t clipX1;
    int32_t clipY1;
    // 1 while a copy stroke draws its pieces: their trapezoids reach the page as rows, which
    // merge with the rows of the pieces around them (PM_SetStrokeRows).
    uint8_t strokeRows;
};
static_assert(offsetof(IMG_PageManagerInterface, context) == 35 * sizeof(void*));

// Null when either allocation fails (reported); the resolutions are not used.
[[nodiscard]] IMG_PageManagerInterface* IMG_PageManagerInterface_Create(IMG_JobContext* context, int32_t resolutionX,
                                                                       int32_t resolutionY);

// For tests: called with every finished display list just before the Renderer consumes it, so
// a test can paint the list itself and compare. Null switches it off.
struct PmPageRecord;
using IMG_DisplayListHook = void (*)(const PmPageRecord* page, void* user);
void IMG_SetDisplayListHook(IMG_DisplayListHook hook, void* user);
