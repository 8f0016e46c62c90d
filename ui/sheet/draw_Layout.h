// Where an overlay's text or frame goes on a page: the placement of one item or a grid of
// repetitions turned by an angle, the mapping of a point of placement n, and a frame's corners.
// The printer's overlay drawing and the overlay preview share it.
#pragma once
#include <cstdint>

#include "WinTypes.h"

struct DrawSize {
    float width;
    float height;
};

struct DrawPoint {
    float x;
    float y;
};

struct LayoutTransform {
    float a, b, c, d;  // cos, sin, -sin, cos
    float tx, ty;      // the first placement, device units
    float stepX, stepY;
    WORD cols, rows;   // 0, 0: placed once
};

// Placement codes: 0 tiles; else horizontal 0x100 left, 0x200 centre, 0x300 right and vertical
// 1 top, 2 middle, 3 bottom.
constexpr WORD kDrawTile = 0;
// Kind 2 (the ellipse frame) turns about the item's centre.
constexpr WORD kDrawTurnAboutCentre = 2;
constexpr LONG kDrawMostPlacements = 0x7FFFFFF;

// The number of placements (1 when placed once, 0 when a tile is smaller than one device unit),
// -1 for a missing argument.
LONG draw_LayoutTransform(const DrawSize* area, const DrawSize* item, SHORT angle, WORD kind, WORD position,
                          LayoutTransform* out);
// 0, or -1 for a missing argument or an index beyond the grid.
int draw_TransformPoints(const LayoutTransform* transform, const DrawPoint* point, LONG index, DrawPoint* out);
// Frame kinds.
constexpr WORD kDrawFrameNone = 0;
constexpr WORD kDrawFrameRectangle = 1;
constexpr WORD kDrawFrameEllipse = 2;
// The rectangle's four corners (x, y each) or the ellipse's left, top, right, bottom, inset by
// half the pen. 1, or 0 for another kind, a missing argument or an index beyond the grid.
int draw_FrameCorners(const LayoutTransform* transform, WORD frameKind, const DrawPoint* origin,
                      const DrawSize* box, LONG pen, LONG index, LONG out[8]);
// A coordinate truncated toward zero as GDI takes it; NaN gives 0 and values beyond 32 bits the
// nearest end, so that a wild area can not make the conversion undefined.
LONG draw_Truncate(float value);
