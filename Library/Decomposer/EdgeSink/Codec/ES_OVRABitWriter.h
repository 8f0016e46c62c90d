// The two bit writers of the first-generation OVRA encoder: one stream for the whole page
// (mode 0), or one stream per value component that all carry the same symbols (mode 1).
// Both store whole bytes straight into their stream's window; every token first makes sure
// the window has room for it, so a writer never stores past the window.
#pragma once
#include <cstdint>
#include <cstring>

#include "EdgeSink/ES_Stream.h"
#include "ES_OVRACodes.h"

struct HB_HostContext;

// Waiting bits and the stream they go to.
struct OvraBitSink {
    EsStream* stream;
    uint64_t bits;  // the low `count` bits wait, the oldest first
    int32_t count;  // 0..7 between tokens
    int32_t bytes;  // stored for the page
};

// One token with the bits still waiting never needs more than this: each token is one code of
// at most 57 bits, which goes out as one eight-byte store.
constexpr int32_t OVRA_TOKEN_ROOM = 8;

struct OvraV1Writer;

// The writers' slots. Results 0, or -1 once the stream refused room (the writer then writes
// nothing more until Init); Flush answers the page's byte count.
struct OvraV1WriterOps {
    int32_t (*Init)(OvraV1Writer* self, EsStream* stream, int32_t components, int32_t tag, int32_t orderFlag);
    int32_t (*Flush)(OvraV1Writer* self);
    // The literal's differences in stream order: the tag first when the order flag is set.
    int32_t (*WriteLiteral)(OvraV1Writer* self, const uint8_t* differences);
    // Longer runs go out as several tokens, the later ones as run 1.
    int32_t (*WriteRun)(OvraV1Writer* self, int32_t symbol, int32_t length);
    int32_t (*Toggle)(OvraV1Writer* self);
    int32_t (*EndPage)(OvraV1Writer* self);
    // 1-bits to the byte boundary; per plane then FF bytes until the plane's length is a
    // multiple of unit.
    int32_t (*Align)(OvraV1Writer* self, int32_t unit);
    int32_t (*Spare)(OvraV1Writer* self); // -1
    int32_t (*Destroy)(OvraV1Writer* self);
};

struct OvraV1Writer {
    OvraV1WriterOps ops;
};

struct OvraV1StreamCoder {
    OvraV1WriterOps ops;
    HB_HostContext* context;
    OvraBitSink sink;
    int32_t map; // symbol map in force
    int32_t components;
    int32_t tag;
    int32_t orderFlag;
    int32_t failed;
};

constexpr int32_t OVRA_MAX_PLANES = 4;

struct OvraV1PlaneCoder {
    OvraV1WriterOps ops;
    HB_HostContext* context;
    EsStream* set; // per-plane stream set
    OvraBitSink planes[OVRA_MAX_PLANES];
    int32_t planeCount;
    int32_t tag;
    int32_t orderFlag;
    int32_t map;
    int32_t failed;
};

[[nodiscard]] OvraV1Writer* ES_CreateOVRAStreamCoder(HB_HostContext* context);
[[nodiscard]] OvraV1Writer* ES_CreateOVRAPlaneCoder(HB_HostContext* context);

// ---- The per-token path, called directly by the encoder.

inline bool ES_OVRASinkReserve(OvraBitSink* sink)
{
    EsStream* s = sink->stream;
    if (s->buffer.end - s->buffer.current >= OVRA_TOKEN_ROOM)
        return true;
    return s->Ensure(s, OVRA_TOKEN_ROOM) >= OVRA_TOKEN_ROOM;
}

// At most 57 bits at a time, once after each reservation. The whole bytes leave in one
// eight-byte store, most significant first; what it writes past them is written again by the
// next store.
inline void ES_OVRASinkPut(OvraBitSink* sink, uint64_t bits, int32_t length)
{
    sink->bits = sink->bits << length | bits;
    sink->count += length;
    if (sink->count < 8)
        return;
    const uint64_t bytes = __builtin_bswap64(sink->bits << (64 - sink->count));
    uint8_t*& out = sink->stream->buffer.current;
    std::memcpy(out, &bytes, sizeof bytes);
    const int32_t whole = sink->count >> 3;
    out += whole;
    sink->bytes += whole;
    sink->count &= 7;
}

