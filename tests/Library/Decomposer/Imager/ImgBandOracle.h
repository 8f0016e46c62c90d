// The band oracle of path fills, written from the band rules alone: bands between the levels
// at every vertex y and at each edge crossing the fill looks for; in a band [Ly, Ny) starting
// at row y0 = trunc(Ly + 0.5), row r samples the outline at y = Ly + (r - y0) and pixel x is set
// when (x + 0.5, y) is inside under the rule. Points within 1e-3 (plus 2^-16 per row stepped)
// of an edge are left alone.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "IMG_GraphicsContext.h"
#include "IMG_Matrix.h"
#include "Library/Decomposer/PageManager/DlReader.h"

namespace imgoracle {

constexpr double kEpsilon = 0x1p-23;
constexpr double kTolerance = 1e-3;
constexpr double kRowDrift = 0x1p-16;

struct OracleEdge {
    double xTop, yTop, xBottom, yBottom;
    int direction;
    double slope() const { return (xBottom - xTop) / (yBottom - yTop); }
    double xAt(double y) const { return xTop + (y - yTop) * slope(); }
};

// The crossing of two edges as the fill computes it, rounding step for rounding step (a
// crossing at a row's half-way line decides the row's band): from the inverse slopes m and
// the intercepts y - x m, the mean of both lines' y at the common x; a vertical edge by the
// other line at its x.
inline bool crossing(const OracleEdge& a, const OracleEdge& b, double* y)
{
    if (std::min(b.xTop, b.xBottom) > std::max(a.xTop, a.xBottom) ||
        std::max(b.xTop, b.xBottom) < std::min(a.xTop, a.xBottom) || b.yBottom < a.yTop || b.yTop > a.yBottom)
        return false;
    const double sa = a.slope(), sb = b.slope();
    double c;
    if (std::fabs(sa) >= kEpsilon && std::fabs(sb) >= kEpsilon) {
        const double ma = 1 / sa, mb = 1 / sb, ca = a.yTop - a.xTop * ma, cb = b.yTop - b.xTop * mb;
        if (std::fabs(ma - mb) < kEpsilon)
            return false;
        const double x = (cb - ca) / (ma - mb);
        c = ((ma + mb) * x + ca + cb) / 2;
    } else if (std::fabs(sb) < kEpsilon) {
        if (sa == 0)
            return false;
        const double ma = 1 / sa;
        c = b.xTop * ma + (a.yTop - a.xTop * ma);
    } else {
        const double mb = 1 / sb;
        c = (b.yTop - b.xTop * mb) + a.xTop * mb;
    }
    if (!(c > a.yTop && c < a.yBottom && c > b.yTop && c < b.yBottom))
        return false;
    *y = c;
    return true;
}

struct Oracle {
    std::vector<OracleEdge> edges;
    std::set<double> levels;

    // Without crossings the bands lie between vertex levels only, as a fill row by row samples.
    explicit Oracle(const std::vector<IMG_Point>& polygon, bool crossings = true)
    {
        for (size_t i = 0; i < polygon.size(); ++i) {
            const IMG_Point p = polygon[i], q = polygon[(i + 1) % polygon.size()];
            if (p.y == q.y)
                continue;
            if (q.y > p.y)
                edges.push_back({p.x, p.y, q.x, q.y, 1});
            else
                edges.push_back({q.x, q.y, p.x, p.y, -1});
        }
        for (const OracleEdge& e : edges) {
            levels.insert(e.yTop);
            levels.insert(e.yBottom);
        }
        if (!crossings)
            return;
        // The fill meets the edges level by level, left to right, and looks for crossings of
        // each with the later ones that start before it ends and span more than a row.
        std::vector<OracleEdge> order = edges;
        std::stable_sort(order.begin(), order.end(), [](const OracleEdge& a, const OracleEdge& b) {
            if (a.yTop != b.yTop)
                return a.yTop < b.yTop;
            if (std::fabs(a.xTop - b.xTop) >= kEpsilon)
                return a.xTop < b.xTop;
            return a.slope() < b.slope();
        });
        for (size_t i = 0; i < order.size(); ++i) {
            for (size_t j = i + 1; j < order.size(); ++j) {
                const OracleEdge& e = order[i];
                const OracleEdge& f = order[j];
                double y;
                if (f.yTop < e.yBottom && f.yBottom - f.yTop > 1.0 && crossing(e, f, &y))
                    addLevel(y);
            }
        }
    }
    void addLevel(double y)
    {
        auto above = levels.lower_bound(y);
        if (above != levels.end() && *above - y < kEpsilon)
            return;
        if (above != levels.begin() && y - *std::prev(above) < kEpsilon)
            return;
        levels.insert(y);
    }

