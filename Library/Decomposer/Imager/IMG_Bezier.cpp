/*
 * Builds circular arcs about the origin as cubic segments, stretches them into elliptical ones,
 * and flattens segments into points. An arc is cut at multiples of a quarter turn by upTo or
 * downTo, and IMG_Arc_Segment makes one cubic of each piece. Flattening halves a segment
 * recursively and appends points to the path storage in curve order. Apart from that storage the
 * functions work only on their arguments. Segments are stored start, end, first control, second
 * control, and every brace initialiser here depends on that order.
 */
#include "IMG_Bezier.h"

#include <cmath>
#include <utility>

#include "IMG_PathStorage.h"

namespace {

// The distance of the control points from the ends of a quarter circle of radius 1, 4/3 x (sqrt(2)
// - 1).
constexpr double kKappa = 0.5522847498309199;
constexpr double kQuarter = 1.5707963267949;
constexpr double kTurn = 6.2831853071796;
constexpr double kFourThirds = 1.3333333333333333;
constexpr double kAngleTolerance = 1e-4;
constexpr double kHalf = 3.1415926535898;

void reverse(IMG_Bezier* b)
{
    std::swap(b->p0, b->p3);
    std::swap(b->p1, b->p2);
}

// The four mapped points are complete before *out is assigned, so in and out may be the same
// segment, as several callers have it.
template <typename Map>
void mapAll(const IMG_Bezier* in, IMG_Bezier* out, const Map& map)
{
    *out = IMG_Bezier{map(in->p0), map(in->p3), map(in->p1), map(in->p2)};
}

// Angles beyond a few turns or no numbers at all give no sensible index; the callers cap
// their pieces, so any index in range ends their loops.
int32_t quarterIndex(double angle)
{
    // An angle of 3.5 gives 2.23 and so index 2. An angle that is not a number fails the range
    // test below and gives 0.
    const double q = std::trunc(angle / kQuarter);
    return q >= 0 && q < 64 ? static_cast<int32_t>(q) : 0;
}

// Adds the piece a -> b unless it has no sweep; the array never overflows.
void addPiece(double radius, double a, double b, int32_t ccw, IMG_Bezier* out, int32_t* count)
{
    if (a == b || *count >= IMG_ARC_MAX_BEZIERS)
        return;
    if (IMG_Arc_Segment(radius, a, b, &out[*count], ccw) == 0)
        ++*count;
}

// From start up through the boundaries, the piece reaching end ending there.
void upTo(double radius, double start, double end, IMG_Bezier* out, int32_t* count)
{
    // From 0.5 to 3.5 the boundaries 1.5708 and 3.1416 lie between, giving three pieces: 0.5 to
    // 1.5708, on to 3.1416, on to 3.5. Cutting there keeps normal pieces within a quarter turn,
    // where one cubic follows the circle closely.
    double a = start;
    for (int32_t k = quarterIndex(start) + 1; *count < IMG_ARC_MAX_BEZIERS; ++k) {
        const double boundary = k * kQuarter;
        if (boundary >= end) {
            addPiece(radius, a, end, 1, out, count);
            return;
        }
        addPiece(radius, a, boundary, 1, out, count);
        a = boundary;
    }
}

// From start down through the boundaries below k, the piece reaching end ending there.
void downTo(double radius, double start, int32_t k, double end, IMG_Bezier* out, int32_t* count)
{
    // k is the first boundary to stop at. From 3.5 with k = 2 down to 1, the pieces are 3.5 to
    // 3.1416, on to 1.5708, on to 1. A start exactly on boundary k makes an empty piece, which
    // addPiece drops.
    double a = start;
    for (; *count < IMG_ARC_MAX_BEZIERS; --k) {
        const double boundary = k * kQuarter;
        if (boundary <= end) {
            addPiece(radius, a, end, 0, out, count);
            return;
        }
        addPiece(radius, a, boundary, 0, out, count);
        a = boundary;
    }
}

IMG_Point mid(IMG_Point a, IMG_Point b)
{
    return IMG_Point{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

// De Casteljau's construction at the middle parameter: c lies on the curve and is both the end of
// left and the start of right, so the halves join exactly.
void split(const IMG_Bezier& b, IMG_Bezier* left, IMG_Bezier* right)
{
    const IMG_Point m = mid(b.p1, b.p2);
    const IMG_Point a1 = mid(b.p0, b.p1);
    const IMG_Point b2 = mid(b.p2, b.p3);
    const IMG_Point a2 = mid(a1, m);
    const IMG_Point b1 = mid(m, b2);
    const IMG_Point c = mid(a2, b1);
    *left = IMG_Bezier{b.p0, c, a1, a2};
    *right = IMG_Bezier{c, b.p3, b1, b2};
}

// Halving stops at this level, which 65,536 pieces a segment reach: a curve on any page
// flattens within it, and one whose control points lie far apart in float never would.
constexpr int32_t kMostLevels = 16;

bool finite(IMG_Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The piece lies wholly on the far side of the reach: its chord stands for it. Both lie in the
// control points' hull, so no point of a page sees a different winding.
bool beyondReach(const IMG_Bezier& b)
{
    const IMG_Point p[4] = {b.p0, b.p1, b.p2, b.p3};
    auto all = [&p](auto&& test) {
        for (IMG_Point q : p) {
            if (!test(q))
                return false;
        }
        return true;
    };
    constexpr float r = IMG_REACH;
    // All four points must lie beyond the same side. Points beyond different sides may have a
    // curve between them that crosses the page.
    return all([](IMG_Point q) { return q.x > r; }) || all([](IMG_Point q) { return q.x < -r; }) ||
           all([](IMG_Point q) { return q.y > r; }) || all([](IMG_Point q) { return q.y < -r; });
}

// Appends the middle and end of the piece but not its start, which the previous piece or the
// opening point has already supplied. Left goes before right to keep the points in curve order.
// The deepest call is level 15, so a whole segment yields at most 2 x 2^15 = 65,536 points.
int32_t flattenHalf(const IMG_Bezier& half, float tolerance, IMG_PathStorage* storage, int32_t level)
{
    IMG_Bezier left, right;
    split(half, &left, &right);
    // left.p3 is the curve's own middle, and its distance from the chord's middle is the measure
    // of flatness. A distance that is not a number compares false and ends the halving.
    const IMG_Point chord = mid(half.p0, half.p3);
    const double dx = static_cast<double>(chord.x) - left.p3.x;
    const double dy = static_cast<double>(chord.y) - left.p3.y;
    if (std::sqrt(dx * dx + dy * dy) > tolerance && level + 1 < kMostLevels && !beyondReach(half)) {
        if (flattenHalf(left, tolerance, storage, level + 1) != 0)
            return -1;
        return flattenHalf(right, tolerance, storage, level + 1);
    }
    if (IMG_PathStorage_AppendPoint(storage, &left.p3) != 0)
        return -1;
    return IMG_PathStorage_AppendPoint(storage, &half.p3);
}

}  // namespace

int32_t IMG_Bezier_QuarterCircle(float radius, IMG_Bezier* out, int32_t quadrant)
{
    const float r = radius;
    // Quadrant 0 is the pattern for the others: radius 100 gives (100, 0) to (0, 100) with
    // controls (100, 55.23) and (55.23, 100).
    const auto k = static_cast<float>(r * kKappa);
    IMG_Bezier b{{r, 0}, {0, r}, {r, k}, {k, r}};
    switch (quadrant) {
    case 0:
        break;
    case 1:
        // Mirroring across one axis makes the quarter run clockwise, from (-r, 0) to (0, r);
        // reverse restores the counter-clockwise order. Quadrant 2 negates both coordinates, which
        // is a half turn and keeps the direction.
        mapAll(&b, &b, [](IMG_Point p) { return IMG_Point{-p.x, p.y}; });
        reverse(&b);
        break;
    case 2:
        mapAll(&b, &b, [](IMG_Point p) { return IMG_Point{-p.x, -p.y}; });
        break;
    case 3:
        mapAll(&b, &b, [](IMG_Point p) { return IMG_Point{p.x, -p.y}; });
        reverse(&b);
        break;
    default:
        return -1;
    }
    *out = b;
    return 0;
}

int32_t IMG_Bezier_Circle(float radius, IMG_Bezier out[4])
{
    // Each quarter ends where the next begins. The result can be ignored because quadrants 0 to 3
    // do not fail.
    for (int32_t q = 0; q < 4; ++q)
        (void)IMG_Bezier_QuarterCircle(radius, &out[q], q);
    return 0;
}

int32_t IMG_Bezier_Mirror(const IMG_Bezier* in, IMG_Bezier* out, int32_t code)
{
    // The start stays the start, so a mirrored arc turns the other way; nothing is reversed here
    // as it is in IMG_Bezier_QuarterCircle.
    switch (code) {
    case 45:
        mapAll(in, out, [](IMG_Point p) { return IMG_Point{p.y, p.x}; });
        return 0;
    case 90:
        mapAll(in, out, [](IMG_Point p) { return IMG_Point{-p.x, p.y}; });
        return 0;
    case 135:
        mapAll(in, out, [](IMG_Point p) { return IMG_Point{-p.y, -p.x}; });
        return 0;
    case 180:
        mapAll(in, out, [](IMG_Point p) { return IMG_Point{p.x, -p.y}; });
        return 0;
    default:
        return -1;
    }
}

int32_t IMG_Bezier_Translate(IMG_Point offset, const IMG_Bezier* in, IMG_Bezier* out)
{
    mapAll(in, out, [offset](IMG_Point p) { return IMG_Point{p.x + offset.x, p.y + offset.y}; });
    return 0;
}

int32_t IMG_Bezier_TransformVectors(const IMG_Matrix* m, const IMG_Bezier* in, IMG_Bezier* out)
{
    IMG_Point points[4] = {in->p0, in->p3, in->p1, in->p2};
    (void)IMG_Matrix_TransformVectors(m, 4, points, points);
    *out = IMG_Bezier{points[0], points[1], points[2], points[3]};
    return 0;
}

int32_t IMG_Arc_Segment(double radius, double a, double b, IMG_Bezier* out, int32_t counterClockwise)
{
    if (a == b)
        return -1;
    const double half = std::fabs(b - a) / 2;
    // This equals 4/3 x radius x tan(half / 2), which for a quarter turn is 0.5523 x radius.
    // sin(half) nears 0 as the sweep nears a full turn, so larger arcs must be cut up first.
    const double f = kFourThirds * radius * (1 - std::cos(half)) / std::sin(half);
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double x0 = radius * ca, y0 = radius * sa, x3 = radius * cb, y3 = radius * sb;
    // The controls lie along the tangents (-sin, cos) at the two ends, forward from p0 and back
    // from p3. Clockwise travel flips the sign.
    const double s = counterClockwise != 0 ? f : -f;
    out->p0 = IMG_Point{static_cast<float>(x0), static_cast<float>(y0)};
    out->p3 = IMG_Point{static_cast<float>(x3), static_cast<float>(y3)};
    out->p1 = IMG_Point{static_cast<float>(x0 - s * sa), static_cast<float>(y0 + s * ca)};
    out->p2 = IMG_Point{static_cast<float>(x3 + s * sb), static_cast<float>(y3 - s * cb)};
    return 0;
}

void IMG_Arc_ToBeziersCounterClockwise(double radius, double start, double end, IMG_Bezier* out, int32_t* count)
{
    *count = 0;
    // An end below the start means that the arc passes angle 0, so it is drawn in two runs: 270 to
    // 45 degrees becomes 270 to 360 and then 0 to 45.
    if (end > start) {
        upTo(radius, start, end, out, count);
    } else if (end < start) {
        // A start at a full turn or beyond has nothing left before kTurn, so only the run from 0
        // remains.
        if (quarterIndex(start) <= 3)
            upTo(radius, start, kTurn, out, count);
        if (end != 0)
            upTo(radius, 0, end, out, count);
    }
}

void IMG_Arc_ToBeziersClockwise(double radius, double start, double end, IMG_Bezier* out, int32_t* count)
{
    *count = 0;
    if (end < start) {
        // With a start of 3.1416, k is 2 and the start lies only about 0.000007 above that
        // boundary, so k drops to 1 and the first piece runs straight to 1.5708.
        int32_t k = quarterIndex(start);
        // A start on a boundary makes no sliver piece.
        if (start - k * kQuarter < kAngleTolerance)
            --k;
        downTo(radius, start, k, end, out, count);
    } else if (end > start) {
        // Passing angle 0 clockwise also takes two runs: 45 to 300 degrees becomes 45 to 0 and
        // then 360 to 300. The second begins with boundary 3 because kTurn is itself boundary 4.
        downTo(radius, start, quarterIndex(start), 0, out, count);
        if (end != 0)
            downTo(radius, kTurn, 3, end, out, count);
    }
}

void IMG_Arc_ToBeziers(double radius, double start, double end, IMG_Bezier* out, int32_t* count,
                       int32_t counterClockwise)
{
    if (counterClockwise != 0)
        IMG_Arc_ToBeziersCounterClockwise(radius, start, end, out, count);
    else
        IMG_Arc_ToBeziersClockwise(radius, start, end, out, count);
}

namespace {

bool onQuarterBoundary(double angle)
{
    for (double x = angle; x > -kAngleTolerance; x -= kQuarter) {
        if (std::fabs(x) < kAngleTolerance)
            return true;
    }
    return false;
}

double ellipseAngle(double angle, double ratio)
{
    // On the axes the direction and the parameter angle agree, and returning early keeps tan away
    // from its poles.
    if (onQuarterBoundary(angle))
        return angle;
    // With radii 2 and 1, 45 degrees becomes atan(2), about 63.4 degrees. atan covers only half a
    // turn, so the two additions restore the quadrant: 135 degrees gives -63.4 and then 116.6.
    double t = std::atan(std::tan(angle) * ratio);
    if (t < 0)
        t += kHalf;
    if (angle >= kHalf)
        t += kHalf;
    return t;
}

}  // namespace

void IMG_Arc_EllipseAngles(double rx, double ry, double* start, double* end)
{
    if (rx <= 1e-4 || ry <= 1e-4 || rx == ry || *start == *end)
        return;
    const double ratio = rx / ry;
    *start = ellipseAngle(*start, ratio);
    // ellipseAngle loses whole turns, so an end lifted past 360 degrees has its turn taken off
    // first and put back afterwards.
    if (*end > kTurn)
        *end = ellipseAngle(*end - kTurn, ratio) + kTurn;
    else
        *end = ellipseAngle(*end, ratio);
}

void IMG_Arc_EllipseToBeziers(double rx, double ry, double start, double end, IMG_Bezier* out, int32_t* count,
                              int32_t counterClockwise)
{
    if (rx == ry) {
        IMG_Arc_ToBeziers(rx, start, end, out, count, counterClockwise);
        return;
    }
    IMG_Arc_EllipseAngles(rx, ry, &start, &end);
    // The arc is built on a circle of the smaller radius and the longer axis is then stretched:
    // radii 3 and 1 give a unit circle with x times 3. The stretch shifts directions, so the
    // angles must be converted before this.
    IMG_Arc_ToBeziers(rx < ry ? rx : ry, start, end, out, count, counterClockwise);
    const bool stretchY = rx < ry;
    const auto factor = static_cast<float>(stretchY ? ry / rx : rx / ry);
    for (int32_t i = 0; i < *count; ++i) {
        mapAll(&out[i], &out[i], [stretchY, factor](IMG_Point p) {
            return stretchY ? IMG_Point{p.x, p.y * factor} : IMG_Point{p.x * factor, p.y};
        });
    }
}

int32_t IMG_Bezier_Flatten(const IMG_Bezier* bezier, float tolerance, IMG_PathStorage* storage, int32_t flags)
{
    if (bezier == nullptr || storage == nullptr || !finite(bezier->p0) || !finite(bezier->p1) ||
        !finite(bezier->p2) || !finite(bezier->p3))
        return -1;
    IMG_Bezier left, right;
    // The first split is made without a flatness test, because a symmetrical S curve passes
    // through its chord's middle and would look flat. Each segment therefore adds at least four
    // points after its start.
    split(*bezier, &left, &right);
    // When continuing, p0 is not written, so the open subpath should already stand there.
    const int32_t opened = (flags & IMG_FLATTEN_CONTINUE) != 0 ? IMG_PathStorage_LinePoint(storage, nullptr)
                                                                : IMG_PathStorage_MovePoint(storage, &bezier->p0);
    if (opened != 0 || flattenHalf(left, tolerance, storage, 1) != 0 || flattenHalf(right, tolerance, storage, 1) != 0)
        return -1;
    // IMG_FLATTEN_CLOSE gives 1 here and IMG_FLATTEN_KEEP_OPEN gives 2; flags 5 thus continue the
    // subpath and leave it open.
    switch ((flags >> 1) & 3) {
    case 0:
        return IMG_PathStorage_EndSubpath(storage);
    case 1:
        return IMG_PathStorage_CloseSubpath(storage);
    default:
        return 0;
    }
}
