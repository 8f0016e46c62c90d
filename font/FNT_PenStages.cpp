/*
 * Widens path segments into closed bands of scan edges, as a pen of a given size would draw them.
 * The creator fills a table of handlers for one of two kinds; the sizes must be set before the
 * first move, since every point is shifted by them. Each segment handler starts from the pen's
 * last point, may insert the segment itself with its own weight, then inserts the band around it.
 * Bands are round at the start and flat at the end, so the next segment's cap covers the join. A
 * nonzero result from an insertion ends the handler with 1.
 */
#include "FNT_PenStages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "FNT_RasterAlloc.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Corners sharper or flatter than this are banded as a straight segment.
constexpr double kMinHalfAngle = kPi / 20.0;
// The limits are 9 and 171 degrees, so the full angle between the arms must lie from 18 to 342. A
// straight run is 180, in the middle; both ends are corners that fold back, where dividing by the
// sine would throw the offset far out.
constexpr double kMaxHalfAngle = 19.0 * kPi / 20.0;

FntVec add(FntVec a, FntVec b)
{
    return {a.x + b.x, a.y + b.y};
}

FntVec sub(FntVec a, FntVec b)
{
    return {a.x - b.x, a.y - b.y};
}

bool isZero(FntVec v)
{
    return v.x == 0.0 && v.y == 0.0;
}

FntVec shifted(const FntPathStage* s, FntVec p)
{
    return {p.x + s->pen.shiftX, p.y + s->pen.shiftY};
}

// A right-angle offset scaled for each axis: from (0, 0) to (10, 0) it is (0, -normalY).
// Coinciding points give (0, 0), which callers test for.
FntVec normalOf(const FntPathStage* s, FntVec a, FntVec b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0)
        return {0.0, 0.0};
    return {dy * s->pen.normalX / len, -dx * s->pen.normalY / len};
}

// Band edges run from the stage's current point.
int32_t bandTo(FntPathStage* s, FntVec p)
{
    int32_t r = FNT_ScanInsertEdge(s->scan, s->current, p, s->pen.bandWeight, false);
    s->current = p;
    return r;
}

// Half an ellipse around c from the current point on to e.
int32_t roundCap(FntPathStage* s, FntVec c, FntVec e)
{
    const double nx = s->pen.normalX;
    const double ny = s->pen.normalY;
    // The larger half-axis sets the step of 1 / r radians, so a chord is about one pixel long: a
    // radius of 8 puts 25 points between the two ends.
    const double r = std::fabs(nx) > std::fabs(ny) ? nx : ny;
    if (r > 0.0 && nx != 0.0) {
        // The clamp keeps rounding from pushing the ratio past 1, where acos has no value. As acos
        // covers only the upper half turn, the sign is taken from y.
        double alpha = std::acos(std::clamp((s->current.x - c.x) / nx, -1.0, 1.0));
        if (s->current.y < c.y)
            alpha = -alpha;
        const double step = 1.0 / r;
        for (double angle = alpha + step; angle < alpha + kPi; angle += step)
            if (bandTo(s, {c.x + std::cos(angle) * nx, c.y + std::sin(angle) * ny}) != 0)
                return 1;
    }
    // Ends on the exact point given and not on a computed angle, so the band closes without a gap.
    return bandTo(s, e);
}

// The band around the straight segment a -> b, capped round at a.
int32_t lineBand(FntPathStage* s, FntVec a, FntVec b)
{
    const FntVec n = normalOf(s, a, b);
    // A segment without length gets no band and counts as success.
    if (isZero(n))
        return 0;
    // Runs a+n, b+n, b-n, a-n and then the cap back to a+n. For a segment heading along +x the cap
    // goes from 90 through 180 to 270 degrees, which is behind a.
    s->current = add(a, n);
    if (bandTo(s, add(b, n)) != 0 || bandTo(s, sub(b, n)) != 0 || bandTo(s, sub(a, n)) != 0)
        return 1;
    return roundCap(s, a, add(a, n));
}

double directionOf(FntVec v, double length)
{
    double angle = std::acos(std::clamp(v.x / length, -1.0, 1.0));
    return v.y < 0.0 ? -angle : angle;
}

// The offset of the band's control point at the corner p1: along the bisector, long enough to
// keep the band the pen's width; (0, 0) for degenerate or near-straight-back corners.
FntVec cornerOffset(const FntPathStage* s, FntVec p0, FntVec p1, FntVec p2)
{
    const FntVec v0 = sub(p0, p1);
    const FntVec v2 = sub(p2, p1);
    const double l0 = std::sqrt(v0.x * v0.x + v0.y * v0.y);
    const double l2 = std::sqrt(v2.x * v2.x + v2.y * v2.y);
    if (l0 == 0.0 || l2 == 0.0)
        return {0.0, 0.0};
    const double d0 = directionOf(v0, l0);
    double between = directionOf(v2, l2) - d0;
    // Brings the difference into [0, 360) degrees, so half of it always points to the same side of
    // the path as normalOf.
    while (between < 0.0)
        between += 2.0 * kPi;
    while (between >= 2.0 * kPi)
        between -= 2.0 * kPi;
    // For a path going +x and then +y, the arms point to 180 and 90 degrees: between is 270 and h
    // is 135. The offset has length 1.41 * normalX at 315 degrees, which is (normalX, -normalX),
    // level with the offsets of both arms.
    const double h = between / 2.0;
    if (h < kMinHalfAngle || h > kMaxHalfAngle)
        return {0.0, 0.0};
    const double length = s->pen.normalX / std::sin(h);
    return {std::cos(d0 + h) * length, std::sin(d0 + h) * length};
}

