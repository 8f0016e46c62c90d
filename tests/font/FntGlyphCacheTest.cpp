// The glyph cache's arena: capacity from the arena size, the size limit, duplicate keys, and
// the first-fit heap with eviction of the oldest entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "FNT_GlyphCache.h"

namespace {

struct Arena {
    // aligned_alloc wants a whole number of alignments; the cache sees only `bytes` of it.
    explicit Arena(uint32_t bytes)
        : bytes(bytes), memory(static_cast<uint8_t*>(std::aligned_alloc(16, (size_t(bytes) + 15) & ~size_t(15))))
    {
    }
    ~Arena() { std::free(memory); }
    uint32_t bytes;
    uint8_t* memory;
};

// A key of its own for every id.
struct Key {
    explicit Key(uint32_t id) { std::memcpy(bytes, &id, sizeof(id)); }
    uint8_t bytes[8] = {};
};

uint8_t* insert(FntGlyphCache* cache, uint32_t id, int32_t size)
{
    Key key(id);
    uint8_t* data = FNT_GlyphCache_Insert(cache, id, key.bytes, sizeof(key.bytes), size);
    if (data != nullptr)
        std::memset(data, static_cast<int>(id & 0xFF), static_cast<size_t>(size));
    return data;
}

bool present(FntGlyphCache* cache, uint32_t id)
{
    Key key(id);
    int32_t size = 0;
    return FNT_GlyphCache_Find(cache, id, key.bytes, sizeof(key.bytes), &size) != nullptr;
}

// Free units on the heap's list; with nothing stored, one block of every unit.
int32_t freeUnits(const FntGlyphCache* cache, int32_t* blocks)
{
    int32_t units = 0;
    *blocks = 0;
    for (const FntHeapBlock* b = cache->base.next; b != &cache->base; b = b->next) {
        units += b->size;
        ++*blocks;
    }
    return units;
}

TEST(FntGlyphCacheTest, CapacityFollowsTheArenaSize)
{
    struct Case {
        uint32_t bytes;
        int32_t capacity; // -1: refused
    };
    const Case cases[] = {
        {819200, 1396},
        {512000, 872},
        {511999, -1},
    };
    for (const Case& c : cases) {
        Arena arena(c.bytes);
        FntGlyphCache* cache = FNT_GlyphCache_Init(arena.memory, c.bytes);
        if (c.capacity < 0) {
            EXPECT_EQ(cache, nullptr) << c.bytes;
            continue;
        }
        ASSERT_NE(cache, nullptr) << c.bytes;
        EXPECT_EQ(cache->capacity, c.capacity);
        EXPECT_EQ(cache->bucketCount, 109);
        // One free block from the first boundary after the entry table to the arena's end.
        const auto heapStart = reinterpret_cast<uintptr_t>(cache->base.next);
        EXPECT_EQ(heapStart % 16, 0u);
        EXPECT_GE(heapStart, reinterpret_cast<uintptr_t>(cache->entries + cache->capacity));
        EXPECT_LT(heapStart - reinterpret_cast<uintptr_t>(cache->entries + cache->capacity), 16u);
        EXPECT_EQ(cache->totalUnits,
                  static_cast<int32_t>((reinterpret_cast<uintptr_t>(arena.memory) + c.bytes - heapStart) / 16) - 1);
    }
    EXPECT_EQ(FNT_GlyphCache_Init(nullptr, 819200), nullptr);
}

TEST(FntGlyphCacheTest, StoresGlyphsUpToTheSizeLimitOnceEach)
{
    Arena arena(FNT_GLYPH_ARENA_BYTES);
    FntGlyphCache* cache = FNT_GlyphCache_Init(arena.memory, arena.bytes);
    ASSERT_NE(cache, nullptr);
    EXPECT_NE(insert(cache, 1, 15360), nullptr);
    EXPECT_EQ(insert(cache, 2, 15361), nullptr);
    EXPECT_TRUE(present(cache, 1));
    EXPECT_FALSE(present(cache, 2));
    // The same id and key again: the first entry stays, the second is not stored.
    Key key(1);
    EXPECT_EQ(FNT_GlyphCache_Insert(cache, 1, key.bytes, sizeof(key.bytes), 64), nullptr);
    int32_t size = 0;
    const uint8_t* data = FNT_GlyphCache_Find(cache, 1, key.bytes, sizeof(key.bytes), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 15360);
    EXPECT_EQ(data[15359], 1);
    // The same id under another key is a glyph of its own.
    uint8_t other[8] = {9};
    EXPECT_NE(FNT_GlyphCache_Insert(cache, 1, other, sizeof(other), 16), nullptr);
    EXPECT_EQ(cache->usedUnits, (15360 + 15) / 16 + 1 + 2);
}

TEST(FntGlyphCacheTest, AFullHeapWithFewEntriesTakenRefusesWithoutEviction)
{
    Arena arena(FNT_GLYPH_ARENA_BYTES);
    FntGlyphCache* cache = FNT_GlyphCache_Init(arena.memory, arena.bytes);
    ASSERT_NE(cache, nullptr);
    uint32_t id = 1;
    while (insert(cache, id, 15360) != nullptr)
        ++id;
    const uint32_t stored = id - 1;
    ASSERT_LE(stored, 100u);
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(cache), static_cast<int32_t>(stored));
    for (uint32_t k = 1; k <= stored; ++k)
        EXPECT_TRUE(present(cache, k)) << k;
    // The refused entry went back to the free list and serves the next insertion that fits.
    EXPECT_NE(cache->freeEntries, nullptr);
    EXPECT_EQ(cache->entriesTaken, static_cast<int32_t>(stored) + 1);
}

