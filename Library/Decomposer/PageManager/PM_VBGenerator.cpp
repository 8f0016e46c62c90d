/*
 * Paints clipped primitives, patterns and images into a 24-bit page buffer at the moment they
 * arrive. SetAttribute unpacks one object's colour, pattern and raster code into the generator
 * record, and ChoosePainter turns that state into a single painter function. Cut spans and edge
 * rows reach the painter through BufferSink, which checks them against the page; image spans take
 * the same path after StartImage has stored the image. The raster manager owns the stored patterns
 * and images, so the record only borrows pointers to them. The order is Create, StartPage, then
 * SetAttribute, drawing and EndDrawing for each object, then GetDisplayList and EndPage.
 */
#include "PM_VBGenerator.h"

#include <algorithm>
#include <cstring>

#include "Imager/MEM_Manager.h"
#include "PM_EdgeRows.h"
#include "PM_Generator.h"
#include "PM_Report.h"
#include "PM_SpanCutter.h"
#include "PM_VBRasterManager.h"

static const char kUnit[] = "Library/Decomposer/PageManager/PM_VBGenerator.cpp";

constexpr int32_t kUsageLimitBytes = 0x3E800000;

// ---- Raster operations

// All-ones where bit `bit` of the code is set.
static uint64_t Minterm(uint8_t code, int bit)
{
    // A full-width mask lets the rules below select a term with a plain AND, with no branch for
    // each pixel or bit.
    return ((code >> bit) & 1) != 0 ? ~uint64_t{0} : 0;
}

// Spans start at any multiple of three bytes, so words are loaded and stored through memcpy, which
// has no alignment demand. The rules are purely bitwise, so byte order within a word does not
// affect the result.
template <class Rule>
static void CombineBytes(const Rule& rule, const uint8_t* p, const uint8_t* s, uint8_t* d, int64_t n)
{
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t pw;
        uint64_t sw;
        uint64_t dw;
        std::memcpy(&pw, p + i, 8);
        std::memcpy(&sw, s + i, 8);
        std::memcpy(&dw, d + i, 8);
        dw = rule(pw, sw, dw);
        std::memcpy(d + i, &dw, 8);
    }
    // The last n % 8 bytes go one at a time. A byte widens to 64 bits and ~ sets its upper bits,
    // which the cast back to uint8_t cuts off again.
    for (; i < n; ++i)
        d[i] = static_cast<uint8_t>(rule(p[i], s[i], d[i]));
}

void PM_VBCombine2(uint8_t code, const uint8_t* pen, uint8_t* page, int64_t n)
{
    const uint64_t m0 = Minterm(code, 0);
    const uint64_t m1 = Minterm(code, 1);
    const uint64_t m2 = Minterm(code, 2);
    const uint64_t m3 = Minterm(code, 3);
    // Each of the four pen and page bit pairs has its own term. Code 6 keeps the terms for bits 1
    // and 2, which is exclusive or: pen 0xF0 over page 0xCC gives 0x3C.
    auto rule = [=](uint64_t, uint64_t s, uint64_t d) {
        return (~s & ~d & m0) | (~s & d & m1) | (s & ~d & m2) | (s & d & m3);
    };
    // The two-operand rule ignores its first argument, so the pen merely fills the pattern's
    // place.
    CombineBytes(rule, pen, pen, page, n);
}

void PM_VBCombine3(uint8_t code, const uint8_t* pattern, const uint8_t* pen, uint8_t* page, int64_t n)
{
    uint64_t m[8];
    for (int bit = 0; bit < 8; ++bit)
        m[bit] = Minterm(code, bit);
    // The low half of the code applies where the pattern bit is 0, the high half where it is 1.
    // With code 0xCA the low half 0xA yields the page and the high half 0xC yields the pen, so the
    // pattern chooses between them bit by bit.
    auto rule = [&m](uint64_t p, uint64_t s, uint64_t d) {
        const uint64_t lo = (~s & ~d & m[0]) | (~s & d & m[1]) | (s & ~d & m[2]) | (s & d & m[3]);
        const uint64_t hi = (~s & ~d & m[4]) | (~s & d & m[5]) | (s & ~d & m[6]) | (s & d & m[7]);
        return (~p & lo) | (p & hi);
    };
    CombineBytes(rule, pattern, pen, page, n);
}

// ---- Source pixels of a span, written three bytes a pixel from dst on

