/*
 * Draws stroked and filled paths through the PDEV's graphics-state filter. The three entry points
 * check their pointers and pass on to xlt_PathCore, which flushes waiting images, classifies the
 * path, sets the clip and then the line, brush and fill attributes, and last calls the drawing
 * routine for that kind. A PathCall carries the shared arguments and the bounds to those routines.
 * Coordinates stay in 28.4 fixed point for rectangles and become float pixels for ellipses. The
 * filter's setters answer 0 for success, the routines here 1.
 */
#include "xlt_Path.h"

#include <algorithm>
#include <limits>

#include "LastError.h"
#include "gsf_Filter.h"
#include "pdev_Job.h"
#include "pdev_State.h"
#include "xlt_Brush.h"
#include "xlt_Clip.h"
#include "xlt_LineAttrs.h"
#include "xlt_PathEmit.h"
#include "xlt_PathShape.h"
#include "xlt_Services.h"
#include "xlt_Wide.h"

namespace {

constexpr LONG kMethodStroke = 1;
constexpr LONG kMethodFill = 2;
constexpr LONG kFillAlternate = 1;
constexpr LONG kFillWinding = 2;

bool strokes(LONG mode)
{
    return mode == kPathStroke || mode == kPathStrokeAndFill;
}

bool fills(LONG mode)
{
    return mode == kPathFill || mode == kPathStrokeAndFill;
}

// The arguments the drawing routines share. A plain fill leaves xform null; bounds is filled in
// after classify has run, and cuttingClip stays null unless drawRectangle has to do the clipping.
struct PathCall {
    PdevState* pdev;
    PATHOBJ* path;
    XFORMOBJ* xform;
    LONG mode;
    RECTFX bounds;
    const CLIPOBJ* cuttingClip; // a rectangle clip that cuts a filled rectangle, sent as no clip
};

PathKind classify(const PathCall& call, const LINEATTRS* line, PATHDATA* first)
{
    const bool fillOnly = call.mode == kPathFill;
    // With fillOnly the pen test is skipped, which matters because a fill has no line or xform. An
    // ellipse whose pen is not plain goes on to the tests below. On this return first is not
    // filled in, so callers may read it for a Rectangle only.
    if ((call.path->fl & PO_ELLIPSE) != 0 && (fillOnly || xlt_IsPlainPen(line, call.xform, kPenForEllipse)))
        return PathKind::Ellipse;
    bool only = false;
    if (xlt_FirstRecord(call.path, first, &only) && only && xlt_IsClosedRect(*first) &&
        (fillOnly || xlt_IsPlainPen(line, call.xform, kPenForRectangle)))
        return PathKind::Rectangle;
    return PathKind::Path;
}

// The bounds of a closed axis-aligned rectangle of four corners.
RECTFX rectBounds(const PATHDATA& rect)
{
    const POINTFIX* p = rect.pptfx;
    return {std::min(p[0].x, p[1].x), std::min(p[0].y, p[2].y), std::max(p[0].x, p[1].x), std::max(p[0].y, p[2].y)};
}

RECTFX engineBounds(PATHOBJ* path)
{
    RECTFX bounds{};
    PATHOBJ_vGetBounds(path, &bounds);
    return bounds;
}

int drawEllipse(const PathCall& call)
{
    GraphicsStateFilter* filter = call.pdev->drawing.filter;
    const RECTFX& b = call.bounds;
    // Bounds of 160 to 480 give left 10 and rx 10, so the centre lies at 20 pixels.
    const float left = static_cast<float>(b.xLeft) / 16.0f;
    const float top = static_cast<float>(b.yTop) / 16.0f;
    const float rx = (static_cast<float>(b.xRight) / 16.0f - left) / 2.0f;
    const float ry = (static_cast<float>(b.yBottom) / 16.0f - top) / 2.0f;
    if (gsf_SetDrawMode(filter, call.mode) != 0)
        return 0;
    if (rx > 0.0f && ry > 0.0f)
        return gsf_DrawEllipseArc(filter, left + rx, top + ry, rx, ry, 0.0f, 360.0f) == 0 ? 1 : 0;
    // An ellipse with no width or no height cannot be drawn as an arc; its bounds go out as a flat
    // rectangle, in 28.4 units and not in pixels.
    const RECTL r{b.xLeft, b.yTop, b.xRight, b.yBottom};
    return gsf_DrawRectangleFixed(filter, &r) == 0 ? 1 : 0;
}

constexpr LONG kFixMax = std::numeric_limits<LONG>::max();

// A clip may reach beyond the device space.
LONG toFix(LONG pixels)
{
    // Widened first: 2^27 pixels times 16 is 2^31, one more than a LONG holds.
    return xlt_ToLong(int64_t{pixels} * 16);
}

int drawRectangle(const PathCall& call, const PATHDATA& first)
{
    const POINTFIX* p = first.pptfx;
    RECTL r{};
    xlt_MakeRect(&r, p[3].x, p[1].y, p[1].x, p[3].y);
    // Must come before the cut by the clip, where a rectangle still of zero size would count as
    // outside and be dropped. A dot at 160 becomes 160 to 161, a sixteenth of a pixel; a rectangle
    // flat in one direction only is left as it is.
    if (r.left == r.right && r.top == r.bottom) {
        // A dot at the far edge of the device space grows inwards.
        if (r.right < kFixMax)
            ++r.right;
        else
            --r.left;
        if (r.bottom < kFixMax)
            ++r.bottom;
        else
            --r.top;
    }
    // This clip was not sent to the filter, so the rectangle is cut here. Clip bounds are whole
    // pixels: a left edge of 10 becomes 160 before it is compared.
    if (call.cuttingClip != nullptr) {
        const RECTL& c = call.cuttingClip->rclBounds;
        r = {std::max(r.left, toFix(c.left)), std::max(r.top, toFix(c.top)), std::min(r.right, toFix(c.right)),
             std::min(r.bottom, toFix(c.bottom))};
        // Nothing of the rectangle is inside the clip.
        if (r.left >= r.right || r.top >= r.bottom)
            return 1;
    }
    GraphicsStateFilter* filter = call.pdev->drawing.filter;
    return gsf_SetDrawMode(filter, call.mode) == 0 && gsf_DrawRectangleFixed(filter, &r) == 0 ? 1 : 0;
}

// A geometric pen's shape is in world units: while it strokes, the world transform goes before
// the page's axis. The points are in the path already, placed under the page's axis.
int strokeUnderWorld(const PathCall& call, const LINEATTRS* line)
{
    GraphicsStateFilter* filter = call.pdev->drawing.filter;
    float saved[6] = {};
    bool turned = false;
    if ((line->fl & LA_GEOMETRIC) != 0) {
        XFORML t{};
        const ULONG kind = XFORMOBJ_iGetXform(call.xform, &t);
        if (kind != GX_IDENTITY) {
            if (gsf_GetState(filter, saved) != 0)
                return 0;
            // For a pure scale only the two factors are taken. A pen 3 wide under a scale of 2
            // thus strokes 6 wide before the page's axis applies.
            const ImpMatrix world = kind == GX_SCALE ? ImpMatrix{t.eM11, 0, 0, t.eM22, 0, 0}
                                                     : ImpMatrix{t.eM11, t.eM12, t.eM21, t.eM22, t.eDx, t.eDy};
            const ImpMatrix axis{saved[0], saved[1], saved[2], saved[3], saved[4], saved[5]};
            if (pdev_SetAxis(call.pdev, imp_Compose(world, axis)) != 0)
                return 0;
            turned = true;
        }
    }
    const bool drawn = gsf_SetDrawMode(filter, call.mode) == 0 && gsf_DrawPath(filter) == 0;
    // Runs even when the drawing failed, since later drawing relies on the page's own axis being
    // back in place.
    const bool restored =
        !turned || pdev_SetAxis(call.pdev, ImpMatrix{saved[0], saved[1], saved[2], saved[3], saved[4], saved[5]}) == 0;
    return drawn && restored ? 1 : 0;
}

int drawPath(const PathCall& call, const LINEATTRS* line)
{
    GraphicsStateFilter* filter = call.pdev->drawing.filter;
    // The points must be emitted before strokeUnderWorld changes the axis, or the world transform
    // would apply to them too. A fill has no pen and skips that step.
    const bool drawn = xlt_EmitPath(filter, call.path, nullptr, 0, nullptr) == 1 &&
                       (call.mode == kPathFill ? gsf_SetDrawMode(filter, kPathFill) == 0 && gsf_DrawPath(filter) == 0
                                               : strokeUnderWorld(call, line) == 1);
    return drawn ? 1 : xlt_DropPath(filter);
}

bool missing(const void* a, const void* b)
{
    if (a != nullptr && b != nullptr)
        return false;
    SetLastError(ERROR_INVALID_PARAMETER);
    return true;
}

bool strokeArgumentsMissing(SURFOBJ* surface, PATHOBJ* path, LINEATTRS* line, XFORMOBJ* xform)
{
    if (missing(surface, path) || missing(line, line))
        return true;
    // Only a geometric pen needs the transform. The line itself was checked above, so its flags
    // can be read here.
    return (line->fl & LA_GEOMETRIC) != 0 && missing(xform, xform);
}

}

