/*
 * Turns rows that arrive as separate component planes into rows of interleaved pixels and passes
 * them to the next encoder. The callbacks get at the filter record by casting the encoder pointer,
 * which works because ops is its first member. SelectPlane has to pick a parameter set before
 * StartPage; each EncodeBuffer call then trades the incoming pool buffer for a new one that goes
 * on to the next stage. The row count ties EncodeBuffer to EndPage, which refuses a page with too
 * few or too many rows.
 */
#include "ES_FilterSep2Contone.h"

#include "ES_FilterSet.h"
#include "EdgeSink/ES_Message.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/ES_Planes.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Filter\\src\\ES_FilterSep2Contone";

ES_Sep2ContoneFilter* asSep2Contone(EsEncoder* e)
{
    return reinterpret_cast<ES_Sep2ContoneFilter*>(e);
}

int32_t encodeBuffer(EsEncoder* e, EsPlaneBuffer* buffer)
{
    ES_Sep2ContoneFilter* s = asSep2Contone(e);
    EsPlaneBuffer* out = ES_GetPlaneBuffer(s->pool, 0);
    // The incoming buffer is the filter's to return, so it goes back to the pool even when no
    // output buffer can be had.
    if (out == nullptr) {
        ES_PutPlaneBuffer(s->pool, buffer);
        return -1;
    }
    // A row that cannot be interleaved is not handed on as if it had been.
    const int32_t result = ES_MergePlanes(buffer->planes, out->planes[0], s->selectedPlaneBits, s->width,
                                          s->selectedFormat->components);
    ES_PutPlaneBuffer(s->pool, buffer);
    if (result != 0) {
        ES_PutPlaneBuffer(s->pool, out);
        return -3;
    }
    // Only merged rows count, so a page with a failed row cannot pass the check in endPage.
    ++s->rows;
    return s->next->EncodeBuffer(s->next, out);
}

int32_t startPage(EsEncoder* e, int32_t width, int32_t height, const EsPixelFormat*)
{
    ES_Sep2ContoneFilter* s = asSep2Contone(e);
    // selectedFormat is null after creation and after Reset, so a page cannot start until
    // SelectPlane has run.
    if (s->selectedFormat == nullptr)
        return -1;
    // The interleaved row lands in one pool buffer: a page must fit it.
    const EsLinePool* pool = s->pool;
    if (width < 0 || width > pool->rowWidth - pool->leftMargin || s->selectedFormat->components > pool->bytesPerPixel)
        return -1;
    s->width = width;
    s->height = height;
    s->rows = 0;
    return s->next->StartPage(s->next, width, height, s->selectedFormat);
}

int32_t endPage(EsEncoder* e)
{
    ES_Sep2ContoneFilter* s = asSep2Contone(e);
    if (s->rows != s->height)
        return -1;
    return s->next->EndPage(s->next);
}

int32_t destroy(EsEncoder* e)
{
    ES_Sep2ContoneFilter* s = asSep2Contone(e);
    if (s->next != nullptr)
        s->next->Destroy(s->next);
    ES_ReleaseLinePool(s->pool);
    HBS_Free(s->context, s);
    return 0;
}

}

EsEncoder* ES_CreateSep2ContoneFilter(int32_t, int32_t inputFormat, int32_t planeBits1, const EsPixelFormat* format1,
                                      int32_t planeBits2, const EsPixelFormat* format2, EsEncoder* next,
                                      EsLinePool* pool, HB_HostContext* context)
{
    if (format1 == nullptr || format2 == nullptr || next == nullptr || pool == nullptr)
        return nullptr;
    auto* s = static_cast<ES_Sep2ContoneFilter*>(HBS_Alloc(context, sizeof(ES_Sep2ContoneFilter)));
    if (s == nullptr)
        return nullptr;
    *s = ES_Sep2ContoneFilter{};
    s->next = next;
    s->spec = ES_SEP2CONTONE_SPEC;
    if ((inputFormat & s->spec.inputFormats) == 0) {
        ES_ReportFailure(context, modulePath, 86);
        HBS_Free(context, s);
        return nullptr;
    }
    s->context = context;
    s->inputFormat = inputFormat;
    s->planeBits1 = planeBits1;
    s->format1 = *format1;
    s->planeBits2 = planeBits2;
    s->format2 = *format2;
    s->selected = ES_NO_PLANE_SELECTED;
    s->selectedPlaneBits = ES_NO_PLANE_SELECTED;
    // The pool reference is taken after the last failing exit, so the error paths have none to
    // release. They leave next alone too, which stays with the caller.
    s->pool = ES_AddLinePoolRef(pool);
    ES_SetSep2ContoneOps(&s->ops);
    return &s->ops;
}

void ES_SetSep2ContoneOps(EsEncoder* e)
{
    e->SelectPlane = ES_SelectFilterSet<ES_Sep2ContoneFilter>;
    e->Reset = ES_ResetFilterSet<ES_Sep2ContoneFilter>;
    e->StartPage = startPage;
    e->EndPage = endPage;
    e->GetLineNode = ES_ForwardGetLineNode;
    e->Reserved = ES_ForwardReserved;
    e->EncodeLine = ES_StubEncodeLine;
    e->EncodeBuffer = encodeBuffer;
    e->Destroy = destroy;
}
