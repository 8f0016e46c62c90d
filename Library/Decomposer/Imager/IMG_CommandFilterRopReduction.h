// The RopReduction filter: the head of every page's filter chain. It mirrors the drawing
// attributes, and when a SetRopMode can open a known raster-operation idiom it holds the
// commands that follow in a ROP reducer, which sends one equivalent drawing in their place
// or replays them unchanged to the next filter.
#pragma once
#include <cstdint>

#include "IMG_CommandFilter.h"

struct IMG_DrawingAttribute;
struct IMG_RopReducer;

constexpr int32_t IMG_ROPFILTER_IDLE = 0;
constexpr int32_t IMG_ROPFILTER_RECORDING = 1;
constexpr int32_t IMG_ROPFILTER_REARM = 2;  // a reduction was sent; the next command starts another

struct IMG_CommandFilterRopReduction {
    IMG_CommandFilter head;
    int32_t lastKind;
    int32_t lastValue;
    int32_t state;
    IMG_DrawingAttribute* attribute;  // the mirror, owned
    IMG_RopReducer* reducer;          // while recording, owned
};

// Null without a context or next filter, or when the filter or its attribute cannot be made.
[[nodiscard]] IMG_CommandFilter* IMG_CommandFilterRopReduction_New(IMG_JobContext* context, int32_t pageIndex,
                                                                   IMG_CommandFilter* next);
