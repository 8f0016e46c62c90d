/*
 * Builds a path point by point and paints it filled or stroked. A state field drives it: empty,
 * pending (a start point is known but not written) and open (a subpath is being written to the
 * storage). Incoming points are mapped to device space and stored that way, while start and
 * current points are also kept as the caller gave them. IMG_Path_StartLines must come first, since
 * lines and curves are refused on an empty path. Fill and stroke finish an open subpath in the
 * storage, then draw between the tag filter's begin and end.
 */
#include "IMG_Path.h"

#include <cstring>

#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_PathFill.h"
#include "IMG_PathStorage.h"
#include "IMG_Stroker.h"
#include "IMG_TagFilter.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PixelRules.h"

namespace {

IMG_Point snapped(IMG_Point p)
{
    return IMG_Point{IMG_Path_SnapCoordinate(p.x), IMG_Path_SnapCoordinate(p.y)};
}

// A copy of the points in device space, taken from the memory manager; null when it is short.
IMG_Point* intake(const IMG_Path* path, const IMG_Point* points, int32_t count, int32_t transform)
{
    auto* copy = static_cast<IMG_Point*>(
        MEM_Alloc(path->context->memoryManager, static_cast<uint32_t>(count) * uint32_t{sizeof(IMG_Point)}));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, points, static_cast<size_t>(count) * sizeof(IMG_Point));
    if (transform != 0 && path->gc != nullptr) {
        (void)IMG_Matrix_TransformPoints(&path->gc->ctm, count, copy, copy);
        // Snapping comes after the matrix because the quarter-pixel grid is one of device pixels.
        if (path->gc->strokeAdjust != 0) {
            for (int32_t i = 0; i < count; ++i)
                copy[i] = snapped(copy[i]);
        }
    }
    return copy;
}

void release(const IMG_Path* path, IMG_Point* copy)
{
    MEM_Free(path->context->memoryManager, copy);
}

// A pending move-to becomes the first point of a written subpath.
int32_t openPending(IMG_Path* path)
{
    if (path->state != IMG_PATH_PENDING)
        return 0;
    path->state = IMG_PATH_OPEN;
    if (IMG_PathStorage_StartSubpath(path->storage, &path->currentDevice, 1) != 0) {
        // Back to pending, so the start point is not lost and a later line or curve can try again.
        path->state = IMG_PATH_PENDING;
        return -1;
    }
    return 0;
}

// Close or end the open subpath; the current point goes back to its start.
int32_t finishSubpath(IMG_Path* path, bool close)
{
    if (path->state != IMG_PATH_OPEN)
        return close ? 0 : -1;
    const int32_t result =
        close ? IMG_PathStorage_CloseSubpath(path->storage) : IMG_PathStorage_EndSubpath(path->storage);
    path->state = IMG_PATH_PENDING;
    path->currentDevice = path->startDevice;
    path->currentUser = path->startUser;
    return result;
}

// The graphics context is not checked here; the code that maps points leaves them unmapped when it
// is null.
bool usable(const IMG_Path* path)
{
    return path != nullptr && path->context != nullptr && path->storage != nullptr;
}

int32_t fill(IMG_Path* path, int32_t transform, IMG_JobContext* context, IMG_PageManagerInterface* pmi,
             IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    if (!usable(path) || context == nullptr || pmi == nullptr || gc == nullptr)
        return -1;
    const IMG_TagRequest request{IMG_TAG_GRAPHICS, 0, nullptr, nullptr};
    // When the begin fails, the function leaves without calling the end.
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    // The fill closes an open subpath in the storage; the path itself stays open.
    int32_t result = path->state == IMG_PATH_OPEN ? IMG_PathStorage_CloseSubpath(path->storage) : 0;
    if (result == 0)
        result = IMG_Path_FillStorage(transform, path->storage, context, pmi, gc);
    // The object is closed whatever the fill did, so that every started object is ended.
    if (IMG_TagFilter_EndObject(tagFilter, pmi) != 0)
        result = -1;
    return result;
}

}  // namespace

// Moves a coordinate to a quarter pixel past a whole number: 3.6 becomes 3.85, is cut to 3 and
// gives 3.25, while 3.8 becomes 4.05 and gives 4.25.
float IMG_Path_SnapCoordinate(float v)
{
    return static_cast<float>(PM_Truncate(v - 0.25 + 0.5)) + 0.25f;
}

