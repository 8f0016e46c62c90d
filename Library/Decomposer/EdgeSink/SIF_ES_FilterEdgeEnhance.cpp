/*
 * Replaces pixels lying on edges or thin lines by values from a host table, judging each component
 * by its 3 x 3 neighbourhood. Incoming rows collect in a three-slot ring, where expand turns their
 * runs into plain pixels. The ring code calls processRow for a row when its neighbours are
 * available, and the page end drains what is still held. processRow rebuilds the row run by run in
 * a new node, marks changed runs as images and sends the node on. Page start must come first,
 * because it sets up the ring, reads the parameters and installs the line and page-end handlers.
 */
#include "SIF_ES_FilterEdgeEnhance.h"

#include <algorithm>
#include <cstring>

#include "SIF_FilterTable.h"

namespace {

constexpr const char* modulePath = ".\\src\\SIF_ES_FilterEdgeEnhance";
constexpr int32_t filterId = 0x3002;

SIF_EdgeEnhanceFilter* asEdge(EsEncoder* e)
{
    return reinterpret_cast<SIF_EdgeEnhanceFilter*>(e);
}

uint32_t word32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A line through the centre: its two other cells hold the centre value v, its six complement
// cells one value B, B at most the background maximum and v - B at least the contrast.
inline bool lineAt(int32_t v, int32_t a, int32_t b, int32_t o0, int32_t o1, int32_t o2, int32_t o3, int32_t o4,
                   int32_t o5, int32_t backgroundMax, int32_t contrast)
{
    // The comparison is exact: v = 200 with both line cells 200 and six cells of 10 passes for a
    // maximum of 50 and a contrast of 100, but a single cell of 11 among the six fails it.
    return a == v && b == v && o1 == o0 && o2 == o0 && o3 == o0 && o4 == o0 && o5 == o0 && o0 <= backgroundMax &&
           v - o0 >= contrast;
}

inline int32_t absolute(int32_t v)
{
    return v < 0 ? -v : v;
}

// One component's thresholds, copied out of the parameters so that the stores into the row
// (bytes, which may alias anything) do not make the compiler reload them for every pixel.
struct EdgeComponent {
    int32_t candidateMin, lightMax, gradientThreshold, lineBackgroundMax, lineContrast;
    bool gradientTest, lightOnly, lineTest;
    // Points at this component's byte of entry 0, so the replacement for v lies at 4 * v.
    const uint8_t* table; // stride 4
};

// One component of the pixels x0..x1 into out; the first pixel it changed, or x1 + 1.
template <int32_t B>
int32_t enhanceComponent(const EdgeComponent c, const uint8_t* above, const uint8_t* at, const uint8_t* below,
                         uint8_t* out, int32_t x0, int32_t x1, int32_t b)
{
    // A non-zero B makes the pixel step a compile-time constant in the loop; b counts only when B
    // is 0.
    const int32_t size = B != 0 ? B : b;
    int32_t first = x1 + 1;
    for (int32_t x = x0; x <= x1; ++x) {
        const int64_t i = int64_t(x) * size;
        const int32_t v = at[i];
        // Stored before any test, so out holds the complete run even where nothing is enhanced.
        // processRow relies on this for image runs that did not change.
        out[i] = uint8_t(v);
        // Values below the minimum are never altered, and their neighbours need not be read.
        if (v < c.candidateMin)
            continue;
        // Cells 1..9 of the 3 x 3 window row by row, 5 the centre v.
        const int32_t c1 = above[i - size], c2 = above[i], c3 = above[i + size];
        const int32_t c4 = at[i - size], c6 = at[i + size];
        const int32_t c7 = below[i - size], c8 = below[i], c9 = below[i + size];
        bool found = false;
        if (c.gradientTest) {
            bool test = true;
            if (c.lightOnly) {
                // The smallest of all nine cells decides, the centre included; one cell below
                // lightMax is enough to allow the gradient test.
                const int32_t least = std::min(std::min(std::min(c1, c2), std::min(c3, c4)),
                                               std::min(std::min(v, c6), std::min(std::min(c7, c8), c9)));
                test = least < c.lightMax;
            }
            if (test) {
                // Each gradient sets three cells on one side of the centre against the three
                // opposite: top and bottom, left and right, then the two diagonal corner groups. A
                // left column of 200 with zeros elsewhere gives g2 = 600 and g1 = 0. No gradient
                // exceeds 765, so a larger threshold never matches.
                const int32_t g1 = absolute((c1 + c2 + c3) - (c7 + c8 + c9));
                const int32_t g2 = absolute((c1 + c4 + c7) - (c3 + c6 + c9));
                const int32_t g3 = absolute((c1 + c2 + c4) - (c6 + c8 + c9));
                const int32_t g4 = absolute((c4 + c7 + c8) - (c2 + c3 + c6));
                found = std::max(std::max(g1, g2), std::max(g3, g4)) >= c.gradientThreshold;
            }
        }
        if (!found && c.lineTest) {
            const int32_t m = c.lineBackgroundMax, k = c.lineContrast;
            // The four calls try the horizontal, the vertical, the rising diagonal and the falling
            // diagonal. They run only where the gradient test has not already selected the pixel.
            found = lineAt(v, c4, c6, c1, c2, c3, c7, c8, c9, m, k) || lineAt(v, c2, c8, c1, c4, c7, c3, c6, c9, m, k) ||
                    lineAt(v, c3, c7, c1, c2, c4, c6, c8, c9, m, k) || lineAt(v, c1, c9, c4, c7, c8, c2, c3, c6, m, k);
        }
        if (found) {
            // The new value depends on v alone. The window is read from the input rows, so earlier
            // replacements do not affect later pixels.
            out[i] = c.table[4 * v];
            first = std::min(first, x);
        }
    }
    return first;
}

// The pixels of one run into out, component by component; true when one of them changed. B is
// the pixel size when known at compile time, 0 for b. The ink limit holds from the run's first
// changed pixel on.
template <int32_t B>
bool enhanceRun(const SifEdgeParams* params, const uint8_t* const window[3], const EsRun& run, uint8_t* out,
                int32_t b, bool inkLimit)
{
    const int32_t size = B != 0 ? B : b;
    int32_t first = run.x1 + 1;
    for (int32_t k = 0; k < size; ++k) {
        // Components past the fourth share the parameters of component 3.
        const int32_t p = k < 4 ? k : 3;
        const EdgeComponent c{params->candidateMin[p],      params->lightMax[p],     params->gradientThreshold[p],
                              params->lineBackgroundMax[p], params->lineContrast[p], params->gradientTest != 0,
                              params->lightOnly != 0,       params->lineTest != 0,   &params->table[0][p]};
        // first becomes the leftmost change over all components, because the ink limit and the
        // run's image mark concern whole pixels.
        first = std::min(first, enhanceComponent<B>(c, window[0] + k, window[1] + k, window[2] + k, out + k, run.x0,
                                                    run.x1, b));
    }
    // This has to wait until every component is written, since the limit needs the finished sum of
    // a pixel. Unchanged pixels to the right of the first change are limited too.
    if (inkLimit)
        for (int32_t x = first; x <= run.x1; ++x)
            SIF_ApplyInkLimit(out + int64_t(x) * size, params->inkLimit);
    return first <= run.x1;
}

size_t expandedBytes(const SifRowFilter* f)
{
    // One spare pixel on each side lets the window reach x - 1 and x + 1 at the row's ends. A
    // width of 100 with 4 components takes 408 bytes, pixel 0 starting at byte 4.
    return size_t(f->width + 2) * size_t(SIF_RowComponents(f));
}

bool blankRow(const EsLineNode* node, int32_t b)
{
    // Image runs count as not blank without looking at their bytes, even if all are zero. A node
    // without runs is blank.
    for (int32_t i = 0; i < node->runCount; ++i) {
        const EsRun& run = node->runs[i];
        if ((run.attr & ES_RUN_IMAGE) != 0)
            return false;
        for (int32_t k = 0; k < b; ++k)
            if (run.colour[k] != 0)
                return false;
    }
    return true;
}

void expand(EsEncoder* e, int32_t slot)
{
    SIF_EdgeEnhanceFilter* g = asEdge(e);
    const int32_t b = SIF_RowComponents(&g->row);
    const EsLineNode& node = g->ring.nodes[slot];
    // For a blank row only the flag is set; its pixels are not written to the slot's buffer.
    if (blankRow(&node, b)) {
        g->ring.flags[slot] = 0;
        return;
    }
    uint8_t* row = g->ring.expanded[slot] + b; // pixel 0
    for (int32_t i = 0; i < node.runCount; ++i) {
        const EsRun& run = node.runs[i];
        const int32_t length = run.x1 - run.x0 + 1;
        uint8_t* to = row + int64_t(run.x0) * b;
        if ((run.attr & ES_RUN_IMAGE) != 0)
            std::memcpy(to, run.image, size_t(length) * size_t(b));
        else
            ES_FillPixels(to, run.colour, b, length);
    }
    g->ring.flags[slot] = 1;
}

int32_t processRow(EsEncoder* e)
{
    SIF_EdgeEnhanceFilter* g = asEdge(e);
    SifRowFilter* f = &g->row;
    SifRing* ring = &g->ring;
    const int32_t b = SIF_RowComponents(f);
    const int32_t j = ring->outputSlot;
    EsLineNode* out = SIF_RowEmptyNode(f);
    if (out == nullptr)
        return -1;
    // A blank row goes out blank without any edge test, even if the rows around it carry pixels.
    if (ring->flags[j] == 0) {
        SIF_EmitBlankRow(out, f->width);
    } else {
        const uint8_t* window[3];
        for (int32_t r = -1; r <= 1; ++r)
            window[r + 1] = SIF_RingWindowRow(ring, SIF_RingWrap(ring, j + r)) + b;
        // The limit treats component 0 apart from the other three, so it is applied only to
        // four-byte pixels with plane selection 0.
        const bool inkLimit = f->selected == 0 && b == 4;
        const EsLineNode& node = ring->nodes[j];
        bool images = false, colours = false;
        for (int32_t i = 0; i < node.runCount; ++i) {
            const EsRun& run = node.runs[i];
            // The common pixel sizes 4 and 1 get loops with a fixed step; other sizes use the
            // general one.
            const bool mark = b == 4   ? enhanceRun<4>(&g->params, window, run, out->pixels, b, inkLimit)
                              : b == 1 ? enhanceRun<1>(&g->params, window, run, out->pixels, b, inkLimit)
                                       : enhanceRun<0>(&g->params, window, run, out->pixels, b, inkLimit);
            EsRun& o = out->runs[i];
            o = EsRun{};
            // A changed run no longer has a single colour, so it becomes an image and keeps only
            // its class. The same-as-above mark is dropped in either case: two equal input rows
            // can come out different when their neighbours differ.
            o.attr = (mark ? (run.attr & ES_RUN_CLASS_MASK) | ES_RUN_IMAGE : run.attr) & ~ES_RUN_SAME_AS_ABOVE;
            o.x0 = run.x0;
            o.x1 = run.x1;
            if ((o.attr & ES_RUN_IMAGE) != 0) {
                // The image points into the new node and not at the input's pixels, so the output
                // does not depend on the ring's node.
                o.image = out->pixels + int64_t(run.x0) * b;
                images = true;
            } else {
                std::memcpy(o.colour, run.colour, sizeof o.colour);
                colours = true;
            }
        }
        out->runCount = node.runCount;
        out->imageKind = images ? (colours ? ES_IMAGE_MIXED : ES_IMAGE_FULL) : ES_IMAGE_NONE;
    }
    // The ring moves on before the row is handed over, so an error from the next stage does not
    // leave the same row due again.
    SIF_RingAdvanceOutput(ring);
    return f->next->EncodeLine(f->next, out);
}

int32_t encodeLine(EsEncoder* e, EsLineNode* node)
{
    return SIF_RingEncodeLine(e, &asEdge(e)->ring, node, expand, processRow);
}

int32_t endPage(EsEncoder* e)
{
    // Output lags by one row, so the last row is still waiting when the lines stop.
    return SIF_RingEndPage(e, &asEdge(e)->ring, processRow);
}

int32_t startPage(EsEncoder* e, int32_t width, int32_t height, const EsPixelFormat* format)
{
    SIF_EdgeEnhanceFilter* g = asEdge(e);
    SifRowFilter* f = &g->row;
    if (SIF_RowStartPage(f, width, height) != 0)
        return -1;
    if (!SIF_RingStart(f, &g->ring, SIF_EDGE_RING, 1, expandedBytes(f)))
        return -1;
    // The ring's page block exists by now, so a missing table must release it before the page is
    // refused.
    if (!SIF_ReadEdgeParams(static_cast<const uint8_t*>(SIF_GetFilterTable(f->parameter, f->session, filterId)),
                            &g->params)) {
        SIF_RowFreeBlock(f);
        return -1;
    }
    if (f->inputFormat == ES_FORMAT_RUNS)
        e->EncodeLine = encodeLine;
    e->EndPage = endPage;
    return f->next->StartPage(f->next, width, height, format);
}

}

