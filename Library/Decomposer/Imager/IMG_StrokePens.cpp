/*
 * Turns stroke pieces into requests to the page manager: rectangles, one-row spans, trapezoids and
 * thin lines. Two constructors allocate a pen and fill its slot table; the fill bodies then read
 * whatever ends, width or points the pen holds at that moment, so these must be set before each
 * call. Slanted shapes are cut at their corners into bands of rows, drawn from the top down. A
 * nonzero result from the page manager ends a fill and is handed back, while 0 means go on.
 */
#include "IMG_StrokePens.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_Path.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PixelRules.h"

namespace {

constexpr float kTiny = 1e-4f;
constexpr float kWiden = 0.05f;

// Callers pass a top edge plus 0.5 and a bottom edge minus 0.5, which leaves the rows whose
// centres lie between them. Two bands cut at y = 5.3 end at row 4 (4.8) and start at row 5 (5.8),
// so the cut row is painted once. The sums are made in double so that adding the half does not
// round.
int32_t rowOf(double y)
{
    return PM_Truncate(y);
}

// dx/dy of the line a -> b; a level line has none and counts as upright.
float slopeOf(IMG_Point a, IMG_Point b)
{
    const float dy = b.y - a.y;
    return dy != 0 ? (b.x - a.x) / dy : 0.0f;
}

// A band of rows between two edges, each given by a point on its line and its slope: one row
// is a span, more a trapezoid (widened when asked), none nothing.
int32_t band(IMG_PageManagerInterface* pmi, int32_t first, int32_t last, IMG_Point left, float leftSlope,
             IMG_Point right, float rightSlope, bool widen)
{
    // A band between two corners may hold no row centre; 0 lets the caller go on to its next band.
    if (first > last)
        return 0;
    // Edges are measured at the centre of the first row, not at the corner they start from: an
    // edge through (10, 2) with slope 0.5 stands at 10.75 on row 3, whose centre is 3.5.
    const float centre = static_cast<float>(first) + 0.5f;
    const float xl = left.x + (centre - left.y) * leftSlope;
    const float xr = right.x + (centre - right.y) * rightSlope;
    if (first == last) {
        IMG_FillSpan span{first, xl, xr};
        return pmi->fillSpan(pmi, &span);
    }
    IMG_FillTrapezoid t{first, last, widen ? xl - kWiden : xl, widen ? xr + kWiden : xr, leftSlope, rightSlope};
    return pmi->fillTrapezoid(pmi, &t);
}

// Rows of a box from the top edge yTop to the bottom edge yBottom; a box thinner than a row
// centre keeps the one row it lies closer to.
bool boxRows(float yTop, float yBottom, int32_t* first, int32_t* last)
{
    *first = rowOf(static_cast<double>(yTop) + 0.5);
    *last = rowOf(static_cast<double>(yBottom) - 0.5);
    if (*last >= *first)
        return true;
    // An upside-down box is empty rather than thin, so it gets no row. A box of no height goes on
    // and still gets one.
    if (yBottom < yTop)
        return false;
    const int32_t row =
        static_cast<float>(*last) - yBottom <= static_cast<float>(*first) - yTop ? rowOf(yTop) : rowOf(yBottom);
    *first = *last = row;
    return true;
}

int32_t box(IMG_PageManagerInterface* pmi, float x0, float x1, float yTop, float yBottom)
{
    int32_t first, last;
    if (!boxRows(yTop, yBottom, &first, &last))
        return 0;
    IMG_FillRect rect{first, last, x0, x1};
    return pmi->fillRect(pmi, &rect, 1, 1);
}

int32_t line(IMG_PageManagerInterface* pmi, IMG_Point p0, IMG_Point p1)
{
    const IMG_Line l{p0.x, p0.y, p1.x, p1.y};
    return pmi->drawLine(pmi, &l);
}

int32_t noOperation(IMG_Shape*, IMG_PageManagerInterface*, IMG_TagFilter*, IMG_GraphicsContext*)
{
    return 0;
}

// Serves both pens: the head is their first member, so the shape's address is also the address of
// the allocated block.
int32_t destroyPen(IMG_Shape* shape)
{
    MEM_Free(shape->context->memoryManager, shape);
    return 0;
}

// ---- Wide line

IMG_WideLineShape* wideOf(IMG_Shape* shape)
{
    return reinterpret_cast<IMG_WideLineShape*>(shape);
}

int32_t wideSlanted(IMG_PageManagerInterface* pmi, IMG_Point p0, IMG_Point p1, float w, bool widen)
{
    // With p0 as the upper end, the offset chosen below always points up or level, which makes C1
    // the top corner and C4 the bottom one.
    if (p1.y < p0.y)
        std::swap(p0, p1);
    const IMG_Point d{p1.x - p0.x, p1.y - p0.y};
    IMG_Point o{0, 0};
    if (std::fabs(d.x) >= kTiny || std::fabs(d.y) >= kTiny) {
        o = d.x >= 0 ? IMG_Point{d.y, -d.x} : IMG_Point{-d.y, d.x};
        // Scales the perpendicular to half the width. For (10, 10) to (13, 14) and width 10 the
        // length is 5 and the scale 1, so o is (4, -3) and the corners are C1 (14, 7), C2 (6, 13),
        // C3 (17, 11) and C4 (9, 17).
        const auto scale = static_cast<float>(w / (2 * std::sqrt(static_cast<double>(d.x) * d.x + d.y * d.y)));
        o = IMG_Point{o.x * scale, o.y * scale};
    }
    const IMG_Point c1{p0.x + o.x, p0.y + o.y};
    const IMG_Point c2{p0.x - o.x, p0.y - o.y};
    // The test compares the finished corners, not o itself, so an offset lost in float rounding at
    // large coordinates also counts as zero. The corners are then computed again and line up
    // exactly for the box cases.
    if (std::fabs(c1.x - c2.x) < kTiny)
        o.x = 0;
    if (std::fabs(c1.y - c2.y) < kTiny)
        o.y = 0;
    const IMG_Point C1{p0.x + o.x, p0.y + o.y};
    const IMG_Point C2{p0.x - o.x, p0.y - o.y};
    const IMG_Point C3{p1.x + o.x, p1.y + o.y};
    const IMG_Point C4{p1.x - o.x, p1.y - o.y};
    if (o.x == 0 && o.y == 0)
        return line(pmi, p0, p1);
    if (o.x == 0)
        return p1.x < p0.x ? box(pmi, C3.x, C2.x, C3.y, C2.y) : box(pmi, C1.x, C4.x, C1.y, C4.y);
    if (o.y == 0)
        return p0.x <= p1.x ? box(pmi, C2.x, C3.x, C2.y, C3.y) : box(pmi, C1.x, C4.x, C1.y, C4.y);
    const bool c2Left = C2.x < C3.x;
    const IMG_Point L = c2Left ? C2 : C3;
    const IMG_Point R = c2Left ? C3 : C2;
    // Opposite sides are parallel, so these two slopes serve all four edges: past its side corner,
    // each edge takes on the other's slope.
    const float sL = slopeOf(C1, L);
    const float sR = slopeOf(C1, R);
    const bool rightUpper = R.y < L.y;
    const float upper = rightUpper ? R.y : L.y;
    const float lower = rightUpper ? L.y : R.y;
    const int32_t top = rowOf(static_cast<double>(C1.y) + 0.5);
    const int32_t u0 = rowOf(static_cast<double>(upper) + 0.5);
    const int32_t d0 = rowOf(static_cast<double>(lower) + 0.5);
    // In the example above the three bands cover rows 7 to 10, 11 to 12 and 13 to 16.
    int32_t result = band(pmi, top, rowOf(static_cast<double>(upper) - 0.5), C1, sL, C1, sR, widen);
    if (result == 0) {
        const float s = rightUpper ? sL : sR;
        result = band(pmi, u0, rowOf(static_cast<double>(lower) - 0.5), L, s, R, s, widen);
    }
    if (result == 0)
        result = band(pmi, d0, rowOf(static_cast<double>(C4.y) - 0.5), L, sR, R, sL, widen);
    return result;
}

int32_t wideFillBody(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_GraphicsContext*)
{
    if (pmi == nullptr)
        return -1;
    const IMG_WideLineShape* pen = wideOf(shape);
    const IMG_Point p0 = pen->p0, p1 = pen->p1;
    const float w = pen->width;
    if (std::fabs(p0.x - p1.x) <= kTiny)
        return box(pmi, p0.x - w / 2, p0.x + w / 2, std::min(p0.y, p1.y), std::max(p0.y, p1.y));
    if (std::fabs(p0.y - p1.y) <= kTiny)
        return box(pmi, std::min(p0.x, p1.x), std::max(p0.x, p1.x), p0.y - w / 2, p0.y + w / 2);
    // Only slanted lines lose their width here; upright and level ones have already been drawn as
    // boxes of the true width.
    if (w <= 1.0f)
        return line(pmi, p0, p1);
    return wideSlanted(pmi, p0, p1, w, pen->widen != 0);
}

int32_t wideToPath(IMG_Shape* shape, IMG_Path* path, IMG_GraphicsContext*, int32_t)
{
    const IMG_WideLineShape* pen = wideOf(shape);
    IMG_Point d{pen->p1.x - pen->p0.x, pen->p1.y - pen->p0.y};
    const double length = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y);
    // A line of no length gets a zero offset, which avoids the division and puts all four corners
    // on one point.
    const auto scale = static_cast<float>(length > 0 ? pen->width / (2 * length) : 0);
    const IMG_Point o{-d.y * scale, d.x * scale};
    const IMG_Point start{pen->p0.x + o.x, pen->p0.y + o.y};
    const IMG_Point rest[3] = {{pen->p1.x + o.x, pen->p1.y + o.y},
                               {pen->p1.x - o.x, pen->p1.y - o.y},
                               {pen->p0.x - o.x, pen->p0.y - o.y}};
    if (IMG_Path_StartLines(path, &start, 1, 0) != 0 || IMG_Path_AddLines(path, rest, 3, 0) != 0)
        return -1;
    return IMG_Path_Close(path);
}

