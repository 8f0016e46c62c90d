// The ellipse shape of DrawEllipseArc, DrawEllipseChord, DrawEllipsePie and AddEllipsePath: an
// arc, chord or pie of an axis-parallel ellipse in user space. An ellipse with a radius of
// 1e-4 or less is filled as a thin line or a pixel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "IMG_ArcOutline.h"
#include "IMG_Shape.h"

struct IMG_EllipseShape {
    IMG_Shape head;
    IMG_ArcFigure figure;  // centre, radii, angles in degrees, kind
};
static_assert(offsetof(IMG_EllipseShape, figure) == 48 && sizeof(IMG_ArcFigure) == 28);
