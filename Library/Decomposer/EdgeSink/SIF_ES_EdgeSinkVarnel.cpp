/*
 * Turns rows into the printer's tagged stream in two ways. One formatter writes each row as it
 * arrives and folds blank rows into skip commands; the other lets its chain code the whole page
 * into the stream and sends it as one block at the page end, when its size is known. Each creator
 * makes the stream first, then the chain that writes into it, then fills the operations. Both
 * formatters refuse to end a page whose row count differs from the height given at its start. A
 * separate function loads SQ21 mode parameters from the host into the session.
 */
#include "SIF_ES_EdgeSinkVarnel.h"

#include <algorithm>
#include <cstring>

#include "ES_Chain.h"
#include "ES_Message.h"
#include "ES_NullEncoder.h"
#include "ES_Registry.h"
#include "Codec/Square21/ES_SQ21Encoder.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HBS_Session.h"
#include "SIF_ES_BostrelEncoder.h"
#include "SIF_FormatterSpec.h"
#include "SIF_TaggedStream.h"

namespace {

constexpr const char* modulePath = ".\\src\\SIF_ES_EdgeSinkVarnel";
constexpr uint8_t bostrelCompression = 3;
constexpr int32_t screenId = 8;
constexpr int32_t blankRowRuns = 4;
constexpr int32_t codedHeaderBytes = 24;

// SIF_OrderFilters brings the filters of a spec into this order. The 0 of filter 7 means that it
// leaves the row format as it was, which the second creator relies on when it works out the
// encoder's input format.
constexpr SifKnownFilter planeFilterOrder[] = {{9, ES_FORMAT_INTERLEAVED}, {7, 0}, {screenId, ES_FORMAT_PLANAR}};

SIF_VarnelFormatter1* asRows(EsFormatter* f)
{
    return reinterpret_cast<SIF_VarnelFormatter1*>(f);
}

SIF_VarnelFormatter2* asPages(EsFormatter* f)
{
    return reinterpret_cast<SIF_VarnelFormatter2*>(f);
}

// The stream's buffer: the encoder's lines of the pool's padded rows, per plane; -1 when it does
// not fit.
int32_t streamBufferSize(int32_t encoderType, const EsLinePool* pool, int64_t planes)
{
    // Multiplied in 64 bits so that a large product is caught by the INT32_MAX test instead of
    // wrapping: 8 lines, 4 planes, a row width of 5000 and 4 bytes per pixel make 640000. An
    // encoder without a descriptor gives 0 lines and so size 0, which is not the -1 the creators
    // refuse.
    const EsComponentSpec* descriptor = ES_GetEncoderSpec(encoderType);
    const int64_t lines = descriptor != nullptr ? descriptor->lines : 0;
    const int64_t size = lines * std::max<int64_t>(planes, 1) * pool->rowWidth * pool->bytesPerPixel;
    return size <= INT32_MAX ? int32_t(size) : -1;
}

uint64_t outputTarget(const EsSpoolDescriptors* output)
{
    return output != nullptr ? uint64_t(output->first) : 0;
}

// A row that prints nothing: a few colour runs, all of colour 0.
bool blankRow(const EsLineNode* node)
{
    // A row of more than four runs counts as printing without a look at its colours, which bounds
    // the work per row; at worst a blank row is then encoded. A row with no runs is blank.
    if (node->runCount > blankRowRuns)
        return false;
    for (int32_t i = 0; i < node->runCount; ++i) {
        const EsRun& run = node->runs[i];
        if ((run.attr & ES_RUN_IMAGE) != 0 || run.colour[0] != 0)
            return false;
    }
    return true;
}

// ---- Type 8: rows as they come.

bool bostrel(const SIF_VarnelFormatter1* v)
{
    return v->spec.encoderId == SIF_BOSTREL_ENCODER_ID;
}

int32_t rowsStartJob(EsFormatter* f, const HB_OutputLocation*, int32_t, int32_t)
{
    SIF_VarnelFormatter1* v = asRows(f);
    v->pageCount = 0;
    SIF_ResetPageBlock(v->page);
    return 0;
}

int32_t rowsEndJob(EsFormatter* f, int32_t, int32_t, int32_t)
{
    SIF_VarnelFormatter1* v = asRows(f);
    if (v->pageCount == 0)
        return 0;
    const int32_t ended = SIF_WriteCommand(SIF_StreamOut(v->stream), SIF_CMD_JOB_END);
    return v->stream->Flush(v->stream) == 0 && ended == 0 ? 0 : 1;
}

int32_t rowsStartPlane(EsFormatter* f, int32_t select, const EsPageAttributes* page)
{
    SIF_VarnelFormatter1* v = asRows(f);
    return SIF_StartPlane(f, nullptr, &v->page, v->spec, select, page);
}

int32_t rowsEndPlane(EsFormatter* f, int64_t)
{
    return SIF_EndPlane(f, nullptr);
}

int32_t rowsStartPage(EsFormatter* f, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                      const EsPixelFormat* format, const EsSpoolDescriptors*, const EsSpoolDescriptors* output,
                      const RndPageExtents*)
{
    SIF_VarnelFormatter1* v = asRows(f);
    if (format == nullptr)
        return -1;
    v->format = *format;
    ++v->pageCount;
    v->width = width;
    v->height = height;
    // One bit per pixel, rounded up to whole bytes, so 4961 pixels give 621; the sum is made in 64
    // bits so that a width near the int32_t limit does not overflow.
    v->rowBytes = int32_t((int64_t(width) + 7) / 8);
    v->rowsReceived = 0;
    v->blankRows = 0;
    if (const int32_t opened = v->stream->Open(v->stream, buffer, length, ES_STREAM_WRITE, outputTarget(output));
        opened != 0)
        return opened;
    if (const int32_t started = v->downstream->StartPage(v->downstream, width, height, format); started != 0)
        return started;
    const SifOut out = SIF_StreamOut(v->stream);
    int32_t failed = 0;
    if (v->pageCount == 1)
        failed += bostrel(v) ? SIF_WriteJobAttributes(out, v->attribute81, 2, 1)
                             : SIF_WriteShortJobAttributes(out, v->attribute81);
    failed += SIF_WriteShortPageAttributes(out, v->page, bostrel(v) ? bostrelCompression : -1);
    return failed == 0 ? 0 : -1;
}

int32_t announceBlankRows(SIF_VarnelFormatter1* v)
{
    if (v->blankRows == 0)
        return 0;
    const int32_t rows = v->blankRows;
    v->blankRows = 0;
    return SIF_WriteSkipRows(SIF_StreamOut(v->stream), uint16_t(rows));
}

int32_t rowsWriteLine(EsFormatter* f, EsLineNode* node)
{
    SIF_VarnelFormatter1* v = asRows(f);
    // Blank rows do not reach the encoder, so the node goes back to the pool here and the row is
    // merely counted. Three blank rows followed by a printed one give one skip command of 3, which
    // has to come before the row to keep its place on the page.
    if (blankRow(node)) {
        ++v->blankRows;
        ES_PutLineNode(v->pool, node);
        ++v->rowsReceived;
        return 0;
    }
    int32_t failed = announceBlankRows(v);
    // Without the Bostrel encoder each printed row is a block of its own, and its header promises
    // rowBytes bytes, which the encoder has to deliver.
    if (!bostrel(v)) {
        uint8_t header[SIF_BLOCK_HEADER_MAX];
        failed += SIF_WriteBytes(SIF_StreamOut(v->stream), header, SIF_PutBlockHeader(header, uint32_t(v->rowBytes)));
    }
    if (failed != 0) {
        // The encoder has not been given the node yet, so it is returned here; once EncodeLine is
        // called this function no longer returns it, on failure either.
        ES_PutLineNode(v->pool, node);
        return 2;
    }
    if (v->downstream->EncodeLine(v->downstream, node) < 0)
        return 2;
    ++v->rowsReceived;
    return 0;
}

int32_t rowsEndPage(EsFormatter* f)
{
    SIF_VarnelFormatter1* v = asRows(f);
    if (v->rowsReceived != v->height)
        return -1;
    // Blank rows at the foot of the page are still pending at this point and must be announced
    // before the page is ended.
    if (announceBlankRows(v) != 0)
        return -1;
    if (const int32_t ended = v->downstream->EndPage(v->downstream); ended < 0)
        return ended;
    const SifOut out = SIF_StreamOut(v->stream);
    if (SIF_WriteCommand(out, SIF_CMD_PAGE_END_1) + SIF_WriteCommand(out, SIF_CMD_PAGE_END_2) != 0)
        return -1;
    return v->stream->Commit(v->stream);
}

template <typename Formatter>
int32_t destroyFormatter(EsFormatter* f)
{
    auto* v = reinterpret_cast<Formatter*>(f);
    // The chain goes first because it writes into the stream. The result names the step that
    // failed, 1 for the chain and 2 for the stream, and the formatter is freed only when both
    // succeeded.
    if (v->downstream->Destroy(v->downstream) != 0)
        return 1;
    if (v->stream->Destroy(v->stream) != 0)
        return 2;
    HBS_Free(v->context, v);
    return 0;
}

// ---- Type 9: one block per page.

int32_t planeBits1(const SIF_VarnelFormatter2* v)
{
    return v->spec.planeA[0];
}

SifPageCodes pageCodes(const SIF_VarnelFormatter2* v)
{
    SifPageCodes codes{};
    codes.pageNumber = v->pageCount;
    codes.width = uint32_t(v->width);
    codes.height = uint32_t(v->height);
    const int32_t encoder = v->spec.encoderId;
    codes.compression = encoder == 1 || encoder == 2 ? 1 : encoder == 4 ? 2 : 0;
    const bool mono = v->plane.select != 0;
    // Select 0 takes its depth from planeB, any other from planeA. A colour page with 8 in
    // planeB[0] gets code 0x16 and 32 bits per pixel; with 1 it gets code 3 and 1 bit.
    const bool bits = (mono ? v->spec.planeA[0] : v->spec.planeB[0]) == 1;
    codes.formatCode = mono ? (bits ? 1 : 0x11) : (bits ? 3 : 0x16);
    codes.bitsPerPixel = bits ? 1 : mono ? 8 : 32;
    codes.planeFlag = v->plane.planeBits == 1 ? 2 : 0;
    codes.streams = uint8_t(v->planes);
    return codes;
}

bool codedHeader(const SIF_VarnelFormatter2* v)
{
    return v->spec.encoderId == 1 || v->spec.encoderId == 2;
}

int32_t pagesStartJob(EsFormatter* f, const HB_OutputLocation*, int32_t, int32_t)
{
    SIF_VarnelFormatter2* v = asPages(f);
    v->pageCount = 0;
    SIF_ResetLongPageBlock(v->page);
    return 0;
}

int32_t pagesEndJob(EsFormatter* f, int32_t, int32_t, int32_t)
{
    SIF_VarnelFormatter2* v = asPages(f);
    if (v->pageCount == 0)
        return 0;
    return SIF_WriteCommand(SIF_StreamDirectOut(v->stream), SIF_CMD_JOB_END) == 0 ? 0 : -1;
}

int32_t pagesStartPlane(EsFormatter* f, int32_t select, const EsPageAttributes* page)
{
    SIF_VarnelFormatter2* v = asPages(f);
    return SIF_StartPlane(f, &v->plane, &v->page, v->spec, select, page);
}

int32_t pagesEndPlane(EsFormatter* f, int64_t)
{
    return SIF_EndPlane(f, &asPages(f)->plane);
}

int32_t pagesStartPage(EsFormatter* f, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                       const EsPixelFormat* format, const EsSpoolDescriptors*, const EsSpoolDescriptors* output,
                       const RndPageExtents*)
{
    SIF_VarnelFormatter2* v = asPages(f);
    if (v->plane.format == nullptr) {
        ES_ReportFailure(v->context, modulePath, 333);
        return -1;
    }
    if (format == nullptr)
        return -1;
    v->format = *format;
    ++v->pageCount;
    v->width = width;
    v->height = height;
    v->rowsReceived = 0;
    v->pageSetFormat = *v->plane.format;
    // The plane count depends on the colour space for one-bit planes only: spaces 0 and 1 make one
    // plane, 2 to 4 make four. With another space the failure is logged and the count keeps its
    // earlier value.
    if (planeBits1(v) != 1) {
        v->planes = 1;
    } else {
        const int32_t space = v->pageSetFormat.colourSpace;
        if (space == 0 || space == 1)
            v->planes = 1;
        else if (space >= 2 && space <= 4)
            v->planes = 4;
        else
            ES_ReportFailure(v->context, modulePath, 361); // the page goes on
    }
    if (const int32_t opened = v->stream->Open(v->stream, buffer, length, ES_STREAM_WRITE, outputTarget(output));
        opened != 0)
        return opened;
    if (const int32_t started = v->downstream->StartPage(v->downstream, width, height, format); started != 0)
        return started;
    const SifOut out = SIF_StreamDirectOut(v->stream);
    int32_t failed = 0;
    if (v->pageCount == 1)
        failed += SIF_WriteJobAttributes(out, v->attribute81, 1, 1);
    // The codes come from the spec, the plane and the page size, so they can go out before a row
    // is coded; the block header has to wait for the coded size at the page end.
    failed += SIF_WriteLongPageAttributes(out, v->page, pageCodes(v));
    return failed == 0 ? 0 : -1;
}

int32_t pagesWriteLine(EsFormatter* f, EsLineNode* node)
{
    return SIF_EncodeRow(f, node, &asPages(f)->rowsReceived);
}

int32_t pagesEndPage(EsFormatter* f)
{
    SIF_VarnelFormatter2* v = asPages(f);
    if (v->rowsReceived != v->height)
        return -1;
    if (const int32_t ended = v->downstream->EndPage(v->downstream); ended < 0)
        return ended;
    // Flushed before the size is asked for, so that the count covers the whole page.
    if (v->stream->Flush(v->stream) != 0)
        return 1;
    // One-bit planes would go plane by plane from a set of plane streams; no chain that makes
    // them can be built (the screen filter has no factory).
    if (v->plane.planeBits == 1)
        return -1;
    const int32_t header = codedHeader(v) ? codedHeaderBytes : 0;
    // Summed in 64 bits and checked both ways: an answer of -1 with a 24-byte header gives 23,
    // which is below 24 and refused, and a count above UINT32_MAX would not fit the 32-bit length
    // handed to the block header.
    const int64_t count = int64_t(v->stream->Query(v->stream, 1)) + header;
    if (count < header || count > UINT32_MAX)
        return -1;
    uint8_t bytes[SIF_BLOCK_HEADER_MAX + codedHeaderBytes];
    // The announced length includes the coded header: 1000 coded bytes make a block of 1024 under
    // encoder 1 or 2 and of 1000 under others. These bytes have to be written before Commit sends
    // the page data that belongs behind them.
    int32_t n = SIF_PutPlaneBlockHeader(bytes, 0, uint32_t(count));
    if (header != 0)
        n += SIF_PutCodedHeader(bytes + n, codedHeaderBytes, SIF_PlaneWord(v->page.classValues[0]));
    const SifOut out = SIF_StreamDirectOut(v->stream);
    if (SIF_WriteBytes(out, bytes, n) != 0)
        return -1;
    if (const int32_t committed = v->stream->Commit(v->stream); committed != 0)
        return committed;
    return SIF_WriteCommand(out, SIF_CMD_PAGE_END_1) + SIF_WriteCommand(out, SIF_CMD_PAGE_END_2) == 0 ? 0 : -1;
}


}

