/*
 * Reserves room for a page's raster data and later hands it back row by row. AddImage and
 * AddEnlargedImage both go through Store, which picks heap or spool file and reports the place;
 * the caller then writes the bytes itself, and only after that can FetchRow load meaningful
 * windows through LoadRows and, for palette kinds, Expand. StartPage must come first for a spool
 * file to exist, and a pattern is added before the image that refers to it. The manager owns the
 * current image and pattern, so replacing one or ending the page invalidates the pointer handed
 * out for it.
 */
#include "PM_VBRasterManager.h"

#include <algorithm>
#include <cstring>

#include "Imager/MEM_Manager.h"
#include "PM_Report.h"

static const char kUnit[] = "Library/Decomposer/PageManager/PM_VBRasterManager.cpp";

// Create gives this value to both limits, so an 8-bit image of 16384 x 16384, exactly 268435456
// bytes, is refused by heap and file alike. The file then serves images below the limit whose heap
// allocation failed.
constexpr int64_t kLimitBytes = 0x10000000;
// Exclusive upper bound for sizes and positions. Together with kLowestPosition it lets Store
// narrow x and y to int16_t and the sizes to uint16_t without loss.
constexpr int32_t kLargestSize = 0x7FFF;
constexpr int32_t kLowestPosition = -32766;

// Image and pattern sizes stay within int32 for the band arithmetic that reads them.
static void* TakeTop(MEM_Manager* memory, int64_t bytes)
{
    return MEM_AllocTopSized(memory, bytes, INT32_MAX);
}

// Clearing the pointer lets EndPage run again, as it does at the next StartPage or in Destroy,
// without closing twice. A null spoolFile also tells Store that it has no file to fall back on.
static void CloseSpool(PM_VBRasterManager* manager)
{
    if (manager->spoolFile != nullptr)
        MEM_CloseFile(manager->memory, manager->spoolFile);
    manager->spoolFile = nullptr;
}

PM_VBRasterManager* PM_VBRasterManager_Create(MEM_Manager* memory, int32_t width, int32_t height)
{
    if (memory == nullptr || width < 0 || height < 0)
        return nullptr;
    auto* manager = static_cast<PM_VBRasterManager*>(TakeTop(memory, sizeof(PM_VBRasterManager)));
    if (manager == nullptr)
        return nullptr;
    // Image, pattern, spool file and both buffers must read as null from here on, because Destroy
    // may run on a half-built manager when a buffer below cannot be allocated.
    std::memset(manager, 0, sizeof *manager);
    manager->memory = memory;
    manager->width = width;
    manager->height = height;
    manager->pageWidth = width;
    manager->pageHeight = height;
    manager->memoryLimit = kLimitBytes;
    manager->fileLimit = kLimitBytes;
    manager->window = static_cast<uint8_t*>(TakeTop(memory, PM_VB_WINDOW_BYTES));
    manager->readBuffer = static_cast<uint8_t*>(TakeTop(memory, PM_VB_WINDOW_BYTES));
    if (manager->window == nullptr || manager->readBuffer == nullptr) {
        PM_VBRasterManager_Destroy(manager);
        return nullptr;
    }
    return manager;
}

void PM_VBRasterManager_Destroy(PM_VBRasterManager* manager)
{
    if (manager == nullptr)
        return;
    // The page's objects go first and the manager last, since each release reads its pointers and
    // the memory manager from it.
    PM_VBRasterManager_EndPage(manager);
    MEM_FreeTop(manager->memory, manager->readBuffer);
    MEM_FreeTop(manager->memory, manager->window);
    MEM_FreeTop(manager->memory, manager);
}

int32_t PM_VBRasterManager_StartPage(PM_VBRasterManager* manager, int32_t width, int32_t height)
{
    // Ending the former page here means a caller that skipped EndPage leaks neither its rasters
    // nor its file.
    PM_VBRasterManager_EndPage(manager);
    manager->pageWidth = width;
    manager->pageHeight = height;
    manager->spoolFile = MEM_CreateTempFile(manager->memory);
    // The new page size is already in force on this failure, and images that fit in the heap can
    // still be stored; only the fallback to the file is missing.
    if (manager->spoolFile == nullptr) {
        PM_ERROR(manager->memory);
        return 1;
    }
    return 0;
}

