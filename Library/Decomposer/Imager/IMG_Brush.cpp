/*
 * Fills the head common to all brushes, with a copy of the job context's leading pointers.
 */
#include "IMG_Brush.h"

#include <cstring>

void IMG_Brush_Init(IMG_Brush* brush, uint8_t kind, const IMG_JobContext* context,
                    int32_t (*destroy)(IMG_Brush*), int32_t (*realize)(IMG_Brush*, const IMG_Matrix*),
                    int32_t (*apply)(IMG_Brush*, IMG_PageManagerInterface*))
{
    brush->destroy = destroy;
    brush->realize = realize;
    brush->apply = apply;
    brush->kind = kind;
    // Only the size of IMG_BrushContext is copied, so its fields must match the start of
    // IMG_JobContext in order and type.
    std::memcpy(&brush->context, context, sizeof brush->context);
}
