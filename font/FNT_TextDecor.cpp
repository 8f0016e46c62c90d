/*
 * Draws the parts of a text run that are not glyphs, by building corners around the start point
 * and passing them to the page manager. Positions along the run and down from the baseline are
 * turned by the engine's rotation, and FNT_FillQuad then fills either whole rows of a box or a
 * scan-converted polygon. The code expects the text's own drawing to be open on entry: work that
 * needs another colour or a clip ends that drawing first and starts it again afterwards, so the
 * glyphs can follow.
 */
#include "FNT_TextDecor.h"

#include <algorithm>
#include <cmath>

#include "FNT_EngineState.h"
#include "FNT_GlyphData.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PageManager.h"

namespace {
constexpr double kPi = 3.1415926535;
constexpr int32_t kBoxStart = 1048576000;

FntPoint transform(const double* m, double x, double y)
{
    return FntPoint{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
}

// Sd + u along + v down.
FntPoint at(FntPoint sd, FntPoint along, double u, double v)
{
    return FntPoint{sd.x + u * along.x - v * along.y, sd.y + u * along.y + v * along.x};
}

int32_t restartText(FntGdiEngine* e)
{
    const PmDrawAttribute& a = e->textAttribute;
    return PM_StartDrawing(e->pageManager, a.drawClass, a.colour, a.pattern, PM_ROP_COPY) != 0;
}

// Fills a quadrilateral in the background colour, then gives the page back to the text; only
// the switching of drawing objects can fail.
int32_t fillInColour(FntGdiEngine* e, const FntPoint* corners, int32_t colour)
{
    const PmDrawAttribute& a = e->textAttribute;
    // The open text drawing has to end before one in another colour starts. The pattern stays that
    // of the text; only the colour differs.
    if (PM_EndDrawing(e->pageManager) != 0 ||
        PM_StartDrawing(e->pageManager, a.drawClass, colour, a.pattern, PM_ROP_COPY) != 0)
        return 1;
    (void)FNT_FillQuad(e, corners, FNT_QuadIsPolygon(e->rotation));
    if (PM_EndDrawing(e->pageManager) != 0)
        return 1;
    return restartText(e);
}

// A band along the run from down = v0 to down = v1.
void band(FntGdiEngine* e, FntPoint sd, const FntTextExtents& x, double v0, double v1)
{
    const FntPoint along = FNT_Along(e->rotation);
    const FntPoint q[4] = {at(sd, along, 0, v0), at(sd, along, x.width, v0), at(sd, along, x.width, v1),
                           at(sd, along, 0, v1)};
    (void)FNT_FillQuad(e, q, FNT_QuadIsPolygon(e->rotation));
}

// A one-pixel line along the run at down = v; the page manager takes its ends rounded.
int32_t line(FntGdiEngine* e, FntPoint sd, const FntTextExtents& x, double v)
{
    const FntPoint along = FNT_Along(e->rotation);
    FntPoint a = at(sd, along, 0, v);
    FntPoint b = at(sd, along, x.width, v);
    // The end with the smaller y goes first, so the request runs from top to bottom for any
    // rotation.
    if (b.y < a.y)
        std::swap(a, b);
    const PmLine request{a.x + 0.5, a.y + 0.5, b.x + 0.5, b.y + 0.5};
    return PM_DrawLine(e->pageManager, &request) != 0;
}

int32_t rowOf(double y)
{
    // For y of 0 or more this is the first row whose centre, row + 0.5, is not above y: 10.4 gives
    // 10 and 10.6 gives 11.
    return FNT_SaturateInt32(std::trunc(y + 0.5));
}

// One non-horizontal side of the polygon, with the inclusive rows whose centres it crosses.
struct Edge {
    double x;  // at the current row's centre
    double slope;
    int32_t first;
    int32_t last;
};
} // namespace

FntPoint FNT_Along(double theta)
{
    const double phi = theta == 0.0 ? 0.0 : theta * kPi / 180.0;
    return FntPoint{std::cos(phi), std::sin(phi)};
}

bool FNT_QuadIsPolygon(double theta)
{
    const double r = std::fmod(theta, 90.0);
    // fmod keeps the remainder short of 90, so an angle just under a multiple, such as
    // 89.99999999, leaves nearly 90 instead of nearly 0; the second test catches it.
    return !(std::fabs(r) <= 1e-7 || std::fabs(std::fabs(r) - 90.0) <= 1e-7);
}

int32_t FNT_FillQuad(FntGdiEngine* e, const FntPoint* p, bool polygon)
{
    // The box takes rounded rows without the last one, but truncated columns with both ends.
    // Corners from (3.7, 10.2) to (9.2, 14.8) fill rows 10 to 14 and columns 3 to 9.
    if (!polygon) {
        int32_t y0 = kBoxStart, y1 = 0, x0 = kBoxStart, x1 = 0;
        for (int i = 0; i < 4; ++i) {
            y0 = std::min(y0, rowOf(p[i].y));
            y1 = std::max(y1, rowOf(p[i].y));
            x0 = std::min(x0, FNT_SaturateInt32(std::trunc(p[i].x)));
            x1 = std::max(x1, FNT_SaturateInt32(std::trunc(p[i].x)));
        }
        const PmRect rect{y0, static_cast<int32_t>(std::max<int64_t>(int64_t{y1} - 1, INT32_MIN)), double(x0),
                          double(x1)};
        return PM_FillRectangleInclusive(e->pageManager, &rect) != 0;
    }
    Edge edges[4];
    int32_t count = 0;
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (int i = 0; i < 4; ++i) {
        FntPoint a = p[i], b = p[(i + 1) % 4];
        if (b.y < a.y)
            std::swap(a, b);
        const int32_t first = rowOf(a.y);
        // The row of the lower end is left to the next side, so two sides meeting at a corner do
        // not both count there. A side from y 2.3 to 5.6 covers rows 2 to 5.
        const int32_t last = static_cast<int32_t>(std::max<int64_t>(int64_t{rowOf(b.y)} - 1, INT32_MIN));
        // Drops sides that cross no row centre. This also removes horizontal ones, which would
        // divide by zero in the slope below.
        if (last < first)
            continue;
        const double slope = (b.x - a.x) / (b.y - a.y);
        // x is moved from the corner to the centre of the first row: from (10, 2.3) with slope 2
        // it starts at 10 + 0.2 * 2 = 10.4.
        edges[count++] = Edge{a.x + (first + 0.5 - a.y) * slope, slope, first, last};
        top = std::min(top, first);
        bottom = std::max(bottom, last);
    }
    // The counter is 64 bits wide so that stepping past a bottom of INT32_MAX cannot overflow.
    for (int64_t r = top; count > 0 && r <= bottom; ++r) {
        Edge* active[4];
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i)
            if (edges[i].first <= r && r <= edges[i].last)
                active[n++] = &edges[i];
        // By x, and at equal x by slope; at most four edges.
        for (int32_t i = 1; i < n; ++i)
            for (int32_t j = i; j > 0 && (active[j]->x < active[j - 1]->x ||
                                          (active[j]->x == active[j - 1]->x && active[j]->slope < active[j - 1]->slope));
                 --j)
                std::swap(active[j], active[j - 1]);
        // Sorted crossings are taken in pairs, left and right, and the space between each pair is
        // filled.
        for (int32_t i = 0; i + 1 < n; i += 2) {
            const PmSpan span{static_cast<int32_t>(r), active[i]->x, active[i + 1]->x};
            if (PM_FillSpanInclusive(e->pageManager, &span) != 0)
                return 1;
        }
        // Only sides active on this row advance, which keeps each x at the centre of the next row
        // that side covers.
        for (int32_t i = 0; i < n; ++i)
            active[i]->x += active[i]->slope;
    }
    return 0;
}