// ---- Polygon

IMG_PolygonShape* polygonOf(IMG_Shape* shape)
{
    return reinterpret_cast<IMG_PolygonShape*>(shape);
}

struct Edge {
    IMG_Point top;
    IMG_Point bottom;
    float slope;
};

// Edges that leave the same top point are ordered by their bottom x, so the left one comes first:
// from (4, 0), the edge to (0, 4) goes before the one to (8, 4).
bool edgeBefore(const Edge& a, const Edge& b)
{
    if (a.top.y != b.top.y)
        return a.top.y < b.top.y;
    if (a.top.x != b.top.x)
        return a.top.x < b.top.x;
    return a.bottom.x < b.bottom.x;
}

int32_t polygonFillBody(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_GraphicsContext*)
{
    const IMG_PolygonShape* pen = polygonOf(shape);
    if (pmi == nullptr || pen->count < 2 || pen->count > 4)
        return -1;
    Edge edges[4];
    int32_t n = 0;
    for (int32_t i = 0; i < pen->count; ++i) {
        IMG_Point a = pen->points[i];
        IMG_Point b = pen->points[(i + 1) % pen->count];
        // A level edge crosses no row centres and has no usable slope; the edges that meet its
        // ends bound the shape.
        if (a.y == b.y)
            continue;
        if (b.y < a.y)
            std::swap(a, b);
        edges[n++] = Edge{a, b, slopeOf(a, b)};
    }
    // At most four: an insertion sort.
    for (int32_t i = 1; i < n; ++i) {
        for (int32_t j = i; j > 0 && edgeBefore(edges[j], edges[j - 1]); --j)
            std::swap(edges[j], edges[j - 1]);
    }
    if (n < 2)
        return 0;
    const bool widen = pen->widen != 0;
    Edge left = edges[0];
    Edge right = edges[1];
    int32_t next = 2;
    for (;;) {
        // The pair bounds the shape only on rows that both edges span, so the band runs from the
        // lower top to the higher bottom.
        const float top = std::max(left.top.y, right.top.y);
        const float bottom = std::min(left.bottom.y, right.bottom.y);
        const int32_t result = band(pmi, rowOf(static_cast<double>(top) + 0.5), rowOf(static_cast<double>(bottom) - 0.5),
                                    left.top, left.slope, right.top, right.slope, widen);
        if (result != 0)
            return result;
        const bool leftEnds = left.bottom.y <= right.bottom.y;
        const bool rightEnds = right.bottom.y <= left.bottom.y;
        // Both sides turn at the same height, so both are replaced. The diamond (4, 0), (8, 4),
        // (4, 8), (0, 4) paints rows 0 to 3, takes its two lower edges here and paints rows 4 to
        // 7.
        if (leftEnds && rightEnds) {
            if (next + 2 > n)
                return 0;
            left = edges[next++];
            right = edges[next++];
        } else {
            // Only one side has ended. In a convex polygon the next edge in order carries that
            // side on, while the other keeps its line.
            if (next >= n)
                return 0;
            (leftEnds ? left : right) = edges[next++];
        }
    }
}

