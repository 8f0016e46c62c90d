/*
 * Turns a list of outline points into a finished glyph image, as packed rows or per-row spans. A
 * handle holds the long-lived rasteriser, while a job carries the settings and holds the output
 * buffer until the result takes it. The job must be configured before it is run. A run passes the
 * points through a path stage into the scan, a generator builds the span table, and one of two
 * builders writes the output from it. The chosen stage and generator sit in the rasteriser, which
 * jobs on one handle share.
 */
#include "FNT_Rasterizer.h"

#include <cmath>
#include <cstring>

#include "FNT_PenStages.h"
#include "FNT_RasterAlloc.h"

namespace {

constexpr uint8_t kContourStart = 0x10;
constexpr uint8_t kLastPoint = 0x20;

// The copy through memcpy asks for no alignment of the address. Only the low 16 bits are kept, so
// a total of 70000 spans is stored as 4464.
void put16(uint8_t* at, int32_t value)
{
    const auto v = static_cast<uint16_t>(value);
    std::memcpy(at, &v, sizeof(v));
}

bool greyFlags(int32_t flags)
{
    return (flags & FNT_FLAG_GREY_MASK) != 0;
}

FntVec midpoint(FntVec a, FntVec b)
{
    return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

// Feeds the contours to the rasteriser's stage in grid units.
int32_t readContours(FntRasterizer* rz, const float* coords, const uint8_t* flags, int32_t n)
{
    FntPathStage* st = rz->stage;
    const FntGrid& grid = rz->scan.grid;
    const double factor = grid.factor;
    auto point = [&](int32_t k) -> FntVec {
        return {(coords[2 * k] - grid.originX) * factor, (coords[2 * k + 1] - grid.originY) * factor};
    };
    if (st->open(st) != 0)
        return 1;
    rz->pathOpen = 0;
    int32_t k = 0;
    while (k < n) {
        const int32_t begin = k;
        int32_t end = k + 1;
        while (end < n && (flags[end] & kContourStart) == 0)
            ++end;
        // Moved on before the size test, or a contour of one or two points, which is dropped,
        // would be read forever.
        k = end;
        if (end - begin < 3)
            continue;
        FntVec pending[2];
        int32_t pendingCount = 0;
        FntVec start;
        int32_t from = begin + 1;
        int32_t to = end;
        // The path has to start on the curve: at the first point, else at the last, else halfway
        // between the two. The range [from, to) leaves out a point used as start; in the midpoint
        // case it leaves out the first control point, which is already pending.
        if ((flags[begin] & 1) != 0) {
            start = point(begin);
        } else if ((flags[end - 1] & 1) != 0) {
            start = point(end - 1);
            from = begin;
            to = end - 1;
        } else {
            start = midpoint(point(begin), point(end - 1));
            pending[pendingCount++] = point(begin);
        }
        if (rz->pathOpen != 0 && st->close(st) != 0)
            return 1;
        if (st->move(st, start) != 0)
            return 1;
        rz->pathOpen = 1;
        for (int32_t j = from; j < to; ++j) {
            const FntVec p = point(j);
            if ((flags[j] & 1) == 0) {
                // Runs of more than two control points are not supported: the extras are dropped.
                if (pendingCount < 2)
                    pending[pendingCount++] = p;
                continue;
            }
            int32_t r = pendingCount == 0   ? st->line(st, p)
                        : pendingCount == 1 ? st->quadratic(st, pending[0], p)
                                            : st->cubic(st, pending[0], pending[1], p);
            pendingCount = 0;
            if (r != 0)
                return 1;
        }
        // Control points left at the end bend the closing segment back to start. On (0,0), off
        // (4,4), on (8,0), off (4,-4) gives two quadratics, the second made here. With none left,
        // only close is called.
        int32_t r = pendingCount == 1   ? st->quadratic(st, pending[0], start)
                    : pendingCount == 2 ? st->cubic(st, pending[0], pending[1], start)
                                        : 0;
        if (r != 0 || st->close(st) != 0)
            return 1;
        rz->pathOpen = 0;
    }
    return 0;
}

// Clears the pointer as well, so releasing twice, or after handOver has taken the buffer, frees
// nothing.
void releaseOutput(FntRasterJob* job)
{
    FNT_RasterFree(job->alloc, job->output);
    job->output = nullptr;
    job->outputSize = 0;
}

// Hands the output to the glyph record, its header carrying the record's leading fields.
void handOver(FntRasterJob* job, FntRasterResult* result, int16_t columns, int16_t rows)
{
    result->columns = columns;
    result->rows = rows;
    result->outputSize = job->outputSize;
    result->ownerMark = FNT_OWNER_MARK;
    std::memcpy(job->output, result, 8);
    // The header's first 8 + 88 = 96 bytes are an image of the record, so the sizes are set before
    // the copy. It stops just short of the record's output pointer and of the header's own rows
    // and columns.
    std::memcpy(job->output + 8, reinterpret_cast<const uint8_t*>(result) + 8, 88);
    result->output = job->output;
    // The result owns the buffer from here on; the job lets go of it so that its next run or its
    // destruction does not free it.
    job->output = nullptr;
    job->outputSize = 0;
}

// Gives a zeroed buffer, so header fields that a builder skips read as 0. It overwrites
// job->output without freeing it, which is why renderGlyph releases the old one first.
int32_t allocOutput(FntRasterJob* job, int64_t bytes)
{
    if (bytes > INT32_MAX)
        return 1;
    job->output = static_cast<uint8_t*>(FNT_RasterAlloc(job->alloc, static_cast<uint32_t>(bytes)));
    if (job->output == nullptr)
        return 1;
    std::memset(job->output, 0, static_cast<size_t>(bytes));
    job->outputSize = static_cast<int32_t>(bytes);
    return 0;
}

// Everything both builders share: the glyph through the scan converter into the span table.
// Returns 0 with the span table built, or the run's status.
int32_t scanGlyph(FntRasterJob* job, FntRasterResult* result)
{
    FntRasterizer* rz = job->rasterizer->rasterizer;
    const FntPointList* list = job->points;
    const int32_t n = list->count;
    auto* coords = static_cast<float*>(FNT_RasterAlloc(job->alloc, 8u * static_cast<uint32_t>(n) + 16));
    auto* flags = static_cast<uint8_t*>(FNT_RasterAlloc(job->alloc, static_cast<uint32_t>(n) + 2));
    if (coords == nullptr || flags == nullptr) {
        FNT_RasterFree(job->alloc, coords);
        FNT_RasterFree(job->alloc, flags);
        return FNT_RASTER_NO_MEMORY;
    }
    bool finite = true;
    for (int32_t k = 0; k < n; ++k) {
        const FntPointEntry& e = list->entries[k];
        coords[2 * k] = e.x;
        coords[2 * k + 1] = e.y;
        finite = finite && std::isfinite(e.x) && std::isfinite(e.y);
        uint8_t f = e.onCurve != 0 ? 1 : 0;
        // Only neighbours are compared, so the points of a contour must lie together in the list;
        // indexes 0, 0, 0, 1, 1, 1 set the start flag at points 0 and 3.
        if (k == 0 || e.contour != list->entries[k - 1].contour)
            f |= kContourStart;
        if (k == n - 1)
            f |= kLastPoint;
        flags[k] = f;
    }
    int32_t status = FNT_RASTER_OK;
    // The order matters: the scan is started with the box, the stage feeds it, and only then are
    // spans built. A path that breaks off midway is aborted, as the scan has been started by then.
    if (!finite || FNT_ScanStartGlyph(&rz->scan, result->box[0], result->box[1], result->box[2] + 2.0,
                                      result->box[3] + 2.0) != 0) {
        status = FNT_RASTER_FAILED;
    } else if (readContours(rz, coords, flags, n) != 0) {
        FNT_ScanAbortGlyph(&rz->scan);
        status = FNT_RASTER_FAILED;
    } else if (FNT_ScanBuildSpans(&rz->scan, rz->generator) != 0) {
        status = FNT_RASTER_FAILED;
    }
    FNT_RasterFree(job->alloc, coords);
    FNT_RasterFree(job->alloc, flags);
    return status;
}

// A glyph without points never reaches the scan, yet still yields an output: a zeroed 112-byte
// buffer with the pixel depth filled in, reported as 0 by 0.
int32_t emptyGlyph(FntRasterJob* job, FntRasterResult* result, bool bitmap)
{
    if (allocOutput(job, FNT_OUTPUT_EMPTY_BYTES) != 0)
        return FNT_RASTER_NO_MEMORY;
    const uint8_t bpp = greyFlags(job->flags) ? 8 : 1;
    if (bitmap) {
        job->output[102] = 1;
        job->output[103] = bpp;
    } else {
        put16(job->output + 100, bpp);
    }
    handOver(job, result, 0, 0);
    return FNT_RASTER_OK;
}

// Writes the span form: per-row counts, then 1-bit spans or grey runs.
int32_t fillSpanForm(FntRasterJob* job, FntScan& scan)
{
    const FntGrid& g = scan.grid;
    const bool grey = g.factor > 1;
    if (grey && FNT_ScanBuildGreyRuns(&scan) != 0)
        return FNT_RASTER_NO_MEMORY;
    const int32_t rows = grey ? g.rowsOut : scan.spans.rows;
    const int32_t total = grey ? scan.grey.totalRuns : scan.spans.totalSpans;
    // A grey run is three int16 values, a 1-bit span two. Three rows with five 1-bit spans take 20
    // + 6 + 110 = 136 bytes: counts at 106, spans from 112 to 132, and 4 bytes spare.
    const int64_t spanBytes = (grey ? 6 : 4) * static_cast<int64_t>(total);
    if (allocOutput(job, spanBytes + 2 * static_cast<int64_t>(rows) + 110) != 0)
        return FNT_RASTER_NO_MEMORY;
    uint8_t* out = job->output;
    put16(out + 100, g.bitsPerPixel);
    put16(out + 102, rows);
    put16(out + 104, total);
    std::memcpy(out + FNT_OUTPUT_SPAN_COUNTS, grey ? scan.grey.runCounts : scan.spans.counts,
                2 * static_cast<size_t>(rows));
    std::memcpy(out + FNT_OUTPUT_SPAN_COUNTS + 2 * rows, grey ? scan.grey.runs : scan.spans.spans,
                static_cast<size_t>(spanBytes));
    return FNT_RASTER_OK;
}

// Writes the bitmap form: the rows from offset 104.
int32_t fillBitmapForm(FntRasterJob* job, FntScan& scan)
{
    const FntGrid& g = scan.grid;
    if (allocOutput(job, static_cast<int64_t>(g.bitmapBytes) + 111) != 0)
        return FNT_RASTER_NO_MEMORY;
    uint8_t* out = job->output;
    put16(out + 100, g.rowBytes);
    out[102] = 1;
    out[103] = static_cast<uint8_t>(g.bitsPerPixel);
    if (g.factor == 1) {
        FNT_ScanRenderBitmap(&scan, out + FNT_OUTPUT_BITMAP_DATA);
    } else if (FNT_ScanRenderGreyBitmap(&scan, out + FNT_OUTPUT_BITMAP_DATA) != 0) {
        releaseOutput(job);
        return FNT_RASTER_NO_MEMORY;
    }
    return FNT_RASTER_OK;
}

// Common to both output forms and ordered by ownership: an output left from an earlier run is
// released, the builder allocates a new one, the sizes go into it, and handOver gives it away.
int32_t renderGlyph(FntRasterJob* job, FntRasterResult* result, bool bitmap)
{
    releaseOutput(job);
    if (job->points->count == 0)
        return emptyGlyph(job, result, bitmap);
    int32_t status = scanGlyph(job, result);
    if (status != FNT_RASTER_OK)
        return status;
    FntScan& scan = job->rasterizer->rasterizer->scan;
    status = bitmap ? fillBitmapForm(job, scan) : fillSpanForm(job, scan);
    if (status != FNT_RASTER_OK)
        return status;
    put16(job->output + 96, scan.grid.rowsOut);
    put16(job->output + 98, scan.grid.cols);
    handOver(job, result, scan.grid.cols, scan.grid.rowsOut);
    return FNT_RASTER_OK;
}

int32_t renderSpans(FntRasterJob* job, FntRasterResult* result)
{
    return renderGlyph(job, result, false);
}

int32_t renderBitmap(FntRasterJob* job, FntRasterResult* result)
{
    return renderGlyph(job, result, true);
}

void destroyRasterizerParts(FntRasterizer* rz)
{
    FntRasterAlloc* a = rz->alloc;
    FNT_PathStageDestroy(a, rz->plainStage);
    FNT_PathStageDestroy(a, rz->dropoutStage);
    FNT_PathStageDestroy(a, rz->hairlineStage);
    FNT_PathStageDestroy(a, rz->emboldenStage);
    FNT_SpanGeneratorDestroy(a, rz->nonzero);
    FNT_SpanGeneratorDestroy(a, rz->nonzeroDropout);
    FNT_SpanGeneratorDestroy(a, rz->evenOdd);
    FNT_SpanGeneratorDestroy(a, rz->evenOddDropout);
    FNT_ScanRelease(&rz->scan);
}

} // namespace

FntRasterizer* FNT_Rasterizer_Create(FntRasterAlloc* alloc)
{
    auto* rz = static_cast<FntRasterizer*>(FNT_RasterAlloc(alloc, sizeof(FntRasterizer)));
    if (rz == nullptr)
        return nullptr;
    // Zeroed first, so that a part that could not be made is null when a half-built rasteriser
    // goes to FNT_Rasterizer_Destroy.
    std::memset(rz, 0, sizeof(*rz));
    rz->alloc = alloc;
    rz->scan.alloc = alloc;
    rz->scan.grid.factor = 1;
    // The stages are given the address of the scan inside this record, so the record must stay
    // where it is for as long as they live.
    rz->plainStage = FNT_FillStageCreate(alloc, &rz->scan, FNT_STAGE_PLAIN);
    rz->dropoutStage = FNT_FillStageCreate(alloc, &rz->scan, FNT_STAGE_DROPOUT);
    rz->hairlineStage = FNT_PenStageCreate(alloc, &rz->scan, FNT_STAGE_HAIRLINE);
    rz->emboldenStage = FNT_PenStageCreate(alloc, &rz->scan, FNT_STAGE_EMBOLDEN);
    rz->nonzero = FNT_SpanGeneratorCreate(alloc, FNT_GEN_NONZERO);
    rz->nonzeroDropout = FNT_SpanGeneratorCreate(alloc, FNT_GEN_NONZERO_DROPOUT);
    rz->evenOdd = FNT_SpanGeneratorCreate(alloc, FNT_GEN_EVEN_ODD);
    rz->evenOddDropout = FNT_SpanGeneratorCreate(alloc, FNT_GEN_EVEN_ODD_DROPOUT);
    if (rz->plainStage == nullptr || rz->dropoutStage == nullptr || rz->hairlineStage == nullptr ||
        rz->emboldenStage == nullptr || rz->nonzero == nullptr || rz->nonzeroDropout == nullptr ||
        rz->evenOdd == nullptr || rz->evenOddDropout == nullptr) {
        FNT_Rasterizer_Destroy(rz);
        return nullptr;
    }
    rz->stage = rz->dropoutStage;
    rz->generator = rz->nonzeroDropout;
    return rz;
}

void FNT_Rasterizer_Destroy(FntRasterizer* rasterizer)
{
    if (rasterizer == nullptr)
        return;
    destroyRasterizerParts(rasterizer);
    FNT_RasterFree(rasterizer->alloc, rasterizer);
}

// The dropout bit picks a stage, then a pen in use replaces both stage and generator; without a
// pen, fill rule and dropout pick one of four generators. Flags 0x22 give dropoutStage with
// evenOddDropout. After a return of 1 the setup is incomplete and must not be used for a run.
int32_t FNT_Rasterizer_Configure(FntRasterizer* rz, int32_t flags, const FntPenRecord* pen)
{
    rz->flags = flags;
    FntGrid& g = rz->scan.grid;
    // Grey doubles the grid both ways, so one pixel covers 2 by 2 grid cells. Shift and mask match
    // the factor: grid coordinate 7 is pixel 7 >> 1 = 3, remainder 7 & 1 = 1.
    g.factor = greyFlags(flags) ? 2 : 1;
    g.shift = greyFlags(flags) ? 1 : 0;
    g.mask = static_cast<int16_t>(g.factor - 1);
    rz->pen = pen != nullptr ? *pen : FntPenRecord{};
    g.penX = 0;
    g.penY = 0;
    const bool dropout = (flags & FNT_FLAG_DROPOUT_ON) != 0;
    rz->stage = dropout ? rz->dropoutStage : rz->plainStage;
    const FntPenRecord& p = rz->pen;
    const bool sized = p.xSize != 0 || p.ySize != 0;
    const bool hairSized = p.hairlineX != 0 || p.hairlineY != 0;
    const int32_t group = flags & FNT_FLAG_PEN_MASK;
    // The pen stages fill with nonzero; a negative pen would thin the glyph, a stage not built.
    auto usePen = [&](FntPathStage* stage, int32_t x, int32_t y) {
        // The grid keeps the pen in int16 fields, so 32767 is the largest size taken; a size of 0
        // on one axis passes.
        if (x < 0 || y < 0 || x > INT16_MAX || y > INT16_MAX)
            return 1;
        g.penX = static_cast<int16_t>(x);
        g.penY = static_cast<int16_t>(y);
        rz->stage = stage;
        rz->generator = rz->nonzero;
        FNT_PenStageSetUp(stage, x, y);
        return 0;
    };
    // A pen group whose own sizes are all 0 falls through to an ordinary fill instead of failing.
    if ((sized || hairSized) && group == FNT_FLAG_HAIRLINE)
        return usePen(rz->hairlineStage, p.hairlineX, p.hairlineY);
    if (sized && group == FNT_FLAG_EMBOLDEN)
        return usePen(rz->emboldenStage, p.xSize, p.ySize);
    const bool evenOdd = (flags & FNT_FLAG_RULE_MASK) == FNT_FLAG_EVEN_ODD;
    rz->generator = evenOdd ? (dropout ? rz->evenOddDropout : rz->evenOdd)
                            : (dropout ? rz->nonzeroDropout : rz->nonzero);
    return 0;
}

FntRasterizerHandle* FNT_RasterizerHandleCreate(FntRasterAlloc* alloc)
{
    auto* handle = static_cast<FntRasterizerHandle*>(FNT_RasterAlloc(alloc, sizeof(FntRasterizerHandle)));
    if (handle == nullptr)
        return nullptr;
    handle->alloc = alloc;
    handle->rasterizer = FNT_Rasterizer_Create(alloc);
    if (handle->rasterizer == nullptr) {
        FNT_RasterFree(alloc, handle);
        return nullptr;
    }
    return handle;
}

void FNT_RasterizerHandleDestroy(FntRasterizerHandle* handle)
{
    if (handle == nullptr)
        return;
    FNT_Rasterizer_Destroy(handle->rasterizer);
    FNT_RasterFree(handle->alloc, handle);
}

FntPointList* FNT_PointListCreate(FntRasterAlloc* alloc, int32_t capacity)
{
    // At least one entry, since growth doubles the capacity and 0 would stay 0.
    if (capacity < 1)
        capacity = 1;
    if (static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(FntPointEntry)) > INT32_MAX)
        return nullptr;
    auto* list = static_cast<FntPointList*>(FNT_RasterAlloc(alloc, sizeof(FntPointList)));
    if (list == nullptr)
        return nullptr;
    const uint32_t bytes = static_cast<uint32_t>(capacity) * sizeof(FntPointEntry);
    list->entries = static_cast<FntPointEntry*>(FNT_RasterAlloc(alloc, bytes));
    if (list->entries == nullptr) {
        FNT_RasterFree(alloc, list);
        return nullptr;
    }
    std::memset(list->entries, 0, bytes);
    list->alloc = alloc;
    list->capacity = capacity;
    list->count = 0;
    list->cursor = 0;
    list->error = 0;
    return list;
}

