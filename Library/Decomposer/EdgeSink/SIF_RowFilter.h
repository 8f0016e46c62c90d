// What the printer's row filters (tone curve 0x3003, trapping 0x3001, edge enhancement 0x3002,
// digital filter 0x3004) share: the head of their records, their plane selection, and the page
// end that always closes the page below and gives back the filter's per-page block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ES_ComponentSpec.h"
#include "ES_LinePool.h"
#include "ES_Stage.h"

struct HB_HostContext;
struct HB_Session;

// Line nodes in, line nodes out, one node kept at a time.
inline constexpr EsComponentSpec SIF_ROW_FILTER_SPEC = {7, ES_FORMAT_RUNS, 1, 0, 0, 0, 1, 1};

// The leading fields of every row filter record. The pool is a plain reference: these filters
// take none of their own.
struct SifRowFilter {
    EsEncoder ops;
    EsEncoder* next;
    EsComponentSpec spec;
    int32_t parameter;
    HB_HostContext* context;
    EsLinePool* pool;
    int32_t inputFormat;
    EsPixelFormat format1;
    EsPixelFormat format2;
    int32_t selected; // 1, 0, or ES_NO_PLANE_SELECTED
    const EsPixelFormat* selectedFormat;
    int32_t rowsReceived;
    int32_t width;
    int32_t height;
    HB_Session* session;
    void* block; // the page's working memory from the HB pool, or null
};

// Allocates a zeroed record of recordSize bytes with the head filled and the common slots set
// (the filter then sets its own StartPage). Null when memory runs out or the input format is
// not one the descriptor takes (reported as module, line).
[[nodiscard]] SifRowFilter* SIF_CreateRowFilter(size_t recordSize, const char* module, int32_t line,
                                                int32_t parameter, int32_t inputFormat,
                                                const EsPixelFormat* format1, const EsPixelFormat* format2,
                                                EsEncoder* next, EsLinePool* pool, HB_HostContext* context);
// The slots all four fill alike: SelectPlane, Reset, GetLineNode, Reserved, the default
// EncodeLine and EncodeBuffer, EndPage (SIF_RowEndPage) and Destroy.
void SIF_SetRowFilterOps(EsEncoder* filter);

inline SifRowFilter* SIF_AsRowFilter(EsEncoder* e)
{
    return reinterpret_cast<SifRowFilter*>(e);
}

// Bytes per pixel of the selected set.
inline int32_t SIF_RowComponents(const SifRowFilter* f)
{
    return f->selectedFormat->components;
}

// The checks of every StartPage: a set is selected, the rows of the page fit the pool's nodes
// with the selected set's pixel size, and a block still held from a page that never ended is
// given back. Then width and height are stored, rows received 0 and the routines reset to the
// defaults. -1 when the page cannot be taken.
int32_t SIF_RowStartPage(SifRowFilter* f, int32_t width, int32_t height);
// The page block, zeroed; null when the pool cannot supply it.
void* SIF_RowAllocBlock(SifRowFilter* f, size_t bytes);
void SIF_RowFreeBlock(SifRowFilter* f);
// After a page of the wrong row count: -1, but the page below is still ended (its answer
// ignored) and the block given back, so nothing stays open or held.
int32_t SIF_RowEndPage(EsEncoder* e);
// An empty line node with a pixel buffer from the next stage, or null.
EsLineNode* SIF_RowEmptyNode(SifRowFilter* f);
// Done with an input node: no runs, back to the pool, one more row received.
void SIF_RowTakeNode(SifRowFilter* f, EsLineNode* node);
// True when the runs lie inside the row in order and there are at most width of them.
bool SIF_RowRunsFit(const EsLineNode* node, int32_t width);