EsFormatter* SIF_CreateVarnelFormatter1(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t, HB_WriteFunction write,
                                        int32_t, int32_t, HB_HostContext* context)
{
    if (spec == nullptr || pool == nullptr)
        return nullptr;
    const int32_t bufferSize = streamBufferSize(spec->encoderId, pool, 1);
    if (bufferSize < 0)
        return nullptr;
    auto* v = static_cast<SIF_VarnelFormatter1*>(HBS_Alloc(context, sizeof(SIF_VarnelFormatter1)));
    if (v == nullptr)
        return nullptr;
    *v = SIF_VarnelFormatter1{};
    v->stream = ES_CreateStream(ES_STREAM_PRINTER, bufferSize, pool->bytesPerPixel, write, context);
    if (v->stream == nullptr) {
        HBS_Free(context, v);
        return nullptr;
    }
    v->spec = *spec;
    // The first filter alone is kept; clearing the rest in the copy makes the chain built here
    // agree with the later refilling of its operations, which reads the same copy.
    for (int32_t i = 1; i < ES_CHAIN_FILTERS; ++i) {
        v->spec.filterIds[i] = 0;
        v->spec.filterParams[i] = 0;
    }
    const int32_t inputFormats[ES_CHAIN_FILTERS] = {ES_FORMAT_RUNS};
    const EsPlaneParams set1 = ES_SpecPlaneSet(spec, 1);
    const EsPlaneParams set2 = ES_SpecPlaneSet(spec, 0);
    v->downstream = ES_CreateChain(v->spec.filterIds, v->spec.filterParams, inputFormats, spec->encoderId,
                                   spec->encoderOption, ES_FORMAT_INTERLEAVED, set1.planeBits, set1.attributeCode,
                                   &set1.format, set2.planeBits, set2.attributeCode, &set2.format, pool, v->stream,
                                   nullptr, context);
    if (v->downstream == nullptr) {
        v->stream->Destroy(v->stream);
        HBS_Free(context, v);
        return nullptr;
    }
    v->context = context;
    v->pool = pool;
    SIF_SetVarnelFormatter1Ops(&v->ops);
    return &v->ops;
}

