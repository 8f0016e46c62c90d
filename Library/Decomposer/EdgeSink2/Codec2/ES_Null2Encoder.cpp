/*
 * Provides an encoder that goes through the page protocol without producing output.
 * ES2_CreateNull2Encoder allocates the record it shares with the Null encoder and installs the
 * slots, several of which are the Null encoder's own routines or stubs. startPage can succeed and
 * stores the page geometry, but encodeLine and endPage both answer -1, so a caller sees failure
 * from the first row on.
 */
#include "ES_Null2Encoder.h"

#include "EdgeSink/ES_Message.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink2\\Codec2\\src\\ES_Null2Encoder";

// The cast holds because creation hands out the address of the record's ops member as the encoder
// pointer, so ops has to stay at the start of EsNullEncoder.
EsNullEncoder* asNull2(EsEncoder* e)
{
    return reinterpret_cast<EsNullEncoder*>(e);
}

int32_t startPage(EsEncoder* e, int32_t width, int32_t height, const EsPixelFormat* format)
{
    EsNullEncoder* n = asNull2(e);
    // A width of 0 passes and gives rows of 0 bytes. The page fields are written only after both
    // checks, so a refused page leaves them as they were.
    if (n->selectedFormat == nullptr || format == nullptr || width < 0)
        return -1;
    if (ES2_CheckNull2Format(e, format) == 0) {
        ES_ReportFailure(n->context, modulePath, 250);
        return -1;
    }
    // A planar row carries one sample per pixel, any other row one per component. The product is
    // formed in 64 bits so that a large width cannot overflow it. One-bit samples are packed and
    // rounded up to whole bytes: width 10 with 4 components is 40 bits, 5 bytes; planar width 10
    // is 10 bits, 2 bytes.
    int64_t bytes = n->inputFormat == ES_FORMAT_PLANAR ? int64_t(width) : int64_t(width) * format->components;
    if (n->selectedPlaneBits == 1)
        bytes = (bytes + 7) / 8;
    n->pageFormat = *format;
    n->width = width;
    n->height = height;
    n->rowBytes = int32_t(bytes);
    n->pageBytes = 0;
    n->lines = 0;
    return 0;
}

int32_t endPage(EsEncoder*)
{
    return -1;
}

// Expands the row and refuses it: there is nowhere for it to go. The node goes back to the
// pool, which would otherwise run dry after as many rows as it has nodes.
int32_t encodeLine(EsEncoder* e, EsLineNode* node)
{
    EsNullEncoder* n = asNull2(e);
    ++n->lines;
    // The conversion result is dropped because the row is refused whatever it says.
    if (n->selectedFormat != nullptr && node != nullptr)
        (void)ES_ConvertLineNode(node, n->selectedFormat->components);
    ES_PutLineNode(n->pool, node);
    return -1;
}

}

EsEncoder* ES2_CreateNull2Encoder(int32_t option, const EsComponentSpec* descriptor, int32_t inputFormat,
                                  int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                  Es2PlaneParams*, int32_t planeBits2, int32_t attributeCode2,
                                  const EsPixelFormat* format2, Es2PlaneParams*, EsLinePool* pool,
                                  HB_StreamArray*, void*, const uint8_t*, const uint8_t*, HB_HostContext* context)
{
    EsNullEncoder* n = ES_NewNullRecord(option, inputFormat, planeBits1, attributeCode1, format1, planeBits2,
                                        attributeCode2, format2, pool, nullptr, nullptr, context);
    if (n == nullptr)
        return nullptr;
    if (descriptor != nullptr)
        n->spec = *descriptor;
    ES2_SetNull2EncoderOps(&n->ops);
    return &n->ops;
}

void ES2_SetNull2EncoderOps(EsEncoder* e)
{
    e->SelectPlane = ES_NullSelectPlane;
    e->Reset = ES_NullReset;
    e->StartPage = startPage;
    e->EndPage = endPage;
    e->GetLineNode = ES_StubGetLineNode;
    e->Reserved = ES_StubReserved;
    e->EncodeLine = encodeLine;
    e->EncodeBuffer = ES_StubEncodeBuffer;
    e->Destroy = ES_DestroyNullRecord;
}

int32_t ES2_CheckNull2Format(EsEncoder* e, const EsPixelFormat* format)
{
    static constexpr int32_t lines[] = {0, 175, 181, 188};
    return ES_CheckNullRecordFormat(asNull2(e), format, modulePath, lines);
}
