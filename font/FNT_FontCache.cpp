/*
 * Stores rendered glyphs under the font and character they belong to, so a repeated character can
 * be drawn without rendering it again. Lookup reports a miss as kind -1, after which a freshly
 * rendered image can go to Insert. Both turn the key's face name into a table index, pack the key
 * into 48 comparable bytes and derive a hash id for the glyph cache. Insert tries to turn a bitmap
 * into runs before storing it, and the stored form is part of the key, so Lookup asks for runs
 * first and the raw form second.
 */
#include "FNT_FontCache.h"

#include <cstring>

#include "MEM_Manager.h"
#include "PageManager/PM_Requests.h"

namespace {
// The bytes a glyph is found by: the kind of the stored form, the key's fields and the face
// index in place of the name, with the name's length beside it: a name that is the first bytes
// of an earlier one shares that one's index but not its glyphs.
struct CacheKey {
    uint8_t kind;
    uint8_t italic;
    uint8_t styleFlags;
    uint8_t pitchFamily;
    uint8_t charSet;
    uint8_t leadByte;
    uint8_t trailByte;
    uint8_t embolden;
    uint32_t glyphId;
    int32_t rotation;
    int32_t weight;
    int32_t width;
    int32_t height;
    int32_t matrix[4];
    int16_t faceIndex;
    uint8_t faceLength;
    uint8_t pad;
};
static_assert(sizeof(CacheKey) == 48 && sizeof(CacheKey) <= FNT_GLYPH_KEY_MAX);

CacheKey cacheKey(const FntGlyphKey* key, int32_t faceIndex, uint8_t kind)
{
    // Stored keys are compared with memcmp, so the pad byte has to be equal in all of them;
    // clearing the whole record first sees to that.
    CacheKey k;
    std::memset(&k, 0, sizeof(k));
    k.kind = kind;
    k.italic = key->italic;
    k.styleFlags = key->styleFlags;
    k.pitchFamily = key->pitchFamily;
    k.charSet = key->charSet;
    k.leadByte = key->leadByte;
    k.trailByte = key->trailByte;
    k.embolden = key->embolden;
    k.glyphId = key->glyphId;
    k.rotation = key->rotation;
    k.weight = key->weight;
    k.width = key->width;
    k.height = key->height;
    std::memcpy(k.matrix, key->matrix, sizeof(k.matrix));
    k.faceIndex = static_cast<int16_t>(faceIndex);
    k.faceLength = key->faceLength;
    return k;
}

// The name's slot, entering it when new; -1 when the name is unusable or the table is full.
int32_t faceIndex(FntFontCache* cache, const FntGlyphKey* key)
{
    const int32_t length = key->faceLength;
    if (length < 1 || length > FNT_FACE_BYTES)
        return -1;
    // Slots are zero-filled behind the name, so "Arial Black" does not match an earlier "Arial":
    // the space meets a zero byte and the longer name gets a slot of its own.
    for (int32_t i = 0; i < cache->faceCount; ++i)
        if (std::memcmp(cache->faces + i * FNT_FACE_BYTES, key->face, length) == 0)
            return i;
    // Slots are not given back, so an index inside a stored key keeps its meaning for the life of
    // the cache.
    if (cache->faceCount >= cache->faceCapacity)
        return -1;
    char* slot = cache->faces + cache->faceCount * FNT_FACE_BYTES;
    std::memset(slot, 0, FNT_FACE_BYTES);
    std::memcpy(slot, key->face, length);
    return cache->faceCount++;
}

// Picks the hash bucket and need not be unique, because the full key is compared afterwards. Face
// 2 with lead byte 0 and trail byte 65 gives 2 * 65536 + 65 = 131137, which falls into bucket 10
// of 109.
uint32_t hashId(const FntGlyphKey* key, int32_t face)
{
    if (key->glyphId != 0)
        return key->glyphId;
    return static_cast<uint32_t>(face) * 65536u + key->leadByte * 256u + key->trailByte;
}

int32_t rowBytes(const FntGlyphImage* image)
{
    return (image->width + 7) / 8;
}
} // namespace

// The glyphs live in the caller's arena, while this record and the name table come from the pool.
// The arena is set up first, so a refused arena leaves nothing to give back.
FntFontCache* FNT_FontCache_Create(MEM_Manager* pool, void* arena, uint32_t arenaSize)
{
    if (pool == nullptr)
        return nullptr;
    FntGlyphCache* glyphs = FNT_GlyphCache_Init(arena, arenaSize);
    if (glyphs == nullptr)
        return nullptr;
    auto* cache = static_cast<FntFontCache*>(MEM_Alloc(pool, sizeof(FntFontCache)));
    if (cache == nullptr)
        return nullptr;
    auto* faces = static_cast<char*>(MEM_Alloc(pool, FNT_FACE_SLOTS * FNT_FACE_BYTES));
    if (faces == nullptr) {
        MEM_Free(pool, cache);
        return nullptr;
    }
    *cache = FntFontCache{pool, glyphs, faces, FNT_FACE_SLOTS, 0};
    return cache;
}

