#include "SIF_ES_FilterEdgeEnhance.h"

#include <algorithm>
#include <cstdlib>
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

size_t expandedBytes(const SifRowFilter* f)
{
    return size_t(f->width + 2) * size_t(SIF_RowComponents(f));
}

bool blankRow(const EsLineNode* node, int32_t b)
{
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
    if (ring->flags[j] == 0) {
        SIF_EmitBlankRow(out, f->width);
    } else {
        const uint8_t* window[3];
        for (int32_t r = -1; r <= 1; ++r)
            window[r + 1] = SIF_RingWindowRow(ring, SIF_RingWrap(ring, j + r)) + b;
        const bool inkLimit = f->selected == 0 && b == 4;
        const EsLineNode& node = ring->nodes[j];
        bool images = false, colours = false;
        for (int32_t i = 0; i < node.runCount; ++i) {
            const EsRun& run = node.runs[i];
            bool mark = false;
            for (int32_t x = run.x0; x <= run.x1; ++x) {
                const int64_t at = int64_t(x) * b;
                uint8_t* pixel = out->pixels + at;
                bool changed = false;
                for (int32_t k = 0; k < b; ++k)
                    pixel[k] = SIF_EdgePixel(&g->params, k < 4 ? k : 3, window[0] + at + k, window[1] + at + k,
                                             window[2] + at + k, b, &changed);
                mark = mark || changed;
                if (mark && inkLimit)
                    SIF_ApplyInkLimit(pixel, g->params.inkLimit);
            }
            EsRun& o = out->runs[i];
            o = EsRun{};
            o.attr = (mark ? (run.attr & ES_RUN_CLASS_MASK) | ES_RUN_IMAGE : run.attr) & ~ES_RUN_SAME_AS_ABOVE;
            o.x0 = run.x0;
            o.x1 = run.x1;
            if ((o.attr & ES_RUN_IMAGE) != 0) {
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
    SIF_RingAdvanceOutput(ring);
    return f->next->EncodeLine(f->next, out);
}

int32_t encodeLine(EsEncoder* e, EsLineNode* node)
{
    return SIF_RingEncodeLine(e, &asEdge(e)->ring, node, expand, processRow);
}

int32_t endPage(EsEncoder* e)
{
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
        params->gradientThreshold[k] = int32_t(word32(c + 4) & 0x3FF);
        params->lineContrast[k] = c[6];
    }
    for (int32_t v = 0; v < 256; ++v)
        for (int32_t k = 0; k < 4; ++k)
            params->table[v][k] = table[40 + 4 * v + 3 - k];
    params->inkLimit = word32(table + 1064);
    return true;
}

uint8_t SIF_EdgePixel(const SifEdgeParams* params, int32_t k, const uint8_t* above, const uint8_t* at,
                      const uint8_t* below, int32_t stride, bool* changed)
{
    const int32_t v = at[0];
    if (v < params->candidateMin[k])
        return uint8_t(v);
    // Cells 1..9 row by row, 5 the centre.
    const int32_t c1 = above[-stride], c2 = above[0], c3 = above[stride];
    const int32_t c4 = at[-stride], c6 = at[stride];
    const int32_t c7 = below[-stride], c8 = below[0], c9 = below[stride];
    bool found = false;
    if (params->gradientTest != 0) {
        bool run = true;
        if (params->lightOnly != 0) {
            const int32_t least = std::min({c1, c2, c3, c4, v, c6, c7, c8, c9});
            run = least < params->lightMax[k];
        }
        if (run) {
            const int32_t g1 = std::abs((c1 + c2 + c3) - (c7 + c8 + c9));
            const int32_t g2 = std::abs((c1 + c4 + c7) - (c3 + c6 + c9));
            const int32_t g3 = std::abs((c1 + c2 + c4) - (c6 + c8 + c9));
            const int32_t g4 = std::abs((c4 + c7 + c8) - (c2 + c3 + c6));
            found = std::max({g1, g2, g3, g4}) >= params->gradientThreshold[k];
        }
    }
    if (!found && params->lineTest != 0) {
        struct Line {
            int32_t a, b;             // the line's cells beside the centre
            int32_t o[6];             // its complement
        };
        const Line lines[4] = {
            {c4, c6, {c1, c2, c3, c7, c8, c9}},
            {c2, c8, {c1, c4, c7, c3, c6, c9}},
            {c3, c7, {c1, c2, c4, c6, c8, c9}},
            {c1, c9, {c4, c7, c8, c2, c3, c6}},
        };
        for (const Line& line : lines) {
            if (line.a != v || line.b != v)
                continue;
            const int32_t background = line.o[0];
            bool same = true;
            for (int32_t i = 1; i < 6; ++i)
                same = same && line.o[i] == background;
            if (same && background <= params->lineBackgroundMax[k] && v - background >= params->lineContrast[k]) {
                found = true;
                break;
            }
        }
    }
    if (!found)
        return uint8_t(v);
    *changed = true;
    return params->table[v][k];
}

void SIF_ApplyInkLimit(uint8_t* q, uint32_t limit)
{
    const uint32_t colour = uint32_t(q[1]) + q[2] + q[3];
    if (uint32_t(q[0]) + colour <= limit)
        return;
    if (limit < q[0]) {
        q[1] = q[2] = q[3] = 0;
        return;
    }
    const uint64_t room = limit - q[0];
    for (int32_t i = 3; i >= 1; --i)
        q[i] = uint8_t(room * q[i] / colour);
}

EsEncoder* SIF_CreateEdgeEnhanceFilter(int32_t tableNumber, int32_t inputFormat, int32_t,
                                       const EsPixelFormat* format1, int32_t, const EsPixelFormat* format2,
                                       EsEncoder* next, EsLinePool* pool, HB_HostContext* context)
{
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
