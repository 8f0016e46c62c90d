// How clipped primitives are cut into row spans, shared by both generators: the display list
// stores what comes out as records, the page buffer paints it at once. A sink provides
//   MEM_Manager* Memory();  bool NonCopy();  int32_t Flush();
//   int32_t Span(row, x0, x1);                          pixels x0..x1 of one row
//   int32_t Rows(row, x0, x1, rows);                    the same pixels on rows row..row+rows-1
//   int32_t Trapezoid(inclusive, row, x0, x1, dx0, dx1, rows);   edges in 16.16
//   int32_t LineEdge(row, x, dx, rows);                 the middle rows of a steep line, 16.16
// each returning 0, or 1 to stop the primitive with 1.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "PM_BitRuns.h"
#include "PM_EdgeRows.h"
#include "PM_Report.h"
#include "PM_Requests.h"

namespace pm_cut {

// PM_ERROR expects a kUnit in the including .cpp, so this header carries its unit under a
// different name. It is inline because several .cpp files may include the header.
inline constexpr char kCutterUnit[] = "Library/Decomposer/PageManager/PM_SpanCutter.h";

// Primitives up to this many rows go out as spans; taller ones as one record.
constexpr int32_t kSpanRows = 4;
// Positions and sizes beyond this are refused before any arithmetic on them can overflow.
constexpr int32_t kFarOff = 1 << 30;
// Lies below 2^30 (1073741824), so line ends that pass this test can be cast to int32 without
// overflow.
constexpr double kFarOffReal = 1e9;

// Only the upper limit of width and height is tested here; Mask and Bitmap turn away negative
// sizes themselves. With both parts below 2^30, x + width - 1 still fits in int32.
inline bool Placeable(int64_t x, int64_t y, int64_t width, int64_t height)
{
    return x > -kFarOff && x < kFarOff && y > -kFarOff && y < kFarOff && width < kFarOff && height < kFarOff;
}

// Row count of y0..y1, held to the int32 range; the sinks refuse rows off the page.
inline int32_t RowCount(int32_t y0, int32_t y1)
{
    // The subtraction is done in 64 bits because y1 - y0 alone can leave the int32 range. Callers
    // rule out y1 < y0 first.
    return static_cast<int32_t>(std::min<int64_t>(int64_t{y1} - y0 + 1, INT32_MAX));
}

// Floors a value already rounded to single precision, held well inside the int32 range so that
// wild input is refused by the sink instead of overflowing.
inline int32_t FloorToPixel(float value)
{
    const float f = std::floor(value);
    // The comparison is negated so that NaN, which fails every comparison, also ends here and
    // never reaches the cast below.
    if (!(f > -1073741824.0f))
        return -1073741824;
    if (f > 1073741824.0f)
        return 1073741824;
    return static_cast<int32_t>(f);
}

// Inclusive rule: floor(x0)..floor(x1). Pixel-centre rule: floor(x0 + 0.5)..floor(x1 + 0.5) - 1.
inline void PixelRange(double x0, double x1, bool inclusive, int32_t* first, int32_t* last)
{
    // Both ends are rounded to single precision before the rule is applied. For 2.5 and 5.5 the
    // inclusive rule gives 2..5 and the pixel-centre rule 3..5. A narrow pixel-centre range can
    // come out empty with last one below first: 2.2 to 2.2 gives 2..1.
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

// Source pixels per destination pixel in 16.16, truncated: 3 onto 8 gives 0.375 * 65536 = 24576.
// The destination must not be zero; Mask ensures this by returning early for an empty source and
// refusing a destination smaller than the source.
inline int32_t StepOf(int32_t source, int32_t destination)
{
    const double step = static_cast<double>(source) / destination * 65536.0;
    return step >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(step);
}

// Callers pass their own __LINE__, so the report names the check that refused the request and not
// this helper. The constant 1 lets a check report and return in one statement.
template <class Sink>
int32_t Fail(Sink& sink, int line)
{
    PM_ReportError(sink.Memory(), kCutterUnit, line);
    return 1;
}

// Rect, Box and Column all end here. An empty range in either direction counts as success with
// nothing drawn. Rows 10..13 are four and go out as single spans; rows 10..14 are five and become
// one Rows call.
template <class Sink>
int32_t FillRows(Sink& sink, int32_t y0, int32_t y1, int32_t first, int32_t last)
{
    if (last < first || y1 < y0)
        return 0;
    const int32_t rows = RowCount(y0, y1);
    if (rows > kSpanRows)
        return sink.Rows(y0, first, last, rows);
    // A refused span ends the loop at once; the rows already handed over stay with the sink.
    for (int32_t y = y0; y <= y1; ++y)
        if (sink.Span(y, first, last) != 0)
            return 1;
    return 0;
}

// The sides are vertical, so the pixel range is worked out once and holds for all rows.
template <class Sink>
int32_t Rect(Sink& sink, const PmRect* rect, bool inclusive)
{
    if (rect == nullptr)
        return Fail(sink, __LINE__);
    int32_t first = 0;
    int32_t last = 0;
    PixelRange(rect->x0, rect->x1, inclusive, &first, &last);
    return FillRows(sink, rect->y0, rect->y1, first, last);
}

// The box is already in whole pixels, so no pixel rule is applied and both ends are drawn.
template <class Sink>
int32_t Box(Sink& sink, const PmBox* box)
{
    if (box == nullptr)
        return Fail(sink, __LINE__);
    return FillRows(sink, box->y0, box->y1, box->x0, box->x1);
}

// Goes straight to the sink without the empty-range test of FillRows; the 16-bit fields widen to
// int32 on the way.
template <class Sink>
int32_t ClipSpan(Sink& sink, const PmClipSpan* span)
{
    if (span == nullptr)
        return Fail(sink, __LINE__);
    return sink.Span(span->y, span->x0, span->x1);
}

// The column's x serves as both ends of the range, so a column taller than four rows becomes a
// Rows call one pixel wide.
template <class Sink>
int32_t Column(Sink& sink, const PmClipColumn* column)
{
    if (column == nullptr)
        return Fail(sink, __LINE__);
    return FillRows(sink, column->y0, column->y1, column->x, column->x);
}

template <class Sink>
int32_t Trapezoid(Sink& sink, const PmTrapezoid* t, bool inclusive)
{
    if (t == nullptr)
        return Fail(sink, __LINE__);
    int32_t first = 0;
    int32_t last = 0;
    // With a single row the edges at y0 are all that is needed, so the changes per row are not
    // read. An empty pixel range is passed to the sink as it is.
    if (t->y0 == t->y1) {
        PixelRange(t->x0, t->x1, inclusive, &first, &last);
        return sink.Span(t->y0, first, last);
    }
    // Edges given upside down draw nothing and still count as success.
    if (t->y1 < t->y0)
        return 0;
    const int32_t rows = RowCount(t->y0, t->y1);
    // A tall trapezoid of a copy object leaves as one record, and the sink steps its edges. Only
    // here are the edges and slopes turned to 16.16; the row loop below keeps them in double
    // precision.
    if (rows > kSpanRows && !sink.NonCopy())
        return sink.Trapezoid(inclusive, t->y0, PM_ToFixed(static_cast<float>(t->x0)),
                              PM_ToFixed(static_cast<float>(t->x1)), PM_ToFixed(static_cast<float>(t->dx0)),
                              PM_ToFixed(static_cast<float>(t->dx1)), rows);
    // Non-copy objects keep their rows as spans, so that the pending lists can merge them.
    double x0 = t->x0;
    double x1 = t->x1;
    // Each row uses the edges as they stand and moves them afterwards, so the first row lies
    // exactly at x0 and x1. Under the inclusive rule, edges 10 and 20 with changes 0.5 and -0.5
    // give 10..20, 10..19 and 11..19.
    for (int32_t y = t->y0; y <= t->y1; ++y) {
        PixelRange(x0, x1, inclusive, &first, &last);
        if (sink.Span(y, first, last) != 0)
            return 1;
        x0 += t->dx0;
        x1 += t->dx1;
    }
    return 0;
}

// A span between two x values: from the floor of the lower to the floor of the higher.
template <class Sink>
int32_t SpanBetween(Sink& sink, int32_t row, double a, double b)
{
    // Ordering the two floors lets lines that run left use the same code: 9.7 and 4.2 give 4..9.
    // Equal floors still give one pixel, so a row of a line is not left empty.
    const int32_t fa = FloorToPixel(static_cast<float>(a));
    const int32_t fb = FloorToPixel(static_cast<float>(b));
    return sink.Span(row, std::min(fa, fb), std::max(fa, fb));
}

template <class Sink>
int32_t Line(Sink& sink, const PmLine* line)
{
    // The test is written as a negated "all within range" so that a NaN in any of the four values
    // is refused too.
    if (line == nullptr || !(std::fabs(line->x0) < kFarOffReal && std::fabs(line->y0) < kFarOffReal &&
                             std::fabs(line->x1) < kFarOffReal && std::fabs(line->y1) < kFarOffReal))
        return Fail(sink, __LINE__);
    const double x0 = line->x0;
    const double y0 = line->y0;
    const double x1 = line->x1;
    const double y1 = line->y1;
    const auto r0 = static_cast<int32_t>(y0);
    const auto r1 = static_cast<int32_t>(y1);
    // Start and end in the same row: one span covers the line. Past this point y0 and y1 differ,
    // so the divisions by y1 - y0 below cannot divide by zero.
    if (r1 == r0)
        return SpanBetween(sink, r0, x0, x1);
    // The line is at most one row high but touches two rows, so it is split at the row boundary
    // floor(y1). From (10, 2.75) to (14, 3.25), xm is 10 + 0.25 * 4 / 0.5 = 12: row 2 gets 10..12
    // and row 3 gets 12..14.
    if (y1 - y0 <= 1.0) {
        const double xm = x0 + (std::floor(y1) - y0) * (x1 - x0) / (y1 - y0);
        if (SpanBetween(sink, r0, x0, xm) != 0)
            return 1;
        return SpanBetween(sink, r1, xm, x1);
    }
    // A longer line is drawn as a partial first row, full middle rows and a partial last row. Here
    // s is the change of x per row, e and f are the boundaries after the first row and before the
    // last, and xe and xf are the x values there. From (2, 0.5) to (12, 10.5): s = 1, e = 1, f =
    // 10, xe = 2.5, xf = 11.5, so row 0 gets pixel 2, rows 1..9 are the middle and row 10 gets
    // 11..12.
    const double s = (x1 - x0) / (y1 - y0);
    const double e = std::floor(y0 + 1.0);
    const double f = std::floor(y1);
    const double xe = x0 + (e - y0) * s;
    const double xf = x1 + (f - y1) * s;
    if (SpanBetween(sink, r0, x0, xe) != 0)
        return 1;
    const auto firstMiddle = static_cast<int32_t>(e);
    const int32_t middleRows = static_cast<int32_t>(f) - firstMiddle;
    // Lines choose differently from trapezoids: four middle rows are already enough for a record,
    // and non-copy objects send even a single middle row as an edge. With no middle rows neither
    // branch draws anything.
    if (middleRows >= kSpanRows || (middleRows > 0 && sink.NonCopy())) {
        if (sink.LineEdge(firstMiddle, PM_ToFixed(static_cast<float>(xe)), PM_ToFixed(static_cast<float>(s)), middleRows) != 0)
            return 1;
    } else {
        // Each row runs from x to x + s, the x where the next row begins, so neighbouring rows
        // share a pixel column and the line has no gaps.
        double x = xe;
        for (int32_t row = firstMiddle; row < firstMiddle + middleRows; ++row, x += s)
            if (SpanBetween(sink, row, x, x + s) != 0)
                return 1;
    }
    // A last row that ends exactly where the line ends gets its end pixel twice.
    if (xf == x1) {
        // The test above holds when y1 is a whole number, and also for a vertical line, where s is
        // 0. The pixel goes into the row above the last and into the last row itself: a vertical
        // line ending at y 9.5 sends it to rows 8 and 9.
        const int32_t pixel = FloorToPixel(static_cast<float>(x1));
        if (sink.Span(static_cast<int32_t>(y1 - 1.0), pixel, pixel) != 0)
            return 1;
        return sink.Span(r1, pixel, pixel);
    }
    return SpanBetween(sink, r1, xf, x1);
}

// A piece of a line's middle rows, already in 16.16.
template <class Sink>
int32_t LineEdge(Sink& sink, const PmLineEdge* edge)
{
    if (edge == nullptr)
        return Fail(sink, __LINE__);
    // A piece with no rows left is not an error. Otherwise it stays an edge whatever its height;
    // it is not split into spans here.
    if (edge->rows <= 0)
        return 0;
    return sink.LineEdge(edge->row, edge->x, edge->dx, edge->rows);
}

// A piece of a pixel-centre trapezoid, already in 16.16: one record, or its rows stepped the
// same way as spans where a whole trapezoid would be spans.
template <class Sink>
int32_t CentreEdges(Sink& sink, const PmCentreEdges* edges)
{
    if (edges == nullptr)
        return Fail(sink, __LINE__);
    if (edges->rows <= 0)
        return 0;
    // The piece's own row count decides, so a four-row piece of a taller trapezoid goes out as
    // spans.
    if (edges->rows > kSpanRows && !sink.NonCopy())
        return sink.Trapezoid(false, edges->row, edges->x0, edges->x1, edges->dx0, edges->dx1, edges->rows);
    // The request is const, so the stepping works on a copy. The same array is passed for every
    // row, which carries the edges from one row to the next; the rows must therefore be taken in
    // order.
    int32_t stepped[4] = {edges->x0, edges->x1, edges->dx0, edges->dx1};
    for (int32_t y = edges->row; y < edges->row + edges->rows; ++y) {
        int32_t first = 0;
        int32_t last = 0;
        PM_StepTrapezoid(true, stepped, &first, &last);
        // Rows where the edges leave no whole pixel between them are skipped, and the stepping
        // continues with the next row.
        if (first <= last && sink.Span(y, first, last) != 0)
            return 1;
    }
    return 0;
}

// Rows of an unscaled 1-bit image: every run of the drawn value becomes a span.
template <class Sink>
int32_t SameSize(Sink& sink, int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bits, bool value)
{
    // Rows start on whole bytes: a width of 10 takes 2 bytes, so row 3 begins at byte 6.
    const auto rowBytes = static_cast<size_t>((width + 7) / 8);
    for (int32_t row = 0; row < height; ++row) {
        const int32_t pageRow = y + row;
        // Runs are found relative to the row's first bit and moved to the page by x. The sink's
        // result is handed back through the scan, so a refused span ends the image.
        auto emit = [&](int32_t first, int32_t last) { return sink.Span(pageRow, x + first, x + last); };
        if (PM_ScanRuns(bits + static_cast<size_t>(row) * rowBytes, width, value, emit) != 0)
            return 1;
    }
    return 0;
}

// Repeats source pixels to fill the destination. Each destination row picks its source row, then
// walks the destination pixels and joins neighbours of the drawn value into runs, one span per
// run.
template <class Sink>
int32_t Enlarged(Sink& sink, const PmMask* m, bool value)
{
    const int32_t xStep = StepOf(m->sourceWidth, m->destinationWidth);
    const int32_t yStep = StepOf(m->sourceHeight, m->destinationHeight);
    const auto rowBytes = static_cast<size_t>((m->sourceWidth + 7) / 8);
    const int32_t lastBit = m->sourceWidth - 1;
    for (int32_t i = 0; i < m->destinationHeight; ++i) {
        // Samples at the middle of the destination row. Two source rows onto four give a yStep of
        // 32768 and positions 0.25, 0.75, 1.25 and 1.75, so source rows 0, 0, 1, 1. The minimum
        // below keeps rounding from reaching past the last source row.
        const float at = (static_cast<float>(i) + 0.5f) * static_cast<float>(yStep) / 65536.0f;
        const int32_t sourceRow = std::min(m->sourceHeight - 1, static_cast<int32_t>(at));
        const uint8_t* bits = m->bits + static_cast<size_t>(sourceRow) * rowBytes;
        const int32_t pageRow = m->y + i;
        // Starting at half a step samples the middle of each destination pixel, as is done for the
        // rows.
        uint32_t accumulator = static_cast<uint32_t>(xStep) / 2;
        int32_t bit = 0;
        // -1 means that no run is open; otherwise this is the destination column where the open
        // run began.
        int32_t runStart = -1;
        for (int32_t j = 0; j < m->destinationWidth; ++j) {
            const bool set = ((bits[bit >> 3] >> (7 - (bit & 7))) & 1) != 0;
            if (set == value) {
                if (runStart < 0)
                    runStart = j;
            } else if (runStart >= 0) {
                // Column j no longer has the drawn value, so the run ends one column before it.
                if (sink.Span(pageRow, m->x + runStart, m->x + j - 1) != 0)
                    return 1;
                runStart = -1;
            }
            accumulator += static_cast<uint32_t>(xStep);
            // Bit 16 is the carry to the next source pixel. The step is at most 65536, because the
            // destination is never narrower than the source, so one carry per pixel is enough. Two
            // pixels onto four: the step is 32768 and the accumulator goes 16384, 49152, 81920;
            // the carry leaves 16384 and moves to source pixel 1 for columns 2 and 3.
            if (accumulator & 0x10000u) {
                accumulator &= ~0x10000u;
                // The last destination pixel can carry once more, so the index is held at the last
                // source pixel.
                bit = std::min(bit + 1, lastBit);
            }
        }
        // A run that reaches the right edge meets no differing pixel to close it, so it is sent
        // here.
        if (runStart >= 0 && sink.Span(pageRow, m->x + runStart, m->x + m->destinationWidth - 1) != 0)
            return 1;
    }
    return 0;
}

template <class Sink>
int32_t Mask(Sink& sink, const PmMask* mask)
{
    if (mask == nullptr || mask->bits == nullptr || mask->sourceWidth < 0 || mask->sourceHeight < 0 ||
        mask->destinationWidth < mask->sourceWidth || mask->destinationHeight < mask->sourceHeight ||
        !Placeable(mask->x, mask->y, mask->destinationWidth, mask->destinationHeight))
        return Fail(sink, __LINE__);
    // An empty mask is a success, and it returns before Flush, so the sink is left as it was.
    if (mask->sourceWidth == 0 || mask->sourceHeight == 0)
        return 0;
    // The flush waits until all checks have passed and comes before the first span, so a refused
    // mask does not disturb the sink either.
    if (sink.Flush() != 0)
        return 1;
    const bool value = mask->polarity == 1;
    // Both sizes must match for the direct path; a mask enlarged in only one direction still takes
    // the stepping one.
    if (mask->sourceWidth == mask->destinationWidth && mask->sourceHeight == mask->destinationHeight)
        return SameSize(sink, mask->x, mask->y, mask->sourceWidth, mask->sourceHeight, mask->bits, value);
    return Enlarged(sink, mask, value);
}

template <class Sink>
int32_t Bitmap(Sink& sink, const PmBitmap* bitmap)
{
    // The same limits as for a mask, without a destination size, since a bitmap is drawn pixel for
    // pixel.
    if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->width < 0 || bitmap->height < 0 ||
        !Placeable(bitmap->x, bitmap->y, bitmap->width, bitmap->height))
        return Fail(sink, __LINE__);
    if (bitmap->width == 0 || bitmap->height == 0)
        return 0;
    if (sink.Flush() != 0)
        return 1;
    return SameSize(sink, bitmap->x, bitmap->y, bitmap->width, bitmap->height, bitmap->bits, bitmap->polarity == 1);
}

template <class Sink>
int32_t RunBitmap(Sink& sink, const PmRunBitmap* bitmap)
{
    // Only the position is tested: rows and runs are counted in 16 bits, so adding them to a
    // position within 2^30 stays inside int32.
    if (bitmap == nullptr || bitmap->format != 1 || !Placeable(bitmap->x, bitmap->y, 0, 0))
        return Fail(sink, __LINE__);
    // Empty bitmaps return before the array pointers are tested, so they may come with null
    // arrays. Width and height matter only for being zero here; rowCount decides how many rows are
    // read.
    if (bitmap->rowCount == 0 || bitmap->runTotal == 0 || bitmap->width == 0 || bitmap->height == 0)
        return 0;
    if (bitmap->runCounts == nullptr || bitmap->runs == nullptr)
        return Fail(sink, __LINE__);
    // The run counts must not reach past the runs the caller gave.
    int32_t total = 0;
    for (int32_t j = 0; j < bitmap->rowCount; ++j)
        total += bitmap->runCounts[j];
    // Fewer counted runs than runTotal is accepted, and the runs left over are not drawn.
    if (total > bitmap->runTotal)
        return Fail(sink, __LINE__);
    if (sink.Flush() != 0)
        return 1;
    // The pointer moves on through all rows and is not reset. With counts 2, 0, 1, row 0 takes
    // runs 0 and 1, row 1 takes none and row 2 takes run 2.
    const PmRun* run = bitmap->runs;
    for (int32_t j = 0; j < bitmap->rowCount; ++j)
        for (int32_t k = 0; k < bitmap->runCounts[j]; ++k, ++run)
            if (sink.Span(bitmap->y + j, bitmap->x + run->x0, bitmap->x + run->x1) != 0)
                return 1;
    return 0;
}

}  // namespace pm_cut

