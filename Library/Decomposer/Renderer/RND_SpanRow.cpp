#include "RND_SpanRow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "RND_DLObject.h"
#include "RND_DLRasterSupport.h"
#include "RND_DLRenderer.h"
#include "RND_Painters.h"
#include "RND_Report.h"
#include "RND_SpanList.h"

static const char kUnit[] = "Library/Decomposer/Renderer/RND_SpanRow.cpp";

static uint64_t ColourValue(const uint8_t* colour, uint32_t mask)
{
    uint32_t value;
    std::memcpy(&value, colour, sizeof value);
    return value & mask;
}

static PmRaster* SourceOf(const PmDlObject* object)
{
    PmRaster* raster;
    std::memcpy(&raster, object->source, sizeof raster);
    return raster;
}

static int32_t Wrap(int32_t value, int32_t size)
{
    const int32_t m = value % size;
    return m < 0 ? m + size : m;
}

int32_t RND_DLRenderer_PatternSpans(RndDLRenderer* r, const PmPatternRaster* pattern, int32_t row, int32_t x0,
                                    int32_t x1, uint32_t objectClass)
{
    const int32_t w = pattern->head.width;
    const int32_t h = pattern->head.height;
    if (w == 0 || h == 0 || pattern->pixels == nullptr) {
        RND_ERROR(r->memory);
        return 1;
    }
    const uint8_t kind = pattern->head.pixelKind;
    if (kind != 0 && kind != 1) {
        // 32-bit patterns reach only pixel rows; here they paint nothing.
        RND_ERROR(r->memory);
        return 0;
    }
    // Objects come front-most first: behind a stretch taken whole, a pattern shows nowhere and
    // need not be walked a stretch of its tile at a time.
    if (RND_SpanList_AllClaimed(r->spans, x0, x1))
        return 0;
    const uint64_t set = ColourValue(pattern->foreground, 0xFFFFFFFF);
    const uint64_t unset = ColourValue(pattern->background, 0xFFFFFFFF);
    const uint8_t* line = pattern->pixels + static_cast<size_t>(Wrap(row - pattern->head.y, h)) * static_cast<size_t>(w);
    int32_t phase = Wrap(x0 - pattern->head.x, w);
    int32_t x = x0;
    // Where the objects in front took the row the walk goes on from the next pixel left open.
    // A range over the whole row is walked whole: as one span it fills the row.
    const bool skipTaken = x0 > 0 || x1 < r->width - 1;
    while (x <= x1) {
        if (skipTaken) {
            const int32_t open = RND_SpanList_NextOpen(r->spans, x, x1);
            if (open > x1)
                break;
            if (open != x) {
                phase = (phase + (open - x)) % w;
                x = open;
            }
        }
        const bool isSet = line[phase] == 0xFF;
        const int32_t start = x;
        do {
            ++x;
            if (++phase == w)
                phase = 0;
        } while (x <= x1 && (line[phase] == 0xFF) == isSet);
        if (isSet)
            RND_SpanList_Insert(r->spans, set, objectClass, start, x - 1);
        else if (kind == 1)
            RND_SpanList_Insert(r->spans, unset, objectClass, start, x - 1);
    }
    return 0;
}

// Puts the pixels of every image run of a finished span row into the node's pixel row at the
// run's x, marking runs whose pixels repeat the row above.
static int32_t FetchImageRuns(RndDLRenderer* r, int32_t row, EsLineNode* node, bool ropLoop)
{
    RndPainter fetch = RND_PaintImage32;
    int32_t bytes = 4;
    if (!ropLoop) {
        const EsPixelFormat& f = r->format;
        bytes = f.components;
        if (bytes == 1)
            fetch = RND_PaintImage8;
        else if (bytes != 4 || (f.colourSpace != 2 && f.colourSpace != 3 && f.colourSpace != 4)) {
            RND_ERROR(r->memory);
            return 1;
        }
    }
    r->repeatDetection = r->fallback != 0 ? 0 : 1;
    for (int32_t i = 0; i < node->runCount; ++i) {
        EsRun& run = node->runs[i];
        if ((run.attr & ES_RUN_IMAGE) == 0)
            continue;
        auto* image = reinterpret_cast<PmImageRaster*>(run.image);
        if (fetch(r, reinterpret_cast<uintptr_t>(image), row, run.x0, run.x1, node->pixels, -1) != 0)
            return 1;
        if (image->head.reserved != 0) {
            run.attr |= ES_RUN_SAME_AS_ABOVE;
            image->head.reserved = 0;
        }
        run.image = node->pixels + static_cast<size_t>(run.x0) * static_cast<size_t>(bytes);
    }
    return 0;
}

