// The ring of rows that the windowed row filters (trapping, edge enhancement) keep: ring nodes
// and expanded rows in the filter's page block, each row leaving once the rows below it that
// its window needs have come, and the last ones at the page end with blank rows below them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "SIF_RowFilter.h"

constexpr int32_t SIF_RING_MAX = 5;

struct SifRing {
    int32_t size; // slots
    int32_t lag;  // rows taken before the first leaves: half the window height
    int32_t writeSlot;
    int32_t rowsTaken;
    int32_t outputSlot;
    int32_t rowsOutput;
    uint32_t flags[SIF_RING_MAX]; // 0: a blank row, which windows read as the zero row
    EsLineNode nodes[SIF_RING_MAX];
    uint8_t* expanded[SIF_RING_MAX + 1]; // one per slot, then the zero row
};

// What the filter does with the row just copied into a slot (expand it, set its flags), and
// how it processes and hands on the row at the output slot (advancing it).
using SifRingExpand = void (*)(EsEncoder* filter, int32_t slot);
using SifRingProcess = int32_t (*)(EsEncoder* filter);

// Takes the page block for a ring of size slots: per slot width runs and width x b pixel bytes,
// then size + 1 expanded rows of expandedBytes, all zero; counters and flags cleared. False
// when the HB pool cannot supply it.
bool SIF_RingStart(SifRowFilter* f, SifRing* ring, int32_t size, int32_t lag, size_t expandedBytes);
void SIF_RingClear(SifRing* ring);

inline int32_t SIF_RingWrap(const SifRing* ring, int32_t slot)
{
    return slot < 0 ? slot + ring->size : slot >= ring->size ? slot - ring->size : slot;
}

// The row of slot s as a window reads it: its expanded row, or the zero row when blank.
inline const uint8_t* SIF_RingWindowRow(const SifRing* ring, int32_t s)
{
    return ring->flags[s] != 0 ? ring->expanded[s] : ring->expanded[ring->size];
}

// The filter's EncodeLine: the row enters the ring and, from the lag on, the row at the output
// slot leaves. Rows past the page height are dropped.
int32_t SIF_RingEncodeLine(EsEncoder* e, SifRing* ring, EsLineNode* node, SifRingExpand expand,
                           SifRingProcess process);
// The filter's EndPage: after the page's rows the pending rows leave with blank rows below; the
// block is given back and the page below ended in every case.
int32_t SIF_RingEndPage(EsEncoder* e, SifRing* ring, SifRingProcess process);
// Marks the output slot done: one more row out, the slot moves on.
void SIF_RingAdvanceOutput(SifRing* ring);
// A row of one colour run of colour 0 over the width.
void SIF_EmitBlankRow(EsLineNode* out, int32_t width);
