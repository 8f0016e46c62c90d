/*
 * Renders display-list pages through an ES_Distributor, converting colours and reordering pixel
 * bytes as the output format asks. Create allocates the row buffers for the widest page once, and
 * every page reuses them. RenderPage works out the page's state in a fixed order: formats,
 * variant, byte positions and masks, then span, raster and distributor setup, and last the
 * background runs. The variant then picks one of two row loops, with or without raster operations.
 * The row loops and the distributor work from the same RndDLRenderer record, so its fields must be
 * settled before the distributor starts the page.
 */
#include "RND_DLRenderer.h"

#include <cstring>

#include "CST_ColorConverter.h"
#include "EdgeSink/ES_Distributor.h"
#include "Imager/MEM_Manager.h"
#include "PageManager/PM_DisplayList.h"
#include "RND_Colour.h"
#include "RND_DLRasterSupport.h"
#include "RND_Report.h"
#include "RND_RowLoop.h"
#include "RND_SpanList.h"

static const char kUnit[] = "Library/Decomposer/Renderer/RND_DLRenderer.cpp";

// Rows carry x in 16 bits.
constexpr int32_t kWidestRow = 0x7FFF;
// Runs a pixel row keeps before it is painted as pixels: a few page-wide colours and their
// cuts; a row of many small spans goes to its pixels early.
constexpr int32_t kRunRowCapacity = 64;

// The spooled pages of a fallback keep the list's own 32-bit colours.
constexpr EsPixelFormat kFallbackFormat{2, 4, 2, 1};

// Frees what the record owns but not the record itself. Create also calls it after a failed
// allocation, so some of the pointers may still be null here.
static void FreeBuffers(RndDLRenderer* r)
{
    MEM_Manager* memory = r->memory;
    for (uint32_t*& row : r->workRows)
        MEM_Free(memory, row);
    MEM_Free(memory, r->repeatBase);
    MEM_Free(memory, r->patternMask);
    MEM_Free(memory, r->classMap);
    RND_RunRow_Destroy(&r->runRow, memory);
    RND_PixelCover_Destroy(&r->cover, memory);
    // The base pointers are the ones MEM_Alloc returned; runs and pixels are only set from them
    // and must not be freed as well.
    for (EsLineNode& node : r->scratch) {
        MEM_Free(memory, node.pixelBase);
        MEM_Free(memory, node.runBase);
    }
    RND_DLRasterSupport_Destroy(r->raster);
    RND_SpanList_Destroy(r->spans);
}

// Returns null for another kind, a missing memory manager or a size out of range, and also when
// any allocation fails. The width limit keeps every x within the signed 16 bits of a run. The
// converter is borrowed: Destroy leaves it alone.
RndDLRenderer* RND_DLRenderer_Create(MEM_Manager* memory, int32_t, int32_t, int32_t maxWidth, int32_t maxHeight,
                                     CstColorConverter* converter, int32_t kind)
{
    if (kind != RND_KIND_DISPLAY_LIST || memory == nullptr || maxWidth <= 0 || maxWidth > kWidestRow ||
        maxHeight <= 0)
        return nullptr;
    auto* r = static_cast<RndDLRenderer*>(MEM_Alloc(memory, sizeof(RndDLRenderer)));
    if (r == nullptr)
        return nullptr;
    *r = RndDLRenderer{};
    r->kind = kind;
    r->memory = memory;
    r->converter = converter;
    r->maxWidth = maxWidth;
    r->maxHeight = maxHeight;
    const auto width = static_cast<uint32_t>(maxWidth);
    r->spans = RND_SpanList_Create(memory, maxWidth, maxHeight);
    r->raster = RND_DLRasterSupport_Create(memory, maxWidth, maxHeight, converter);
    // Failures are gathered in ok rather than returned at once, so that one cleanup below covers
    // every case.
    bool ok = r->spans != nullptr && r->raster != nullptr;
    for (EsLineNode& node : r->scratch) {
        // Sized for the worst row: one run for each pixel, and 4 bytes a pixel, the largest
        // component count SetOutputLayout accepts.
        node.runBase = static_cast<EsRun*>(MEM_Alloc(memory, width * sizeof(EsRun)));
        node.pixelBase = static_cast<uint8_t*>(MEM_Alloc(memory, width * 4));
        node.runs = node.runBase;
        node.pixels = node.pixelBase;
        ok = ok && node.runBase != nullptr && node.pixelBase != nullptr;
    }
    // A word of slack: clearing a row sets (width + 32) / 4 bytes.
    r->classMap = static_cast<uint8_t*>(MEM_Alloc(memory, width + 16));
    r->repeatBase = static_cast<EsRun*>(MEM_Alloc(memory, width * sizeof(EsRun)));
    r->repeatRuns = r->repeatBase;
    r->patternMask = static_cast<uint8_t*>(MEM_Alloc(memory, width));
    r->repeatCount = -1;
    r->repeatRows = 1;
    r->parkRows = 1;
    ok = ok && r->classMap != nullptr && r->repeatBase != nullptr &&
         r->patternMask != nullptr;
    // The call stands before ok so that it runs even when an earlier allocation has failed.
    ok = RND_RunRow_Create(&r->runRow, memory, kRunRowCapacity) && ok;
    RND_PixelCover_Init(&r->cover, maxWidth);
    for (uint32_t*& row : r->workRows) {
        row = static_cast<uint32_t*>(MEM_Alloc(memory, width * sizeof(uint32_t)));
        ok = ok && row != nullptr;
    }
    if (!ok) {
        FreeBuffers(r);
        MEM_Free(memory, r);
        return nullptr;
    }
    return r;
}

