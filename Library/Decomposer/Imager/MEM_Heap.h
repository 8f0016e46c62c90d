// Heaps over a fixed stretch of memory, counted in 16-byte units: the two-ended heap under the
// memory manager (objects from the bottom, display-list blocks from the top) and the one-ended
// HB pool under the host context. Both use the same block format and free lists.
#pragma once
#include <cstddef>
#include <cstdint>

// One header unit, then the data units. next is meaningful only while the block is free, and in
// a top block the bottom lent (it names the top's sentinel).
// link, in a free bottom block, is the unit of the free block before it (-1: the sentinel);
// in a bottom sentinel it is the root of the size index (MEM_Heap.cpp). The top leaves it alone.
struct MEM_Block {
    MEM_Block* next;
    int32_t size;  // in units, header included
    int32_t link;
};
static_assert(sizeof(MEM_Block) == 16);

constexpr uint32_t MEM_UNIT_BYTES = 16;
constexpr uint32_t MEM_MIN_HEAP_BYTES = 102400;
constexpr int32_t MEM_GROWTH_UNITS = 1024;

// Units a request of the given size occupies, header included.
constexpr int32_t MEM_UnitsFor(uint32_t bytes)
{
    return static_cast<int32_t>((static_cast<uint64_t>(bytes) + 15) / MEM_UNIT_BYTES + 1);
}

// Kept at the start of the memory it manages. Units [0, bottomUnits) are the bottom part,
// [totalUnits - topUnits, totalUnits) the top part, the rest the free middle.
struct MEM_Heap {
    MEM_Block* base;
    MEM_Block bottomList;  // sentinel of the circular, address-ordered free list
    MEM_Block topList;
    MEM_Block* bottomRover;  // null until the part is first used
    MEM_Block* topRover;
    int32_t byteSize;
    int32_t bottomUnits;
    int32_t topUnits;
    int32_t totalUnits;
    int32_t locked;
    int32_t lent;
    int32_t topLimit;          // units, -1 for none
    int32_t registrationMark;  // top units when the handler was registered, -1 before
    void (*needMemory)(void* userData, int32_t value);
    void* userData;
};
static_assert(sizeof(MEM_Heap) == 104);
static_assert(offsetof(MEM_Heap, bottomList) == 8 && offsetof(MEM_Heap, topList) == 24);
static_assert(offsetof(MEM_Heap, bottomRover) == 40 && offsetof(MEM_Heap, byteSize) == 56);
static_assert(offsetof(MEM_Heap, registrationMark) == 84 && offsetof(MEM_Heap, needMemory) == 88);

struct HB_Pool {
    MEM_Block* base;
    MEM_Block list;
    MEM_Block* rover;
    int32_t usedUnits;
    int32_t totalUnits;
};
static_assert(sizeof(HB_Pool) == 40);
static_assert(offsetof(HB_Pool, list) == 8 && offsetof(HB_Pool, rover) == 24 && offsetof(HB_Pool, usedUnits) == 32);

// Null for a missing or misaligned address or fewer than MEM_MIN_HEAP_BYTES.
[[nodiscard]] MEM_Heap* MEM_CreateHeap(void* address, uint32_t bytes);
// Best fit from the bottom; when the bottom cannot grow, the need-memory handler may make room.
[[nodiscard]] void* MEM_HeapAlloc(MEM_Heap* heap, uint32_t bytes);
void MEM_HeapFree(MEM_Heap* heap, void* block);
// First fit from the top, within the top limit; when the top cannot grow, best fit from the
// bottom's free blocks.
[[nodiscard]] void* MEM_HeapAllocTop(MEM_Heap* heap, uint32_t bytes);
// Frees a block MEM_HeapAllocTop gave, to the part it came from.
void MEM_HeapFreeTop(MEM_Heap* heap, void* block);
// Folds a free block at the end of the bottom part back into the middle, where the top can grow.
void MEM_HeapFoldBottomEnd(MEM_Heap* heap);
// Units between the two parts: what the bottom can grow by now without the need-memory handler.
int32_t MEM_HeapMiddleUnits(const MEM_Heap* heap);
// The most units the bottom could ever hand out while the blocks it handed out stay: its free
// blocks and the middle, and, where the need-memory handler may run, all that handler could
// give back (the whole top and the bottom blocks lent to it). An upper bound: holes too small
// for a request count too.
int64_t MEM_HeapMostBottomUnits(const MEM_Heap* heap);
// Whether units <= MEM_HeapMostBottomUnits, its blocks walked only when the answer is not plain
// from the parts' sizes.
bool MEM_HeapCouldHold(const MEM_Heap* heap, int64_t units);
// Folds as above, then lends the middle.
void MEM_HeapLend(MEM_Heap* heap, void** address, int32_t* size);

[[nodiscard]] HB_Pool* MEM_CreatePool(void* address, uint32_t bytes);
[[nodiscard]] void* MEM_PoolAlloc(HB_Pool* pool, uint32_t bytes);
void MEM_PoolFree(HB_Pool* pool, void* block);
