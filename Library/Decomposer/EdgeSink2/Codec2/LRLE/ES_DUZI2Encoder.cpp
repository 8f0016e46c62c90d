#include "ES_DUZI2Encoder.h"

#include "EdgeSink/ES_Message.h"
#include "EdgeSink2/Codec2/ES2_StrictMatchForms.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2EncodeStrictMatch.h"
#include "EdgeSink2/Codec2/LRLE/ES_DUZI2TokenPacker.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink2\\Codec2\\LRLE\\src\\ES_DUZI2Encoder";

Es2DUZI2Encoder* asDuzi2(EsEncoder* e)
{
    return reinterpret_cast<Es2DUZI2Encoder*>(e);
}

// A full buffer is packed at once.
void append(Es2DUZI2Encoder* d, int32_t length, int32_t kind, const uint8_t* values)
{
    *d->writePosition++ = Es2Token{length, kind, values};
    if (d->writePosition == d->end)
        d->writePosition = d->base.tokenPacker(d);
}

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
    d->writePosition = e->tokenPacker(d);
    return result;
}

template <typename P>
int32_t encodeRow(Es2DUZI2Encoder* d)
{
    Es2LineEncoder* e = &d->base;
    Es2StrictMatch* stage = e->stage;
    ES2_StrictStartLine<P>(stage, d->current, d->reference);
    const int32_t width = e->width;
    int32_t x = 0;
    while (x < width) {
        Es2LiteralInfo info;
        const int32_t span = ES2_StrictImageSpan<P>(stage, &info);
        if (span >= 1) {
            if (e->pixelMatcher(e, span, &info, nullptr) != 0) {
                ES_ReportFailure(e->memory, modulePath, 999);
                return -1;
            }
            x += span;
            ES2_StrictAdvance(stage, x);
            continue;
        }
        int32_t length;
        int32_t kind;
        ES2_StrictFindMatch<P, Es2Family::duzi2>(stage, &length, &kind, &info);
        if (length >= 1) {
            appendMatch(d, kind, length);
            x += length;
        } else {
            append(d, 1, ES2_TOKEN_LITERAL, info.value);
            ++x;
        }
    }
    return 0;
}

int32_t startPage(EsEncoder* self, int32_t width, int32_t height, const EsPixelFormat* format)
{
    Es2DUZI2Encoder* d = asDuzi2(self);
    Es2LineEncoder* e = &d->base;
    // A page that never reached its end still holds its reference row.
    ES2_GiveBackLineNode(e, &d->reference);
    d->writePosition = d->tokens;
    if (ES2_StartLineEncoderPage(e, width, height, format, &d->reference) != 0)
        return -1;
    const bool wide = e->bytesPerPixel == 4;
    e->pixelMatcher = wide ? pixelMatcher<uint32_t> : pixelMatcher<uint8_t>;
    e->tokenPacker = wide ? ES2_DUZI2PackTokens32 : ES2_DUZI2PackTokens8;
    Es2LrleCoder* coder = e->coder.lrle;
    if (e->stage->Configure(e->stage, width, height, e->planeFlag, e->fillValue) != 0 ||
        coder->StartPage(coder, e->planeFlag) != 0) {
        ES2_GiveBackLineNode(e, &d->reference);
        return -1;
    }
    return 0;
}

int32_t finishPage(Es2DUZI2Encoder* d)
{
    Es2LineEncoder* e = &d->base;
    if (d->reference == nullptr || e->lines != e->height)
        return -1;
    d->writePosition = e->tokenPacker(d);
    if (e->stage->Finish(e->stage, 0) != 0)
        return -1;
    Es2LrleCoder* coder = e->coder.lrle;
    return coder->EndPage(coder) < 0 ? -1 : 0;
}

int32_t endPage(EsEncoder* self)
{
    Es2DUZI2Encoder* d = asDuzi2(self);
    const int32_t result = finishPage(d);
    // The reference row goes back whatever became of the page.
    ES2_GiveBackLineNode(&d->base, &d->reference);
    if (result == 0)
        ++d->base.pageNumber;
    return result;
}

int32_t encodeLine(EsEncoder* self, EsLineNode* node)
{
    Es2DUZI2Encoder* d = asDuzi2(self);
    Es2LineEncoder* e = &d->base;
    if (node == nullptr)
        return -1;
    if (d->reference == nullptr) {
        ES_PutLineNode(e->pool, node);
        return -1;
    }
    d->current = node;
    const int32_t coded = e->bytesPerPixel == 4 ? encodeRow<uint32_t>(d) : encodeRow<uint8_t>(d);
    if (coded != 0) {
        // Tokens of the row point into it.
        d->writePosition = d->tokens;
        ES2_GiveBackLineNode(e, &d->current);
        return -1;
    }
    ++e->lines;
    ES2_StrictEndLine(e->stage);
    ES2_GiveBackLineNode(e, &d->reference);
    d->reference = d->current;
    d->current = nullptr;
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
    ES2_GiveBackLineNode(&d->base, &d->reference);
    ES2_GiveBackLineNode(&d->base, &d->current);
    ES2_FreeLineEncoder(&d->base, destroyCoder, true);
    return 0;
}

void prepare(Es2LineEncoder* e)
{
    auto* d = reinterpret_cast<Es2DUZI2Encoder*>(e);
    d->writePosition = d->tokens;
    d->end = d->tokens + ES2_TOKENS;
}

Es2StrictMatch* makeStage(Es2LineEncoder* e)
{
    return ES2_CreateDUZI2StrictMatch(&e->first.format, e->first.params, &e->second.format, e->second.params,
                                      e->descriptor, e->classTable, e->memory);
}

bool makeCoder(Es2LineEncoder* e)
{
    e->coder.lrle = ES2_CreateDUZI2Coder(e->first.planeBits, e->first.attributeCode, &e->first.format,
                                         e->first.params, e->second.planeBits, e->second.attributeCode,
                                         &e->second.format, e->second.params, e->output, e->levelTable, e->memory);
    return e->coder.lrle != nullptr;
}

constexpr Es2LineEncoderFamily family = {sizeof(Es2DUZI2Encoder), prepare, makeStage, makeCoder, destroyCoder};

}

EsEncoder* ES2_CreateDUZI2Encoder(int32_t option, const EsComponentSpec* descriptor, int32_t, int32_t planeBits1,
                                  int32_t attributeCode1, const EsPixelFormat* format1, Es2PlaneParams* params1,
                                  int32_t planeBits2, int32_t attributeCode2, const EsPixelFormat* format2,
                                  Es2PlaneParams* params2, EsLinePool* pool, HB_StreamArray* output, void*,
                                  const uint8_t* levelTable, const uint8_t* classTable, HB_HostContext* memory)
{
    return ES2_BuildLineEncoder(&family, option, descriptor, planeBits1, attributeCode1, format1, params1,
                                planeBits2, attributeCode2, format2, params2, pool, output, levelTable, classTable,
                                memory);
}

void ES2_SetDUZI2EncoderOps(EsEncoder* encoder)
{
    ES2_SetLineEncoderOps(encoder, startPage, endPage, encodeLine, destroy);
}
