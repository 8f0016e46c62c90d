/*
 * Puts a run of cubic curves behind the function pointers of IMG_Shape. IMG_BezierShape_New fills
 * the head, and later calls arrive through those pointers. Fill and stroke build a temporary path
 * and paint it inside a tagged object, while toPath adds the curves to a path the caller is
 * building. The start point decides which use is allowed: painting needs one, and toPath refuses a
 * shape that has one.
 */
#include "IMG_BezierShape.h"

#include "IMG_Job.h"
#include "IMG_Path.h"
#include "IMG_ShapeCommon.h"
#include "IMG_TagFilter.h"
#include "MEM_Manager.h"

namespace {

IMG_BezierShape* bezierOf(IMG_Shape* shape)
{
    // The cast holds because head is the first member of IMG_BezierShape.
    return reinterpret_cast<IMG_BezierShape*>(shape);
}

// The curves from the start point; closed when they come back to it exactly.
IMG_Path* pathOf(IMG_BezierShape* b, IMG_GraphicsContext* gc, int32_t transform)
{
    IMG_Path* path = IMG_Path_New(b->head.context, gc);
    if (path == nullptr)
        return nullptr;
    // The index is valid because the constructor refuses zero segments, so there are at least
    // three points.
    const IMG_Point last = b->points[b->pointCount - 1];
    const bool returns = last.x == b->start.x && last.y == b->start.y;
    // The steps run in this order and the first failure skips the rest. The caller then sees only
    // null, so the partial path must be deleted here.
    if (IMG_Path_StartLines(path, &b->start, 1, transform) != 0 ||
        IMG_Path_AddBeziers(path, b->points, b->pointCount, transform) != 0 ||
        (returns ? IMG_Path_Close(path) : IMG_Path_End(path)) != 0) {
        (void)IMG_Path_Delete(path);
        return nullptr;
    }
    return path;
}

int32_t paint(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc,
              int32_t stroke)
{
    IMG_BezierShape* b = bezierOf(shape);
    // Checked before the tagged object begins, so a refused call leaves none open.
    if (pmi == nullptr || gc == nullptr || b->hasStart == 0)
        return -1;
    const IMG_TagRequest request{IMG_TAG_GRAPHICS, stroke, nullptr, nullptr};
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    // Filling maps the stored points by the ctm; stroking takes them in device space.
    IMG_Path* path = pathOf(b, gc, stroke);
    if (path == nullptr)
        return -1;
    const int32_t result = stroke != 0 ? IMG_Path_Stroke(path, shape->context, pmi, tagFilter, gc)
                                       : IMG_Path_Fill(path, shape->context, pmi, tagFilter, gc);
    (void)IMG_Path_Delete(path);
    // The object is ended even when painting failed, and a failure to end it replaces the painting
    // result.
    if (IMG_TagFilter_EndObject(tagFilter, pmi) != 0)
        return -1;
    return result;
}

int32_t destroy(IMG_Shape* shape)
{
    // The points go first, since they are reached through the shape. The context is only borrowed
    // and is not freed.
    MEM_Free(shape->context->memoryManager, bezierOf(shape)->points);
    MEM_Free(shape->context->memoryManager, shape);
    return 0;
}

int32_t fill(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    return paint(shape, pmi, tagFilter, gc, 0);
}

int32_t stroke(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    return paint(shape, pmi, tagFilter, gc, 1);
}

// The curves continue the path from its current point.
int32_t toPath(IMG_Shape* shape, IMG_Path* path, IMG_GraphicsContext* gc, int32_t transform)
{
    IMG_BezierShape* b = bezierOf(shape);
    // A shape with its own start would need a new subpath, and this only appends to the current
    // one.
    if (path == nullptr || gc == nullptr || b->hasStart != 0)
        return -1;
    return IMG_Path_AddBeziers(path, b->points, b->pointCount, transform);
}

}  // namespace

// On success the shape takes over points, which must hold 3 x segments entries from the context's
// memory manager, because destroy frees them there. When this returns null they have not been
// freed and remain the caller's. A null start marks curves that continue a path.
IMG_Shape* IMG_BezierShape_New(IMG_JobContext* context, uint16_t segments, const IMG_Point* start, IMG_Point* points)
{
    if (context == nullptr || points == nullptr || segments == 0)
        return nullptr;
    auto* b = static_cast<IMG_BezierShape*>(MEM_Alloc(context->memoryManager, sizeof(IMG_BezierShape)));
    if (b == nullptr)
        return nullptr;
    *b = IMG_BezierShape{{destroy, fill, IMG_Shape_NoFillBody, stroke, toPath, context},
                         3 * int32_t{segments},
                         start != nullptr ? *start : IMG_Point{},
                         points,
                         static_cast<uint8_t>(start != nullptr ? 1 : 0)};
    return &b->head;
}
