/*
 * Holds the source rows of images, converted to output pixels, for one band of page rows at a
 * time. Preparing an image gives it a cache record and loads its rows of the current band into
 * shared band memory. At the first row of a band, StartRow empties that memory, drops images that
 * have ended and refills the others, so it must run before images are prepared on that row. Images
 * too large for the memory are clipped to the page by rewriting their data. StartPage comes first,
 * as it sets the positions, pixel size and file.
 */
#include "RND_DLRasterSupport.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Imager/MEM_Manager.h"
#include "CST_Pipeline.h"
#include "RND_Colour.h"
#include "RND_Report.h"

static const char kUnit[] = "Library/Decomposer/Renderer/RND_DLRasterSupport.cpp";

constexpr int32_t kBandBytesPerPixel = 192;
constexpr int32_t kLineBytesPerPixel = 144;
constexpr int32_t kPaletteBytes = 1024;

RndDLRasterSupport* RND_DLRasterSupport_Create(MEM_Manager* memory, int32_t maxWidth, int32_t maxHeight,
                                               CstColorConverter* converter)
{
    // The width limit keeps maxWidth * kBandBytesPerPixel within int32_t, and with it the smaller
    // line product.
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
    // Checked once for all four: the record was zeroed and memory stored before them, so Destroy
    // can give back whatever was obtained.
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

// Keeps the buffers from Create and makes the whole cache pool available again by resetting the
// lists and counters. positions is copied, so the caller's array need not outlive the call.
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

// ---- Image geometry

// Source bytes of one pixel for the whole-byte kinds; 0 for 1-bit images.
static int32_t SourceBytes(uint8_t kind)
{
    switch (kind) {
    case 0:
        return 3;
    case 2:
        return 1;
    case 16:
        return 4;
    default:
        return 0;
    }
}

static bool KnownImageKind(uint8_t kind)
{
    return kind == 0 || kind == 1 || kind == 2 || kind == 16;
}

// Bytes from one source row to the next: 1-bit rows are padded to whole bytes, so a width of 10
// takes 2. The result is 64 bits wide because it is multiplied by row numbers.
static int64_t RowStride(const PmImageRaster* image)
{
    const int64_t width = image->sourceWidth;
    return image->head.pixelKind == 1 ? (width + 7) / 8 : width * SourceBytes(image->head.pixelKind);
}

// Band rows of an image; with a cache, rows map as the list gave the image (before any clip).
static int32_t BandRows(RndDLRasterSupport* s, const PmImageRaster* image, const RndImageCache* cache, int32_t row,
                        int32_t* first, int32_t* last)
{
    // The rows wanted are those under the part of the image that lies in the band of row. If
    // bandHeight were 16, row 37 would belong to the band starting at 32, and an image with y = 40
    // would begin at f = 40.
    const int32_t y = image->head.y;
    const int32_t bottom = y + image->head.height - 1;
    const int32_t band = row / s->bandHeight * s->bandHeight;
    const int32_t f = std::max(y, band);
    const int32_t g = std::min(band + s->bandHeight - 1, bottom);
    const int32_t step = cache != nullptr ? static_cast<int32_t>(cache->yScale * 65536.0)
                                          : RND_ScaleStep(image->sourceHeight, image->head.height);
    // A clip moves the image's top and drops source rows, but the scale stays the one from before
    // it. from therefore leads back to the destination row in the unclipped image, and dropped
    // takes the result to the rows still stored.
    const int32_t from = cache != nullptr ? cache->clippedY : 0;
    const int32_t dropped = cache != nullptr ? cache->droppedRows : 0;
    *first = f == y ? 0 : RND_ScaledIndex(f - y + from, step) - dropped;
    *last = g == bottom ? image->sourceHeight - 1 : RND_ScaledIndex(g - y + from, step) - dropped;
    if (*last < *first || *first < 0 || *last >= image->sourceHeight) {
        RND_ERROR(s->memory);
        return 1;
    }
    return 0;
}

int32_t RND_DLRasterSupport_BandRows(RndDLRasterSupport* s, const PmImageRaster* image, int32_t row, int32_t* first,
                                     int32_t* last)
{
    return BandRows(s, image, nullptr, row, first, last);
}

// ---- Reading source rows

static bool SeekRead(RndDLRasterSupport* s, int64_t offset, uint8_t* to, int32_t bytes)
{
    if (s->imageFile == nullptr || offset < 0 || offset > LONG_MAX ||
        MEM_SeekFile(s->memory, s->imageFile, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    return MEM_ReadFile(s->memory, to, 1, static_cast<size_t>(bytes), s->imageFile) == static_cast<size_t>(bytes);
}

static bool SeekWrite(RndDLRasterSupport* s, int64_t offset, const uint8_t* from, int32_t bytes)
{
    // imageFile is not tested for null here: Compact writes only after a SeekRead from the same
    // file has succeeded.
    if (offset < 0 || offset > LONG_MAX || MEM_SeekFile(s->memory, s->imageFile, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    return MEM_WriteFile(s->memory, from, 1, static_cast<size_t>(bytes), s->imageFile) == static_cast<size_t>(bytes);
}

// Hands each piece of a source row's bytes [from, from + count) to use(bytes, offset in the row,
// count): the whole row from memory, or pieces that fit the line buffer from the image file.
template <class Use>
static bool ForRowPieces(RndDLRasterSupport* s, const PmImageRaster* image, int64_t rowStart, int64_t from,
                         int64_t count, int32_t unit, Use use)
{
    if (image->pixels != nullptr) {
        use(image->pixels + rowStart + from, from, count);
        return true;
    }
    // Rounded down to whole units, so that no pixel is split between two pieces. The line buffer
    // is reused for each piece, so use must finish with the bytes before it returns.
    const int64_t piece = s->lineSize / unit * unit;
    if (piece <= 0 || image->fileOffset < 0)
        return false;
    for (int64_t done = 0; done < count; done += piece) {
        const int64_t bytes = std::min(piece, count - done);
        if (!SeekRead(s, int64_t{image->fileOffset} + rowStart + from + done, s->lineBuffer, static_cast<int32_t>(bytes)))
            return false;
        use(s->lineBuffer, from + done, bytes);
    }
    return true;
}

// The palette of a 1-bit or 8-bit image in the cache's pixel format, into the palette buffer.
static int32_t LoadPalette(RndDLRasterSupport* s, const RndImageCache* cache, int32_t entries)
{
    const PmImageRaster* image = cache->image;
    if (image->palette == nullptr || entries * 4 > s->paletteSize)
        return 1;
    return RND_ConvertPixels(s->converter, cache->objectType, s->positions, cache->identity, image->palette, 3,
                             s->palette, cache->pixelSize, static_cast<uint32_t>(entries)) != 0
               ? 1
               : 0;
}

static void PutEntry(uint8_t* to, const uint8_t* palette, int32_t index, int32_t size)
{
    std::memcpy(to, palette + index * size, static_cast<size_t>(size));
}

int32_t RND_DLRasterSupport_LoadRows(RndDLRasterSupport* s, RndImageCache* cache, int32_t first, int32_t last)
{
    PmImageRaster* image = cache->image;
    const uint8_t kind = image->head.pixelKind;
    const int32_t width = image->sourceWidth;
    const int32_t c = cache->pixelSize;
    const int64_t stride = RowStride(image);
    const bool converts = s->converter != nullptr && cache->objectType >= 0;
    // Without a conversion RND_ConvertPixels can only produce four-byte pixels, and palette images
    // are limited to entries of one or four bytes, the two sizes the 8-bit loops copy.
    if (!KnownImageKind(kind) || (!converts && c != 4) || (c != 1 && c != 4 && kind != 0 && kind != 16)) {
        RND_ERROR(s->memory);
        return 1;
    }
    // The palette buffer is shared by all images, so it is filled again on each call; another
    // image may have used it since.
    if ((kind == 1 || kind == 2) && LoadPalette(s, cache, kind == 1 ? 2 : 256) != 0) {
        RND_ERROR(s->memory);
        return 1;
    }
    const uint8_t* palette = s->palette;
    bool ok = true;
    for (int32_t row = first; row <= last && ok; ++row) {
        uint8_t* out = cache->rows + static_cast<size_t>(row - first) * static_cast<size_t>(width) * static_cast<size_t>(c);
        const int64_t rowStart = row * stride;
        switch (kind) {
        case 0:
        case 16: {
            const int32_t e = SourceBytes(kind);
            // use returns nothing, so a failed conversion clears ok from inside; the && ok after
            // the call is evaluated last and keeps that failure.
            ok = ForRowPieces(s, image, rowStart, 0, stride, e, [&](const uint8_t* bytes, int64_t at, int64_t count) {
                const int64_t pixel = at / e;
                if (RND_ConvertPixels(s->converter, cache->objectType, s->positions, cache->identity, bytes, e,
                                      out + pixel * c, c, static_cast<uint32_t>(count / e)) != 0)
                    ok = false;
            }) && ok;
            break;
        }
        case 1:
            ok = ForRowPieces(s, image, rowStart, 0, stride, 1, [&](const uint8_t* bytes, int64_t at, int64_t count) {
                for (int64_t i = 0; i < count; ++i) {
                    const int64_t x0 = (at + i) * 8;
                    // The last byte may hold padding: for a width of 10, byte 1 starts at pixel 8
                    // and gives 2 pixels. Bit 7 is the leftmost.
                    const int32_t bits = static_cast<int32_t>(std::min<int64_t>(8, width - x0));
                    for (int32_t b = 0; b < bits; ++b)
                        PutEntry(out + (x0 + b) * c, palette, (bytes[i] >> (7 - b)) & 1, c);
                }
            });
            break;
        case 2:
            ok = ForRowPieces(s, image, rowStart, 0, stride, 1, [&](const uint8_t* bytes, int64_t at, int64_t count) {
                uint8_t* to = out + at * c;
                if (c == 4) {
                    for (int64_t i = 0; i < count; ++i)
                        std::memcpy(to + 4 * i, palette + 4 * bytes[i], 4);
                } else {
                    for (int64_t i = 0; i < count; ++i)
                        to[i] = palette[bytes[i]];
                }
            });
            break;
        }
    }
    if (!ok) {
        RND_ERROR(s->memory);
        return 1;
    }
    return 0;
}

// ---- Clipping to the page

// Moves the kept bytes of every kept row to the start of the image's data. A 1-bit row keeps
// bytes first / 8 to last / 8, shifted left by first mod 8 so that pixel first lands on bit 7.
static bool Compact(RndDLRasterSupport* s, PmImageRaster* image, int32_t firstColumn, int32_t lastColumn,
                    int32_t firstRow, int32_t lastRow)
{
    const uint8_t kind = image->head.pixelKind;
    const int64_t stride = RowStride(image);
    const int32_t keptWidth = lastColumn - firstColumn + 1;
    const bool bits = kind == 1;
    const int32_t e = bits ? 1 : SourceBytes(kind);
    // For a 1-bit image kept from column 10 to 20, bytes 1 and 2 are read, 11 pixels need 2 bytes,
    // and the shift is 2. Columns 7 to 8 also touch 2 bytes but need only 1, so inBytes can exceed
    // outBytes.
    const int64_t inStart = bits ? firstColumn / 8 : int64_t{firstColumn} * e;
    const int64_t inBytes = bits ? lastColumn / 8 - firstColumn / 8 + 1 : int64_t{keptWidth} * e;
    const int64_t outBytes = bits ? (keptWidth + 7) / 8 : inBytes;
    const int32_t shift = bits ? firstColumn % 8 : 0;
    const bool inFile = image->pixels == nullptr;
    // Rows go from top to bottom because the data is moved within itself: outBytes is at most
    // stride, so a row's writeAt never lies beyond its readAt and rows still to come are not
    // overwritten.
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        const int64_t readAt = row * stride + inStart;
        int64_t writeAt = (row - firstRow) * outBytes;
        int64_t written = 0;
        int32_t carry = -1;  // the input byte whose output waits for the next byte's bits
        auto emit = [&](uint8_t* to, const uint8_t* bytes, int64_t count) -> int64_t {
            // Output byte j needs input bytes j and j + 1; to may be bytes itself.
            int64_t n = 0;
            for (int64_t i = 0; i < count; ++i) {
                if (shift == 0) {
                    to[n++] = bytes[i];
                    continue;
                }
                if (carry >= 0)
                    to[n++] = static_cast<uint8_t>((carry << shift) | (bytes[i] >> (8 - shift)));
                carry = bytes[i];
            }
            return n;
        };
        if (!inFile) {
            uint8_t* data = image->pixels;
            int64_t n = emit(data + writeAt, data + readAt, inBytes);
            // The last input byte may still owe an output byte. Columns 10 to 20 emit one byte
            // when byte 2 arrives; the second is byte 2 shifted left by 2, with zeros behind.
            if (shift != 0 && n < outBytes)
                data[writeAt + n++] = static_cast<uint8_t>(carry << shift);
            continue;
        }
        const int64_t piece = s->lineSize;
        for (int64_t done = 0; done < inBytes; done += piece) {
            const int64_t bytes = std::min(piece, inBytes - done);
            if (!SeekRead(s, image->fileOffset + readAt + done, s->lineBuffer, static_cast<int32_t>(bytes)))
                return false;
            const int64_t n = std::min(emit(s->lineBuffer, s->lineBuffer, bytes), outBytes - written);
            if (n > 0 && !SeekWrite(s, image->fileOffset + writeAt + written, s->lineBuffer, static_cast<int32_t>(n)))
                return false;
            written += n;
        }
        if (written < outBytes) {
            const uint8_t last = static_cast<uint8_t>(carry << shift);
            if (!SeekWrite(s, image->fileOffset + writeAt + written, &last, 1))
                return false;
        }
    }
    return true;
}

int32_t RND_DLRasterSupport_ClipImage(RndDLRasterSupport* s, PmImageRaster* image, RndImageCache* cache)
{
    const uint8_t kind = image->head.pixelKind;
    const int32_t x = image->head.x;
    const int32_t y = image->head.y;
    const int32_t dstW = image->head.width;
    const int32_t dstH = image->head.height;
    const int32_t srcW = image->sourceWidth;
    const int32_t srcH = image->sourceHeight;
    if (!KnownImageKind(kind) || dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0 ||
        (image->pixels == nullptr && image->fileOffset < 0)) {
        RND_ERROR(s->memory);
        return 1;
    }
    const int32_t xStep = RND_ScaleStep(srcW, dstW);
    const int32_t yStep = RND_ScaleStep(srcH, dstH);
    // The first kept column is the one the page's column 0 shows (the column before it would
    // shift the image by a pixel and make it wider than its destination), as the painters step.
    const int32_t firstColumn = x < 0 ? RND_ImageColumn(-x, xStep) : 0;
    // The last kept column is the one under the page's right edge: with a page width of 100 and x
    // = 90, destination pixel 9 of the image decides.
    const int32_t lastColumn = x + dstW > s->width ? RND_ImageColumn(s->width - x - 1, xStep) : srcW - 1;
    const int32_t firstRow = y < 0 ? RND_ScaledIndex(-y, yStep) : 0;
    const int32_t lastRow = y + dstH > s->height ? RND_ScaledIndex(s->height - y - 1, yStep) : srcH - 1;
    const int32_t left = std::max(x, 0);
    const int32_t top = std::max(y, 0);
    const int32_t right = std::min(x + dstW, s->width);
    const int32_t bottom = std::min(y + dstH, s->height);
    // Compact stands last in the condition, so pixel data is moved only when the geometry has
    // passed. It must also run before the fields below change, because it takes the old stride
    // from sourceWidth.
    if (lastColumn < firstColumn || lastRow < firstRow || lastColumn >= srcW || lastRow >= srcH || right <= left ||
        bottom <= top || !Compact(s, image, firstColumn, lastColumn, firstRow, lastRow)) {
        RND_ERROR(s->memory);
        return 1;
    }
    // The totals are added up in the cache so that BandRows can still work in the unclipped
    // image's rows; an x of -5 adds 5 to clippedX.
    if (cache != nullptr) {
        cache->clippedX += left - x;
        cache->clippedY += top - y;
        cache->droppedColumns += firstColumn;
        cache->droppedRows += firstRow;
    }
    image->head.x = static_cast<int16_t>(left);
    image->head.y = static_cast<int16_t>(top);
    image->head.width = static_cast<uint16_t>(right - left);
    image->head.height = static_cast<uint16_t>(bottom - top);
    image->sourceWidth = static_cast<uint16_t>(lastColumn - firstColumn + 1);
    image->sourceHeight = static_cast<uint16_t>(lastRow - firstRow + 1);
    return 0;
}

// ---- Band caches

// Band memory for the cache's rows of the band of row, clipping the image to the page when
// the rows would not fit the whole band memory; then the rows are loaded.
static int32_t FillCache(RndDLRasterSupport* s, RndImageCache* cache, int32_t row)
{
    PmImageRaster* image = cache->image;
    int32_t first = 0;
    int32_t last = 0;
    if (BandRows(s, image, cache, row, &first, &last) != 0)
        return 1;
    // Worked out afresh at each use, as a clip changes sourceWidth, first and last. The product is
    // 64 bits wide so that it cannot wrap before it is compared.
    auto need = [&] {
        return int64_t{last - first + 1} * image->sourceWidth * cache->pixelSize;
    };
    // Compared with the whole memory, not with what is left, because clipping changes the image
    // for good and is kept for rows that could not fit even alone.
    if (need() > s->bandSize) {
        if (RND_DLRasterSupport_ClipImage(s, image, cache) != 0 || BandRows(s, image, cache, row, &first, &last) != 0)
            return 1;
        if (need() > s->bandSize) {
            RND_ERROR(s->memory);
            return 1;
        }
    }
    if (need() > s->bandSize - s->bandUsed) {
        RND_ERROR(s->memory);
        return 1;
    }
    cache->rows = s->band + s->bandUsed;
    s->bandUsed += static_cast<int32_t>(need());
    cache->firstRow = first;
    cache->lastRow = last;
    return RND_DLRasterSupport_LoadRows(s, cache, first, last);
}

int32_t RND_DLRasterSupport_PrepareImage(RndDLRasterSupport* s, PmImageRaster* image, int32_t row, int32_t objectType,
                                         int32_t identity)
{
    // reserved holds the cache once an image is prepared, so the call can be repeated on later
    // rows and returns at once.
    if (image->reserved != nullptr)
        return 0;
    // Images are only enlarged here or shown at their own size; one with fewer destination than
    // source rows or columns is refused.
    if (!KnownImageKind(image->head.pixelKind) || image->sourceWidth == 0 || image->sourceHeight == 0 ||
        image->head.width < image->sourceWidth || image->head.height < image->sourceHeight) {
        RND_ERROR(s->memory);
        return 1;
    }
    RndImageCache* cache = s->freeCaches;
    if (cache != nullptr) {
        s->freeCaches = cache->next;
    } else if (s->cachesUsed < s->cacheCount) {
        cache = &s->cachePool[s->cachesUsed++];
    } else {
        RND_ERROR(s->memory);
        return 1;
    }
    *cache = RndImageCache{};
    cache->image = image;
    cache->objectType = static_cast<int8_t>(objectType);
    cache->identity = static_cast<int8_t>(identity);
    // Unconverted pixels have to be four bytes, the only size LoadRows accepts without a
    // conversion.
    cache->pixelSize = objectType == -1 ? 4 : s->pixelSize;
    cache->palette = s->palette;
    // Taken before FillCache, which may clip the image and change these sizes.
    cache->xScale = static_cast<double>(image->sourceWidth) / image->head.width;
    cache->yScale = static_cast<double>(image->sourceHeight) / image->head.height;
    // On failure the record returns to the free list and reserved stays null, so the image counts
    // as unprepared.
    if (FillCache(s, cache, row) != 0) {
        cache->next = s->freeCaches;
        s->freeCaches = cache;
        return 1;
    }
    cache->next = s->active;
    s->active = cache;
    image->reserved = cache;
    return 0;
}

int32_t RND_DLRasterSupport_StartRow(RndDLRasterSupport* s, int32_t row)
{
    // Other rows still use what was loaded at the band's first row, so every band start has to be
    // passed in here.
    if (row % s->bandHeight != 0)
        return 0;
    // Invalidates the rows pointer of every active cache at once; each one kept below gets new
    // memory from FillCache.
    s->bandUsed = 0;
    RndImageCache** link = &s->active;
    while (RndImageCache* cache = *link) {
        PmImageRaster* image = cache->image;
        // An image with y = 10 and height 20 ends on row 29 and leaves at the first band start
        // from 30 on. Clearing reserved also ends its tie to a record that another image may take
        // over.
        if (row >= image->head.y + image->head.height) {
            *link = cache->next;
            image->reserved = nullptr;
            cache->next = s->freeCaches;
            s->freeCaches = cache;
            continue;
        }
        if (FillCache(s, cache, row) != 0)
            return 1;
        link = &cache->next;
    }
    return 0;
}

int32_t RND_DLRasterSupport_PreparePattern(RndDLRasterSupport* s, PmPatternRaster* pattern, int32_t objectType,
                                           int32_t identity)
{
    // Pixels and colours are rewritten in place, so the mark keeps a second call from converting
    // them again.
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
    case 2: {
        // Raster-brush pixels come in image order, blue first, like image rows.
        const int32_t c = objectType == -1 ? 4 : s->pixelSize;
        const auto count = static_cast<uint32_t>(pattern->head.width) * pattern->head.height;
        // With no conversion and the order already right, the four-byte pixels stay as they are.
        const bool moves = objectType != -1 || identity == 0;
        // Converting in place relies on c being at most the four bytes read per pixel; afterwards
        // the pixels are packed c bytes apart.
        if (pattern->pixels == nullptr ||
            (moves && RND_ConvertPixels(s->converter, objectType, s->positions, identity, pattern->pixels, 4,
                                        pattern->pixels, c, count) != 0)) {
            RND_ERROR(s->memory);
            return 1;
        }
        break;
    }
    default:
        RND_ERROR(s->memory);
        return 1;
    }
    uint8_t* colour[2] = {pattern->foreground, pattern->background};
    for (int32_t i = 0; i < colours; ++i) {
        // The list's order is undone first, since the conversion takes colours blue first or black
        // first. Kind 2 patterns have no colours here and skip the loop.
        RND_ListColourOrder(colour[i], s->colourKind);
        if (RND_OutputColour(colour[i], s->converter, objectType, s->positions, identity, s->pixelSize) != 0) {
            RND_ERROR(s->memory);
            return 1;
        }
    }
    pattern->head.reserved = RND_PATTERN_PREPARED;
    return 0;
}
