#include "xlt_PathShape.h"

#include <algorithm>

bool xlt_IsClosedRect(const PATHDATA& d)
{
    if (d.count != 4 || d.pptfx == nullptr || (d.flags & PD_BEZIERS) != 0 || (d.flags & PD_CLOSEFIGURE) == 0)
        return false;
    const POINTFIX* p = d.pptfx;
    return p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
}

bool xlt_IsDotRect(const PATHDATA& d)
{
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

bool xlt_FirstRecord(PATHOBJ* path, PATHDATA* first, bool* only)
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

bool xlt_RectClipCutsPath(const CLIPOBJ* clip, const RECTL& bounds, PATHOBJ* path)
{
    if (clip == nullptr || clip->iDComplexity != DC_RECT)
        return false;
    const RECTL& c = clip->rclBounds;
    if (bounds.left >= c.left && bounds.top >= c.top && bounds.right <= c.right && bounds.bottom <= c.bottom)
        return false;
    PATHDATA first{};
    bool only = false;
    return xlt_FirstRecord(path, &first, &only) && only && xlt_IsClosedRect(first);
}
