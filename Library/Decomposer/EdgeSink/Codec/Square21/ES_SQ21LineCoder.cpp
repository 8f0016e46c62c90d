/*
 * Sets up, rewinds and ends the state that the header's inline token and bit writers work on.
 * ES_SQ21SetPixelType has to come first, because it clears the whole record and sets the geometry
 * from which ES_SQ21InitCoder sizes the work areas. For a new line, ES_SQ21SelectRows picks the
 * rows by the parity of the line counter, and the step it returns goes into ES_SQ21SetOffsets.
 * Functions that write bits load the writer into a local and store it back before they return.
 */
#include "ES_SQ21LineCoder.h"

#include <cstring>

#include "Imager/HBS_HostContext.h"

namespace {

int32_t areaBytes(const Sq21LineCoder* c)
{
    // Two rows of width + gap pixels: 1000 pixels of 4 bytes take 4 * 1140 * 2 = 9120 bytes.
    return c->coderBytes * (c->width + SQ21_ROW_GAP) * 2;
}

// The fields a line re-coding starts again from, which coder and snapshot name alike.
template <class To, class From>
void copyResumable(To& to, const From& from)
{
    to.p0 = from.p0;
    // Bytes already written are not saved: going back to an earlier length makes the next bytes
    // overwrite them.
    to.output = from.output;
    to.outputLength = from.outputLength;
    to.accumulator = from.accumulator;
    to.bitCount = from.bitCount;
    std::memcpy(to.entries, from.entries, sizeof to.entries);
    // These pointers lead into the entries of the coder that was saved, so a snapshot must go back
    // into that same record.
    std::memcpy(to.order, from.order, sizeof to.order);
    std::memcpy(to.feedback, from.feedback, sizeof to.feedback);
    to.lines = from.lines;
    to.pendingRun = from.pendingRun;
    to.pendingSymbol = from.pendingSymbol;
    to.runFlag = from.runFlag;
    to.selector = from.selector;
}

void resetOrder(Sq21LineCoder* c)
{
    for (int32_t k = 0; k < SQ21_PREDICTORS; ++k) {
        c->entries[k].kind = k;
        c->order[k] = &c->entries[k];
        if (c->inverseOrder != nullptr)
            c->inverseOrder[k] = k;
    }
}

}

int32_t ES_SQ21SetPixelType(Sq21LineCoder* c, int32_t width, int32_t height, int32_t pixelType)
{
    *c = Sq21LineCoder{};
    c->width = width;
    c->height = height;
    c->pixelType = pixelType;
    switch (pixelType) {
    case SQ21_GREY:
        c->sourceBytes = c->coderBytes = 1;
        c->fill = 0;
        return 0;
    case SQ21_FOUR:
    case SQ21_RGB_ATTRIBUTE:
    case SQ21_ATTRIBUTE_RGB:
        c->sourceShift = 0;
        break;
    case SQ21_RGB_LOW:
        c->sourceShift = -1;
        break;
    case SQ21_RGB_HIGH:
        c->sourceShift = +1;
        break;
    default:
        return -1;
    }
    c->sourceBytes = c->coderBytes = 4;
    c->fill = 255;
    return 0;
}

int32_t ES_SQ21InitCoder(Sq21LineCoder* c, HB_HostContext* session, uint8_t* output, int32_t p0, int32_t p1,
                         int32_t inverseOrder[SQ21_PREDICTORS], int32_t mode)
{
    if (mode < 0 || mode > 3)
        return -1;
    c->p0 = p0;
    c->p1 = p1;
    c->output = output;
    if (mode != 0) {
        uint32_t bytes = uint32_t(areaBytes(c));
        c->areaA = static_cast<uint8_t*>(HBS_Alloc(session, bytes));
        // The second area is tried only after the first succeeds, so a null areaB stands for
        // either failure.
        c->areaB = c->areaA != nullptr ? static_cast<uint8_t*>(HBS_Alloc(session, bytes)) : nullptr;
        if (c->areaB == nullptr) {
            ES_SQ21FreeCoder(c, session);
            return -1;
        }
        std::memset(c->areaA, c->fill, bytes);
        std::memset(c->areaB, 0, bytes);
    }
    c->outputLength = 0;
    c->inverseOrder = inverseOrder;
    resetOrder(c);
    c->accumulator = c->bitCount = 0;
    c->lines = 0;
    c->pendingRun = c->pendingSymbol = 0;
    c->runFlag = 0;
    c->selector = 0;
    return 0;
}

