/*
 * Keeps variable-sized glyph data, its index and its free memory inside one arena, without any
 * other allocation. Init lays out the control record, the bucket table, the entry table and the
 * heap one after another. Each stored glyph has an entry that sits in a hash bucket for searching
 * and in an age list for eviction, and owns one heap block. Insert evicts when the heap has no
 * fitting block, so data pointers handed out earlier may end with any Insert.
 */
#include "FNT_GlyphCache.h"

#include <cstring>

namespace {
constexpr uintptr_t kUnit = 16;

// Works because the unit is a power of two: 37 becomes 48, and 48 stays 48.
uintptr_t alignUp(uintptr_t v)
{
    return (v + kUnit - 1) & ~(kUnit - 1);
}

FntHeapBlock* blockAt(FntHeapBlock* b, int32_t units)
{
    return b + units;
}

// Searches the circular free list from behind the rover and stops once the rover itself was too
// small. A larger block is cut at its tail, so its links stay valid: taking 3 units from 10 leaves
// 7 free and returns the block 7 units further on. The sentinel has size 0 and is never taken.
FntHeapBlock* firstFit(FntGlyphCache* cache, int32_t units)
{
    FntHeapBlock* prev = cache->rover;
    FntHeapBlock* b = prev->next;
    for (;;) {
        if (b->size >= units) {
            if (b->size == units) {
                prev->next = b->next;
            } else {
                b->size -= units;
                b = blockAt(b, b->size);
                b->size = units;
            }
            cache->rover = prev;
            cache->usedUnits += units;
            return b;
        }
        if (b == cache->rover)
            return nullptr;
        prev = b;
        b = b->next;
    }
}

// Keeps the free list in address order, which lets a returned block merge with the free neighbours
// on both sides.
void release(FntGlyphCache* cache, FntHeapBlock* block)
{
    FntHeapBlock* base = &cache->base;
    FntHeapBlock* p = base;
    while (p->next != base && p->next < block)
        p = p->next;
    // Taken before the merging below, which would enlarge the size.
    cache->usedUnits -= block->size;
    block->next = p->next;
    p->next = block;
    if (block->next != base && blockAt(block, block->size) == block->next) {
        block->size += block->next->size;
        block->next = block->next->next;
    }
    if (p != base && blockAt(p, p->size) == block) {
        p->size += block->size;
        p->next = block->next;
    }
    // The old rover may have been a block that was just absorbed; p is still on the list.
    cache->rover = p;
}

// Needs the entry's id and bucketNext intact, so it has to run before the entry joins the free
// entries, which reuse that link.
void unlinkFromBucket(FntGlyphCache* cache, FntGlyphCacheEntry* e)
{
    FntGlyphCacheEntry** link = &cache->buckets[e->id % FNT_GLYPH_BUCKETS];
    while (*link != nullptr && *link != e)
        link = &(*link)->bucketNext;
    if (*link == e)
        *link = e->bucketNext;
}

FntGlyphCacheEntry* lookUp(FntGlyphCache* cache, uint32_t id, const uint8_t* key, int32_t keyLength)
{
    for (FntGlyphCacheEntry* e = cache->buckets[id % FNT_GLYPH_BUCKETS]; e != nullptr; e = e->bucketNext)
        if (e->id == id && e->keyLength == keyLength && std::memcmp(e->key, key, keyLength) == 0)
            return e;
    return nullptr;
}
} // namespace

// The control record lies at the very start of the arena, so the arena must already be aligned for
// it; the parts behind it are rounded up to 16 bytes.
FntGlyphCache* FNT_GlyphCache_Init(void* arena, uint32_t size)
{
    if (arena == nullptr || size < FNT_GLYPH_ARENA_MIN)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(arena);
    const uintptr_t end = start + size;
    auto* cache = static_cast<FntGlyphCache*>(arena);
    std::memset(cache, 0, sizeof(*cache));
    // The 64-bit product avoids overflow for large arenas. An arena of 819200 bytes gets 1396
    // entries.
    cache->capacity = static_cast<int32_t>(uint64_t{size} * 15 / 8800);
    cache->bucketCount = FNT_GLYPH_BUCKETS;
    uintptr_t at = alignUp(start + sizeof(FntGlyphCache));
    cache->buckets = reinterpret_cast<FntGlyphCacheEntry**>(at);
    std::memset(cache->buckets, 0, sizeof(FntGlyphCacheEntry*) * FNT_GLYPH_BUCKETS);
    at = alignUp(at + sizeof(FntGlyphCacheEntry*) * FNT_GLYPH_BUCKETS);
    cache->entries = reinterpret_cast<FntGlyphCacheEntry*>(at);
    at = alignUp(at + sizeof(FntGlyphCacheEntry) * static_cast<uintptr_t>(cache->capacity));
    auto* heap = reinterpret_cast<FntHeapBlock*>(at);
    heap->size = static_cast<int32_t>((end - at) / kUnit) - 1;
    heap->next = &cache->base;
    cache->base.next = heap;
    cache->base.size = 0;
    cache->totalUnits = heap->size;
    cache->rover = heap;
    return cache;
}

