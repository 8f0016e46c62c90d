// The difference coder of the run-line modes: one literal pixel as the literal symbol and the
// differences of its coded bytes (and its attribute) against the pixel to its left.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"
#include "ES_SQ21Encode_StrictMatch.h"
#include "ES_SQ21LineCoder.h"

struct HB_HostContext;

// Which bytes of a pixel a literal codes, and where the attribute goes.
struct Sq21LiteralLayout {
    int32_t first;
    int32_t count;
    int32_t attribute; // 0 none, 1 after the bytes, -1 before them
};

// Writes the literal symbol and the differences of result's current pixel against its left
// pixel (kind 0); the pending run must be written already.
using Sq21DiffCoder = void (*)(Sq21LineCoder* coder, const Sq21MatchResult* result, int32_t depth,
                               const uint8_t* outputLevels, uint8_t componentMask);

// The layout for a page format, depth code and order flag; 0, or the line its failure reports.
int32_t ES_SQ21LiteralLayout(const EsPixelFormat* format, int32_t depth, int32_t orderFlag, Sq21LiteralLayout* layout);
// Null (reported) for a combination without a layout. The feature word is not consulted.
Sq21DiffCoder ES_SQ21GetDiffCoder(const EsPixelFormat* format, int32_t depth, int32_t orderFlag, int32_t feature,
                                  HB_HostContext* session);

// ---- Shared with the line coders.

// Depth above 0: the change of output level, cut to the mask; below 0: of the run words' low
// bytes.
inline uint8_t ES_SQ21AttributeDifference(int32_t currentWord, int32_t leftWord, int32_t depth,
                                          const uint8_t* outputLevels, uint8_t mask)
{
    if (depth > 0)
        return uint8_t((outputLevels[currentWord & ES_RUN_CLASS_MASK] - outputLevels[leftWord & ES_RUN_CLASS_MASK]) &
                       mask);
    if (depth < 0)
        return uint8_t(currentWord - leftWord);
    return 0;
}

// The codes of one pixel gathered into one word first: at most five codes of eleven bits,
// after a prefix (the literal symbol) of up to nine.
[[gnu::always_inline]] inline void ES_SQ21PutLiteralBytes(Sq21Bits& b, const uint8_t* current, const uint8_t* left,
                                   const Sq21LiteralLayout& layout, uint8_t attribute, OvraCode prefix = {0, 0})
{
    uint64_t bits = prefix.bits;
    int32_t length = prefix.length;
    auto add = [&](uint8_t difference) {
        OvraCode code = es_sq21_tables::differences[difference];
        bits = bits << code.length | code.bits;
        length += code.length;
    };
    if (layout.attribute < 0)
        add(attribute);
    #pragma GCC unroll 4
    for (int32_t i = layout.first; i < layout.first + layout.count; ++i)
        add(uint8_t(current[i] - left[i]));
    if (layout.attribute > 0)
        add(attribute);
    ES_SQ21PutWide(b, bits, length);
}