TEST(FntGlyphCacheTest, AFullHeapEvictsTheHundredOldestAndCoalescesTheirBlocks)
{
    Arena arena(FNT_GLYPH_ARENA_MIN);
    FntGlyphCache* cache = FNT_GlyphCache_Init(arena.memory, arena.bytes);
    ASSERT_NE(cache, nullptr);
    const int32_t units = (2000 + 15) / 16 + 1;
    const uint32_t first = static_cast<uint32_t>(cache->totalUnits / units);
    ASSERT_GT(first, 150u);
    for (uint32_t k = 1; k <= first; ++k)
        ASSERT_NE(insert(cache, k, 2000), nullptr) << k;
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(cache), static_cast<int32_t>(first));
    const uint32_t id = first + 1;
    // The heap is full: the insertion evicts ids 1..100 and then fits.
    EXPECT_NE(insert(cache, id, 2000), nullptr);
    for (uint32_t k = 1; k <= 100; ++k)
        EXPECT_FALSE(present(cache, k)) << k;
    for (uint32_t k = 101; k <= id; ++k)
        EXPECT_TRUE(present(cache, k)) << k;
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(cache), static_cast<int32_t>(id - 100));
    // Data of the survivors is untouched by the reuse.
    Key key(id - 1);
    const uint8_t* data = FNT_GlyphCache_Find(cache, id - 1, key.bytes, sizeof(key.bytes), nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[1999], static_cast<uint8_t>((id - 1) & 0xFF));
    // The evicted entries wait on the free list for the next insertions.
    EXPECT_EQ(cache->entriesTaken, static_cast<int32_t>(first) + 1);
    int32_t spare = 0;
    for (const FntGlyphCacheEntry* e = cache->freeEntries; e != nullptr; e = e->bucketNext)
        ++spare;
    EXPECT_EQ(spare, 100);
}

TEST(FntGlyphCacheTest, EvictionStopsWhenTheListRunsOut)
{
    Arena arena(FNT_GLYPH_ARENA_BYTES);
    FntGlyphCache* cache = FNT_GlyphCache_Init(arena.memory, arena.bytes);
    ASSERT_NE(cache, nullptr);
    const int32_t total = cache->totalUnits;
    for (uint32_t id = 1; id <= 150; ++id)
        ASSERT_NE(insert(cache, id, 100 + static_cast<int32_t>(id)), nullptr);
    FNT_GlyphCache_Evict(cache);
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(cache), 50);
    // Fewer than 100 live entries, though more than 100 were taken: all go, and no more.
    FNT_GlyphCache_Evict(cache);
    EXPECT_EQ(FNT_GlyphCache_LiveEntries(cache), 0);
    EXPECT_EQ(cache->oldest, nullptr);
    EXPECT_EQ(cache->newest, nullptr);
    FNT_GlyphCache_Evict(cache);
    EXPECT_EQ(cache->usedUnits, 0);
    int32_t blocks = 0;
    EXPECT_EQ(freeUnits(cache, &blocks), total);
    EXPECT_EQ(blocks, 1);
    for (uint32_t id = 1; id <= 150; ++id)
        EXPECT_FALSE(present(cache, id)) << id;
    EXPECT_NE(insert(cache, 7, 15360), nullptr);
}

} // namespace
