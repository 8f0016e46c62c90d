/*
 * Writes a page as four separately encoded colour planes behind one header. One encoder in
 * separation mode feeds a plane stream, whose planes keep the code of each separation apart. The
 * header lists the size of every plane, so EndPage can build it only after the encoder has
 * finished, and it has to be written before Commit. StartPage, the record and the remaining slots
 * are shared with the other OVRA formatter through the common helpers.
 */
#include "ES_EdgeSinkOVRASep.h"

#include "ES_MediaCode.h"
#include "EdgeSink/ES_Message.h"
#include "EdgeSink/ES_PlaneStream.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/Codec/ES_OVRAEncoder.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkOVRASep";
constexpr int32_t ovraEncoder = 1;
constexpr int32_t separationMode = 1;
constexpr int32_t separations = 4;

int32_t startPage(EsFormatter* f, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                  const EsPixelFormat* format, const EsSpoolDescriptors*, const EsSpoolDescriptors* output,
                  const RndPageExtents*)
{
    return ES_OvraStartPage(ES_AsOvraFormatter(f), buffer, length, width, height, format, output, modulePath, 347);
}

int32_t endPage(EsFormatter* f)
{
    EsOvraFormatter* o = ES_AsOvraFormatter(f);
    // Only the sign of the result matters here; the sizes for the log are fetched per separation
    // below.
    if (o->encoder->EndPage(o->encoder) < 0)
        return ES_OvraDropPage(o, -1);
    int32_t counts[separations] = {};
    ES_GetOVRAEncoderByteCounts(o->encoder, counts);
    ES_FormatMessage(o->memory, "Page(%d), OVRA-Sep, %d, %d, %d, %d byte\n", o->pageNumber - 1, counts[0], counts[1],
                     counts[2], counts[3]);
    uint8_t header[ES_OVRASEP_PAGE_HEADER];
    ES_BuildOVRASepPageHeader(o, header);
    if (o->stream->WriteDirect(o->stream, header, sizeof header) != int32_t(sizeof header))
        return ES_OvraDropPage(o, -1);
    return o->stream->Commit(o->stream);
}

// Most significant byte first: 4960 becomes 00 00 13 60.
void putBigEndian32(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

// The encoder's result is the formatter's.
int32_t writeLine(EsFormatter* f, EsLineNode* node)
{
    EsEncoder* encoder = ES_AsOvraFormatter(f)->encoder;
    return encoder->EncodeLine(encoder, node);
}

}

// Looks only at the set fetched with index 0 and returns 1 when it fits. The depth is the low byte
// of the attribute code, so 0x0102 passes as 2. A refusal is reported twice, first with the number
// of the failed check and then with a common one.
int32_t ES_CheckOVRASepFormatterSpec(const EdgeSinkSpec* spec, HB_HostContext* context)
{
    EsPlaneParams set2 = ES_SpecPlaneSet(spec, 0);
    int32_t depth = set2.attributeCode & 0xFF;
    int32_t line = 0;
    if (spec->encoderId != ovraEncoder)
        line = 276;
    else if (set2.planeBits != 8)
        line = 281;
    else if (depth != 0 && depth != 2)
        line = 285;
    else if (set2.format.colourSpace != 4)
        line = 289;
    if (line == 0)
        return 1;
    ES_ReportFailure(context, modulePath, line);
    ES_ReportFailure(context, modulePath, 144);
    return 0;
}

EsFormatter* ES_CreateOVRASepFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t, HB_WriteFunction write,
                                       int32_t resolutionX, int32_t resolutionY, HB_HostContext* context)
{
    if (spec == nullptr || pool == nullptr || ES_CheckOVRASepFormatterSpec(spec, context) == 0)
        return nullptr;
    // The plane stream is used whatever the chain flag says, and the encoder type is fixed, which
    // the spec check has already required.
    EsOvraFormatter* o =
        ES_CreateOvraFormatterRecord(spec, pool, ES_STREAM_PLANES, ES_OvraStreamBufferSize(ovraEncoder, pool), write,
                                     resolutionX, resolutionY, context);
    if (o == nullptr || !ES_AttachOvraEncoder(o, ovraEncoder, separationMode))
        return nullptr;
    ES_SetOVRASepFormatterOps(&o->ops);
    return &o->ops;
}

// The common slots come first, so that the three functions assigned here stay in force. Encoder
// and stream must already be attached.
void ES_SetOVRASepFormatterOps(EsFormatter* f)
{
    EsOvraFormatter* o = ES_AsOvraFormatter(f);
    ES_SetOvraCommonOps(f);
    f->StartPage = startPage;
    f->EndPage = endPage;
    f->WriteLine = writeLine;
    ES_SetEncoderTypeOps(o->encoder, ovraEncoder);
    ES_SetStreamOps(o->stream, ES_STREAM_PLANES);
}

// Fills 36 bytes: five big-endian words, then one size word per separation from offset 20 on, so
// the last one lies at 20 + 4 * 3 = 32. The media code is a single byte widened to a full word.
void ES_BuildOVRASepPageHeader(EsOvraFormatter* o, uint8_t header[ES_OVRASEP_PAGE_HEADER])
{
    uint8_t media = ES_LookupMediaCode(o->resolutionX, o->resolutionY, o->width, o->height);
    putBigEndian32(header, media);
    putBigEndian32(header + 4, uint32_t(o->width));
    putBigEndian32(header + 8, uint32_t(o->height));
    putBigEndian32(header + 12, 1);
    putBigEndian32(header + 16, o->depthCode == 0 ? 3 : 0);
    for (int32_t i = 0; i < separations; ++i) {
        EsStream* plane = ES_StreamPlane(o->stream, i);
        // The size is asked from the plane itself, not taken from the encoder's counts. A plane
        // that does not exist is entered as 0, which keeps the other sizes at their offsets.
        int32_t size = plane != nullptr ? plane->Query(plane, 3) : 0;
        putBigEndian32(header + 20 + 4 * i, uint32_t(size));
    }
}
