// The span collector of a span-mode row: objects insert their x ranges front-most first, each
// pixel keeps the first span that claims it, and the row leaves as runs sorted by x.
#pragma once
#include <cstdint>
#include <cstring>

#include "EdgeSink/ES_LineNode.h"

struct MEM_Manager;

// The attribute and colour (or pointer) of the pieces of a scattered row.
struct RndSpanSource {
    uint32_t attr;
    uint64_t value;
};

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
    // A range over the whole row claims every pixel left: its run fills the gaps in Finish. A
    // row whose ranges have claimed every pixel is filled too, with no gaps left to fill (open
    // counts down to it in the store; a scattered row reads its claimed bits).
    int32_t filled;
    EsRun fill;
    EsRun* out;           // the run array being filled
    // Ranges in no order move the gap across ever more spans. Once a row has moved more than
    // a 64th of its width, it goes on scattered: each span lies at its x0 in pieces (its end
    // and what it paints, small enough for a row of them to stay in the nearest cache), and a
    // bit a pixel says what is claimed, so a range finds its unclaimed stretches a word of
    // pixels at a time. Finish reads the pieces in x order by their start bits. While every
    // claim comes from a few solid sources (a page of lines in a colour or two), no pieces are
    // laid: the sources' bits alone give the runs.
    int32_t moved;
    int32_t scattered;
    uint32_t* pieces;     // maxWidth: a piece's x1, and its source << 16; made when a row first needs them
    RndSpanSource* sources;  // maxWidth: each claims a pixel at least
    int32_t sourceCount;
    // At least the pixels no range has claimed yet, while the row is kept in the store: ranges
    // laid by the inline insertion are not counted (a count there slowed rows of glyphs and
    // patterns by a twentieth), so such a row is seen taken whole once it goes scattered (a
    // scattered row reads its claimed bits).
    int32_t open;
    // While every claim comes from at most four solid sources, each but the first has a bit
    // map of what it claimed (owned, three of maxWidth bits) and no pieces are laid.
    uint64_t* owned;
    int32_t few;
    int32_t lastSource;   // the source claimed last, while few
    uint64_t* claimed;    // a bit for each claimed x
    uint64_t* starts;     // a bit for each x where a piece starts, so Finish skips the gaps
    int32_t lastWord;     // the row's last word of bits, and its bits within the row
    uint64_t lastBits;
    uint64_t* wholeWords; // a bit for each word of claimed bits a range took whole between its ends
    int32_t fullTo;       // the words of claimed bits before this one are full
};

[[nodiscard]] RndSpanList* RND_SpanList_Create(MEM_Manager* memory, int32_t maxWidth, int32_t maxHeight);
void RND_SpanList_Destroy(RndSpanList* list);
int32_t RND_SpanList_StartPage(RndSpanList* list, int32_t width, int32_t height);
int32_t RND_SpanList_EndPage(RndSpanList* list);

void RND_SpanList_Begin(RndSpanList* list, EsRun* runs);
// Appends the parts of [x0, x1] no earlier span covers. value is the run's eight colour bytes
// or its pointer. The caller keeps x0 <= x1 within the page.
void RND_SpanList_InsertElsewhere(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1);

// A span's attribute and ends as the run's first word.
inline uint64_t RND_SpanHead(uint32_t attr, int32_t x0, int32_t x1)
{
    return attr | uint64_t{static_cast<uint16_t>(x0)} << 32 | uint64_t{static_cast<uint16_t>(x1)} << 48;
}

// Two whole words: the run is read back as words.
inline void RND_SpanList_Lay(EsRun& run, uint64_t head, uint64_t value)
{
    std::memcpy(&run, &head, sizeof head);
    std::memcpy(run.colour, &value, sizeof value);
}

// Whether a range over the whole row, or the ranges together, have taken every pixel, so that
// nothing inserted from now on shows. Ranges that together take a row are not always seen at
// once: false may still mean a row taken whole.
inline bool RND_SpanList_Full(const RndSpanList* list)
{
    return list->filled != 0;
}

// Whether every pixel of [x0, x1] is taken already (a row filled by a whole-row range, or a
// scattered row's claimed bits), so that nothing inserted there can show. A row kept in the
// store answers false.
bool RND_SpanList_AllClaimed(const RndSpanList* list, int32_t x0, int32_t x1);

// The first pixel of [x, x1] not taken yet, x1 + 1 when none is left. A row kept in the store
// does not say: x.
int32_t RND_SpanList_NextOpenAfter(const RndSpanList* list, int32_t x, int32_t x1);
inline int32_t RND_SpanList_NextOpen(const RndSpanList* list, int32_t x, int32_t x1)
{
    if (list->filled != 0)
        return x1 + 1;
    if (list->scattered == 0 || (list->claimed[x >> 6] >> (x & 63) & 1) == 0)
        return x;
    return RND_SpanList_NextOpenAfter(list, x, x1);
}

// The same for a scattered row.
void RND_SpanList_InsertScattered(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1);

// The same; a range that fits the gap where it is (objects in x order) is laid without a call.
inline void RND_SpanList_Insert(RndSpanList* list, uint64_t value, uint32_t attr, int32_t x0, int32_t x1)
{
    if (list->scattered != 0) {
        RND_SpanList_InsertScattered(list, value, attr, x0, x1);
        return;
    }
    EsRun* store = list->store;
    if (list->filled != 0 || store[list->leftEnd - 1].x1 >= x0 || store[list->rightStart].x0 <= x1 ||
        (x0 == 0 && x1 == list->width - 1)) {
        RND_SpanList_InsertElsewhere(list, value, attr, x0, x1);
        return;
    }
    EsRun& run = x0 <= list->lastEnd ? store[--list->rightStart] : store[list->leftEnd++];
    RND_SpanList_Lay(run, RND_SpanHead(attr, x0, x1), value);
    list->lastEnd = x1;
}

// Puts the spans into the run array in x order, merging neighbouring solid runs of equal attribute and
// colour, and readies the list for the next row. Returns the number of runs.
int32_t RND_SpanList_Finish(RndSpanList* list);
