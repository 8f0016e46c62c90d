// The allocator record every glyph-rasteriser object allocates through: the job pool, or the
// C run-time heap when useHeap is set.
#pragma once
#include <cstdint>

struct MEM_Manager;

struct FntRasterAlloc {
    int32_t useHeap;
    MEM_Manager* pool;
};

// The record itself comes from the pool; null when it cannot be had.
[[nodiscard]] FntRasterAlloc* FNT_RasterAllocCreate(MEM_Manager* pool);
void FNT_RasterAllocDestroy(FntRasterAlloc* alloc);
[[nodiscard]] void* FNT_RasterAlloc(FntRasterAlloc* alloc, uint32_t bytes);
void FNT_RasterFree(FntRasterAlloc* alloc, void* block);
// The largest block FNT_RasterAlloc surely hands out without the pool winning memory back (its
// need-memory handler renders the page so far): a buffer grown beyond what it must have takes no
// more, as the extra is no reason to render. The C heap sets no bound.
[[nodiscard]] int64_t FNT_RasterRoom(const FntRasterAlloc* alloc);
