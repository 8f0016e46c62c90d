/*
 * Writes each page as encoder code with a page header in front, for two encoder types that differ
 * in when the header is written. Type 1 gets it through the buffered Write as soon as the page has
 * started, ahead of the first line. Type 2 gets it from EndPage through WriteDirect, once the code
 * is finished and just before Commit. The create function checks the spec, picks the stream kind,
 * attaches the encoder and sets the operations last, because these reach into both encoder and
 * stream.
 */
#include "ES_EdgeSinkOVRA.h"

#include "EdgeSink/Codec/ES_OVRAPageHeader.h"
#include "EdgeSink/ES_Message.h"
#include "EdgeSink/Codec/Square21/ES_SQ21Encoder.h"
#include "EdgeSink/ES_Registry.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkOVRA";
constexpr int32_t ovraEncoder = 1;
constexpr int32_t square21Encoder = 2;

// Only the low byte counts, so an attribute code of 0x0108 passes as depth 8.
bool knownDepth(int32_t attributeCode)
{
    int32_t depth = attributeCode & 0xFF;
    return depth == 0 || depth == 8 || depth == 255;
}

bool knownSpace(int32_t colourSpace)
{
    return colourSpace >= 0 && colourSpace <= 4;
}

int32_t startPage(EsFormatter* f, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                  const EsPixelFormat* format, const EsSpoolDescriptors*, const EsSpoolDescriptors* output,
                  const RndPageExtents*)
{
    EsOvraFormatter* o = ES_AsOvraFormatter(f);
    if (int32_t result = ES_OvraStartPage(o, buffer, length, width, height, format, output, modulePath, 418);
        result != 0)
        return result;
    // Square21 pages get their header at the end, in front of the spooled code.
    if (o->spec.encoderId == ovraEncoder)
        return ES_WriteOVRAPageHeader(o, 0);
    return 0;
}

// The encoder returns the byte count of the page or a negative failure code. A failure here or in
// the late header goes to ES_OvraDropPage and skips Commit.
int32_t endPage(EsFormatter* f)
{
    EsOvraFormatter* o = ES_AsOvraFormatter(f);
    int32_t bytes = o->encoder->EndPage(o->encoder);
    if (bytes < 0)
        return ES_OvraDropPage(o, bytes);
    ES_FormatMessage(o->memory, "Page(%d), OVRA, %d byte\n", o->pageNumber - 1, bytes);
    if (o->spec.encoderId == square21Encoder && ES_WriteOVRAPageHeader(o, 1) != 0)
        return ES_OvraDropPage(o, -1);
    return o->stream->Commit(o->stream);
}

}

// Returns 1 for success, unlike the page functions, where 0 is success. The chain stops at the
// first failing check, whose number is reported; line stays 0 if all pass.
int32_t ES_CheckOVRAFormatterSpec(const EdgeSinkSpec* spec, HB_HostContext* context)
{
    EsPlaneParams set1 = ES_SpecPlaneSet(spec, 1);
    EsPlaneParams set2 = ES_SpecPlaneSet(spec, 0);
    int32_t line = 0;
    if (spec->encoderId != ovraEncoder && spec->encoderId != square21Encoder)
        line = 320;
    else if (set1.planeBits != 8)
        line = 325;
    else if (set2.planeBits != 8)
        line = 329;
    else if (!knownDepth(set1.attributeCode))
        line = 335;
    else if (!knownDepth(set2.attributeCode))
        line = 341;
    else if (!knownSpace(set2.format.colourSpace))
        line = 350;
    else if (!knownSpace(set1.format.colourSpace))
        line = 358;
    if (line == 0)
        return 1;
    ES_ReportFailure(context, modulePath, line);
    return 0;
}

EsFormatter* ES_CreateOVRAFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t chainFlag,
                                    HB_WriteFunction write, int32_t resolutionX, int32_t resolutionY,
                                    HB_HostContext* context)
{
    if (spec == nullptr || pool == nullptr)
        return nullptr;
    if (ES_CheckOVRAFormatterSpec(spec, context) == 0) {
        // A refused spec is reported twice, by the check that failed and again here for the create
        // call.
        ES_ReportFailure(context, modulePath, 172);
        return nullptr;
    }
    int32_t type = spec->encoderId;
    // Any nonzero chainFlag means the printer route. Square21 needs the spool there, since its
    // header is written after the code but has to stand in front of it.
    int32_t kind = chainFlag == 0 ? ES_STREAM_FILE : type == square21Encoder ? ES_STREAM_SPOOL : ES_STREAM_PRINTER;
    EsOvraFormatter* o = ES_CreateOvraFormatterRecord(spec, pool, kind, ES_OvraStreamBufferSize(type, pool), write,
                                                      resolutionX, resolutionY, context);
    if (o == nullptr)
        return nullptr;
    // The spec's encoderOption reaches only Square21; type 1 is attached with 0.
    if (!ES_AttachOvraEncoder(o, type, type == ovraEncoder ? 0 : spec->encoderOption))
        return nullptr;
    if (type == square21Encoder)
        ES_SetSQ21Target(o->encoder, resolutionX, resolutionY);
    ES_SetOVRAFormatterOps(&o->ops);
    return &o->ops;
}

// The common slots are set first, so that they cannot replace the two page functions assigned
// after them.
void ES_SetOVRAFormatterOps(EsFormatter* f)
{
    EsOvraFormatter* o = ES_AsOvraFormatter(f);
    ES_SetOvraCommonOps(f);
    f->StartPage = startPage;
    f->EndPage = endPage;
    ES_SetEncoderOps(o->encoder, &o->spec);
    ES_SetStreamOps(o->stream, o->streamKind);
}

int32_t ES_WriteOVRAPageHeader(EsOvraFormatter* o, int32_t direct)
{
    uint8_t header[OVRA_SPOOL_HEADER_SIZE];
    int32_t length = ES_BuildOVRAPageHeader(header, o->depthCode, o->width, o->height, &o->pageSetFormat);
    // A negative length means that no header exists for this colour space; the page goes on
    // without one and this counts as success.
    if (length < 0)
        return 0; // a colour space without a header
    EsStream* s = o->stream;
    int32_t taken = direct != 0 ? s->WriteDirect(s, header, length) : s->Write(s, header, length);
    return taken == length ? 0 : -1;
}
