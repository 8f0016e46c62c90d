#include "RND_SpanList.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "Imager/MEM_Manager.h"

RndSpanList* RND_SpanList_Create(MEM_Manager* memory, int32_t maxWidth, int32_t)
{
    if (memory == nullptr || maxWidth <= 0)
        return nullptr;
    auto* list = static_cast<RndSpanList*>(MEM_Alloc(memory, sizeof(RndSpanList)));
    if (list == nullptr)
        return nullptr;
    *list = RndSpanList{};
    list->memory = memory;
    list->maxWidth = maxWidth;
    auto* store = static_cast<EsRun*>(MEM_Alloc(memory, (static_cast<uint32_t>(maxWidth) + 2) * sizeof(EsRun)));
    if (store == nullptr) {
        RND_SpanList_Destroy(list);
        return nullptr;
    }
    list->store = store + 1;
    store[0] = EsRun{};
    store[0].x0 = -1;
    store[0].x1 = -1;
    store[maxWidth + 1] = EsRun{};
    store[maxWidth + 1].x0 = 0x7FFF;
    store[maxWidth + 1].x1 = 0x7FFF;
    RND_SpanList_Begin(list, nullptr);
    return list;
}

void RND_SpanList_Destroy(RndSpanList* list)
{
    if (list == nullptr)
        return;
    MEM_Manager* memory = list->memory;
    if (list->store != nullptr)
        MEM_Free(memory, list->store - 1);
    if (list->pieces != nullptr)
        MEM_Free(memory, list->pieces);
    if (list->unclaimed != nullptr)
        MEM_Free(memory, list->unclaimed);
    if (list->starts != nullptr)
        MEM_Free(memory, list->starts);
    MEM_Free(memory, list);
}

int32_t RND_SpanList_StartPage(RndSpanList* list, int32_t width, int32_t height)
{
    if (width <= 0 || width > list->maxWidth || height <= 0)
        return 1;
    list->width = width;
    list->height = height;
    return 0;
}

int32_t RND_SpanList_EndPage(RndSpanList*)
{
    return 0;
}

void RND_SpanList_Begin(RndSpanList* list, EsRun* runs)
{
    list->out = runs;
    list->leftEnd = 0;
    list->rightStart = list->maxWidth;
    list->lastEnd = -1;
    list->filled = 0;
    list->moved = 0;
    list->scattered = 0;
}

static void SetSpan(EsRun& run, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    run.attr = attr;
    run.x0 = static_cast<int16_t>(x0);
    run.x1 = static_cast<int16_t>(x1);
    std::memcpy(run.colour, &value, sizeof value);
}

