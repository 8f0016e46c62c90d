#include "PM_DLDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Imager/MEM_Manager.h"
#include "PM_BitRuns.h"
#include "PM_DLFallback.h"
#include "PM_DLGenerator.h"
#include "PM_DLRasterManager.h"
#include "PM_Report.h"

static const char kUnit[] = "Library/Decomposer/PageManager/PM_DLDrawing.cpp";

// Primitives up to this many rows go out as spans; taller ones as one record.
constexpr int32_t kSpanRows = 4;
// Positions and sizes beyond this are refused before any arithmetic on them can overflow.
constexpr int32_t kFarOff = 1 << 30;
constexpr double kFarOffReal = 1e9;

static bool Placeable(int64_t x, int64_t y, int64_t width, int64_t height)
{
    return x > -kFarOff && x < kFarOff && y > -kFarOff && y < kFarOff && width < kFarOff && height < kFarOff;
}

// Row count of y0..y1, held to the int32 range; the writers refuse rows off the page.
static int32_t RowCount(int32_t y0, int32_t y1)
{
    return static_cast<int32_t>(std::min<int64_t>(int64_t{y1} - y0 + 1, INT32_MAX));
}

static bool NonCopy(const PM_DLGenerator* g)
{
    return (g->attributeFlags & PM_FLAG_NON_COPY) != 0;
}

// Floors a value already rounded to single precision, held well inside the int32 range so that
// wild input is refused by the span writer instead of overflowing.
static int32_t FloorToPixel(float value)
{
    const float f = std::floor(value);
    if (!(f > -1073741824.0f))
        return -1073741824;
    if (f > 1073741824.0f)
        return 1073741824;
    return static_cast<int32_t>(f);
}

// Inclusive rule: floor(x0)..floor(x1). Pixel-centre rule: floor(x0 + 0.5)..floor(x1 + 0.5) - 1.
static void PixelRange(double x0, double x1, bool inclusive, int32_t* first, int32_t* last)
{
    const float f0 = static_cast<float>(x0);
    const float f1 = static_cast<float>(x1);
    if (inclusive) {
        *first = FloorToPixel(f0);
        *last = FloorToPixel(f1);
    } else {
        *first = FloorToPixel(f0 + 0.5f);
        *last = FloorToPixel(f1 + 0.5f) - 1;
    }
}

static int32_t FillRows(PM_DLGenerator* g, int32_t y0, int32_t y1, int32_t first, int32_t last)
{
    if (last < first || y1 < y0)
        return 0;
    const int32_t rows = RowCount(y0, y1);
    if (rows > kSpanRows)
        return PM_DLGenerator_AddRectangleRows(g, y0, first, last, rows);
    for (int32_t y = y0; y <= y1; ++y)
        if (PM_DLGenerator_PutSpan(g, y, first, last) != 0)
            return 1;
    return 0;
}

