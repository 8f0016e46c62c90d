#include "MEM_Heap.h"

#include <algorithm>

namespace {

// One part of a heap: its free list's sentinel and rover. A bottom part (base set) whose list
// grew long also keeps each free block's back link and a size index over its free blocks of two
// units or more, so that best fit finds its block without walking the list. The top part (base
// null) has neither.
struct Part {
    MEM_Block* sentinel;
    MEM_Block** rover;
    MEM_Block* base;
    MEM_Block* end;  // past the part's blocks (bottom parts), or null
};

constexpr int32_t kNone = -1;
// In the sentinel's link: no index is kept, the list is walked.
constexpr int32_t kWalked = -2;
// A walk that passes more blocks than this builds the index; a fold that finds fewer than
// kDropIndexBelow drops it. Short lists walk faster than any index is kept up.
constexpr int32_t kIndexFrom = 128;
constexpr int32_t kDropIndexBelow = 16;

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

void startList(const Part& part)
{
    if (*part.rover != nullptr)
        return;
    part.sentinel->next = part.sentinel;
    part.sentinel->size = 0;
    part.sentinel->link = kWalked;
    *part.rover = part.sentinel;
}

// ---- The size index: a treap keyed by (size, address) whose nodes live in the first data unit
// of the free blocks they stand for; a node's priority is a hash of its unit, so the shape
// depends on nothing but the set of free blocks. One-unit blocks have no room for a node and
// are found by the list walk, which only a one-unit request needs.

struct SizeNode {
    int32_t left;
    int32_t right;
};

SizeNode& nodeOf(MEM_Block* b)
{
    return *reinterpret_cast<SizeNode*>(b + 1);
}

uint32_t priorityOf(int32_t unit)
{
    uint32_t x = static_cast<uint32_t>(unit) * 0x9E3779B1u;
    x ^= x >> 15;
    x *= 0x85EBCA77u;
    return x ^ (x >> 13);
}

bool keyLess(const MEM_Block* a, const MEM_Block* b)
{
    return a->size < b->size || (a->size == b->size && a < b);
}

bool indexed(const Part& part)
{
    return part.base != nullptr && part.sentinel->link != kWalked;
}

bool inIndex(const Part& part, const MEM_Block* b)
{
    return b->size >= 2 && indexed(part);
}

void indexAdd(const Part& part, MEM_Block* x)
{
    if (!inIndex(part, x))
        return;
    int32_t unit = static_cast<int32_t>(x - part.base);
    uint32_t priority = priorityOf(unit);
    int32_t* link = &part.sentinel->link;
    while (*link != kNone && priorityOf(*link) >= priority) {
        MEM_Block* t = part.base + *link;
        link = keyLess(x, t) ? &nodeOf(t).left : &nodeOf(t).right;
    }
    // Split the subtree x displaces into the keys below and above x.
    int32_t t = *link;
    int32_t* below = &nodeOf(x).left;
    int32_t* above = &nodeOf(x).right;
    while (t != kNone) {
        MEM_Block* tb = part.base + t;
        if (keyLess(tb, x)) {
            *below = t;
            below = &nodeOf(tb).right;
            t = *below;
        } else {
            *above = t;
            above = &nodeOf(tb).left;
            t = *above;
        }
    }
    *below = kNone;
    *above = kNone;
    *link = unit;
}

// Takes x out under the key it was added with: call before its size changes.
void indexRemove(const Part& part, MEM_Block* x)
{
    if (!inIndex(part, x))
        return;
    int32_t unit = static_cast<int32_t>(x - part.base);
    int32_t* link = &part.sentinel->link;
    while (*link != unit) {
        if (*link == kNone)
            return;
        MEM_Block* t = part.base + *link;
        link = keyLess(x, t) ? &nodeOf(t).left : &nodeOf(t).right;
    }
    int32_t a = nodeOf(x).left;
    int32_t b = nodeOf(x).right;
    while (a != kNone && b != kNone) {
        if (priorityOf(a) > priorityOf(b)) {
            *link = a;
            link = &nodeOf(part.base + a).right;
            a = *link;
        } else {
            *link = b;
            link = &nodeOf(part.base + b).left;
            b = *link;
        }
    }
    *link = a != kNone ? a : b;
}

// What the walk once round from the rover would take: the smallest size of at least u units,
// and of that size the first block above the rover, else the lowest (the walk wraps).
MEM_Block* indexBestFit(const Part& part, int32_t u, const MEM_Block* rover)
{
    MEM_Block* lowest = nullptr;
    for (int32_t t = part.sentinel->link; t != kNone;) {
        MEM_Block* b = part.base + t;
        bool fits = b->size >= u;
        if (fits)
            lowest = b;
        t = fits ? nodeOf(b).left : nodeOf(b).right;
    }
    if (lowest == nullptr)
        return nullptr;
    int32_t size = lowest->size;
    MEM_Block* next = nullptr;
    for (int32_t t = part.sentinel->link; t != kNone;) {
        MEM_Block* b = part.base + t;
        bool beyond = b->size > size || (b->size == size && b > rover);
        if (beyond)
            next = b;
        t = beyond ? nodeOf(b).left : nodeOf(b).right;
    }
    return next != nullptr && next->size == size ? next : lowest;
}

// ---- The address-ordered list.

void linkAfter(const Part& part, MEM_Block* b, MEM_Block* prev)
{
    if (b != part.sentinel && indexed(part))
        b->link = prev == part.sentinel ? kNone : static_cast<int32_t>(prev - part.base);
}

MEM_Block* before(const Part& part, const MEM_Block* b)
{
    return b->link == kNone ? part.sentinel : part.base + b->link;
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

// Whether x is one of the index's free blocks: its key looked up from the root, so that a block
// header read on a guess is only ever compared, never followed.
bool inTheIndex(const Part& part, const MEM_Block* x)
{
    for (int32_t t = part.sentinel->link; t != kNone;) {
        MEM_Block* tb = part.base + t;
        if (tb == x)
            return true;
        t = keyLess(x, tb) ? nodeOf(tb).left : nodeOf(tb).right;
    }
    return false;
}

// The first free block the index holds among the few blocks that follow b in the part, stepping
// over the blocks in use by their sizes; null when none is found there.
MEM_Block* freeAbove(const Part& part, MEM_Block* b)
{
    constexpr int kSteps = 32;
    if (part.end == nullptr || b < part.base || b >= part.end)
        return nullptr;
    MEM_Block* n = b;
    for (int step = 0; step < kSteps; ++step) {
        if (n->size < 1 || n->size > part.end - n)
            return nullptr;
        n += n->size;
        if (n >= part.end)
            return nullptr;
        if (n->size >= 2 && inTheIndex(part, n))
            return n;
    }
    return nullptr;
}

// Where the walk that places b in an indexed list starts. The rover may lie far from b either
// way (a drawing's buffers given back in the order they were taken made every free a round of
// the list): a few steps from it, down the back links or on along the list; when b's place is
// not that near, the first free block the index holds a few blocks above b, and down from it.
MEM_Block* startNear(const Part& part, MEM_Block* b)
{
    constexpr int kFewSteps = 16;
    MEM_Block* p = *part.rover;
    int steps = 0;
    for (; p != part.sentinel && b < p && steps < kFewSteps; ++steps)
        p = before(part, p);
    if (p == part.sentinel || !(b < p)) {
        MEM_Block* q = p;
        for (; steps < kFewSteps; ++steps, q = q->next)
            if (q == b || (q < b && b < q->next) || (q >= q->next && (b > q || b < q->next)))
                return p;
    }
    if (MEM_Block* n = freeAbove(part, b))
        p = n;
    while (p != part.sentinel && b < p)
        p = before(part, p);
    return p;
}

// Where b goes in the address-ordered list: the free block it follows, or null when b is free
// already or overlaps a free block (freed twice or never allocated: linking it would hand the
// same memory out twice).
MEM_Block* placeOf(const Part& part, MEM_Block* b)
{
    MEM_Block* p = indexed(part) ? startNear(part, b) : *part.rover;
    for (;;) {
        if (p == b)
            return nullptr;
        if (p < b && b < p->next)
            break;
        if (p >= p->next && (b > p || b < p->next))
            break;
        p = p->next;
    }
    if ((p < b && b < p + p->size) || (b < p->next && b + b->size > p->next))
        return nullptr;
    return p;
}

// As insertFree, keeping the back links and the index.
void insertFreeIndexed(const Part& part, MEM_Block* p, MEM_Block* b)
{
    if (b + b->size == p->next) {
        MEM_Block* n = p->next;
        indexRemove(part, n);
        b->size += n->size;
        b->next = n->next;
    } else {
        b->next = p->next;
    }
    if (p + p->size == b) {
        indexRemove(part, p);
        p->size += b->size;
        p->next = b->next;
        indexAdd(part, p);
        linkAfter(part, p->next, p);
    } else {
        p->next = b;
        linkAfter(part, b, p);
        linkAfter(part, b->next, b);
        indexAdd(part, b);
    }
}

// Address-ordered insertion that merges with both neighbours, so no two free blocks touch.
void insertFree(const Part& part, MEM_Block* b)
{
    startList(part);
    MEM_Block* p = placeOf(part, b);
    if (p == nullptr)
        return;
    if (indexed(part)) {
        insertFreeIndexed(part, p, b);
    } else {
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
    }
    *part.rover = p;
}

// Unlinks p (an exact fit) or returns its last u units. A block handed out links nowhere; one
// the bottom lends the top's caller names the top's sentinel instead (see takeFreedBottom).
MEM_Block* carve(const Part& part, MEM_Block* prev, MEM_Block* p, int32_t u)
{
    const bool index = indexed(part);
    if (index)
        indexRemove(part, p);
    if (p->size == u) {
        prev->next = p->next;
        if (index)
            linkAfter(part, p->next, prev);
    } else {
        p->size -= u;
        if (index)
            indexAdd(part, p);
        p += p->size;
        p->size = u;
    }
    p->next = nullptr;
    *part.rover = prev;
    return p;
}

// Back links and the size index over the whole list.
void buildIndex(const Part& part)
{
    part.sentinel->link = kNone;
    MEM_Block* prev = part.sentinel;
    for (MEM_Block* p = prev->next; p != part.sentinel; prev = p, p = p->next) {
        linkAfter(part, p, prev);
        indexAdd(part, p);
    }
}

MEM_Block* walkBestFit(const Part& part, int32_t u)
{
    MEM_Block* rover = *part.rover;
    MEM_Block* best = nullptr;
    MEM_Block* bestPrev = nullptr;
    MEM_Block* prev = rover;
    int32_t walked = 0;
    MEM_Block* p = rover->next;
    for (;; prev = p, p = p->next, ++walked) {
        if (p->size == u) {
            best = p;
            bestPrev = prev;
            break;
        }
        if (p->size > u && (best == nullptr || p->size < best->size)) {
            best = p;
            bestPrev = prev;
        }
        if (p == rover)
            break;
    }
    MEM_Block* taken = best == nullptr ? nullptr : carve(part, bestPrev, best, u);
    if (walked > kIndexFrom && part.base != nullptr && !indexed(part))
        buildIndex(part);
    return taken;
}

MEM_Block* takeBestFit(const Part& part, int32_t u)
{
    startList(part);
    if (u >= 2 && indexed(part)) {
        MEM_Block* b = indexBestFit(part, u, *part.rover);
        return b == nullptr ? nullptr : carve(part, before(part, b), b, u);
    }
    return walkBestFit(part, u);
}

// The units at the old bottom boundary become a free block of at least 1024 units.
bool growBottom(const Part& part, MEM_Block* base, int32_t* used, int32_t room, int32_t u)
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

MEM_Block* takeBottom(const Part& part, MEM_Block* base, int32_t* used, int32_t room, int32_t u)
{
    if (MEM_Block* b = takeBestFit(part, u))
        return b;
    if (!growBottom(part, base, used, room, u))
        return nullptr;
    return takeBestFit(part, u);
}

Part bottomOf(MEM_Heap* heap)
{
    return {&heap->bottomList, &heap->bottomRover, heap->base, heap->base + heap->bottomUnits};
}

Part topOf(MEM_Heap* heap)
{
    return {&heap->topList, &heap->topRover, nullptr, nullptr};
}

Part poolOf(HB_Pool* pool)
{
    return {&pool->list, &pool->rover, pool->base, pool->base + pool->usedUnits};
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

// Once a list that grew long is short again, walking it is cheaper than keeping the index.
void dropShortIndex(const Part& part)
{
    if (!indexed(part))
        return;
    int32_t n = 0;
    for (MEM_Block* p = part.sentinel->next; p != part.sentinel && n < kDropIndexBelow; p = p->next)
        ++n;
    if (n < kDropIndexBelow)
        part.sentinel->link = kWalked;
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
    if (last != s && last + last->size == heap->base + heap->bottomUnits) {
        indexRemove(bottomOf(heap), last);
        prev->next = s;
        heap->bottomUnits -= last->size;
        if (heap->bottomRover == last)
            heap->bottomRover = prev;
    }
    dropShortIndex(bottomOf(heap));
}

int32_t MEM_HeapMiddleUnits(const MEM_Heap* heap)
{
    return heap->lent ? 0 : heap->totalUnits - heap->topUnits - heap->bottomUnits;
}

namespace {

bool handlerMayRun(const MEM_Heap* heap)
{
    return !heap->locked && heap->needMemory != nullptr && heap->userData != nullptr && heap->registrationMark != -1;
}

}  // namespace

int64_t MEM_HeapMostBottomUnits(const MEM_Heap* heap)
{
    if (heap->lent)
        return 0;
    // Blocks handed out link nowhere; those lent to the top name the top's sentinel.
    int64_t held = 0;
    int64_t lentToTop = 0;
    const MEM_Block* end = heap->base + heap->bottomUnits;
    for (const MEM_Block* b = heap->base; b < end && b->size > 0; b += b->size) {
        if (b->next == nullptr)
            held += b->size;
        else if (b->next == &heap->topList)
            lentToTop += b->size;
    }
    if (!handlerMayRun(heap))
        return int64_t(heap->bottomUnits) - held - lentToTop + MEM_HeapMiddleUnits(heap);
    // The handler may free any top block, also below the mark.
    return int64_t(heap->totalUnits) - held;
}

bool MEM_HeapCouldHold(const MEM_Heap* heap, int64_t units)
{
    if (heap->lent)
        return units <= 0;
    // What the bottom could hand out is at least the middle, and with the handler all that the
    // bottom does not cover: only a larger need walks the bottom's blocks.
    const int64_t least = handlerMayRun(heap) ? int64_t(heap->totalUnits) - heap->bottomUnits : MEM_HeapMiddleUnits(heap);
    return units <= least || units <= MEM_HeapMostBottomUnits(heap);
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
    MEM_Block* b = takeBottom(poolOf(pool), pool->base, &pool->usedUnits, pool->totalUnits,
                              MEM_UnitsFor(bytes));
    return b == nullptr ? nullptr : b + 1;
}

void MEM_PoolFree(HB_Pool* pool, void* block)
{
    if (MEM_Block* b = blockWithin(block, pool->base, pool->base + pool->usedUnits))
        insertFree(poolOf(pool), b);
}
