// The stroker's pens: a wide line between two device points and a convex polygon of up to
// four points. Each is made once per stroke and has its ends, width or points overwritten
// before every piece; both carry the shape slots, of which the stroker uses the fill body
// (device space) and the to-path.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Shape.h"

// fill and stroke do nothing; the fill body draws the line of the width from p0 to p1 as
// rectangles, spans and trapezoids; to-path adds its four corners as a closed subpath.
struct IMG_WideLineShape {
    IMG_Shape head;
    float width;
    IMG_Point p0;
    IMG_Point p1;
    int32_t widen;  // trapezoids grow by 0.05 on each side so that neighbouring pieces meet
};
static_assert(offsetof(IMG_WideLineShape, width) == 48 && offsetof(IMG_WideLineShape, widen) == 68);

// fill maps the points by the ctm in place, then fills like the fill body, which scan-converts
// the convex polygon in device space; to-path adds the points untransformed as one closed
// subpath (-1 for fewer than 2 points); stroke does nothing.
struct IMG_PolygonShape {
    IMG_Shape head;
    int32_t count;  // 3 or 4 in use
    IMG_Point points[4];
    int32_t widen;
};
static_assert(offsetof(IMG_PolygonShape, count) == 48 && offsetof(IMG_PolygonShape, widen) == 84);

// Null when the memory manager is short; the widen flag starts at 1.
[[nodiscard]] IMG_WideLineShape* IMG_WideLineShape_New(IMG_JobContext* context, float width, IMG_Point p0,
                                                       IMG_Point p1);
[[nodiscard]] IMG_PolygonShape* IMG_PolygonShape_New(IMG_JobContext* context, int32_t count);
