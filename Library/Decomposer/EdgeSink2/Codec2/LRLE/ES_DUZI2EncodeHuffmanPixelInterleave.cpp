/*
 * Supplies the page start and page end of the one-stream coder. startPage selects the plane's set,
 * derives from its colour space and alpha position which bytes of each pixel element are written,
 * and installs the form for that byte range in the coder's record slots. Only then does it open
 * the stream, so a page refused for its format opens none.
 */
#include "ES_DUZI2EncodeHuffmanPixelInterleave.h"

#include "ES_DUZI2LrleForms.h"

namespace {

constexpr Es2LrleVariant variant = {
    "Library\\Decomposer\\EdgeSink2\\Codec2\\LRLE\\src\\ES_DUZI2EncodeHuffmanPixelInterleave", {148}, {355}};

template <int32_t First, int32_t Count>
using Form = Es2LrleForm<variant, 1, ES2_INTERLEAVED, First, Count>;

// One-byte pages write byte 0, CMYK all four, RGB the three colour bytes beside the alpha byte.
int32_t startPage(Es2LrleCoder* c, int32_t planeFlag)
{
    const EsPixelFormat* format = ES2_SelectLrleSet(c, planeFlag);
    if (format == nullptr)
        return -1;
    switch (format->colourSpace) {
    case 0:
    case 1:
        Form<0, 1>::install(c);
        break;
    case 4:
        Form<0, 4>::install(c);
        break;
    case 2:
    case 3:
    case 5:
    case 6:
        // The template arguments are first byte and count. Alpha position 1 leaves the colour in
        // bytes 1 to 3, hence Form<1, 3>; position 2 leaves it in bytes 0 to 2, hence Form<0, 3>.
        // Other positions refuse the page.
        if (format->alphaPosition == 1)
            Form<1, 3>::install(c);
        else if (format->alphaPosition == 2)
            Form<0, 3>::install(c);
        else
            return -1;
        break;
    default:
        return -1;
    }
    ES2_OpenLrlePage(c, 1);
    return 0;
}

int32_t endPage(Es2LrleCoder* c)
{
    return ES2_EndLrlePage<variant>(c, 1, 1, true);
}

}

Es2LrleCoder* ES2_CreateDUZI2PixelCoder(int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                        const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                        const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                        HB_StreamArray* output, const uint8_t*, HB_HostContext* memory)
{
    return ES2_NewLrleCoder(1, startPage, endPage, planeBits1, attributeCode1, format1, params1, planeBits2,
                            attributeCode2, format2, params2, output, memory);
}