// Growth moves the array: pointers into entries go stale, and entry must not point into the list
// itself, as the old array is freed before the new point is copied. When growth fails, the old
// array and count stay as they were, and a later success does not clear error.
void FNT_PointListAppend(FntPointList* list, const FntPointEntry* entry)
{
    if (list->count >= list->capacity) {
        const int64_t grown = 2 * static_cast<int64_t>(list->capacity);
        FntPointEntry* bigger = nullptr;
        if (grown * static_cast<int64_t>(sizeof(FntPointEntry)) <= INT32_MAX)
            bigger = static_cast<FntPointEntry*>(
                FNT_RasterAlloc(list->alloc, static_cast<uint32_t>(grown * static_cast<int64_t>(sizeof(FntPointEntry)))));
        if (bigger == nullptr) {
            list->error = FNT_POINTS_NO_MEMORY;
            return;
        }
        std::memcpy(bigger, list->entries, static_cast<size_t>(list->count) * sizeof(FntPointEntry));
        FNT_RasterFree(list->alloc, list->entries);
        list->entries = bigger;
        list->capacity = static_cast<int32_t>(grown);
    }
    list->entries[list->count++] = *entry;
}

void FNT_PointListDestroy(FntPointList* list)
{
    if (list == nullptr)
        return;
    FNT_RasterFree(list->alloc, list->entries);
    FNT_RasterFree(list->alloc, list);
}

