/*
 * Turns an arc, chord or pie into path segments. IMG_ArcFigure_ToPath checks the angles, sends a
 * figure with a tiny radius down a straight-line branch, and otherwise takes curves built about
 * the origin, moves them to the centre and appends them with their closing lines. Angles are
 * normalised in degrees before they become radians. A failing path call ends the work with -1, and
 * nothing here takes back segments appended before it.
 */
#include "IMG_ArcOutline.h"

#include <cmath>

#include "IMG_Path.h"

namespace {

// This is 3.1415926535898 / 180, the same rounding of pi as the quarter and turn constants of the
// Bezier code, so 90 degrees lands on a quarter boundary to within rounding.
constexpr double kRadiansPerDegree = 0.017453292519943334;

int32_t addBeziers(IMG_Path* path, const IMG_Bezier* beziers, int32_t count, int32_t transform)
{
    // p0 is not passed on: each curve starts at the path's current point, so the caller must first
    // put the path at beziers[0].p0.
    for (int32_t i = 0; i < count; ++i) {
        const IMG_Point points[3] = {beziers[i].p1, beziers[i].p2, beziers[i].p3};
        if (IMG_Path_AddBeziers(path, points, 3, transform) != 0)
            return -1;
    }
    return 0;
}

// The chord's line back to the start, or the pie's lines to the centre and back.
int32_t closeKind(const IMG_ArcFigure* f, IMG_Path* path, IMG_Point start, int32_t transform)
{
    if (f->kind == 1)
        return IMG_Path_AddLines(path, &start, 1, transform);
    if (f->kind == 2) {
        const IMG_Point lines[2] = {f->centre, start};
        return IMG_Path_AddLines(path, lines, 2, transform);
    }
    return 0;
}

}  // namespace

bool IMG_Arc_Angles(double startDegrees, double endDegrees, double* start, double* end)
{
    const double a = startDegrees, b = endDegrees;
    // Written as a negated conjunction so that an angle that is not a number fails too.
    if (!(a >= -360 && a <= 360 && b >= -360 && b <= 360 && std::fabs(b - a) <= 360))
        return false;
    // For -90..270 both ends become 270, and the step below lifts the end to 630, a sweep of 360.
    // For 0..-360 both become 0 and the start is lifted to 360.
    double s = a < 0 ? a + 360 : a;
    double e = b < 0 ? b + 360 : b;
    // A whole turn keeps its sweep in either direction once both ends are made positive.
    if (a < 0 && b - a > 359.9999)
        e += 360;
    // The test s <= e leaves alone a start that already lies a turn above the end, as in
    // -0.00001..-360, which gives 359.99999 and 0.
    if (b < 0 && a - b > 359.9999 && s <= e)
        s += 360;
    *start = s;
    *end = e;
    return true;
}

bool IMG_ArcFigure_Beziers(const IMG_ArcFigure* f, IMG_Bezier out[IMG_ARC_MAX_BEZIERS], int32_t* count,
                           double* startRadians)
{
    double s = 0, e = 0;
    if (!IMG_Arc_Angles(f->startAngle, f->endAngle, &s, &e))
        return false;
    *startRadians = s * kRadiansPerDegree;
    // The direction comes from the angles as given, because normalising can swap their order:
    // -90..45 becomes 270..45 and still runs counter-clockwise.
    const int32_t counterClockwise = f->startAngle < f->endAngle ? 1 : 0;
    IMG_Arc_EllipseToBeziers(f->rx, f->ry, s * kRadiansPerDegree, e * kRadiansPerDegree, out, count,
                             counterClockwise);
    for (int32_t i = 0; i < *count; ++i)
        (void)IMG_Bezier_Translate(f->centre, &out[i], &out[i]);
    return true;
}

int32_t IMG_Path_MoveOrLine(IMG_Path* path, IMG_Point p, int32_t transform)
{
    IMG_Point current;
    // Only the success of the call matters here; the point it returns is not used.
    if (IMG_Path_GetCurrentPoint(path, &current, 1) == 0)
        return IMG_Path_AddLines(path, &p, 1, transform);
    return IMG_Path_StartLines(path, &p, 1, transform);
}

void IMG_ArcFigure_DegenerateEnds(const IMG_ArcFigure* f, IMG_Point* from, IMG_Point* to)
{
    const IMG_Point c = f->centre;
    // The last branch assumes that ry is the flat radius, so call this only for a figure with at
    // least one degenerate radius. The angles play no part: centre (10, 20) with rx 0 and ry 5
    // gives (10, 15) to (10, 25) for whatever sweep.
    const bool flatX = f->rx <= IMG_ARC_DEGENERATE, flatY = f->ry <= IMG_ARC_DEGENERATE;
    if (flatX && flatY) {
        *from = *to = c;
    } else if (flatX) {
        *from = IMG_Point{c.x, c.y - f->ry};
        *to = IMG_Point{c.x, c.y + f->ry};
    } else {
        *from = IMG_Point{c.x - f->rx, c.y};
        *to = IMG_Point{c.x + f->rx, c.y};
    }
}

int32_t IMG_ArcFigure_ToPath(const IMG_ArcFigure* f, IMG_Path* path, int32_t transform, int32_t separate)
{
    if (f == nullptr || path == nullptr)
        return -1;
    // Angles out of range fail whatever the radii.
    double s = 0, e = 0;
    // s and e serve only this check; IMG_ArcFigure_Beziers works them out again for the curves.
    if (!IMG_Arc_Angles(f->startAngle, f->endAngle, &s, &e))
        return -1;
    if (f->rx <= IMG_ARC_DEGENERATE || f->ry <= IMG_ARC_DEGENERATE) {
        if (separate != 0)
            return 0;
        IMG_Point from{}, to{};
        IMG_ArcFigure_DegenerateEnds(f, &from, &to);
        return IMG_Path_MoveOrLine(path, from, transform) == 0 && IMG_Path_AddLines(path, &to, 1, transform) == 0
                   ? 0
                   : -1;
    }
    IMG_Bezier beziers[IMG_ARC_MAX_BEZIERS];
    int32_t count = 0;
    double start = 0;
    if (!IMG_ArcFigure_Beziers(f, beziers, &count, &start))
        return -1;
    // Equal angles leave no curves, so the figure shrinks to one point: centre (5, 5), rx 2 and
    // angle 0 give (7, 5). A pie still gets its lines to the centre and back, while a chord's line
    // would have no length.
    if (count == 0) {
        const IMG_Point p{static_cast<float>(f->centre.x + f->rx * std::cos(start)),
                          static_cast<float>(f->centre.y + f->ry * std::sin(start))};
        const int32_t begun =
            separate != 0 ? IMG_Path_StartLines(path, &p, 1, transform) : IMG_Path_MoveOrLine(path, p, transform);
        if (begun != 0)
            return -1;
        return f->kind == 2 ? closeKind(f, path, p, transform) : 0;
    }
    // The start is taken from the curve itself, so the closing line returns to exactly the same
    // float point.
    const IMG_Point first = beziers[0].p0;
    const int32_t begun =
        separate != 0 ? IMG_Path_StartLines(path, &first, 1, transform) : IMG_Path_MoveOrLine(path, first, transform);
    if (begun != 0 || addBeziers(path, beziers, count, transform) != 0)
        return -1;
    // This returns before closeKind, so with separate set the curves are closed directly whatever
    // the kind.
    if (separate != 0)
        return IMG_Path_Close(path);
    return closeKind(f, path, first, transform);
}
