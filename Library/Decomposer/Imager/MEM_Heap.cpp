#include "MEM_Heap.h"

#include <algorithm>

namespace {

// One part of a heap: its free list's sentinel and rover.
struct Part {
    MEM_Block* sentinel;
    MEM_Block** rover;
};

uintptr_t addr(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

MEM_Block* alignedBase(void* record, size_t recordBytes)
{
    uintptr_t end = addr(record) + recordBytes;
    return reinterpret_cast<MEM_Block*>((end + MEM_UNIT_BYTES - 1) & ~uintptr_t(MEM_UNIT_BYTES - 1));
}

int32_t unitsAfterRecord(uint32_t bytes, size_t recordBytes)
{
    // The minus one pays for rounding the base up to a whole unit.
    return static_cast<int32_t>((bytes - recordBytes) / MEM_UNIT_BYTES) - 1;
}

bool usableArena(void* address, uint32_t bytes)
{
    return address != nullptr && addr(address) % alignof(MEM_Heap) == 0 && bytes >= MEM_MIN_HEAP_BYTES;
}

void startList(Part part)
{
    if (*part.rover != nullptr)
        return;
    part.sentinel->next = part.sentinel;
    part.sentinel->size = 0;
    *part.rover = part.sentinel;
}

// The header behind a caller's pointer, if it is a plausible block wholly inside [lo, hi).
MEM_Block* blockWithin(void* data, MEM_Block* lo, MEM_Block* hi)
{
    if (data == nullptr || (addr(data) - addr(lo)) % MEM_UNIT_BYTES != 0)
        return nullptr;
    MEM_Block* b = static_cast<MEM_Block*>(data) - 1;
    if (addr(b) < addr(lo) || addr(b) >= addr(hi))
        return nullptr;
    if (b->size < 1 || b->size > hi - b)
        return nullptr;
    return b;
}

// Address-ordered insertion that merges with both neighbours, so no two free blocks touch.
void insertFree(Part part, MEM_Block* b)
{
    startList(part);
    MEM_Block* p = *part.rover;
    for (;;) {
        if (p == b)
            return;  // already free
        if (p < b && b < p->next)
            break;
        if (p >= p->next && (b > p || b < p->next))
            break;
        p = p->next;
    }
    // A block overlapping a free one was freed twice or never allocated: linking it would
    // hand the same memory out twice.
    if ((p < b && b < p + p->size) || (b < p->next && b + b->size > p->next))
        return;
    if (b + b->size == p->next) {
        b->size += p->next->size;
        b->next = p->next->next;
    } else {
        b->next = p->next;
    }
    if (p + p->size == b) {
        p->size += b->size;
        p->next = b->next;
    } else {
        p->next = b;
    }
    *part.rover = p;
}

// Unlinks p (an exact fit) or returns its last u units. A block handed out links nowhere; one
// the bottom lends the top's caller names the top's sentinel instead (see takeFreedBottom).
MEM_Block* carve(Part part, MEM_Block* prev, MEM_Block* p, int32_t u)
{
    if (p->size == u) {
        prev->next = p->next;
    } else {
        p->size -= u;
        p += p->size;
        p->size = u;
    }
    p->next = nullptr;
    *part.rover = prev;
    return p;
}

MEM_Block* takeBestFit(Part part, int32_t u)
{
    startList(part);
    MEM_Block* rover = *part.rover;
    MEM_Block* best = nullptr;
    MEM_Block* bestPrev = nullptr;
    MEM_Block* prev = rover;
    for (MEM_Block* p = rover->next;; prev = p, p = p->next) {
        if (p->size == u)
            return carve(part, prev, p, u);
        if (p->size > u && (best == nullptr || p->size < best->size)) {
            best = p;
            bestPrev = prev;
        }
        if (p == rover)
            break;
    }
    return best == nullptr ? nullptr : carve(part, bestPrev, best, u);
}

// The units at the old bottom boundary become a free block of at least 1024 units.
bool growBottom(Part part, MEM_Block* base, int32_t* used, int32_t room, int32_t u)
{
    int32_t g = std::max(u, MEM_GROWTH_UNITS);
    if (int64_t(*used) + g > room)
        return false;
    MEM_Block* b = base + *used;
    b->size = g;
    *used += g;
    insertFree(part, b);
    return true;
}

MEM_Block* takeBottom(Part part, MEM_Block* base, int32_t* used, int32_t room, int32_t u)
{
    if (MEM_Block* b = takeBestFit(part, u))
        return b;
    if (!growBottom(part, base, used, room, u))
        return nullptr;
    return takeBestFit(part, u);
}

Part bottomOf(MEM_Heap* heap)
{
    return {&heap->bottomList, &heap->bottomRover};
}

Part topOf(MEM_Heap* heap)
{
    return {&heap->topList, &heap->topRover};
}

MEM_Block* takeHeapBottom(MEM_Heap* heap, int32_t u)
{
    return takeBottom(bottomOf(heap), heap->base, &heap->bottomUnits, heap->totalUnits - heap->topUnits, u);
}

MEM_Block* topBoundary(const MEM_Heap* heap)
{
    return heap->base + (heap->totalUnits - heap->topUnits);
}

bool growTop(MEM_Heap* heap, int32_t u)
{
    int32_t g = std::max(u, MEM_GROWTH_UNITS);
    if (int64_t(heap->bottomUnits) + heap->topUnits + g > heap->totalUnits)
        return false;
    if (heap->topLimit != -1 && int64_t(heap->topUnits) + g > heap->topLimit)
        return false;
    heap->topUnits += g;
    MEM_Block* b = topBoundary(heap);
    b->size = g;
    insertFree(topOf(heap), b);
    return true;
}

// After a large fill the bottom may hold most of the heap free below a block still in use,
// where the top cannot grow: a top block then comes from the bottom's free blocks (and goes
// back to them), so that the heap's owner does not empty its page for room the heap has. The
// top's limit holds for these too.
MEM_Block* takeFreedBottom(MEM_Heap* heap, int32_t u)
{
    if (heap->topLimit != -1 && int64_t(heap->topUnits) + std::max(u, MEM_GROWTH_UNITS) > heap->topLimit)
        return nullptr;
    // The bottom's free list never links to the top's sentinel, so the mark is no stale link.
    MEM_Block* b = takeBestFit(bottomOf(heap), u);
    if (b != nullptr)
        b->next = &heap->topList;
    return b;
}

}  // namespace

// The highest free block of the bottom part goes back to the middle when it ends at the boundary.
void MEM_HeapFoldBottomEnd(MEM_Heap* heap)
{
    if (heap->bottomRover == nullptr)
        return;
    MEM_Block* s = &heap->bottomList;
    // Walk from the rover to the predecessor of the highest block; when the rover is the
    // highest block itself, its predecessor is only found from the sentinel.
    MEM_Block* prev = heap->bottomRover->next == s ? s : heap->bottomRover;
    while (prev->next != s && prev->next->next != s)
        prev = prev->next;
    MEM_Block* last = prev->next;
    if (last == s || last + last->size != heap->base + heap->bottomUnits)
        return;
    prev->next = s;
    heap->bottomUnits -= last->size;
    if (heap->bottomRover == last)
        heap->bottomRover = prev;
}

MEM_Heap* MEM_CreateHeap(void* address, uint32_t bytes)
{
    if (!usableArena(address, bytes))
        return nullptr;
    auto* heap = static_cast<MEM_Heap*>(address);
    *heap = MEM_Heap{};
    heap->base = alignedBase(heap, sizeof(MEM_Heap));
    heap->byteSize = static_cast<int32_t>(bytes);
    heap->totalUnits = unitsAfterRecord(bytes, sizeof(MEM_Heap));
    heap->topLimit = -1;
    heap->registrationMark = -1;
    return heap;
}

void* MEM_HeapAlloc(MEM_Heap* heap, uint32_t bytes)
{
    if (heap->lent)
        return nullptr;
    int32_t u = MEM_UnitsFor(bytes);
    if (MEM_Block* b = takeHeapBottom(heap, u))
        return b + 1;
    if (heap->locked || heap->needMemory == nullptr || heap->userData == nullptr)
        return nullptr;
    int64_t value = int64_t(heap->registrationMark) + heap->bottomUnits + u;
    if (heap->registrationMark != -1 && value >= heap->totalUnits)
        return nullptr;
    heap->needMemory(heap->userData, static_cast<int32_t>(value));
    MEM_Block* b = takeHeapBottom(heap, u);
    return b == nullptr ? nullptr : b + 1;
}

void MEM_HeapFree(MEM_Heap* heap, void* block)
{
    if (MEM_Block* b = blockWithin(block, heap->base, heap->base + heap->bottomUnits))
        insertFree(bottomOf(heap), b);
}

void* MEM_HeapAllocTop(MEM_Heap* heap, uint32_t bytes)
{
    if (heap->locked || heap->lent)
        return nullptr;
    int32_t u = MEM_UnitsFor(bytes);
    Part part = topOf(heap);
    startList(part);
    MEM_Block* prev = heap->topRover;
    for (MEM_Block* p = prev->next;; prev = p, p = p->next) {
        if (p->size >= u)
            return carve(part, prev, p, u) + 1;
        if (p == heap->topRover) {
            if (!growTop(heap, u)) {
                MEM_Block* b = takeFreedBottom(heap, u);
                return b == nullptr ? nullptr : b + 1;
            }
            p = heap->topRover;
        }
    }
}

void MEM_HeapFreeTop(MEM_Heap* heap, void* block)
{
    if (heap->locked || heap->lent)
        return;
    MEM_Block* b = blockWithin(block, topBoundary(heap), heap->base + heap->totalUnits);
    if (b == nullptr) {
        MEM_Block* lent = blockWithin(block, heap->base, heap->base + heap->bottomUnits);
        if (lent != nullptr && lent->next == &heap->topList)
            insertFree(bottomOf(heap), lent);
        return;
    }
    insertFree(topOf(heap), b);
    MEM_Block* s = &heap->topList;
    MEM_Block* lowest = s->next;
    if (lowest == s || lowest != topBoundary(heap))
        return;
    s->next = lowest->next;
    heap->topUnits -= lowest->size;
    if (heap->topRover == lowest)
        heap->topRover = s;
}

void MEM_HeapLend(MEM_Heap* heap, void** address, int32_t* size)
{
    MEM_HeapFoldBottomEnd(heap);
    int32_t middle = heap->totalUnits - heap->topUnits - heap->bottomUnits;
    if (address != nullptr)
        *address = heap->base + heap->bottomUnits;
    if (size != nullptr)
        *size = middle * static_cast<int32_t>(MEM_UNIT_BYTES);
    heap->lent = 1;
}

HB_Pool* MEM_CreatePool(void* address, uint32_t bytes)
{
    if (!usableArena(address, bytes))
        return nullptr;
    auto* pool = static_cast<HB_Pool*>(address);
    *pool = HB_Pool{};
    pool->base = alignedBase(pool, sizeof(HB_Pool));
    pool->totalUnits = unitsAfterRecord(bytes, sizeof(HB_Pool));
    return pool;
}

void* MEM_PoolAlloc(HB_Pool* pool, uint32_t bytes)
{
    MEM_Block* b = takeBottom({&pool->list, &pool->rover}, pool->base, &pool->usedUnits, pool->totalUnits,
                              MEM_UnitsFor(bytes));
    return b == nullptr ? nullptr : b + 1;
}

void MEM_PoolFree(HB_Pool* pool, void* block)
{
    if (MEM_Block* b = blockWithin(block, pool->base, pool->base + pool->usedUnits))
        insertFree({&pool->list, &pool->rover}, b);
}
