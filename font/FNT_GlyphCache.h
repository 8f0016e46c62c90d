// The glyph cache: rendered glyphs for the whole job inside one fixed arena that the cache
// manages itself (109 hash buckets, an entry table sized from the arena, a first-fit heap in
// 16-byte units). When the heap is full the 100 oldest entries go.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t FNT_GLYPH_ARENA_BYTES = 819200;
constexpr uint32_t FNT_GLYPH_ARENA_MIN = 512000;
constexpr int32_t FNT_GLYPH_BUCKETS = 109;
constexpr int32_t FNT_GLYPH_MAX_DATA = 15360;
constexpr int32_t FNT_GLYPH_EVICT_COUNT = 100;
constexpr int32_t FNT_GLYPH_KEY_MAX = 48;

struct FntHeapBlock {
    FntHeapBlock* next;
    int32_t size; // units, the header included
    int32_t pad;
};
static_assert(sizeof(FntHeapBlock) == 16);

struct FntGlyphCacheEntry {
    FntGlyphCacheEntry* bucketNext;
    FntGlyphCacheEntry* older;
    FntGlyphCacheEntry* newer;
    uint8_t* data;
    int32_t size;
    uint32_t id;
    int32_t keyLength;
    uint8_t key[FNT_GLYPH_KEY_MAX];
};

struct FntGlyphCache {
    FntHeapBlock base; // the free list's sentinel
    FntHeapBlock* rover;
    FntGlyphCacheEntry** buckets;
    FntGlyphCacheEntry* entries;
    FntGlyphCacheEntry* freeEntries;
    FntGlyphCacheEntry* newest;
    FntGlyphCacheEntry* oldest;
    int32_t totalUnits;
    int32_t usedUnits;
    int32_t capacity;
    int32_t entriesTaken;
    int32_t bucketCount;
};

// Null for no arena or one below 512000 bytes.
[[nodiscard]] FntGlyphCache* FNT_GlyphCache_Init(void* arena, uint32_t size);
// The stored data of (id, key), or null.
uint8_t* FNT_GlyphCache_Find(FntGlyphCache* cache, uint32_t id, const uint8_t* key, int32_t keyLength,
                             int32_t* size);
// A block of size bytes for a new entry, or null with *stored 0 when the glyph is not stored
// (too big, already present, no entry, no heap space after one eviction).
uint8_t* FNT_GlyphCache_Insert(FntGlyphCache* cache, uint32_t id, const uint8_t* key, int32_t keyLength,
                               int32_t size);
void FNT_GlyphCache_Evict(FntGlyphCache* cache);
// Entries now in the insertion-order list.
int32_t FNT_GlyphCache_LiveEntries(const FntGlyphCache* cache);