RECTL xlt_PixelBounds(const RECTFX& b)
{
    // The far edge rounds up past the last pixel: near the end of the 28.4 space that is 2^27.
    const auto past = [](FIX v) { return static_cast<LONG>((int64_t{v} + 16) >> 4); };
    // The shift rounds down, also for negative values. 24 to 40 gives pixels 1 to 3, and a far
    // edge exactly on a pixel still moves one on: 32 gives 3.
    return {b.xLeft >> 4, b.yTop >> 4, past(b.xRight), past(b.yBottom)};
}

int xlt_SetPathAttributes(PdevState* pdev, LONG mode, const LINEATTRS* line, BRUSHOBJ* penBrush, BRUSHOBJ* fillBrush,
                          const POINTL* brushOrigin, MIX mix, FLONG options)
{
    if (strokes(mode) && xlt_SetLineAttributes(pdev, line) != 1)
        return 0;
    const ROP4 rop4 = xlt_MixToRop4(mix);
    if (strokes(mode) && xlt_SelectBrush(pdev, kMethodStroke, brushOrigin, penBrush, &rop4) != 1)
        return 0;
    if (!fills(mode))
        return 1;
    if (xlt_SelectBrush(pdev, kMethodFill, brushOrigin, fillBrush, &rop4) != 1)
        return 0;
    // Reached for fills only; a plain stroke passes 0 as its options and has already returned.
    if (options != FP_ALTERNATEMODE && options != FP_WINDINGMODE)
        return 0;
    const LONG fillMode = options == FP_ALTERNATEMODE ? kFillAlternate : kFillWinding;
    return gsf_SetFillMode(pdev->drawing.filter, fillMode) == 0 ? 1 : 0;
}

