/*
 * Resets a graphics context to its starting values and tests whether its raster operation, in
 * either code kind, copies plainly.
 */
#include "IMG_GraphicsContext.h"

void IMG_GraphicsContext_Init(IMG_GraphicsContext* gc)
{
    *gc = IMG_GraphicsContext{};
    gc->drawMode = 1;
    gc->ropKind = 0;
    gc->ropValue = 13;
    gc->fillRule = IMG_FILL_EVEN_ODD;
    gc->ctm = IMG_Matrix{1, 0, 0, 1, 0, 0};
}

uint8_t IMG_GraphicsContext_IsCopyRop(const IMG_GraphicsContext* gc)
{
    return (gc->ropKind == 0 && gc->ropValue == 13) || (gc->ropKind == 1 && gc->ropValue == 204) ? 1 : 0;
}