int32_t penOpen(FntPathStage* s)
{
    s->weight = s->pen.bandWeight;
    return 0;
}

int32_t penMove(FntPathStage* s, FntVec p)
{
    // Kept unshifted because penClose passes it through penLine, which adds the shift; last is
    // kept shifted.
    s->pen.first = p;
    s->pen.last = shifted(s, p);
    s->current = s->pen.last;
    return 0;
}

int32_t penLine(FntPathStage* s, FntVec p)
{
    // Starts from pen.last and not from current, which band edges and caps have moved away from
    // the path.
    const FntVec a = s->pen.last;
    const FntVec b = shifted(s, p);
    s->pen.last = b;
    if (s->pen.outlineWeight != 0 && FNT_ScanInsertEdge(s->scan, a, b, s->pen.outlineWeight, false) != 0)
        return 1;
    return lineBand(s, a, b);
}

int32_t penQuadratic(FntPathStage* s, FntVec control, FntVec end)
{
    const FntVec a = s->pen.last;
    const FntVec c = shifted(s, control);
    const FntVec e = shifted(s, end);
    s->pen.last = e;
    if (s->pen.outlineWeight != 0 &&
        FNT_ScanInsertQuadratic(s->scan, a, c, e, s->pen.outlineWeight, false) != 0)
        return 1;
    const FntVec m = cornerOffset(s, a, c, e);
    // A control point that folds back or coincides with an end has no usable offset, so the band
    // follows the chord from a to e.
    if (isZero(m))
        return lineBand(s, a, e);
    const FntVec nS = normalOf(s, a, c);
    const FntVec nE = normalOf(s, c, e);
    const int16_t w = s->pen.bandWeight;
    // Out along one side, across the end, and back along the other side with the control offset
    // reversed.
    if (FNT_ScanInsertQuadratic(s->scan, add(a, nS), add(c, m), add(e, nE), w, false) != 0 ||
        FNT_ScanInsertEdge(s->scan, add(e, nE), sub(e, nE), w, false) != 0 ||
        FNT_ScanInsertQuadratic(s->scan, sub(e, nE), sub(c, m), sub(a, nS), w, false) != 0)
        return 1;
    // The curve insertions do not go through bandTo, so current is set by hand; roundCap reads its
    // starting angle from it.
    s->current = sub(a, nS);
    return roundCap(s, a, add(a, nS));
}

int32_t penCubic(FntPathStage* s, FntVec control1, FntVec control2, FntVec end)
{
    const FntVec a = s->pen.last;
    const FntVec c1 = shifted(s, control1);
    const FntVec c2 = shifted(s, control2);
    const FntVec e = shifted(s, end);
    s->pen.last = e;
    if (s->pen.outlineWeight != 0 &&
        FNT_ScanInsertCubic(s->scan, a, c1, c2, e, s->pen.outlineWeight, false) != 0)
        return 1;
    // Each control point is treated as a corner between its two neighbours in the control polygon.
    const FntVec m1 = cornerOffset(s, a, c1, c2);
    const FntVec m2 = cornerOffset(s, c1, c2, e);
    if (isZero(m1) || isZero(m2))
        return 0;
    const FntVec nS = normalOf(s, a, c1);
    const FntVec nE = normalOf(s, c2, e);
    const int16_t w = s->pen.bandWeight;
    if (FNT_ScanInsertCubic(s->scan, add(a, nS), add(c1, m1), add(c2, m2), add(e, nE), w, false) != 0 ||
        FNT_ScanInsertEdge(s->scan, add(e, nE), sub(e, nE), w, false) != 0 ||
        FNT_ScanInsertCubic(s->scan, sub(e, nE), sub(c2, m2), sub(c1, m1), sub(a, nS), w, false) != 0)
        return 1;
    s->current = sub(a, nS);
    return roundCap(s, a, add(a, nS));
}

int32_t penClose(FntPathStage* s)
{
    // If the contour already ends at its first point this segment has no length, and lineBand adds
    // nothing.
    return penLine(s, s->pen.first);
}

} // namespace

FntPathStage* FNT_PenStageCreate(FntRasterAlloc* alloc, FntScan* scan, int16_t kind)
{
    if (kind != FNT_STAGE_HAIRLINE && kind != FNT_STAGE_EMBOLDEN)
        return nullptr;
    auto* stage = static_cast<FntPathStage*>(FNT_RasterAlloc(alloc, sizeof(FntPathStage)));
    if (stage == nullptr)
        return nullptr;
    // Leaves all pen sizes at 0 until FNT_PenStageSetUp runs; until then normals are zero and
    // lines get no band.
    std::memset(stage, 0, sizeof(*stage));
    stage->open = penOpen;
    stage->line = penLine;
    stage->move = penMove;
    stage->lineAgain = penLine;
    stage->quadratic = penQuadratic;
    stage->cubic = penCubic;
    stage->close = penClose;
    stage->kind = kind;
    stage->scan = scan;
    // Only the embolden kind also inserts the glyph's own edges; with 0 the handlers insert the
    // band alone.
    stage->pen.outlineWeight = kind == FNT_STAGE_EMBOLDEN ? 10 : 0;
    stage->pen.bandWeight = 1;
    stage->weight = 1;
    return stage;
}

// Shift and half width are equal, so the band grows to one side of the original: with sizeX 4, a
// vertical line at x = 10 moves to 12 and its band covers 10 to 14.
void FNT_PenStageSetUp(FntPathStage* stage, int32_t sizeX, int32_t sizeY)
{
    stage->pen.shiftX = sizeX / 2.0;
    stage->pen.shiftY = sizeY / 2.0;
    stage->pen.normalX = sizeX / 2.0;
    stage->pen.normalY = sizeY / 2.0;
}
