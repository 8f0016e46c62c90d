// Paths and clips as the engine hands them to the path and blit calls, written in pixels: a
// polygon, a rectangle as GDI outlines it, an ellipse's four Bézier quarters, and a region of
// rectangles.
#pragma once
#include <cmath>
#include <utility>
#include <vector>

#include "DdiClip.h"
#include "GlyphPath.h"

inline POINTFIX Fix(double x, double y)
{
    return {static_cast<FIX>(std::lround(x * 16.0)), static_cast<FIX>(std::lround(y * 16.0))};
}

// One closed figure through the points (pixels).
inline GlyphPath::Runs PolygonRuns(const std::vector<std::pair<double, double>>& points, bool closed = true)
{
    GlyphPath::Runs runs;
    std::vector<POINTFIX> fixed;
    for (const auto& [x, y] : points)
        fixed.push_back(Fix(x, y));
    runs.push_back({PD_BEGINSUBPATH | PD_ENDSUBPATH | (closed ? PD_CLOSEFIGURE : 0), fixed});
    return runs;
}

// A rectangle as GDI outlines it: top left, top right, bottom right, bottom left, closed.
inline GlyphPath::Runs RectRuns(double l, double t, double r, double b)
{
    return PolygonRuns({{l, t}, {r, t}, {r, b}, {l, b}});
}

// An ellipse in the box as four Bézier quarters from its right end, marked as an ellipse.
inline GlyphPath::Runs EllipseRuns(double l, double t, double r, double b)
{
    const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    const double k = 0.5522847498;
    std::vector<POINTFIX> pts = {Fix(r, cy),
                                 Fix(r, cy + k * ry), Fix(cx + k * rx, b), Fix(cx, b),
                                 Fix(cx - k * rx, b), Fix(l, cy + k * ry), Fix(l, cy),
                                 Fix(l, cy - k * ry), Fix(cx - k * rx, t), Fix(cx, t),
                                 Fix(cx + k * rx, t), Fix(r, cy - k * ry), Fix(r, cy)};
    return {{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_BEZIERS, pts}};
}

inline void MarkEllipse(GlyphPath& path)
{
    path.path.po.fl |= PO_ELLIPSE | PO_BEZIERS;
}
