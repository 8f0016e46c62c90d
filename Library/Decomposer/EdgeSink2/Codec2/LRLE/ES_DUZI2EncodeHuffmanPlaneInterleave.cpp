#include "ES_DUZI2EncodeHuffmanPlaneInterleave.h"

#include "ES_DUZI2LrleForms.h"

namespace {

constexpr Es2LrleVariant variant = {
    "Library\\Decomposer\\EdgeSink2\\Codec2\\LRLE\\src\\ES_DUZI2EncodeHuffmanPlaneInterleave",
    {126, 127, 128, 129},
    {182, 183, 184, 185}};

int32_t startPage(Es2LrleCoder* c, int32_t planeFlag)
{
    const EsPixelFormat* format = ES2_SelectLrleSet(c, planeFlag);
    if (format == nullptr)
        return -1;
    int32_t streams = 0;
    if (format->colourSpace == 0 || format->colourSpace == 1) {
        Es2LrleForm<variant, 1, ES2_INTERLEAVED, 0, 1>::install(c);
        streams = 1;
    } else if (format->colourSpace == 4) {
        Es2LrleForm<variant, 4, 0, 0, 4>::install(c);
        streams = 4;
    } else {
        return -1;
    }
    c->streamCount = streams;
    ES2_OpenStreams(c->output, c->streams, streams);
    return 0;
}

int32_t endPage(Es2LrleCoder* c)
{
    int32_t n = c->streamCount;
    if (n != 1 && n != 4)
        return -1;
    return ES2_EndLrlePage<variant>(c, n, false);
}

}

Es2LrleCoder* ES2_CreateDUZI2PlaneCoder(int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                        const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                        const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                        HB_StreamArray* output, const uint8_t*, HB_HostContext* memory)
{
    Es2LrleCoder* c = ES2_NewLrleCoder(4, planeBits1, attributeCode1, format1, params1, planeBits2, attributeCode2,
                                       format2, params2, output, memory);
    if (c == nullptr)
        return nullptr;
    c->StartPage = startPage;
    c->EndPage = endPage;
    return c;
}