namespace {

// A row may move width / this many spans before it goes on scattered: going scattered costs
// about a width's worth of plain stores, a moved span several times one.
constexpr int32_t kMoveBudgetDivisor = 4;

// The first unclaimed pixel at or after x (the width when none), halving the paths on the way.
int32_t FirstUnclaimed(int32_t* unclaimed, int32_t x)
{
    while (unclaimed[x] != x) {
        unclaimed[x] = unclaimed[unclaimed[x]];
        x = unclaimed[x];
    }
    return x;
}

uint32_t StartWords(int32_t width)
{
    return static_cast<uint32_t>(width + 63) / 64;
}

void MarkStart(RndSpanList* list, int32_t x)
{
    list->starts[x >> 6] |= uint64_t{1} << (x & 63);
}

void LayPiece(RndSpanList* list, const EsRun& run)
{
    list->pieces[run.x0] = run;
    MarkStart(list, run.x0);
    for (int32_t x = run.x0; x <= run.x1; ++x)
        list->unclaimed[x] = run.x1 + 1;
}

// The row's spans so far as pieces; false when there is no memory for them, and the row goes
// on in the store.
bool Scatter(RndSpanList* list)
{
    if (list->pieces == nullptr) {
        const auto width = static_cast<uint32_t>(list->maxWidth);
        list->pieces = static_cast<EsRun*>(MEM_Alloc(list->memory, width * sizeof(EsRun)));
        list->unclaimed = static_cast<int32_t*>(MEM_Alloc(list->memory, (width + 1) * sizeof(int32_t)));
        list->starts = static_cast<uint64_t*>(MEM_Alloc(list->memory, StartWords(list->maxWidth) * sizeof(uint64_t)));
        if (list->pieces == nullptr || list->unclaimed == nullptr || list->starts == nullptr) {
            MEM_Free(list->memory, list->pieces);
            MEM_Free(list->memory, list->unclaimed);
            MEM_Free(list->memory, list->starts);
            list->pieces = nullptr;
            list->unclaimed = nullptr;
            list->starts = nullptr;
            list->moved = INT32_MIN;  // not again this row
            return false;
        }
    }
    for (int32_t x = 0; x <= list->width; ++x)
        list->unclaimed[x] = x;
    std::memset(list->starts, 0, StartWords(list->width) * sizeof(uint64_t));
    const EsRun* store = list->store;
    for (int32_t i = 0; i < list->leftEnd; ++i)
        LayPiece(list, store[i]);
    for (int32_t i = list->rightStart; i < list->maxWidth; ++i)
        LayPiece(list, store[i]);
    list->scattered = 1;
    return true;
}

void InsertScattered(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    int32_t* unclaimed = list->unclaimed;
    for (int32_t x = FirstUnclaimed(unclaimed, x0); x <= x1; x = FirstUnclaimed(unclaimed, x)) {
        const int32_t start = x;
        while (x <= x1 && unclaimed[x] == x) {
            unclaimed[x] = x + 1;
            ++x;
        }
        SetSpan(list->pieces[start], value, attr, start, x - 1);
        MarkStart(list, start);
    }
}

// The pieces back into the store in x order, as the gap's left part.
void Gather(RndSpanList* list)
{
    int32_t count = 0;
    const uint32_t words = StartWords(list->width);
    for (uint32_t w = 0; w < words; ++w)
        for (uint64_t bits = list->starts[w]; bits != 0; bits &= bits - 1)
            list->store[count++] = list->pieces[w * 64 + static_cast<uint32_t>(std::countr_zero(bits))];
    list->leftEnd = count;
    list->rightStart = list->maxWidth;
}

}  // namespace

void RND_SpanList_InsertElsewhere(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    if (list->filled != 0)
        return;
    if (x0 == 0 && x1 == list->width - 1) {
        // Whatever is left is this range's; Finish lays it into the gaps.
        SetSpan(list->fill, value, attr, x0, x1);
        list->filled = 1;
        return;
    }
    if (list->scattered != 0 ||
        (list->moved > list->width / kMoveBudgetDivisor && Scatter(list))) {
        InsertScattered(list, value, attr, x0, x1);
        return;
    }
    EsRun* store = list->store;
    int32_t left = list->leftEnd;
    int32_t right = list->rightStart;
    // The gap goes where x0 falls: spans that end before x0 on its left, the others on its
    // right. The bounds at both ends stop the searches.
    if (store[left - 1].x1 >= x0) {
        int32_t k = left - 1;
        while (store[k - 1].x1 >= x0)
            --k;
        // The parts may overlap: copy from the top down.
        for (int32_t i = left - 1; i >= k; --i)
            store[--right] = store[i];
        list->moved += left - k;
        left = k;
    } else {
        const int32_t from = right;
        while (store[right].x1 < x0)
            store[left++] = store[right++];
        list->moved += right - from;
    }
    if (store[right].x0 > x1) {
        SetSpan(x0 <= list->lastEnd ? store[--right] : store[left++], value, attr, x0, x1);
    } else {
        // The uncovered stretches before each span the range meets, and after the last.
        // Every stretch claims a pixel, so a row never holds more spans than the store.
        int32_t x = x0;
        while (x <= x1) {
            if (store[right].x0 > x1) {
                SetSpan(store[left++], value, attr, x, x1);
                break;
            }
            if (store[right].x0 > x)
                SetSpan(store[left++], value, attr, x, store[right].x0 - 1);
            x = store[right].x1 + 1;
            store[left++] = store[right++];
            ++list->moved;
        }
    }
    list->leftEnd = left;
    list->rightStart = right;
    list->lastEnd = x1;
}

