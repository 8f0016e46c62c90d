// The span collector of a span-mode row: objects insert their x ranges front-most first, each
// pixel keeps the first span that claims it, and the row leaves as runs sorted by x.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"

struct MEM_Manager;

struct RndCoverNode {
    RndCoverNode* next;
    uint16_t x0;
    uint16_t x1;  // inclusive
};

struct RndSpanList {
    MEM_Manager* memory;
    int32_t width;
    int32_t height;
    int32_t maxWidth;
    // Covered intervals of the row: sorted, disjoint, never touching.
    RndCoverNode* covered;
    // The covered node the last insertion ended after: objects often come in x order, so the
    // next one starts its walk there instead of at the head.
    RndCoverNode* finger;
    RndCoverNode* store;  // 2 x maxWidth nodes
    RndCoverNode* freeNodes;
    int32_t nextFree;
    EsRun* spans;         // maxWidth spans in insertion order
    int32_t spanCount;
    int32_t* spanAt;      // maxWidth: the index of the span that starts at each x, set by Finish
    EsRun* out;           // the run array being filled
};

[[nodiscard]] RndSpanList* RND_SpanList_Create(MEM_Manager* memory, int32_t maxWidth, int32_t maxHeight);
void RND_SpanList_Destroy(RndSpanList* list);
int32_t RND_SpanList_StartPage(RndSpanList* list, int32_t width, int32_t height);
int32_t RND_SpanList_EndPage(RndSpanList* list);

void RND_SpanList_Begin(RndSpanList* list, EsRun* runs);
// Appends the parts of [x0, x1] no earlier span covers. value is the run's eight colour bytes
// or its pointer. The caller keeps x0 <= x1 within the page.
void RND_SpanList_Insert(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1);
// Puts the spans into the run array in x order, merging neighbouring solid runs of equal attribute and
// colour, and readies the list for the next row. Returns the number of runs.
int32_t RND_SpanList_Finish(RndSpanList* list);