IMG_Path* IMG_Path_New(IMG_JobContext* context, IMG_GraphicsContext* gc)
{
    if (context == nullptr || gc == nullptr)
        return nullptr;
    auto* path = static_cast<IMG_Path*>(MEM_Alloc(context->memoryManager, sizeof(IMG_Path)));
    if (path == nullptr)
        return nullptr;
    *path = IMG_Path{context, gc, IMG_PathStorage_Create(context), IMG_PATH_EMPTY, {}, {}, {}, {}};
    if (path->storage == nullptr) {
        MEM_Free(context->memoryManager, path);
        return nullptr;
    }
    return path;
}

// The storage goes first because its pointer is read from the record freed next. The job and
// graphics contexts are left alone.
int32_t IMG_Path_Delete(IMG_Path* path)
{
    if (!usable(path))
        return -1;
    (void)IMG_PathStorage_Destroy(path->storage);
    MEM_Free(path->context->memoryManager, path);
    return 0;
}

int32_t IMG_Path_StartLines(IMG_Path* path, const IMG_Point* points, int32_t count, int32_t transform)
{
    if (!usable(path) || points == nullptr || count < 1)
        return -1;
    IMG_Point* device = intake(path, points, count, transform);
    if (device == nullptr)
        return -1;
    int32_t result = 0;
    // A subpath still open is ended, not closed. If that fails, the state and the points stay as
    // they were.
    if (path->state == IMG_PATH_OPEN)
        result = IMG_PathStorage_EndSubpath(path->storage);
    if (result == 0) {
        path->startDevice = device[0];
        path->startUser = points[0];
        path->currentDevice = device[count - 1];
        path->currentUser = points[count - 1];
        if (count == 1) {
            // A move-to: nothing is written until a line or curve follows.
            path->state = IMG_PATH_PENDING;
        } else {
            path->state = IMG_PATH_OPEN;
            result = IMG_PathStorage_StartSubpath(path->storage, device, count);
        }
    }
    release(path, device);
    return result;
}

int32_t IMG_Path_AddLines(IMG_Path* path, const IMG_Point* points, int32_t count, int32_t transform)
{
    if (!usable(path) || points == nullptr || count < 1 || path->state == IMG_PATH_EMPTY)
        return -1;
    IMG_Point* device = intake(path, points, count, transform);
    if (device == nullptr)
        return -1;
    int32_t result = openPending(path);
    // The current point may change only after openPending, which writes the old one as the
    // subpath's first point.
    if (result == 0) {
        result = IMG_PathStorage_AddPoints(path->storage, device, count);
        path->currentDevice = device[count - 1];
        path->currentUser = points[count - 1];
    }
    release(path, device);
    return result;
}

// Points come in threes: two controls, then the end. A count of 0 succeeds, yet still opens a
// pending subpath.
int32_t IMG_Path_AddBeziers(IMG_Path* path, const IMG_Point* points, int32_t count, int32_t transform)
{
    if (!usable(path) || count < 0 || count % 3 != 0 || path->state == IMG_PATH_EMPTY ||
        (points == nullptr && count != 0))
        return -1;
    if (openPending(path) != 0)
        return -1;
    const IMG_GraphicsContext* gc = path->gc;
    const bool mapped = transform != 0 && gc != nullptr;
    int32_t result = 0;
    for (int32_t i = 0; i < count && result == 0; i += 3) {
        IMG_Point c1 = points[i];
        IMG_Point c2 = points[i + 1];
        IMG_Point end = points[i + 2];
        if (mapped) {
            (void)IMG_Matrix_TransformPoints(&gc->ctm, 1, &c1, &c1);
            (void)IMG_Matrix_TransformPoints(&gc->ctm, 1, &c2, &c2);
            (void)IMG_Matrix_TransformPoints(&gc->ctm, 1, &end, &end);
            // Only the end point lies on the line; the control points stay where they are.
            if (gc->strokeAdjust != 0)
                end = snapped(end);
        }
        // The storage takes start, end, then the two controls, unlike the caller's order. The
        // start is the previous segment's end after snapping, so neighbouring curves meet exactly.
        const IMG_Point segment[4] = {path->currentDevice, end, c1, c2};
        path->currentDevice = end;
        path->currentUser = points[i + 2];
        result = IMG_PathStorage_AddBeziers(path->storage, segment, 1);
    }
    return result;
}

