// The outline of an arc, chord or pie of an ellipse (a circle when both radii agree) on a
// path, shared by the ellipse and circle shapes, with the angle rule both follow.
#pragma once
#include <cstdint>

#include "IMG_Bezier.h"

struct IMG_Path;

struct IMG_ArcFigure {
    IMG_Point centre;
    float rx;
    float ry;
    float startAngle;  // degrees
    float endAngle;
    int32_t kind;      // 0 arc, 1 chord, 2 pie
};

// Radii at or below this draw the figure as a point or a line.
constexpr float IMG_ARC_DEGENERATE = 1e-4f;

// Both angles within -360..360 and at most 360 apart, made non-negative so that a whole turn
// keeps its sweep in either direction (-90..270 counter-clockwise, 0..-360 clockwise); false
// for angles out of range.
[[nodiscard]] bool IMG_Arc_Angles(double startDegrees, double endDegrees, double* start, double* end);
// The arc as Beziers about the figure's centre, counter-clockwise when the start angle is the
// smaller; the start angle in radians. False for angles out of range.
[[nodiscard]] bool IMG_ArcFigure_Beziers(const IMG_ArcFigure* figure, IMG_Bezier out[IMG_ARC_MAX_BEZIERS],
                                         int32_t* count, double* startRadians);
// Lines to p when the path has a current point, else starts a subpath at p.
int32_t IMG_Path_MoveOrLine(IMG_Path* path, IMG_Point p, int32_t transform);
// Appends the outline: a degenerate figure as a line through the centre along the radius
// left (a point as a line to itself); otherwise the curves, then the chord's line back to the
// start or the pie's lines to the centre and back. separate 1 begins a subpath of its own and
// closes it after the curves (a degenerate figure then adds nothing). 0 or -1.
int32_t IMG_ArcFigure_ToPath(const IMG_ArcFigure* figure, IMG_Path* path, int32_t transform, int32_t separate);
// The two ends of a degenerate figure's line (equal for a point).
void IMG_ArcFigure_DegenerateEnds(const IMG_ArcFigure* figure, IMG_Point* from, IMG_Point* to);
