/*
 * Delays rows so that a filter can look at neighbours above and below the row it hands on.
 * SIF_RingStart carves one page block into slots, SIF_RingEncodeLine copies and expands each
 * arriving row, and SIF_RingEndPage drains what is left. The process callback has to call
 * SIF_RingAdvanceOutput, as nothing else here moves the output slot.
 */
#include "SIF_RowRing.h"

bool SIF_RingStart(SifRowFilter* f, SifRing* ring, int32_t size, int32_t lag, size_t expandedBytes)
{
    const size_t runs = size_t(f->width) * sizeof(EsRun);
    const size_t pixels = size_t(f->width) * size_t(SIF_RowComponents(f));
    // Run arrays come first, so each starts a multiple of sizeof(EsRun) into the block, whatever
    // odd length the byte rows behind them have.
    auto* p = static_cast<uint8_t*>(
        SIF_RowAllocBlock(f, size_t(size) * (runs + pixels) + size_t(size + 1) * expandedBytes));
    if (p == nullptr)
        return false;
    ring->size = size;
    ring->lag = lag;
    for (int32_t i = 0; i < size; ++i) {
        EsLineNode& node = ring->nodes[i];
        node = EsLineNode{};
        node.runs = node.runBase = reinterpret_cast<EsRun*>(p);
        p += runs;
    }
    for (int32_t i = 0; i < size; ++i) {
        ring->nodes[i].pixels = ring->nodes[i].pixelBase = p;
        p += pixels;
    }
    for (int32_t i = 0; i <= size; ++i) {
        ring->expanded[i] = p;
        p += expandedBytes;
    }
    SIF_RingClear(ring);
    return true;
}

void SIF_RingClear(SifRing* ring)
{
    ring->writeSlot = ring->rowsTaken = ring->outputSlot = ring->rowsOutput = 0;
    for (uint32_t& flags : ring->flags)
        flags = 0;
}

int32_t SIF_RingEncodeLine(EsEncoder* e, SifRing* ring, EsLineNode* node, SifRingExpand expand,
                           SifRingProcess process)
{
    SifRowFilter* f = SIF_AsRowFilter(e);
    // A surplus row is not counted as received, so the page end still finds the right row count.
    if (ring->rowsTaken == f->height) {
        node->runCount = 0;
        ES_PutLineNode(f->pool, node);
        return 0;
    }
    if (!SIF_RowRunsFit(node, f->width)) {
        SIF_RowTakeNode(f, node);
        return -1;
    }
    if (ring->writeSlot == ring->size)
        ring->writeSlot = 0;
    ES_CopyLineNode(node, &ring->nodes[ring->writeSlot], SIF_RowComponents(f));
    expand(e, ring->writeSlot);
    // With lag 1 and height 4, row 0 only enters, rows 1 to 3 release rows 0 to 2, and the page
    // end releases row 3. The counters move afterwards, so process sees writeSlot at the newest
    // row.
    const int32_t result = ring->rowsTaken >= ring->lag ? process(e) : 0;
    ++ring->writeSlot;
    ++ring->rowsTaken;
    SIF_RowTakeNode(f, node);
    return result;
}

int32_t SIF_RingEndPage(EsEncoder* e, SifRing* ring, SifRingProcess process)
{
    SifRowFilter* f = SIF_AsRowFilter(e);
    int32_t result = 0;
    if (f->rowsReceived == f->height && f->block != nullptr)
        for (int32_t n = ring->rowsTaken - ring->rowsOutput; n > 0 && result >= 0; --n) {
            ring->writeSlot = SIF_RingWrap(ring, ring->writeSlot);
            // A zero flag makes windows read this slot as the zero row instead of the old row left
            // in it.
            ring->flags[ring->writeSlot] = 0;
            result = process(e);
            ++ring->writeSlot;
        }
    SIF_RingClear(ring);
    if (result < 0) {
        SIF_RowFreeBlock(f);
        f->next->EndPage(f->next);
        return result;
    }
    return SIF_RowEndPage(e);
}

void SIF_RingAdvanceOutput(SifRing* ring)
{
    ++ring->rowsOutput;
    ring->outputSlot = SIF_RingWrap(ring, ring->outputSlot + 1);
}

void SIF_EmitBlankRow(EsLineNode* out, int32_t width)
{
    EsRun& run = out->runs[0];
    // x1 is inclusive: width 100 gives columns 0 to 99. For width 0 the run count is 0, so the run
    // is not used.
    run = EsRun{};
    run.x1 = int16_t(width - 1);
    out->runCount = width > 0 ? 1 : 0;
    out->imageKind = ES_IMAGE_NONE;
}
