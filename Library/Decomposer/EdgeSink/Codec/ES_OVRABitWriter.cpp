/*
 * Turns OVRA tokens into bytes, either in one stream for the whole page or in one stream per value
 * component. The two creation functions allocate a coder and fill its slot table; the slot
 * functions cast the generic writer back to that coder and mostly hand over to the ES_OVRA
 * functions. Init must come first, because it gives the sinks their streams. A token reserves room
 * and then goes out as one code; a refused reservation sets `failed`, which blocks the coder until
 * the next Init.
 */
#include "ES_OVRABitWriter.h"

#include <cstddef>

#include "EdgeSink/ES_PlaneStream.h"
#include "Imager/HBS_HostContext.h"

namespace {

// The cast relies on both coder records beginning with the same slot table as OvraV1Writer, so
// `ops` has to stay their first member.
OvraV1StreamCoder* asStream(OvraV1Writer* w)
{
    return reinterpret_cast<OvraV1StreamCoder*>(w);
}

OvraV1PlaneCoder* asPlanes(OvraV1Writer* w)
{
    return reinterpret_cast<OvraV1PlaneCoder*>(w);
}

void resetSink(OvraBitSink* sink, EsStream* stream)
{
    *sink = OvraBitSink{stream, 0, 0, 0};
}

// The code, then 1-bits to the byte boundary, as one code; the caller has reserved room.
void putAligned(OvraBitSink* sink, OvraCode code)
{
    // With 3 bits waiting and the 8-bit end code, (8 - 11) & 7 gives 5, so 13 bits join the 3 and
    // make two whole bytes. An empty code on a byte boundary gives 0 and writes nothing.
    const int32_t fill = (8 - (sink->count + code.length)) & 7;
    ES_OVRASinkPut(sink, uint64_t(code.bits) << fill | ((1u << fill) - 1), code.length + fill);
}

void putRunToken(OvraBitSink* sink, int32_t map, int32_t symbol, int32_t length)
{
    ES_OVRASinkPut(sink, ES_OVRARunToken(map, symbol, length));
}

// ---- single stream

int32_t streamInit(OvraV1Writer* w, EsStream* stream, int32_t components, int32_t tag, int32_t orderFlag)
{
    OvraV1StreamCoder* c = asStream(w);
    if (stream == nullptr || components < 1 || components > 4)
        return -1;
    resetSink(&c->sink, stream);
    c->map = 0;
    c->components = components;
    // Reduced to 0 or 1 because streamWriteLiteral adds it to the component count.
    c->tag = tag != 0;
    c->orderFlag = orderFlag;
    c->failed = 0;
    return 0;
}

// Fills the last byte with 0-bits, unlike the 1-bits of putAligned, and answers the bytes stored
// since Init. The sink's byte count is not cleared, so a second call gives the same total.
int32_t streamFlush(OvraV1Writer* w)
{
    OvraV1StreamCoder* c = asStream(w);
    if (c->failed)
        return -1;
    if (c->sink.count > 0) {
        if (!ES_OVRASinkReserve(&c->sink))
            return c->failed = -1;
        ES_OVRASinkPut(&c->sink, 0, 8 - c->sink.count);
    }
    return c->sink.bytes;
}

int32_t streamWriteLiteral(OvraV1Writer* w, const uint8_t* differences)
{
    OvraV1StreamCoder* c = asStream(w);
    return ES_OVRAStreamLiteral(c, differences, c->components + c->tag);
}

int32_t streamWriteRun(OvraV1Writer* w, int32_t symbol, int32_t length)
{
    return ES_OVRAStreamRun(asStream(w), symbol, length);
}

int32_t streamToggle(OvraV1Writer* w)
{
    return ES_OVRAStreamToggle(asStream(w));
}

// No bits wait after the aligned end code, so a Flush that follows adds nothing to the page.
int32_t streamEndPage(OvraV1Writer* w)
{
    OvraV1StreamCoder* c = asStream(w);
    if (c->failed || !ES_OVRASinkReserve(&c->sink))
        return c->failed = -1;
    putAligned(&c->sink, OVRA_END_CODE);
    return 0;
}

int32_t streamAlign(OvraV1Writer* w, int32_t)
{
    OvraV1StreamCoder* c = asStream(w);
    if (c->failed || !ES_OVRASinkReserve(&c->sink))
        return c->failed = -1;
    putAligned(&c->sink, OvraCode{0, 0});
    return 0;
}

int32_t spare(OvraV1Writer*)
{
    return -1;
}

// Both records keep their context right after the slots.
static_assert(offsetof(OvraV1StreamCoder, context) == offsetof(OvraV1PlaneCoder, context));

// Serves both coders: the context is read through the stream record, which the assertion above
// permits. Bits still waiting in a sink are dropped, so Flush has to come before this.
int32_t destroyWriter(OvraV1Writer* w)
{
    HBS_Free(asStream(w)->context, w);
    return 0;
}

// ---- per plane

int32_t planesInit(OvraV1Writer* w, EsStream* set, int32_t components, int32_t tag, int32_t orderFlag)
{
    OvraV1PlaneCoder* c = asPlanes(w);
    // Each component needs a stream of its own, so a set with too few is refused before the coder
    // is changed.
    if (set == nullptr || components < 1 || components > OVRA_MAX_PLANES || ES_StreamPlaneCount(set) < components)
        return -1;
    c->set = set;
    for (int32_t i = 0; i < components; ++i)
        resetSink(&c->planes[i], ES_StreamPlane(set, i));
    c->planeCount = components;
    c->tag = tag != 0;
    c->orderFlag = orderFlag;
    c->map = 0;
    c->failed = 0;
    return 0;
}

// Reserves room in all planes before a token is put into any of them. If the third plane refuses,
// the first two have not taken the token either, so the planes never differ in the symbols they
// carry.
int32_t planesReserve(OvraV1PlaneCoder* c)
{
    if (c->failed)
        return -1;
    for (int32_t i = 0; i < c->planeCount; ++i)
        if (!ES_OVRASinkReserve(&c->planes[i]))
            return c->failed = -1;
    return 0;
}

int32_t planesFlush(OvraV1Writer* w)
{
    OvraV1PlaneCoder* c = asPlanes(w);
    if (planesReserve(c) != 0)
        return -1;
    int32_t total = 0;
    for (int32_t i = 0; i < c->planeCount; ++i) {
        OvraBitSink& sink = c->planes[i];
        if (sink.count > 0)
            ES_OVRASinkPut(&sink, 0, 8 - sink.count);
        total += sink.bytes;
    }
    return total;
}

int32_t planesWriteLiteral(OvraV1Writer* w, const uint8_t* differences)
{
    OvraV1PlaneCoder* c = asPlanes(w);
    bool tagFirst = c->tag && c->orderFlag != 0;
    const uint8_t* components = differences + (tagFirst ? 1 : 0);
    // With three planes and the tag last, the components are at 0..2 and the tag at 3; with the
    // tag first, it is at 0 and the components are at 1..3.
    int32_t tag = c->tag ? differences[tagFirst ? 0 : c->planeCount] : 0;
    return ES_OVRAPlaneLiteral(c, components, tag);
}

int32_t planesWriteRun(OvraV1Writer* w, int32_t symbol, int32_t length)
{
    return ES_OVRAPlaneRun(asPlanes(w), symbol, length);
}

int32_t planesToggle(OvraV1Writer* w)
{
    return ES_OVRAPlaneToggle(asPlanes(w));
}

// FF bytes until the plane's stream length is a multiple of unit; the caller has aligned.
int32_t padPlane(OvraBitSink* sink, int32_t unit)
{
    EsStream* s = sink->stream;
    int32_t length = s->Query(s, 3);
    if (length < 0)
        return -1;
    // A length of 10 with unit 4 needs (4 - 2) % 4 = 2 bytes; for 12 the outer modulo turns 4 into
    // 0. Each byte is a separate put, so each needs its own reservation.
    for (int32_t pad = (unit - length % unit) % unit; pad > 0; --pad) {
        if (!ES_OVRASinkReserve(sink))
            return -1;
        ES_OVRASinkPut(sink, 0xFF, 8);
    }
    return 0;
}

int32_t planesEnd(OvraV1PlaneCoder* c, bool endMarker, int32_t unit)
{
    if (planesReserve(c) != 0)
        return -1;
    for (int32_t i = 0; i < c->planeCount; ++i) {
        OvraBitSink& sink = c->planes[i];
        putAligned(&sink, endMarker ? OVRA_END_CODE : OvraCode{0, 0});
        // The reservation above covers only the aligned code. Testing the unit first also keeps a
        // unit of 0 away from the modulo in padPlane.
        if (unit > 1 && padPlane(&sink, unit) != 0)
            return c->failed = -1;
    }
    return 0;
}

int32_t planesEndPage(OvraV1Writer* w)
{
    return planesEnd(asPlanes(w), true, 4);
}

int32_t planesAlign(OvraV1Writer* w, int32_t unit)
{
    return planesEnd(asPlanes(w), false, unit);
}

}