void RND_DLRenderer_EndRepeat(RndDLRenderer* r)
{
    r->repeatCount = -1;
    const int32_t steps = r->repeatSteps;
    r->repeatSteps = 0;
    if (steps == 0)
        return;
    // Every object is a rectangle with at least this many rows left: only their counters move,
    // and those that reach their end leave the list as their own step would have taken them.
    PmDlObject* previous = nullptr;
    for (PmDlObject *object = r->active, *next = nullptr; object != nullptr; object = next) {
        next = object->next;
        object->a = static_cast<uint16_t>(object->a + steps);
        if (object->a < object->b)
            previous = object;
        else if (previous != nullptr)
            previous->next = next;
        else
            r->active = next;
    }
}

EsRun* RND_RepeatRunsPlace(EsRun* base, int32_t most, const EsRun* to, int32_t count)
{
    constexpr uintptr_t kPage = 4096;
    const auto at = reinterpret_cast<uintptr_t>(base);
    const uintptr_t shift = ((reinterpret_cast<uintptr_t>(to) + kPage / 2 - at) % kPage) / sizeof(EsRun);
    return shift + static_cast<uintptr_t>(count) <= static_cast<uintptr_t>(most) ? base + shift : base;
}

// The row above's runs again. Its objects, all solid rectangles, paint the same until the
// first of them has painted its last row.
static void RepeatRow(RndDLRenderer* r, EsLineNode* node)
{
    node->imageKind = ES_IMAGE_NONE;
    node->runCount = r->repeatCount;
    std::memcpy(node->runs, r->repeatRuns, static_cast<size_t>(r->repeatCount) * sizeof(EsRun));
    ++r->repeatSteps;
    if (--r->repeatLeft == 0)
        RND_DLRenderer_EndRepeat(r);
}

// Links object after previous, or first in the active list. Records are only 4-byte aligned:
// links are set through the records themselves.
static void LinkAfter(RndDLRenderer* r, PmDlObject* previous, PmDlObject* object)
{
    if (previous != nullptr)
        previous->next = object;
    else
        r->active = object;
}

// Steps the objects of a parked stretch by the rows they missed before row and links those
// still running after *last, the last of them into *last. 0, or 1 on a broken object.
static int32_t CatchUp(RndDLRenderer* r, const RndParked& stretch, int32_t row, PmDlObject** last, int32_t* kept)
{
    const int32_t owed = row - stretch.row;
    for (PmDlObject *object = stretch.head, *next = nullptr; object != nullptr; object = next) {
        next = object->next;
        bool finished = false;
        if (RND_SkipObject(object, owed, &finished) != 0) {
            LinkAfter(r, *last, nullptr);
            return 1;
        }
        if (!finished) {
            LinkAfter(r, *last, object);
            *last = object;
            ++*kept;
        }
    }
    LinkAfter(r, *last, nullptr);
    return 0;
}

// The rows an object has left from its next step on, at most most; -1 for a broken one.
static int32_t RowsLeft(const PmDlObject* object, int32_t most)
{
    if (RND_ObjectKind(object) == PM_KIND_SPAN_LIST)
        return RND_PathRowsLeft(object, most);
    return std::max(1, object->b - object->a);
}