int xlt_PathCore(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* penBrush,
                 const LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG options, LONG mode)
{
    auto* pdev = static_cast<PdevState*>(surface->dhpdev);
    if (!pdev_IsValid(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // Images queued by earlier calls are drawn first, or they would land on top of this path.
    if ((pdev->ddiFlags & kDdiError) != 0 || pdev_BeginDrawing(pdev) == -1 || xlt_FlushImageQueue(pdev, 0) != 0)
        return -1;
    // Reported as drawn, so that the engine does not try again with simpler calls.
    if ((pdev->ddiFlags & kDdiDrawingSuppressed) != 0)
        return 1;
    PathCall call{pdev, path, xform, mode, {}, nullptr};
    PATHDATA first{};
    const PathKind kind = classify(call, line, &first);
    // A lone rectangle's bounds are its corners: the engine need not walk the path for them. The
    // bounds stay in registers: read back from the stack just after a wide store, they stall.
    const RECTFX bounds = kind == PathKind::Rectangle ? rectBounds(first) : engineBounds(path);
    call.bounds = bounds;
    if (pdev_EscapeModeDraws(pdev) == 0) {
        const RECTL pixels = xlt_PixelBounds(bounds);
        // Only drawRectangle reads cuttingClip, and the filter then gets no clip, so this test may
        // hold only for paths classified as Rectangle. Strokes keep the real clip.
        if (mode == kPathFill && xlt_RectClipCutsPath(clip, pixels, path))
            call.cuttingClip = clip;
        if (xlt_ApplyClip(pdev, call.cuttingClip != nullptr ? nullptr : clip, &pixels) != 1)
            return 0;
    }
    // A rectangle of no size is a dot: it is stroked with round joins.
    LINEATTRS dotLine{};
    if (kind == PathKind::Rectangle && strokes(mode) && xlt_IsDotRect(first)) {
        // The caller's line is const, so a copy is changed. It is declared outside this block
        // because line points to it until the drawing is done.
        dotLine = *line;
        dotLine.iJoin = JOIN_ROUND;
        line = &dotLine;
    }
    if (xlt_SetPathAttributes(pdev, mode, line, penBrush, fillBrush, brushOrigin, mix, options) != 1)
        return 0;
    switch (kind) {
    case PathKind::Ellipse:
        return drawEllipse(call);
    case PathKind::Rectangle:
        return drawRectangle(call, first);
    default:
        return drawPath(call, line);
    }
}

BOOL xlt_StrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                    POINTL* brushOrigin, LINEATTRS* line, MIX mix)
{
    if (strokeArgumentsMissing(surface, path, line, xform))
        return FALSE;
    return xlt_PathCore(surface, path, clip, xform, brush, line, nullptr, brushOrigin, mix, 0, kPathStroke);
}

BOOL xlt_FillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                  FLONG options)
{
    if (missing(surface, path))
        return FALSE;
    // The null transform, pen and line are fine for kPathFill, as the steps that read them run
    // only for modes that stroke.
    return xlt_PathCore(surface, path, clip, nullptr, nullptr, nullptr, brush, brushOrigin, mix, options, kPathFill);
}

BOOL xlt_StrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
                           LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG options)
{
    if (strokeArgumentsMissing(surface, path, line, xform))
        return FALSE;
    // The result goes back unchanged as the BOOL, so -1 reaches the engine as DDI_ERROR.
    return xlt_PathCore(surface, path, clip, xform, strokeBrush, line, fillBrush, brushOrigin, mix, options,
                        kPathStrokeAndFill);
}
