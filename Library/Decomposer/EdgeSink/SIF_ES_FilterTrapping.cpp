/*
 * Corrects the colour of black pixels at edges by looking at a small window of rows kept in a
 * ring. An incoming row is expanded to flat four-byte pixels and its runs are flagged; when a row
 * is due for output, the flagged runs are computed pixel by pixel, the row is rebuilt as runs and
 * it goes to the next stage. The start of a page chooses between this path and plain forwarding
 * and reads the host's table, so it has to come before the rows. The flags made during expansion
 * decide how much work the row costs on output.
 */
#include "SIF_ES_FilterTrapping.h"

#include <cstring>

#include "SIF_FilterTable.h"

namespace {

constexpr const char* modulePath = ".\\src\\SIF_ES_FilterTrapping";
constexpr int32_t filterId = 0x3001;
constexpr int32_t trapTable = 1;
constexpr int32_t pixelBytes = 4;
// Two pixels are half of the larger window, 5 / 2, so a window centred on pixel 0 reads zeros at
// offsets -2 and -1 instead of memory before the row.
constexpr int32_t leftPixels = 2;  // zero pixels before pixel 0 of an expanded row
constexpr int32_t rightPixels = 4; // and after its last
constexpr uint32_t flagInk = 1;
constexpr uint32_t flagCandidate = 2;

SIF_TrapFilter* asTrap(EsEncoder* e)
{
    return reinterpret_cast<SIF_TrapFilter*>(e);
}

uint32_t word32(const uint8_t* p)
{
    // Built lowest byte first from single bytes, so neither the host's byte order nor the table's
    // alignment matters: 0x34, 0x12, 0, 0 gives 0x1234.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

size_t expandedBytes(int32_t width)
{
    return size_t(leftPixels + width + rightPixels) * pixelBytes;
}

// One colour run whose four bytes are 0.
bool blankRow(const EsLineNode& node)
{
    if (node.runCount != 1 || (node.runs[0].attr & ES_RUN_IMAGE) != 0)
        return false;
    const uint8_t* c = node.runs[0].colour;
    return (c[0] | c[1] | c[2] | c[3]) == 0;
}

uint32_t pixelFlags(const uint8_t* p, int32_t blackHigh)
{
    uint32_t flags = (p[0] | p[1] | p[2] | p[3]) != 0 ? flagInk : 0;
    if (p[0] >= blackHigh)
        flags |= flagCandidate;
    return flags;
}

void expand(EsEncoder* e, int32_t slot)
{
    SIF_TrapFilter* t = asTrap(e);
    EsLineNode& node = t->ring.nodes[slot];
    if (blankRow(node)) {
        // The slot's expanded bytes are left as they were, possibly from an earlier row. Flags of
        // 0 are what marks the row as blank, so its buffer must not be taken for pixels.
        t->ring.flags[slot] = 0;
        return;
    }
    uint8_t* row = t->ring.expanded[slot] + leftPixels * pixelBytes;
    const int32_t blackHigh = t->params.blackHigh;
    uint32_t rowFlags = 0;
    for (int32_t i = 0; i < node.runCount; ++i) {
        EsRun& run = node.runs[i];
        const int32_t length = run.x1 - run.x0 + 1;
        uint8_t* to = row + int64_t(run.x0) * pixelBytes;
        uint32_t flags = 0;
        if ((run.attr & ES_RUN_IMAGE) != 0) {
            std::memcpy(to, run.image, size_t(length) * pixelBytes);
            // Flags are only ever added, so the scan of an image run can stop once both are set.
            for (int32_t x = 0; x < length && flags != (flagInk | flagCandidate); ++x)
                flags |= pixelFlags(run.image + int64_t(x) * pixelBytes, blackHigh);
        } else {
            ES_FillPixels(to, run.colour, pixelBytes, length);
            flags = pixelFlags(run.colour, blackHigh);
        }
        // The flags replace the top byte of attr, which puts them at SIF_TRAP_ANY_INK and
        // SIF_TRAP_CANDIDATE: flags 3 become 0x03000000. emitRow masks that byte off again before
        // the row leaves.
        run.attr = (run.attr & 0x00FFFFFFu) | flags << 24;
        rowFlags |= flags;
    }
    t->ring.flags[slot] = rowFlags;
}

// Builds the output runs in one of three ways: a blank row, a plain copy when no pixel can be
// trapped, or a run-by-run rebuild. In the last case processRow must already have written the
// pixels of the candidate runs to out->pixels, because this method just points at them.
void emitRow(SIF_TrapFilter* t, int32_t j, EsLineNode* out)
{
    const EsLineNode& node = t->ring.nodes[j];
    const uint32_t flags = t->ring.flags[j];
    if (flags == 0) {
        SIF_EmitBlankRow(out, t->row.width);
        return;
    }
    if ((flags & flagCandidate) == 0) {
        ES_CopyLineNode(&node, out, pixelBytes);
        for (int32_t i = 0; i < out->runCount; ++i)
            out->runs[i].attr &= 0x00FFFFBFu;
        return;
    }
    bool images = false, colours = false;
    for (int32_t i = 0; i < node.runCount; ++i) {
        const EsRun& run = node.runs[i];
        EsRun& o = out->runs[i];
        o = EsRun{};
        o.x0 = run.x0;
        o.x1 = run.x1;
        uint8_t* pixels = out->pixels + int64_t(run.x0) * pixelBytes;
        if ((run.attr & SIF_TRAP_CANDIDATE) != 0) {
            // Trapping can give neighbouring pixels different colours, so a candidate run leaves
            // as an image run even if it came in as a single colour.
            o.attr = (run.attr & ES_RUN_CLASS_MASK) | ES_RUN_IMAGE;
            o.image = pixels;
        } else {
            o.attr = run.attr & 0x00FFFFBFu;
            if ((run.attr & ES_RUN_IMAGE) != 0) {
                o.image = pixels;
                std::memcpy(pixels, run.image, size_t(run.x1 - run.x0 + 1) * pixelBytes);
            } else {
                std::memcpy(o.colour, run.colour, sizeof o.colour);
            }
        }
        if ((o.attr & ES_RUN_IMAGE) != 0)
            images = true;
        else
            colours = true;
    }
    out->runCount = node.runCount;
    // Judged from the output runs, since candidates have turned from colour to image: a row of one
    // black colour run leaves as ES_IMAGE_FULL.
    out->imageKind = images ? (colours ? ES_IMAGE_MIXED : ES_IMAGE_FULL) : ES_IMAGE_NONE;
}

int32_t processRow(EsEncoder* e)
{
    SIF_TrapFilter* t = asTrap(e);
    SifRowFilter* f = &t->row;
    SifRing* ring = &t->ring;
    const int32_t j = ring->outputSlot;
    EsLineNode* out = SIF_RowEmptyNode(f);
    if (out == nullptr)
        return -1;
    // Rows without a candidate skip the window altogether. For the others, rows[] runs from the
    // top row to the bottom one and points at pixel 0, past the left padding; with window 3 and
    // output slot 0 the slots asked for are -1, 0 and 1, which is why the index is wrapped.
    if ((ring->flags[j] & flagCandidate) != 0) {
        const int32_t window = t->params.window;
        const int32_t h = window / 2;
        const uint8_t* rows[SIF_RING_MAX];
        for (int32_t r = -h; r <= h; ++r)
            rows[r + h] = SIF_RingWindowRow(ring, SIF_RingWrap(ring, j + r)) + leftPixels * pixelBytes;
        const EsLineNode& node = ring->nodes[j];
        for (int32_t i = 0; i < node.runCount; ++i) {
            const EsRun& run = node.runs[i];
            if ((run.attr & SIF_TRAP_CANDIDATE) == 0)
                continue;
            for (int32_t x = run.x0; x <= run.x1; ++x) {
                const int64_t at = int64_t(x) * pixelBytes;
                const uint8_t* centred[SIF_RING_MAX];
                // SIF_TrapPixel reads at offsets from the centre column, so the row pointers are
                // moved to pixel x first.
                for (int32_t r = 0; r < window; ++r)
                    centred[r] = rows[r] + at;
                SIF_TrapPixel(&t->params, centred, out->pixels + at);
            }
        }
    }
    emitRow(t, j, out);
    // The ring moves on before the next stage is called, so a failure there does not make the same
    // row come out twice.
    SIF_RingAdvanceOutput(ring);
    return f->next->EncodeLine(f->next, out);
}

int32_t encodeLine(EsEncoder* e, EsLineNode* node)
{
    return SIF_RingEncodeLine(e, &asTrap(e)->ring, node, expand, processRow);
}

int32_t passLine(EsEncoder* e, EsLineNode* node)
{
    SifRowFilter* f = SIF_AsRowFilter(e);
    ++f->rowsReceived;
    return f->next->EncodeLine(f->next, node);
}

int32_t passBuffer(EsEncoder* e, EsPlaneBuffer* buffer)
{
    SifRowFilter* f = SIF_AsRowFilter(e);
    ++f->rowsReceived;
    return f->next->EncodeBuffer(f->next, buffer);
}

// A page shorter than half the window is trapped like any other, with blank rows around it,
// so no row leaves with pixels that were never computed.
int32_t endPage(EsEncoder* e)
{
    return SIF_RingEndPage(e, &asTrap(e)->ring, processRow);
}

int32_t startPage(EsEncoder* e, int32_t width, int32_t height, const EsPixelFormat* format)
{
    SIF_TrapFilter* t = asTrap(e);
    SifRowFilter* f = &t->row;
    if (SIF_RowStartPage(f, width, height) != 0)
        return -1;
    // Only four-byte colour pixels are trapped: other pages pass through.
    if (f->selected != 0 || SIF_RowComponents(f) != pixelBytes) {
        // A forwarded page uses no ring, so EndPage has to be replaced along with the row calls;
        // the ring's own end would work on state that this page did not set up.
        e->EncodeLine = passLine;
        e->EncodeBuffer = passBuffer;
        e->EndPage = ES_ForwardEndPage;
        return f->next->StartPage(f->next, width, height, format);
    }
    // The table is read before the ring is started because the ring needs half the window height:
    // 1 for window 3, 2 for window 5. Without a table the page fails.
    if (!SIF_ReadTrapParams(static_cast<const uint8_t*>(SIF_GetFilterTable(trapTable, f->session, filterId)),
                            &t->params))
        return -1;
    if (!SIF_RingStart(f, &t->ring, SIF_TRAP_RING, t->params.window / 2, expandedBytes(width)))
        return -1;
    if (f->inputFormat == ES_FORMAT_RUNS)
        e->EncodeLine = encodeLine;
    e->EndPage = endPage;
    return f->next->StartPage(f->next, width, height, format);
}

// Component i of the window positions outside the centre row and column that reach the
// minimum, averaged; 0 when none does.
int32_t average(const uint8_t* const* rows, int32_t window, int32_t i, int32_t minimum)
{
    const int32_t h = window / 2;
    int32_t sum = 0, count = 0;
    for (int32_t r = 0; r < window; ++r) {
        // Leaving out the centre row and column keeps the four corner blocks: 4 of 9 positions for
        // window 3, 16 of 25 for window 5. The division cuts, so 10 and 13 average to 11.
        if (r == h)
            continue;
        for (int32_t dx = -h; dx <= h; ++dx) {
            if (dx == 0)
                continue;
            const int32_t v = rows[r][dx * pixelBytes + i];
            if (v >= minimum) {
                sum += v;
                ++count;
            }
        }
    }
    return count > 0 ? sum / count : 0;
}

}

bool SIF_ReadTrapParams(const uint8_t* table, SifTrapParams* params)
{
    if (table == nullptr)
        return false;
    const uint32_t flags = word32(table + 4);
    params->richBlack = (flags >> 1) & 1;
    // Bit 1 switches rich black on and bit 2 picks the window: flags of 6 give rich black with
    // window 5.
    params->window = (flags & 4) != 0 ? 5 : 3;
    params->blackHigh = table[8];
    params->blackLow = table[9];
    params->colourLow = table[10];
    params->colourHigh = table[11];
    params->averageMin = table[12];
    // Ten bits allow up to 1023, while four components add up to 1020 at most, so a value of 1020
    // or more limits nothing.
    params->inkLimit = word32(table + 16) & 0x3FF;
    params->richBlackLimit[0] = params->richBlackValue[0] = 0;
    for (int32_t i = 1; i <= 3; ++i) {
        // The table holds the components in descending order: limits 1, 2 and 3 come from bytes
        // 22, 21 and 20, values 1, 2 and 3 from bytes 26, 25 and 24. Byte 26 is the last one read,
        // so the table needs at least 27 bytes.
        params->richBlackLimit[i] = table[23 - i];
        params->richBlackValue[i] = table[27 - i];
    }
    params->richBlackMin = table[23];
    return true;
}

void SIF_TrapPixel(const SifTrapParams* params, const uint8_t* const* rows, uint8_t* out)
{
    const int32_t window = params->window;
    const int32_t h = window / 2;
    const uint8_t* p = rows[h];
    // Copied first, so that the early returns below leave the pixel as it was. Black is not
    // written again after this.
    std::memcpy(out, p, pixelBytes);
    bool edge = false;
    if (p[0] >= params->blackHigh)
        for (int32_t r = 0; r < window && !edge; ++r)
            for (int32_t dx = -h; dx <= h; ++dx)
                if (rows[r][dx * pixelBytes] <= params->blackLow) {
                    // The break leaves just the inner loop; the test of edge in the outer loop
                    // ends the search.
                    edge = true;
                    break;
                }
    if (!edge) {
        if (params->richBlack != 0 && p[0] >= params->richBlackMin && p[3] <= params->richBlackLimit[3] &&
            p[2] <= params->richBlackLimit[2] && p[1] <= params->richBlackLimit[1])
            for (int32_t i = 3; i >= 1; --i)
                out[i] = uint8_t(params->richBlackValue[i]);
        return;
    }
    uint32_t n[4] = {p[0], p[1], p[2], p[3]};
    bool filled = false;
    for (int32_t i = 3; i >= 1; --i) {
        // A component already above colourLow keeps its own value, though it still counts towards
        // the ink limit below.
        if (p[i] > params->colourLow)
            continue;
        bool supply = false;
        for (int32_t r = 0; r < window && !supply; ++r)
            for (int32_t dx = -h; dx <= h; ++dx)
                if (rows[r][dx * pixelBytes + i] >= params->colourHigh) {
                    supply = true;
                    break;
                }
        if (supply) {
            // The supplying pixel may lie in the centre row or column, which the average leaves
            // out, so the result can be 0 even though a supply was found.
            n[i] = uint32_t(average(rows, window, i, params->averageMin));
            filled = true;
        }
    }
    if (!filled)
        return;
    const uint32_t colour = n[1] + n[2] + n[3];
    const uint32_t limit = params->inkLimit;
    if (n[0] + colour <= limit) {
        for (int32_t i = 1; i <= 3; ++i)
            out[i] = uint8_t(n[i]);
        return;
    }
    // A limit below the black leaves no room for colour.
    const uint32_t room = limit > n[0] ? limit - n[0] : 0;
    // Colours are cut in proportion. With black 200, colours 60, 40 and 0 and a limit of 250,
    // colour is 100 and room is 50, which gives 30, 20 and 0. The division rounds down, so the
    // colours do not exceed the room, and the test avoids dividing by 0 when black alone is over
    // the limit.
    for (int32_t i = 3; i >= 1; --i)
        out[i] = colour > 0 ? uint8_t(room * n[i] / colour) : 0;
}

EsEncoder* SIF_CreateTrapFilter(int32_t parameter, int32_t inputFormat, int32_t, const EsPixelFormat* format1,
                                int32_t, const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                                HB_HostContext* context)
{
    SifRowFilter* f = SIF_CreateRowFilter(sizeof(SIF_TrapFilter), modulePath, 131, parameter, inputFormat, format1,
                                          format2, next, pool, context);
    if (f == nullptr)
        return nullptr;
    SIF_SetTrapOps(&f->ops);
    return &f->ops;
}

void SIF_SetTrapOps(EsEncoder* e)
{
    SIF_SetRowFilterOps(e);
    e->StartPage = startPage;
}
