/*
 * Runs a page formatter as a table of functions over one record that begins with that table.
 * StartPlane chooses one of the spec's two plane sets; StartPage names the page's streams, starts
 * the encoder and writes the family's header; line nodes then go from GetLineNode through
 * WriteLine into the encoder. EndPage reopens the written streams through the read-back array,
 * logs their sizes and hands them to the sink. A plane must be selected before a page can start,
 * and EndPlane removes the selection. What differs between families comes in through
 * Es2FormatterFamily.
 */
#include "ES2_PageFormatter.h"

#include "EdgeSink/ES_Message.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink2/ES2_Registry.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HB_FileStream.h"
#include "Imager/HB_OutputSink.h"
#include "Imager/HB_StreamArray.h"

namespace {

constexpr int32_t headerBytes = 16;

// Works only because ops is the first member of Es2PageFormatter; a member placed before it would
// break the functions in the table.
Es2PageFormatter* asPage(EsFormatter* f)
{
    return reinterpret_cast<Es2PageFormatter*>(f);
}

// Only the low byte is judged, so 0x18000008 passes as 8. The value 255 passes here too, but
// writeHeader refuses it when a page starts.
bool attributeBitsAccepted(int32_t code)
{
    const int32_t bits = code & 0xFF;
    return bits == 0 || bits == 8 || bits == 255;
}

// A set holds the plane bits, then the attribute code, then the pixel format from the third int
// on. The result points into the given set and lives no longer than it does.
const EsPixelFormat* setFormat(const int32_t* set)
{
    return reinterpret_cast<const EsPixelFormat*>(set + 2);
}

bool spaceAccepted(const int32_t* set)
{
    const int32_t space = setFormat(set)->colourSpace;
    return space >= 0 && space <= 4;
}

// The page's stream names: entry i of each list names stream i.
constexpr const char* rgbSuffixes[] = {"_RGB", "_BGR", "_c", "_m", "_y", "_k"};
constexpr const char* cmykSuffixes[4][4] = {
    {"_c", "_m", "_y", "_k"}, {"_y", "_m", "_c", "_k"}, {"_k", "_y", "_m", "_c"}, {"_k", "_c", "_m", "_y"}};
constexpr const char* blackSuffix[] = {"_k"};
constexpr const char* graySuffix[] = {"_gray"};
constexpr const char* symbolExtensions[] = {"i", "0", "1", "2", "3"};

// false: no names for the page's colour space and order.
bool pageNames(const Es2PageFormatter* f, HB_SinkNames* names)
{
    const Es2FormatterFamily* family = f->family;
    const int32_t space = f->workingFormat.colourSpace;
    const int32_t order = f->workingFormat.componentOrder;
    // Coder 1 lists one extension and coder 5 lists five, both without name suffixes. Coder 4 goes
    // on to pair the family's plane extensions with suffixes, and other coders get two null lists.
    // startPlane sets planeParams, so it must have run before.
    switch (f->planeParams->coder) {
    case 1:
        *names = {nullptr, &family->pixelExtension};
        return true;
    case 5:
        *names = {nullptr, symbolExtensions};
        return true;
    case 4:
        break;
    default:
        *names = {nullptr, nullptr};
        return true;
    }
    // For spaces 2 and 3 the order is an offset into rgbSuffixes: order 0 names stream 0 "_RGB",
    // while order 2 starts the list at "_c", "_m", "_y", "_k". For space 4 it picks a row, so
    // order 1 gives "_y", "_m", "_c", "_k".
    names->extensions = family->planeExtensions;
    if (space == 0)
        names->names = blackSuffix;
    else if (space == 1)
        names->names = graySuffix;
    else if ((space == 2 || space == 3) && order >= 0 && order < 6)
        names->names = rgbSuffixes + order;
    else if (space == 4 && order >= 0 && order < 4)
        names->names = cmykSuffixes[order];
    else
        return false;
    return true;
}

// Takes the stream count from the output array as it stands after the encoder's page start.
// Attribute bits of 0 ask for a header without attributes and 8 for one with them.
int32_t writeHeader(Es2PageFormatter* f)
{
    if (f->attributeBits == 255)
        return -1;
    HB_StreamArray* output = f->output;
    return f->family->writeHeader(f, output->GetActiveCount(output), f->workingFormat.colourSpace,
                                  f->attributeBits != 0);
}

int32_t startJob(EsFormatter* self, const HB_OutputLocation*, int32_t, int32_t)
{
    // startPage counts up before the page is written, so the first page is 1 in the record and 0
    // in endPage's log line.
    asPage(self)->pageNumber = 0;
    return 0;
}

int32_t endJob(EsFormatter*, int32_t, int32_t, int32_t)
{
    return 0;
}

// A nonzero select takes planeA with firstParams, zero takes planeB with secondParams. The encoder
// is switched last and its answer is the result.
int32_t startPlane(EsFormatter* self, int32_t select, const EsPageAttributes*)
{
    Es2PageFormatter* f = asPage(self);
    const int32_t* set = select != 0 ? f->spec.planeA : f->spec.planeB;
    f->planeFlag = select;
    f->planeBits = set[0];
    f->attributeBits = set[1] & 0xFF;
    // Shifted as unsigned so that the top bit does not spread: 0xFF000000 gives 255, not -1. A
    // code of 0x18000008 gives position 24 and attribute bits 8.
    f->attributePosition = int32_t(uint32_t(set[1]) >> 24);
    f->planeFormat = setFormat(set);
    f->planeParams = select != 0 ? &f->firstParams : &f->secondParams;
    return f->encoder->SelectPlane(f->encoder, select, static_cast<HB_Session*>(f->spec.owner));
}

int32_t endPlane(EsFormatter* self, int64_t)
{
    Es2PageFormatter* f = asPage(self);
    // A null format makes startPage fail until startPlane selects a set again.
    f->planeFormat = nullptr;
    f->planeBits = ES_NO_PLANE_SELECTED;
    return f->encoder->Reset(f->encoder);
}

// Returns -1 without a selected plane, 1 when no names fit the format, and otherwise the first
// nonzero answer of the sink, the encoder or the header writer. The page number has gone up before
// these checks, so a failed page still takes a number.
int32_t startPage(EsFormatter* self, uint8_t*, int32_t, int32_t width, int32_t height, const EsPixelFormat* format,
                  const EsSpoolDescriptors*, const EsSpoolDescriptors*, const RndPageExtents*)
{
    Es2PageFormatter* f = asPage(self);
    if (format != nullptr)
        f->pageFormat = *format;
    ++f->pageNumber;
    f->width = width;
    f->height = height;
    if (f->planeFormat == nullptr) {
        ES_ReportFailure(f->memory, f->family->module, 380);
        return -1;
    }
    // Names and header follow the selected set's format; the format argument is only stored and
    // passed to the encoder.
    f->workingFormat = *f->planeFormat;
    HB_SinkNames names;
    if (!pageNames(f, &names))
        return 1;
    if (const int32_t named = f->sink->Control(f->sink, HB_SINK_SET_NAMES, &names); named != 0)
        return named;
    // The coder's page start opens (truncates) the streams the header goes into.
    if (const int32_t started = f->encoder->StartPage(f->encoder, width, height, format); started != 0)
        return started;
    return writeHeader(f);
}

int32_t endPage(EsFormatter* self)
{
    Es2PageFormatter* f = asPage(self);
    // Only a negative answer counts as failure here; a positive one lets the page go on to the
    // sink.
    if (const int32_t ended = f->encoder->EndPage(f->encoder); ended < 0)
        return ended;
    HB_StreamArray* readBack = f->readBack;
    const int32_t streams = f->output->GetActiveCount(f->output);
    // Both arrays must cover the same streams, so the read-back side takes over the output's
    // count. It is opened only to read the sizes for the log and is closed again before the sink
    // receives it. A stream that is null is logged with 0 bytes.
    if (readBack->SetActiveCount(readBack, streams) != 0)
        return -1;
    (void)readBack->OpenAll(readBack);
    for (int32_t i = 0; i < streams; ++i) {
        HB_FileStream* stream = readBack->GetStream(readBack, i);
        const int32_t size = stream != nullptr ? stream->GetSize(stream) : 0;
        ES_FormatMessage(f->memory, "Page(%d), %s(%d), %d byte\n", f->pageNumber - 1, f->family->word, i, size);
    }
    (void)readBack->CloseAll(readBack);
    HB_OutputSink* sink = f->sink;
    // The order matters: streams are flushed only after a successful Start, and the page is
    // counted only when both returned 0.
    if (sink->Start(sink) != 0 || sink->FlushStreams(sink, readBack) != 0)
        return -1;
    return sink->CountPage(sink) == 0 ? 0 : -1;
}

EsLineNode* getLineNode(EsFormatter* self)
{
    EsEncoder* encoder = asPage(self)->encoder;
    return encoder->GetLineNode(encoder);
}

int32_t writeLine(EsFormatter* self, EsLineNode* node)
{
    EsEncoder* encoder = asPage(self)->encoder;
    // The encoder signals failure with a negative value, the formatter with 1.
    return encoder->EncodeLine(encoder, node) < 0 ? 1 : 0;
}

int32_t destroy(EsFormatter* self)
{
    Es2PageFormatter* f = asPage(self);
    // When the encoder refuses, the record is kept, since it holds the pointer to that encoder.
    // The stream arrays, the sink and the pool are not released here.
    if (f->encoder->Destroy(f->encoder) != 0)
        return 1;
    HBS_Free(f->memory, f);
    return 0;
}

}

