/*
 * Builds a rectangle with elliptical corners as a path of four lines and four Bezier curves, then
 * has the path operations fill or stroke it. Painting uses a temporary path, while the to-path
 * entry appends the same outline to a path the caller provides.
 */
#include "IMG_RoundRectangleShape.h"

#include "IMG_ArcOutline.h"
#include "IMG_Bezier.h"
#include "IMG_Job.h"
#include "IMG_Path.h"
#include "IMG_ShapeCommon.h"
#include "MEM_Manager.h"

namespace {

IMG_RoundRectangleShape* roundOf(IMG_Shape* shape)
{
    return reinterpret_cast<IMG_RoundRectangleShape*>(shape);
}

// The corner about c in the quadrant, stretched along the longer radius.
int32_t addCorner(IMG_Path* path, const IMG_RoundRectangleShape* r, IMG_Point c, int32_t quadrant,
                  int32_t transform)
{
    // The quarter circle is made with the shorter radius and then scaled on one axis at most. With
    // rx 30 and ry 10 the radius is 10, sx is 3 and sy is 1, so an offset of (10, 0) becomes (30,
    // 0). The scaling must come before the move to c, or the centre would be scaled too.
    const float radius = r->rx < r->ry ? r->rx : r->ry;
    IMG_Bezier b;
    (void)IMG_Bezier_QuarterCircle(radius, &b, quadrant);
    IMG_Point points[3] = {b.p1, b.p2, b.p3};
    // A zero radius leaves the corner a point; stretching it would make no number.
    if (radius > 0) {
        const float sx = r->rx >= r->ry ? r->rx / r->ry : 1.0f;
        const float sy = r->ry > r->rx ? r->ry / r->rx : 1.0f;
        for (IMG_Point& p : points)
            p = IMG_Point{p.x * sx, p.y * sy};
    }
    for (IMG_Point& p : points)
        p = IMG_Point{p.x + c.x, p.y + c.y};
    // Only three points are added: the curve starts at the path's current point, so the line
    // before it must end where the corner begins.
    return IMG_Path_AddBeziers(path, points, 3, transform);
}

int32_t outline(const IMG_RoundRectangleShape* r, IMG_Path* path, int32_t transform)
{
    const float x0 = r->first.x, y0 = r->first.y, x1 = r->second.x, y1 = r->second.y;
    const float rx = r->rx, ry = r->ry;
    // Each point is where a straight side ends and the next corner starts. For (0, 0) to (100, 60)
    // with rx 20 and ry 10 they are (80, 0), (100, 50), (20, 60) and (0, 10), and the outline
    // starts at (20, 0).
    const IMG_Point top{x1 - rx, y0}, right{x1, y1 - ry}, bottom{x0 + rx, y1}, left{x0, y0 + ry};
    if (IMG_Path_MoveOrLine(path, {x0 + rx, y0}, transform) != 0 || IMG_Path_AddLines(path, &top, 1, transform) != 0 ||
        addCorner(path, r, {x1 - rx, y0 + ry}, 3, transform) != 0 ||
        IMG_Path_AddLines(path, &right, 1, transform) != 0 ||
        addCorner(path, r, {x1 - rx, y1 - ry}, 0, transform) != 0 ||
        IMG_Path_AddLines(path, &bottom, 1, transform) != 0 ||
        addCorner(path, r, {x0 + rx, y1 - ry}, 1, transform) != 0 ||
        IMG_Path_AddLines(path, &left, 1, transform) != 0 || addCorner(path, r, {x0 + rx, y0 + ry}, 2, transform) != 0)
        return -1;
    return 0;
}

// The path operations bracket the object themselves.
int32_t paint(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc,
              bool stroke)
{
    if (pmi == nullptr || gc == nullptr)
        return -1;
    IMG_Path* path = IMG_Path_New(shape->context, gc);
    if (path == nullptr)
        return -1;
    // The outline is transformed as it is built, hence the fill that applies no transform of its
    // own. The path is deleted whatever the result, and the result of the drawing is passed on.
    int32_t result = outline(roundOf(shape), path, 1);
    if (result == 0)
        result = stroke ? IMG_Path_Stroke(path, shape->context, pmi, tagFilter, gc)
                        : IMG_Path_Fill_NOTRANSFORM(path, shape->context, pmi, tagFilter, gc);
    (void)IMG_Path_Delete(path);
    return result;
}

int32_t destroy(IMG_Shape* shape)
{
    MEM_Free(shape->context->memoryManager, shape);
    return 0;
}

int32_t fill(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    return paint(shape, pmi, tagFilter, gc, false);
}

int32_t stroke(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    return paint(shape, pmi, tagFilter, gc, true);
}

int32_t toPath(IMG_Shape* shape, IMG_Path* path, IMG_GraphicsContext*, int32_t transform)
{
    // The path stays the caller's; if a step fails, the pieces already added remain in it.
    return path != nullptr ? outline(roundOf(shape), path, transform) : -1;
}

}  // namespace

IMG_Shape* IMG_RoundRectangleShape_New(IMG_JobContext* context, IMG_Point first, IMG_Point second, float rx, float ry)
{
    if (context == nullptr)
        return nullptr;
    auto* r = static_cast<IMG_RoundRectangleShape*>(MEM_Alloc(context->memoryManager, sizeof(IMG_RoundRectangleShape)));
    if (r == nullptr)
        return nullptr;
    *r = IMG_RoundRectangleShape{{destroy, fill, IMG_Shape_NoFillBody, stroke, toPath, context}, first, second, rx, ry};
    return &r->head;
}
