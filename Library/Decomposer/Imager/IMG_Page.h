// The page: the graphics context, the fill and stroke brushes, the current path and the tag
// filter of the page being drawn. It receives every command that leaves the filter chain and
// has the drawing objects paint themselves into the display list through the page-manager
// interface. The command processor creates it with the page and destroys it after the chain.
// Every operation returns 0 or -1, and -1 when the page, its context or its job is missing;
// values outside their ranges fail and change nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_GraphicsContext.h"

struct IMG_JobContext;
struct IMG_Job;
struct IMG_Brush;
struct IMG_Path;
struct IMG_Shape;
struct IMG_BitmapShape;
struct IMG_TagFilter;
struct IMG_LogFont;
struct IMG_CodeText;
struct IMG_DataGlyph;
struct IMG_HatchPattern;
struct IMG_MaskPattern;
struct IMG_RasterPattern;
struct CstColorConverter;

struct IMG_Page {
    IMG_JobContext* context;
    IMG_Job* job;
    CstColorConverter* colorParameter;  // the first one the page is given
    IMG_GraphicsContext graphicsContext;
    IMG_Brush* currentFillBrush;        // owned; one brush may hold both roles
    IMG_Brush* currentStrokeBrush;
    IMG_Path* currentPath;              // owned; null when there is none
    uint16_t patternId;                 // the last id given to a pattern
    IMG_TagFilter* tagFilter;           // owned
};
static_assert(offsetof(IMG_Page, graphicsContext) == 24 && offsetof(IMG_Page, currentFillBrush) == 112 &&
              offsetof(IMG_Page, patternId) == 136 && sizeof(IMG_Page) == 152);

// Draw methods of the brush calls.
constexpr int32_t IMG_METHOD_FILL = 0;
constexpr int32_t IMG_METHOD_STROKE = 1;
constexpr int32_t IMG_METHOD_BOTH = 2;

// Null without a context, for a width or height of 0 or a colour flag other than 0 or 1, or
// when the page or its tag filter cannot be made.
[[nodiscard]] IMG_Page* IMG_Page_New(IMG_JobContext* context, IMG_Job* job, uint16_t width, uint16_t height,
                                     int32_t colourFlag);
// -1 at the first part that cannot be taken down; the page then stays allocated.
int32_t IMG_Page_Destroy(IMG_Page* page);
int32_t IMG_Page_ShowPage(IMG_Page* page);
int32_t IMG_Page_EndPage(IMG_Page* page);
// Kept only when none is kept yet.
int32_t IMG_Page_SetColorParameter(IMG_Page* page, CstColorConverter* colorParameter);
CstColorConverter* IMG_Page_GetColorParameter(const IMG_Page* page);

// ---- Attributes
int32_t IMG_Page_SetDrawMode(IMG_Page* page, int32_t mode);
int32_t IMG_Page_SetFillRule(IMG_Page* page, int32_t rule);
int32_t IMG_Page_SetCapStyle(IMG_Page* page, int32_t cap);
int32_t IMG_Page_SetJoinStyle(IMG_Page* page, int32_t join);
int32_t IMG_Page_SetStrokeWidth(IMG_Page* page, float width);
int32_t IMG_Page_SetMiterLimit(IMG_Page* page, float limit);
// The page takes the dash array (from the memory manager) whatever it answers.
int32_t IMG_Page_SetLineStyle(IMG_Page* page, int32_t style, float dashOffset, uint16_t count, float* dashes);
int32_t IMG_Page_SetGraphicMode(IMG_Page* page, uint8_t thinFill, uint8_t thinLine);
int32_t IMG_Page_AdjustStroke(IMG_Page* page, uint8_t strokeAdjust);
int32_t IMG_Page_SetRopMode(IMG_Page* page, int32_t kind, int32_t value);
// Also tells the interface the one-pixel offset of each device axis the matrix reverses.
int32_t IMG_Page_SetMatrix(IMG_Page* page, const IMG_Matrix* matrix);
int32_t IMG_Page_IsCopyRop(const IMG_Page* page, uint8_t* out);