// The drawing operations of one generator, each cutting its primitive into that generator's
// sink: Generator##_FillRectangle (g, rect) and so on, for a sink built as Sink{g}.
#define PM_CUTTER_OPERATIONS(Generator, Sink)                                         \
    int32_t Generator##_FillRectangleInclusive(Generator* g, const PmRect* rect)         \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::Rect(sink, rect, true);                                        \
    }                                                                                 \
    int32_t Generator##_FillRectangle(Generator* g, const PmRect* rect)                  \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::Rect(sink, rect, false);                                       \
    }                                                                                 \
    int32_t Generator##_FillBox(Generator* g, const PmBox* box)                          \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::Box(sink, box);                                                \
    }                                                                                 \
    int32_t Generator##_FillClipSpan(Generator* g, const PmClipSpan* span)               \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::ClipSpan(sink, span);                                          \
    }                                                                                 \
    int32_t Generator##_FillClipColumn(Generator* g, const PmClipColumn* column)         \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::Column(sink, column);                                          \
    }                                                                                 \
    int32_t Generator##_FillTrapezoidInclusive(Generator* g, const PmTrapezoid* t)       \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::Trapezoid(sink, t, true);                                      \
    }                                                                                 \
    int32_t Generator##_FillTrapezoid(Generator* g, const PmTrapezoid* t)                \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::Trapezoid(sink, t, false);                                     \
    }                                                                                 \
    int32_t Generator##_DrawLine(Generator* g, const PmLine* line)                       \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::Line(sink, line);                                              \
    }                                                                                 \
    int32_t Generator##_DrawLineEdge(Generator* g, const PmLineEdge* edge)               \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::LineEdge(sink, edge);                                          \
    }                                                                                 \
    int32_t Generator##_FillCentreEdges(Generator* g, const PmCentreEdges* edges)        \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::CentreEdges(sink, edges);                                      \
    }                                                                                 \
    int32_t Generator##_DrawMask(Generator* g, const PmMask* mask)                       \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::Mask(sink, mask);                                              \
    }                                                                                 \
    int32_t Generator##_DrawBitmap(Generator* g, const PmBitmap* bitmap)                 \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::Bitmap(sink, bitmap);                                          \
    }                                                                                 \
    int32_t Generator##_DrawRunBitmap(Generator* g, const PmRunBitmap* bitmap)           \
    {                                                                                 \
        Sink sink{g};                                                                 \
        return pm_cut::RunBitmap(sink, bitmap);                                       \
    }
