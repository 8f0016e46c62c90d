/*
 * Draws a polyline by filling it as a polygon or stroking it, through the function table that
 * IMG_LineShape_New puts in the shape's head. Fill turns the points into a temporary path. Stroke
 * either sends pieces straight to a stroker, working out caps and joins here from device-space
 * points, or goes through a temporary path as well. Both open a tag-filter object before drawing
 * and, once drawn, return the answer of closing it.
 */
#include "IMG_LineShape.h"

#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_Path.h"
#include "IMG_ShapeCommon.h"
#include "IMG_Stroker.h"
#include "IMG_TagFilter.h"
#include "MEM_Manager.h"

namespace {

IMG_LineShape* lineOf(IMG_Shape* shape)
{
    return reinterpret_cast<IMG_LineShape*>(shape);
}

// The comparison is exact. With strokeAdjust set, it also treats points that snapped to the same
// lattice position as one.
bool same(IMG_Point a, IMG_Point b)
{
    return a.x == b.x && a.y == b.y;
}

// The points as the stroker takes them: in device space, on the k + 0.25 lattice when
// strokeAdjust is set.
IMG_Point devicePoint(const IMG_GraphicsContext* gc, IMG_Point p)
{
    (void)IMG_Matrix_TransformPoints(&gc->ctm, 1, &p, &p);
    if (gc->strokeAdjust != 0)
        p = IMG_Point{IMG_Path_SnapCoordinate(p.x), IMG_Path_SnapCoordinate(p.y)};
    return p;
}

// One or two points: caps at both ends of each pair and the segment between them.
int32_t strokePairs(IMG_Stroker* s, const IMG_LineShape* l, const IMG_GraphicsContext* gc)
{
    // A count of 1 never enters the loop, so nothing is drawn and 0 is returned. Two equal points
    // still get both caps and a segment, whereas strokePolyline would skip the repeat.
    for (uint16_t i = 1; i < l->count; ++i) {
        const IMG_Point previous = devicePoint(gc, l->points[i - 1]);
        const IMG_Point next = devicePoint(gc, l->points[i]);
        if (s->cap(s, previous, next) != 0 || s->cap(s, next, previous) != 0 || s->segment(s, previous, next) != 0)
            return -1;
    }
    return 0;
}

// Repeated points are skipped; a line that comes back to its first point is joined there
// instead of capped.
int32_t strokePolyline(IMG_Stroker* s, const IMG_LineShape* l, const IMG_GraphicsContext* gc)
{
    const IMG_Point first = devicePoint(gc, l->points[0]);
    IMG_Point current = first, before = first, second{};
    bool haveSecond = false;
    for (uint16_t i = 1; i < l->count; ++i) {
        const IMG_Point p = devicePoint(gc, l->points[i]);
        if (same(p, current))
            continue;
        if (s->segment(s, current, p) != 0)
            return -1;
        // The first distinct point has no corner behind it yet. It is kept because the start cap
        // and the closing join both need the direction in which the line sets out.
        if (!haveSecond) {
            haveSecond = true;
            second = p;
        } else if (s->join(s, before, current, p) != 0) {
            return -1;
        }
        before = current;
        current = p;
    }
    if (!haveSecond)
        return 0;
    // The line end is the second argument of cap, hence second before first at the start of the
    // line.
    if (!same(current, first))
        return s->cap(s, before, current) == 0 && s->cap(s, second, first) == 0 ? 0 : -1;
    // A, B, C, A ends with before = C and second = B, so the closing corner joins C, A, B. For A,
    // B, A both are B: the line runs back over itself and gets neither a join nor caps.
    if (same(before, first) || same(before, second))
        return 0;
    return s->join(s, before, first, second);
}

int32_t strokeDirect(IMG_LineShape* l, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter,
                     IMG_GraphicsContext* gc)
{
    IMG_Stroker* stroker = IMG_Stroker_Create(l->head.context, pmi, tagFilter, gc);
    if (stroker == nullptr)
        return -1;
    const int32_t result = l->count <= 2 ? strokePairs(stroker, l, gc) : strokePolyline(stroker, l, gc);
    (void)IMG_Stroker_Destroy(stroker);
    return result;
}

// The polyline as one subpath, its points mapped by the ctm when transform is 1.
IMG_Path* pathOf(IMG_LineShape* l, IMG_GraphicsContext* gc, int32_t transform)
{
    IMG_Path* path = IMG_Path_New(l->head.context, gc);
    if (path == nullptr)
        return nullptr;
    if (IMG_Path_StartLines(path, l->points, l->count, transform) != 0 ||
        IMG_Shape_FinishSubpath(path, l->points, l->count) != 0) {
        (void)IMG_Path_Delete(path);
        return nullptr;
    }
    return path;
}

int32_t destroy(IMG_Shape* shape)
{
    // The memory manager and the point array are both reached through the shape, so the shape
    // itself has to be freed last.
    MEM_Manager* memory = shape->context->memoryManager;
    if (lineOf(shape)->points != nullptr)
        MEM_Free(memory, lineOf(shape)->points);
    MEM_Free(memory, shape);
    return 0;
}

// What the polygon's own fill answers is not passed on: the bracket decides.
int32_t fill(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    IMG_LineShape* l = lineOf(shape);
    if (pmi == nullptr || gc == nullptr || l->count == 0)
        return -1;
    const IMG_TagRequest request{IMG_TAG_GRAPHICS, 0, nullptr, nullptr};
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    IMG_Path* path = pathOf(l, gc, 0);
    if (path == nullptr)
        return -1;
    (void)IMG_Path_Fill(path, shape->context, pmi, tagFilter, gc);
    (void)IMG_Path_Delete(path);
    return IMG_TagFilter_EndObject(tagFilter, pmi);
}

int32_t stroke(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    IMG_LineShape* l = lineOf(shape);
    if (pmi == nullptr || gc == nullptr || l->count == 0)
        return -1;
    const IMG_TagRequest request{IMG_TAG_GRAPHICS, 1, nullptr, nullptr};
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    // Only styles 0 and 1, which carry no dash array, combined with a copy raster operation take
    // the direct route.
    if ((gc->lineStyle == 0 || gc->lineStyle == 1) && IMG_GraphicsContext_IsCopyRop(gc) != 0) {
        if (strokeDirect(l, pmi, tagFilter, gc) != 0)
            return -1;
    } else {
        IMG_Path* path = pathOf(l, gc, 1);
        if (path == nullptr)
            return -1;
        (void)IMG_Path_Stroke(path, shape->context, pmi, tagFilter, gc);
        (void)IMG_Path_Delete(path);
    }
    return IMG_TagFilter_EndObject(tagFilter, pmi);
}

}  // namespace

// The points must come from the context's memory manager, because destroy frees them there. When
// null is returned the array has not been taken over and still belongs to the caller. A count of 0
// is accepted here but refused by fill and stroke.
IMG_Shape* IMG_LineShape_New(IMG_JobContext* context, uint16_t count, IMG_Point* points)
{
    if (context == nullptr)
        return nullptr;
    auto* l = static_cast<IMG_LineShape*>(MEM_Alloc(context->memoryManager, sizeof(IMG_LineShape)));
    if (l == nullptr)
        return nullptr;
    *l = IMG_LineShape{{destroy, fill, IMG_Shape_NoFillBody, stroke, IMG_Shape_NoPath, context}, count, points};
    return &l->head;
}