static void FillColour(uint8_t* dst, int32_t count, const uint8_t colour[3])
{
    const auto total = static_cast<size_t>(count) * 3;
    if (total == 0)
        return;
    std::memcpy(dst, colour, 3);
    // The filled part is copied behind itself and doubles each time: five pixels are 15 bytes,
    // written as 3, 3, 6 and 3. A chunk is never longer than what is done, so source and target do
    // not overlap, and done stays a multiple of three until the end, which keeps the colour bytes
    // in step.
    for (size_t done = 3; done < total;) {
        const size_t chunk = std::min(done, total - done);
        std::memcpy(dst + done, dst, chunk);
        done += chunk;
    }
}

// The % operator keeps the sign of the dividend, so pixels left of or above a pattern's origin
// need the correction: -3 in a tile of 8 gives 5. The size must be positive.
static int32_t Modulo(int32_t value, int32_t size)
{
    const int32_t r = value % size;
    return r < 0 ? r + size : r;
}

// Tiles the pattern over x0..x1 of row y; kind 0 leaves the pixels it does not set.
static void TilePattern(const PmVbPattern* p, int32_t y, int32_t x0, int32_t x1, uint8_t* dst)
{
    const int32_t pw = p->width;
    // The phase comes from the page position and the pattern's origin, not from the start of the
    // span, so neighbouring spans continue the same tiling.
    const int32_t row = Modulo(y - p->originY, p->height);
    int32_t c = Modulo(x0 - p->originX, pw);
    const int32_t count = x1 - x0 + 1;
    switch (p->kind) {
    // One byte describes one pixel, and only 0xFF counts as set. Whatever dst held shows through
    // elsewhere, so the caller decides what lies beneath.
    case PM_PATTERN_MASK: {
        const uint8_t* bytes = p->pixels + static_cast<size_t>(row) * pw;
        for (int32_t i = 0; i < count; ++i, dst += 3) {
            if (bytes[c] == 0xFF)
                std::memcpy(dst, p->foreground, 3);
            if (++c == pw)
                c = 0;
        }
        break;
    }
    case PM_PATTERN_TWO_COLOUR: {
        const uint8_t* bytes = p->pixels + static_cast<size_t>(row) * pw;
        for (int32_t i = 0; i < count; ++i, dst += 3) {
            std::memcpy(dst, bytes[c] == 0xFF ? p->foreground : p->background, 3);
            if (++c == pw)
                c = 0;
        }
        break;
    }
    // Every other kind holds three bytes a pixel. Only the first run can start inside the tile:
    // width 8, column 6 and 20 pixels give runs of 2, 8, 8 and 2.
    default: {
        const uint8_t* pixels = p->pixels + static_cast<size_t>(row) * pw * 3;
        // Whole tile rows at once where the span allows.
        for (int32_t i = 0; i < count;) {
            const int32_t run = std::min(pw - c, count - i);
            std::memcpy(dst, pixels + static_cast<size_t>(c) * 3, static_cast<size_t>(run) * 3);
            dst += static_cast<size_t>(run) * 3;
            i += run;
            c = 0;
        }
        break;
    }
    }
}

// Cuts a span to the image's destination box; false when nothing is left.
static bool InsideImage(const PmVbImage* image, int32_t* x0, int32_t* x1)
{
    *x0 = std::max<int32_t>(*x0, image->x);
    *x1 = std::min<int32_t>(*x1, image->x + image->destinationWidth - 1);
    // Only columns are cut here. A row above the image is refused in SourceRow, and other rows
    // depend on the fetch.
    return *x0 <= *x1;
}

// The window row that page row y reads, or null when it cannot be fetched.
static const uint8_t* SourceRow(PM_VBGenerator* g, int32_t y)
{
    const PmVbImage* image = g->image;
    const int32_t d = y - image->y;
    if (d < 0)
        return nullptr;
    // The scale counts source rows for one page row, held in 16.16 fixed point and sampled at the
    // middle of the page row. At yScale 0.5 the step is 32768, so d = 3 gives 1.75 and reads
    // source row 1.
    const auto step = static_cast<int32_t>(image->yScale * 65536.0);
    const auto r = static_cast<int32_t>(static_cast<float>((d + 0.5) * step / 65536.0));
    // The fetch has to come before window and firstRow are read, because the offset below must
    // describe the window as the fetch left it.
    if (PM_VBRasterManager_FetchRow(g->rasters, r) != 0)
        return nullptr;
    return image->window + static_cast<size_t>(r - image->firstRow) * PM_VBRasterManager_WindowRowBytes(image);
}