void PM_VBRasterManager_EndPage(PM_VBRasterManager* manager)
{
    // The image refers to the pattern without owning it, so it goes first and does not outlive
    // what it points to.
    PM_VBRasterManager_FreeImage(manager);
    PM_VBRasterManager_FreePattern(manager);
    CloseSpool(manager);
}

void PM_VBRasterManager_FreeImage(PM_VBRasterManager* manager)
{
    if (manager->image == nullptr)
        return;
    // Palette and pixels point into this one block, so a single release covers both. It is null
    // for a spooled image without a palette.
    MEM_FreeTop(manager->memory, manager->image->allocation);
    MEM_FreeTop(manager->memory, manager->image);
    manager->image = nullptr;
}

void PM_VBRasterManager_FreePattern(PM_VBRasterManager* manager)
{
    if (manager->pattern == nullptr)
        return;
    MEM_FreeTop(manager->memory, manager->pattern->pixels);
    MEM_FreeTop(manager->memory, manager->pattern);
    manager->pattern = nullptr;
}

// ---- Images

namespace {
// Common form of the two public requests, so that Store checks and places both by the same rules.
struct ImageRequest {
    int32_t x;
    int32_t y;
    int32_t destinationWidth;
    int32_t destinationHeight;
    int32_t sourceWidth;
    int32_t sourceHeight;
    uint8_t kind;
    uint16_t code;
    PmVbPattern* pattern;
};

// Where the caller must write the data: with inFile 0 everything goes to the heap block, with
// inFile 1 the palette goes to buffer and the rows to spoolFile.
struct ImagePlace {
    int32_t inFile;
    uint8_t* buffer;   // palette, then pixels when they stay in memory
    uint8_t* pixels;
    FILE* spoolFile;
};
}  // namespace

// Stored rows are packed without padding, except that bilevel rows end on a whole byte: 1001
// pixels take 126 bytes. The default covers indexed and coverage rows, one byte per pixel.
static int64_t SourceRowBytes(uint8_t kind, int64_t width)
{
    switch (kind) {
    case PM_IMAGE_RGB24:
        return width * 3;
    case PM_IMAGE_BILEVEL:
        return (width + 7) / 8;
    default:
        return width;
    }
}

static int64_t PaletteBytes(uint8_t kind)
{
    // Three bytes per entry: two entries for bilevel, 256 for indexed, none for the kinds that
    // need no lookup.
    return kind == PM_IMAGE_BILEVEL ? 6 : kind == PM_IMAGE_INDEXED8 ? 768 : 0;
}