// Splits a run into tokens of at most OVRA_MAX_RUN: a run 5 longer than the limit becomes a full
// token and a token of 5. The later parts use run 1 because the decoder has by then moved the
// reference to the front of its list, and a full-length token does not shift its next symbol. A
// length of 0 or less writes nothing.
int32_t ES_OVRAStreamLongRun(OvraV1StreamCoder* c, int32_t symbol, int64_t length)
{
    for (int32_t part = 0; length > 0; ++part) {
        int32_t n = length < OVRA_MAX_RUN ? int32_t(length) : OVRA_MAX_RUN;
        if (c->failed || !ES_OVRASinkReserve(&c->sink))
            return c->failed = -1;
        putRunToken(&c->sink, c->map, part == 0 ? symbol : OVRA_RUN1, n);
        length -= n;
    }
    return 0;
}

int32_t ES_OVRAStreamToggle(OvraV1StreamCoder* c)
{
    if (c->failed || !ES_OVRASinkReserve(&c->sink))
        return c->failed = -1;
    ES_OVRASinkPut(&c->sink, OVRA_TOGGLE_CODE);
    // The map changes only after the toggle code is stored, so a refused toggle leaves the map as
    // it was.
    c->map ^= 1;
    return 0;
}

int32_t ES_OVRAPlaneLiteral(OvraV1PlaneCoder* c, const uint8_t* components, int32_t tag)
{
    if (planesReserve(c) != 0)
        return -1;
    const OvraCode symbol = OVRA_SYMBOL_CODES[c->map][OVRA_LITERAL];
    // Masking keeps the index inside the four codes: a tag difference of 255, which is -1 as a
    // byte, selects code 3. Without a tag the empty code shifts by 0 and adds nothing in the loop
    // below.
    const OvraCode tagCode = c->tag ? OVRA_PLANE_TAG_CODES[tag & 3] : OvraCode{0, 0};
    const bool tagFirst = c->orderFlag != 0;
    // Each plane's symbol, tag and difference as one code.
    for (int32_t i = 0; i < c->planeCount; ++i) {
        const OvraCode d = ES_OVRADifferenceCode(components[i]);
        uint64_t bits = symbol.bits;
        int32_t length = symbol.length;
        for (const OvraCode& part : {tagFirst ? tagCode : d, tagFirst ? d : tagCode}) {
            bits = bits << part.length | part.bits;
            length += part.length;
        }
        ES_OVRASinkPut(&c->planes[i], bits, length);
    }
    return 0;
}

