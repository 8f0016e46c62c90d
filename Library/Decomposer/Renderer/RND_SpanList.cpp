#include "RND_SpanList.h"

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
    list->store = static_cast<EsRun*>(MEM_Alloc(memory, static_cast<uint32_t>(maxWidth) * sizeof(EsRun)));
    if (list->store == nullptr) {
        RND_SpanList_Destroy(list);
        return nullptr;
    }
    RND_SpanList_Begin(list, nullptr);
    return list;
}

void RND_SpanList_Destroy(RndSpanList* list)
{
    if (list == nullptr)
        return;
    MEM_Manager* memory = list->memory;
    MEM_Free(memory, list->store);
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
}

static void SetSpan(EsRun& run, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    run.attr = attr;
    run.x0 = static_cast<int16_t>(x0);
    run.x1 = static_cast<int16_t>(x1);
    std::memcpy(run.colour, &value, sizeof value);
}

void RND_SpanList_Insert(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    if (list->filled != 0)
        return;
    if (x0 == 0 && x1 == list->width - 1) {
        // Whatever is left is this range's; Finish lays it into the gaps.
        SetSpan(list->fill, value, attr, x0, x1);
        list->filled = 1;
        return;
    }
    EsRun* store = list->store;
    const int32_t end = list->maxWidth;
    int32_t left = list->leftEnd;
    int32_t right = list->rightStart;
    // The gap goes where x0 falls: spans that end before x0 on its left, the others on its right.
    if (left > 0 && store[left - 1].x1 >= x0) {
        int32_t k = left - 1;
        while (k > 0 && store[k - 1].x1 >= x0)
            --k;
        // The parts may overlap: copy from the top down.
        for (int32_t i = left - 1; i >= k; --i)
            store[--right] = store[i];
        left = k;
    } else {
        while (right < end && store[right].x1 < x0)
            store[left++] = store[right++];
    }
    if (right == end || store[right].x0 > x1) {
        SetSpan(x0 <= list->lastEnd ? store[--right] : store[left++], value, attr, x0, x1);
    } else {
        // The uncovered stretches before each span the range meets, and after the last.
        // Every stretch claims a pixel, so a row never holds more spans than the store.
        int32_t x = x0;
        while (x <= x1) {
            if (right == end || store[right].x0 > x1) {
                SetSpan(store[left++], value, attr, x, x1);
                break;
            }
            if (store[right].x0 > x)
                SetSpan(store[left++], value, attr, x, store[right].x0 - 1);
            x = store[right].x1 + 1;
            store[left++] = store[right++];
        }
    }
    list->leftEnd = left;
    list->rightStart = right;
    list->lastEnd = x1;
}

static bool Absorbs(const EsRun& run, const EsRun& next)
{
    if ((run.attr & ES_RUN_IMAGE) != 0 || run.attr != next.attr || next.x0 != run.x1 + 1)
        return false;
    return std::memcmp(run.colour, next.colour, 4) == 0;
}

namespace {

// Lays the runs of a row out in x order; with a fill, the gaps before each span take it.
struct RunWriter {
    EsRun* out;
    const EsRun* fill;  // null without one
    int32_t runs;
    int32_t next;       // the first pixel not yet laid

    void put(const EsRun& span)
    {
        if (runs > 0 && Absorbs(out[runs - 1], span))
            out[runs - 1].x1 = span.x1;
        else
            out[runs++] = span;
    }
    void fillTo(int32_t x)
    {
        if (fill == nullptr || next >= x)
            return;
        EsRun gap = *fill;
        gap.x0 = static_cast<int16_t>(next);
        gap.x1 = static_cast<int16_t>(x - 1);
        put(gap);
    }
    void spans(const EsRun* from, const EsRun* to)
    {
        for (const EsRun* span = from; span != to; ++span) {
            fillTo(span->x0);
            put(*span);
            next = span->x1 + 1;
        }
    }
};

}  // namespace

int32_t RND_SpanList_Finish(RndSpanList* list)
{
    RunWriter writer{list->out, list->filled != 0 ? &list->fill : nullptr, 0, 0};
    const EsRun* store = list->store;
    writer.spans(store, store + list->leftEnd);
    writer.spans(store + list->rightStart, store + list->maxWidth);
    writer.fillTo(list->width);
    RND_SpanList_Begin(list, list->out);
    return writer.runs;
}
