// Curves as cubic Bezier segments and their flattening into path storage: quarter and full
// circles, circular and elliptical arcs split at the quarter boundaries, a few whole-segment
// transforms, and the subdivision that turns a segment into points. Angles are radians and
// not negative; arcs turn about the origin.
#pragma once
#include <cstdint>

#include "IMG_Matrix.h"

struct IMG_PathStorage;

// One cubic segment, stored start, end, first control, second control.
struct IMG_Bezier {
    IMG_Point p0;
    IMG_Point p3;
    IMG_Point p1;
    IMG_Point p2;
};
static_assert(sizeof(IMG_Bezier) == 32);

// The most segments an arc of at most a full turn splits into, with room for a rounding sliver.
constexpr int32_t IMG_ARC_MAX_BEZIERS = 6;

// Quadrant 0..3, counter-clockwise: 0 from angle 0 to pi/2 ... 3 from 3pi/2 to 2pi; -1 for another.
int32_t IMG_Bezier_QuarterCircle(float radius, IMG_Bezier* out, int32_t quadrant);
// Four quarters counter-clockwise from angle 0. Returns 0.
int32_t IMG_Bezier_Circle(float radius, IMG_Bezier out[4]);
// Reflection across a line through the origin: 45 y = x, 90 the y axis, 135 y = -x, 180 the
// x axis; -1 for another code.
int32_t IMG_Bezier_Mirror(const IMG_Bezier* in, IMG_Bezier* out, int32_t code);
int32_t IMG_Bezier_Translate(IMG_Point offset, const IMG_Bezier* in, IMG_Bezier* out);
// The 2x2 part of the matrix applied to all four points.
int32_t IMG_Bezier_TransformVectors(const IMG_Matrix* m, const IMG_Bezier* in, IMG_Bezier* out);

// One segment for the arc from a to b (a < b counter-clockwise, a > b clockwise); -1 when a = b.
int32_t IMG_Arc_Segment(double radius, double a, double b, IMG_Bezier* out, int32_t counterClockwise);
// The arc split at the quarter boundaries, one segment per piece, at most IMG_ARC_MAX_BEZIERS;
// count 0 when start = end.
void IMG_Arc_ToBeziers(double radius, double start, double end, IMG_Bezier* out, int32_t* count,
                       int32_t counterClockwise);
void IMG_Arc_ToBeziersCounterClockwise(double radius, double start, double end, IMG_Bezier* out, int32_t* count);
void IMG_Arc_ToBeziersClockwise(double radius, double start, double end, IMG_Bezier* out, int32_t* count);
// The angles of directions from the centre turned into the ellipse's parameter angles.
void IMG_Arc_EllipseAngles(double rx, double ry, double* start, double* end);
void IMG_Arc_EllipseToBeziers(double rx, double ry, double start, double end, IMG_Bezier* out, int32_t* count,
                              int32_t counterClockwise);

// Flags of IMG_Bezier_Flatten: bit 0 continues the open subpath (else a new one starts at the
// segment's start); bits 1..2 are 0 to end the subpath open afterwards, 1 to close it, 2 or 3
// to leave it open.
constexpr int32_t IMG_FLATTEN_CONTINUE = 1;
constexpr int32_t IMG_FLATTEN_CLOSE = 2;
constexpr int32_t IMG_FLATTEN_KEEP_OPEN = 4;

// Appends the flattened segment to the storage: its curve midpoint and end per piece, pieces
// halved until the chord's midpoint lies within the tolerance of the curve's, 16 levels at
// most; a piece wholly beyond IMG_REACH on one side is not halved. 0, or -1 for a point that
// is no finite number or when the storage cannot take a point (the points written before stay).
int32_t IMG_Bezier_Flatten(const IMG_Bezier* bezier, float tolerance, IMG_PathStorage* storage, int32_t flags);