static int32_t FillRect(PM_DLGenerator* g, const PmRect* rect, bool inclusive)
{
    if (rect == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    int32_t first = 0;
    int32_t last = 0;
    PixelRange(rect->x0, rect->x1, inclusive, &first, &last);
    return FillRows(g, rect->y0, rect->y1, first, last);
}

int32_t PM_DLGenerator_FillRectangleInclusive(PM_DLGenerator* g, const PmRect* rect)
{
    return FillRect(g, rect, true);
}

int32_t PM_DLGenerator_FillRectangle(PM_DLGenerator* g, const PmRect* rect)
{
    return FillRect(g, rect, false);
}

int32_t PM_DLGenerator_FillBox(PM_DLGenerator* g, const PmBox* box)
{
    if (box == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    return FillRows(g, box->y0, box->y1, box->x0, box->x1);
}

int32_t PM_DLGenerator_FillClipSpan(PM_DLGenerator* g, const PmClipSpan* span)
{
    if (span == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    return PM_DLGenerator_PutSpan(g, span->y, span->x0, span->x1);
}

int32_t PM_DLGenerator_FillClipColumn(PM_DLGenerator* g, const PmClipColumn* column)
{
    if (column == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    return FillRows(g, column->y0, column->y1, column->x, column->x);
}

// ---- Trapezoids

static int32_t FillTrapezoidRows(PM_DLGenerator* g, const PmTrapezoid* t, bool inclusive)
{
    if (t == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    int32_t first = 0;
    int32_t last = 0;
    if (t->y0 == t->y1) {
        PixelRange(t->x0, t->x1, inclusive, &first, &last);
        return PM_DLGenerator_PutSpan(g, t->y0, first, last);
    }
    if (t->y1 < t->y0)
        return 0;
    const int32_t rows = RowCount(t->y0, t->y1);
    if (rows > kSpanRows && !NonCopy(g)) {
        const auto x0 = static_cast<float>(t->x0);
        const auto x1 = static_cast<float>(t->x1);
        const auto dx0 = static_cast<float>(t->dx0);
        const auto dx1 = static_cast<float>(t->dx1);
        return inclusive ? PM_DLGenerator_AddTrapezoidInclusive(g, t->y0, x0, x1, dx0, dx1, rows)
                         : PM_DLGenerator_AddTrapezoid(g, t->y0, x0, x1, dx0, dx1, rows);
    }
    // Non-copy objects keep their rows as spans, so that the pending lists can merge them.
    double x0 = t->x0;
    double x1 = t->x1;
    for (int32_t y = t->y0; y <= t->y1; ++y) {
        PixelRange(x0, x1, inclusive, &first, &last);
        if (PM_DLGenerator_PutSpan(g, y, first, last) != 0)
            return 1;
        x0 += t->dx0;
        x1 += t->dx1;
    }
    return 0;
}

int32_t PM_DLGenerator_FillTrapezoidInclusive(PM_DLGenerator* g, const PmTrapezoid* trapezoid)
{
    return FillTrapezoidRows(g, trapezoid, true);
}

int32_t PM_DLGenerator_FillTrapezoid(PM_DLGenerator* g, const PmTrapezoid* trapezoid)
{
    return FillTrapezoidRows(g, trapezoid, false);
}

// ---- Lines

// A span between two x values: from the floor of the lower to the floor of the higher.
static int32_t SpanBetween(PM_DLGenerator* g, int32_t row, double a, double b)
{
    const int32_t fa = FloorToPixel(static_cast<float>(a));
    const int32_t fb = FloorToPixel(static_cast<float>(b));
    return PM_DLGenerator_PutSpan(g, row, std::min(fa, fb), std::max(fa, fb));
}

int32_t PM_DLGenerator_DrawLine(PM_DLGenerator* g, const PmLine* line)
{
    if (line == nullptr || !(std::fabs(line->x0) < kFarOffReal && std::fabs(line->y0) < kFarOffReal &&
                             std::fabs(line->x1) < kFarOffReal && std::fabs(line->y1) < kFarOffReal)) {
        PM_ERROR(g->memory);
        return 1;
    }
    const double x0 = line->x0;
    const double y0 = line->y0;
    const double x1 = line->x1;
    const double y1 = line->y1;
    const auto r0 = static_cast<int32_t>(y0);
    const auto r1 = static_cast<int32_t>(y1);
    if (r1 == r0)
        return SpanBetween(g, r0, x0, x1);
    if (y1 - y0 <= 1.0) {
        const double xm = x0 + (std::floor(y1) - y0) * (x1 - x0) / (y1 - y0);
        if (SpanBetween(g, r0, x0, xm) != 0)
            return 1;
        return SpanBetween(g, r1, xm, x1);
    }
    const double s = (x1 - x0) / (y1 - y0);
    const double e = std::floor(y0 + 1.0);
    const double f = std::floor(y1);
    const double xe = x0 + (e - y0) * s;
    const double xf = x1 + (f - y1) * s;
    if (SpanBetween(g, r0, x0, xe) != 0)
        return 1;
    const auto firstMiddle = static_cast<int32_t>(e);
    const int32_t middleRows = static_cast<int32_t>(f) - firstMiddle;
    if (middleRows >= kSpanRows || (middleRows > 0 && NonCopy(g))) {
        if (PM_DLGenerator_AddLineEdge(g, firstMiddle, static_cast<float>(xe), static_cast<float>(s), middleRows) != 0)
            return 1;
    } else {
        double x = xe;
        for (int32_t row = firstMiddle; row < firstMiddle + middleRows; ++row, x += s)
            if (SpanBetween(g, row, x, x + s) != 0)
                return 1;
    }
    // A last row that ends exactly where the line ends gets its end pixel twice.
    if (xf == x1) {
        const int32_t pixel = FloorToPixel(static_cast<float>(x1));
        if (PM_DLGenerator_PutSpan(g, static_cast<int32_t>(y1 - 1.0), pixel, pixel) != 0)
            return 1;
        return PM_DLGenerator_PutSpan(g, r1, pixel, pixel);
    }
    return SpanBetween(g, r1, xf, x1);
}

// ---- Masks and bitmaps

// Rows of an unscaled 1-bit image: every run of the drawn value becomes a span.
static int32_t DrawSameSize(PM_DLGenerator* g, int32_t x, int32_t y, int32_t width, int32_t height,
                            const uint8_t* bits, bool value)
{
    const auto rowBytes = static_cast<size_t>((width + 7) / 8);
    for (int32_t row = 0; row < height; ++row) {
        const int32_t pageRow = y + row;
        auto emit = [&](int32_t first, int32_t last) { return PM_DLGenerator_PutSpan(g, pageRow, x + first, x + last); };
        if (PM_ScanRuns(bits + static_cast<size_t>(row) * rowBytes, width, value, emit) != 0)
            return 1;
    }
    return 0;
}

static int32_t StepOf(int32_t source, int32_t destination)
{
    const double step = static_cast<double>(source) / destination * 65536.0;
    return step >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(step);
}

static int32_t DrawEnlarged(PM_DLGenerator* g, const PmMask* m, bool value)
{
    const int32_t xStep = StepOf(m->sourceWidth, m->destinationWidth);
    const int32_t yStep = StepOf(m->sourceHeight, m->destinationHeight);
    const auto rowBytes = static_cast<size_t>((m->sourceWidth + 7) / 8);
    const int32_t lastBit = m->sourceWidth - 1;
    for (int32_t i = 0; i < m->destinationHeight; ++i) {
        const float at = (static_cast<float>(i) + 0.5f) * static_cast<float>(yStep) / 65536.0f;
        const int32_t sourceRow = std::min(m->sourceHeight - 1, static_cast<int32_t>(at));
        const uint8_t* bits = m->bits + static_cast<size_t>(sourceRow) * rowBytes;
        const int32_t pageRow = m->y + i;
        uint32_t accumulator = static_cast<uint32_t>(xStep) / 2;
        int32_t bit = 0;
        int32_t runStart = -1;
        for (int32_t j = 0; j < m->destinationWidth; ++j) {
            const bool set = ((bits[bit >> 3] >> (7 - (bit & 7))) & 1) != 0;
            if (set == value) {
                if (runStart < 0)
                    runStart = j;
            } else if (runStart >= 0) {
                if (PM_DLGenerator_PutSpan(g, pageRow, m->x + runStart, m->x + j - 1) != 0)
                    return 1;
                runStart = -1;
            }
            accumulator += static_cast<uint32_t>(xStep);
            if (accumulator & 0x10000u) {
                accumulator &= ~0x10000u;
                bit = std::min(bit + 1, lastBit);
            }
        }
        if (runStart >= 0 && PM_DLGenerator_PutSpan(g, pageRow, m->x + runStart, m->x + m->destinationWidth - 1) != 0)
            return 1;
    }
    return 0;
}

int32_t PM_DLGenerator_DrawMask(PM_DLGenerator* g, const PmMask* mask)
{
    if (mask == nullptr || mask->bits == nullptr || mask->sourceWidth < 0 || mask->sourceHeight < 0 ||
        mask->destinationWidth < mask->sourceWidth || mask->destinationHeight < mask->sourceHeight ||
        !Placeable(mask->x, mask->y, mask->destinationWidth, mask->destinationHeight)) {
        PM_ERROR(g->memory);
        return 1;
    }
    if (mask->sourceWidth == 0 || mask->sourceHeight == 0)
        return 0;
    if (PM_DLGenerator_FlushPending(g) != 0)
        return 1;
    const bool value = mask->polarity == 1;
    if (mask->sourceWidth == mask->destinationWidth && mask->sourceHeight == mask->destinationHeight)
        return DrawSameSize(g, mask->x, mask->y, mask->sourceWidth, mask->sourceHeight, mask->bits, value);
    return DrawEnlarged(g, mask, value);
}

int32_t PM_DLGenerator_DrawBitmap(PM_DLGenerator* g, const PmBitmap* bitmap)
{
    if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->width < 0 || bitmap->height < 0 ||
        !Placeable(bitmap->x, bitmap->y, bitmap->width, bitmap->height)) {
        PM_ERROR(g->memory);
        return 1;
    }
    if (bitmap->width == 0 || bitmap->height == 0)
        return 0;
    if (PM_DLGenerator_FlushPending(g) != 0)
        return 1;
    return DrawSameSize(g, bitmap->x, bitmap->y, bitmap->width, bitmap->height, bitmap->bits, bitmap->polarity == 1);
}

int32_t PM_DLGenerator_DrawRunBitmap(PM_DLGenerator* g, const PmRunBitmap* bitmap)
{
    if (bitmap == nullptr || bitmap->format != 1 || !Placeable(bitmap->x, bitmap->y, 0, 0)) {
        PM_ERROR(g->memory);
        return 1;
    }
    if (bitmap->rowCount == 0 || bitmap->runTotal == 0 || bitmap->width == 0 || bitmap->height == 0)
        return 0;
    if (bitmap->runCounts == nullptr || bitmap->runs == nullptr) {
        PM_ERROR(g->memory);
        return 1;
    }
    // The run counts must not reach past the runs the caller gave.
    int32_t total = 0;
    for (int32_t j = 0; j < bitmap->rowCount; ++j)
        total += bitmap->runCounts[j];
    if (total > bitmap->runTotal) {
        PM_ERROR(g->memory);
        return 1;
    }
    if (PM_DLGenerator_FlushPending(g) != 0)
        return 1;
    const PmRun* run = bitmap->runs;
    for (int32_t j = 0; j < bitmap->rowCount; ++j)
        for (int32_t k = 0; k < bitmap->runCounts[j]; ++k, ++run)
            if (PM_DLGenerator_PutSpan(g, bitmap->y + j, bitmap->x + run->x0, bitmap->x + run->x1) != 0)
                return 1;
    return 0;
}

// ---- Images

static int32_t StoreImage(PM_DLGenerator* g, PmImage* image, PmRaster** raster)
{
    PmRaster* pattern = g->threeOperand ? g->pattern : nullptr;
    return PM_DLRasterManager_AddImage(g->rasters, image, raster, g->code, pattern);
}

int32_t PM_DLGenerator_StartImage(PM_DLGenerator* g, PmImage* image)
{
    if (image == nullptr || !g->pageOpen || g->pageFailed) {
        PM_ERROR(g->memory);
        return 1;
    }
    if (PM_DLGenerator_FlushPending(g) != 0)
        return 1;
    PmRaster* raster = nullptr;
    if (StoreImage(g, image, &raster) != 0) {
        PM_ERROR(g->memory);
        return 1;
    }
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
