/*
 * Sends each of the rasteriser's memory requests to the MEM pool or, when useHeap is nonzero, to
 * the C heap, while the record that makes the choice lives in the pool itself.
 */
#include "FNT_RasterAlloc.h"

#include <algorithm>
#include <cstdlib>

#include "MEM_Heap.h"
#include "MEM_Manager.h"

FntRasterAlloc* FNT_RasterAllocCreate(MEM_Manager* pool)
{
    if (pool == nullptr)
        return nullptr;
    auto* alloc = static_cast<FntRasterAlloc*>(MEM_Alloc(pool, sizeof(FntRasterAlloc)));
    if (alloc == nullptr)
        return nullptr;
    alloc->useHeap = 0;
    alloc->pool = pool;
    return alloc;
}

void FNT_RasterAllocDestroy(FntRasterAlloc* alloc)
{
    if (alloc != nullptr)
        MEM_Free(alloc->pool, alloc);
}

void* FNT_RasterAlloc(FntRasterAlloc* alloc, uint32_t bytes)
{
    if (alloc == nullptr || bytes == 0)
        return nullptr;
    if (alloc->useHeap != 0)
        return std::malloc(bytes);
    return MEM_Alloc(alloc->pool, bytes);
}

void FNT_RasterFree(FntRasterAlloc* alloc, void* block)
{
    if (alloc == nullptr || block == nullptr)
        return;
    // The flag is read again here, so useHeap must not change while blocks are out: a malloc block
    // would go to MEM_Free, or the reverse.
    if (alloc->useHeap != 0)
        std::free(block);
    else
        MEM_Free(alloc->pool, block);
}

int64_t FNT_RasterRoom(const FntRasterAlloc* alloc)
{
    if (alloc == nullptr)
        return 0;
    if (alloc->useHeap != 0)
        return INT64_MAX;
    // The middle alone is sure room, less the block's header; the bottom's free blocks may be
    // too small.
    return std::max<int64_t>(MEM_MiddleBytes(alloc->pool) - MEM_UNIT_BYTES, 0);
}
