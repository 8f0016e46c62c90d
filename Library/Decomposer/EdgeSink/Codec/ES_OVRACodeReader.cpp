#include "ES_OVRACodeReader.h"

#include <cstring>

void ES_OVRAReaderInit(OvraV1CodeReader* r, EsStream* input, EsStream* second)
{
    r->input = input;
    r->second = second;
    ES_OVRAReaderReset(r);
}

void ES_OVRAReaderReset(OvraV1CodeReader* r)
{
    r->window = 0;
    r->count = 0;
    r->missing = 0;
    r->dry = 0;
    r->map = 0;
}

void ES_OVRAReaderToggle(OvraV1CodeReader* r)
{
    r->map ^= 1;
}

int32_t ES_OVRAReaderBufferedBytes(const OvraV1CodeReader* r)
{
    int32_t real = r->count - r->missing;
    return real > 0 ? real / 8 : 0;
}

void ES_OVRAReaderAlign(OvraV1CodeReader* r)
{
    // The window is filled in whole bytes, so the bits left of the current byte are count mod 8.
    if (int32_t rest = r->count & 7; rest != 0)
        ES_OVRAReaderTake(r, rest);
}

// Near the end of the stream's window: a byte at a time, asking the stream for more.
void ES_OVRAReaderFill(OvraV1CodeReader* r)
{
    EsStream* s = r->input;
    EsStreamBuffer& b = s->buffer;
    while (r->count <= 56) {
        uint64_t byte = 0;
        if (b.current < b.end || (!r->dry && s->Ensure(s, 1) >= 1 && b.current < b.end)) {
            byte = *b.current++;
        } else {
            r->dry = 1;
            r->missing += 8;
        }
        r->window |= byte << (56 - r->count);
        r->count += 8;
    }
}