int32_t IMG_Path_Close(IMG_Path* path)
{
    return usable(path) ? finishSubpath(path, true) : -1;
}

int32_t IMG_Path_End(IMG_Path* path)
{
    return usable(path) ? finishSubpath(path, false) : -1;
}

// Works in the pending state too, so after a close it gives the subpath's start. The user-space
// point is the caller's own value, neither mapped nor snapped.
int32_t IMG_Path_GetCurrentPoint(const IMG_Path* path, IMG_Point* out, int32_t device)
{
    if (path == nullptr || out == nullptr || path->state == IMG_PATH_EMPTY)
        return -1;
    *out = device != 0 ? path->currentDevice : path->currentUser;
    return 0;
}

int32_t IMG_Path_Clear(IMG_Path* path)
{
    if (!usable(path))
        return -1;
    // From here lines, curves and current-point queries fail until IMG_Path_StartLines is called
    // again.
    path->state = IMG_PATH_EMPTY;
    return IMG_PathStorage_Clear(path->storage);
}

int32_t IMG_Path_Fill(IMG_Path* path, IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                      IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    return fill(path, 1, context, pmi, tagFilter, gc);
}

int32_t IMG_Path_Fill_NOTRANSFORM(IMG_Path* path, IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                                  IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    return fill(path, 0, context, pmi, tagFilter, gc);
}

// Opens no tag object of its own; IMG_Path_Stroke calls it inside the one it began.
void IMG_Path_FillOutline(IMG_Path* outline, IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                          IMG_GraphicsContext* gc)
{
    const int32_t rule = gc->fillRule;
    // Where two pieces running the same way overlap, the winding number is 2: non-zero paints that
    // area, while even-odd would leave a hole. The caller's rule is put back afterwards.
    gc->fillRule = IMG_FILL_NONZERO;
    (void)IMG_Path_FillStorage(0, outline->storage, context, pmi, gc);
    gc->fillRule = rule;
}

int32_t IMG_Path_Stroke(IMG_Path* path, IMG_JobContext* context, IMG_PageManagerInterface* pmi,
                        IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    if (!usable(path) || context == nullptr || pmi == nullptr || gc == nullptr)
        return -1;
    const IMG_TagRequest request{IMG_TAG_GRAPHICS, 1, nullptr, nullptr};
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    // The outline keeps an open subpath open.
    int32_t result = path->state == IMG_PATH_OPEN ? IMG_PathStorage_EndSubpath(path->storage) : 0;
    // The path keeps both after the stroke, so points added later are mapped with this graphics
    // context.
    path->context = context;
    path->gc = gc;
    IMG_Stroker* stroker = result == 0 ? IMG_Stroker_Create(context, pmi, tagFilter, gc) : nullptr;
    IMG_StrokeWalker* walker = nullptr;
    if (stroker != nullptr) {
        // Line styles 0 and 1 take the solid walker, every other value the dashed one.
        walker = gc->lineStyle == 0 || gc->lineStyle == 1
                     ? IMG_StrokeWalker_CreateSolid(context, pmi, gc, path, stroker)
                     : IMG_StrokeWalker_CreateDashed(context, pmi, gc, path, stroker);
    }
    // Also reached when ending the subpath or creating the stroker failed, since the walker is
    // then still null.
    if (walker == nullptr) {
        result = -1;
    } else {
        result = IMG_StrokeWalker_Walk(walker, path->storage);
        // Overlapping pieces of a non-copy stroke are painted once, as one outline.
        if (IMG_GraphicsContext_IsCopyRop(gc) == 0 && stroker->path != nullptr)
            IMG_Path_FillOutline(stroker->path, context, pmi, gc);
        (void)IMG_StrokeWalker_Destroy(walker);
    }
    // Destroyed after the walker that was created with it, and also when creating that walker
    // failed.
    if (stroker != nullptr)
        (void)IMG_Stroker_Destroy(stroker);
    if (IMG_TagFilter_EndObject(tagFilter, pmi) != 0)
        result = -1;
    return result;
}