FntRasterJob* FNT_RasterJobCreate(FntRasterAlloc* alloc, int32_t kind, int32_t resX, int32_t resY)
{
    if (kind < FNT_JOB_NONE || kind > FNT_JOB_GREY_SPANS)
        return nullptr;
    auto* job = static_cast<FntRasterJob*>(FNT_RasterAlloc(alloc, sizeof(FntRasterJob)));
    if (job == nullptr)
        return nullptr;
    std::memset(job, 0, sizeof(*job));
    job->alloc = alloc;
    job->kind = kind;
    job->resX = resX;
    job->resY = resY;
    job->release = releaseOutput;
    // The kind settles just the form, rows or spans; whether the image is grey comes from the
    // flags given to FNT_RasterJobConfigure.
    if (kind == FNT_JOB_BITMAP || kind == FNT_JOB_GREY_BITMAP) {
        job->family = FNT_FLAG_BITMAP;
        job->render = renderBitmap;
    } else if (kind != FNT_JOB_NONE) {
        job->family = FNT_FLAG_SPANS;
        job->render = renderSpans;
    }
    return job;
}

// The job borrows the handle and does not free it. A job without a pen is not configured again at
// its run, so no other job may be configured on the same handle in between. A missing handle
// leaves the job unchanged.
int32_t FNT_RasterJobConfigure(FntRasterJob* job, int32_t flags, FntRasterizerHandle* handle, const FntPenRecord* pen)
{
    if (handle == nullptr || handle->rasterizer == nullptr)
        return FNT_RASTER_NO_HANDLE;
    job->rasterizer = handle;
    job->flags = flags;
    job->pen = pen != nullptr ? *pen : FntPenRecord{};
    const int32_t group = flags & FNT_FLAG_PEN_MASK;
    const int16_t mode = group == FNT_FLAG_EMBOLDEN ? 1 : group == FNT_FLAG_HAIRLINE ? 2 : 0;
    job->pen = FntPenRecord{};
    job->pen.mode = mode;
    return FNT_Rasterizer_Configure(handle->rasterizer, flags, &job->pen) != 0 ? FNT_RASTER_FAILED : FNT_RASTER_OK;
}

