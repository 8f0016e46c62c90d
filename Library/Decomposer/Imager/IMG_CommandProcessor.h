// The command processor: the per-page front of the drawing pipeline. It builds the page and
// its filter chain, converts the callers' arrays into the forms the chain takes (scratch
// buffers from the list heap, which belong to the chain once handed on) and calls the head
// filter. It remembers the draw mode and raster operation that its conversions need.
// Every operation returns 0 or the chain's result, or -1.
#pragma once
#include <cstdint>

#include "HB_Api.h"
#include "IMG_CommandFilter.h"

struct IMG_Job;
struct IMG_Page;

struct IMG_CommandProcessor {
    IMG_JobContext* context;
    int32_t ropKind;     // 0 two-operand code 1..16, 1 three-operand code 0..255
    int32_t ropCode;
    int32_t drawMode;    // 0 fill, 1 stroke, 2 fill and stroke
    IMG_CommandFilter* head;
    IMG_Page* page;
};

constexpr int32_t IMG_DRAW_MODE_FILL = 0;
constexpr int32_t IMG_DRAW_MODE_STROKE = 1;

// Builds the page and the chain; the filters print page index + 1 as their page number.
[[nodiscard]] IMG_CommandProcessor* IMG_CommandProcessor_Create(IMG_JobContext* context, IMG_Job* job,
                                                                uint16_t width, uint16_t height, int32_t colourFlag);
// Takes the chain down, then the page; on -1 the processor stays allocated.
int32_t IMG_CommandProcessor_Destroy(IMG_CommandProcessor* processor);

// The plain copy: (0, 13) or (1, 204).
bool IMG_CommandProcessor_IsCopyRop(const IMG_CommandProcessor* processor);
// Five points, closed, axis-parallel, first edge horizontal or vertical.
bool IMG_CommandProcessor_IsRectangle(uint32_t count, const HB_ShortPoint* points);

// Forwarders: the slot of the same name on the head filter.
int32_t IMG_CommandProcessor_ShowPage(IMG_CommandProcessor* processor, const HB_OutputLocation* location,
                                      const HB_RenderParameter* rndParameter);
int32_t IMG_CommandProcessor_EndPage(IMG_CommandProcessor* processor);
int32_t IMG_CommandProcessor_SetColorParameter(IMG_CommandProcessor* processor, CstColorConverter* colorParameter);
int32_t IMG_CommandProcessor_DrawRectangle(IMG_CommandProcessor* processor, IMG_Point first, IMG_Point second,
                                           uint8_t inclusive);
int32_t IMG_CommandProcessor_DrawRectangleSet(IMG_CommandProcessor* processor, uint16_t nrect, uint16_t blocks,
                                              float startY, uint16_t* lines, uint16_t* columns, float* height,
                                              float* x, float* width);
int32_t IMG_CommandProcessor_DrawEllipse(IMG_CommandProcessor* processor, IMG_Point centre, float rx, float ry,
                                         float startAngle, float endAngle, int32_t kind);
int32_t IMG_CommandProcessor_DrawCircle(IMG_CommandProcessor* processor, IMG_Point centre, float radius,
                                        float startAngle, float endAngle, int32_t kind);
int32_t IMG_CommandProcessor_DrawRoundRectangle(IMG_CommandProcessor* processor, IMG_Point first, IMG_Point second,
                                                float rx, float ry);
int32_t IMG_CommandProcessor_DrawFont(IMG_CommandProcessor* processor, IMG_Point position, const void* text);
int32_t IMG_CommandProcessor_SetLogFont(IMG_CommandProcessor* processor, IMG_LogFont* font);
int32_t IMG_CommandProcessor_DrawCodeFont(IMG_CommandProcessor* processor, double* position, IMG_CodeText* text,
                                          uint16_t flags, const double* rectangle);
int32_t IMG_CommandProcessor_DrawDataFont(IMG_CommandProcessor* processor, const double* position,
                                          IMG_DataGlyph* glyph);
int32_t IMG_CommandProcessor_StartFontRegister(IMG_CommandProcessor* processor, void* a0, void* a1, void* a2);
int32_t IMG_CommandProcessor_EndFontRegister(IMG_CommandProcessor* processor, void* a0, void* a1, void* a2);
int32_t IMG_CommandProcessor_GetFontRegister(IMG_CommandProcessor* processor, void** dataAddress,
                                             int32_t* numOfChar, int32_t value);
int32_t IMG_CommandProcessor_InitPath(IMG_CommandProcessor* processor);
int32_t IMG_CommandProcessor_MovePoint(IMG_CommandProcessor* processor, IMG_Point point);
int32_t IMG_CommandProcessor_AddRectanglePath(IMG_CommandProcessor* processor, IMG_Point farCorner);
int32_t IMG_CommandProcessor_AddEllipsePath(IMG_CommandProcessor* processor, IMG_Point centre, float rx, float ry,
                                            float startAngle, float endAngle, int32_t kind);