// Splits long runs as ES_OVRAStreamLongRun does, with one reservation over all planes for each
// part.
int32_t ES_OVRAPlaneRun(OvraV1PlaneCoder* c, int32_t symbol, int64_t length)
{
    for (int32_t part = 0; length > 0; ++part) {
        int32_t n = length < OVRA_MAX_RUN ? int32_t(length) : OVRA_MAX_RUN;
        if (planesReserve(c) != 0)
            return -1;
        for (int32_t i = 0; i < c->planeCount; ++i)
            putRunToken(&c->planes[i], c->map, part == 0 ? symbol : OVRA_RUN1, n);
        length -= n;
    }
    return 0;
}

int32_t ES_OVRAPlaneToggle(OvraV1PlaneCoder* c)
{
    if (planesReserve(c) != 0)
        return -1;
    for (int32_t i = 0; i < c->planeCount; ++i)
        ES_OVRASinkPut(&c->planes[i], OVRA_TOGGLE_CODE);
    c->map ^= 1;
    return 0;
}

// The new coder is zeroed and its sink has no stream, so Init must succeed before anything is
// written.
OvraV1Writer* ES_CreateOVRAStreamCoder(HB_HostContext* context)
{
    auto* c = static_cast<OvraV1StreamCoder*>(HBS_Alloc(context, sizeof(OvraV1StreamCoder)));
    if (c == nullptr)
        return nullptr;
    *c = OvraV1StreamCoder{};
    c->ops = {streamInit, streamFlush, streamWriteLiteral, streamWriteRun, streamToggle, streamEndPage,
              streamAlign, spare, destroyWriter};
    c->context = context;
    return reinterpret_cast<OvraV1Writer*>(c);
}

OvraV1Writer* ES_CreateOVRAPlaneCoder(HB_HostContext* context)
{
    auto* c = static_cast<OvraV1PlaneCoder*>(HBS_Alloc(context, sizeof(OvraV1PlaneCoder)));
    if (c == nullptr)
        return nullptr;
    *c = OvraV1PlaneCoder{};
    c->ops = {planesInit, planesFlush, planesWriteLiteral, planesWriteRun, planesToggle, planesEndPage,
              planesAlign, spare, destroyWriter};
    c->context = context;
    return reinterpret_cast<OvraV1Writer*>(c);
}