int32_t RND_DLRenderer_Destroy(RndDLRenderer* r)
{
    // The buffers go first, because FreeBuffers reads their pointers and the memory manager from
    // the record.
    FreeBuffers(r);
    MEM_Free(r->memory, r);
    return 0;
}

int32_t RND_DLRenderer_StartJob(RndDLRenderer* r)
{
    if (CST_BuildTables(r->converter) != 0) {
        RND_ERROR(r->memory);
        return 1;
    }
    return 0;
}

int32_t RND_DLRenderer_EndJob(RndDLRenderer* r)
{
    if (CST_FreeTables(r->converter) != 0) {
        RND_ERROR(r->memory);
        return 1;
    }
    return 0;
}

// positions[k] is the output byte that component k goes to. The identity flag tells the raster
// support that no byte has to move.
static void SetPositions(RndDLRenderer* r, int32_t p0, int32_t p1, int32_t p2, int32_t p3)
{
    r->positions[0] = p0;
    r->positions[1] = p1;
    r->positions[2] = p2;
    r->positions[3] = p3;
    r->identity = p0 == 0 && p1 == 1 && p2 == 2 && p3 == 3 ? 1 : 0;
}

// Converted inks leave as black, yellow, magenta, cyan; the order names the output bytes:
// 0 C-M-Y-K, 1 Y-M-C-K, 2 K-Y-M-C (and 3 as 2). Both page kinds share this table.
static bool SetInkPositions(RndDLRenderer* r, int32_t order)
{
    switch (order) {
    case 0:
        // Black goes to byte 3, yellow to 2, magenta to 1 and cyan to 0, so the bytes read
        // C-M-Y-K.
        SetPositions(r, 3, 2, 1, 0);
        return true;
    case 1:
        SetPositions(r, 3, 0, 1, 2);
        return true;
    case 2:
    case 3:
        // Nothing to set: SetOutputLayout has already put the positions at 0, 1, 2, 3, which is
        // K-Y-M-C. A caller must have done that first.
        return true;
    default:
        return false;
    }
}

// Positions and masks of the output format; false for a format the Renderer cannot write.
static bool SetOutputLayout(RndDLRenderer* r)
{
    const EsPixelFormat& f = r->format;
    const int32_t bytes = f.components;
    if (bytes != 1 && bytes != 3 && bytes != 4)
        return false;
    SetPositions(r, 0, 1, 2, 3);
    // Fallback pages keep the list's colours, so the positions stay in plain order and the list's
    // own mask applies.
    if (r->fallback != 0) {
        r->outColourMask = r->dlColourMask;
        return true;
    }
    if (r->colourKind == 2) {
        if (f.colourSpace != 4)
            return false;
        r->outColourMask = 0xFFFFFFFF;
        return SetInkPositions(r, f.componentOrder);
    }
    switch (f.colourSpace) {
    case 0:
        r->outColourMask = 0xFF;
        return true;
    case 1:
        r->outColourMask = 0xFFFFFF00;
        return true;
    case 2:
    case 3: {
        if ((f.alphaPosition != 1 && f.alphaPosition != 2) || (f.componentOrder != 0 && f.componentOrder != 1))
            return false;
        const bool fillerFirst = f.alphaPosition == 1;
        r->outColourMask = fillerFirst ? 0xFFFFFF00 : 0xFFFFFF;
        // With order 0 the three colours are reversed. When the filler comes first they go to
        // bytes 3, 2 and 1 and the filler to byte 0; otherwise they go to 2, 1 and 0 and the
        // filler stays at 3. Order 1 with the filler last keeps the plain positions.
        if (f.componentOrder == 0 && fillerFirst)
            SetPositions(r, 3, 2, 1, 0);
        else if (f.componentOrder == 0)
            SetPositions(r, 2, 1, 0, 3);
        else if (fillerFirst)
            SetPositions(r, 1, 2, 3, 0);
        break;
    }
    case 4:
        if (bytes != 4 || !SetInkPositions(r, f.componentOrder))
            return false;
        r->outColourMask = 0xFFFFFFFF;
        break;
    default:
        return false;
    }
    // Every byte of a pixel must land inside the pixel.
    for (int32_t k = 0; k < bytes && r->identity == 0; ++k)
        if (r->positions[k] >= bytes)
            return false;
    return true;
}