int32_t FNT_PrepareTextClip(FntGdiEngine* e, const double* r, bool* pushed)
{
    *pushed = false;
    int32_t y0 = kBoxStart, y1 = 0, x0 = kBoxStart, x1 = 0;
    const double xs[4] = {r[0], r[0], r[2], r[2]};
    const double ys[4] = {r[1], r[3], r[3], r[1]};
    // All four corners are transformed because a turned matrix can make any of them an extreme;
    // the clip is their upright bounding box.
    for (int i = 0; i < 4; ++i) {
        const FntPoint q = transform(e->matrix, xs[i], ys[i]);
        const int32_t x = FNT_SaturateInt32(std::trunc(q.x));
        const int32_t y = FNT_SaturateInt32(std::trunc(q.y));
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    PmBox box{y0, y1, x0, x1};
    int32_t result = 0;
    PmClipSpan* spans = nullptr;
    int32_t count = 0;
    // The box goes in by address, and the plain case below fills it as it stands after this call.
    if (PM_GetClipSpans(e->pageManager, &box, &result, &spans, &count) != 0)
        return 1;
    // Every answer pushes a clip, so that glyphs beyond the rectangle never print: the spans
    // when the clip is complex, the reduced box when it is plain, nothing when it is outside.
    int32_t failed = PM_EndDrawing(e->pageManager) != 0 || PM_SaveClip(e->pageManager) != 0;
    // Set as soon as the save has succeeded, even if a later step fails, since the caller decides
    // by it whether to restore.
    if (failed == 0) {
        *pushed = true;
        failed = PM_StartClip(e->pageManager, 0) != 0;
    }
    if (failed == 0 && result == 2)
        for (int32_t i = 0; i < count && failed == 0; ++i) {
            const PmSpan span{spans[i].y, double(spans[i].x0), double(spans[i].x1)};
            failed = PM_FillSpanInclusive(e->pageManager, &span) != 0;
        }
    if (failed == 0 && result == 1) {
        const PmRect rect{box.y0, box.y1, double(box.x0), double(box.x1)};
        failed = PM_FillRectangleInclusive(e->pageManager, &rect) != 0;
    }
    if (failed == 0)
        failed = PM_EndClip(e->pageManager) != 0;
    if (spans != nullptr)
        MEM_Free(e->pool, spans);
    // The text drawing is reopened only when the clip was completed; after a failure the caller
    // gets 1 without it.
    return failed != 0 ? 1 : restartText(e);
}

int32_t FNT_FillOpaqueRect(FntGdiEngine* e, const double* r, int32_t colour)
{
    // The corners go round the outline, not in rows, because FNT_FillQuad joins each one to the
    // next.
    const FntPoint q[4] = {transform(e->matrix, r[0], r[1]), transform(e->matrix, r[0], r[3]),
                           transform(e->matrix, r[2], r[3]), transform(e->matrix, r[2], r[1])};
    return fillInColour(e, q, colour);
}

int32_t FNT_DrawBackgroundBox(FntGdiEngine* e, FntPoint sd, const FntTextExtents& x, int32_t colour)
{
    const FntPoint along = FNT_Along(e->rotation);
    // Down is positive, so the box reaches from the descent below the baseline to the negated
    // ascent above it.
    const FntPoint q[4] = {at(sd, along, 0, x.descent), at(sd, along, x.width, x.descent),
                           at(sd, along, x.width, -x.ascent), at(sd, along, 0, -x.ascent)};
    return fillInColour(e, q, colour);
}

int32_t FNT_DrawUnderline(FntGdiEngine* e, FntPoint sd, const FntTextExtents& x)
{
    // The thickness is a twentieth of the height. Heights up to 20 get a one-pixel line; height 40
    // with descent 8 gives a band from 3 to 5 below the baseline.
    const double t = x.height / 20.0;
    if (t <= 1.0)
        return line(e, sd, x, x.descent - 1.0);
    band(e, sd, x, x.descent / 2.0 - t / 2.0, x.descent / 2.0 + t / 2.0);
    return 0;
}

int32_t FNT_DrawStrikeOut(FntGdiEngine* e, FntPoint sd, const FntTextExtents& x)
{
    const double t = x.height / 20.0;
    // Half the ascent above the descent line: ascent 32 and descent 8 give -8, which is 8 pixels
    // above the baseline. A thick band grows downwards from there.
    const double p = x.descent - x.ascent / 2.0;
    if (t <= 1.0)
        return line(e, sd, x, p);
    band(e, sd, x, p, p + t);
    return 0;
}