// The accumulator of the column walk at destination offset k: source pixel acc >> 16.
static int64_t ColumnAccumulator(const PmVbImage* image, int32_t k, int32_t* step)
{
    *step = static_cast<int32_t>(image->xScale * 65536.0);
    // Half a step puts the sample at the middle of the destination pixel. At xScale 0.5 the step
    // is 32768, so k = 3 gives 114688, which is source pixel 1. The product is formed in 64 bits
    // so that a far column does not overflow.
    return *step / 2 + int64_t{k} * *step;
}

// Image pixels of x0..x1 (inside the image) from a window row of 3-byte pixels.
static void ImagePixels(const PmVbImage* image, const uint8_t* source, int32_t x0, int32_t x1, uint8_t* dst)
{
    const int32_t k0 = x0 - image->x;
    const int32_t count = x1 - x0 + 1;
    // At exactly 1.0 the column walk would select source pixel k for destination pixel k, so one
    // copy gives the same result.
    if (image->xScale == 1.0) {
        std::memcpy(dst, source + static_cast<size_t>(k0) * 3, static_cast<size_t>(count) * 3);
        return;
    }
    int32_t step = 0;
    // Starting from the offset within the image makes a clipped span pick the same source columns
    // as an uncut one.
    int64_t acc = ColumnAccumulator(image, k0, &step);
    for (int32_t i = 0; i < count; ++i, dst += 3, acc += step)
        std::memcpy(dst, source + (acc >> 16) * 3, 3);
}

// ---- Span painters

// The pen row holds the span's source pixels; it meets the page by the object's code. Without
// an image a pattern-dependent code takes the pen as both pattern and source.
static void CombinePen(PM_VBGenerator* g, int32_t x0, int32_t x1, uint8_t* row)
{
    // The pen is indexed by page pixel, so one offset serves both the pen and the page row.
    const size_t at = static_cast<size_t>(x0) * 3;
    const int64_t n = int64_t{x1 - x0 + 1} * 3;
    // With the pen in both places pattern and source bits are equal, so only bits 0, 1, 6 and 7 of
    // the code can have an effect.
    if (g->threeOperand)
        PM_VBCombine3(g->code, g->pen + at, g->pen + at, row + at, n);
    else
        PM_VBCombine2(g->code, g->pen + at, row + at, n);
}

static void PaintSolidCopy(PM_VBGenerator* g, int32_t, int32_t x0, int32_t x1, uint8_t* row)
{
    FillColour(row + static_cast<size_t>(x0) * 3, x1 - x0 + 1, g->colour);
}

// The colour is spread over the pen first because the combining rules read their source from
// memory.
static void PaintSolidOperation(PM_VBGenerator* g, int32_t, int32_t x0, int32_t x1, uint8_t* row)
{
    FillColour(g->pen + static_cast<size_t>(x0) * 3, x1 - x0 + 1, g->colour);
    CombinePen(g, x0, x1, row);
}

// Tiling straight onto the page lets the clear pixels of a mask pattern keep what was painted
// before.
static void PaintPatternCopy(PM_VBGenerator* g, int32_t y, int32_t x0, int32_t x1, uint8_t* row)
{
    TilePattern(g->pattern, y, x0, x1, row + static_cast<size_t>(x0) * 3);
}

static void PaintPatternOperation(PM_VBGenerator* g, int32_t y, int32_t x0, int32_t x1, uint8_t* row)
{
    uint8_t* pen = g->pen + static_cast<size_t>(x0) * 3;
    // A mask pattern writes only its set pixels. Without clearing, the others would combine
    // whatever an earlier span left in the pen; now they enter the operation as source 0.
    std::memset(pen, 0, static_cast<size_t>(x1 - x0 + 1) * 3);
    TilePattern(g->pattern, y, x0, x1, pen);
    CombinePen(g, x0, x1, row);
}

static void PaintImageCopy(PM_VBGenerator* g, int32_t y, int32_t x0, int32_t x1, uint8_t* row)
{
    const uint8_t* source = nullptr;
    // The cut comes first, so no row is fetched for a span beside the image, and x0 and x1 are
    // already narrowed when the pixels are copied.
    if (InsideImage(g->image, &x0, &x1) && (source = SourceRow(g, y)) != nullptr)
        ImagePixels(g->image, source, x0, x1, row + static_cast<size_t>(x0) * 3);
}

