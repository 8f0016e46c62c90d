#include "RND_DLRasterSupport.h"

#include <climits>
#include <cstring>

#include "Imager/MEM_Manager.h"
#include "RND_Colour.h"
#include "RND_Report.h"

static const char kUnit[] = "Library/Decomposer/Renderer/RND_DLRasterSupport.cpp";

constexpr int32_t kBandBytesPerPixel = 192;
constexpr int32_t kLineBytesPerPixel = 144;
constexpr int32_t kPaletteBytes = 1024;

RndDLRasterSupport* RND_DLRasterSupport_Create(MEM_Manager* memory, int32_t maxWidth, int32_t maxHeight,
                                               CstColorConverter* converter)
{
    if (memory == nullptr || maxWidth <= 0 || maxWidth > INT32_MAX / kBandBytesPerPixel)
        return nullptr;
    auto* s = static_cast<RndDLRasterSupport*>(MEM_Alloc(memory, sizeof(RndDLRasterSupport)));
    if (s == nullptr)
        return nullptr;
    *s = RndDLRasterSupport{};
    s->memory = memory;
    s->converter = converter;
    s->maxWidth = maxWidth;
    s->maxHeight = maxHeight;
    s->bandHeight = RND_BAND_ROWS;
    s->bandSize = maxWidth * kBandBytesPerPixel;
    s->lineSize = maxWidth * kLineBytesPerPixel;
    s->cacheCount = maxWidth;
    s->paletteSize = kPaletteBytes;
    s->band = static_cast<uint8_t*>(MEM_Alloc(memory, static_cast<uint32_t>(s->bandSize)));
    s->lineBuffer = static_cast<uint8_t*>(MEM_Alloc(memory, static_cast<uint32_t>(s->lineSize)));
    s->cachePool = static_cast<RndImageCache*>(
        MEM_Alloc(memory, static_cast<uint32_t>(s->cacheCount) * static_cast<uint32_t>(sizeof(RndImageCache))));
    s->palette = static_cast<uint8_t*>(MEM_Alloc(memory, kPaletteBytes));
    if (s->band == nullptr || s->lineBuffer == nullptr || s->cachePool == nullptr || s->palette == nullptr) {
        RND_DLRasterSupport_Destroy(s);
        return nullptr;
    }
    return s;
}

void RND_DLRasterSupport_Destroy(RndDLRasterSupport* s)
{
    if (s == nullptr)
        return;
    MEM_Manager* memory = s->memory;
    MEM_Free(memory, s->palette);
    MEM_Free(memory, s->cachePool);
    MEM_Free(memory, s->lineBuffer);
    MEM_Free(memory, s->band);
    MEM_Free(memory, s);
}

int32_t RND_DLRasterSupport_StartPage(RndDLRasterSupport* s, int32_t width, int32_t height, const int32_t* positions,
                                      int32_t pixelSize, int32_t colourKind, FILE* imageFile)
{
    s->width = width;
    s->height = height;
    std::memcpy(s->positions, positions, sizeof s->positions);
    s->pixelSize = pixelSize;
    s->colourKind = colourKind;
    s->imageFile = imageFile;
    s->active = nullptr;
    s->freeCaches = nullptr;
    s->bandUsed = 0;
    s->cachesUsed = 0;
    return 0;
}

int32_t RND_DLRasterSupport_EndPage(RndDLRasterSupport*)
{
    return 0;
}

int32_t RND_DLRasterSupport_StartRow(RndDLRasterSupport* s, int32_t row)
{
    if (row % s->bandHeight != 0)
        return 0;
    s->bandUsed = 0;
    RndImageCache** link = &s->active;
    while (RndImageCache* cache = *link) {
        const PmImageRaster* image = cache->image;
        if (row >= image->head.y + image->head.height) {
            *link = cache->next;
            cache->next = s->freeCaches;
            s->freeCaches = cache;
            continue;
        }
        link = &cache->next;
    }
    // Refilling a cache for the new band comes with the loading of image rows.
    if (s->active != nullptr) {
        RND_ERROR(s->memory);
        return 1;
    }
    return 0;
}

int32_t RND_DLRasterSupport_PreparePattern(RndDLRasterSupport* s, PmPatternRaster* pattern, int32_t objectType,
                                           int32_t identity)
{
    if (pattern->head.reserved == RND_PATTERN_PREPARED)
        return 0;
    int32_t colours = 0;
    switch (pattern->head.pixelKind) {
    case 0:
        colours = 1;
        break;
    case 1:
        colours = 2;
        break;
    default:
        // 32-bit patterns are painted by pixel rows only.
        RND_ERROR(s->memory);
        return 1;
    }
    uint8_t* colour[2] = {pattern->foreground, pattern->background};
    for (int32_t i = 0; i < colours; ++i) {
        RND_ListColourOrder(colour[i], s->colourKind);
        RND_OutputColour(colour[i], s->converter, objectType, s->positions, identity, s->pixelSize);
    }
    pattern->head.reserved = RND_PATTERN_PREPARED;
    return 0;
}