// Most significant byte first, whatever the machine's own order: 1000 is 0x3E8 and becomes 00 00
// 03 E8.
void ES2_PutBig32(uint8_t* out, uint32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (24 - 8 * i));
}

int32_t ES2_WriteHeaderToAll(Es2PageFormatter* f, const uint8_t header[16])
{
    return f->output->TransferAll(f->output, const_cast<uint8_t*>(header), headerBytes) == 0 ? 0 : -1;
}

int32_t ES2_WriteHeaderToFirst(Es2PageFormatter* f, const uint8_t header[16])
{
    return f->output->TransferOne(f->output, 0, const_cast<uint8_t*>(header), headerBytes) == 0 ? 0 : -1;
}

int32_t ES2_CheckPageFormatterSpec(const Es2FormatterFamily* family, const EdgeSinkSpec* spec, HB_HostContext* memory)
{
    if (spec == nullptr)
        return 0;
    // Keeps the number of the first rule that fails; 0 means that all passed. Both sets must
    // satisfy the rules, even if a job selects only one of them.
    int32_t line = 0;
    if (spec->encoderId != family->encoderId)
        line = 282;
    else if (spec->planeA[0] != 8)
        line = 287;
    else if (spec->planeB[0] != 8)
        line = 291;
    else if (!attributeBitsAccepted(spec->planeA[1]))
        line = 297;
    else if (!attributeBitsAccepted(spec->planeB[1]))
        line = 303;
    else if (!spaceAccepted(spec->planeB))
        line = 312;
    else if (!spaceAccepted(spec->planeA))
        line = 320;
    if (line == 0)
        return 1;
    ES_ReportFailure(memory, family->module, line);
    return 0;
}