// The name table goes first because its address is read from the record. The arena is not freed
// here and stays with its owner.
void FNT_FontCache_Destroy(FntFontCache* cache)
{
    if (cache == nullptr)
        return;
    MEM_Free(cache->pool, cache->faces);
    MEM_Free(cache->pool, cache);
}

// On a hit the arrays in out point into the arena, so they hold only until a later Insert evicts
// that entry.
int32_t FNT_FontCache_Lookup(FntFontCache* cache, const FntGlyphKey* key, FntGlyphImage* out)
{
    if (cache == nullptr || key == nullptr || out == nullptr)
        return 1;
    out->kind = FNT_IMAGE_NONE;
    int32_t face = 0;
    if (key->glyphId == 0) {
        // The count before the call shows whether the name was just entered: with 3 names known, a
        // new one gets index 3 and no glyph can be stored under it yet.
        const int32_t known = cache->faceCount;
        face = faceIndex(cache, key);
        if (face < 0 || face >= known)
            return 0;
    }
    const uint32_t id = hashId(key, face);
    int32_t size = 0;
    CacheKey k = cacheKey(key, face, FNT_IMAGE_RUNS);
    if (uint8_t* data = FNT_GlyphCache_Find(cache->glyphs, id, reinterpret_cast<uint8_t*>(&k), sizeof(k), &size)) {
        // The 40 header bytes end before bits and kind, so those two are set by hand; the array
        // pointers are worked out again from the block's address.
        std::memcpy(out, data, FNT_RUN_HEADER_BYTES);
        out->rowCounts = reinterpret_cast<uint16_t*>(data + FNT_RUN_HEADER_BYTES);
        out->runs = reinterpret_cast<PmRun*>(data + FNT_RUN_HEADER_BYTES + 2 * out->rowEntries);
        out->bits = nullptr;
        out->kind = FNT_IMAGE_RUNS;
        return 0;
    }
    k.kind = FNT_IMAGE_RAW;
    if (uint8_t* data = FNT_GlyphCache_Find(cache->glyphs, id, reinterpret_cast<uint8_t*>(&k), sizeof(k), &size)) {
        std::memcpy(out, data, FNT_RAW_HEADER_BYTES);
        out->rowCounts = nullptr;
        out->runs = nullptr;
        out->bits = data + FNT_RAW_HEADER_BYTES;
        out->kind = FNT_IMAGE_RAW;
    }
    return 0;
}

// The image is copied, so the caller keeps its own arrays. out must be a different record from
// image, because its kind is reset before image's kind is read. A glyph that is already present is
// not replaced and comes back as kind -1.
int32_t FNT_FontCache_Insert(FntFontCache* cache, const FntGlyphKey* key, const FntGlyphImage* image,
                             FntGlyphImage* out)
{
    if (cache == nullptr || key == nullptr || image == nullptr || out == nullptr)
        return 1;
    out->kind = FNT_IMAGE_NONE;
    int32_t face = 0;
    if (key->glyphId == 0) {
        face = faceIndex(cache, key);
        // A face without a slot cannot be told apart from others: not cached.
        if (face < 0)
            return 0;
    }
    FntGlyphImage converted{};
    const FntGlyphImage* runs = nullptr;
    if (image->kind == FNT_IMAGE_RUNS) {
        runs = image;
    } else if (image->kind == FNT_IMAGE_RAW) {
        // Null rowCounts means the bitmap stays as it is, and the raw branch below stores it.
        converted = FNT_BitmapToRuns(cache->pool, image);
        if (converted.rowCounts != nullptr)
            runs = &converted;
    } else {
        return 0;
    }
    const uint32_t id = hashId(key, face);
    const uint8_t kind = runs != nullptr ? FNT_IMAGE_RUNS : FNT_IMAGE_RAW;
    const CacheKey k = cacheKey(key, face, kind);
    const int32_t rawBytes = rowBytes(image) * image->height;
    // A run glyph with 4 row entries and 5 runs takes 40 + 8 + 20 = 68 bytes. Raw rows are counted
    // as packed at (width + 7) / 8 bytes, whatever bytesPerRow says.
    const int32_t size = runs != nullptr ? FNT_RUN_HEADER_BYTES + runs->rowEntries * 2 + runs->runCount * 4
                                         : FNT_RAW_HEADER_BYTES + rawBytes;
    uint8_t* data = FNT_GlyphCache_Insert(cache->glyphs, id, reinterpret_cast<const uint8_t*>(&k), sizeof(k), size);
    if (data != nullptr) {
        if (runs != nullptr) {
            *out = *runs;
            out->bits = nullptr;
            out->bytesPerRow = FNT_RUN_FORMAT;
            out->rowCounts = reinterpret_cast<uint16_t*>(data + FNT_RUN_HEADER_BYTES);
            out->runs = reinterpret_cast<PmRun*>(data + FNT_RUN_HEADER_BYTES + 2 * runs->rowEntries);
            if (runs->rowEntries > 0)
                std::memcpy(out->rowCounts, runs->rowCounts, 2 * size_t{runs->rowEntries});
            if (runs->runCount > 0)
                std::memcpy(out->runs, runs->runs, 4 * size_t{runs->runCount});
            out->kind = FNT_IMAGE_RUNS;
            // Written last, so that the stored header carries the final format code and pointers.
            std::memcpy(data, out, FNT_RUN_HEADER_BYTES);
        } else {
            *out = *image;
            out->bytesPerRow = static_cast<uint16_t>(rowBytes(image));
            out->rowCounts = nullptr;
            out->runs = nullptr;
            out->bits = data + FNT_RAW_HEADER_BYTES;
            if (rawBytes > 0)
                std::memcpy(out->bits, image->bits, static_cast<size_t>(rawBytes));
            out->kind = FNT_IMAGE_RAW;
            std::memcpy(data, out, FNT_RAW_HEADER_BYTES);
        }
    }
    // The cache holds its own copy by now, so the temporary runs go back whether or not the glyph
    // was stored. Without a conversion rowCounts is null and nothing is freed.
    FNT_FreeRuns(cache->pool, &converted);
    return 0;
}

