/*
 * Finds the columns that drawn trapezoids cover on every row of the page, and answers whether the
 * pixel centres of a range lie inside them. An IMG_ColumnWatch stands in front of the real
 * interface: from Begin on, requests made through it are passed on and trapezoids are noted. End
 * reduces the notes to one x range for IMG_StrokeColumns_Add, which keeps the sorted runs that
 * IMG_StrokeColumns_Hold searches. Failed requests, full arrays and rounding margins lean towards
 * a false answer from Hold.
 */
#include "IMG_StrokeColumns.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "MEM_Manager.h"

namespace {

using PMI = IMG_PageManagerInterface;

IMG_ColumnWatch* watchOf(PMI* pmi)
{
    return reinterpret_cast<IMG_ColumnWatch*>(pmi);
}

template <auto Slot>
struct Pass;

template <typename Result, typename... Args, Result (*PMI::*Slot)(PMI*, Args...)>
struct Pass<Slot> {
    static Result call(PMI* pmi, Args... args)
    {
        PMI* real = watchOf(pmi)->real;
        return (real->*Slot)(real, args...);
    }
};

// A slot that is null in the real interface stays null here, so a caller's test for it gives the
// same answer.
template <auto... Slots>
void passAll(IMG_ColumnWatch* watch)
{
    ((watch->pmi.*Slots = watch->real->*Slots != nullptr ? Pass<Slots>::call : nullptr), ...);
}

int32_t noteTrapezoid(PMI* pmi, IMG_FillTrapezoid* trapezoid)
{
    IMG_ColumnWatch* watch = watchOf(pmi);
    // Copied first, as the real call gets a pointer it may write through.
    const IMG_FillTrapezoid asked = *trapezoid;
    const int32_t result = watch->real->fillTrapezoid(watch->real, trapezoid);
    // A count of -1 marks the watch as spoiled; it stays so until the next Begin, and End then
    // adds nothing.
    if (result != 0 || watch->count < 0) {
        watch->count = -1;
        return result;
    }
    const bool finite = std::isfinite(asked.x0) && std::isfinite(asked.x1) && std::isfinite(asked.dx0) &&
                        std::isfinite(asked.dx1);
    if (!finite || asked.y1 < asked.y0)
        return result;
    if (watch->count == IMG_COLUMN_WATCH_NOTES)
        watch->count = -1;
    else
        watch->notes[watch->count++] = asked;
    return result;
}

int32_t spoil(IMG_ColumnWatch* watch, int32_t result)
{
    if (result != 0)
        watch->count = -1;
    return result;
}

// Failures of the other drawing requests leave the piece unnoted too.
int32_t passSpan(PMI* pmi, IMG_FillSpan* span)
{
    IMG_ColumnWatch* watch = watchOf(pmi);
    return spoil(watch, watch->real->fillSpan(watch->real, span));
}

int32_t passRect(PMI* pmi, IMG_FillRect* rect, uint8_t addOffsetX, uint8_t addOffsetY)
{
    IMG_ColumnWatch* watch = watchOf(pmi);
    return spoil(watch, watch->real->fillRect(watch->real, rect, addOffsetX, addOffsetY));
}

}  // namespace

double IMG_StrokeColumns_Rounding(double x)
{
    // At x = 1000 this is about 0.00124. Hold asks for this margin inside a run, and Add for twice
    // as much overlap.
    return 1.0 / 4096 + 1e-6 * std::fabs(x);
}

void IMG_StrokeColumns_Init(IMG_StrokeColumns* columns, MEM_Manager* memory)
{
    *columns = IMG_StrokeColumns{memory, nullptr, 0, 0};
}

void IMG_StrokeColumns_Free(IMG_StrokeColumns* columns)
{
    if (columns->runs != nullptr)
        MEM_Free(columns->memory, columns->runs);
    IMG_StrokeColumns_Init(columns, columns->memory);
}

bool IMG_StrokeColumns_Hold(const IMG_StrokeColumns* columns, double low, double high)
{
    // The first and the last pixel centre (x.5) in the range.
    const double first = std::ceil(low - 0.5) + 0.5;
    // The range 2.3 to 5.7 gives centres 2.5 and 5.5; 3.6 to 4.4 holds none, and the answer is
    // then false.
    const double last = std::floor(high - 0.5) + 0.5;
    if (!(first <= last))
        return false;
    // The last run that starts early enough.
    const double* runs = columns->runs;
    const double rounding = IMG_StrokeColumns_Rounding(std::max(std::fabs(first), std::fabs(last)));
    int32_t below = 0, above = columns->count;
    while (below < above) {
        const int32_t middle = (below + above) / 2;
        if (runs[2 * middle] + rounding <= first)
            below = middle + 1;
        else
            above = middle;
    }
    // Only this one run is tested, which relies on Add having joined overlapping runs. below = 0
    // means that none starts early enough.
    return below > 0 && last <= runs[2 * (below - 1) + 1] - rounding;
}

