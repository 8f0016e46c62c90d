/*
 * Fills and strokes a rectangle given by two user-space points. Fill and stroke open a tagged
 * object, ask the ctm for its orientation, and take either a direct route in device pixels or,
 * under a skewed ctm, a route through a temporary path; then they close the object. The direct
 * fill ends in one fillRect call, the direct stroke in four stroker segments with their joins. The
 * fill body skips both tagging and ctm and goes straight to the device fill.
 */
#include "IMG_RectangleShape.h"

#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_Path.h"
#include "IMG_Stroker.h"
#include "IMG_TagFilter.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PixelRules.h"

namespace {

IMG_RectangleShape* rectangleOf(IMG_Shape* shape)
{
    return reinterpret_cast<IMG_RectangleShape*>(shape);
}

// Every request a rectangle makes is of kind 1.
int32_t classify(IMG_TagClassifier*, int32_t kind, const IMG_GraphicsContext*, uint8_t* out)
{
    if (kind == IMG_TAG_GRAPHICS)
        *out = 1;
    return 0;
}

// The request keeps a pointer to the classifier, so the caller supplies the storage and must keep
// it alive for as long as the request is in use.
IMG_TagRequest requestOf(IMG_Shape* shape, int32_t stroke, IMG_GraphicsContext* gc, IMG_TagClassifier* classifier)
{
    *classifier = IMG_TagClassifier{shape->context, classify, shape};
    return IMG_TagRequest{IMG_TAG_GRAPHICS, stroke, gc, classifier};
}

void snap(IMG_Point* p)
{
    p->x = IMG_Path_SnapCoordinate(p->x);
    p->y = IMG_Path_SnapCoordinate(p->y);
}

// An exclusive rectangle gives up the last pixel on the side of the device corners that came
// from the second point, which the orientation decides.
void pullSecondCorner(int32_t orientation, IMG_Point* p, IMG_Point* q)
{
    // Here p is top-left and q bottom-right. Under a half turn the second point lands top-left, so
    // p moves in by one on both axes; with no turn it is bottom-right and q moves instead. The
    // quarter turns and mirrors move one edge of each.
    switch (orientation) {
    case IMG_ORIENT_QUARTER:
    case IMG_ORIENT_MIRROR_X:
        p->x += 1, q->y -= 1;
        break;
    case IMG_ORIENT_HALF:
    case IMG_ORIENT_EXCHANGE:
        p->x += 1, p->y += 1;
        break;
    case IMG_ORIENT_THREE_QUARTER:
    case IMG_ORIENT_MIRROR_Y:
        q->x -= 1, p->y += 1;
        break;
    default:
        q->x -= 1, q->y -= 1;
        break;
    }
}

// P top-left and Q bottom-right in device pixels.
int32_t fillDevice(IMG_Point p, IMG_Point q, int32_t orientation, uint8_t inclusive, IMG_PageManagerInterface* pmi,
                   const IMG_GraphicsContext* gc)
{
    // Snapping precedes the pull, so the exclusive edge gives up one whole pixel counted from its
    // snapped position.
    if (gc->strokeAdjust != 0)
        snap(&p), snap(&q);
    if (inclusive == 0)
        pullSecondCorner(orientation, &p, &q);
    // Rows are whole and y1 is the last row covered, while x stays fractional. For p.y 10.2 and
    // q.y 20.7 the rows are 10 to 20.
    IMG_FillRect rect{PM_Truncate(p.y + 0.5), PM_Truncate(q.y + 0.5) - 1, p.x, q.x};
    uint8_t addX = 1;
    uint8_t addY = 1;
    // A thin rectangle would cover no pixel; it keeps one, centred, where it must show.
    if (gc->thinFill != 0 && (gc->clipDrawing != 0 || IMG_GraphicsContext_IsCopyRop(gc) != 0)) {
        // Widens only an extent that is positive yet rounds to nothing; an empty or reversed one
        // stays as it is. For x from 4.6 to 5.3 both ends round to 5, the middle 4.95 rounds to 5,
        // and the result is x 5 to 6 with addX cleared.
        if (q.x > p.x && PM_Truncate(p.x + 0.5) >= PM_Truncate(q.x + 0.5)) {
            rect.x0 = static_cast<float>(PM_Truncate((p.x + q.x) * 0.5 + 0.5));
            rect.x1 = rect.x0 + 1;
            addX = 0;
        }
        // For y from 10.6 to 11.2 the rows come out as 11 to 10, which is empty; the middle 10.9
        // picks row 11 for both ends.
        if (q.y > p.y && rect.y0 > rect.y1) {
            rect.y0 = rect.y1 = PM_Truncate((p.y + q.y) * 0.5 + 0.5);
            addY = 0;
        }
    }
    return pmi->fillRect(pmi, &rect, addX, addY);
}

// The rectangle as one closed subpath in device space.
IMG_Path* outline(const IMG_RectangleShape* r, IMG_GraphicsContext* gc)
{
    // On success the caller owns the path and must delete it; a path that fails halfway is deleted
    // here.
    IMG_Path* path = IMG_Path_New(r->head.context, gc);
    if (path == nullptr)
        return nullptr;
    const IMG_Point start = r->first;
    const IMG_Point rest[3] = {{r->second.x, r->first.y}, r->second, {r->first.x, r->second.y}};
    if (IMG_Path_StartLines(path, &start, 1, 1) != 0 || IMG_Path_AddLines(path, rest, 3, 1) != 0 ||
        IMG_Path_Close(path) != 0) {
        (void)IMG_Path_Delete(path);
        return nullptr;
    }
    return path;
}

// Drawn through a path, the rectangle succeeds once the path exists: what the path's own
// drawing answers is not passed on.
int32_t throughPath(IMG_RectangleShape* r, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter,
                    IMG_GraphicsContext* gc, bool stroke)
{
    IMG_Path* path = outline(r, gc);
    if (path == nullptr)
        return -1;
    IMG_JobContext* context = r->head.context;
    if (stroke)
        (void)IMG_Path_Stroke(path, context, pmi, tagFilter, gc);
    else
        (void)IMG_Path_Fill_NOTRANSFORM(path, context, pmi, tagFilter, gc);
    (void)IMG_Path_Delete(path);
    return 0;
}

// The four edges through the stroker, each followed by the join at its end; the line lies
// inside the rectangle.
int32_t strokeDevice(IMG_RectangleShape* r, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter,
                     IMG_GraphicsContext* gc, int32_t orientation)
{
    // Only a missing stroker makes this fail; the results of the segments and joins are dropped.
    IMG_Stroker* stroker = IMG_Stroker_Create(r->head.context, pmi, tagFilter, gc);
    if (stroker == nullptr)
        return -1;
    IMG_Point p{};
    IMG_Point q{};
    (void)IMG_Matrix_TransformCorners(&gc->ctm, &r->first, &r->second, &p, &q);
    if (r->inclusive == 0)
        pullSecondCorner(orientation, &p, &q);
    const float w = stroker->deviceWidth;
    // Moves the centre line in by half the width so that the outer edge stays on the rectangle.
    // With w 4, corners (10, 10) and (50, 30) become (12, 12) and (48, 28). Widths up to one pixel
    // and other line styles stay on the edge.
    if (gc->lineStyle == 0 && w > 1.0f) {
        p.x += w / 2, p.y += w / 2;
        q.x -= w / 2, q.y -= w / 2;
    }
    // Snapped after the inset, since half of an odd width, such as 1.5 for 3, would move the
    // corners off their snapped positions again.
    if (gc->strokeAdjust != 0)
        snap(&p), snap(&q);
    // The first two corners are repeated at the end so that the fourth edge can return to the
    // start and its join can look ahead to the first edge. At i = 3 the join uses corners 3, 4 and
    // 5.
    const IMG_Point corner[6] = {{p.x, p.y}, {q.x, p.y}, {q.x, q.y}, {p.x, q.y}, {p.x, p.y}, {q.x, p.y}};
    for (int i = 0; i < 4; ++i) {
        (void)stroker->segment(stroker, corner[i], corner[i + 1]);
        (void)stroker->join(stroker, corner[i], corner[i + 1], corner[i + 2]);
    }
    // The path belongs to the stroker, so it has to be filled before the stroker is destroyed.
    if (IMG_GraphicsContext_IsCopyRop(gc) == 0 && stroker->path != nullptr)
        IMG_Path_FillOutline(stroker->path, r->head.context, pmi, gc);
    (void)IMG_Stroker_Destroy(stroker);
    return 0;
}

int32_t destroy(IMG_Shape* shape)
{
    MEM_Free(shape->context->memoryManager, shape);
    return 0;
}

int32_t fill(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    if (pmi == nullptr || gc == nullptr)
        return -1;
    IMG_RectangleShape* r = rectangleOf(shape);
    IMG_TagClassifier classifier;
    const IMG_TagRequest request = requestOf(shape, 0, gc, &classifier);
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    int32_t result;
    const int32_t orientation = IMG_Matrix_GetOrientation(&gc->ctm);
    if (orientation != IMG_ORIENT_SKEWED) {
        IMG_Point p{};
        IMG_Point q{};
        (void)IMG_Matrix_TransformCorners(&gc->ctm, &r->first, &r->second, &p, &q);
        result = fillDevice(p, q, orientation, r->inclusive, pmi, gc);
    } else {
        result = throughPath(r, pmi, tagFilter, gc, false);
    }
    // The object is closed even when the drawing failed, so every successful begin has its end; a
    // failing end overrides a good result.
    if (IMG_TagFilter_EndObject(tagFilter, pmi) != 0)
        result = -1;
    return result;
}

int32_t fillBody(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_GraphicsContext* gc)
{
    if (pmi == nullptr || gc == nullptr)
        return -1;
    const IMG_RectangleShape* r = rectangleOf(shape);
    // The points already count as device pixels, with first as top-left and second as
    // bottom-right. Snapping, the exclusive pull and the thin-rectangle rule still apply.
    return fillDevice(r->first, r->second, IMG_ORIENT_NONE, r->inclusive, pmi, gc);
}

int32_t stroke(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    if (pmi == nullptr || gc == nullptr)
        return -1;
    IMG_RectangleShape* r = rectangleOf(shape);
    IMG_TagClassifier classifier;
    const IMG_TagRequest request = requestOf(shape, 1, gc, &classifier);
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    const int32_t orientation = IMG_Matrix_GetOrientation(&gc->ctm);
    // Line styles other than 0 and 1 go through the path even when the ctm is axis-parallel.
    const bool solid = gc->lineStyle == 0 || gc->lineStyle == 1;
    int32_t result = solid && orientation != IMG_ORIENT_SKEWED ? strokeDevice(r, pmi, tagFilter, gc, orientation)
                                                               : throughPath(r, pmi, tagFilter, gc, true);
    if (IMG_TagFilter_EndObject(tagFilter, pmi) != 0)
        result = -1;
    return result;
}

int32_t toPath(IMG_Shape*, IMG_Path*, IMG_GraphicsContext*, int32_t)
{
    return -1;
}

}  // namespace

IMG_Shape* IMG_RectangleShape_New(IMG_JobContext* context, IMG_Point first, IMG_Point second, uint8_t inclusive)
{
    if (context == nullptr)
        return nullptr;
    auto* r = static_cast<IMG_RectangleShape*>(MEM_Alloc(context->memoryManager, sizeof(IMG_RectangleShape)));
    if (r == nullptr)
        return nullptr;
    *r = IMG_RectangleShape{{destroy, fill, fillBody, stroke, toPath, context}, first, second, inclusive};
    return &r->head;
}
