#include "RND_SpanList.h"

#include <algorithm>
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
    const auto width = static_cast<uint32_t>(maxWidth);
    list->store = static_cast<RndCoverNode*>(MEM_Alloc(memory, 2 * width * sizeof(RndCoverNode)));
    list->spans = static_cast<EsRun*>(MEM_Alloc(memory, width * sizeof(EsRun)));
    list->spanAt = static_cast<int32_t*>(MEM_Alloc(memory, width * sizeof(int32_t)));
    if (list->store == nullptr || list->spans == nullptr || list->spanAt == nullptr) {
        RND_SpanList_Destroy(list);
        return nullptr;
    }
    return list;
}

void RND_SpanList_Destroy(RndSpanList* list)
{
    if (list == nullptr)
        return;
    MEM_Manager* memory = list->memory;
    MEM_Free(memory, list->spanAt);
    MEM_Free(memory, list->spans);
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
    list->spanCount = 0;
    list->covered = nullptr;
    list->finger = nullptr;
    list->freeNodes = nullptr;
    list->nextFree = 0;
}

static RndCoverNode* TakeNode(RndSpanList* list)
{
    if (RndCoverNode* node = list->freeNodes) {
        list->freeNodes = node->next;
        return node;
    }
    return &list->store[list->nextFree++];
}

static void AppendSpan(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    EsRun& run = list->spans[list->spanCount++];
    run.attr = attr;
    run.x0 = static_cast<int16_t>(x0);
    run.x1 = static_cast<int16_t>(x1);
    std::memcpy(run.colour, &value, sizeof value);
}

void RND_SpanList_Insert(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    RndCoverNode** link = &list->covered;
    RndCoverNode* previous = nullptr;
    // Every node up to the finger ends before x0 when the finger does: the walk from the head
    // would pass them all.
    if (RndCoverNode* finger = list->finger; finger != nullptr && finger->x1 < x0) {
        previous = finger;
        link = &finger->next;
    }
    int32_t x = x0;
    while (x <= x1) {
        RndCoverNode* node = *link;
        if (node != nullptr && node->x1 < x) {
            previous = node;
            link = &node->next;
            continue;
        }
        if (node != nullptr && node->x0 <= x) {
            x = node->x1 + 1;
            previous = node;
            link = &node->next;
            continue;
        }
        // [x, gapEnd] is not covered yet.
        const int32_t gapEnd = node != nullptr ? std::min(x1, node->x0 - 1) : x1;
        AppendSpan(list, value, attr, x, gapEnd);
        const bool joinsPrevious = previous != nullptr && previous->x1 + 1 == x;
        const bool joinsNext = node != nullptr && node->x0 == gapEnd + 1;
        if (joinsPrevious && joinsNext) {
            previous->x1 = node->x1;
            previous->next = node->next;
            node->next = list->freeNodes;
            list->freeNodes = node;
            link = &previous->next;
            x = previous->x1 + 1;
            continue;
        }
        if (joinsPrevious) {
            previous->x1 = static_cast<uint16_t>(gapEnd);
        } else if (joinsNext) {
            node->x0 = static_cast<uint16_t>(x);
        } else {
            RndCoverNode* fresh = TakeNode(list);
            fresh->x0 = static_cast<uint16_t>(x);
            fresh->x1 = static_cast<uint16_t>(gapEnd);
            fresh->next = node;
            *link = fresh;
            previous = fresh;
            link = &fresh->next;
        }
        x = gapEnd + 1;
    }
    // previous is live: a merge frees only the node after it.
    list->finger = previous;
}

static bool Absorbs(const EsRun& run, const EsRun& next)
{
    if ((run.attr & ES_RUN_IMAGE) != 0 || run.attr != next.attr || next.x0 != run.x1 + 1)
        return false;
    return std::memcmp(run.colour, next.colour, 4) == 0;
}

int32_t RND_SpanList_Finish(RndSpanList* list)
{
    const EsRun* spans = list->spans;
    const int32_t count = list->spanCount;
    int32_t* at = list->spanAt;
    for (int32_t i = 0; i < count; ++i)
        at[spans[i].x0] = i;
    // The covered intervals come in x order and the spans tile each of them, so walking them
    // span by span gives x order without a sort.
    int32_t runs = 0;
    for (const RndCoverNode* node = list->covered; node != nullptr; node = node->next)
        for (int32_t x = node->x0; x <= node->x1;) {
            const EsRun& span = spans[at[x]];
            if (runs > 0 && Absorbs(list->out[runs - 1], span))
                list->out[runs - 1].x1 = span.x1;
            else
                list->out[runs++] = span;
            x = span.x1 + 1;
        }
    list->covered = nullptr;
    list->finger = nullptr;
    list->freeNodes = nullptr;
    list->nextFree = 0;
    list->spanCount = 0;
    return runs;
}
