/*
 * Answers questions about a path, a pen and a clip from their flags and coordinates alone, drawing
 * nothing.
 */
#include "xlt_PathShape.h"

#include <algorithm>

bool xlt_IsDotRect(const PATHDATA& d)
{
    // In a closed axis-aligned rectangle, equal corners 1 and 3 force all four points onto one
    // spot.
    return d.count >= 4 && d.pptfx != nullptr && d.pptfx[1].x == d.pptfx[3].x && d.pptfx[1].y == d.pptfx[3].y;
}

bool xlt_IsPlainPen(const LINEATTRS* line, XFORMOBJ* xform, int question)
{
    if (line == nullptr || (line->pstyle != nullptr && line->cstyle != 0))
        return false;
    if ((line->fl & LA_GEOMETRIC) == 0)
        return true;
    return question == kPenForRectangle && XFORMOBJ_iGetXform(xform, nullptr) == GX_IDENTITY;
}

bool xlt_RectClipCutsPath(const CLIPOBJ* clip, const RECTL& bounds, PATHOBJ* path)
{
    if (clip == nullptr || clip->iDComplexity != DC_RECT)
        return false;
    const RECTL& c = clip->rclBounds;
    // Shared edges count as held: bounds 0..100 in a clip 0..100 are not cut.
    if (bounds.left >= c.left && bounds.top >= c.top && bounds.right <= c.right && bounds.bottom <= c.bottom)
        return false;
    PATHDATA first{};
    bool only = false;
    return xlt_FirstRecord(path, &first, &only) && only && xlt_IsClosedRect(first);
}