// Parks the objects from tail on, which missed every row from row on, noting the rows those
// with a raster still run. 0, or 1 on a broken object.
[[gnu::noinline, gnu::cold]] static int32_t Park(RndDLRenderer* r, PmDlObject* tail, int32_t row)
{
    int32_t imageEnd = r->imageEnd;
    int32_t size = 0;
    PmDlObject* last = tail;
    for (PmDlObject* object = tail; object != nullptr; object = object->next) {
        last = object;
        ++size;
        if ((object->word & PM_OBJECT_RASTER) == 0 || imageEnd >= r->height)
            continue;
        const int32_t rows = RowsLeft(object, r->height - row);
        if (rows < 0)
            return 1;
        imageEnd = std::max(imageEnd, row + rows);
    }
    r->imageEnd = imageEnd;
    r->parked[r->parkedCount++] = RndParked{tail, last, row, size};
    while (r->parkedCount >= 2) {
        RndParked& behind = r->parked[r->parkedCount - 2];
        const RndParked& front = r->parked[r->parkedCount - 1];
        if (behind.size > 2 * front.size && r->parkedCount < RND_PARKED_MOST)
            break;
        PmDlObject* joined = front.last;
        int32_t kept = 0;
        if (CatchUp(r, behind, front.row, &joined, &kept) != 0)
            return 1;
        behind = RndParked{front.head, joined, front.row, front.size + kept};
        --r->parkedCount;
    }
    return 0;
}

// Steps the active objects by a row, front-most first, painting through paintFor(object), and
// unlinks those that finish. Once the row is taken whole the rest are parked; when it is not
// taken whole by the end of the list, the parked stretches take the rows they missed and go on
// behind it, front-most first. 0, or 1 on a broken object or a failed paint.
template <class PaintFor>
static int32_t StepParking(RndDLRenderer* r, int32_t row, PaintFor&& paintFor, int32_t* finishedCount)
{
    const RndSpanList* list = r->spans;
    PmDlObject* previous = nullptr;
    PmDlObject* object = r->active;
    for (;;) {
        for (PmDlObject* next = nullptr; object != nullptr; object = next) {
            next = object->next;
            bool finished = false;
            // A paint of its own type: the plain walk's step stays its only caller, inlined there.
            auto paint = paintFor(object);
            if (RND_StepObject(object, [&](int32_t x0, int32_t x1) { return paint(x0, x1); }, &finished) != 0)
                return 1;
            if (!finished) {
                previous = object;
            } else {
                LinkAfter(r, previous, next);
                ++*finishedCount;
            }
            if (RND_SpanList_Full(list) && next != nullptr) [[unlikely]] {
                LinkAfter(r, previous, nullptr);
                r->filledAbove = 1;
                return Park(r, next, row);
            }
        }
        const bool full = RND_SpanList_Full(list);
        if (r->parkedCount == 0 || full) {
            r->filledAbove = full ? 1 : 0;
            return 0;
        }
        // The row shows through: the front-most stretch comes back, to be stepped on it.
        PmDlObject* last = previous;
        int32_t kept = 0;
        if (CatchUp(r, r->parked[--r->parkedCount], row, &last, &kept) != 0)
            return 1;
        object = previous != nullptr ? previous->next : r->active;
    }
}

// Rows are taken whole in stretches: until the row above was, with nothing parked, the plain
// walk steps every object without asking after each whether the row is full.
template <class PaintFor>
static int32_t StepActive(RndDLRenderer* r, int32_t row, PaintFor&& paintFor, int32_t* finishedCount)
{
    if (r->parkedCount != 0 || r->filledAbove != 0) [[unlikely]]
        return StepParking(r, row, paintFor, finishedCount);
    if (RND_StepList(&r->active, paintFor, finishedCount) != 0)
        return 1;
    r->filledAbove = RND_SpanList_Full(r->spans) && r->parkRows != 0 ? 1 : 0;
    return 0;
}

int32_t RND_DLRenderer_UnparkStretches(RndDLRenderer* r, int32_t row, const PmDlObject* fresh, bool pixelRow)
{
    // A span row takes back the stretches holding objects newer than its oldest start (starts
    // come newest first: the last goes furthest back), front-most first; those behind it stay
    // parked. A pixel row takes back every stretch.
    uint32_t oldest = 0;
    if (!pixelRow) {
        const PmDlObject* last = fresh;
        while (last != nullptr && last->next != nullptr)
            last = last->next;
        if (last == nullptr)
            return 0;
        oldest = RND_ObjectNumber(last);
    }
    auto comesBack = [&] {
        return r->parkedCount > 0 && (pixelRow || RND_ObjectNumber(r->parked[r->parkedCount - 1].head) > oldest);
    };
    if (!comesBack())
        return 0;
    PmDlObject* last = r->active;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    while (comesBack()) {
        int32_t kept = 0;
        if (CatchUp(r, r->parked[--r->parkedCount], row, &last, &kept) != 0) {
            r->parkedCount = 0;
            RND_ERROR(r->memory);
            return 1;
        }
    }
    return 0;
}

