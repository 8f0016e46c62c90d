// A pixel-mode row kept as runs of one value and class while only solid colours paint it. A
// stack of page-wide objects under a raster operation then costs a few runs an object, not a
// row of pixels an object; the row is laid into its pixels and class map (as the pixel painters
// would have left them) before the first painter that needs pixels, when the runs would pass
// their room, and at the row's end.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"
#include "RND_Painters.h"

struct MEM_Manager;

struct RndRowRun {
    int32_t x0;     // the run ends where the next one starts
    uint32_t value; // a list word, an output word, or (one-byte rows) the low byte
    uint32_t objectClass;
};

struct RndRunRow {
    RndRowRun* runs; // capacity + 1: the last one starts at the width
    int32_t count;
    int32_t capacity;
    int32_t width;
    int32_t bytesPerPixel;
};

[[nodiscard]] bool RND_RunRow_Create(RndRunRow* row, MEM_Manager* memory, int32_t capacity);
void RND_RunRow_Destroy(RndRunRow* row, MEM_Manager* memory);
// Takes the node's runs when they are all solid and lie one after another over 0..width - 1,
// at most the row's capacity of them; false otherwise (the row is then painted as pixels).
bool RND_RunRow_Load(RndRunRow* row, const EsLineNode* node, int32_t width, int32_t bytesPerPixel);
// Paints x0..x1 (inside the row); false, with the row unchanged, when it would pass its room.
bool RND_RunRow_Paint(RndRunRow* row, const RndSolidPaint& paint, int32_t x0, int32_t x1);
// Writes the runs into pixels (indexed by x) and the class map as the pixel painters would.
void RND_RunRow_Store(const RndRunRow* row, uint8_t* pixels, uint32_t* classMap);