// Validates, drops the old image, finds room and records the new one. A request refused by the
// checks leaves the current image in place, whereas a later failure leaves none. The destination
// may not be smaller than the source, so both scales lie above 0 and at most 1.
static int32_t Store(PM_VBRasterManager* manager, const ImageRequest& r, PmVbImage** out, ImagePlace* place)
{
    if (out != nullptr)
        *out = nullptr;
    if (r.sourceWidth <= 0 || r.sourceHeight <= 0 || r.destinationWidth < r.sourceWidth ||
        r.destinationHeight < r.sourceHeight || r.destinationWidth >= kLargestSize ||
        r.destinationHeight >= kLargestSize || r.x < kLowestPosition || r.x >= kLargestSize ||
        r.y < kLowestPosition || r.y >= kLargestSize || out == nullptr) {
        PM_ERROR(manager->memory);
        return 1;
    }
    PM_VBRasterManager_FreeImage(manager);
    // Sizes below 0x7FFF: the products fit in 64 bits, never in a wrapped 32-bit value.
    const int64_t pixelBytes = SourceRowBytes(r.kind, r.sourceWidth) * r.sourceHeight;
    const int64_t paletteBytes = PaletteBytes(r.kind);
    uint8_t* allocation = nullptr;
    bool inFile = false;
    // Only the pixels count towards the limit; the palette of at most 768 bytes comes on top.
    if (pixelBytes < manager->memoryLimit)
        allocation = static_cast<uint8_t*>(TakeTop(manager->memory, paletteBytes + pixelBytes));
    if (allocation == nullptr) {
        if (manager->spoolFile == nullptr || pixelBytes >= manager->fileLimit) {
            PM_ERROR(manager->memory);
            return 1;
        }
        inFile = true;
        // A spooled image still keeps its palette in the heap, where Expand reads it for each
        // window. Without a palette the allocation stays null.
        if (paletteBytes > 0 && (allocation = static_cast<uint8_t*>(TakeTop(manager->memory, paletteBytes))) == nullptr) {
            PM_ERROR(manager->memory);
            return 1;
        }
    }
    auto* image = static_cast<PmVbImage*>(TakeTop(manager->memory, sizeof(PmVbImage)));
    if (image == nullptr) {
        MEM_FreeTop(manager->memory, allocation);
        PM_ERROR(manager->memory);
        return 1;
    }
    std::memset(image, 0, sizeof *image);
    image->kind = r.kind;
    image->code = r.code;
    image->x = static_cast<int16_t>(r.x);
    image->y = static_cast<int16_t>(r.y);
    image->destinationWidth = static_cast<uint16_t>(r.destinationWidth);
    image->destinationHeight = static_cast<uint16_t>(r.destinationHeight);
    image->sourceWidth = static_cast<uint16_t>(r.sourceWidth);
    image->sourceHeight = static_cast<uint16_t>(r.sourceHeight);
    // Borrowed, not copied: FreeImage leaves the pattern alone, and a later AddPattern frees it.
    image->pattern = r.pattern;
    image->allocation = allocation;
    image->palette = paletteBytes > 0 ? allocation : nullptr;
    image->pixels = inFile ? nullptr : allocation + paletteBytes;
    image->fileOffset = inFile ? 0 : -1;
    image->window = manager->window;
    // An empty window makes FetchRow load the first rows on demand, which gives the caller time to
    // write the pixels after this returns.
    image->firstRow = -1;
    image->lastRow = -1;
    // Source pixels per destination pixel: 300 columns shown across 1200 give 0.25.
    image->xScale = static_cast<double>(r.sourceWidth) / r.destinationWidth;
    image->yScale = static_cast<double>(r.sourceHeight) / r.destinationHeight;
    manager->image = image;
    *out = image;

    // Every image of the page overwrites the previous one from the start of the file.
    if (inFile && MEM_SeekFile(manager->memory, manager->spoolFile, 0, SEEK_SET) != 0) {
        // The image is already the manager's current one, so FreeImage releases the record and
        // palette and clears that pointer too.
        PM_VBRasterManager_FreeImage(manager);
        *out = nullptr;
        PM_ERROR(manager->memory);
        return 1;
    }
    place->inFile = inFile ? 1 : 0;
    place->buffer = allocation;
    place->pixels = image->pixels;
    place->spoolFile = inFile ? manager->spoolFile : nullptr;
    return 0;
}

int32_t PM_VBRasterManager_AddImage(PM_VBRasterManager* manager, PmImage* request, PmVbImage** image, uint16_t code,
                                    PmVbPattern* pattern)
{
    if (image != nullptr)
        *image = nullptr;
    // Kind 16 and any other kind have no row form the painters could read.
    if (request == nullptr || request->kind < PM_IMAGE_RGB24 || request->kind > PM_IMAGE_INDEXED8) {
        PM_ERROR(manager->memory);
        return 1;
    }
    const ImageRequest r{request->x,           request->y,
                         request->destinationWidth, request->destinationHeight,
                         request->sourceWidth, request->sourceHeight,
                         static_cast<uint8_t>(request->kind), code, pattern};
    ImagePlace place{};
    if (Store(manager, r, image, &place) != 0)
        return 1;
    request->inFile = place.inFile;
    request->buffer = place.buffer;
    request->spoolFile = place.spoolFile;
    return 0;
}

int32_t PM_VBRasterManager_AddEnlargedImage(PM_VBRasterManager* manager, PmEnlargedImage* request,
                                            PmVbImage** image)
{
    if (request == nullptr) {
        PM_ERROR(manager->memory);
        return 1;
    }
    const ImageRequest r{request->x,           request->y,
                         request->destinationWidth, request->destinationHeight,
                         request->sourceWidth, request->sourceHeight,
                         PM_VB_IMAGE_COVERAGE, PM_ROP_COPY, nullptr};
    ImagePlace place{};
    if (Store(manager, r, image, &place) != 0)
        return 1;
    request->inFile = place.inFile;
    request->pixels = place.pixels;
    request->spoolFile = place.spoolFile;
    return 0;
}