// A hit does not make the entry younger: eviction follows the order of insertion, not of use.
uint8_t* FNT_GlyphCache_Find(FntGlyphCache* cache, uint32_t id, const uint8_t* key, int32_t keyLength,
                             int32_t* size)
{
    if (size != nullptr)
        *size = 0;
    if (cache == nullptr || key == nullptr)
        return nullptr;
    FntGlyphCacheEntry* e = lookUp(cache, id, key, keyLength);
    if (e == nullptr)
        return nullptr;
    if (size != nullptr)
        *size = e->size;
    return e->data;
}

uint8_t* FNT_GlyphCache_Insert(FntGlyphCache* cache, uint32_t id, const uint8_t* key, int32_t keyLength,
                               int32_t size)
{
    if (cache == nullptr || key == nullptr || keyLength < 0 || keyLength > FNT_GLYPH_KEY_MAX || size < 0 ||
        size > FNT_GLYPH_MAX_DATA)
        return nullptr;
    if (lookUp(cache, id, key, keyLength) != nullptr)
        return nullptr;
    FntGlyphCacheEntry* e = cache->freeEntries;
    if (e != nullptr)
        cache->freeEntries = e->bucketNext;
    else if (cache->entriesTaken < cache->capacity)
        e = &cache->entries[cache->entriesTaken++];
    else
        return nullptr;
    // Data rounded up to whole units plus one for the header: 100 bytes take 7 + 1 = 8 units, and
    // 0 bytes still take 1.
    const int32_t units = (size + 15) / 16 + 1;
    FntHeapBlock* block = firstFit(cache, units);
    if (block == nullptr) {
        // The entry just taken is not in the age list yet, so this cannot evict it.
        FNT_GlyphCache_Evict(cache);
        block = firstFit(cache, units);
    }
    if (block == nullptr) {
        e->bucketNext = cache->freeEntries;
        cache->freeEntries = e;
        return nullptr;
    }
    // The data starts one unit behind the block header; Evict steps back by the same unit to find
    // the block.
    e->data = reinterpret_cast<uint8_t*>(block + 1);
    e->size = size;
    e->id = id;
    e->keyLength = keyLength;
    std::memcpy(e->key, key, keyLength);
    FntGlyphCacheEntry** bucket = &cache->buckets[id % FNT_GLYPH_BUCKETS];
    e->bucketNext = *bucket;
    *bucket = e;
    e->older = cache->newest;
    e->newer = nullptr;
    if (cache->newest != nullptr)
        cache->newest->newer = e;
    cache->newest = e;
    if (cache->oldest == nullptr)
        cache->oldest = e;
    return e->data;
}

void FNT_GlyphCache_Evict(FntGlyphCache* cache)
{
    // entriesTaken counts table entries ever handed out and does not fall, so it can exceed the
    // number of live ones.
    if (cache == nullptr || cache->entriesTaken <= FNT_GLYPH_EVICT_COUNT)
        return;
    // Fewer live entries than the count: the list ends first.
    for (int32_t i = 0; i < FNT_GLYPH_EVICT_COUNT && cache->oldest != nullptr; ++i) {
        FntGlyphCacheEntry* e = cache->oldest;
        unlinkFromBucket(cache, e);
        release(cache, reinterpret_cast<FntHeapBlock*>(e->data) - 1);
        cache->oldest = e->newer;
        if (cache->oldest != nullptr)
            cache->oldest->older = nullptr;
        else
            cache->newest = nullptr;
        e->bucketNext = cache->freeEntries;
        e->older = e->newer = nullptr;
        e->data = nullptr;
        cache->freeEntries = e;
    }
}

// Walks the age list, because entriesTaken also includes entries waiting for reuse. A null cache
// gives 0.
int32_t FNT_GlyphCache_LiveEntries(const FntGlyphCache* cache)
{
    int32_t n = 0;
    for (const FntGlyphCacheEntry* e = cache != nullptr ? cache->oldest : nullptr; e != nullptr; e = e->newer)
        ++n;
    return n;
}
