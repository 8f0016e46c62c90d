// The record writers the three DUZI2 coder variants are made of, as templates over the
// variant's report lines and the way it spreads head and pixel bytes over its streams. Only the
// variants' sources include this.
#pragma once
#include <cstdint>

#include "EdgeSink2/Codec2/ES2_LineEncoder.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2LrleCoder.h"
#include "Imager/HB_StreamArray.h"

struct Es2LrleVariant {
    const char* module;
    int32_t fullLines[ES2_LRLE_MAX_STREAMS];
    int32_t finalLines[ES2_LRLE_MAX_STREAMS];
};

constexpr int32_t ES2_INTERLEAVED = -1;

// Head bytes go to streams 0..HeadCopies-1. Pixel bytes First..First+Count-1 of each value go
// to stream 0 one value after the other (Base ES2_INTERLEAVED), or byte First+k of every value
// to stream Base+k.
template <const Es2LrleVariant& V, int32_t HeadCopies, int32_t Base, int32_t First, int32_t Count>
struct Es2LrleForm {
    static Es2StreamOutput output(Es2LrleCoder* c) { return {c->output, c->memory, V.module}; }

    static void head(Es2LrleCoder* c, uint32_t byte0, uint32_t byte1)
    {
        const Es2StreamOutput out = output(c);
        for (int32_t k = 0; k < HeadCopies; ++k) {
            ES2_PutByte(&c->streams[k], byte0, out, k, V.fullLines[k]);
            ES2_PutByte(&c->streams[k], byte1, out, k, V.fullLines[k]);
        }
    }

    // Straight stores while the buffer has room past them; byte by byte near its end, so a full
    // buffer leaves right after its last byte.
    template <int32_t Stride>
    static void bytes(Es2LrleCoder* c, int32_t k, const uint8_t* values, int32_t n)
    {
        Es2BitStream* s = &c->streams[k];
        if (s->count + n * Stride < ES2_STREAM_BUFFER) {
            uint8_t* p = s->buffer + s->count;
            for (int32_t i = 0; i < n; ++i, p += Stride, values += 4)
                for (int32_t b = 0; b < Stride; ++b)
                    p[b] = values[b];
            s->count += n * Stride;
            return;
        }
        const Es2StreamOutput out = output(c);
        for (int32_t i = 0; i < n; ++i, values += 4)
            for (int32_t b = 0; b < Stride; ++b)
                ES2_PutByte(s, values[b], out, k, V.fullLines[k]);
    }

    static void values(Es2LrleCoder* c, int32_t n, const uint8_t* values)
    {
        if constexpr (Base == ES2_INTERLEAVED) {
            bytes<Count>(c, 0, values + First, n);
        } else {
            for (int32_t k = 0; k < Count; ++k)
                bytes<1>(c, Base + k, values + First + k, n);
        }
    }

    static int32_t token(Es2LrleCoder* c, int32_t kind, int32_t length, const uint8_t* v)
    {
        if (kind < 0 || kind > ES2_TOKEN_LITERAL || length < 1 || length > ES2_MAX_TOKEN)
            return -1;
        uint32_t l = uint32_t(length - 1);
        head(c, uint32_t(kind) << 5 | 0x18 | l >> 8, l & 0xFF);
        if (kind == ES2_TOKEN_LITERAL)
            values(c, length, v);
        return 0;
    }

    static int32_t pair(Es2LrleCoder* c, int32_t kind1, int32_t length1, const uint8_t* values1, int32_t kind2,
                        int32_t length2, const uint8_t* values2)
    {
        if (kind1 < 0 || kind1 > ES2_TOKEN_LITERAL || kind2 < 0 || kind2 > ES2_TOKEN_LITERAL || length1 < 1 ||
            length1 > ES2_MAX_PAIR_LENGTH || length2 < 1 || length2 > ES2_MAX_PAIR_LENGTH)
            return -1;
        uint32_t l1 = uint32_t(length1 - 1);
        head(c, uint32_t(kind1) << 5 | uint32_t(kind2) << 2 | l1 >> 3, (l1 & 7) << 5 | uint32_t(length2 - 1));
        if (kind1 == ES2_TOKEN_LITERAL)
            values(c, length1, values1);
        if (kind2 == ES2_TOKEN_LITERAL)
            values(c, length2, values2);
        return 0;
    }

    static int32_t patternHead(Es2LrleCoder* c, int32_t code, int32_t total)
    {
        if (code < ES2_FIRST_PATTERN_CODE || code > ES2_LAST_PATTERN_CODE || total < 1 || total > ES2_MAX_PATTERN)
            return -1;
        head(c, uint32_t(code), uint32_t(total - 1));
        return 0;
    }

    static int32_t patternValues(Es2LrleCoder* c, int32_t count, const uint8_t* v)
    {
        if (count < 0 || count > ES2_MAX_PATTERN)
            return -1;
        values(c, count, v);
        return 0;
    }

    static void install(Es2LrleCoder* c)
    {
        c->PutToken = token;
        c->PutTokenPair = pair;
        c->PutPatternHead = patternHead;
        c->PutPatternValues = patternValues;
    }
};

// The end of a page whose stream count is one of the two the variant sets (else -1), as
// ES2_CloseStreams does it.
template <const Es2LrleVariant& V>
int32_t ES2_EndLrlePage(Es2LrleCoder* c, int32_t count1, int32_t count2, bool returnAtFailedWrite)
{
    int32_t n = c->streamCount;
    if (n != count1 && n != count2)
        return -1;
    return ES2_CloseStreams(c->streams, n, {c->output, c->memory, V.module}, V.fullLines, V.finalLines,
                            returnAtFailedWrite);
}

// Plane interleave and symbol separation: the forms of one-byte and CMYK pages.
template <typename OneByte, typename Cmyk>
int32_t ES2_StartSplitLrlePage(Es2LrleCoder* c, int32_t planeFlag, int32_t oneByteStreams, int32_t cmykStreams)
{
    int32_t n = ES2_SplitStreamCount(ES2_SelectLrleSet(c, planeFlag), oneByteStreams, cmykStreams);
    if (n == 0)
        return -1;
    if (n == oneByteStreams)
        OneByte::install(c);
    else
        Cmyk::install(c);
    ES2_OpenLrlePage(c, n);
    return 0;
}
