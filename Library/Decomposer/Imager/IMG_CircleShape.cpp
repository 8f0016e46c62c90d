/*
 * Draws circles, arcs, chords and pies through the function slots of a shape. fill and stroke map
 * the figure through the matrix of the graphics context and enclose the drawing in a tag object,
 * while fillBody draws in the coordinates the centre already has and without tags. Filling a whole
 * circle flattens it into the shape's own storage; a partial figure goes through a temporary path.
 * That storage serves two outlines in turn, the device-space circle of fill and the half outline
 * of fillBody, and outlineCached tells whether the second is in it.
 */
#include "IMG_CircleShape.h"

#include <cmath>

#include "IMG_ArcOutline.h"
#include "IMG_Bezier.h"
#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_Path.h"
#include "IMG_PathFill.h"
#include "IMG_PathStorage.h"
#include "IMG_TagFilter.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PixelRules.h"

namespace {

// The cast relies on head being the first member of IMG_CircleShape, so both pointers hold the
// same address.
IMG_CircleShape* circleOf(IMG_Shape* shape)
{
    return reinterpret_cast<IMG_CircleShape*>(shape);
}

// The comparison is exact: a full turn given as 90 to 450 does not count as whole and is filled
// through a path.
bool wholeCircle(const IMG_CircleShape* c)
{
    return c->startAngle == 0 && c->endAngle == 360;
}

// separate: the stroker's form, a subpath of its own that is closed after the curves.
int32_t outline(IMG_CircleShape* c, IMG_Path* path, int32_t transform, bool separate)
{
    if (path == nullptr)
        return -1;
    if (c->radius <= IMG_ARC_DEGENERATE)
        c->outlineCached = 0;
    const IMG_ArcFigure figure{c->centre, c->radius, c->radius, c->startAngle, c->endAngle, c->kind};
    return IMG_ArcFigure_ToPath(&figure, path, transform, separate ? 1 : 0);
}

// transform is 0 from fillBody and 1 from fill. The first failing step skips the rest, but the
// temporary path is deleted either way.
int32_t fillThroughPath(IMG_CircleShape* c, IMG_PageManagerInterface* pmi, IMG_GraphicsContext* gc,
                        int32_t transform)
{
    IMG_Path* path = IMG_Path_New(c->head.context, gc);
    if (path == nullptr)
        return -1;
    int32_t result = outline(c, path, transform, false);
    if (result == 0)
        result = IMG_Path_Close(path);
    if (result == 0)
        result = IMG_Path_FillStorage(0, path->storage, c->head.context, pmi, gc);
    (void)IMG_Path_Delete(path);
    return result;
}

int32_t onePixel(IMG_PageManagerInterface* pmi, IMG_Point p)
{
    // The span is one unit wide from x on: (5.25, 7.75) becomes row 7 from 5.25 to 6.25.
    IMG_FillSpan span{PM_Truncate(p.y), p.x, p.x + 1};
    return pmi->fillSpan(pmi, &span);
}

// The whole circle in device space, flattened into the own storage and filled.
int32_t fillWhole(IMG_CircleShape* c, IMG_PageManagerInterface* pmi, IMG_GraphicsContext* gc)
{
    // The storage is about to lose any half outline. With the flag cleared first, a failure
    // further down cannot make fillBody emit a contour that is not its own.
    c->outlineCached = 0;
    (void)IMG_PathStorage_Clear(c->storage);
    IMG_Bezier quarters[4];
    (void)IMG_Bezier_Circle(c->radius, quarters);
    // The quarters are built about the origin and pass the matrix as vectors, so the translation
    // enters once, through the mapped centre added to each quarter.
    IMG_Point centre = c->centre;
    (void)IMG_Matrix_TransformPoints(&gc->ctm, 1, &centre, &centre);
    // The first quarter starts the contour, the others continue it and the last also closes it, so
    // four flattenings give one closed figure.
    constexpr int32_t flags[4] = {IMG_FLATTEN_KEEP_OPEN, IMG_FLATTEN_KEEP_OPEN | IMG_FLATTEN_CONTINUE,
                                  IMG_FLATTEN_KEEP_OPEN | IMG_FLATTEN_CONTINUE,
                                  IMG_FLATTEN_CLOSE | IMG_FLATTEN_CONTINUE};
    for (int32_t q = 0; q < 4; ++q) {
        (void)IMG_Bezier_TransformVectors(&gc->ctm, &quarters[q], &quarters[q]);
        (void)IMG_Bezier_Translate(centre, &quarters[q], &quarters[q]);
        if (IMG_Bezier_Flatten(&quarters[q], 1.0f, c->storage, flags[q]) != 0)
            return -1;
    }
    return IMG_Path_FillStorage(0, c->storage, c->head.context, pmi, gc);
}

// The left half of the circle about the origin, from (0, -r) through (-r, 0) to (0, r).
int32_t cacheHalfOutline(IMG_CircleShape* c)
{
    (void)IMG_PathStorage_Clear(c->storage);
    // The 180 mirror turns the upper arc into one from (0, r) to (-r, 0). The 135 mirror then
    // swaps its ends, so that lower starts at (-r, 0), where upper stops, and can continue the
    // same contour.
    IMG_Bezier quarter, upper, lower;
    (void)IMG_Bezier_QuarterCircle(c->radius, &quarter, 2);
    (void)IMG_Bezier_Mirror(&quarter, &upper, 45);
    (void)IMG_Bezier_Mirror(&upper, &lower, 180);
    (void)IMG_Bezier_Mirror(&lower, &lower, 135);
    if (IMG_Bezier_Flatten(&upper, 1.0f, c->storage, IMG_FLATTEN_KEEP_OPEN) != 0 ||
        IMG_Bezier_Flatten(&lower, 1.0f, c->storage, IMG_FLATTEN_KEEP_OPEN | IMG_FLATTEN_CONTINUE) != 0)
        return -1;
    // Set only once both arcs are stored; after a failed flattening the flag stays 0 and the next
    // fillBody builds the outline again.
    c->outlineCached = 1;
    return 0;
}

// Each step of the half outline is a band of the disc mirrored about the centre.
int32_t emitHalfOutline(IMG_CircleShape* c, IMG_PageManagerInterface* pmi)
{
    const float cx = c->centre.x, cy = c->centre.y;
    (void)IMG_PathStorage_Rewind(c->storage);
    // Kept across records, so the step from the last point of one record to the first of the next
    // is drawn too.
    bool havePrevious = false;
    IMG_Point previous{};
    const IMG_Point* points = nullptr;
    for (const IMG_PathRecord* r = IMG_PathStorage_Next(c->storage, &points); r != nullptr;
         r = IMG_PathStorage_Next(c->storage, &points)) {
        for (uint16_t i = 0; i < r->count; ++i) {
            const IMG_Point p = points[i];
            const IMG_Point q = previous;
            previous = p;
            if (!havePrevious) {
                havePrevious = true;
                continue;
            }
            // A level step covers no row centre.
            if (p.y == q.y)
                continue;
            const float top = cy + q.y;
            // A row belongs to the band when its centre lies inside. With cy = 10 and a step from
            // y = -4 to -3 the band is 6 to 7, first and last are both 6 and one span results. A
            // band from 6.6 to 7.4 gives first 7 and last 6 and is skipped, as it holds no row
            // centre.
            const int32_t first = PM_Truncate(static_cast<double>(top) + 0.5);
            const int32_t last = PM_Truncate(static_cast<double>(cy + p.y) - 0.5);
            if (first > last)
                continue;
            const float sl = ((cx + p.x) - (cx + q.x)) / (p.y - q.y);
            const float sr = ((cx - p.x) - (cx - q.x)) / (p.y - q.y);
            // Both edges are evaluated at the centre of the first row. For cx = 10 and a step from
            // (-3, -4) to (-4, -3) with top 6, t is 0.5 and the slopes are -1 and 1, so the row
            // runs from 6.5 to 13.5.
            const float t = static_cast<float>(first) + 0.5f - top;
            const float xl = sl * t + cx + q.x;
            const float xr = sr * t + cx - q.x;
            int32_t result;
            if (first < last) {
                IMG_FillTrapezoid band{first, last, xl, xr, sl, sr};
                result = pmi->fillTrapezoid(pmi, &band);
            } else {
                IMG_FillSpan span{first, xl, xr};
                result = pmi->fillSpan(pmi, &span);
            }
            if (result != 0)
                return result;
        }
    }
    return 0;
}

int32_t destroy(IMG_Shape* shape)
{
    IMG_CircleShape* c = circleOf(shape);
    (void)IMG_PathStorage_Destroy(c->storage);
    MEM_Free(shape->context->memoryManager, shape);
    return 0;
}

// The centre is used as it stands, so it must already be in device coordinates. It may change
// between calls without a new flattening because the cached outline lies about the origin; a
// changed radius needs outlineCached set back to 0.
int32_t fillBody(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_GraphicsContext* gc)
{
    if (pmi == nullptr || gc == nullptr)
        return -1;
    IMG_CircleShape* c = circleOf(shape);
    if (c->radius <= IMG_ARC_DEGENERATE)
        return onePixel(pmi, c->centre);
    if (!wholeCircle(c)) {
        c->outlineCached = 0;
        return fillThroughPath(c, pmi, gc, 0);
    }
    if (c->outlineCached == 0 && cacheHalfOutline(c) != 0)
        return -1;
    return emitHalfOutline(c, pmi);
}

int32_t fill(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    if (pmi == nullptr || gc == nullptr)
        return -1;
    IMG_CircleShape* c = circleOf(shape);
    const IMG_TagRequest request{IMG_TAG_GRAPHICS, 0, nullptr, nullptr};
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    int32_t result;
    if (c->radius <= IMG_ARC_DEGENERATE) {
        IMG_Point centre = c->centre;
        (void)IMG_Matrix_TransformPoints(&gc->ctm, 1, &centre, &centre);
        result = onePixel(pmi, centre);
    } else if (wholeCircle(c)) {
        result = fillWhole(c, pmi, gc);
    } else {
        result = fillThroughPath(c, pmi, gc, 1);
    }
    // Runs after a failed drawing too, so that a begun object is also ended; a failure here
    // overrides a good result.
    if (IMG_TagFilter_EndObject(tagFilter, pmi) != 0)
        result = -1;
    return result;
}

int32_t stroke(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    if (pmi == nullptr || gc == nullptr)
        return -1;
    IMG_CircleShape* c = circleOf(shape);
    const IMG_TagRequest request{IMG_TAG_GRAPHICS, 1, nullptr, nullptr};
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    IMG_Path* path = IMG_Path_New(shape->context, gc);
    // A missing path becomes a result instead of an early return, because the tag object is
    // already open.
    int32_t result = path != nullptr ? outline(c, path, 1, false) : -1;
    if (result == 0)
        result = IMG_Path_Stroke(path, shape->context, pmi, tagFilter, gc);
    if (path != nullptr)
        (void)IMG_Path_Delete(path);
    if (IMG_TagFilter_EndObject(tagFilter, pmi) != 0)
        result = -1;
    return result;
}

int32_t toPath(IMG_Shape* shape, IMG_Path* path, IMG_GraphicsContext*, int32_t transform)
{
    return outline(circleOf(shape), path, transform, false);
}

}  // namespace

IMG_Shape* IMG_CircleShape_New(IMG_JobContext* context, float radius, IMG_Point centre, float startAngle,
                               float endAngle, int32_t kind)
{
    if (context == nullptr)
        return nullptr;
    auto* c = static_cast<IMG_CircleShape*>(MEM_Alloc(context->memoryManager, sizeof(IMG_CircleShape)));
    if (c == nullptr)
        return nullptr;
    IMG_PathStorage* storage = IMG_PathStorage_Create(context);
    if (storage == nullptr) {
        MEM_Free(context->memoryManager, c);
        return nullptr;
    }
    *c = IMG_CircleShape{{destroy, fill, fillBody, stroke, toPath, context}, centre, radius, startAngle, endAngle,
                         kind, storage, 0};
    return &c->head;
}

int32_t IMG_CircleShape_ToPath(IMG_Shape* circle, IMG_Path* path, IMG_GraphicsContext*, int32_t transform)
{
    if (circle == nullptr)
        return -1;
    return outline(circleOf(circle), path, transform, true);
}
