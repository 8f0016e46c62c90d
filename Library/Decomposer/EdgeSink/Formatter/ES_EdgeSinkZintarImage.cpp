/*
 * Produces pages through encoder type 2 into a spool stream, using the record and page handling
 * shared with the other OVRA formatters. Only the start and end of a page have functions here, and
 * endPage adds no bytes of its own before it commits.
 */
#include "ES_EdgeSinkZintarImage.h"

#include "EdgeSink/Codec/Square21/ES_SQ21Encoder.h"
#include "EdgeSink/ES_Registry.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkZintarImage";
constexpr int32_t square21Encoder = 2;

int32_t startPage(EsFormatter* f, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                  const EsPixelFormat* format, const EsSpoolDescriptors*, const EsSpoolDescriptors* output,
                  const RndPageExtents*)
{
    return ES_OvraStartPage(ES_AsOvraFormatter(f), buffer, length, width, height, format, output, modulePath, 309);
}

int32_t endPage(EsFormatter* f)
{
    EsOvraFormatter* o = ES_AsOvraFormatter(f);
    int32_t bytes = o->encoder->EndPage(o->encoder);
    // A negative count means the encoder failed; the page is then dropped with that code and never
    // committed.
    if (bytes < 0)
        return ES_OvraDropPage(o, bytes);
    return o->stream->Commit(o->stream);
}

}

EsFormatter* ES_CreateZintarImageFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t,
                                           HB_WriteFunction write, int32_t resolutionX, int32_t resolutionY,
                                           HB_HostContext* context)
{
    if (spec == nullptr || pool == nullptr)
        return nullptr;
    EsOvraFormatter* o =
        ES_CreateOvraFormatterRecord(spec, pool, ES_STREAM_SPOOL, ES_OvraStreamBufferSize(square21Encoder, pool),
                                     write, resolutionX, resolutionY, context);
    if (o == nullptr)
        return nullptr;
    // The type is fixed: spec->encoderId is not consulted. The stream buffer above was sized for
    // the same type, so the two must change together.
    if (!ES_AttachOvraEncoder(o, square21Encoder, spec->encoderOption))
        return nullptr;
    ES_SetSQ21Target(o->encoder, resolutionX, resolutionY);
    ES_SetZintarImageFormatterOps(&o->ops);
    return &o->ops;
}

void ES_SetZintarImageFormatterOps(EsFormatter* f)
{
    EsOvraFormatter* o = ES_AsOvraFormatter(f);
    ES_SetOvraCommonOps(f);
    // Assigned after the common slots, so that these two are the ones that stay.
    f->StartPage = startPage;
    f->EndPage = endPage;
    ES_SetEncoderTypeOps(o->encoder, square21Encoder);
    ES_SetStreamOps(o->stream, o->streamKind);
}