// Scans each row for stretches of ink and records their first and last columns, both inclusive: a
// row byte of 0x3C gives the single run 2 to 5. The caller gives the block back with FNT_FreeRuns.
FntGlyphImage FNT_BitmapToRuns(MEM_Manager* pool, const FntGlyphImage* raw)
{
    FntGlyphImage result{};
    result.kind = FNT_IMAGE_RUNS;
    if (raw == nullptr)
        return result;
    result.xOffset = raw->xOffset;
    result.yOffset = raw->yOffset;
    result.height = raw->height;
    result.width = raw->width;
    result.bytesPerRow = FNT_RUN_FORMAT;
    // Run columns are 16-bit: a wider image keeps its bitmap.
    if (raw->width == 0 || raw->height == 0 || raw->bits == nullptr || raw->width > 32768)
        return result;
    const int32_t bpr = rowBytes(raw);
    // An even number of 2-byte counts keeps the 4-byte runs behind them aligned, here and in the
    // stored copy.
    const int32_t entries = raw->height + (raw->height & 1);
    const int32_t limit = bpr * raw->height / 4;
    // Holds the counts and as many run bytes as the bitmap has. For 16 by 16 pixels that is 16 *
    // (2 + 2) = 64 bytes, 32 for counts and 32 for runs; the limit of 8 stops the scan before an
    // eighth run is written.
    auto* block = static_cast<uint8_t*>(MEM_Alloc(pool, static_cast<uint32_t>(entries) * (bpr + 2)));
    if (block == nullptr)
        return result;
    auto* counts = reinterpret_cast<uint16_t*>(block);
    auto* runs = reinterpret_cast<PmRun*>(block + 2 * entries);
    int32_t total = 0;
    for (int32_t r = 0; r < raw->height; ++r) {
        const uint8_t* row = raw->bits + static_cast<size_t>(r) * bpr;
        int32_t n = 0;
        int32_t x = 0;
        while (x < raw->width) {
            // Whole bytes of paper, then of ink, are passed over at once.
            if ((x & 7) == 0 && row[x >> 3] == 0) {
                x += 8;
                continue;
            }
            if (((row[x >> 3] >> (7 - (x & 7))) & 1) == 0) {
                ++x;
                continue;
            }
            const int32_t s = x;
            // A full byte is skipped only when all 8 columns lie inside the image, so set bits in
            // the padding cannot lengthen a run. At width 12 the second byte is walked bit by bit
            // and the run ends at column 11.
            while (x < raw->width && ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0)
                x += (x & 7) == 0 && row[x >> 3] == 0xFF && x + 8 <= raw->width ? 8 : 1;
            // At the limit the runs take as many bytes as the bitmap; below 4 bytes the limit
            // is 0 and the first run already gives up.
            if (total + 1 >= limit || total + 1 > UINT16_MAX) {
                MEM_Free(pool, block);
                return result;
            }
            runs[total++] = PmRun{static_cast<int16_t>(s), static_cast<int16_t>(x - 1)};
            ++n;
        }
        counts[r] = static_cast<uint16_t>(n);
    }
    if ((raw->height & 1) != 0)
        counts[raw->height] = 0;
    result.rowEntries = static_cast<uint16_t>(entries);
    result.runCount = static_cast<uint16_t>(total);
    result.rowCounts = counts;
    result.runs = runs;
    return result;
}

// The runs share the block of rowCounts, so one free covers both. Clearing the pointers makes a
// second call harmless.
void FNT_FreeRuns(MEM_Manager* pool, FntGlyphImage* image)
{
    if (image->rowCounts != nullptr)
        MEM_Free(pool, image->rowCounts);
    image->rowCounts = nullptr;
    image->runs = nullptr;
}
