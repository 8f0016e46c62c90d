// Reads the code words of a first-generation OVRA stream from a reader stream's window. Past
// the end of the data it reads 0-bits and counts them, so a short stream decodes to something
// and the shortage stays out of the bytes a page used.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>

#include "EdgeSink/ES_Stream.h"
#include "ES_OVRACodes.h"

struct OvraV1CodeReader {
    uint64_t window; // unread bits at the top
    int32_t count;   // bits in the window
    int32_t missing; // 0-bits supplied after the stream ran dry
    int32_t dry;     // the stream had no more bytes; it is not asked again until Reset
    EsStream* input;
    EsStream* second;
    int32_t map; // symbol map in force
};

namespace es_ovra_reader {

// Symbols of the one-, two- and three-bit codes of each map.
inline constexpr uint8_t mapCodes[2][3] = {{OVRA_RUN1, OVRA_LITERAL, OVRA_RUN1 + 1},
                                           {OVRA_LITERAL, OVRA_RUN1, OVRA_RUN1 + 1}};

// A run length's whole code: prefix and extra bits, the row's base, the extra bits' count.
struct RunLengthDecode {
    uint8_t bits;
    uint8_t extra;
    uint16_t base;
};

// [the window's top six bits]: the run-length row whose prefix those bits start with, taken
// from the rows the coder writes (no prefix is longer than six bits).
inline constexpr std::array<RunLengthDecode, 64> runLengthDecode = [] {
    std::array<RunLengthDecode, 64> table{};
    for (const OvraRunRow& rr : OVRA_RUN_ROWS) {
        const int32_t free = 6 - rr.prefix.length;
        for (uint32_t low = 0; low < (1u << free); ++low)
            table[size_t(rr.prefix.bits << free | low)] = {uint8_t(rr.prefix.length + rr.extra), uint8_t(rr.extra),
                                                            uint16_t(rr.base)};
    }
    return table;
}();
// The prefixes cover every six-bit pattern, so each names a row.
static_assert([] {
    for (const RunLengthDecode& d : runLengthDecode)
        if (d.bits == 0)
            return false;
    return true;
}());

// A difference's whole code: the byte to add and the code's length.
struct DifferenceDecode {
    uint8_t value;
    uint8_t bits;
};

constexpr int32_t differenceBits = 11; // the longest difference code

// [the window's top eleven bits]: the difference whose code those bits start with, laid from
// every sign and extra bits of the rows the coder writes from (magnitudes up to 143 wrap
// modulo 256, as they always read).
inline constexpr std::array<DifferenceDecode, 1u << differenceBits> differenceDecode = [] {
    std::array<DifferenceDecode, 1u << differenceBits> table{};
    for (const ovra::HuffmanRow& row : ovra::ERROR_TABLE_1) {
        if (row.prefixLength == 0)
            continue;
        const int32_t signs = row.isSigned ? 2 : 1;
        const int32_t length = row.prefixLength + (signs - 1) + row.extraBits;
        for (int32_t sign = 0; sign < signs; ++sign)
            for (uint32_t extra = 0; extra < (1u << row.extraBits); ++extra) {
                const uint32_t bits = (uint32_t(row.prefix) << (signs - 1) | uint32_t(sign)) << row.extraBits | extra;
                const int32_t free = differenceBits - length;
                for (uint32_t low = 0; low < (1u << free); ++low)
                    table[size_t(bits << free | low)] = {uint8_t(ovra::rowValue(row, uint32_t(sign), extra)),
                                                         uint8_t(length)};
            }
    }
    return table;
}();
// The codes cover every eleven-bit pattern, so each names a difference.
static_assert([] {
    for (const DifferenceDecode& d : differenceDecode)
        if (d.bits == 0)
            return false;
    return true;
}());

}

void ES_OVRAReaderInit(OvraV1CodeReader* reader, EsStream* input, EsStream* second);
// Empty window, nothing missing, map 0.
void ES_OVRAReaderReset(OvraV1CodeReader* reader);
void ES_OVRAReaderToggle(OvraV1CodeReader* reader);
// Whole bytes of the stream still unread in the window.
int32_t ES_OVRAReaderBufferedBytes(const OvraV1CodeReader* reader);
// Drops the rest of the current byte.
void ES_OVRAReaderAlign(OvraV1CodeReader* reader);

void ES_OVRAReaderFill(OvraV1CodeReader* reader);

// The longest code word is 20 bits; the window is topped up below 32. While eight bytes wait in
// the stream's window, the bytes that take the count above 56 come from one load.
inline void ES_OVRAReaderNeed(OvraV1CodeReader* r)
{
    if (r->count >= 32)
        return;
    EsStreamBuffer& b = r->input->buffer;
    if (b.end - b.current < 8) {
        ES_OVRAReaderFill(r);
        return;
    }
    const int32_t bytes = (64 - r->count) >> 3;
    const int32_t count = r->count + 8 * bytes;
    uint64_t next;
    std::memcpy(&next, b.current, sizeof next);
    r->window |= (__builtin_bswap64(next) >> r->count) & (~uint64_t(0) << (64 - count));
    r->count = count;
    b.current += bytes;
}

inline uint32_t ES_OVRAReaderTake(OvraV1CodeReader* r, int32_t n)
{
    uint32_t bits = uint32_t(r->window >> (64 - n));
    r->window <<= n;
    r->count -= n;
    return bits;
}

inline int32_t ES_OVRAReadSymbol(OvraV1CodeReader* r)
{
    ES_OVRAReaderNeed(r);
    uint32_t top = uint32_t(r->window >> 61);
    if (top < 4) {
        ES_OVRAReaderTake(r, 1);
        return es_ovra_reader::mapCodes[r->map][0];
    }
    if (top < 6) {
        ES_OVRAReaderTake(r, 2);
        return es_ovra_reader::mapCodes[r->map][1];
    }
    if (top == 6) {
        ES_OVRAReaderTake(r, 3);
        return es_ovra_reader::mapCodes[r->map][2];
    }
    return OVRA_RUN1 + 2 + int32_t(ES_OVRAReaderTake(r, 5) & 3);
}

inline int32_t ES_OVRAReadRunLength(OvraV1CodeReader* r)
{
    ES_OVRAReaderNeed(r);
    const es_ovra_reader::RunLengthDecode& d = es_ovra_reader::runLengthDecode[size_t(r->window >> 58)];
    return d.base + int32_t(ES_OVRAReaderTake(r, d.bits) & ((1u << d.extra) - 1));
}

// The difference as a byte to add, modulo 256.
inline uint8_t ES_OVRAReadDifference(OvraV1CodeReader* r)
{
    ES_OVRAReaderNeed(r);
    const es_ovra_reader::DifferenceDecode& d =
        es_ovra_reader::differenceDecode[size_t(r->window >> (64 - es_ovra_reader::differenceBits))];
    ES_OVRAReaderTake(r, d.bits);
    return d.value;
}

inline int32_t ES_OVRAReadMarker(OvraV1CodeReader* r)
{
    ES_OVRAReaderNeed(r);
    if (ES_OVRAReaderTake(r, 1) == 0)
        return OVRA_MARKER_TOGGLE;
    return ES_OVRAReaderTake(r, 2) == 3 ? OVRA_MARKER_END : OVRA_MARKER_INVALID;
}
