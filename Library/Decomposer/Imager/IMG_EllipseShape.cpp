/*
 * Makes an ellipse arc, chord or pie into a shape whose head carries the functions it is filled,
 * stroked, added to a path and destroyed through. A fill goes one of two ways: a figure with a
 * collapsed radius is sent straight to the page manager as a span or a line, while any other
 * becomes a temporary closed path that is filled and then deleted. Stroking builds a path whatever
 * the radii. fill and stroke map the figure by the ctm and announce their output to the tag
 * filter; fillBody does neither.
 */
#include "IMG_EllipseShape.h"

#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_Path.h"
#include "IMG_PathFill.h"
#include "IMG_TagFilter.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PixelRules.h"

namespace {

const IMG_ArcFigure& figureOf(IMG_Shape* shape)
{
    // Holds only because head is the first member and these functions are installed by
    // IMG_EllipseShape_New alone, so the shape's address is that of the whole record.
    return reinterpret_cast<IMG_EllipseShape*>(shape)->figure;
}

bool degenerate(const IMG_ArcFigure& f)
{
    return f.rx <= IMG_ARC_DEGENERATE || f.ry <= IMG_ARC_DEGENERATE;
}

// A point is one pixel, a flat ellipse a one-pixel line; transform maps them by the ctm.
int32_t fillDegenerate(const IMG_ArcFigure& f, IMG_PageManagerInterface* pmi, const IMG_GraphicsContext* gc,
                       bool transform)
{
    IMG_Point ends[2];
    IMG_ArcFigure_DegenerateEnds(&f, &ends[0], &ends[1]);
    if (transform)
        (void)IMG_Matrix_TransformPoints(&gc->ctm, 2, ends, ends);
    // The radii tested are still those of user space, so a ctm that enlarges the figure does not
    // turn a point into a line.
    if (f.rx <= IMG_ARC_DEGENERATE && f.ry <= IMG_ARC_DEGENERATE) {
        IMG_FillSpan span{PM_Truncate(ends[0].y), ends[0].x, ends[0].x + 1};
        return pmi->fillSpan(pmi, &span);
    }
    const IMG_Line line{ends[0].x, ends[0].y, ends[1].x, ends[1].y};
    return pmi->drawLine(pmi, &line);
}

// The closed outline in device space, filled as it stands.
int32_t fillOutline(IMG_Shape* shape, const IMG_ArcFigure& f, IMG_PageManagerInterface* pmi,
                    IMG_GraphicsContext* gc, int32_t transform)
{
    IMG_Path* path = IMG_Path_New(shape->context, gc);
    if (path == nullptr)
        return -1;
    // Each step runs only if the one before gave 0, so the first failure is what the caller gets,
    // and the path is deleted either way.
    int32_t result = IMG_ArcFigure_ToPath(&f, path, transform, 0);
    if (result == 0)
        result = IMG_Path_Close(path);
    if (result == 0)
        result = IMG_Path_FillStorage(0, path->storage, shape->context, pmi, gc);
    (void)IMG_Path_Delete(path);
    return result;
}

int32_t destroy(IMG_Shape* shape)
{
    // The block goes back to the manager it came from, reached through the shape's own context,
    // which must therefore outlive the shape.
    MEM_Free(shape->context->memoryManager, shape);
    return 0;
}

int32_t fillBody(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_GraphicsContext* gc)
{
    if (pmi == nullptr || gc == nullptr)
        return -1;
    const IMG_ArcFigure& f = figureOf(shape);
    // With no transform the figure's coordinates reach the page as they are, so they must already
    // be in device space.
    return degenerate(f) ? fillDegenerate(f, pmi, gc, false) : fillOutline(shape, f, pmi, gc, 0);
}

int32_t fill(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    if (pmi == nullptr || gc == nullptr)
        return -1;
    const IMG_TagRequest request{IMG_TAG_GRAPHICS, 0, nullptr, nullptr};
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    const IMG_ArcFigure& f = figureOf(shape);
    const int32_t result = degenerate(f) ? fillDegenerate(f, pmi, gc, true) : fillOutline(shape, f, pmi, gc, 1);
    if (result != 0)
        return -1;
    return IMG_TagFilter_EndObject(tagFilter, pmi);
}

int32_t stroke(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    if (pmi == nullptr || gc == nullptr)
        return -1;
    const IMG_TagRequest request{IMG_TAG_GRAPHICS, 1, nullptr, nullptr};
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    IMG_Path* path = IMG_Path_New(shape->context, gc);
    if (path == nullptr)
        return -1;
    const IMG_ArcFigure& f = figureOf(shape);
    // Unlike fillOutline this adds no IMG_Path_Close, so a closing side is stroked only where
    // IMG_ArcFigure_ToPath lays one itself.
    int32_t result = IMG_ArcFigure_ToPath(&f, path, 1, 0);
    if (result == 0)
        result = IMG_Path_Stroke(path, shape->context, pmi, tagFilter, gc);
    (void)IMG_Path_Delete(path);
    if (result != 0)
        return -1;
    return IMG_TagFilter_EndObject(tagFilter, pmi);
}

int32_t toPath(IMG_Shape* shape, IMG_Path* path, IMG_GraphicsContext*, int32_t transform)
{
    const IMG_ArcFigure& f = figureOf(shape);
    return IMG_ArcFigure_ToPath(&f, path, transform, 0);
}

}  // namespace

IMG_Shape* IMG_EllipseShape_New(IMG_JobContext* context, float rx, float ry, IMG_Point centre, float startAngle,
                                float endAngle, int32_t kind)
{
    if (context == nullptr)
        return nullptr;
    auto* e = static_cast<IMG_EllipseShape*>(MEM_Alloc(context->memoryManager, sizeof(IMG_EllipseShape)));
    if (e == nullptr)
        return nullptr;
    *e = IMG_EllipseShape{{destroy, fill, fillBody, stroke, toPath, context},
                          {centre, rx, ry, startAngle, endAngle, kind}};
    return &e->head;
}