EsFormatter* SIF_CreateVarnelFormatter2(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t, HB_WriteFunction write,
                                        int32_t, int32_t, HB_HostContext* context)
{
    if (spec == nullptr || pool == nullptr)
        return nullptr;
    const bool bitPlanes = spec->planeA[0] == 1;
    const int32_t bufferSize = streamBufferSize(spec->encoderId, pool, ES_GetEncoderPlaneCount(spec->encoderId));
    if (bufferSize < 0)
        return nullptr;
    auto* v = static_cast<SIF_VarnelFormatter2*>(HBS_Alloc(context, sizeof(SIF_VarnelFormatter2)));
    if (v == nullptr)
        return nullptr;
    *v = SIF_VarnelFormatter2{};
    // SIF_SetVarnelFormatter2Ops picks the stream's operations by the same test on planeA[0]; the
    // two must agree, or a stream would get the operations of another kind.
    const int32_t kind = bitPlanes ? ES_STREAM_PLANES : ES_STREAM_SPOOL;
    v->stream = ES_CreateStream(kind, bufferSize, pool->bytesPerPixel, write, context);
    if (v->stream == nullptr) {
        HBS_Free(context, v);
        return nullptr;
    }
    v->spec = *spec;
    int32_t inputFormats[ES_CHAIN_FILTERS];
    if (!SIF_OrderFilters(&v->spec, planeFilterOrder, screenId, inputFormats)) {
        v->stream->Destroy(v->stream);
        ES_ReportFailure(context, modulePath, 176);
        ES_FormatMessage(context, "Illegal screen filter!!\n");
        HBS_Free(context, v);
        return nullptr;
    }
    // Walks the filters in chain order, and the last one that changes the format decides what the
    // encoder receives: no filter leaves runs, 9 then 7 gives interleaved, 9 then 8 gives planar.
    int32_t encoderFormat = ES_FORMAT_RUNS;
    for (int32_t i = 0; i < ES_CountFilters(v->spec.filterIds); ++i)
        for (const SifKnownFilter& known : planeFilterOrder)
            if (known.id == v->spec.filterIds[i] && known.formatAfter != 0)
                encoderFormat = known.formatAfter;
    const EsPlaneParams set1 = ES_SpecPlaneSet(spec, 1);
    const EsPlaneParams set2 = ES_SpecPlaneSet(spec, 0);
    v->downstream = ES_CreateChain(v->spec.filterIds, v->spec.filterParams, inputFormats, spec->encoderId,
                                   spec->encoderOption, encoderFormat, set1.planeBits, set1.attributeCode,
                                   &set1.format, set2.planeBits, set2.attributeCode, &set2.format, pool, v->stream,
                                   nullptr, context);
    if (v->downstream == nullptr) {
        v->stream->Destroy(v->stream);
        HBS_Free(context, v);
        return nullptr;
    }
    v->context = context;
    v->pool = pool;
    v->plane.planeBits = ES_NO_PLANE_SELECTED;
    v->plane.format = nullptr;
    SIF_SetVarnelFormatter2Ops(&v->ops);
    return &v->ops;
}