int32_t polygonFill(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter*, IMG_GraphicsContext* gc)
{
    if (gc == nullptr)
        return -1;
    // The mapped points overwrite the pen's own, so a second call without new points would map
    // them twice. The clamp keeps the mapping inside the four-point array; the fill body then
    // refuses a count outside 2 to 4.
    IMG_PolygonShape* pen = polygonOf(shape);
    (void)IMG_Matrix_TransformPoints(&gc->ctm, std::clamp(pen->count, 0, 4), pen->points, pen->points);
    return polygonFillBody(shape, pmi, gc);
}

int32_t polygonToPath(IMG_Shape* shape, IMG_Path* path, IMG_GraphicsContext*, int32_t)
{
    const IMG_PolygonShape* pen = polygonOf(shape);
    if (pen->count < 2 || pen->count > 4)
        return -1;
    if (IMG_Path_StartLines(path, &pen->points[0], 1, 0) != 0 ||
        IMG_Path_AddLines(path, &pen->points[1], pen->count - 1, 0) != 0)
        return -1;
    return IMG_Path_Close(path);
}

}  // namespace

IMG_WideLineShape* IMG_WideLineShape_New(IMG_JobContext* context, float width, IMG_Point p0, IMG_Point p1)
{
    if (context == nullptr)
        return nullptr;
    auto* pen = static_cast<IMG_WideLineShape*>(MEM_Alloc(context->memoryManager, sizeof(IMG_WideLineShape)));
    if (pen != nullptr)
        *pen = IMG_WideLineShape{{destroyPen, noOperation, wideFillBody, noOperation, wideToPath, context},
                                 width, p0, p1, 1};
    return pen;
}

IMG_PolygonShape* IMG_PolygonShape_New(IMG_JobContext* context, int32_t count)
{
    if (context == nullptr)
        return nullptr;
    auto* pen = static_cast<IMG_PolygonShape*>(MEM_Alloc(context->memoryManager, sizeof(IMG_PolygonShape)));
    // The points start at zero and the count is stored unchecked; filling and to-path return -1
    // when it is outside 2 to 4.
    if (pen != nullptr)
        *pen = IMG_PolygonShape{{destroyPen, polygonFill, polygonFillBody, noOperation, polygonToPath, context},
                                count, {}, 1};
    return pen;
}
