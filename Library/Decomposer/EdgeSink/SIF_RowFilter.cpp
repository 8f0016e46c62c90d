/*
 * Gives the row filters one common life cycle around a SifRowFilter head placed at the start of
 * their own records. SelectPlane has to come before a page starts, since the page checks read the
 * selected format; the page start then stores the size and puts default routines in the slots,
 * which the filter replaces with its own. Each input node is handed back through SIF_RowTakeNode,
 * whose count the page end compares with the height. Selection, reset, page end and destruction
 * are passed on to the next stage.
 */
#include "SIF_RowFilter.h"

#include <cstring>

#include "ES_Message.h"
#include "ES_NullEncoder.h"
#include "Imager/HBS_HostContext.h"

namespace {

int32_t selectPlane(EsEncoder* e, int32_t select, HB_Session* session)
{
    SifRowFilter* f = SIF_AsRowFilter(e);
    f->session = session;
    // Stored as exactly 1 or 0, while the next stage gets the caller's value unchanged.
    f->selected = select != 0 ? 1 : 0;
    f->selectedFormat = select != 0 ? &f->format1 : &f->format2;
    return f->next->SelectPlane(f->next, select, session);
}

int32_t reset(EsEncoder* e)
{
    SifRowFilter* f = SIF_AsRowFilter(e);
    f->selected = ES_NO_PLANE_SELECTED;
    f->selectedFormat = nullptr;
    return f->next->Reset(f->next);
}

// The filter owns its block and the next stage but not the pool. Its own record goes last because
// the context and both pointers are read from it.
int32_t destroy(EsEncoder* e)
{
    SifRowFilter* f = SIF_AsRowFilter(e);
    SIF_RowFreeBlock(f);
    if (f->next != nullptr)
        f->next->Destroy(f->next);
    HBS_Free(f->context, f);
    return 0;
}

}

SifRowFilter* SIF_CreateRowFilter(size_t recordSize, const char* module, int32_t line, int32_t parameter,
                                  int32_t inputFormat, const EsPixelFormat* format1, const EsPixelFormat* format2,
                                  EsEncoder* next, EsLinePool* pool, HB_HostContext* context)
{
    if (format1 == nullptr || format2 == nullptr || next == nullptr || pool == nullptr)
        return nullptr;
    auto* f = static_cast<SifRowFilter*>(HBS_Alloc(context, uint32_t(recordSize)));
    if (f == nullptr)
        return nullptr;
    // Zeroing leaves block null, which SIF_RowFreeBlock needs on its first call.
    std::memset(static_cast<void*>(f), 0, recordSize);
    f->next = next;
    f->spec = SIF_ROW_FILTER_SPEC;
    // inputFormats is a bit mask, so one shared bit is enough. On refusal just the new record is
    // freed; next still belongs to the caller.
    if ((inputFormat & f->spec.inputFormats) == 0) {
        ES_ReportFailure(context, module, line);
        HBS_Free(context, f);
        return nullptr;
    }
    f->parameter = parameter;
    f->context = context;
    f->pool = pool;
    f->inputFormat = inputFormat;
    f->format1 = *format1;
    f->format2 = *format2;
    f->selected = ES_NO_PLANE_SELECTED;
    SIF_SetRowFilterOps(&f->ops);
    return f;
}

void SIF_SetRowFilterOps(EsEncoder* e)
{
    e->SelectPlane = selectPlane;
    e->Reset = reset;
    e->EndPage = SIF_RowEndPage;
    e->GetLineNode = ES_ForwardGetLineNode;
    e->Reserved = ES_ForwardReserved;
    e->EncodeLine = ES_StubEncodeLine;
    e->EncodeBuffer = ES_StubEncodeBuffer;
    e->Destroy = destroy;
}

int32_t SIF_RowStartPage(SifRowFilter* f, int32_t width, int32_t height)
{
    SIF_RowFreeBlock(f);
    if (f->selectedFormat == nullptr)
        return -1;
    const EsLinePool* pool = f->pool;
    const int32_t b = SIF_RowComponents(f);
    // The left margin uses up part of each pool row: with rowWidth 100 and leftMargin 4, width 96
    // passes and 97 is refused. A pixel must also fit the colour field of a run.
    if (width < 0 || height < 0 || width > pool->rowWidth - pool->leftMargin || b < 1 || b > pool->bytesPerPixel ||
        b > int32_t(sizeof(EsRun::colour)))
        return -1;
    f->width = width;
    f->height = height;
    f->rowsReceived = 0;
    f->ops.EncodeLine = ES_StubEncodeLine;
    f->ops.EncodeBuffer = ES_StubEncodeBuffer;
    f->ops.EndPage = SIF_RowEndPage;
    return 0;
}

void* SIF_RowAllocBlock(SifRowFilter* f, size_t bytes)
{
    SIF_RowFreeBlock(f);
    // HBS_Alloc takes a 32-bit size; a larger request would be cut short and the memset below
    // would run past the block.
    if (bytes == 0 || bytes > UINT32_MAX)
        return nullptr;
    f->block = HBS_Alloc(f->context, uint32_t(bytes));
    if (f->block != nullptr)
        std::memset(f->block, 0, bytes);
    return f->block;
}

void SIF_RowFreeBlock(SifRowFilter* f)
{
    if (f->block != nullptr)
        HBS_Free(f->context, f->block);
    f->block = nullptr;
}

int32_t SIF_RowEndPage(EsEncoder* e)
{
    SifRowFilter* f = SIF_AsRowFilter(e);
    SIF_RowFreeBlock(f);
    if (f->rowsReceived != f->height) {
        f->next->EndPage(f->next);
        return -1;
    }
    return f->next->EndPage(f->next);
}

EsLineNode* SIF_RowEmptyNode(SifRowFilter* f)
{
    EsLineNode* node = f->next->GetLineNode(f->next);
    return node != nullptr && node->pixels != nullptr ? node : nullptr;
}

void SIF_RowTakeNode(SifRowFilter* f, EsLineNode* node)
{
    node->runCount = 0;
    ES_PutLineNode(f->pool, node);
    ++f->rowsReceived;
}

bool SIF_RowRunsFit(const EsLineNode* node, int32_t width)
{
    if (node->runCount < 0 || node->runCount > width)
        return false;
    // end is the first column still free. With width 10, runs 0-3 and 4-9 pass (end becomes 4,
    // then 10), but a second run starting at 3 fails. Gaps between runs are allowed.
    int32_t end = 0;
    for (int32_t i = 0; i < node->runCount; ++i) {
        const EsRun& run = node->runs[i];
        if (run.x0 < end || run.x1 < run.x0 || run.x1 >= width)
            return false;
        end = run.x1 + 1;
    }
    return true;
}
