/*
 * Configures the shared coder to spread a page's records over one stream or four. The two forms
 * differ in how many streams they write and how many pixel bytes they take, and the shared
 * split-page start chooses between them.
 */
#include "ES_DUZI2EncodeHuffmanPlaneInterleave.h"

#include "ES_DUZI2LrleForms.h"

namespace {

constexpr Es2LrleVariant variant = {
    "Library\\Decomposer\\EdgeSink2\\Codec2\\LRLE\\src\\ES_DUZI2EncodeHuffmanPlaneInterleave",
    {126, 127, 128, 129},
    {182, 183, 184, 185}};

using OneByte = Es2LrleForm<variant, 1, ES2_INTERLEAVED, 0, 1>;
using Cmyk = Es2LrleForm<variant, 4, 0, 0, 4>;

int32_t startPage(Es2LrleCoder* c, int32_t planeFlag)
{
    // The counts 1 and 4 belong to OneByte and Cmyk in that order and have to match the pair
    // endPage passes.
    return ES2_StartSplitLrlePage<OneByte, Cmyk>(c, planeFlag, 1, 4);
}

int32_t endPage(Es2LrleCoder* c)
{
    return ES2_EndLrlePage<variant>(c, 1, 4, false);
}

}

Es2LrleCoder* ES2_CreateDUZI2PlaneCoder(int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                        const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                        const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                        HB_StreamArray* output, const uint8_t*, HB_HostContext* memory)
{
    // Four stream buffers are allocated at creation, enough for the larger page kind, since the
    // kind is known only at page start.
    return ES2_NewLrleCoder(4, startPage, endPage, planeBits1, attributeCode1, format1, params1, planeBits2,
                            attributeCode2, format2, params2, output, memory);
}