void SIF_SetVarnelFormatter1Ops(EsFormatter* f)
{
    f->StartJob = rowsStartJob;
    f->EndJob = rowsEndJob;
    f->StartPlane = rowsStartPlane;
    f->EndPlane = rowsEndPlane;
    f->StartPage = rowsStartPage;
    f->EndPage = rowsEndPage;
    f->GetLineNode = SIF_ForwardGetLineNode;
    f->WriteLine = rowsWriteLine;
    f->Destroy = destroyFormatter<SIF_VarnelFormatter1>;
    SIF_VarnelFormatter1* v = asRows(f);
    ES_SetFilterChainOps(v->downstream, &v->spec);
    ES_SetStreamOps(v->stream, ES_STREAM_PRINTER);
}

void SIF_SetVarnelFormatter2Ops(EsFormatter* f)
{
    f->StartJob = pagesStartJob;
    f->EndJob = pagesEndJob;
    f->StartPlane = pagesStartPlane;
    f->EndPlane = pagesEndPlane;
    f->StartPage = pagesStartPage;
    f->EndPage = pagesEndPage;
    f->GetLineNode = SIF_ForwardGetLineNode;
    f->WriteLine = pagesWriteLine;
    f->Destroy = destroyFormatter<SIF_VarnelFormatter2>;
    SIF_VarnelFormatter2* v = asPages(f);
    ES_SetFilterChainOps(v->downstream, &v->spec);
    ES_SetStreamOps(v->stream, v->spec.planeA[0] == 1 ? ES_STREAM_PLANES : ES_STREAM_SPOOL);
}

