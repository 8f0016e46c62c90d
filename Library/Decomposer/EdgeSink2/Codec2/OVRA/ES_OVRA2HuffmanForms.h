// The straight-line writers the three OVRA2 coder variants are made of, as templates over the
// variant's report lines. Only the variants' sources include this.
#pragma once
#include <cstdint>

#include "EdgeSink2/Codec2/OVRA/ES_OVRA2HuffmanCoder.h"
#include "Imager/HB_StreamArray.h"

// Where a variant reports the writes of each stream.
struct Es2HuffmanVariant {
    const char* module;
    int32_t fullLines[ES2_MAX_STREAMS];
    int32_t finalLines[ES2_MAX_STREAMS];
};

// How a literal's attribute difference is coded.
enum class Es2AttrForm {
    none,
    tag2,       // ES2_AttrCodes2 after the colour
    tag3,       // ES2_AttrCodes3 after the colour
    diffFirst,  // a difference code before the colour
    diffLast,   // a difference code after the colour
};

// Codes gathered in a register to go out in one write (at most 57 bits).
struct Es2Codes {
    uint64_t bits = 0;
    int32_t n = 0;

    Es2Codes& add(const Es2HuffmanCode& c)
    {
        bits = bits << c.length | c.code;
        n += c.length;
        return *this;
    }
    Es2Codes& add(uint32_t value, int32_t length)
    {
        bits = bits << length | value;
        n += length;
        return *this;
    }
};

// One stream of a coder, with what its writes need.
struct Es2CodeSite {
    Es2BitStream* stream;
    Es2StreamOutput output;
    int32_t index;
    int32_t fullLine;

    void put(const Es2Codes& c) const { ES2_PutBits(stream, c.bits, c.n, output, index, fullLine); }
    void put(const Es2HuffmanCode& c) const { ES2_PutBits(stream, c.code, c.length, output, index, fullLine); }
};

template <const Es2HuffmanVariant& V>
inline Es2CodeSite ES2_Site(Es2HuffmanCoder* c, int32_t k)
{
    return {&c->streams[k], {c->output, c->memory, V.module}, k, V.fullLines[k]};
}

inline const Es2HuffmanCode* ES2_ModeTable(const Es2HuffmanCoder* c)
{
    return static_cast<const Es2HuffmanCode*>(c->tables[c->mode]);
}

inline const Es2HuffmanCode* ES2_Table(const Es2HuffmanCoder* c, int32_t index)
{
    return static_cast<const Es2HuffmanCode*>(c->tables[index]);
}

inline bool ES2_RunIsCodable(int32_t code, int32_t length)
{
    return code >= 0 && code <= 4 && length >= 1 && length <= ES2_MAX_RUN;
}

// The symbol of the run's code, then its length: whole up to 25, else the range escape
// (111 and three bits of the range) and the offset in the range's extra bits.
inline Es2Codes ES2_RunCodes(const Es2HuffmanCoder* c, int32_t code, int32_t length)
{
    Es2Codes codes;
    codes.add(ES2_ModeTable(c)[code]);
    if (length < ES2_SHORT_RUNS)
        return codes.add(ES2_Table(c, ES2_TABLE_RUN_CODES)[length]);
    const auto* base = static_cast<const int32_t*>(c->tables[ES2_TABLE_RANGE_BASE]);
    const auto* bits = static_cast<const int32_t*>(c->tables[ES2_TABLE_RANGE_BITS]);
    int32_t i = 7;
    while (length >= base[i + 1])
        ++i;
    return codes.add(uint32_t(i + 49), 6).add(uint32_t(length - base[i]), bits[i]);
}

inline const Es2HuffmanCode& ES2_Diff(const Es2HuffmanCode* diff, const Es2LiteralInfo* info, int32_t k)
{
    return diff[uint8_t(info->value[k] - info->left[k])];
}

// Symbol 5, then components first..first+count-1 and the attribute, all on stream 0.
template <const Es2HuffmanVariant& V, int32_t First, int32_t Count, Es2AttrForm A>
int32_t ES2_PutLiteralOneStream(Es2HuffmanCoder* c, const Es2LiteralInfo* info)
{
    const Es2HuffmanCode* diff = ES2_Table(c, ES2_TABLE_DIFF_CODES);
    Es2Codes codes;
    codes.add(ES2_ModeTable(c)[ES2_SYMBOL_LITERAL]);
    if constexpr (A == Es2AttrForm::diffFirst)
        codes.add(diff[ES2_AttributeDifference(c, info)]);
    for (int32_t k = First; k < First + Count; ++k)
        codes.add(ES2_Diff(diff, info, k));
    if constexpr (A == Es2AttrForm::diffLast)
        codes.add(diff[ES2_AttributeDifference(c, info)]);
    if constexpr (A == Es2AttrForm::tag2)
        codes.add(ES2_Table(c, ES2_TABLE_ATTR_CODES2)[ES2_AttributeDifference(c, info)]);
    if constexpr (A == Es2AttrForm::tag3)
        codes.add(ES2_Table(c, ES2_TABLE_ATTR_CODES3)[ES2_AttributeDifference(c, info)]);
    ES2_Site<V>(c, 0).put(codes);
    return 0;
}

// The one-stream literal form of a one-byte page for the attribute setting; null when the
// setting is not one such a page may have.
template <const Es2HuffmanVariant& V>
auto ES2_OneByteLiteralForm(const Es2HuffmanCoder* c) -> int32_t (*)(Es2HuffmanCoder*, const Es2LiteralInfo*)
{
    if (ES2_HuffmanPlainAttribute(c) == 0)
        return nullptr;
    switch (c->selected.attributeBits) {
    case 0:
        return ES2_PutLiteralOneStream<V, 0, 1, Es2AttrForm::none>;
    case 2:
        return ES2_PutLiteralOneStream<V, 0, 1, Es2AttrForm::tag2>;
    default:
        return ES2_PutLiteralOneStream<V, 0, 1, Es2AttrForm::tag3>;
    }
}

template <const Es2HuffmanVariant& V>
int32_t ES2_PutRunOneStream(Es2HuffmanCoder* c, int32_t code, int32_t length)
{
    if (!ES2_RunIsCodable(code, length))
        return -1;
    ES2_Site<V>(c, 0).put(ES2_RunCodes(c, code, length));
    return 0;
}

// The new table's escape and the switch marker.
inline Es2Codes ES2_SwitchCodes(const Es2HuffmanCoder* c)
{
    return Es2Codes{}.add(ES2_ModeTable(c)[ES2_SYMBOL_ESCAPE]).add(ES2_SwitchMarker());
}

template <const Es2HuffmanVariant& V>
int32_t ES2_SwitchTableOneStream(Es2HuffmanCoder* c, int32_t)
{
    c->mode ^= 1;
    ES2_Site<V>(c, 0).put(ES2_SwitchCodes(c));
    return 0;
}

// The end of the page on streams 0..symbolStreams-1, then every stream closed as
// ES2_CloseStreams does.
template <const Es2HuffmanVariant& V>
int32_t ES2_EndHuffmanPage(Es2HuffmanCoder* c, int32_t symbolStreams, int32_t streams, bool returnAtFailedWrite)
{
    const Es2Codes end = Es2Codes{}.add(ES2_ModeTable(c)[ES2_SYMBOL_ESCAPE]).add(ES2_EndMarker());
    for (int32_t k = 0; k < symbolStreams; ++k)
        ES2_Site<V>(c, k).put(end);
    return ES2_CloseStreams(c->streams, streams, {c->output, c->memory, V.module}, V.fullLines, V.finalLines,
                            returnAtFailedWrite);
}