void IMG_StrokeColumns_Add(IMG_StrokeColumns* columns, double low, double high)
{
    const double overlap = 2 * IMG_StrokeColumns_Rounding(std::max(std::fabs(low), std::fabs(high)));
    if (!(low + overlap <= high))
        return;
    // Runs that overlap it by twice the rounding leave no centre between them unheld: they
    // become one. The runs lie apart but for less than that, so those it overlaps follow one
    // another, and the one made may reach further ones.
    double* runs = columns->runs;
    int32_t first = 0, end = 0;
    // Taking in a run can lower low and so bring an earlier run into reach, hence the repeat until
    // a pass changes nothing. Adding 5..25 to the runs 0..10 and 20..30 gives one run 0..30,
    // confirmed by a second pass.
    for (bool grown = true; grown;) {
        grown = false;
        first = 0;
        while (first < columns->count && runs[2 * first + 1] - overlap < low)
            ++first;
        end = first;
        while (end < columns->count && runs[2 * end] + overlap <= high) {
            grown = grown || runs[2 * end] < low || runs[2 * end + 1] > high;
            low = std::min(low, runs[2 * end]);
            high = std::max(high, runs[2 * end + 1]);
            ++end;
        }
    }
    // A new slot is needed only if no run was merged. At the limit or without memory the range is
    // dropped and the list stays as it was.
    if (first == end && columns->count == columns->capacity) {
        const int32_t capacity = columns->capacity == 0 ? 64 : 2 * columns->capacity;
        if (capacity > IMG_STROKE_COLUMN_RUNS)
            return;
        auto* more = static_cast<double*>(MEM_Alloc(columns->memory, uint32_t(2 * sizeof(double)) * uint32_t(capacity)));
        if (more == nullptr)
            return;
        if (runs != nullptr) {
            std::copy(runs, runs + 2 * columns->count, more);
            MEM_Free(columns->memory, runs);
        }
        columns->runs = runs = more;
        columns->capacity = capacity;
    }
    // Runs first..end-1 give way to one.
    const int32_t after = columns->count - end;
    if (end == first)
        std::copy_backward(runs + 2 * end, runs + 2 * columns->count, runs + 2 * (columns->count + 1));
    else
        std::copy(runs + 2 * end, runs + 2 * columns->count, runs + 2 * (first + 1));
    runs[2 * first] = low;
    runs[2 * first + 1] = high;
    columns->count = first + 1 + after;
}

// Every slot is passed on below; a slot added to the interface must be too.
static_assert(offsetof(PMI, context) == 35 * sizeof(void*));

void IMG_ColumnWatch_Begin(IMG_ColumnWatch* watch, PMI* real)
{
    // Also copies the plain fields as they are now; End reads page size and offset from real
    // instead.
    watch->pmi = *real;
    watch->real = real;
    watch->count = 0;
    passAll<&PMI::destroy, &PMI::startPage, &PMI::endPage, &PMI::renderPage, &PMI::setOffset, &PMI::setSolidColor,
            &PMI::setPattern, &PMI::setRop, &PMI::startDrawing, &PMI::endDrawing, &PMI::initClip, &PMI::offsetClip,
            &PMI::startClip, &PMI::endClip, &PMI::saveClip, &PMI::restoreClip, &PMI::fillColumn, &PMI::drawLine,
            &PMI::drawMask, &PMI::drawBitmap, &PMI::startImage, &PMI::endImage, &PMI::startEnlargedImage,
            &PMI::endEnlargedImage, &PMI::startFontDrawing, &PMI::endFontDrawing, &PMI::setLogFont, &PMI::drawText,
            &PMI::drawGlyphData, &PMI::startFontRegister, &PMI::endFontRegister, &PMI::getFontRegister>(watch);
    watch->pmi.fillSpan = real->fillSpan != nullptr ? passSpan : nullptr;
    watch->pmi.fillRect = real->fillRect != nullptr ? passRect : nullptr;
    watch->pmi.fillTrapezoid = real->fillTrapezoid != nullptr ? noteTrapezoid : nullptr;
}

void IMG_ColumnWatch_End(const IMG_ColumnWatch* watch, IMG_StrokeColumns* columns)
{
    const PMI* real = watch->real;
    if (watch->count <= 0 || real->pageWidth <= 0 || real->pageHeight <= 0)
        return;
    // The page's rows as the requests give them, before the offset; the interface clips to
    // rows 0..pageHeight after it.
    const int64_t top = -int64_t{real->offsetY};
    const int64_t bottom = int64_t{real->pageHeight} - real->offsetY;
    IMG_FillTrapezoid notes[IMG_COLUMN_WATCH_NOTES];
    std::copy(watch->notes, watch->notes + watch->count, notes);
    for (int32_t i = 1; i < watch->count; ++i) {
        for (int32_t j = i; j > 0 && notes[j].y0 < notes[j - 1].y0; --j)
            std::swap(notes[j], notes[j - 1]);
    }
    // reached is the last row covered so far without a gap from top on; the sort by y0 makes one
    // pass enough.
    int64_t reached = top - 1;
    double low = -1e300, high = 1e300;
    for (int32_t i = 0; i < watch->count && reached < bottom; ++i) {
        const IMG_FillTrapezoid& t = notes[i];
        if (t.y1 <= reached)
            continue;
        // A row that no trapezoid covers rules out every column, so nothing is added.
        if (t.y0 > reached + 1)
            return;
        // Its edges on the page's rows lie between where they are on the first and on the
        // last; the interface moves them to its first row in single precision.
        const double first = double(std::max<int64_t>(t.y0, top) - t.y0);
        const double last = double(std::min<int64_t>(t.y1, bottom) - t.y0);
        const double travel = last * (std::fabs(t.dx0) + std::fabs(t.dx1));
        // An edge is straight, so its extremes are at the first and last row. With x0 = 5, dx0 =
        // 0.5, x1 = 50 and dx1 = -1 over rows 0 to 10 the range is about 10 to 40; the 1e-6 terms
        // pull both ends inward.
        low = std::max({low, t.x0 + first * t.dx0 + 1e-6 * travel, t.x0 + last * t.dx0 + 1e-6 * travel});
        high = std::min({high, t.x1 + first * t.dx1 - 1e-6 * travel, t.x1 + last * t.dx1 - 1e-6 * travel});
        reached = t.y1;
    }
    // Notes that ran out above the bottom row add nothing, and Add turns away a range whose low
    // lies above its high.
    if (reached >= bottom)
        IMG_StrokeColumns_Add(columns, low, high);
}
