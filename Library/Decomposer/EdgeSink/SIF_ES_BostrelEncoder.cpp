/*
 * Writes each row it is given to the output stream and hands the row's node or buffer back to the
 * pool. It runs on the Null encoder's record and borrows that encoder's slots for plane selection,
 * reset, page end and destruction, adding its own page start and row writing. Line nodes are first
 * converted to the selected set's components, while plane buffers are written unconverted. Both
 * paths share the counters lines and pageBytes.
 */
#include "SIF_ES_BostrelEncoder.h"

#include "ES_Message.h"

namespace {

constexpr const char* modulePath = ".\\src\\SIF_ES_BostrelEncoder";

SIF_BostrelEncoder* asBostrel(EsEncoder* e)
{
    return reinterpret_cast<SIF_BostrelEncoder*>(e);
}

int32_t startPage(EsEncoder* e, int32_t width, int32_t height, const EsPixelFormat* format)
{
    static constexpr int32_t lines[] = {0, 177, 183, 190};
    return ES_StartNullPage(asBostrel(e), width, height, format, modulePath, lines, 252);
}

// A row that cannot be written still goes back to the pool: the page must not run out of nodes.
int32_t encodeLine(EsEncoder* e, EsLineNode* node)
{
    SIF_BostrelEncoder* b = asBostrel(e);
    // Counts rows received, so a row that then fails is included, while pageBytes grows only after
    // a complete write.
    ++b->lines;
    // The tests stop at the first failure: without a selected set or a successful conversion
    // nothing is written, and a write shorter than rowBytes fails the row.
    const bool written = b->selectedFormat != nullptr &&
                         ES_ConvertLineNode(node, b->selectedFormat->components) == 0 &&
                         b->output->Write(b->output, node->pixels, b->rowBytes) == b->rowBytes;
    ES_PutLineNode(b->pool, node);
    if (!written)
        return -1;
    b->pageBytes += b->rowBytes;
    return b->rowBytes;
}

// Rows a filter hands on in plane buffers leave as line nodes' rows would: plane 0's row bytes.
int32_t encodeBuffer(EsEncoder* e, EsPlaneBuffer* buffer)
{
    SIF_BostrelEncoder* b = asBostrel(e);
    ++b->lines;
    const bool written = b->output->Write(b->output, buffer->planes[0], b->rowBytes) == b->rowBytes;
    ES_PutPlaneBuffer(b->pool, buffer);
    if (!written)
        return -1;
    b->pageBytes += b->rowBytes;
    return b->rowBytes;
}

}

EsEncoder* SIF_CreateBostrelEncoder(int32_t option, int32_t inputFormat, int32_t planeBits1, int32_t attributeCode1,
                                    const EsPixelFormat* format1, int32_t planeBits2, int32_t attributeCode2,
                                    const EsPixelFormat* format2, EsLinePool* pool, EsStream* output,
                                    EsStream* second, HB_HostContext* context)
{
    // Rows are written through output with no later null check, so no encoder is made without one.
    if (output == nullptr)
        return nullptr;
    SIF_BostrelEncoder* b = ES_NewNullRecord(option, inputFormat, planeBits1, attributeCode1, format1, planeBits2,
                                             attributeCode2, format2, pool, output, second, context);
    if (b == nullptr)
        return nullptr;
    b->spec = SIF_BOSTREL_SPEC;
    SIF_SetBostrelEncoderOps(&b->ops);
    return &b->ops;
}

void SIF_SetBostrelEncoderOps(EsEncoder* e)
{
    e->SelectPlane = ES_NullSelectPlane;
    e->Reset = ES_NullReset;
    e->StartPage = startPage;
    e->EndPage = ES_EndNullPage;
    e->GetLineNode = ES_StubGetLineNode;
    e->Reserved = ES_StubReserved;
    e->EncodeLine = encodeLine;
    e->EncodeBuffer = encodeBuffer;
    e->Destroy = ES_DestroyNullRecord;
}
