// The font cache over the glyph cache: glyph keys with face names turned into indexes of a
// 256-name table, glyphs stored as run lists or raw 1-bit bitmaps, whichever is smaller, and
// handed back in the form the drawing calls take.
#pragma once
#include <cstddef>
#include <cstdint>

#include "FNT_GlyphCache.h"

struct MEM_Manager;
struct PmRun;

enum : int32_t {
    FNT_IMAGE_NONE = -1,
    FNT_IMAGE_RUNS = 0,
    FNT_IMAGE_RAW = 1,
};
constexpr uint16_t FNT_RUN_FORMAT = 1;

// A rendered glyph. Run images: bytesPerRow's low byte is the format code, rows take the next
// rowCounts[r] runs (columns from the image's left). Raw images: height rows of bytesPerRow
// bytes, most significant bit leftmost, 1 = ink.
struct FntGlyphImage {
    float yOffset;
    float xOffset;
    uint16_t height;
    uint16_t width;
    uint16_t bytesPerRow;
    uint16_t rowEntries;
    uint16_t runCount;
    uint16_t pad[3];
    uint16_t* rowCounts;
    PmRun* runs;
    uint8_t* bits;
    int32_t kind;
};
static_assert(offsetof(FntGlyphImage, rowCounts) == 24 && offsetof(FntGlyphImage, bits) == 40);
constexpr int32_t FNT_RUN_HEADER_BYTES = 40;
constexpr int32_t FNT_RAW_HEADER_BYTES = 24;

constexpr int32_t FNT_FACE_SLOTS = 256;
constexpr int32_t FNT_FACE_BYTES = 64;

// The identity of a glyph. Caller-supplied glyphs have a non-zero id, their emboldening code and
// matrix (a, b, c, d in 16.16) and no font fields; glyphs of a logical font have id 0.
struct FntGlyphKey {
    uint32_t glyphId;
    int32_t rotation;
    int32_t weight;
    int32_t width;
    int32_t height;
    uint8_t italic;
    uint8_t styleFlags;
    uint8_t pitchFamily;
    uint8_t charSet;
    uint8_t leadByte;
    uint8_t trailByte;
    uint8_t embolden;
    uint8_t faceLength;
    int32_t matrix[4];
    char face[FNT_FACE_BYTES];
};

struct FntFontCache {
    MEM_Manager* pool;
    FntGlyphCache* glyphs;
    char* faces;
    int32_t faceCapacity;
    int32_t faceCount;
};

[[nodiscard]] FntFontCache* FNT_FontCache_Create(MEM_Manager* pool, void* arena, uint32_t arenaSize);
void FNT_FontCache_Destroy(FntFontCache* cache);
// 0 with out->kind 0, 1 or -1; 1 for a missing argument.
int32_t FNT_FontCache_Lookup(FntFontCache* cache, const FntGlyphKey* key, FntGlyphImage* out);
// 0 with out->kind 0 or 1 when stored (out then points into the cache), -1 when not; 1 for a
// missing argument.
int32_t FNT_FontCache_Insert(FntFontCache* cache, const FntGlyphKey* key, const FntGlyphImage* image,
                             FntGlyphImage* out);

// The run form of a raw image in one block from the pool (rowCounts; runs follow), or an image
// without runs (rowCounts null) when the runs would not be smaller or the pool is short.
FntGlyphImage FNT_BitmapToRuns(MEM_Manager* pool, const FntGlyphImage* raw);
// Gives back the arrays of a run image made by FNT_BitmapToRuns or the glyph converter.
void FNT_FreeRuns(MEM_Manager* pool, FntGlyphImage* image);