// planeParams must point to two entries, the first for a nonzero select and the second for zero.
// On failure the result is null and the pool reference stays with the caller, who has to give it
// back.
EsFormatter* ES2_CreatePageFormatter(const Es2FormatterFamily* family, const EdgeSinkSpec* spec, EsLinePool* pool,
                                     const Es2PlaneParams* planeParams, HB_StreamArray* output,
                                     HB_StreamArray* readBack, HB_StreamArray* furtherOutput,
                                     HB_StreamArray* furtherReadBack, HB_StreamArray* further, HB_OutputSink* sink,
                                     const uint8_t* levelTable, const uint8_t* classTable, HB_HostContext* memory)
{
    if (spec == nullptr || pool == nullptr || planeParams == nullptr || output == nullptr || readBack == nullptr ||
        sink == nullptr)
        return nullptr;
    auto* f = static_cast<Es2PageFormatter*>(HBS_Alloc(memory, sizeof(Es2PageFormatter)));
    if (f == nullptr)
        return nullptr;
    *f = Es2PageFormatter{};
    if (ES2_CheckPageFormatterSpec(family, spec, memory) == 0) {
        ES_ReportFailure(memory, family->module, 187);
        HBS_Free(memory, f);
        return nullptr;
    }
    f->family = family;
    f->memory = memory;
    f->pool = pool;
    f->spec = *spec;
    f->firstParams = planeParams[0];
    f->secondParams = planeParams[1];
    f->output = output;
    f->readBack = readBack;
    f->furtherOutput = furtherOutput;
    f->furtherReadBack = furtherReadBack;
    f->further = further;
    f->sink = sink;
    // No set is selected yet; planeFormat is null as well from the clearing above, so a page
    // cannot start before startPlane.
    f->planeBits = ES_NO_PLANE_SELECTED;
    const EsPlaneParams set1 = ES_SpecPlaneSet(&f->spec, 1);
    const EsPlaneParams set2 = ES_SpecPlaneSet(&f->spec, 0);
    f->encoder = ES2_CreateEncoder(f->spec.encoderId, f->spec.encoderOption, ES_FORMAT_RUNS, set1.planeBits,
                                   set1.attributeCode, &set1.format, &f->firstParams, set2.planeBits,
                                   set2.attributeCode, &set2.format, &f->secondParams, pool, output, nullptr,
                                   levelTable, classTable, memory);
    if (f->encoder == nullptr) {
        HBS_Free(memory, f);
        return nullptr;
    }
    // Has to follow the storing of the encoder, because it also sets the encoder's operations and
    // skips that step while the encoder is null.
    ES2_SetPageFormatterOps(&f->ops);
    return &f->ops;
}

void ES2_SetPageFormatterOps(EsFormatter* formatter)
{
    formatter->StartJob = startJob;
    formatter->EndJob = endJob;
    formatter->StartPlane = startPlane;
    formatter->EndPlane = endPlane;
    formatter->StartPage = startPage;
    formatter->EndPage = endPage;
    formatter->GetLineNode = getLineNode;
    formatter->WriteLine = writeLine;
    formatter->Destroy = destroy;
    Es2PageFormatter* f = asPage(formatter);
    if (f->encoder != nullptr)
        ES2_SetEncoderOps(f->encoder, &f->spec);
}
