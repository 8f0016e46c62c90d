// The spans of a pixel row, gathered before they are painted: a span wholly under later spans
// that set every bit of a pixel and its class whatever was there (opaque copies) is not
// painted, and one partly under them only from its first to its last pixel left uncovered.
// What a painter makes of a pixel depends on that pixel alone, so whatever the objects between
// a hidden span and its cover do there is overwritten by the cover and seen by nothing else: a
// row under a stack of page-wide copies paints what shows, not every layer.
#pragma once
#include <cstdint>

#include "RND_Painters.h"

struct MEM_Manager;
struct PmDlObject;

// Roles of a span: it may be left out where covered (it cannot fail and keeps no state outside
// the row), and it covers what it paints.
constexpr uint32_t RND_SPAN_HIDEABLE = 1;
constexpr uint32_t RND_SPAN_COVERS = 2;

// A span carries what its object paints it with: a row of thousands of objects is not walked
// again, each record a cache miss, to paint what it gathered.
struct RndPixelSpan {
    int32_t x0;
    int32_t x1;
    uint32_t role;
    uint32_t word;       // the object's word (class, raster bit)
    RndPainter painter;  // null for an object with no raster
    uint64_t source;     // as the painter takes it
};

struct RndPixelCover {
    RndPixelSpan* spans;  // capacity, oldest first
    int32_t capacity;
    int32_t count;
    uint64_t* claimed;    // a bit for each column covered by a later span
    // The objects of the last pixel row in the order they were stepped: the next row steps
    // nearly the same list, so the object a few places ahead is fetched while this one is
    // stepped, not when the walk reaches it (a hint only: a stale entry costs a wasted fetch).
    PmDlObject** ahead;   // capacity
    int32_t aheadCount;
    int32_t gather;       // 1 while the last pixel row had a covering span: spans are gathered
    int32_t maxWidth;
    int32_t refused;      // 1 once the room could not be had: rows paint as they step
};

// The renderer is made with the job, from a render arena that may be its smallest: the cover
// takes its room at the first pixel row that gathers, and a render without it paints as before.
void RND_PixelCover_Init(RndPixelCover* cover, int32_t maxWidth);
// Whether the cover has its room, taking it the first time; false once it was refused.
[[nodiscard]] bool RND_PixelCover_Reserve(RndPixelCover* cover, MEM_Manager* memory);
[[nodiscard]] bool RND_PixelCover_Create(RndPixelCover* cover, MEM_Manager* memory, int32_t maxWidth);
void RND_PixelCover_Destroy(RndPixelCover* cover, MEM_Manager* memory);
// Walks the gathered spans newest first over a row of width columns: hideable spans under the
// covers after them are left out or cut to their uncovered ends. The spans to paint end up at
// the top of the room, oldest first: from the index answered to count.
[[nodiscard]] int32_t RND_PixelCover_Resolve(RndPixelCover* cover, int32_t width);
