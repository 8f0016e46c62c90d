/*
 * Codes a page on a single stream, choosing for each page the literal writer that fits its pixel
 * format and attribute. The run writer and the table switch are set once at creation, while
 * startPage sets PutLiteral anew from the selected set. The set therefore has to be selected
 * before literalForm reads its format and attribute bits.
 */
#include "ES_OVRA2EncodeHuffmanPixelInterleave.h"

#include "ES_OVRA2HuffmanForms.h"

namespace {

constexpr Es2HuffmanVariant variant = {
    "Library\\Decomposer\\EdgeSink2\\Codec2\\OVRA\\src\\ES_OVRA2EncodeHuffmanPixelInterleave", {101}, {386}};

using LiteralWriter = int32_t (*)(Es2HuffmanCoder*, const Es2LiteralInfo*);

// RGB pages code three of the four bytes: 1..3 with the alpha byte first, 0..2 with it last.
template <int32_t First>
LiteralWriter rgbForm(const Es2HuffmanCoder* c)
{
    if (c->selected.attributeBits == 0)
        return ES2_PutLiteralOneStream<variant, First, 3, Es2AttrForm::none>;
    // The attribute forms are handed out only when the coder has a level table; with null the page
    // start fails instead.
    if (c->levelTable == nullptr)
        return nullptr;
    if (c->selected.attributePosition != 0)
        return ES2_PutLiteralOneStream<variant, First, 3, Es2AttrForm::diffFirst>;
    return ES2_PutLiteralOneStream<variant, First, 3, Es2AttrForm::diffLast>;
}

LiteralWriter literalForm(const Es2HuffmanCoder* c)
{
    const EsPixelFormat* format = c->selected.format;
    if (format == nullptr)
        return nullptr;
    switch (format->colourSpace) {
    case 0:
    case 1:
        return ES2_OneByteLiteralForm<variant>(c);
    case 4:
        // All four bytes of the value are coded as components here, and only a form without an
        // attribute is offered, so a page with attribute bits is refused.
        if (c->selected.attributeBits != 0)
            return nullptr;
        return ES2_PutLiteralOneStream<variant, 0, 4, Es2AttrForm::none>;
    case 2:
    case 3:
    case 5:
    case 6:
        if (format->alphaPosition == 1)
            return rgbForm<1>(c);
        if (format->alphaPosition == 2)
            return rgbForm<0>(c);
        return nullptr;
    default:
        return nullptr;
    }
}

int32_t startPage(Es2HuffmanCoder* c, int32_t planeFlag)
{
    ES2_SelectHuffmanSet(c, planeFlag);
    LiteralWriter writer = literalForm(c);
    // A refused format leaves before PutLiteral is replaced and before the stream is opened.
    if (writer == nullptr)
        return -1;
    c->PutLiteral = writer;
    ES2_OpenHuffmanPage(c, 1);
    return 0;
}

int32_t endPage(Es2HuffmanCoder* c)
{
    return ES2_EndHuffmanPage<variant>(c, 1, 1, true);
}

}

Es2HuffmanCoder* ES2_CreateOVRA2PixelCoder(int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                           const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                           const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                           HB_StreamArray* output, const uint8_t* levelTable, HB_HostContext* memory)
{
    Es2HuffmanCoder* c = ES2_NewHuffmanCoder(1, startPage, endPage, planeBits1, attributeCode1, format1, params1,
                                             planeBits2, attributeCode2, format2, params2, output, levelTable,
                                             memory);
    if (c == nullptr)
        return nullptr;
    c->SwitchTable = ES2_SwitchTableOneStream<variant>;
    c->PutRun = ES2_PutRunOneStream<variant>;
    return c;
}
