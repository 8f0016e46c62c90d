// The circle shape of DrawCircleArc, DrawCirclePie and AddCirclePath, and the stroker's round
// pen: an arc, chord or pie of a circle, or the whole circle when it runs from exactly 0 to
// exactly 360 degrees. Its own path storage holds the flattened whole circle; the fill body
// keeps the left half of it about the origin, so a pen re-centred at every vertex of a stroke
// flattens once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_Shape.h"

struct IMG_PathStorage;

struct IMG_CircleShape {
    IMG_Shape head;
    IMG_Point centre;
    float radius;
    float startAngle;  // degrees
    float endAngle;
    int32_t kind;      // 0 arc, 1 chord, 2 pie
    IMG_PathStorage* storage;
    int32_t outlineCached;  // the storage holds the fill body's half outline of this radius
};
static_assert(offsetof(IMG_CircleShape, centre) == 48 && offsetof(IMG_CircleShape, storage) == 72 &&
              offsetof(IMG_CircleShape, outlineCached) == 80);

// The outline as one closed subpath of its own (the stroker's round joins and caps): nothing
// for a radius of 1e-4 or less. 0 or -1.
int32_t IMG_CircleShape_ToPath(IMG_Shape* circle, IMG_Path* path, IMG_GraphicsContext* gc, int32_t transform);