// -1 when the page cannot be rendered into the format.
static int32_t ChooseVariant(const RndDLRenderer* r, const PmPageRecord* page)
{
    const bool rop = page->nonCopy != 0;
    if (r->fallback != 0)
        return rop ? RND_VARIANT_ROP : RND_VARIANT_COPY;
    const int32_t space = r->format.colourSpace;
    if (page->colourKind == 0) {
        if (space == 2)
            return rop ? RND_VARIANT_ROP : RND_VARIANT_COPY;
        if (space == 0 || space == 1 || space == 3 || space == 4)
            return rop ? RND_VARIANT_ROP_CONVERT : RND_VARIANT_COPY_CONVERT;
        return -1;
    }
    if (page->colourKind == 2 && space == 4 && !rop)
        return RND_VARIANT_COPY;
    return -1;
}

static void SetExtents(RndDLRenderer* r, const PmPageRecord* page)
{
    // All bits set makes each signed field -1, so an object class starts without an extent. Only
    // the background is known in advance: a page of 100 by 50 gets columns 0 to 99 and rows 0 to
    // 49.
    RndPageExtents& e = r->extents;
    std::memset(&e, 0xFF, sizeof e);
    e.reserved = 0;
    e.ropCount = page->nonCopy + page->backgroundNonCopy;
    e.patternCount = page->complexPattern + page->backgroundComplexPattern;
    e.fallbackTaken = page->partialRender;
    e.minX[ES_RUN_BACKGROUND] = 0;
    e.minY[ES_RUN_BACKGROUND] = 0;
    e.maxX[ES_RUN_BACKGROUND] = page->width - 1;
    e.maxY[ES_RUN_BACKGROUND] = page->height - 1;
}

static EsSpoolDescriptors FilePair(MEM_Manager* memory, FILE* first, FILE* second)
{
    // With no first file both descriptors are -1, and second is not looked at.
    if (first == nullptr)
        return EsSpoolDescriptors{-1, -1};
    return EsSpoolDescriptors{MEM_FileNo(memory, first), MEM_FileNo(memory, second)};
}

// Both runs span the whole page. Kind 0 starts from three 0xFF bytes, while kind 2 keeps zeros,
// which means no ink.
static int32_t SetBackgroundRuns(RndDLRenderer* r)
{
    for (EsRun& run : r->backgroundRuns) {
        run = EsRun{};
        run.attr = ES_RUN_BACKGROUND;
        run.x0 = 0;
        // The cast cannot lose bits: RenderPage has checked the width against maxWidth, which is
        // at most 0x7FFF.
        run.x1 = static_cast<int16_t>(r->width - 1);
        if (r->colourKind == 0)
            std::memset(run.colour, 0xFF, 3);
    }
    // Only the second run goes through the output conversion; the first keeps the list's colour.
    // For the variants with raster operations the converter is null, so the colour is not
    // converted here even if the page is.
    const bool converts = r->variant == RND_VARIANT_COPY_CONVERT;
    return RND_OutputColour(r->backgroundRuns[1].colour, converts ? r->converter : nullptr, 0, r->positions,
                            r->identity, r->pixelSize);
}

// A page that fails once the formatters have started it is still ended there, so that they
// close what they opened and keep their stream whole; the failure stands.
static int32_t abandonPage(EsDistributor* distributor)
{
    (void)ES_DistributorEndPage(distributor);
    return 1;
}