int32_t IMG_CommandProcessor_AddRoundRectanglePath(IMG_CommandProcessor* processor, IMG_Point first,
                                                   IMG_Point second, float rx, float ry);
int32_t IMG_CommandProcessor_ClosePath(IMG_CommandProcessor* processor);
int32_t IMG_CommandProcessor_DrawPath(IMG_CommandProcessor* processor);
int32_t IMG_CommandProcessor_InitClip(IMG_CommandProcessor* processor);
int32_t IMG_CommandProcessor_SetRectangleClip(IMG_CommandProcessor* processor, int32_t clipMode, IMG_Point first,
                                              IMG_Point second);
int32_t IMG_CommandProcessor_SetClipRegion(IMG_CommandProcessor* processor, int32_t clipMode, uint16_t count,
                                           const float* rectangles);
int32_t IMG_CommandProcessor_ClipPath(IMG_CommandProcessor* processor, int32_t clipMode);
int32_t IMG_CommandProcessor_OffsetClip(IMG_CommandProcessor* processor, float dx, float dy);
int32_t IMG_CommandProcessor_SaveClip(IMG_CommandProcessor* processor);
int32_t IMG_CommandProcessor_RestoreClip(IMG_CommandProcessor* processor);
int32_t IMG_CommandProcessor_SetSolidColor(IMG_CommandProcessor* processor, int32_t drawMethod,
                                           int32_t colorSpaceMode, const uint8_t* colour);
int32_t IMG_CommandProcessor_SetHatchPattern(IMG_CommandProcessor* processor, int32_t drawMethod,
                                             IMG_HatchPattern* pattern);
int32_t IMG_CommandProcessor_SetMaskPattern(IMG_CommandProcessor* processor, int32_t drawMethod,
                                            IMG_MaskPattern* pattern, const uint8_t* bits);
int32_t IMG_CommandProcessor_SetRasterPattern(IMG_CommandProcessor* processor, int32_t drawMethod,
                                              IMG_RasterPattern* pattern, const uint8_t* bytes);
// These two keep the value even when the chain fails.
int32_t IMG_CommandProcessor_SetDrawMode(IMG_CommandProcessor* processor, int32_t drawMode);
int32_t IMG_CommandProcessor_SetRopMode(IMG_CommandProcessor* processor, int32_t kind, int32_t code);
int32_t IMG_CommandProcessor_SetFillRule(IMG_CommandProcessor* processor, int32_t fillRule);
int32_t IMG_CommandProcessor_SetStrokeWidth(IMG_CommandProcessor* processor, float width);
int32_t IMG_CommandProcessor_SetCapStyle(IMG_CommandProcessor* processor, int32_t cap);
int32_t IMG_CommandProcessor_SetJoinStyle(IMG_CommandProcessor* processor, int32_t join);
int32_t IMG_CommandProcessor_SetMiterLimit(IMG_CommandProcessor* processor, float limit);
int32_t IMG_CommandProcessor_SetGraphicMode(IMG_CommandProcessor* processor, uint8_t fill, uint8_t line);
int32_t IMG_CommandProcessor_AdjustStroke(IMG_CommandProcessor* processor, uint8_t flag);
int32_t IMG_CommandProcessor_SetMatrix(IMG_CommandProcessor* processor, const IMG_Matrix* matrix);

// Conversions. Counts are numbers of points (DrawLine: the HB segment count plus one) or of
// Bezier segments (three control points each).
int32_t IMG_CommandProcessor_DrawLine(IMG_CommandProcessor* processor, uint16_t count, const HB_ShortPoint* points);
int32_t IMG_CommandProcessor_DrawScanline(IMG_CommandProcessor* processor, uint16_t count,
                                          const HB_ShortPoint* points, const uint16_t* lengths);
int32_t IMG_CommandProcessor_DrawBezier(IMG_CommandProcessor* processor, IMG_Point start,
                                        const HB_FloatPoint* points, uint16_t segments);
int32_t IMG_CommandProcessor_AddBezierPath(IMG_CommandProcessor* processor, const HB_FloatPoint* points,
                                           uint16_t segments);
int32_t IMG_CommandProcessor_AddLinePath(IMG_CommandProcessor* processor, const HB_FloatPoint* points,
                                         uint16_t count);
int32_t IMG_CommandProcessor_SetLineStyle(IMG_CommandProcessor* processor, int32_t style, float dashOffset,
                                          uint16_t count, const float* dashes);
int32_t IMG_CommandProcessor_DrawImage(IMG_CommandProcessor* processor, IMG_ImageRecord* record,
                                       const uint8_t* maskData, const uint8_t* paletteData, const uint8_t* imageData,
                                       const char* dataFileName);
int32_t IMG_CommandProcessor_DrawImageMask(IMG_CommandProcessor* processor, IMG_ImageMaskRecord* record,
                                           const uint8_t* maskData);
