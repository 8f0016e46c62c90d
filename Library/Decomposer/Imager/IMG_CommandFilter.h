// The command filter: one slot per drawing command of a page. Each filter handles a command
// or passes it to the same slot of its next filter; the last filter of a chain turns commands
// into page operations. Slots return 0 for success and -1 for failure.
#pragma once
#include <cstddef>
#include <cstdint>

#include "HB_Blocks.h"
#include "IMG_Matrix.h"

struct IMG_JobContext;
struct IMG_ImageRecord;
struct IMG_ImageMaskRecord;
struct IMG_LogFont;
struct IMG_CodeText;
struct IMG_DataGlyph;
struct IMG_HatchPattern;
struct IMG_MaskPattern;
struct IMG_RasterPattern;
struct CstColorConverter;

struct IMG_CommandFilter;
using IMG_Filter = IMG_CommandFilter*;

struct IMG_CommandFilter {
    int32_t (*Destroy)(IMG_Filter f);
    int32_t (*Flush)(IMG_Filter f);
    int32_t (*ShowPage)(IMG_Filter f, const HB_OutputLocation* location, const HB_RenderParameter* rndParameter);
    int32_t (*EndPage)(IMG_Filter f);
    int32_t (*SetColorParameter)(IMG_Filter f, CstColorConverter* colorParameter);
    int32_t (*DrawLine)(IMG_Filter f, uint16_t count, IMG_Point* points);
    int32_t (*DrawScanline)(IMG_Filter f, uint16_t count, IMG_Point* points, uint16_t* lengths);
    int32_t (*DrawRectangle)(IMG_Filter f, IMG_Point first, IMG_Point second, uint8_t inclusive);
    int32_t (*DrawRectangleSet)(IMG_Filter f, uint16_t nrect, uint16_t blocks, float startY, uint16_t* lines,
                                uint16_t* columns, float* height, float* x, float* width, int32_t owned);
    // kind 0 arc, 1 chord, 2 pie
    int32_t (*DrawEllipse)(IMG_Filter f, IMG_Point centre, float rx, float ry, float startAngle, float endAngle,
                           int32_t kind);
    int32_t (*DrawCircle)(IMG_Filter f, IMG_Point centre, float radius, float startAngle, float endAngle,
                          int32_t kind);
    // three control points per segment
    int32_t (*DrawBezier)(IMG_Filter f, IMG_Point start, IMG_Point* points, uint16_t segments);
    int32_t (*DrawRoundRectangle)(IMG_Filter f, IMG_Point first, IMG_Point second, float rx, float ry);
    int32_t (*DrawImageMask)(IMG_Filter f, IMG_ImageMaskRecord* record, const uint8_t* maskData);
    int32_t (*DrawImage)(IMG_Filter f, IMG_ImageRecord* record, const uint8_t* maskData, const uint8_t* paletteData,
                         const uint8_t* imageData, const char* dataFileName);
    int32_t (*DrawFont)(IMG_Filter f, IMG_Point position, const void* text);
    int32_t (*SetLogFont)(IMG_Filter f, IMG_LogFont* font);
    // position: x, y, in and out; rectangle: x0, y0, x1, y1
    int32_t (*DrawCodeFont)(IMG_Filter f, double* position, IMG_CodeText* text, uint16_t flags,
                            const double* rectangle);
    int32_t (*DrawDataFont)(IMG_Filter f, const double* position, IMG_DataGlyph* glyph);
    int32_t (*StartFontRegister)(IMG_Filter f, void* a0, void* a1, void* a2);
    int32_t (*EndFontRegister)(IMG_Filter f, void* a0, void* a1, void* a2);
    int32_t (*GetFontRegister)(IMG_Filter f, void** dataAddress, int32_t* numOfChar, int32_t value);
    int32_t (*InitPath)(IMG_Filter f);
    int32_t (*MovePoint)(IMG_Filter f, IMG_Point point);
    int32_t (*AddRectanglePath)(IMG_Filter f, IMG_Point farCorner);
    int32_t (*AddLinePath)(IMG_Filter f, IMG_Point* points, uint16_t count);
    int32_t (*AddEllipsePath)(IMG_Filter f, IMG_Point centre, float rx, float ry, float startAngle, float endAngle,
                              int32_t kind);
    int32_t (*AddCirclePath)(IMG_Filter f, IMG_Point centre, float radius, float startAngle, float endAngle,
                             int32_t kind);
    int32_t (*AddBezierPath)(IMG_Filter f, IMG_Point* points, uint16_t segments);
    int32_t (*AddRoundRectanglePath)(IMG_Filter f, IMG_Point first, IMG_Point second, float rx, float ry);
    int32_t (*ClosePath)(IMG_Filter f);
    int32_t (*DrawPath)(IMG_Filter f);
    int32_t (*InitClip)(IMG_Filter f);
    int32_t (*SetRectangleClip)(IMG_Filter f, int32_t clipMode, IMG_Point first, IMG_Point second);
    int32_t (*SetClipRegion)(IMG_Filter f, int32_t clipMode, uint16_t count, const float* rectangles);
    int32_t (*ClipPath)(IMG_Filter f, int32_t clipMode);
    int32_t (*OffsetClip)(IMG_Filter f, float dx, float dy);
    int32_t (*SaveClip)(IMG_Filter f);
    int32_t (*RestoreClip)(IMG_Filter f);
    int32_t (*StartClip)(IMG_Filter f);
    int32_t (*EndClip)(IMG_Filter f);
    // drawMethod 0 fill, 1 stroke, 2 both; colorSpaceMode 1 gray, 0 RGB
    int32_t (*SetSolidColor)(IMG_Filter f, int32_t drawMethod, int32_t colorSpaceMode, const uint8_t* colour);
    int32_t (*SetHatchPattern)(IMG_Filter f, int32_t drawMethod, IMG_HatchPattern* pattern);
    int32_t (*SetMaskPattern)(IMG_Filter f, int32_t drawMethod, IMG_MaskPattern* pattern, const uint8_t* bits);
    int32_t (*SetRasterPattern)(IMG_Filter f, int32_t drawMethod, IMG_RasterPattern* pattern, const uint8_t* bytes);
    int32_t (*SetDrawMode)(IMG_Filter f, int32_t drawMode);
    // kind 0: two-operand code 1..16; kind 1: three-operand code 0..255
    int32_t (*SetRopMode)(IMG_Filter f, int32_t kind, int32_t code);
    int32_t (*SetFillRule)(IMG_Filter f, int32_t fillRule);
    int32_t (*SetStrokeWidth)(IMG_Filter f, float width);
    int32_t (*SetCapStyle)(IMG_Filter f, int32_t cap);
    int32_t (*SetJoinStyle)(IMG_Filter f, int32_t join);
    int32_t (*SetMiterLimit)(IMG_Filter f, float limit);
    int32_t (*SetLineStyle)(IMG_Filter f, int32_t style, float dashOffset, uint16_t count, float* dashes);
    int32_t (*SetGraphicMode)(IMG_Filter f, uint8_t fill, uint8_t line);
    int32_t (*AdjustStroke)(IMG_Filter f, uint8_t flag);
    int32_t (*SetMatrix)(IMG_Filter f, const IMG_Matrix* matrix);
    int32_t (*StartFixedTag)(IMG_Filter f, int32_t tag);
    int32_t (*EndFixedTag)(IMG_Filter f);

    IMG_JobContext* context;
    IMG_CommandFilter* next;   // null for the last filter
    int32_t pageNumber;        // counted from 1
};
constexpr size_t IMG_FILTER_SLOTS = 58;
static_assert(offsetof(IMG_CommandFilter, context) == IMG_FILTER_SLOTS * sizeof(void*));

// Clears the head and sets context, next and the page number (page index + 1); -1 without a
// filter or context. The filter kind fills the slots afterwards.
int32_t IMG_CommandFilter_Init(IMG_CommandFilter* filter, IMG_JobContext* context, int32_t pageIndex,
                               IMG_CommandFilter* next);
// Destroys the filters behind this one; every Destroy slot calls it before freeing itself.
int32_t IMG_CommandFilter_DestroyNext(IMG_CommandFilter* filter);
// Flushes the filters behind this one (the last first), then this one; -1 at the first failure.
int32_t IMG_CommandFilter_FlushChain(IMG_CommandFilter* filter);