// Copies the host's table for a plane into the session, adjusts it and returns the record of the
// requested mode. The pointer leads into the session's one area, so the next successful call
// overwrites what it shows, and it must not outlive the session. Null means there are no
// parameters: a kind other than 2, a mode out of range, or no table from the host.
const Sq21ModeParams* SIF_LoadSQ21Params(HB_Session* session, int32_t kind, int32_t plane, int32_t mode)
{
    constexpr int32_t code = 100;
    constexpr int32_t tableBase = 1000;
    constexpr size_t record = sizeof(Sq21ModeParams);
    static_assert(SQ21_MODES * record == HBS_SQUARE21_AREA);
    if (session == nullptr || kind != 2 || mode < 0 || mode >= SQ21_MODES || session->getBuffer == nullptr)
        return nullptr;
    const void* table = session->getBuffer(code, tableBase + plane, 0, session);
    if (table == nullptr)
        return nullptr;
    std::memcpy(session->square21Params, table, HBS_SQUARE21_AREA);
    // The index is turned round: plane 0 reads parameter set 1, every other plane reads set 0.
    const HB_RenderParameter& set = session->rndParameter[plane != 0 ? 0 : 1];
    const int64_t channels = set.words[5] + ((set.words[8] & 0xFF) != 0 ? 1 : 0);
    if (session->encoderOption != 0 && session->getNumber != nullptr) {
        // In 64 bits: a page of 2^32 raw bytes and limits of 8192 MiB and more are real.
        const int64_t half = session->getNumber(code, session->encoderOption) / 2;
        // A limit of 0 or 1 halves to 0 and leaves the ratios of the host's table in place; the
        // test also keeps the division below from dividing by zero.
        if (half > 0) {
            const int64_t raw = int64_t(session->pageWidth) * session->pageHeight * channels;
            // Raw page size over half the limit in MiB: 4096 by 8192 with 4 channels is 128 MiB,
            // and a limit of 64 gives a half of 32 and so a ratio of 4.
            const float ratio = float(double(raw) / (double(half) * 1048576.0));
            for (int32_t m = 0; m < SQ21_MODES; ++m)
                std::memcpy(session->square21Params + size_t(m) * record + offsetof(Sq21ModeParams, pageRatio),
                            &ratio, sizeof ratio);
        }
    }
    return reinterpret_cast<const Sq21ModeParams*>(session->square21Params + size_t(mode) * record);
}