// ---- Patterns

static void UnpackColour(uint32_t colour, uint8_t out[4])
{
    // The top three bytes are kept in order and the lowest is dropped: 0x11223344 becomes 0x11,
    // 0x22, 0x33, 0.
    out[0] = static_cast<uint8_t>(colour >> 24);
    out[1] = static_cast<uint8_t>(colour >> 16);
    out[2] = static_cast<uint8_t>(colour >> 8);
    out[3] = 0;
}

// Copies the pattern's pixels into a block of its own, so the source need not outlive the call.
// Its size may not exceed the current page, which is why the page size has to be set before.
int32_t PM_VBRasterManager_AddPattern(PM_VBRasterManager* manager, const PM_Pattern* pattern, PmVbPattern** stored,
                                      uint16_t code)
{
    if (stored != nullptr)
        *stored = nullptr;
    if (pattern == nullptr || stored == nullptr || pattern->width <= 0 || pattern->height <= 0 ||
        pattern->width > manager->pageWidth || pattern->height > manager->pageHeight || pattern->originX < 0 ||
        pattern->originY < 0 || pattern->pixels == nullptr || pattern->kind < PM_PATTERN_MASK ||
        pattern->kind > PM_PATTERN_RGB32) {
        PM_ERROR(manager->memory);
        return 1;
    }
    PM_VBRasterManager_FreePattern(manager);
    const int64_t count = int64_t{pattern->width} * pattern->height;
    const int64_t bytes = pattern->kind == PM_PATTERN_RGB32 ? count * 3 : count;
    auto* record = static_cast<PmVbPattern*>(TakeTop(manager->memory, sizeof(PmVbPattern)));
    auto* pixels = static_cast<uint8_t*>(TakeTop(manager->memory, bytes));
    if (record == nullptr || pixels == nullptr) {
        MEM_FreeTop(manager->memory, pixels);
        MEM_FreeTop(manager->memory, record);
        PM_ERROR(manager->memory);
        return 1;
    }
    std::memset(record, 0, sizeof *record);
    record->kind = static_cast<uint8_t>(pattern->kind);
    record->code = code;
    // An origin of 70 in a pattern 32 wide becomes 6, the same phase of the tiling. Negative
    // origins were refused above because % would keep their sign.
    record->originX = static_cast<int16_t>(pattern->originX % pattern->width);
    record->originY = static_cast<int16_t>(pattern->originY % pattern->height);
    record->width = static_cast<uint16_t>(pattern->width);
    record->height = static_cast<uint16_t>(pattern->height);
    UnpackColour(pattern->foreground, record->foreground);
    UnpackColour(pattern->background, record->background);
    if (pattern->kind == PM_PATTERN_RGB32) {
        // Four source bytes become three, the fourth of each pixel being skipped, so kind 2 takes
        // 3 x count bytes.
        for (int64_t i = 0; i < count; ++i)
            std::memcpy(pixels + 3 * i, pattern->pixels + 4 * i, 3);
    } else {
        std::memcpy(pixels, pattern->pixels, static_cast<size_t>(count));
    }
    record->pixels = pixels;
    manager->pattern = record;
    *stored = record;
    return 0;
}

// ---- The row window

int32_t PM_VBRasterManager_WindowRowBytes(const PmVbImage* image)
{
    return image->kind == PM_VB_IMAGE_COVERAGE ? image->sourceWidth : image->sourceWidth * 3;
}