static void PaintImageOperation(PM_VBGenerator* g, int32_t y, int32_t x0, int32_t x1, uint8_t* row)
{
    const uint8_t* source = nullptr;
    if (!InsideImage(g->image, &x0, &x1) || (source = SourceRow(g, y)) == nullptr)
        return;
    const size_t at = static_cast<size_t>(x0) * 3;
    const int64_t n = int64_t{x1 - x0 + 1} * 3;
    ImagePixels(g->image, source, x0, x1, g->pen + at);
    const PmVbPattern* pattern = g->image->pattern;
    // The pattern is the one stored with the image, not g->pattern. It needs its own row because
    // the pen already holds the image pixels; without a pattern the pen takes both roles.
    if (g->threeOperand && pattern != nullptr) {
        std::memset(g->patternRow + at, 0, static_cast<size_t>(n));
        TilePattern(pattern, y, x0, x1, g->patternRow + at);
        PM_VBCombine3(g->code, g->patternRow + at, g->pen + at, row + at, n);
    } else if (g->threeOperand) {
        PM_VBCombine3(g->code, g->pen + at, g->pen + at, row + at, n);
    } else {
        PM_VBCombine2(g->code, g->pen + at, row + at, n);
    }
}

// Coverage f paints the colour over the page by f / 255; the raster operation is not applied.
static void PaintCoverage(PM_VBGenerator* g, int32_t y, int32_t x0, int32_t x1, uint8_t* row)
{
    const PmVbImage* image = g->image;
    const uint8_t* source = nullptr;
    if (!InsideImage(image, &x0, &x1) || (source = SourceRow(g, y)) == nullptr)
        return;
    const bool unscaled = image->xScale == 1.0;
    int32_t step = 0x10000;
    // Coverage has one byte for each source pixel, so acc >> 16 indexes it directly. Unscaled, the
    // step of 0x10000 moves on by exactly one byte.
    int64_t acc = unscaled ? (int64_t{x0 - image->x} << 16) : ColumnAccumulator(image, x0 - image->x, &step);
    const uint8_t* c = g->colour;
    uint8_t* p = row + static_cast<size_t>(x0) * 3;
    for (int32_t x = x0; x <= x1; ++x, p += 3, acc += step) {
        const uint32_t f = source[acc >> 16];
        if (f == 0)
            continue;
        // Full coverage must give the exact colour. The shift used for unscaled blending would
        // turn a colour byte of 200 into 199.
        if (f == 255) {
            std::memcpy(p, c, 3);
            continue;
        }
        // The two cases round differently. Colour 200 over page 100 at coverage 128 sums to 38300,
        // which gives 149 by the shift and 150 by the division.
        for (int i = 0; i < 3; ++i)
            p[i] = unscaled ? static_cast<uint8_t>((c[i] * f + p[i] * (255 - f)) >> 8)
                            : static_cast<uint8_t>((p[i] * (255 - f) + c[i] * f) / 255);
    }
}

// Must run again after any change to code, threeOperand, image, pattern or enlarged, since the
// painters use those fields without testing them. An image takes precedence over a pattern, and
// coverage over the raster code.
static void ChoosePainter(PM_VBGenerator* g)
{
    const bool copy = !g->threeOperand && g->code == PM_ROP_COPY;
    if (g->image != nullptr && g->enlarged)
        g->painter = PaintCoverage;
    else if (g->image != nullptr)
        g->painter = copy ? PaintImageCopy : PaintImageOperation;
    else if (g->pattern != nullptr)
        g->painter = copy ? PaintPatternCopy : PaintPatternOperation;
    else
        g->painter = copy ? PaintSolidCopy : PaintSolidOperation;
}

// ---- Creation and the page

static void ClearAttribute(PM_VBGenerator* g)
{
    // The resting state is a plain black copy with no borrowed pointers, so painter is valid even
    // before the first attribute.
    g->drawClass = 0;
    g->threeOperand = 0;
    g->code = PM_ROP_COPY;
    std::memset(g->colour, 0, sizeof g->colour);
    g->image = nullptr;
    g->pattern = nullptr;
    g->enlarged = 0;
    g->nonCopy = 0;
    ChoosePainter(g);
}

static void FreeParts(PM_VBGenerator* g)
{
    // Releases in the reverse order of allocation. Create also comes here when a later allocation
    // failed and some of these are still null.
    PM_VBRasterManager_Destroy(g->rasters);
    MEM_FreeTop(g->memory, g->patternRow);
    MEM_FreeTop(g->memory, g->pen);
    MEM_FreeTop(g->memory, g->page);
}