int32_t RND_DLRenderer_RenderRow(RndDLRenderer* r, int32_t row, EsLineNode* node, int32_t backgroundChoice)
{
    if (r->repeatCount >= 0 && r->repeatBackground == backgroundChoice) {
        RepeatRow(r, node);
        return 0;
    }
    RND_DLRenderer_EndRepeat(r);
    RndSpanList* list = r->spans;
    RND_SpanList_Begin(list, node->runs);
    node->imageKind = ES_IMAGE_NONE;
    // The raster-operation loop inserts list colours, whose code byte is no colour.
    const bool ropLoop = r->variant == RND_VARIANT_ROP || r->variant == RND_VARIANT_ROP_CONVERT;
    const uint32_t solidMask = ropLoop ? r->dlColourMask : 0xFFFFFFFF;
    const int32_t width = r->width;

    bool rectanglesOnly = true;
    auto paintFor = [&](PmDlObject* object) {
        const uint32_t objectClass = object->word & ES_RUN_CLASS_MASK;
        rectanglesOnly = rectanglesOnly && RND_ObjectKind(object) == PM_KIND_RECTANGLE;
        const PmPatternRaster* pattern = nullptr;
        uint64_t value = 0;
        uint32_t attr = objectClass;
        if ((object->word & PM_OBJECT_RASTER) != 0) {
            node->imageKind = ES_IMAGE_MIXED;
            PmRaster* raster = SourceOf(object);
            if (raster->rasterKind == PM_RASTER_PATTERN) {
                pattern = reinterpret_cast<const PmPatternRaster*>(raster);
            } else {
                value = reinterpret_cast<uintptr_t>(raster);
                attr |= ES_RUN_IMAGE;
            }
        } else {
            value = ColourValue(object->source, solidMask);
        }
        return [=](int32_t x0, int32_t x1) {
            if (x0 < 0 || x1 < x0 || x1 >= width)
                return false;
            if (pattern != nullptr)
                return RND_DLRenderer_PatternSpans(r, pattern, row, x0, x1, objectClass) == 0;
            RND_SpanList_Insert(list, value, attr, x0, x1);
            return true;
        };
    };
    int32_t finished = 0;
    if (StepActive(r, row, paintFor, &finished) != 0) {
        RND_ERROR(r->memory);
        return 1;
    }
    if (row < r->imageEnd)
        node->imageKind = ES_IMAGE_MIXED;
    RND_SpanList_Insert(list, ColourValue(r->backgroundRuns[backgroundChoice].colour, 0xFFFFFFFF),
                        ES_RUN_BACKGROUND, 0, width - 1);
    node->runCount = RND_SpanList_Finish(list);
    if (node->imageKind != ES_IMAGE_NONE)
        return FetchImageRuns(r, row, node, ropLoop);
    // Solid rectangles all (no raster: the image kind stays none), none ended: the next row
    // paints the same, unless an object starts there.
    if (rectanglesOnly && finished == 0 && r->active != nullptr && r->repeatRows != 0) {
        // The rows the objects all still paint; the one with fewest left ends the repeat.
        int32_t left = INT32_MAX;
        for (const PmDlObject* object = r->active; object != nullptr; object = object->next)
            left = std::min(left, object->b - object->a);
        r->repeatRuns = RND_RepeatRunsPlace(r->repeatBase, r->maxWidth, node->runs, node->runCount);
        std::memcpy(r->repeatRuns, node->runs, static_cast<size_t>(node->runCount) * sizeof(EsRun));
        r->repeatCount = node->runCount;
        r->repeatBackground = backgroundChoice;
        r->repeatLeft = left;
        r->repeatSteps = 0;
    }
    return 0;
}