void ES_SQ21FreeCoder(Sq21LineCoder* c, HB_HostContext* session)
{
    for (uint8_t** area : {&c->areaA, &c->areaB}) {
        if (*area != nullptr)
            HBS_Free(session, *area);
        *area = nullptr;
    }
}

void ES_SQ21FlushCoder(Sq21LineCoder* c)
{
    Sq21Bits b = ES_SQ21LoadBits(c);
    if (c->pendingRun != 0) {
        ES_SQ21WritePending(c, b);
        // ES_SQ21WritePending leaves the count as it is, so it is cleared here.
        c->pendingRun = 0;
    }
    ES_SQ21Put(b, es_sq21_tables::symbols[size_t(c->selector)][SQ21_ESCAPE]);
    ES_SQ21Put(b, 0b111, 3);
    // With 3 bits waiting, 8 - 3 = 5 one-bits complete the byte; with none, nothing is added.
    if (b.count != 0)
        ES_SQ21Put(b, (1u << (8 - b.count)) - 1, 8 - b.count);
    ES_SQ21StoreBits(c, b);
}

void ES_SQ21SaveCoder(const Sq21LineCoder* c, Sq21CoderSnapshot* s)
{
    copyResumable(*s, *c);
    for (int32_t k = 0; k < SQ21_PREDICTORS; ++k)
        s->inverseOrder[k] = c->inverseOrder != nullptr ? c->inverseOrder[k] : k;
}

void ES_SQ21RestoreCoder(Sq21LineCoder* c, const Sq21CoderSnapshot* s)
{
    copyResumable(*c, *s);
    if (c->inverseOrder != nullptr)
        std::memcpy(c->inverseOrder, s->inverseOrder, sizeof s->inverseOrder);
}

void ES_SQ21UpdateSelector(Sq21LineCoder* c, int32_t score)
{
    if (score >= -8 && score <= 8)
        return;
    int32_t wanted = score > 0 ? 0 : 1;
    if (wanted == c->selector)
        return;
    Sq21Bits b = ES_SQ21LoadBits(c);
    // The switch is announced in the old map, by the escape and a 0 bit where the end marker has
    // 111. A run still pending goes out later in the new map.
    ES_SQ21Put(b, es_sq21_tables::symbols[size_t(c->selector)][SQ21_ESCAPE]);
    ES_SQ21Put(b, 0, 1);
    ES_SQ21StoreBits(c, b);
    c->selector = wanted;
}

int32_t ES_SQ21SelectRows(Sq21LineCoder* c)
{
    const int32_t stride = c->width + SQ21_ROW_GAP;
    const int32_t b = c->coderBytes;
    int32_t current = c->lines & 1;
    // Even lines use row 0 with row 1 as the row above, odd lines the reverse: at width 1000, s is
    // 1140, then -1140.
    int32_t s = current == 0 ? stride : -stride;
    if (c->areaA != nullptr) {
        uint8_t* row0 = c->areaA + SQ21_ROW_LEAD * b;
        c->currentRow = row0 + (current == 0 ? 0 : stride * b);
        c->previousRow = c->currentRow + s * b;
    }
    if (c->areaB != nullptr) {
        auto* row0 = reinterpret_cast<int8_t*>(c->areaB) + SQ21_ROW_LEAD * b;
        c->currentErrors = row0 + (current == 0 ? 0 : stride * b);
        c->previousErrors = c->currentErrors + s * b;
    }
    return s;
}

void ES_SQ21SetOffsets(Sq21LineCoder* c, int32_t s)
{
    // Entries are indexed by kind and only the order pointers move, so new offsets leave the
    // recency order as it was.
    c->entries[0].offset = -1;
    c->entries[1].offset = s;
    c->entries[2].offset = s - 1;
    c->entries[3].offset = s + 1;
    c->entries[4].offset = c->p1 == 1 ? s + 2 : -c->p1;
    c->feedback[0] = -1;
    c->feedback[1] = s;
    c->feedback[2] = s + 1;
    c->feedback[3] = s + 3;
}
