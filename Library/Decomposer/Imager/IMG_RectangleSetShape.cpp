/*
 * Paints a set of rectangles laid out in blocks of rows, walking down from a starting y and taking
 * the next x and width for each rectangle. The fill entry checks the arrays, opens one tagged
 * object for the set, then builds, fills and destroys a short-lived rectangle shape per entry.
 * Callers reach these functions through the table the constructor writes into the shape's head.
 */
#include "IMG_RectangleSetShape.h"

#include <initializer_list>

#include "IMG_Job.h"
#include "IMG_RectangleShape.h"
#include "IMG_ShapeCommon.h"
#include "IMG_TagFilter.h"
#include "MEM_Manager.h"

namespace {

IMG_RectangleSetShape* setOf(IMG_Shape* shape)
{
    return reinterpret_cast<IMG_RectangleSetShape*>(shape);
}

int32_t fillOne(IMG_RectangleSetShape* s, IMG_Point first, IMG_Point second, IMG_PageManagerInterface* pmi,
                IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    // Inclusive, so the second corner is not pulled back a pixel and rows that share an edge leave
    // no gap.
    IMG_Shape* r = IMG_RectangleShape_New(s->head.context, first, second, 1);
    if (r == nullptr)
        return -1;
    const int32_t result = r->fill(r, pmi, tagFilter, gc);
    (void)r->destroy(r);
    return result;
}

int32_t fillAll(IMG_RectangleSetShape* s, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter,
                IMG_GraphicsContext* gc)
{
    // Both y and r run on across blocks. With lines {2, 1}, columns {2, 1}, height {10, 20} and
    // startY 100, rectangles 0 and 1 span y 100 to 110, 2 and 3 span 110 to 120, and 4 spans 120
    // to 140.
    float y = s->startY;
    uint32_t r = 0;
    for (uint16_t b = 0; b < s->blocks; ++b) {
        const float h = s->height[b];
        for (uint16_t row = 0; row < s->lines[b]; ++row, y += h) {
            for (uint16_t column = 0; column < s->columns[b]; ++column, ++r) {
                // The rectangles counted by the blocks may not outrun those given.
                if (r >= s->nrect)
                    return -1;
                if (fillOne(s, {s->x[r], y}, {s->x[r] + s->width[r], y + h}, pmi, tagFilter, gc) != 0)
                    return -1;
            }
        }
    }
    return 0;
}

int32_t destroy(IMG_Shape* shape)
{
    // Fetched first, because the context is reached through the shape that is freed last.
    MEM_Manager* memory = shape->context->memoryManager;
    IMG_RectangleSetShape* s = setOf(shape);
    if (s->owned != 0) {
        for (void* array : {static_cast<void*>(s->lines), static_cast<void*>(s->columns),
                            static_cast<void*>(s->height), static_cast<void*>(s->x), static_cast<void*>(s->width)})
            if (array != nullptr)
                MEM_Free(memory, array);
    }
    MEM_Free(memory, shape);
    return 0;
}

int32_t fill(IMG_Shape* shape, IMG_PageManagerInterface* pmi, IMG_TagFilter* tagFilter, IMG_GraphicsContext* gc)
{
    IMG_RectangleSetShape* s = setOf(shape);
    // Null arrays are accepted only where their count is zero; an empty set paints nothing.
    if (pmi == nullptr || gc == nullptr ||
        (s->blocks > 0 && (s->lines == nullptr || s->columns == nullptr || s->height == nullptr)) ||
        (s->nrect > 0 && (s->x == nullptr || s->width == nullptr)))
        return -1;
    // Tagged as graphics like every geometric shape: the interface knows no other kind.
    const IMG_TagRequest request{IMG_TAG_GRAPHICS, 0, gc, nullptr};
    if (IMG_TagFilter_BeginObject(tagFilter, pmi, &request) != 0)
        return -1;
    if (fillAll(s, pmi, tagFilter, gc) != 0)
        return -1;
    return IMG_TagFilter_EndObject(tagFilter, pmi);
}

int32_t stroke(IMG_Shape*, IMG_PageManagerInterface*, IMG_TagFilter*, IMG_GraphicsContext*)
{
    return -1;
}

}  // namespace

IMG_Shape* IMG_RectangleSetShape_New(IMG_JobContext* context, uint16_t nrect, uint16_t blocks, float startY,
                                     uint16_t* lines, uint16_t* columns, float* height, float* x, float* width,
                                     int32_t owned)
{
    if (context == nullptr)
        return nullptr;
    // The arrays are stored, not copied. When this returns null they have not been freed, whatever
    // owned says.
    auto* s = static_cast<IMG_RectangleSetShape*>(MEM_Alloc(context->memoryManager, sizeof(IMG_RectangleSetShape)));
    if (s == nullptr)
        return nullptr;
    *s = IMG_RectangleSetShape{{destroy, fill, IMG_Shape_NoFillBody, stroke, IMG_Shape_NoPath, context},
                               nrect, blocks, startY, lines, columns, height, x, width, owned};
    return &s->head;
}
