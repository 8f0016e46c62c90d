/*
 * Turns the rows of a page into match and literal tokens and passes them on in batches. startPage
 * fixes the pixel size and with it the matcher and packer; encodeLine then walks the current row
 * against the reference row, and append collects the results in the token buffer. The token packer
 * empties that buffer when it fills, at the end of each row and at page end, before the stage and
 * coder are finished. Literal tokens hold pointers to pixel values, not copies, so the rows they
 * point into must outlive them.
 */
#include "ES_DUZI2Encoder.h"

#include "EdgeSink/ES_Message.h"
#include "EdgeSink2/Codec2/ES2_StrictMatchForms.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeStrictMatch.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2TokenPacker.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink2\\Codec2\\LRLE\\src\\ES_DUZI2Encoder";

// Works only while the EsEncoder record lies at the very start of Es2DUZI2Encoder; the casts from
// Es2LineEncoder likewise need base to come first.
Es2DUZI2Encoder* asDuzi2(EsEncoder* e)
{
    return reinterpret_cast<Es2DUZI2Encoder*>(e);
}

// A full buffer is packed at once.
void append(Es2DUZI2Encoder* d, int32_t length, int32_t kind, const uint8_t* values)
{
    *d->writePosition++ = Es2Token{length, kind, values};
    // Checking after the write keeps a free slot ready for the next call. The packer's return
    // value decides where writing goes on.
    if (d->writePosition == d->end)
        d->writePosition = d->base.tokenPacker(d);
}

// Splits a long match into tokens of at most ES2_MAX_TOKEN. The strict comparison leaves a last
// piece of at least 1 for a positive length: twice the limit gives two full tokens and no empty
// third.
void appendMatch(Es2DUZI2Encoder* d, int32_t kind, int32_t length)
{
    for (; length > ES2_MAX_TOKEN; length -= ES2_MAX_TOKEN)
        append(d, ES2_MAX_TOKEN, kind, nullptr);
    append(d, length, kind, nullptr);
}

template <typename P>
int32_t pixelMatcher(Es2LineEncoder* e, int32_t count, Es2LiteralInfo* span, int32_t*)
{
    auto* d = reinterpret_cast<Es2DUZI2Encoder*>(e);
    const int32_t result = ES2_ScanImageSpan<P>(
        span, count,
        [&](const uint8_t* at) {
            append(d, 1, ES2_TOKEN_LITERAL, at);
            return 0;
        },
        [&](int32_t candidate, int32_t length) {
            appendMatch(d, candidate, length);
            return 0;
        });
    // Packed whatever the scan returned, so the literals taken from this span are handed over
    // before control goes back to the caller.
    d->writePosition = e->tokenPacker(d);
    return result;
}

template <typename P>
int32_t encodeRow(Es2DUZI2Encoder* d)
{
    return ES2_WalkRow<P, Es2Family::duzi2>(
        &d->base, d->current, d->reference, nullptr, modulePath, 999,
        [&](const Es2LiteralInfo& info) {
            append(d, 1, ES2_TOKEN_LITERAL, info.value);
            return 0;
        },
        [&](int32_t kind, int32_t length) {
            appendMatch(d, kind, length);
            return 0;
        });
}

int32_t startPage(EsEncoder* self, int32_t width, int32_t height, const EsPixelFormat* format)
{
    Es2DUZI2Encoder* d = asDuzi2(self);
    Es2LineEncoder* e = &d->base;
    // A page that never reached its end still holds its reference row.
    ES2_GiveBackLineNode(e, &d->reference);
    // Drops tokens left from an abandoned page, whose literals may point into rows already given
    // back.
    d->writePosition = d->tokens;
    if (ES2_StartLineEncoderPage(e, width, height, format, &d->reference) != 0)
        return -1;
    // Read only after the shared start has accepted the page. Any size other than 4 takes the
    // one-byte routines, and encodeLine makes the same test, so row walk, matcher and packer
    // agree.
    const bool wide = e->bytesPerPixel == 4;
    e->pixelMatcher = wide ? pixelMatcher<uint32_t> : pixelMatcher<uint8_t>;
    e->tokenPacker = wide ? ES2_DUZI2PackTokens32 : ES2_DUZI2PackTokens8;
    return ES2_StartStageAndCoder(e, e->coder.lrle, &d->reference);
}

int32_t finishPage(Es2DUZI2Encoder* d)
{
    Es2LineEncoder* e = &d->base;
    // A page with 99 of 100 rows coded fails here, with its pending tokens unpacked and the coder
    // unfinished. endPage still passes the reference row to the shared page end.
    if (d->reference == nullptr || e->lines != e->height)
        return -1;
    d->writePosition = e->tokenPacker(d);
    return ES2_FinishStageAndCoder(e, e->coder.lrle);
}

int32_t endPage(EsEncoder* self)
{
    Es2DUZI2Encoder* d = asDuzi2(self);
    return ES2_EndLineEncoderPage(&d->base, finishPage(d), &d->reference);
}

int32_t encodeLine(EsEncoder* self, EsLineNode* node)
{
    Es2DUZI2Encoder* d = asDuzi2(self);
    Es2LineEncoder* e = &d->base;
    if (!ES2_TakeLineNode(e, node, d->reference))
        return -1;
    d->current = node;
    const int32_t coded = e->bytesPerPixel == 4 ? encodeRow<uint32_t>(d) : encodeRow<uint8_t>(d);
    if (coded != 0) {
        // Tokens of the row point into it.
        d->writePosition = d->tokens;
        ES2_GiveBackLineNode(e, &d->current);
        return -1;
    }
    ES2_EndLineEncoderRow(e, &d->reference, &d->current);
    // Packs even a partly filled buffer, because the row's literals point into its memory.
    d->writePosition = e->tokenPacker(d);
    return 0;
}

int32_t destroyCoder(Es2LineEncoder* e)
{
    return e->coder.lrle->Destroy(e->coder.lrle);
}

int32_t destroy(EsEncoder* self)
{
    Es2DUZI2Encoder* d = asDuzi2(self);
    return ES2_DestroyLineEncoder(&d->base, destroyCoder, &d->reference, &d->current);
}

void prepare(Es2LineEncoder* e)
{
    auto* d = reinterpret_cast<Es2DUZI2Encoder*>(e);
    d->writePosition = d->tokens;
    // One past the last slot: append compares after advancing, so all ES2_TOKENS slots get used.
    d->end = d->tokens + ES2_TOKENS;
}

Es2StrictMatch* makeStage(Es2LineEncoder* e)
{
    return ES2_CreateDUZI2StrictMatch(&e->first.format, e->first.params, &e->second.format, e->second.params,
                                      e->descriptor, e->classTable, e->memory);
}

bool makeCoder(Es2LineEncoder* e)
{
    e->coder.lrle = ES2_MakeLineEncoderCoder<Es2LrleCoder>(e, ES2_CreateDUZI2Coder);
    return e->coder.lrle != nullptr;
}

}

// The shared line-encoder code reaches this encoder through this table; the size covers the whole
// derived record, not just its base.
const Es2LineEncoderFamily ES2_DUZI2_LINES = {sizeof(Es2DUZI2Encoder), prepare, makeStage, makeCoder, destroyCoder,
                                              startPage, endPage, encodeLine, destroy};