// Takes effect at the next run, which works out the pen from it; a hairline run sets the amount to
// 1.
void FNT_RasterJobSetEmbolden(FntRasterJob* job, int32_t amount)
{
    job->embolden = amount;
}

int32_t FNT_RasterJobRun(FntRasterJob* job, FntRasterResult* result, FntPointList* points)
{
    if (points == nullptr) {
        job->status = FNT_RASTER_NO_POINTS;
        return job->status;
    }
    if (job->rasterizer == nullptr || result == nullptr) {
        job->status = FNT_RASTER_NO_HANDLE;
        return job->status;
    }
    job->points = points;
    const int32_t group = job->flags & FNT_FLAG_PEN_MASK;
    // The pen needs the amount and the resolution, so a pen job completes it here and configures
    // the rasteriser once more. An amount of 6 at 300 dots per inch gives 6 * 300 / 600 = 3
    // pixels; an amount of 1 gives 0.5, cut to 0, which means no pen.
    if (group == FNT_FLAG_EMBOLDEN || group == FNT_FLAG_HAIRLINE) {
        if (group == FNT_FLAG_EMBOLDEN) {
            // The pen in pixels; one that cannot be a grid size is refused below.
            const double x = job->embolden * static_cast<double>(job->resX) / 600.0;
            const double y = job->embolden * static_cast<double>(job->resY) / 600.0;
            // Clamped before the cast, as converting a double beyond the int32 range is undefined.
            // 40000 becomes 32768, one past the largest size accepted, and does not wrap into a
            // usable one.
            const auto toSize = [](double v) {
                return v > INT16_MAX ? INT16_MAX + 1 : v < INT16_MIN ? INT16_MIN - 1 : static_cast<int32_t>(v);
            };
            job->pen.mode = 1;
            job->pen.xSize = toSize(x);
            job->pen.ySize = toSize(y);
        } else {
            job->embolden = 1;
            job->pen.mode = 2;
            job->pen.hairlineX = 1;
            job->pen.hairlineY = 1;
        }
        if (FNT_Rasterizer_Configure(job->rasterizer->rasterizer, job->flags, &job->pen) != 0) {
            job->status = FNT_RASTER_FAILED;
            return job->status;
        }
    }
    // A job of kind FNT_JOB_NONE has no builder and ends as FNT_RASTER_OK with the result
    // untouched.
    job->status = job->render != nullptr ? job->render(job, result) : FNT_RASTER_OK;
    return job->status;
}

// Frees an output that no result has taken; the point list and the handle are left to the caller.
void FNT_RasterJobDestroy(FntRasterJob* job)
{
    if (job == nullptr)
        return;
    releaseOutput(job);
    FNT_RasterFree(job->alloc, job);
}