bool SIF_ReadEdgeParams(const uint8_t* table, SifEdgeParams* params)
{
    if (table == nullptr)
        return false;
    const uint32_t flags = word32(table + 4);
    params->gradientTest = (flags >> 7) & 1;
    params->lightOnly = (flags >> 6) & 1;
    params->lineTest = (flags >> 5) & 1;
    for (int32_t k = 0; k < 4; ++k) {
        const uint8_t* c = table + 8 + 8 * k;
        params->lineBackgroundMax[k] = c[0];
        params->lightMax[k] = c[1];
        params->candidateMin[k] = c[2];
        // The threshold is the low ten bits of the word at c + 4; the contrast is the third byte
        // of that same word.
        params->gradientThreshold[k] = int32_t(word32(c + 4) & 0x3FF);
        params->lineContrast[k] = c[6];
    }
    // The table stores each entry's components in reverse: component 0 of entry 5 comes from 40 +
    // 20 + 3 = 63. The 1024 bytes end at 1064, where the ink limit follows.
    for (int32_t v = 0; v < 256; ++v)
        for (int32_t k = 0; k < 4; ++k)
            params->table[v][k] = table[40 + 4 * v + 3 - k];
    params->inkLimit = word32(table + 1064);
    return true;
}

void SIF_ApplyInkLimit(uint8_t* q, uint32_t limit)
{
    const uint32_t colour = uint32_t(q[1]) + q[2] + q[3];
    if (uint32_t(q[0]) + colour <= limit)
        return;
    // This also covers a pixel with no colour at all: being over the limit then means q[0] alone
    // exceeds it, so the division below never sees zero.
    if (limit < q[0]) {
        q[1] = q[2] = q[3] = 0;
        return;
    }
    const uint32_t room = limit - q[0]; // below 1021 here: the product fits 32 bits
    // The three are scaled in proportion and rounded down, so the total cannot pass the limit.
    // With 100, 80, 60, 60 and a limit of 200, room is 100 and colour 200, giving 100, 40, 30, 30.
    // colour is taken before the loop and must not be recomputed in it.
    for (int32_t i = 3; i >= 1; --i)
        q[i] = uint8_t(room * q[i] / colour);
}

EsEncoder* SIF_CreateEdgeEnhanceFilter(int32_t tableNumber, int32_t inputFormat, int32_t,
                                       const EsPixelFormat* format1, int32_t, const EsPixelFormat* format2,
                                       EsEncoder* next, EsLinePool* pool, HB_HostContext* context)
{
    // Table numbers below 1 are raised to 1 and not refused.
    SifRowFilter* f = SIF_CreateRowFilter(sizeof(SIF_EdgeEnhanceFilter), modulePath, 118,
                                          tableNumber < 1 ? 1 : tableNumber, inputFormat, format1, format2, next,
                                          pool, context);
    if (f == nullptr)
        return nullptr;
    SIF_SetEdgeEnhanceOps(&f->ops);
    return &f->ops;
}

void SIF_SetEdgeEnhanceOps(EsEncoder* e)
{
    SIF_SetRowFilterOps(e);
    e->StartPage = startPage;
}
