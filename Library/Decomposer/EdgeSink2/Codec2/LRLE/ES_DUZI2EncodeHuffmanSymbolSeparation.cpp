/*
 * Configures the shared coder to keep record heads apart from pixel bytes. Both forms put the
 * bytes on streams from 1 upwards, and differ only in taking one or four bytes per pixel.
 */
#include "ES_DUZI2EncodeHuffmanSymbolSeparation.h"

#include "ES_DUZI2LrleForms.h"

namespace {

constexpr Es2LrleVariant variant = {
    "Library\\Decomposer\\EdgeSink2\\Codec2\\LRLE\\src\\ES_DUZI2EncodeHuffmanSymbolSeparation",
    {130, 126, 127, 128, 129},
    {188, 184, 185, 186, 187}};

using OneByte = Es2LrleForm<variant, 1, 1, 0, 1>;
using Cmyk = Es2LrleForm<variant, 1, 1, 0, 4>;

int32_t startPage(Es2LrleCoder* c, int32_t planeFlag)
{
    // Stream counts include the head stream: 1 + 1 = 2 for one-byte pages and 1 + 4 = 5 for CMYK.
    // endPage passes the same pair.
    return ES2_StartSplitLrlePage<OneByte, Cmyk>(c, planeFlag, 2, 5);
}

int32_t endPage(Es2LrleCoder* c)
{
    return ES2_EndLrlePage<variant>(c, 2, 5, false);
}

}

Es2LrleCoder* ES2_CreateDUZI2SymbolCoder(int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                         const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                         const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                         HB_StreamArray* output, const uint8_t*, HB_HostContext* memory)
{
    // Five buffers cover the larger page kind and equal ES2_LRLE_MAX_STREAMS, the size of the
    // coder's stream array.
    return ES2_NewLrleCoder(5, startPage, endPage, planeBits1, attributeCode1, format1, params1, planeBits2,
                            attributeCode2, format2, params2, output, memory);
}