    // 1 inside, 0 outside, -1 too close to an edge to tell.
    int at(double x, double y, double rowsStepped, bool nonzero) const
    {
        int winding = 0, crossings = 0;
        for (const OracleEdge& e : edges) {
            if (y < e.yTop || y > e.yBottom)
                continue;
            const double ex = e.xAt(y);
            if (std::fabs(ex - x) < kTolerance + rowsStepped * kRowDrift)
                return -1;
            if (y < e.yBottom && ex < x) {
                winding += e.direction;
                ++crossings;
            }
        }
        return nonzero ? winding != 0 : crossings % 2;
    }
};

// The part of the canvas a polygon was drawn in; a width of 0 stands for the whole canvas.
struct Region {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Compares every pixel of the painted polygon within the region that the oracle is sure of;
// the first pixel that differs, or a painted row in no band, fails the test. Returns how many
// pixels were compared.
inline int32_t check(const DlCanvas& canvas, const std::vector<IMG_Point>& polygon, int32_t rule,
                     const std::string& name, Region region = {}, bool crossings = true)
{
    if (region.width == 0)
        region = Region{0, 0, canvas.width, canvas.height};
    const Oracle oracle(polygon, crossings);
    std::vector<bool> banded(static_cast<size_t>(canvas.height), false);
    int32_t checked = 0;
    for (auto level = oracle.levels.begin(); level != oracle.levels.end() && std::next(level) != oracle.levels.end();
         ++level) {
        const double top = *level, bottom = *std::next(level);
        // Rows as doubles: levels lie anywhere a float reaches.
        const double y0 = std::trunc(top + 0.5);
        const double y1 = std::trunc(bottom + 0.5) - 1;
        // Bands reach past the canvas when the outline does; only its rows are painted.
        if (y0 > canvas.height - 1.0 || y1 < 0)
            continue;
        const auto first = static_cast<int32_t>(std::max(y0, 0.0));
        const auto last = static_cast<int32_t>(std::min(y1, canvas.height - 1.0));
        for (int32_t row = first; row <= last; ++row) {
            banded[static_cast<size_t>(row)] = true;
            if (row < region.y || row >= region.y + region.height)
                continue;
            const double y = top + (row - y0);
            for (int32_t x = region.x; x < region.x + region.width; ++x) {
                const int inside = oracle.at(x + 0.5, y, row - y0, rule == IMG_FILL_NONZERO);
                if (inside < 0)
                    continue;
                ++checked;
                if (canvas.painted(x, row) != (inside == 1)) {
                    ADD_FAILURE() << name << "\npixel " << x << "," << row << " sampled at y " << y
                                  << " should be " << (inside == 1 ? "set" : "clear") << "\nrow: "
                                  << canvas.rowText(row);
                    return checked;
                }
            }
        }
    }
    for (int32_t row = region.y; row < region.y + region.height; ++row) {
        for (int32_t x = region.x; x < region.x + region.width && !banded[static_cast<size_t>(row)]; ++x) {
            if (canvas.painted(x, row)) {
                ADD_FAILURE() << name << "\nrow " << row << " lies in no band but has " << canvas.rowText(row);
                return checked;
            }
        }
    }
    return checked;
}

}  // namespace imgoracle
