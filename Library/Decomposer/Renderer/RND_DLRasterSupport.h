// The sources objects paint from: patterns, whose colours are put into the output format once
// per page, and images, whose source rows are kept per band of 16 page rows in band caches.
#pragma once
#include <cstdint>
#include <cstdio>

#include "PageManager/PM_DisplayList.h"

struct MEM_Manager;
struct CstColorConverter;

struct RndImageCache {
    RndImageCache* next;
    PmImageRaster* image;
    uint8_t* rows;          // in band memory
    uint8_t* palette;
    int32_t firstRow;       // first source row held
    int32_t lastRow;        // last source row held
    int32_t pixelSize;      // bytes a cached pixel: 4, or the output's when converted
    double xScale;          // source size / destination size, as the list gave them
    double yScale;
    // After a clip to the page: how far the kept part starts into the destination the list
    // gave, and the source columns and rows it dropped; the image keeps showing what it did.
    int32_t clippedX;
    int32_t clippedY;
    int32_t droppedColumns;
    int32_t droppedRows;
    int32_t previousRow;
    int32_t previousX0;
    int32_t previousX1;
    int8_t repeatState;
    int8_t objectType;      // -1: no conversion
    int8_t identity;
};

struct RndDLRasterSupport {
    MEM_Manager* memory;
    CstColorConverter* converter;
    int32_t maxWidth;
    int32_t maxHeight;
    int32_t width;
    int32_t height;
    uint8_t* band;          // maxWidth x 192 bytes, handed out anew at every band
    int32_t bandSize;
    uint8_t* lineBuffer;    // maxWidth x 144 bytes for rows read from the image file
    int32_t lineSize;
    RndImageCache* cachePool;  // maxWidth records
    int32_t cacheCount;
    uint8_t* palette;       // 256 entries of up to 4 bytes
    int32_t paletteSize;
    int32_t bandUsed;
    int32_t cachesUsed;
    int32_t bandHeight;     // 16
    int32_t positions[4];
    int32_t pixelSize;      // output bytes per pixel
    int32_t colourKind;     // of the page's list colours
    RndImageCache* active;
    RndImageCache* freeCaches;
    FILE* imageFile;
};

constexpr int32_t RND_BAND_ROWS = 16;
constexpr uint8_t RND_PATTERN_PREPARED = 1;  // kept in the raster's reserved byte

// A scale step: source size / destination size in 16.16.
inline int32_t RND_ScaleStep(int32_t source, int32_t destination)
{
    return static_cast<int32_t>(static_cast<double>(source) / destination * 65536.0);
}

// The source index of destination offset d: the product in double, then single precision,
// then truncated toward zero.
inline int32_t RND_ScaledIndex(int32_t d, int32_t step)
{
    return static_cast<int32_t>(static_cast<float>((d + 0.5) * step / 65536.0));
}

inline RndImageCache* RND_ImageCacheOf(const PmImageRaster* image)
{
    return static_cast<RndImageCache*>(image->reserved);
}

[[nodiscard]] RndDLRasterSupport* RND_DLRasterSupport_Create(MEM_Manager* memory, int32_t maxWidth, int32_t maxHeight,
                                                             CstColorConverter* converter);
void RND_DLRasterSupport_Destroy(RndDLRasterSupport* support);
int32_t RND_DLRasterSupport_StartPage(RndDLRasterSupport* support, int32_t width, int32_t height,
                                      const int32_t* positions, int32_t pixelSize, int32_t colourKind,
                                      FILE* imageFile);
int32_t RND_DLRasterSupport_EndPage(RndDLRasterSupport* support);
// At the first row of every band: band memory starts over and caches of images that ended
// above the row are freed.
int32_t RND_DLRasterSupport_StartRow(RndDLRasterSupport* support, int32_t row);
// The source rows first..last that the band of row needs. 1 when last comes before first.
int32_t RND_DLRasterSupport_BandRows(RndDLRasterSupport* support, const PmImageRaster* image, int32_t row,
                                     int32_t* first, int32_t* last);
// Once per image, on the first row an object paints from it: a band cache with the source rows
// of the row's band, converted for objectType (-1: not) and placed by the positions unless
// identity is set.
int32_t RND_DLRasterSupport_PrepareImage(RndDLRasterSupport* support, PmImageRaster* image, int32_t row,
                                         int32_t objectType, int32_t identity);
// Source rows first..last of the cache's image into its row buffer.
int32_t RND_DLRasterSupport_LoadRows(RndDLRasterSupport* support, RndImageCache* cache, int32_t first, int32_t last);
// Cuts the image down to its part on the page, moving the kept pixels to the start of its data
// (in memory or in the image spool file). With a cache, the cache keeps the image's scales and
// records what was cut, so that every page pixel still shows the source pixel it showed before.
int32_t RND_DLRasterSupport_ClipImage(RndDLRasterSupport* support, PmImageRaster* image,
                                      RndImageCache* cache = nullptr);
// The source column an image shows at destination offset d (from the image's x as the list gave
// it): a 16.16 accumulator starting half a step in.
inline int32_t RND_ImageColumn(int64_t d, int32_t step)
{
    return static_cast<int32_t>((step / 2 + d * step) >> 16);
}
// Once per pattern: its colours in the Renderer's order, converted for objectType (-1: not)
// and placed by the positions unless identity is set.
int32_t RND_DLRasterSupport_PreparePattern(RndDLRasterSupport* support, PmPatternRaster* pattern,
                                           int32_t objectType, int32_t identity);
