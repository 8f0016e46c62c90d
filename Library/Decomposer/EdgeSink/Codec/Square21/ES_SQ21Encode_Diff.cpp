/*
 * Picks the routine that writes one literal pixel, so the choice of bytes and attribute place is
 * made once and not for each pixel. The layout function checks the format and depth and fills in a
 * layout; the getter maps that layout to a template instance with the same values as constants.
 * The instance then writes the literal symbol for the coder's current selector, followed by the
 * differences against the left pixel.
 */
#include "ES_SQ21Encode_Diff.h"

#include "EdgeSink/ES_Message.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Codec\\Square21\\src\\ES_SQ21Encode_Diff";

template <int First, int Count, int Attribute>
void diffCoder(Sq21LineCoder* c, const Sq21MatchResult* r, int32_t depth, const uint8_t* levels, uint8_t mask)
{
    // The bits gather in a local copy; the coder sees them only after the store below.
    Sq21Bits b = ES_SQ21LoadBits(c);
    ES_SQ21Put(b, es_sq21_tables::symbols[size_t(c->selector)][SQ21_LITERAL]);
    uint8_t attribute = ES_SQ21AttributeDifference(r->currentWord, r->words[0], depth, levels, mask);
    ES_SQ21PutLiteralBytes(b, r->current, r->predicted[0], {First, Count, Attribute}, attribute);
    ES_SQ21StoreBits(c, b);
}

bool levelled(int32_t depth)
{
    return depth == 1 || depth == 2 || depth == 4 || depth == 8;
}

int32_t attributePlace(int32_t depth, int32_t orderFlag)
{
    // Depth 8 gives 1 with order flag 0 and -1 with any other; depth 0 gives 0 whatever the flag.
    return depth == 0 ? 0 : orderFlag != 0 ? -1 : 1;
}

}

int32_t ES_SQ21LiteralLayout(const EsPixelFormat* format, int32_t depth, int32_t orderFlag, Sq21LiteralLayout* layout)
{
    // A null format becomes -1 and ends in the default case.
    switch (format != nullptr ? format->colourSpace : -1) {
    case 0:
    case 1:
        if (depth != 0 && !levelled(depth))
            return 471;
        *layout = {0, 1, attributePlace(depth, orderFlag)};
        return 0;
    case 2:
    case 3:
        if (format->components != 4)
            return 481;
        if (depth != 0 && !levelled(depth))
            return 548;
        // Alpha position 1 codes bytes 1 to 3, position 2 codes bytes 0 to 2.
        if (format->alphaPosition != 1 && format->alphaPosition != 2)
            return depth == 0 ? 502 : 542;
        *layout = {format->alphaPosition == 1 ? 1 : 0, 3, attributePlace(depth, orderFlag)};
        return 0;
    case 4:
        if (depth != 0)
            return 569;
        *layout = {0, 4, 0};
        return 0;
    default:
        return 576;
    }
}

Sq21DiffCoder ES_SQ21GetDiffCoder(const EsPixelFormat* format, int32_t depth, int32_t orderFlag, int32_t,
                                  HB_HostContext* session)
{
    Sq21LiteralLayout l{};
    // On failure the layout is left unwritten, so it is read only after a 0.
    if (int32_t line = ES_SQ21LiteralLayout(format, depth, orderFlag, &l); line != 0) {
        ES_ReportFailure(session, modulePath, line);
        return nullptr;
    }
    // Four-byte layouts exist only at depth 0, so no attribute variants are needed.
    if (l.count == 4)
        return diffCoder<0, 4, 0>;
    if (l.count == 1)
        return l.attribute == 0 ? diffCoder<0, 1, 0> : l.attribute > 0 ? diffCoder<0, 1, 1> : diffCoder<0, 1, -1>;
    if (l.first == 0)
        return l.attribute == 0 ? diffCoder<0, 3, 0> : l.attribute > 0 ? diffCoder<0, 3, 1> : diffCoder<0, 3, -1>;
    return l.attribute == 0 ? diffCoder<1, 3, 0> : l.attribute > 0 ? diffCoder<1, 3, 1> : diffCoder<1, 3, -1>;
}