// Expands rows of palette indices or bits into 3-byte pixels.
static void Expand(const PmVbImage* image, const uint8_t* source, int64_t sourceRowBytes, int32_t rows, uint8_t* out)
{
    const int32_t width = image->sourceWidth;
    const uint8_t* palette = image->palette;
    for (int32_t row = 0; row < rows; ++row) {
        const uint8_t* in = source + row * sourceRowBytes;
        if (image->kind == PM_IMAGE_BILEVEL) {
            // The leftmost pixel is the highest bit: column 10 reads bit 5 of byte 1. The bit then
            // selects palette bytes 0..2 or 3..5.
            for (int32_t c = 0; c < width; ++c, out += 3)
                std::memcpy(out, palette + 3 * ((in[c >> 3] >> (7 - (c & 7))) & 1), 3);
        } else {
            for (int32_t c = 0; c < width; ++c, out += 3)
                std::memcpy(out, palette + 3 * in[c], 3);
        }
    }
}

// Makes rows first..last the window. FetchRow chooses the range so that the expanded rows fit the
// buffer; stored rows are never longer than expanded ones, so they fit readBuffer as well.
static int32_t LoadRows(PM_VBRasterManager* manager, PmVbImage* image, int32_t first, int32_t last)
{
    const int64_t sourceRowBytes = SourceRowBytes(image->kind, image->sourceWidth);
    const int32_t rows = last - first + 1;
    const uint8_t* source = nullptr;
    if (image->pixels != nullptr) {
        source = image->pixels + first * sourceRowBytes;
    } else {
        const int64_t offset = image->fileOffset + first * sourceRowBytes;
        const auto bytes = static_cast<size_t>(rows * sourceRowBytes);
        // The seek moves the same stream that the caller was given for writing, so the rows must
        // all be written before the first fetch. A short read counts as failure.
        if (MEM_SeekFile(manager->memory, manager->spoolFile, static_cast<long>(offset), SEEK_SET) != 0 ||
            MEM_ReadFile(manager->memory, manager->readBuffer, 1, bytes, manager->spoolFile) != bytes) {
            PM_ERROR(manager->memory);
            return 1;
        }
        source = manager->readBuffer;
    }
    switch (image->kind) {
    case PM_IMAGE_RGB24:
    case PM_VB_IMAGE_COVERAGE:
        // No copy here: the window points straight into the heap pixels or the read buffer, and
        // stays valid only until the next load or the release of the image.
        image->window = source;
        break;
    case PM_IMAGE_BILEVEL:
    case PM_IMAGE_INDEXED8:
        Expand(image, source, sourceRowBytes, rows, manager->window);
        image->window = manager->window;
        break;
    default:
        PM_ERROR(manager->memory);
        return 1;
    }
    image->firstRow = first;
    image->lastRow = last;
    return 0;
}

int32_t PM_VBRasterManager_FetchRow(PM_VBRasterManager* manager, int32_t row)
{
    PmVbImage* image = manager->image;
    if (image == nullptr || row < 0 || row >= image->sourceHeight) {
        PM_ERROR(manager->memory);
        return 1;
    }
    const int32_t rowBytes = PM_VBRasterManager_WindowRowBytes(image);
    // Whole rows only: an RGB row of 4960 pixels takes 14880 bytes, so 35 rows fit. Even the
    // widest image Store accepts, 32766 pixels, leaves room for 5.
    const int32_t rowsPerWindow = PM_VB_WINDOW_BYTES / rowBytes;
    if (rowsPerWindow == 0) {
        PM_ERROR(manager->memory);
        return 1;
    }
    // Loading starts at row 0 whichever row is asked for; the step below then moves on if that row
    // lies further down.
    if (image->firstRow < 0 &&
        LoadRows(manager, image, 0, std::min(rowsPerWindow, int32_t{image->sourceHeight}) - 1) != 0)
        return 1;
    if (row < image->firstRow) {
        PM_ERROR(manager->memory);
        return 1;
    }
    // Whole windows on from the current one, the last cut at the bottom of the image.
    if (row > image->lastRow) {
        // With 35 rows per window and lastRow 34, row 100 gives skipped 1 and first 70, so rows
        // 70..104 are loaded and rows 35..69 are never read.
        const int32_t skipped = (row - image->lastRow - 1) / rowsPerWindow;
        const int32_t first = image->lastRow + 1 + skipped * rowsPerWindow;
        const int32_t last = std::min(first + rowsPerWindow, int32_t{image->sourceHeight}) - 1;
        return LoadRows(manager, image, first, last);
    }
    return 0;
}
