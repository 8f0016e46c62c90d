// What the Renderer tells the output chain about a page when it opens it: how much of the page
// needed raster operations and patterns, and the box each object class covers.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t RND_EXTENT_CLASSES = 16;

struct RndPageExtents {
    int32_t reserved;       // 0
    int32_t ropCount;       // raster-operation flags of the list and of its background
    int32_t patternCount;   // complex-pattern flags of the list and of its background
    int32_t fallbackTaken;  // 1 once the page has been rendered in parts
    int32_t minX[RND_EXTENT_CLASSES];  // per object class; -1 where unknown
    int32_t minY[RND_EXTENT_CLASSES];
    int32_t maxX[RND_EXTENT_CLASSES];
    int32_t maxY[RND_EXTENT_CLASSES];
};
static_assert(sizeof(RndPageExtents) == 68 * 4);
static_assert(offsetof(RndPageExtents, minX) == 16 && offsetof(RndPageExtents, minY) == 80 &&
              offsetof(RndPageExtents, maxX) == 144 && offsetof(RndPageExtents, maxY) == 208);