int32_t RND_DLRenderer_RenderPage(RndDLRenderer* r, EsDistributor* distributor, void* lent, int32_t lentSize,
                                  PmPageRecord* page, const EsPixelFormat* format, const EsSpoolDescriptors* outputs)
{
    // The row buffers were sized from maxWidth, so a wider page must be refused before anything is
    // written to them.
    if (page == nullptr || page->rows == nullptr || page->width <= 0 || page->width > r->maxWidth ||
        page->height <= 0) {
        RND_ERROR(r->memory);
        return 1;
    }
    SetExtents(r, page);
    r->distributor = distributor;
    r->width = page->width;
    r->height = page->height;
    // A page with its own output file is a fallback page: it goes to that file, and the caller's
    // format and outputs are ignored.
    r->fallback = page->outputA != nullptr ? 1 : 0;
    r->fallbackTaken = page->partialRender;
    r->colourKind = page->colourKind;
    if (r->fallback == 0) {
        if (format == nullptr) {
            RND_ERROR(r->memory);
            return 1;
        }
        r->format = *format;
        r->callerOutput = outputs != nullptr ? *outputs : EsSpoolDescriptors{-1, -1};
    }
    r->background = FilePair(r->memory, page->backgroundA, page->backgroundB);
    r->output = r->fallback != 0 ? FilePair(r->memory, page->outputA, page->outputB) : r->callerOutput;
    if (r->fallback != 0)
        r->format = kFallbackFormat;
    // Reads the format and the fallback flag, so both must be in place by now.
    r->variant = ChooseVariant(r, page);
    if (r->variant < 0) {
        RND_ERROR(r->memory);
        return 1;
    }
    switch (page->colourKind) {
    case 0:
        r->dlFormat = EsPixelFormat{2, 4, 0, 0};
        r->dlColourMask = 0xFFFFFF;
        break;
    case 2:
        r->dlFormat = EsPixelFormat{4, 4, 0, 0};
        r->dlColourMask = 0xFFFFFFFF;
        break;
    default:
        RND_ERROR(r->memory);
        return 1;
    }
    // Comes after the switch above, since a fallback page takes its mask from dlColourMask, and
    // before the raster support starts, which is handed the finished positions.
    if (!SetOutputLayout(r)) {
        RND_ERROR(r->memory);
        return 1;
    }
    r->pixelSize = r->format.components;
    MEM_Log(r->memory, "RND : type %ld, w %ld, h %ld, colorspace %d, bytes %d, order %d \n",
            static_cast<long>(r->variant), static_cast<long>(r->width), static_cast<long>(r->height),
            r->format.colourSpace, r->format.components, r->format.componentOrder);
    if (RND_SpanList_StartPage(r->spans, r->width, r->height) != 0 ||
        RND_DLRasterSupport_StartPage(r->raster, r->width, r->height, r->positions, r->pixelSize, r->colourKind,
                                      page->rows->imageFile) != 0) {
        RND_ERROR(r->memory);
        return 1;
    }
    // State left by the previous page's rows is cleared, because the record lives on from page to
    // page.
    r->active = nullptr;
    r->activeAscending = 0;
    r->parkedCount = 0;
    r->filledAbove = 0;
    r->imageEnd = 0;
    r->repeatCount = -1;
    r->repeatSteps = 0;
    // Once this has succeeded, a failure must leave through abandonPage so that the distributor
    // still sees the page end.
    if (ES_DistributorStartPage(distributor, r->fallback, static_cast<uint8_t*>(lent), lentSize, r->width, r->height,
                                &r->format, &r->background, &r->output, &r->extents) != 0) {
        RND_ERROR(r->memory);
        return 1;
    }
    const bool converts = r->variant == RND_VARIANT_COPY_CONVERT || r->variant == RND_VARIANT_ROP_CONVERT;
    if (converts && CST_BuildTables(r->converter) != 0) {
        RND_ERROR(r->memory);
        return abandonPage(distributor);
    }
    // The converted background needs the tables just built.
    if (SetBackgroundRuns(r) != 0) {
        RND_ERROR(r->memory);
        return abandonPage(distributor);
    }
    // The copy variants and the raster operation variants have separate row loops. A null
    // converter tells either loop to leave colours as they are.
    const int32_t rows = r->variant == RND_VARIANT_COPY || r->variant == RND_VARIANT_COPY_CONVERT
                             ? RND_DLRenderer_RenderRows(r, page->rows, converts ? r->converter : nullptr)
                             : RND_DLRenderer_RenderRowsRop(r, page->rows, converts ? r->converter : nullptr);
    if (rows != 0)
        return abandonPage(distributor);
    if (converts)
        (void)CST_PageDone(r->converter);
    if (ES_DistributorEndPage(distributor) != 0) {
        RND_ERROR(r->memory);
        return 1;
    }
    // The span list and raster support end the page only after the distributor has ended it
    // successfully; the earlier returns do not reach these calls.
    RND_SpanList_EndPage(r->spans);
    RND_DLRasterSupport_EndPage(r->raster);
    return 0;
}
