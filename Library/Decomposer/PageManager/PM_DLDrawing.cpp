/*
 * Feeds clipped primitives and images to the display-list generator. ListSink forwards the
 * cutter's spans, rows and edges to the generator's writers, which report 0 or 1. An image is
 * first stored and selected as the source with the heap locked. Its spans then come either all at
 * once through EndImage, or one by one between BeginImageSpans and EndImageSpans.
 */
#include "PM_DLDrawing.h"

#include "Imager/MEM_Manager.h"
#include "PM_DLFallback.h"
#include "PM_DLGenerator.h"
#include "PM_DLRasterManager.h"
#include "PM_Report.h"
#include "PM_SpanCutter.h"

static const char kUnit[] = "Library/Decomposer/PageManager/PM_DLDrawing.cpp";

// The display list as the cutter's sink: spans and records through the generator's writers.
namespace {
struct ListSink {
    PM_DLGenerator* g;
    MEM_Manager* Memory() const { return g->memory; }
    bool NonCopy() const { return (g->attributeFlags & PM_FLAG_NON_COPY) != 0; }
    int32_t Flush() { return PM_DLGenerator_FlushPending(g); }
    int32_t Span(int32_t row, int32_t x0, int32_t x1) { return PM_DLGenerator_PutSpan(g, row, x0, x1); }
    // A block may widen the rectangle heading its first row instead of adding a record: in copy
    // mode, 20..29 after 10..19 over the same five rows and source gives 10..29.
    int32_t Rows(int32_t row, int32_t x0, int32_t x1, int32_t rows)
    {
        return PM_DLGenerator_AddRectangleRows(g, row, x0, x1, rows);
    }
    int32_t Trapezoid(bool inclusive, int32_t row, int32_t x0, int32_t x1, int32_t dx0, int32_t dx1, int32_t rows)
    {
        return PM_DLGenerator_AddStrokeTrapezoid(g, inclusive, row, x0, x1, dx0, dx1, rows);
    }
    // Both x and dx are already 16.16 fixed point, so no conversion happens here.
    int32_t LineEdge(int32_t row, int32_t x, int32_t dx, int32_t rows)
    {
        return PM_DLGenerator_AddFixedLineEdge(g, row, x, dx, rows);
    }
};
}  // namespace

PM_CUTTER_OPERATIONS(PM_DLGenerator, ListSink)

// ---- Images

static int32_t StoreImage(PM_DLGenerator* g, PmImage* image, PmRaster** raster)
{
    // Read afresh on each call, because a fallback between two attempts replaces g->pattern with
    // the restored raster.
    PmRaster* pattern = g->threeOperand ? g->pattern : nullptr;
    return PM_DLRasterManager_AddImage(g->rasters, image, raster, g->code, pattern);
}

int32_t PM_DLGenerator_StartImage(PM_DLGenerator* g, PmImage* image)
{
    if (image == nullptr || !g->pageOpen || g->pageFailed) {
        PM_ERROR(g->memory);
        return 1;
    }
    // Records take their source when written, so waiting spans must go out before the image
    // replaces it.
    if (PM_DLGenerator_FlushPending(g) != 0)
        return 1;
    PmRaster* raster = nullptr;
    if (StoreImage(g, image, &raster) != 0) {
        PM_ERROR(g->memory);
        return 1;
    }
    // Success with a null raster means no room: one fallback empties the list, then the store is
    // tried once more.
    if (raster == nullptr) {
        MEM_Log(g->memory, "PM : Exec Fallback from [Lack of Heap Memory (Image)] \n");
        if (PM_DLGenerator_Fallback(g) != 0 || StoreImage(g, image, &raster) != 0 || raster == nullptr) {
            PM_ERROR(g->memory);
            return 1;
        }
    }
    PM_DLGenerator_SetImage(g, raster);
    MEM_LockHeap(g->memory);
    return 0;
}

int32_t PM_DLGenerator_EndImage(PM_DLGenerator* g, const PmClipSpan* spans, int32_t count)
{
    // Unlocked before any span is written, since a span may need a new block or even a fallback.
    MEM_UnlockHeap(g->memory);
    if (spans == nullptr || count <= 0)
        return 0;
    int32_t result = 0;
    for (int32_t i = 0; i < count && result == 0; ++i)
        result = PM_DLGenerator_PutSpan(g, spans[i].y, spans[i].x0, spans[i].x1);
    PM_DLGenerator_SetImage(g, nullptr);
    return result;
}

int32_t PM_DLGenerator_BeginImageSpans(PM_DLGenerator* g)
{
    MEM_UnlockHeap(g->memory);
    return 0;
}

int32_t PM_DLGenerator_AddImageSpan(PM_DLGenerator* g, const PmClipSpan* span)
{
    // A null span counts as nothing to draw, not as a failure.
    if (span == nullptr)
        return 0;
    return PM_DLGenerator_PutSpan(g, span->y, span->x0, span->x1);
}

int32_t PM_DLGenerator_EndImageSpans(PM_DLGenerator* g)
{
    PM_DLGenerator_SetImage(g, nullptr);
    return 0;
}

// ---- Enlarged images: page-buffer mode only

int32_t PM_DLGenerator_StartEnlargedImage(PM_DLGenerator* g, PmEnlargedImage*)
{
    // This and the four calls below leave the source and heap lock alone, so a failed start leaves
    // nothing to undo.
    PM_ERROR(g->memory);
    return 1;
}

int32_t PM_DLGenerator_EndEnlargedImage(PM_DLGenerator* g, const PmClipSpan*, int32_t)
{
    PM_ERROR(g->memory);
    return 1;
}

int32_t PM_DLGenerator_BeginEnlargedImageSpans(PM_DLGenerator* g)
{
    PM_ERROR(g->memory);
    return 1;
}

int32_t PM_DLGenerator_AddEnlargedImageSpan(PM_DLGenerator* g, const PmClipSpan*)
{
    PM_ERROR(g->memory);
    return 1;
}

int32_t PM_DLGenerator_EndEnlargedImageSpans(PM_DLGenerator* g)
{
    PM_ERROR(g->memory);
    return 1;
}