inline void ES_OVRASinkPut(OvraBitSink* sink, OvraCode code)
{
    ES_OVRASinkPut(sink, code.bits, code.length);
}

// Value components first, the tag (when the page has one) before or after them by the order
// flag. The symbol and at most five differences are at most 57 bits: one code.
inline int32_t ES_OVRAStreamLiteral(OvraV1StreamCoder* c, const uint8_t* differences, int32_t count)
{
    if (c->failed || !ES_OVRASinkReserve(&c->sink))
        return c->failed = -1;
    const OvraCode symbol = OVRA_SYMBOL_CODES[c->map][OVRA_LITERAL];
    uint64_t bits = symbol.bits;
    int32_t length = symbol.length;
    for (int32_t i = 0; i < count; ++i) {
        const OvraCode d = ES_OVRADifferenceCode(differences[i]);
        bits = bits << d.length | d.bits;
        length += d.length;
    }
    ES_OVRASinkPut(&c->sink, bits, length);
    return 0;
}

namespace es_ovra_tables {

constexpr int32_t longestRunToken()
{
    int32_t symbol = 0;
    for (const auto& map : symbolCodes)
        for (const OvraCode& c : map)
            symbol = c.length > symbol ? c.length : symbol;
    return symbol + OVRA_RUN_ROWS[13].prefix.length + OVRA_RUN_ROWS[13].extra;
}

}
static_assert(es_ovra_tables::longestRunToken() <= 32);

namespace es_ovra_tables {

// A literal: its symbol and one difference for each of four components and the tag.
constexpr int32_t longestLiteral()
{
    int32_t symbol = 0;
    for (const auto& map : symbolCodes)
        symbol = map[OVRA_LITERAL].length > symbol ? map[OVRA_LITERAL].length : symbol;
    int32_t difference = 0;
    for (const OvraCode& c : byteDifferenceCodes)
        difference = c.length > difference ? c.length : difference;
    return symbol + (OVRA_MAX_PLANES + 1) * difference;
}

}
static_assert(es_ovra_tables::longestLiteral() <= 57);

// The symbol and run-length codes of one token in one piece.
inline OvraCode ES_OVRARunToken(int32_t map, int32_t symbol, int32_t length)
{
    OvraCode s = OVRA_SYMBOL_CODES[map][symbol];
    OvraCode n = ES_OVRARunLengthCode(length);
    return {s.bits << n.length | n.bits, s.length + n.length};
}

// Runs longer than one token carries, or none.
int32_t ES_OVRAStreamLongRun(OvraV1StreamCoder* c, int32_t symbol, int64_t length);

[[gnu::always_inline]] inline int32_t ES_OVRAStreamRun(OvraV1StreamCoder* c, int32_t symbol, int64_t length)
{
    if (length < 1 || length > OVRA_MAX_RUN)
        return ES_OVRAStreamLongRun(c, symbol, length);
    if (c->failed || !ES_OVRASinkReserve(&c->sink))
        return c->failed = -1;
    ES_OVRASinkPut(&c->sink, ES_OVRARunToken(c->map, symbol, int32_t(length)));
    return 0;
}

int32_t ES_OVRAStreamToggle(OvraV1StreamCoder* c);

// components: one difference per plane; tag: the tag value (0..3) when the page has a tag.
int32_t ES_OVRAPlaneLiteral(OvraV1PlaneCoder* c, const uint8_t* components, int32_t tag);
int32_t ES_OVRAPlaneRun(OvraV1PlaneCoder* c, int32_t symbol, int64_t length);
int32_t ES_OVRAPlaneToggle(OvraV1PlaneCoder* c);
