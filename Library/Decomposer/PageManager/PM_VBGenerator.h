// The page-buffer generator (mode 1): paints every clipped primitive at once into a 24-bit page
// buffer (rows of width x 3 bytes, red, green, blue), applying the object's raster operation to
// what is there. The page record it hands out carries the page-buffer flag and the buffer in
// place of the row tables. There is no fallback: what does not fit fails. Results are 0 for
// success and 1 for failure.
#pragma once
#include <cstdint>

#include "PM_DisplayList.h"
#include "PM_Requests.h"

struct MEM_Manager;
struct RndRenderer;
struct PM_Generator;
struct PM_VBRasterManager;
struct PmVbImage;
struct PmVbPattern;
struct PM_VBGenerator;

// Paints pixels x0..x1 of page row y, which starts at row.
using PmVbPainter = void (*)(PM_VBGenerator* g, int32_t y, int32_t x0, int32_t x1, uint8_t* row);

struct PM_VBGenerator {
    MEM_Manager* memory;
    RndRenderer* renderer;   // kept, not used
    int32_t width;           // the page area
    int32_t height;
    PmPageRecord* page;
    PM_Pattern solidPattern; // three-operand objects without a pattern paint it in their colour
    uint8_t solidPixels[64];
    uint8_t* buffer;         // null between pages
    int64_t rowBytes;
    int32_t pageWidth;
    int32_t pageHeight;
    uint8_t* pen;            // the span's source pixels, indexed by page pixel
    uint8_t* patternRow;     // the pattern's pixels under a three-operand image

    // Current attribute.
    uint8_t drawClass;
    uint8_t threeOperand;
    uint8_t code;
    uint8_t colour[4];       // red, green, blue, 0
    PmVbImage* image;
    PmVbPattern* pattern;
    uint8_t enlarged;
    uint8_t nonCopy;         // the object uses anything but plain copy
    PmVbPainter painter;

    PM_VBRasterManager* rasters;
    int32_t pageCount;
};

[[nodiscard]] PM_Generator* PM_VBGenerator_Create(MEM_Manager* memory, RndRenderer* renderer, int32_t width,
                                                  int32_t height);
int32_t PM_VBGenerator_Destroy(PM_Generator* generator);

// A page of width x height white pixels; flag becomes the record's colour kind.
int32_t PM_VBGenerator_StartPage(PM_VBGenerator* g, int32_t width, int32_t height, int32_t flag,
                                 const int32_t* colourKind);
// Hands out the record over the finished buffer and locks the heap until the page ends.
int32_t PM_VBGenerator_GetDisplayList(PM_VBGenerator* g, PmPageRecord** page);
int32_t PM_VBGenerator_EndPage(PM_VBGenerator* g);
int32_t PM_VBGenerator_SetAttribute(PM_VBGenerator* g, uint8_t drawClass, int32_t colour, const PM_Pattern* pattern,
                                    int32_t ropWord);
int32_t PM_VBGenerator_EndDrawing(PM_VBGenerator* g);
// The page buffer paints every piece at once: nothing to merge.
inline int32_t PM_VBGenerator_SetStrokeRows(PM_VBGenerator*, int32_t)
{
    return 0;
}

int32_t PM_VBGenerator_FillRectangleInclusive(PM_VBGenerator* g, const PmRect* rect);
int32_t PM_VBGenerator_FillRectangle(PM_VBGenerator* g, const PmRect* rect);
int32_t PM_VBGenerator_FillBox(PM_VBGenerator* g, const PmBox* box);
int32_t PM_VBGenerator_FillClipSpan(PM_VBGenerator* g, const PmClipSpan* span);
int32_t PM_VBGenerator_FillClipColumn(PM_VBGenerator* g, const PmClipColumn* column);
int32_t PM_VBGenerator_FillTrapezoidInclusive(PM_VBGenerator* g, const PmTrapezoid* trapezoid);
int32_t PM_VBGenerator_FillTrapezoid(PM_VBGenerator* g, const PmTrapezoid* trapezoid);
int32_t PM_VBGenerator_DrawLine(PM_VBGenerator* g, const PmLine* line);
int32_t PM_VBGenerator_DrawLineEdge(PM_VBGenerator* g, const PmLineEdge* edge);
int32_t PM_VBGenerator_FillCentreEdges(PM_VBGenerator* g, const PmCentreEdges* edges);
int32_t PM_VBGenerator_DrawMask(PM_VBGenerator* g, const PmMask* mask);
int32_t PM_VBGenerator_DrawBitmap(PM_VBGenerator* g, const PmBitmap* bitmap);
int32_t PM_VBGenerator_DrawRunBitmap(PM_VBGenerator* g, const PmRunBitmap* bitmap);

// The image is stored and the heap locked until its spans arrive, so that the buffer the
// caller fills cannot move.
int32_t PM_VBGenerator_StartImage(PM_VBGenerator* g, PmImage* image);
int32_t PM_VBGenerator_EndImage(PM_VBGenerator* g, const PmClipSpan* spans, int32_t count);
int32_t PM_VBGenerator_BeginImageSpans(PM_VBGenerator* g);
int32_t PM_VBGenerator_AddImageSpan(PM_VBGenerator* g, const PmClipSpan* span);
int32_t PM_VBGenerator_EndImageSpans(PM_VBGenerator* g);

int32_t PM_VBGenerator_StartEnlargedImage(PM_VBGenerator* g, PmEnlargedImage* image);
int32_t PM_VBGenerator_EndEnlargedImage(PM_VBGenerator* g, const PmClipSpan* spans, int32_t count);
int32_t PM_VBGenerator_BeginEnlargedImageSpans(PM_VBGenerator* g);
int32_t PM_VBGenerator_AddEnlargedImageSpan(PM_VBGenerator* g, const PmClipSpan* span);
int32_t PM_VBGenerator_EndEnlargedImageSpans(PM_VBGenerator* g);

// The raster-operation rules on n bytes: a two-operand code takes bit 2S + D, a three-operand
// code bit 4P + 2S + D, of the pen S, the pattern P and the page D; the result goes to the page.
void PM_VBCombine2(uint8_t code, const uint8_t* pen, uint8_t* page, int64_t n);
void PM_VBCombine3(uint8_t code, const uint8_t* pattern, const uint8_t* pen, uint8_t* page, int64_t n);
