/*
 * Fills a set of horizontal runs, each one unit high in user space, and owns the arrays that hold
 * them. fill brackets the whole set as a single graphics object, then sends one rectangle per run
 * to the page manager interface, or builds a path per run when the ctm is skewed. Stroking, the
 * fill body and conversion to a path fail with -1.
 */
#include "IMG_ScanlineSetShape.h"

#include <cstdio>

#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_Path.h"
#include "IMG_ShapeCommon.h"
#include "IMG_TagFilter.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PixelRules.h"

namespace {

IMG_ScanlineSetShape* setOf(IMG_Shape* shape)
{
    return reinterpret_cast<IMG_ScanlineSetShape*>(shape);
}

int32_t fillRects(const IMG_ScanlineSetShape* s, IMG_PageManagerInterface* pmi, const IMG_GraphicsContext* gc)
{
    for (uint16_t i = 0; i < s->count; ++i) {
        const IMG_Point from = s->starts[i];
        const IMG_Point to{from.x + s->lengths[i], from.y + 1};
        IMG_Point p{}, q{};
        if (IMG_Matrix_TransformCorners(&gc->ctm, &from, &to, &p, &q) != 0)
            return -1;
        // Two runs that meet at a device y get the same row value there; the - 1 leaves that row
        // to the run that starts on it, so touching runs do not overlap. x goes on unrounded, and
        // the ones are fillRect's addOffsetX and addOffsetY.
        IMG_FillRect rect{PM_Truncate(p.y + 0.5), PM_Truncate(q.y + 0.5) - 1, p.x, q.x};
        if (pmi->fillRect(pmi, &rect, 1, 1) != 0)
            return -1;
    }
    return 0;
}

// Under any other ctm each run is a closed quadrilateral of its own.
int32_t fillPaths(IMG_ScanlineSetShape* s, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter,
                  IMG_GraphicsContext* gc)
{
    IMG_Path* path = IMG_Path_New(s->head.context, gc);
    if (path == nullptr)
        return -1;
    // One path serves all runs, cleared after each; a failure ends the loop yet still reaches the
    // delete.
    int32_t result = 0;
    for (uint16_t i = 0; i < s->count && result == 0; ++i) {
        const IMG_Point p = s->starts[i];
        const float length = s->lengths[i];
        // A run from (10, 5) of length 4 goes on to (14, 5), (14, 6) and (10, 6), and the close
        // leads back.
        const IMG_Point rest[3] = {{p.x + length, p.y}, {p.x + length, p.y + 1}, {p.x, p.y + 1}};
        if (IMG_Path_StartLines(path, &p, 1, 0) != 0 || IMG_Path_AddLines(path, rest, 3, 0) != 0 ||
            IMG_Path_Close(path) != 0 || IMG_Path_Fill(path, s->head.context, pmi, tagFilter, gc) != 0 ||
            IMG_Path_Clear(path) != 0)
            result = -1;
    }
    (void)IMG_Path_Delete(path);
    return result;
}

int32_t destroy(IMG_Shape* shape)
{
    MEM_Manager* memory = shape->context->memoryManager;
    IMG_ScanlineSetShape* s = setOf(shape);
    if (s->starts != nullptr)
        MEM_Free(memory, s->starts);
    if (s->lengths != nullptr)
        MEM_Free(memory, s->lengths);
    // Comes last, since s is the same block as shape.
    MEM_Free(memory, shape);
    return 0;
}

int32_t fill(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    IMG_ScanlineSetShape* s = setOf(shape);
    // An empty set may come without arrays.
    if (pmi == nullptr || gc == nullptr || (s->count > 0 && (s->starts == nullptr || s->lengths == nullptr)))
        return -1;
    const IMG_TagRequest request{IMG_TAG_GRAPHICS, 0, nullptr, nullptr};
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    const int32_t result = IMG_Matrix_GetOrientation(&gc->ctm) != IMG_ORIENT_SKEWED
                               ? fillRects(s, pmi, gc)
                               : fillPaths(s, pmi, tagFilter, gc);
    if (result != 0)
        return -1;
    return IMG_TagFilter_EndObject(tagFilter, pmi);
}

int32_t stroke(IMG_Shape*, IMG_PageManagerInterface*, IMG_TagFilter*, IMG_GraphicsContext*)
{
    std::puts("ERROR! ScanlineSet_stroke");
    return -1;
}

}  // namespace

// On null the arrays still belong to the caller. Otherwise destroy frees them through the
// context's memory manager, so they must come from it.
IMG_Shape* IMG_ScanlineSetShape_New(IMG_JobContext* context, uint16_t count, IMG_Point* points, uint16_t* lengths)
{
    if (context == nullptr)
        return nullptr;
    auto* s = static_cast<IMG_ScanlineSetShape*>(MEM_Alloc(context->memoryManager, sizeof(IMG_ScanlineSetShape)));
    if (s == nullptr)
        return nullptr;
    *s = IMG_ScanlineSetShape{{destroy, fill, IMG_Shape_NoFillBody, stroke, IMG_Shape_NoPath, context}, count, points,
                              lengths};
    return &s->head;
}