PM_Generator* PM_VBGenerator_Create(MEM_Manager* memory, RndRenderer* renderer, int32_t width, int32_t height)
{
    if (memory == nullptr || renderer == nullptr || width < 0 || height < 0)
        return nullptr;
    PM_Generator* handle = nullptr;
    PM_VBGenerator* g = nullptr;
    if (!PM_TakeGeneratorRecords(memory, &handle, &g))
        return nullptr;
    g->memory = memory;
    g->renderer = renderer;
    g->width = width;
    g->height = height;
    // An 8 x 8 mask with every pixel set tiles as one solid area of its foreground. The pattern
    // points into the generator record itself, so the record must not be copied or moved.
    std::memset(g->solidPixels, 0xFF, sizeof g->solidPixels);
    g->solidPattern = PM_Pattern{0, 0, 8, 8, PM_PATTERN_MASK, 0, 0, g->solidPixels, -1};
    // The painters use three bytes a pixel, so four leave room to spare. StartPage refuses a wider
    // page, which keeps every offset into the pen and patternRow in range.
    const int64_t scratch = int64_t{width} * 4;
    g->page = static_cast<PmPageRecord*>(MEM_AllocTopSized(memory, sizeof(PmPageRecord)));
    g->pen = static_cast<uint8_t*>(MEM_AllocTopSized(memory, scratch));
    g->patternRow = static_cast<uint8_t*>(MEM_AllocTopSized(memory, scratch));
    if (g->page != nullptr && g->pen != nullptr && g->patternRow != nullptr)
        g->rasters = PM_VBRasterManager_Create(memory, width, height);
    // One test covers all four allocations, because the raster manager is created only when the
    // other three succeeded. It counts on the generator record arriving with rasters null.
    if (g->rasters == nullptr) {
        FreeParts(g);
        MEM_FreeTop(memory, g);
        MEM_FreeTop(memory, handle);
        return nullptr;
    }
    std::memset(g->page, 0, sizeof *g->page);
    ClearAttribute(g);
    handle->mode = PM_MODE_PAGE_BUFFER;
    handle->record = g;
    // No fallback: a page that does not fit fails.
    MEM_SetNeedMemoryHandler(memory, kUsageLimitBytes, nullptr, nullptr);
    return handle;
}

int32_t PM_VBGenerator_Destroy(PM_Generator* generator)
{
    if (generator == nullptr || generator->record == nullptr)
        return 1;
    auto* g = static_cast<PM_VBGenerator*>(generator->record);
    MEM_Manager* memory = g->memory;
    // The page is ended first because that step still uses the page record and the raster manager,
    // which FreeParts releases.
    PM_VBGenerator_EndPage(g);
    FreeParts(g);
    MEM_FreeTop(memory, g);
    MEM_FreeTop(memory, generator);
    return 0;
}

