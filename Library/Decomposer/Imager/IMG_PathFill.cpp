#include "IMG_PathFill.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "IMG_EdgeTable.h"
#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_PathStorage.h"
#include "MEM_Manager.h"

namespace {

struct DevicePoint {
    double x, y;
};

// The ctm's terms in double precision, or none.
struct PointMap {
    bool transform;
    double a, b, c, d, tx, ty;

    DevicePoint operator()(IMG_Point p) const
    {
        if (!transform)
            return DevicePoint{p.x, p.y};
        return DevicePoint{a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    }
};

bool differs(IMG_Point p, IMG_Point q)
{
    return p.x != q.x || p.y != q.y;
}

bool finite(DevicePoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Hands every segment of the storage to the visitor: each step between successive distinct
// points of a subpath, and the step back to the subpath's first point when a subpath with
// segments ends anywhere but there - by a kind-2 or kind-3 record, by the start of the next
// subpath or by the end of the storage. The visitor's subpath(first) and
// segment(from, to, closing) return 0 to go on; any other value stops the walk and is its
// result. A record of an unknown kind gives -1.
template <typename Visitor>
int32_t walkSegments(IMG_PathStorage* storage, Visitor& visitor)
{
    bool open = false;
    bool hasSegment = false;
    IMG_Point first{}, current{};
    auto closeSubpath = [&]() -> int32_t {
        const bool closing = open && hasSegment && differs(current, first);
        open = false;
        return closing ? visitor.segment(current, first, true) : 0;
    };
    auto startSubpath = [&](IMG_Point p) -> int32_t {
        open = true;
        hasSegment = false;
        first = current = p;
        return visitor.subpath(p);
    };

    IMG_PathStorage_Rewind(storage);
    const IMG_Point* points = nullptr;
    for (const IMG_PathRecord* r = IMG_PathStorage_Next(storage, &points); r != nullptr;
         r = IMG_PathStorage_Next(storage, &points)) {
        int32_t result = 0;
        int32_t i = 0;
        switch (r->kind) {
        case IMG_RECORD_START:
            result = closeSubpath();
            [[fallthrough]];
        case IMG_RECORD_POINTS:
            if (result == 0 && !open && r->count > 0) {
                result = startSubpath(points[0]);
                i = 1;
            }
            break;
        case IMG_RECORD_END:
        case IMG_RECORD_CLOSE:
            result = closeSubpath();
            break;
        default:
            return -1;
        }
        for (; result == 0 && i < r->count; ++i) {
            if (!differs(points[i], current))
                continue;
            const IMG_Point from = current;
            current = points[i];
            hasSegment = true;
            result = visitor.segment(from, current, false);
        }
        if (result != 0)
            return result;
    }
    return closeSubpath();
}

// Whether the path is one axis-parallel rectangle, and its device box.
struct RectangleTest {
    static constexpr int32_t kNotRectangle = 1;

    const PointMap& map;
    IMG_Point min{FLT_MAX, FLT_MAX};
    IMG_Point max{-FLT_MAX, -FLT_MAX};
    IMG_Point pathFirst{};
    bool havePathFirst = false;
    IMG_Point recent[4]{};  // the subpath's last distinct points, newest first
    int32_t recentCount = 0;
    bool subpathHasSegment = false;
    bool earlierSubpathHasSegment = false;

    IMG_Point device(IMG_Point p) const
    {
        const DevicePoint d = map(p);
        return IMG_Point{static_cast<float>(d.x), static_cast<float>(d.y)};
    }
    void remember(IMG_Point p)
    {
        recent[3] = recent[2];
        recent[2] = recent[1];
        recent[1] = recent[0];
        recent[0] = p;
        if (recentCount < 4)
            ++recentCount;
    }
    int32_t subpath(IMG_Point p)
    {
        earlierSubpathHasSegment = earlierSubpathHasSegment || subpathHasSegment;
        subpathHasSegment = false;
        recentCount = 0;
        remember(device(p));
        if (!havePathFirst) {
            pathFirst = recent[0];
            havePathFirst = true;
        }
        return 0;
    }
    int32_t segment(IMG_Point from, IMG_Point to, bool closing)
    {
        // Two outlines, however straight, are not one rectangle.
        if (earlierSubpathHasSegment)
            return kNotRectangle;
        subpathHasSegment = true;
        const IMG_Point a = device(from), b = device(to);
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            return kNotRectangle;
        if (std::fabs(b.x - a.x) >= IMG_EPSILON && std::fabs(b.y - a.y) >= IMG_EPSILON)
            return kNotRectangle;
        for (const IMG_Point& p : {a, b}) {
            min = IMG_Point{std::fmin(min.x, p.x), std::fmin(min.y, p.y)};
            max = IMG_Point{std::fmax(max.x, p.x), std::fmax(max.y, p.y)};
        }
        if (!closing)
            remember(b);
        return 0;
    }
    static bool apart(IMG_Point p, IMG_Point q)
    {
        return std::fabs(p.x - q.x) >= IMG_EPSILON || std::fabs(p.y - q.y) >= IMG_EPSILON;
    }
    bool holds(int32_t total) const
    {
        if (total != 4 && total != 5)
            return false;
        if (min.x == FLT_MAX || max.x - min.x < IMG_EPSILON)
            return false;
        if (total == 5 && apart(recent[0], pathFirst))
            return false;
        if (recentCount >= 3 && !apart(recent[0], recent[2]))
            return false;
        if (recentCount >= 4 && !apart(recent[1], recent[3]))
            return false;
        return true;
    }
};

// Counts the points up to the first record that takes the total beyond five.
int32_t countPointsUpToSix(IMG_PathStorage* storage)
{
    IMG_PathStorage_Rewind(storage);
    int32_t total = 0;
    const IMG_Point* points = nullptr;
    for (const IMG_PathRecord* r = IMG_PathStorage_Next(storage, &points); r != nullptr && total <= 5;
         r = IMG_PathStorage_Next(storage, &points))
        total += r->count;
    return total;
}

int32_t fillRectangle(const RectangleTest& box, IMG_PageManagerInterface* pmi, const IMG_GraphicsContext* gc)
{
    IMG_FillRect rect{IMG_EdgeTable_RowOf(box.min.y), IMG_EdgeTable_RowOf(box.max.y) - 1, box.min.x, box.max.x};
    uint8_t addX = 1, addY = 1;
    if (gc->thinFill != 0 && (gc->clipDrawing != 0 || IMG_GraphicsContext_IsCopyRop(gc) != 0)) {
        const double left = std::trunc(static_cast<double>(box.min.x) + 0.5);
        if (box.min.x < box.max.x && std::trunc(static_cast<double>(box.max.x) + 0.5) == left) {
            rect.x0 = static_cast<float>(left);
            rect.x1 = rect.x0 + 1;
            addX = 0;
        }
        if (box.min.y < box.max.y && rect.y1 < rect.y0) {
            rect.y1 = rect.y0;
            addY = 0;
        }
    }
    return pmi->fillRect(pmi, &rect, addX, addY) != 0 ? -1 : 0;
}

struct EdgeBuilder {
    const PointMap& map;
    IMG_EdgeTable* table;
    IMG_PageManagerInterface* pmi;
    bool clipDrawing;

    int32_t subpath(IMG_Point) { return 0; }
    int32_t segment(IMG_Point from, IMG_Point to, bool)
    {
        const DevicePoint a = map(from), b = map(to);
        if (!finite(a) || !finite(b))
            return -1;
        if (a.y != b.y)
            return IMG_EdgeTable_AddSegment(table, a.x, a.y, b.x, b.y);
        // A horizontal segment makes no edge; while a clip is drawn it still counts as a row.
        if (!clipDrawing)
            return 0;
        const int32_t row = IMG_EdgeTable_RowOf(b.y);
        IMG_FillRect rect{row, row, static_cast<float>(std::fmin(a.x, b.x)), static_cast<float>(std::fmax(a.x, b.x))};
        return pmi->fillRect(pmi, &rect, 0, 0) != 0 ? -1 : 0;
    }
};

// Counts the edges EdgeBuilder would make, failing where it would.
struct EdgeCounter {
    const PointMap& map;
    int64_t edges = 0;

    int32_t subpath(IMG_Point) { return 0; }
    int32_t segment(IMG_Point from, IMG_Point to, bool)
    {
        const DevicePoint a = map(from), b = map(to);
        if (!finite(a) || !finite(b))
            return -1;
        edges += a.y != b.y;
        return 0;
    }
};

// Points the storage holds at most: the bytes its chunks use, as if all were points.
int64_t pointsAtMost(const IMG_PathStorage* storage)
{
    int64_t bytes = 0;
    for (const IMG_PathChunk* chunk = storage->first; chunk != nullptr; chunk = chunk->next)
        bytes += chunk->used;
    return bytes / int64_t{sizeof(IMG_Point)};
}

// True when building the fill's edge table must fail: a point no edge can take, or more edges
// than the heap's bottom could hold even were the need-memory handler to empty the list. On
// the way the table would run short and the handler would render the whole page for nothing.
// Only where the table might not fit in the room the heap has now is the path walked first (a
// segment makes an edge and at most two levels; a subpath adds at most one closing segment per
// point).
bool tableMustFail(IMG_PathStorage* storage, const PointMap& map, MEM_Manager* memory)
{
    if (IMG_EdgeTable_BytesFor(6 * pointsAtMost(storage)) <= MEM_MiddleBytes(memory))
        return false;
    EdgeCounter counter{map};
    if (walkSegments(storage, counter) != 0)
        return true;
    // Edges hang on at least one level.
    return counter.edges > 0 && !MEM_BottomCouldHold(memory, IMG_EdgeTable_BytesFor(counter.edges + 1));
}

// Pairs of edges the crossing search may try per edge and per row covered, and what any path
// may take in crossings and pairs whatever its size: small tangles keep their exact bands.
constexpr int64_t kPairsPerEdgeOrRow = 64;
constexpr int64_t kFreeCrossings = 1024;
constexpr int64_t kFreePairs = 65536;

struct SplitLimits {
    int64_t crossings;
    int64_t pairs;
};

// Splitting at crossings pays off while the crossings stay fewer than the page rows the path
// covers; past that, and past a search of more pairs than the rows and edges justify, filling
// row by row costs less and is bounded by the page. Without a page or span slot to fill row by
// row, the split is not limited.
SplitLimits splitLimits(const IMG_EdgeTable& table, const IMG_PageManagerInterface* pmi)
{
    constexpr int64_t unlimited = INT64_MAX;
    if (pmi->fillSpan == nullptr || pmi->pageWidth <= 0 || pmi->pageHeight <= 0 || table.first == nullptr)
        return {unlimited, unlimited};
    const int64_t top = std::max<int64_t>(IMG_EdgeTable_RowOf(table.first->y), -int64_t(pmi->offsetY));
    const int64_t bottom = std::min<int64_t>(IMG_EdgeTable_RowOf(table.last->y), int64_t(pmi->pageHeight) - pmi->offsetY);
    const int64_t rows = std::max<int64_t>(bottom - top, 1);
    int64_t edges = 0;
    for (const IMG_EdgeLevel* level = table.first; level != nullptr; level = level->next)
        for (const IMG_Edge* e = level->first; e != nullptr; e = e->next)
            ++edges;
    return {kFreeCrossings + rows, kFreePairs + kPairsPerEdgeOrRow * (edges + rows)};
}

}  // namespace

int32_t IMG_Path_FillStorage(int32_t transform, IMG_PathStorage* storage, IMG_JobContext* context,
                             IMG_PageManagerInterface* pmi, IMG_GraphicsContext* gc)
{
    if (storage == nullptr || context == nullptr || context->memoryManager == nullptr || pmi == nullptr ||
        pmi->fillRect == nullptr || pmi->fillTrapezoid == nullptr || gc == nullptr)
        return -1;
    const IMG_Matrix& m = gc->ctm;
    const PointMap map{transform == 1, m.a, m.b, m.c, m.d, m.tx, m.ty};

    if (gc->ropValue == 13) {
        const int32_t total = countPointsUpToSix(storage);
        if (total <= 5) {
            RectangleTest box{map};
            const int32_t result = walkSegments(storage, box);
            if (result < 0)
                return -1;
            if (result == 0 && box.holds(total))
                return fillRectangle(box, pmi, gc);
        }
    }

    // A clip being drawn puts its horizontal segments' rows in the list as the walk meets them,
    // so its walk goes as far as it can.
    if (gc->clipDrawing == 0 && tableMustFail(storage, map, context->memoryManager))
        return -1;
    IMG_EdgeTable table;
    IMG_EdgeTable_Init(&table, context->memoryManager);
    EdgeBuilder builder{map, &table, pmi, gc->clipDrawing != 0};
    int32_t result = walkSegments(storage, builder);
    if (result == 0) {
        const SplitLimits limits = splitLimits(table, pmi);
        result = IMG_EdgeTable_SplitAtCrossingsWithin(&table, limits.crossings, limits.pairs);
        if (result == 1) {
            // Too tangled to split: the same edges, filled row by row.
            result = IMG_EdgeTable_EmitRows(&table, gc->fillRule, pmi);
        } else if (result == 0) {
            result = IMG_EdgeTable_Emit(&table, gc->fillRule, pmi);
        }
    }
    IMG_EdgeTable_Free(&table);
    return result == 0 ? 0 : -1;
}
