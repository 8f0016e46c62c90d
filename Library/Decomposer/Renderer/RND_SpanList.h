// The span collector of a span-mode row: objects insert their x ranges front-most first, each
// pixel keeps the first span that claims it, and the row leaves as runs sorted by x.
#pragma once
#include <cstdint>
#include <cstring>

#include "EdgeSink/ES_LineNode.h"

struct MEM_Manager;

struct RndSpanList {
    MEM_Manager* memory;
    int32_t width;
    int32_t height;
    int32_t maxWidth;
    // The row's spans, disjoint and sorted by x, in store[0, leftEnd) and store[rightStart,
    // maxWidth) with the free gap between. An insertion first moves the gap to where its range
    // starts, so objects that come in x order (either way) move nothing: a range that fits the
    // gap goes behind the left part, or in front of the right part when it lies left of the
    // range inserted last.
    // store[-1] and store[maxWidth] are bounds no range passes: x1 -1 and x0 0x7FFF.
    EsRun* store;         // maxWidth spans
    int32_t leftEnd;
    int32_t rightStart;
    int32_t lastEnd;      // x1 of the range inserted last, -1 for none
    // A range over the whole row claims every pixel left: its run fills the gaps in Finish.
    int32_t filled;
    EsRun fill;
    EsRun* out;           // the run array being filled
    // Ranges in no order move the gap across ever more spans. Once a row has moved more than
    // a quarter of its width, it goes on scattered: each span lies at its x0 in pieces and
    // unclaimed[x] leads to the first unclaimed pixel at or after x, so the row costs its
    // width and its ranges. Finish lays the pieces back into the store in x order.
    int32_t moved;
    int32_t scattered;
    EsRun* pieces;        // maxWidth spans, made when a row first needs them
    int32_t* unclaimed;   // maxWidth + 1
    uint64_t* starts;     // a bit for each x where a piece starts, so Finish skips the gaps
};

[[nodiscard]] RndSpanList* RND_SpanList_Create(MEM_Manager* memory, int32_t maxWidth, int32_t maxHeight);
void RND_SpanList_Destroy(RndSpanList* list);
int32_t RND_SpanList_StartPage(RndSpanList* list, int32_t width, int32_t height);
int32_t RND_SpanList_EndPage(RndSpanList* list);

void RND_SpanList_Begin(RndSpanList* list, EsRun* runs);
// Appends the parts of [x0, x1] no earlier span covers. value is the run's eight colour bytes
// or its pointer. The caller keeps x0 <= x1 within the page.
void RND_SpanList_InsertElsewhere(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1);

// The same; a range that fits the gap where it is (objects in x order) is laid without a call.
inline void RND_SpanList_Insert(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    EsRun* store = list->store;
    if (list->filled != 0 || list->scattered != 0 || store[list->leftEnd - 1].x1 >= x0 || store[list->rightStart].x0 <= x1 ||
        (x0 == 0 && x1 == list->width - 1)) {
        RND_SpanList_InsertElsewhere(list, value, attr, x0, x1);
        return;
    }
    EsRun& run = x0 <= list->lastEnd ? store[--list->rightStart] : store[list->leftEnd++];
    // Two whole words: the run is read back as words.
    const uint64_t head = attr | uint64_t{static_cast<uint16_t>(x0)} << 32 | uint64_t{static_cast<uint16_t>(x1)} << 48;
    std::memcpy(&run, &head, sizeof head);
    std::memcpy(run.colour, &value, sizeof value);
    list->lastEnd = x1;
}

// Puts the spans into the run array in x order, merging neighbouring solid runs of equal attribute and
// colour, and readies the list for the next row. Returns the number of runs.
int32_t RND_SpanList_Finish(RndSpanList* list);