int32_t PM_VBGenerator_StartPage(PM_VBGenerator* g, int32_t width, int32_t height, int32_t flag, const int32_t*)
{
    if (width <= 0 || height <= 0 || width > g->width || height > g->height || flag < 0 || flag > 1) {
        PM_ERROR(g->memory);
        return 1;
    }
    // A page left open is closed here; otherwise its buffer would be lost when the pointer is
    // replaced.
    if (g->buffer != nullptr)
        PM_VBGenerator_EndPage(g);
    // In 64 bits: a page of 32766 x 32766 pixels needs more than 32 bits can count.
    const int64_t rowBytes = int64_t{width} * 3;
    auto* buffer = static_cast<uint8_t*>(MEM_AllocTopSized(g->memory, rowBytes * height));
    if (buffer == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    // The buffer is stored in the generator only after this succeeds, so a failed start leaves no
    // half-open page.
    if (PM_VBRasterManager_StartPage(g->rasters, width, height) != 0) {
        MEM_FreeTop(g->memory, buffer);
        PM_ERROR(g->memory);
        return 1;
    }
    std::memset(buffer, 0xFF, static_cast<size_t>(rowBytes * height));
    g->buffer = buffer;
    g->rowBytes = rowBytes;
    g->pageWidth = width;
    g->pageHeight = height;
    std::memset(g->page, 0, sizeof *g->page);
    g->page->width = width;
    g->page->height = height;
    g->page->colourKind = flag;
    ClearAttribute(g);
    g->pageCount++;
    MEM_Log(g->memory, "PM : PageBuffer %2ld (w:%5ld x h:%5ld)\n", static_cast<long>(g->pageCount),
            static_cast<long>(width), static_cast<long>(height));
    return 0;
}

int32_t PM_VBGenerator_GetDisplayList(PM_VBGenerator* g, PmPageRecord** page)
{
    if (page == nullptr || g->buffer == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    // A reader has to look at this flag before touching rows, which here points at raw pixels and
    // not at tables.
    g->page->pageBuffer = 1;
    // The buffer stands where a display list has its row tables.
    g->page->rows = reinterpret_cast<PmRowTables*>(g->buffer);
    *page = g->page;
    MEM_LockHeap(g->memory);
    return 0;
}

int32_t PM_VBGenerator_EndPage(PM_VBGenerator* g)
{
    MEM_UnlockHeap(g->memory);
    // This is the same record GetDisplayList handed out, so a caller must have finished with it
    // and with the buffer by now.
    std::memset(g->page, 0, sizeof *g->page);
    PM_VBRasterManager_EndPage(g->rasters);
    MEM_FreeTop(g->memory, g->buffer);
    // A null buffer is the sign that no page is open; attributes, images and painted rows are
    // refused while it is null.
    g->buffer = nullptr;
    g->pageWidth = 0;
    g->pageHeight = 0;
    ClearAttribute(g);
    return 0;
}

// ---- The attribute

static int32_t StorePattern(PM_VBGenerator* g, const PM_Pattern* pattern)
{
    // The code is passed on with the pattern, so g->code must be set before this call. On failure
    // g->pattern stays null.
    PmVbPattern* stored = nullptr;
    if (PM_VBRasterManager_AddPattern(g->rasters, pattern, &stored, g->code) != 0 || stored == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    g->pattern = stored;
    return 0;
}

int32_t PM_VBGenerator_SetAttribute(PM_VBGenerator* g, uint8_t drawClass, int32_t colour, const PM_Pattern* pattern,
                                    int32_t ropWord)
{
    // What a previous object left behind goes with it.
    PM_VBRasterManager_FreeImage(g->rasters);
    PM_VBRasterManager_FreePattern(g->rasters);
    // Clearing before the checks means a refused attribute leaves the plain black copy and not the
    // previous object's settings.
    ClearAttribute(g);
    if (g->buffer == nullptr || drawClass > 2) {
        PM_ERROR(g->memory);
        return 1;
    }
    // The low byte is the code, and any bit from 16 to 23 marks it as three-operand.
    uint8_t code = static_cast<uint8_t>(ropWord & 0xFF);
    bool threeOperand = (ropWord & 0xFF0000) != 0;
    // A three-operand code whose halves agree does not read the pattern.
    if (threeOperand && (code >> 4) == (code & 0x0F)) {
        // For example 0xCC becomes the two-operand code 0x0C, which yields the source. The pattern
        // has to go too, or ChoosePainter would take it as the source in place of the colour.
        code &= 0x0F;
        threeOperand = false;
        pattern = nullptr;
    }
    g->drawClass = drawClass;
    g->code = code;
    g->threeOperand = threeOperand ? 1 : 0;
    // The colour is packed from the top byte down: 0x11223344 gives red 0x11, green 0x22 and blue
    // 0x33, and the lowest byte is not used for the colour.
    const auto c = static_cast<uint32_t>(colour);
    g->colour[0] = static_cast<uint8_t>(c >> 24);
    g->colour[1] = static_cast<uint8_t>(c >> 16);
    g->colour[2] = static_cast<uint8_t>(c >> 8);
    // A three-operand code reads a pattern, so the solid tile in the object's colour stands in. It
    // also serves as the pattern under an image drawn with this attribute.
    if (threeOperand && pattern == nullptr) {
        g->solidPattern.foreground = c;
        pattern = &g->solidPattern;
    }
    if (pattern != nullptr && StorePattern(g, pattern) != 0) {
        // Code and colour have already changed, so the painter is chosen again to agree with them
        // although no pattern was stored.
        ChoosePainter(g);
        return 1;
    }
    if (threeOperand || code != PM_ROP_COPY) {
        g->nonCopy = 1;
        // The object's flag is reset with each attribute, but the page's flag stays set until the
        // page record is cleared.
        g->page->nonCopy = 1;
    }
    ChoosePainter(g);
    return 0;
}

int32_t PM_VBGenerator_EndDrawing(PM_VBGenerator* g)
{
    PM_VBRasterManager_FreeImage(g->rasters);
    PM_VBRasterManager_FreePattern(g->rasters);
    g->image = nullptr;
    g->pattern = nullptr;
    g->enlarged = 0;
    // The previous painter may be one that reads the image or pattern just released. Code and
    // colour remain as they were.
    ChoosePainter(g);
    return 0;
}

// ---- Primitives: the cutter's spans and records painted at once

namespace {
// Receives the pieces the cutter produces and paints them through the generator's current painter.
// It holds only a borrowed pointer and can be made anew for each call. Its methods return 0 or 1
// as the generator functions do.
struct BufferSink {
    PM_VBGenerator* g;

    MEM_Manager* Memory() const { return g->memory; }
    bool NonCopy() const { return g->nonCopy != 0; }
    // Nothing is ever held back, so there is nothing to write out.
    int32_t Flush() { return 0; }

    bool RowsOnPage(int32_t row, int32_t rows) const
    {
        // Subtracting avoids the overflow that row + rows could cause. On a page 100 rows high a
        // block of 10 may start at row 90 at the latest.
        return g->buffer != nullptr && rows >= 1 && row >= 0 && row <= g->pageHeight - rows;
    }
    void Paint(int32_t row, int32_t x0, int32_t x1)
    {
        // rowBytes is 64 bits wide, so the offset does not overflow on large pages.
        g->painter(g, row, x0, x1, g->buffer + row * g->rowBytes);
    }
    // An edge row off the page (a 16-bit x that came from a negative one, edges that crossed)
    // is one the Renderer refuses: it paints nothing.
    void PaintEdgeRow(int32_t row, int32_t x0, int32_t x1)
    {
        if (x0 <= x1 && x1 < g->pageWidth)
            Paint(row, x0, x1);
    }

    int32_t Span(int32_t row, int32_t x0, int32_t x1)
    {
        // An empty span succeeds wherever it lies, because this test comes before the page check.
        // A span that is not empty and leaves the page is an error and is not clipped.
        if (x1 < x0)
            return 0;
        if (!RowsOnPage(row, 1) || x0 < 0 || x1 >= g->pageWidth) {
            PM_ERROR(g->memory);
            return 1;
        }
        Paint(row, x0, x1);
        return 0;
    }
    int32_t Rows(int32_t row, int32_t x0, int32_t x1, int32_t rows)
    {
        if (x1 < x0)
            return 0;
        // The whole block is checked before the first row, so a refused block leaves the page
        // untouched.
        if (!RowsOnPage(row, rows) || x0 < 0 || x1 >= g->pageWidth) {
            PM_ERROR(g->memory);
            return 1;
        }
        for (int32_t y = row; y < row + rows; ++y)
            Paint(y, x0, x1);
        return 0;
    }
    int32_t Trapezoid(bool inclusive, int32_t row, int32_t x0, int32_t x1, int32_t dx0, int32_t dx1, int32_t rows)
    {
        if (!RowsOnPage(row, rows)) {
            PM_ERROR(g->memory);
            return 1;
        }
        // Left and right positions and their changes for each row form the running state that
        // PM_StepTrapezoid advances. Each row must be stepped even when it paints nothing, or the
        // rows below would use the wrong edges.
        int32_t edges[4] = {x0, x1, dx0, dx1};
        for (int32_t y = row; y < row + rows; ++y) {
            int32_t a = 0;
            int32_t b = 0;
            PM_StepTrapezoid(!inclusive, edges, &a, &b);
            PaintEdgeRow(y, a, b);
        }
        return 0;
    }
    int32_t LineEdge(int32_t row, int32_t x, int32_t dx, int32_t rows)
    {
        if (!RowsOnPage(row, rows)) {
            PM_ERROR(g->memory);
            return 1;
        }
        // One position and its change are enough here: the step call yields both ends of the run
        // for each row.
        int32_t edge[2] = {x, dx};
        for (int32_t y = row; y < row + rows; ++y) {
            int32_t a = 0;
            int32_t b = 0;
            PM_StepLineEdge(edge, &a, &b);
            PaintEdgeRow(y, a, b);
        }
        return 0;
    }
};
}  // namespace

// Supplies the generator's Fill and Draw functions with BufferSink as the receiving end, so the
// sink's method names and signatures have to stay in line with what the macro calls.
PM_CUTTER_OPERATIONS(PM_VBGenerator, BufferSink)

// ---- Images

static int32_t PaintSpans(PM_VBGenerator* g, const PmClipSpan* spans, int32_t count)
{
    // Stops at the first span that fails; those already painted stay on the page.
    BufferSink sink{g};
    int32_t result = 0;
    for (int32_t i = 0; spans != nullptr && i < count && result == 0; ++i)
        result = sink.Span(spans[i].y, spans[i].x0, spans[i].x1);
    return result;
}

// The image stops being the source; its record is freed with the object.
static void DropImage(PM_VBGenerator* g)
{
    g->image = nullptr;
    g->enlarged = 0;
    ChoosePainter(g);
}

int32_t PM_VBGenerator_StartImage(PM_VBGenerator* g, PmImage* image)
{
    if (image == nullptr || g->buffer == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    PmVbImage* stored = nullptr;
    // Only a three-operand code reads a pattern under an image. With a two-operand code a pattern
    // may be set, but the image painters make no use of it.
    PmVbPattern* pattern = g->threeOperand ? g->pattern : nullptr;
    if (PM_VBRasterManager_AddImage(g->rasters, image, &stored, g->code, pattern) != 0) {
        PM_ERROR(g->memory);
        // Clears any earlier image pointer, so later spans cannot paint from it.
        DropImage(g);
        return 1;
    }
    g->image = stored;
    g->enlarged = 0;
    ChoosePainter(g);
    // Each successful start must be followed by either EndImage or BeginImageSpans, since those
    // release this lock. A failed start takes none.
    MEM_LockHeap(g->memory);
    return 0;
}

int32_t PM_VBGenerator_EndImage(PM_VBGenerator* g, const PmClipSpan* spans, int32_t count)
{
    // Unlocking comes before the early returns so that it balances the start on every path.
    MEM_UnlockHeap(g->memory);
    // With no spans the image remains the source until something else drops it, such as EndDrawing
    // or the next attribute.
    if (spans == nullptr || count <= 0)
        return 0;
    if (g->image == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    const int32_t result = PaintSpans(g, spans, count);
    // The image is dropped even when a span failed, and only after painting, because the painter
    // reads it for every span.
    DropImage(g);
    return result;
}

// Opens the second way to deliver spans: this call once, AddImageSpan for each piece, then
// EndImageSpans. The caller must have filled the image buffer by now.
int32_t PM_VBGenerator_BeginImageSpans(PM_VBGenerator* g)
{
    MEM_UnlockHeap(g->memory);
    return 0;
}

int32_t PM_VBGenerator_AddImageSpan(PM_VBGenerator* g, const PmClipSpan* span)
{
    if (span == nullptr)
        return 0;
    if (g->image == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    return PaintSpans(g, span, 1);
}

// The heap was already unlocked when the spans began, so only the image is left to drop.
int32_t PM_VBGenerator_EndImageSpans(PM_VBGenerator* g)
{
    DropImage(g);
    return 0;
}

int32_t PM_VBGenerator_StartEnlargedImage(PM_VBGenerator* g, PmEnlargedImage* image)
{
    if (image == nullptr || g->buffer == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    PmVbImage* stored = nullptr;
    // Neither code nor pattern is passed, because coverage painting uses just the object's colour.
    if (PM_VBRasterManager_AddEnlargedImage(g->rasters, image, &stored) != 0) {
        PM_ERROR(g->memory);
        DropImage(g);
        return 1;
    }
    g->image = stored;
    // This flag is what sends the spans to PaintCoverage, so it must be set before the painter is
    // chosen.
    g->enlarged = 1;
    ChoosePainter(g);
    MEM_LockHeap(g->memory);
    return 0;
}

// The enlarged variants can share the image functions from here on, since the painter was already
// settled at the start.
int32_t PM_VBGenerator_EndEnlargedImage(PM_VBGenerator* g, const PmClipSpan* spans, int32_t count)
{
    return PM_VBGenerator_EndImage(g, spans, count);
}

int32_t PM_VBGenerator_BeginEnlargedImageSpans(PM_VBGenerator* g)
{
    return PM_VBGenerator_BeginImageSpans(g);
}

int32_t PM_VBGenerator_AddEnlargedImageSpan(PM_VBGenerator* g, const PmClipSpan* span)
{
    return PM_VBGenerator_AddImageSpan(g, span);
}

int32_t PM_VBGenerator_EndEnlargedImageSpans(PM_VBGenerator* g)
{
    return PM_VBGenerator_EndImageSpans(g);
}
