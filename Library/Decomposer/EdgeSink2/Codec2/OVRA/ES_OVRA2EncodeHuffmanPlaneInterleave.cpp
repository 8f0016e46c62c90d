/*
 * Codes a page on one stream or on four, as startPage decides from the selected format. With four
 * streams, the symbols, runs, attributes and table switches are repeated on each, and only the
 * component difference varies. Since one coder may serve both kinds of page, startPage installs
 * all three writers together, so none is left over from a page of the other kind. endPage goes by
 * the stream count of the open page.
 */
#include "ES_OVRA2EncodeHuffmanPlaneInterleave.h"

#include "ES_OVRA2HuffmanForms.h"

namespace {

constexpr Es2HuffmanVariant variant = {
    "Library\\Decomposer\\EdgeSink2\\Codec2\\OVRA\\src\\ES_OVRA2EncodeHuffmanPlaneInterleave",
    {105, 106, 107, 108},
    {161, 162, 163, 164}};

// The four-stream forms: every stream gets the same symbol bits, stream k the differences of
// component k.
template <Es2AttrForm A>
int32_t putLiteral4(Es2HuffmanCoder* c, const Es2LiteralInfo* info)
{
    const Es2HuffmanCode literal = ES2_ModeTable(c)[ES2_SYMBOL_LITERAL];
    const Es2HuffmanCode* diff = ES2_Table(c, ES2_TABLE_DIFF_CODES);
    Es2HuffmanCode attr{};
    if constexpr (A == Es2AttrForm::tag2)
        attr = ES2_Table(c, ES2_TABLE_ATTR_CODES2)[ES2_AttributeDifference(c, info)];
    if constexpr (A == Es2AttrForm::tag3)
        attr = ES2_Table(c, ES2_TABLE_ATTR_CODES3)[ES2_AttributeDifference(c, info)];
    for (int32_t k = 0; k < 4; ++k) {
        Es2Codes codes;
        // The order within each stream is literal symbol, difference, attribute; the attribute
        // code was looked up once, as it is the same on all four.
        codes.add(literal).add(ES2_Diff(diff, info, k));
        if constexpr (A != Es2AttrForm::none)
            codes.add(attr);
        ES2_Site<variant>(c, k).put(codes);
    }
    return 0;
}

int32_t putRun4(Es2HuffmanCoder* c, int32_t code, int32_t length)
{
    // Checked before the first stream is touched, so a refused run leaves all four alike.
    if (!ES2_RunIsCodable(code, length))
        return -1;
    const Es2Codes codes = ES2_RunCodes(c, code, length);
    for (int32_t k = 0; k < 4; ++k)
        ES2_Site<variant>(c, k).put(codes);
    return 0;
}

int32_t switchTable4(Es2HuffmanCoder* c, int32_t)
{
    // Flipped once per switch, not once per stream: four flips would bring the mode back to where
    // it was.
    c->mode ^= 1;
    const Es2Codes codes = ES2_SwitchCodes(c);
    for (int32_t k = 0; k < 4; ++k)
        ES2_Site<variant>(c, k).put(codes);
    return 0;
}

int32_t startPage(Es2HuffmanCoder* c, int32_t planeFlag)
{
    ES2_SelectHuffmanSet(c, planeFlag);
    int32_t streams = ES2_SplitStreamCount(c->selected.format, 1, 4);
    if (streams == 0 || ES2_HuffmanPlainAttribute(c) == 0)
        return -1;
    if (streams == 1) {
        c->PutLiteral = ES2_OneByteLiteralForm<variant>(c);
        c->PutRun = ES2_PutRunOneStream<variant>;
        c->SwitchTable = ES2_SwitchTableOneStream<variant>;
    } else {
        int32_t n = c->selected.attributeBits;
        // Zero and two attribute bits are tested by name; every other count that passed the check
        // above takes the tag3 form.
        c->PutLiteral = n == 0   ? putLiteral4<Es2AttrForm::none>
                        : n == 2 ? putLiteral4<Es2AttrForm::tag2>
                                 : putLiteral4<Es2AttrForm::tag3>;
        c->PutRun = putRun4;
        c->SwitchTable = switchTable4;
    }
    ES2_OpenHuffmanPage(c, streams);
    return 0;
}

int32_t endPage(Es2HuffmanCoder* c)
{
    int32_t n = c->streamCount;
    if (n != 1 && n != 4)
        return -1;
    return ES2_EndHuffmanPage<variant>(c, n, n, false);
}

}

Es2HuffmanCoder* ES2_CreateOVRA2PlaneCoder(int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                           const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                           const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                           HB_StreamArray* output, const uint8_t* levelTable, HB_HostContext* memory)
{
    return ES2_NewHuffmanCoder(4, startPage, endPage, planeBits1, attributeCode1, format1, params1, planeBits2,
                               attributeCode2, format2, params2, output, levelTable, memory);
}
