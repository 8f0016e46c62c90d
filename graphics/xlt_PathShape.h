// What a path is before it is drawn: a closed axis-aligned rectangle, a dot, a plain pen, a
// rectangle cut by a rectangle clip; and rectangles put in order.
#pragma once
#include <algorithm>

#include "DdiClip.h"

// The pen tests' two questions: may a rectangle, or an ellipse, be drawn as that shape.
constexpr int kPenForRectangle = 2;
constexpr int kPenForEllipse = 1;

// Four points, no curves, closed; edges horizontal, vertical, horizontal, vertical. Inline, as
// the path's first record below: every path filled asks them.
[[nodiscard]] inline bool xlt_IsClosedRect(const PATHDATA& d)
{
    if (d.count != 4 || d.pptfx == nullptr || (d.flags & PD_BEZIERS) != 0 || (d.flags & PD_CLOSEFIGURE) == 0)
        return false;
    const POINTFIX* p = d.pptfx;
    return p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
}
// A closed rectangle whose opposite corners p1 and p3 meet.
[[nodiscard]] bool xlt_IsDotRect(const PATHDATA& record);
// No dashes of the caller's; geometric lines never for an ellipse, for a rectangle only without
// a transform at work.
[[nodiscard]] bool xlt_IsPlainPen(const LINEATTRS* line, XFORMOBJ* xform, int question);
// The clip is one rectangle that does not hold bounds (pixels), and the path is one closed
// rectangle.
[[nodiscard]] bool xlt_RectClipCutsPath(const CLIPOBJ* clip, const RECTL& bounds, PATHOBJ* path);
// The path's first record and whether it is the only one (false for an empty path).
[[nodiscard]] inline bool xlt_FirstRecord(PATHOBJ* path, PATHDATA* first, bool* only)
{
    *first = PATHDATA{};
    *only = false;
    if (path == nullptr)
        return false;
    PATHOBJ_vEnumStart(path);
    const BOOL more = PATHOBJ_bEnum(path, first);
    *only = more == FALSE;
    return first->count != 0;
}
// left/right and top/bottom each in order (inline: every rectangle drawn asks it).
inline void xlt_MakeRect(RECTL* out, LONG x1, LONG y1, LONG x2, LONG y2)
{
    if (out != nullptr)
        *out = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}