// ---- Brushes
int32_t IMG_Page_SetSolidColor(IMG_Page* page, int32_t drawMethod, int32_t colorSpaceMode, const uint8_t* colour);
// The patterns take the page's next id into their record.
int32_t IMG_Page_SetHatchPattern(IMG_Page* page, int32_t drawMethod, IMG_HatchPattern* pattern);
int32_t IMG_Page_SetMaskPattern(IMG_Page* page, int32_t drawMethod, IMG_MaskPattern* pattern, const uint8_t* bits);
int32_t IMG_Page_SetRasterPattern(IMG_Page* page, int32_t drawMethod, IMG_RasterPattern* pattern,
                                  const uint8_t* bytes);
// Installs the brush for fill, stroke or both and realises it; a brush that cannot be
// installed is destroyed.
int32_t IMG_Page_SetBrush(IMG_Page* page, IMG_Brush* brush, int32_t drawMethod);
// The pattern cell's device matrix: output over pattern resolution, turned as the job's
// pattern mode follows the ctm, terms rounded to whole numbers.
int32_t IMG_Page_GetBrushMatrix(const IMG_Page* page, IMG_Matrix* out);

// ---- The current path; points are user points, stored through the ctm.
int32_t IMG_Page_InitPath(IMG_Page* page);
int32_t IMG_Page_MovePoint(IMG_Page* page, IMG_Point point);
int32_t IMG_Page_AddLinePath(IMG_Page* page, const IMG_Point* points, uint16_t count);
// From the current point to the far corner, not closed; the current point ends below it.
int32_t IMG_Page_AddRectanglePath(IMG_Page* page, IMG_Point farCorner);
// Appends the shape's outline and destroys the shape.
int32_t IMG_Page_AddShapePath(IMG_Page* page, IMG_Shape* shape);
int32_t IMG_Page_ClosePath(IMG_Page* page);
int32_t IMG_Page_GetCurrentPoint(const IMG_Page* page, IMG_Point* out);
// Paints the current path by the draw mode and drops it; without one, 0.
int32_t IMG_Page_PaintPath(IMG_Page* page);

// ---- Clips; clip modes 1..5.
int32_t IMG_Page_InitClip(IMG_Page* page);
int32_t IMG_Page_SaveClip(IMG_Page* page);
int32_t IMG_Page_RestoreClip(IMG_Page* page);
int32_t IMG_Page_StartClip(IMG_Page* page);
int32_t IMG_Page_EndClip(IMG_Page* page);
int32_t IMG_Page_OffsetClip(IMG_Page* page, float dx, float dy);
int32_t IMG_Page_SetRectangleClip(IMG_Page* page, int32_t clipMode, IMG_Point first, IMG_Point second);
// count floats, four a rectangle (x0, y0, x1, y1).
int32_t IMG_Page_SetClipRegion(IMG_Page* page, int32_t clipMode, uint16_t count, const float* rectangles);
// Makes the current path the clip and drops it; without one, 0.
int32_t IMG_Page_ClipPath(IMG_Page* page, int32_t clipMode);

// ---- Text, through the interface's font slots.
int32_t IMG_Page_SetLogFont(IMG_Page* page, IMG_LogFont* font);
int32_t IMG_Page_DrawCodeFont(IMG_Page* page, double* position, IMG_CodeText* text, uint16_t flags,
                              const double* rectangle);
int32_t IMG_Page_DrawDataFont(IMG_Page* page, const double* position, IMG_DataGlyph* glyph);
int32_t IMG_Page_StartFixedTag(IMG_Page* page, int32_t tag);
int32_t IMG_Page_EndFixedTag(IMG_Page* page);

// ---- Drawing objects; both always destroy the shape.
int32_t IMG_Page_PaintShape(IMG_Page* page, IMG_Shape* shape);
int32_t IMG_Page_DrawBitmapShape(IMG_Page* page, IMG_BitmapShape* shape);