namespace {

// A run as two words, so that runs are built and compared in registers: a run put together
// field by field in memory and then copied whole stalls on every copy.
struct RunWords {
    uint64_t head;    // attr, x0 << 32, x1 << 48
    uint64_t colour;
};

static_assert(offsetof(EsRun, attr) == 0 && offsetof(EsRun, x0) == 4 && offsetof(EsRun, x1) == 6);

RunWords Load(const EsRun& run)
{
    RunWords w;
    std::memcpy(&w, &run, sizeof w);
    return w;
}

void Store(EsRun& run, uint64_t head, uint64_t colour)
{
    std::memcpy(&run, &head, sizeof head);
    std::memcpy(run.colour, &colour, sizeof colour);
}

int32_t StartOf(uint64_t head)
{
    return static_cast<int16_t>(head >> 32);
}

int32_t EndOf(uint64_t head)
{
    return static_cast<int16_t>(head >> 48);
}

uint64_t WithEnds(uint64_t head, int32_t x0, int32_t x1)
{
    return (head & 0xFFFFFFFFu) | uint64_t{static_cast<uint16_t>(x0)} << 32 | uint64_t{static_cast<uint16_t>(x1)} << 48;
}

// Lays the runs of a row out in x order; with a fill, the gaps before each span take it. The
// run being laid stays in hand until one comes that it cannot absorb: a solid run takes in the
// next when it starts right after it with the same attribute and colour.
struct RunWriter {
    EsRun* out;
    int32_t runs;
    int32_t started;  // 0 until the first run is in hand
    uint64_t lastHead;  // the run in hand
    uint64_t lastColour;
    RunWords fill;
    bool filled;
    int32_t next;     // the first pixel not yet laid

    void put(uint64_t head, uint64_t colour)
    {
        const auto attr = static_cast<uint32_t>(lastHead);
        if ((attr & ES_RUN_IMAGE) == 0 && attr == static_cast<uint32_t>(head) && StartOf(head) == EndOf(lastHead) + 1 &&
            static_cast<uint32_t>(lastColour) == static_cast<uint32_t>(colour)) {
            lastHead = WithEnds(lastHead, StartOf(lastHead), EndOf(head));
            return;
        }
        // Word by word: a whole-run copy of words just changed would stall. Before the first
        // run this writes a placeholder the first run overwrites.
        Store(out[runs], lastHead, lastColour);
        runs += started;
        started = 1;
        lastHead = head;
        lastColour = colour;
    }
    void fillTo(int32_t x)
    {
        if (filled && next < x)
            put(WithEnds(fill.head, next, x - 1), fill.colour);
    }
    void spans(const EsRun* from, const EsRun* to)
    {
        for (const EsRun* span = from; span != to; ++span) {
            const RunWords run = Load(*span);
            fillTo(StartOf(run.head));
            put(run.head, run.colour);
            next = EndOf(run.head) + 1;
        }
    }
    int32_t end()
    {
        if (started != 0)
            Store(out[runs++], lastHead, lastColour);
        return runs;
    }
};

}  // namespace

int32_t RND_SpanList_Finish(RndSpanList* list)
{
    // The placeholder in hand before the first run is an image run: it absorbs nothing.
    if (list->scattered != 0)
        Gather(list);
    RunWriter writer{list->out, 0, 0, ES_RUN_IMAGE, 0, Load(list->fill), list->filled != 0, 0};
    const EsRun* store = list->store;
    writer.spans(store, store + list->leftEnd);
    writer.spans(store + list->rightStart, store + list->maxWidth);
    writer.fillTo(list->width);
    RND_SpanList_Begin(list, list->out);
    return writer.end();
}
