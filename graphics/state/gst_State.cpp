/*
 * Makes, resets and frees the record of last sent attributes that the filter compares new settings
 * with. A reset stores forgotten values, many of them chosen to equal no real setting, and drops
 * the owned raster copy. The filtering switch, the ROP and the pattern resolutions survive it.
 */
#include "gst_State.h"

#include <limits>

#include "Memory.h"

GraphicsState* gst_Create()
{
    auto* state = static_cast<GraphicsState*>(GlobalAlloc(GPTR, sizeof(GraphicsState)));
    if (state == nullptr)
        return nullptr;
    state->filtering = 1;
    // Relies on the zeroed block: the reset frees any raster copy, so that pointer must already be
    // null.
    gst_Reset(state);
    return state;
}

void gst_Destroy(GraphicsState* state)
{
    if (state == nullptr)
        return;
    // The copy is owned by the state and reachable only through it, so it goes first.
    gst_FreeRasterCopy(state);
    GlobalFree(state);
}

void gst_Reset(GraphicsState* s)
{
    if (s == nullptr)
        return;
    for (float& v : s->matrix)
        v = 0.0f;
    // A width of 0 is one the decomposer takes, so the forgotten width is one no width equals.
    s->lineWidth = std::numeric_limits<float>::quiet_NaN();
    s->lineJoin = -1;
    s->lineCap = -1;
    s->miterLimit = -1.0f;
    s->adjustStroke = -1;
    s->fillMode = 0;
    s->drawMode = 0;
    s->ropModeValue = 0;
    gst_ForgetSolidColour(s);
    s->lineType = 255;
    gst_FreeRasterCopy(s);
    s->backgroundDrawMethod = 0;
    s->backgroundColourSpace = 0;
    s->backgroundFlag = 0;
    s->backgroundColour = 0;
    s->graphicsMode[0] = s->graphicsMode[1] = -1;
}

void gst_ClearPatternResolution(GraphicsState* state)
{
    if (state != nullptr)
        state->patternResolution[0] = state->patternResolution[1] = 0;
}

void gst_ForgetSolidColour(GraphicsState* state)
{
    state->colourDrawMethod = 0;
    state->colourSpace = 0;
    state->colour = -1;
}

void gst_FreeRasterCopy(GraphicsState* state)
{
    if (state->rasterData != nullptr)
        GlobalFree(state->rasterData);
    // Null marks that no pattern is held and makes a second call harmless.
    state->rasterData = nullptr;
}
