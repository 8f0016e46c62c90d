// Drawing objects: one drawing command turned into an object that draws itself into the
// display list. The terminator makes one per command and the page paints and destroys it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Matrix.h"

struct IMG_JobContext;
struct IMG_PageManagerInterface;
struct IMG_TagFilter;
struct IMG_GraphicsContext;
struct IMG_Path;
struct IMG_ImageRecord;
struct IMG_ImageMaskRecord;

// Geometric shapes. fill and stroke bracket the object with the tag filter; the fill body
// draws without bracket; to-path appends the outline to a path (transform 1 maps its points
// by the graphics context's ctm). All return 0 or -1.
struct IMG_Shape {
    int32_t (*destroy)(IMG_Shape* shape);
    int32_t (*fill)(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter,
                    IMG_GraphicsContext* gc);
    int32_t (*fillBody)(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_GraphicsContext* gc);
    int32_t (*stroke)(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter,
                      IMG_GraphicsContext* gc);
    int32_t (*toPath)(IMG_Shape* shape, IMG_Path* path, IMG_GraphicsContext* gc, int32_t transform);
    IMG_JobContext* context;
};
static_assert(offsetof(IMG_Shape, context) == 5 * sizeof(void*));

// Images, image masks and glyph bitmaps: drawn with the fill brush under the ctm.
struct IMG_BitmapShape {
    int32_t (*destroy)(IMG_BitmapShape* shape);
    int32_t (*draw)(IMG_BitmapShape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter,
                    const IMG_Matrix* ctm);
    IMG_JobContext* context;
};

// The shapes of the other drawing commands; null when the shape cannot be made. Arrays
// handed over belong to the shape once it exists (the rectangle set's only with owned set).
[[nodiscard]] IMG_Shape* IMG_LineShape_New(IMG_JobContext* context, uint16_t count, IMG_Point* points);
[[nodiscard]] IMG_Shape* IMG_ScanlineSetShape_New(IMG_JobContext* context, uint16_t count, IMG_Point* points,
                                                  uint16_t* lengths);
[[nodiscard]] IMG_Shape* IMG_RectangleSetShape_New(IMG_JobContext* context, uint16_t nrect, uint16_t blocks,
                                                   float startY, uint16_t* lines, uint16_t* columns, float* height,
                                                   float* x, float* width, int32_t owned);
// kind 0 arc, 1 chord, 2 pie; angles in degrees
[[nodiscard]] IMG_Shape* IMG_EllipseShape_New(IMG_JobContext* context, float rx, float ry, IMG_Point centre,
                                              float startAngle, float endAngle, int32_t kind);
[[nodiscard]] IMG_Shape* IMG_CircleShape_New(IMG_JobContext* context, float radius, IMG_Point centre,
                                             float startAngle, float endAngle, int32_t kind);
// start null: the curve continues from the path's current point
[[nodiscard]] IMG_Shape* IMG_BezierShape_New(IMG_JobContext* context, uint16_t segments, const IMG_Point* start,
                                             IMG_Point* points);
[[nodiscard]] IMG_Shape* IMG_RoundRectangleShape_New(IMG_JobContext* context, IMG_Point first, IMG_Point second,
                                                     float rx, float ry);
[[nodiscard]] IMG_BitmapShape* IMG_ImageMaskShape_New(IMG_JobContext* context, const IMG_ImageMaskRecord* record,
                                                      const uint8_t* bits);
[[nodiscard]] IMG_BitmapShape* IMG_ImageShape_New(IMG_JobContext* context, const IMG_ImageRecord* record,
                                                  const uint8_t* palette, const uint8_t* data,
                                                  const char* dataFileName);
[[nodiscard]] IMG_BitmapShape* IMG_FontShape_New(IMG_JobContext* context, IMG_Point position, const void* glyph);
