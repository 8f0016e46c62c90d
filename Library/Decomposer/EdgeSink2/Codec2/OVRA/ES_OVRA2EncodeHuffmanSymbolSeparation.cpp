/*
 * Codes a page with its symbols on stream 0 and the differences of each component on a stream of
 * their own, which makes two or five streams. Runs and table switches concern stream 0 alone, so
 * their one-stream writers are set once at creation. Only PutLiteral depends on the page, and
 * startPage picks it by component count and attribute bits after selecting the set.
 */
#include "ES_OVRA2EncodeHuffmanSymbolSeparation.h"

#include "ES_OVRA2HuffmanForms.h"

namespace {

constexpr Es2HuffmanVariant variant = {
    "Library\\Decomposer\\EdgeSink2\\Codec2\\OVRA\\src\\ES_OVRA2EncodeHuffmanSymbolSeparation",
    {110, 106, 107, 108, 109},
    {168, 164, 165, 166, 167}};

template <int32_t Components, Es2AttrForm A>
int32_t putLiteral(Es2HuffmanCoder* c, const Es2LiteralInfo* info)
{
    // Stream 0 takes the symbol and, after the differences went to their streams, the
    // attribute: nothing comes between them there, so they go out together.
    const Es2HuffmanCode* diff = ES2_Table(c, ES2_TABLE_DIFF_CODES);
    Es2Codes symbols;
    symbols.add(ES2_ModeTable(c)[ES2_SYMBOL_LITERAL]);
    // Component k goes to stream 1 + k, so four components fill streams 1 to 4. Nothing on these
    // streams marks a literal; the symbols on stream 0 alone tell where one occurs.
    for (int32_t k = 0; k < Components; ++k)
        ES2_Site<variant>(c, 1 + k).put(ES2_Diff(diff, info, k));
    if constexpr (A == Es2AttrForm::tag2)
        symbols.add(ES2_Table(c, ES2_TABLE_ATTR_CODES2)[ES2_AttributeDifference(c, info)]);
    if constexpr (A == Es2AttrForm::tag3)
        symbols.add(ES2_Table(c, ES2_TABLE_ATTR_CODES3)[ES2_AttributeDifference(c, info)]);
    ES2_Site<variant>(c, 0).put(symbols);
    return 0;
}

// Returns a pointer to one putLiteral instance, which settles the attribute form once per page
// rather than at each literal. Bit counts other than 0 and 2 get the tag3 form.
template <int32_t Components>
int32_t (*literalForm(int32_t attributeBits))(Es2HuffmanCoder*, const Es2LiteralInfo*)
{
    if (attributeBits == 0)
        return putLiteral<Components, Es2AttrForm::none>;
    if (attributeBits == 2)
        return putLiteral<Components, Es2AttrForm::tag2>;
    return putLiteral<Components, Es2AttrForm::tag3>;
}

int32_t startPage(Es2HuffmanCoder* c, int32_t planeFlag)
{
    ES2_SelectHuffmanSet(c, planeFlag);
    int32_t streams = ES2_SplitStreamCount(c->selected.format, 2, 5);
    // Both refusals come before PutLiteral is set and the streams are opened.
    if (streams == 0 || ES2_HuffmanPlainAttribute(c) == 0)
        return -1;
    int32_t n = c->selected.attributeBits;
    c->PutLiteral = streams == 2 ? literalForm<1>(n) : literalForm<4>(n);
    ES2_OpenHuffmanPage(c, streams);
    return 0;
}

// Only stream 0 carries symbols: the component streams get their 1-bit completion alone.
int32_t endPage(Es2HuffmanCoder* c)
{
    int32_t n = c->streamCount;
    if (n != 2 && n != 5)
        return -1;
    return ES2_EndHuffmanPage<variant>(c, 1, n, false);
}

}

Es2HuffmanCoder* ES2_CreateOVRA2SymbolCoder(int32_t planeBits1, int32_t attributeCode1, const EsPixelFormat* format1,
                                            const Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
                                            const EsPixelFormat* format2, const Es2PlaneParams* params2,
                                            HB_StreamArray* output, const uint8_t* levelTable, HB_HostContext* memory)
{
    Es2HuffmanCoder* c = ES2_NewHuffmanCoder(5, startPage, endPage, planeBits1, attributeCode1, format1, params1,
                                             planeBits2, attributeCode2, format2, params2, output, levelTable,
                                             memory);
    if (c == nullptr)
        return nullptr;
    c->SwitchTable = ES2_SwitchTableOneStream<variant>;
    c->PutRun = ES2_PutRunOneStream<variant>;
    return c;
}
