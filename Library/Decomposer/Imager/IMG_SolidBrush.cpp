#include "IMG_SolidBrush.h"

#include <cstring>

#include "IMG_Color.h"
#include "IMG_PageManagerInterface.h"
#include "MEM_Manager.h"

namespace {

IMG_SolidBrush* solid(IMG_Brush* brush)
{
    return reinterpret_cast<IMG_SolidBrush*>(brush);
}

int32_t destroy(IMG_Brush* brush)
{
    MEM_Free(brush->context.memoryManager, brush);
    return 0;
}

// The matrix does not matter to one colour. The mode is spent on the first realisation, so a
// second one leaves the colour as it is.
int32_t realize(IMG_Brush* brush, const IMG_Matrix*)
{
    IMG_SolidBrush* s = solid(brush);
    (void)IMG_Color_ApplyColorMode(s->colorSpaceMode, s->colour);
    s->colorSpaceMode = IMG_COLOR_MODE_RGB;
    return 0;
}

int32_t apply(IMG_Brush* brush, IMG_PageManagerInterface* pmi)
{
    return pmi != nullptr ? pmi->setSolidColor(pmi, solid(brush)->colour) : -1;
}

}  // namespace

IMG_Brush* IMG_SolidBrush_New(const IMG_JobContext* context, int32_t colorSpaceMode, const uint8_t* colour)
{
    if (context == nullptr || colour == nullptr)
        return nullptr;
    auto* s = static_cast<IMG_SolidBrush*>(MEM_Alloc(context->memoryManager, sizeof(IMG_SolidBrush)));
    if (s == nullptr)
        return nullptr;
    IMG_Brush_Init(&s->head, IMG_BRUSH_SOLID, context, destroy, realize, apply);
    s->colorSpaceMode = colorSpaceMode;
    std::memcpy(s->colour, colour, sizeof s->colour);
    return &s->head;
}
