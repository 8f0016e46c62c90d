/*
 * Builds a formatter in steps, then passes its planes, pages and rows on to the encoder.
 * ES_OvraStreamBufferSize gives the buffer size for ES_CreateOvraFormatterRecord,
 * ES_AttachOvraEncoder puts the encoder on top of the stream, and ES_SetOvraCommonOps fills the
 * slots. At run time startPlane has to come before ES_OvraStartPage, which refuses a page while
 * planeBits holds ES_NO_PLANE_SELECTED; endPlane puts that mark back. Rows travel through
 * getLineNode and writeLine straight to the encoder.
 */
#include "ES_OVRAFormatter.h"

#include <climits>

#include "EdgeSink/ES_Message.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/ES_SpoolStream.h"
#include "Imager/HBS_HostContext.h"

namespace {

int32_t startJob(EsFormatter* f, const HB_OutputLocation*, int32_t, int32_t)
{
    ES_AsOvraFormatter(f)->pageNumber = 0;
    return 0;
}

int32_t endJob(EsFormatter*, int32_t, int32_t, int32_t)
{
    return 0;
}

int32_t startPlane(EsFormatter* f, int32_t colourFlag, const EsPageAttributes*)
{
    EsOvraFormatter* o = ES_AsOvraFormatter(f);
    EsPlaneParams set = ES_SpecPlaneSet(&o->spec, colourFlag);
    o->planeBits = set.planeBits;
    // Only the low byte is kept: an attribute code of 0x0108 gives a depth code of 0x08.
    o->depthCode = set.attributeCode & 0xFF;
    o->planeFormat = set.format;
    return o->encoder->SelectPlane(o->encoder, colourFlag, static_cast<HB_Session*>(o->spec.owner));
}

int32_t endPlane(EsFormatter* f, int64_t)
{
    EsOvraFormatter* o = ES_AsOvraFormatter(f);
    // The mark goes in before the encoder is reset, so the plane counts as closed even when Reset
    // answers with a failure.
    o->planeBits = ES_NO_PLANE_SELECTED;
    return o->encoder->Reset(o->encoder);
}

EsLineNode* getLineNode(EsFormatter* f)
{
    EsEncoder* encoder = ES_AsOvraFormatter(f)->encoder;
    return encoder->GetLineNode(encoder);
}

int32_t writeLine(EsFormatter* f, EsLineNode* node)
{
    EsEncoder* encoder = ES_AsOvraFormatter(f)->encoder;
    return encoder->EncodeLine(encoder, node) < 0 ? 1 : 0;
}

int32_t destroy(EsFormatter* f)
{
    EsOvraFormatter* o = ES_AsOvraFormatter(f);
    // The encoder was created on top of the stream, so it goes first; the record goes last because
    // the pointers and the memory context are read from it.
    if (o->encoder->Destroy(o->encoder) != 0)
        return 1;
    if (o->stream->Destroy(o->stream) != 0)
        return 2;
    HBS_Free(o->memory, o);
    return 0;
}

}

int32_t ES_OvraStreamBufferSize(int32_t encoderType, const EsLinePool* pool)
{
    const EsComponentSpec* descriptor = ES_GetEncoderSpec(encoderType);
    int64_t planes = ES_GetEncoderPlaneCount(encoderType);
    if (descriptor == nullptr || planes < 1 || descriptor->lines < 1 || pool == nullptr)
        return -1;
    // planes is 64 bits wide, so the whole product is formed in 64 bits before the test against
    // INT32_MAX: 4 planes of 16 lines, with rows of 5120 pixels at 4 bytes, give 1310720. The -1
    // for a larger result is turned down by ES_CreateOvraFormatterRecord as a negative buffer
    // size.
    int64_t size = planes * descriptor->lines * pool->rowWidth * pool->bytesPerPixel;
    return size <= INT32_MAX ? int32_t(size) : -1;
}

EsOvraFormatter* ES_CreateOvraFormatterRecord(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t streamKind,
                                              int32_t bufferSize, HB_WriteFunction write, int32_t resolutionX,
                                              int32_t resolutionY, HB_HostContext* context)
{
    if (bufferSize < 0)
        return nullptr;
    auto* o = static_cast<EsOvraFormatter*>(HBS_Alloc(context, sizeof(EsOvraFormatter)));
    if (o == nullptr)
        return nullptr;
    *o = EsOvraFormatter{};
    o->memory = context;
    o->pool = pool;
    o->spec = *spec;
    o->resolutionX = resolutionX;
    o->resolutionY = resolutionY;
    o->streamKind = streamKind;
    o->planeBits = ES_NO_PLANE_SELECTED;
    o->stream = ES_CreateStream(streamKind, bufferSize, pool->bytesPerPixel, write, context);
    if (o->stream == nullptr) {
        HBS_Free(context, o);
        return nullptr;
    }
    return o;
}

bool ES_AttachOvraEncoder(EsOvraFormatter* o, int32_t encoderType, int32_t option)
{
    // Set 1 is the one startPlane picks for colour flag 1, set 2 the one for flag 0.
    EsPlaneParams set1 = ES_SpecPlaneSet(&o->spec, 1);
    EsPlaneParams set2 = ES_SpecPlaneSet(&o->spec, 0);
    o->encoder = ES_CreateEncoder(encoderType, option, ES_FORMAT_RUNS, set1.planeBits, set1.attributeCode,
                                  &set1.format, set2.planeBits, set2.attributeCode, &set2.format, o->pool, o->stream,
                                  nullptr, o->memory);
    if (o->encoder != nullptr)
        return true;
    // The record is gone after this, so a caller that gets false must not use or free it again.
    ES_FreeOvraFormatterRecord(o);
    return false;
}

// Leaves the encoder alone, so it suits only a record that has none yet; a complete formatter goes
// through destroy.
void ES_FreeOvraFormatterRecord(EsOvraFormatter* o)
{
    o->stream->Destroy(o->stream);
    HBS_Free(o->memory, o);
}

// StartPage and EndPage are not set here, so each formatter has to fill them itself.
void ES_SetOvraCommonOps(EsFormatter* f)
{
    f->StartJob = startJob;
    f->EndJob = endJob;
    f->StartPlane = startPlane;
    f->EndPlane = endPlane;
    f->GetLineNode = getLineNode;
    f->WriteLine = writeLine;
    f->Destroy = destroy;
}

int32_t ES_OvraStartPage(EsOvraFormatter* o, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                         const EsPixelFormat* format, const EsSpoolDescriptors* output, const char* module,
                         int32_t noSetLine)
{
    if (format == nullptr)
        return -1;
    o->pageFormat = *format;
    o->width = width;
    o->height = height;
    // Counted before the plane check, so a page refused for want of a set still uses up a number;
    // one refused for a null format does not.
    ++o->pageNumber;
    if (o->planeBits == ES_NO_PLANE_SELECTED) {
        ES_ReportFailure(o->memory, module, noSetLine);
        return -1;
    }
    // A later startPlane overwrites planeFormat; this copy stays as it was when the page began.
    o->pageSetFormat = o->planeFormat;
    uint64_t target = output != nullptr ? uint64_t(output->first) : 0;
    if (int32_t result = o->stream->Open(o->stream, buffer, length, ES_STREAM_WRITE, target); result != 0)
        return result;
    return o->encoder->StartPage(o->encoder, width, height, format);
}

int32_t ES_OvraDropPage(EsOvraFormatter* o, int32_t result)
{
    ES_StreamDiscard(o->stream);
    return result;
}
