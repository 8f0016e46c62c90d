/*
 * Collects a page of coded rows in a set of streams and sends it to the output sink as one framed
 * block once the page is complete. Rows go through the filter chain to the encoder, which fills
 * stream set A; at the end of a colour page the recompression stage answers whether set A or its
 * own set B is sent. As no page data reaches the sink before endPage, pagesSent rather than
 * pageCount drives the page numbers and the job's opening and closing commands. A plane has to be
 * selected before a page starts.
 */
#include "SIF_ES_EdgeSink2Varnel.h"

#include "ES_Message.h"
#include "ES_Registry.h"
#include "EdgeSink2/ES2_Registry.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HBS_Session.h"
#include "Imager/HB_FileStream.h"
#include "Imager/HB_OutputSink.h"
#include "Imager/HB_StreamArray.h"
#include "SIF_FormatterSpec.h"
#include "SIF_TaggedStream.h"

namespace {

constexpr const char* modulePath = ".\\src\\SIF_ES_EdgeSink2Varnel";
constexpr int32_t ovra2Encoder = 0x2001;
constexpr int32_t duzi2Encoder = 0x2002;
constexpr int32_t screenId = 8;
constexpr int32_t maxDataStreams = 5;
constexpr int32_t sizeLimitCode = 100;

// SIF_OrderFilters arranges the spec's filters by this table, so its rows are in chain order, with
// 0x3004 before 0x3003, and must not be sorted by id. A zero as second value marks a filter that
// leaves the row format unchanged.
constexpr SifKnownFilter filterOrder[] = {
    {0x3001, ES_FORMAT_RUNS}, {0x3002, ES_FORMAT_RUNS}, {0x3004, ES_FORMAT_RUNS}, {0x3003, ES_FORMAT_RUNS},
    {9, ES_FORMAT_INTERLEAVED}, {7, 0},                 {screenId, ES_FORMAT_PLANAR},
};

constexpr SifSpecRuleLines ruleLines = {327, 332, 336, 342, 348, 357, 365};
constexpr int32_t optionRuleLine = 370;

constexpr int32_t headerBytes = 32;

// A page announces one data stream or five; any other option would have the encoder write a
// count of streams the printer is not told of.
bool optionAccepted(int32_t option)
{
    return option == 0 || option == 1 || option == 5;
}

SIF_VarnelFormatter* asVarnel(EsFormatter* f)
{
    // The cast holds because ops is the first member of SIF_VarnelFormatter and the creator hands
    // out its address; a member placed before ops would break the operations below.
    return reinterpret_cast<SIF_VarnelFormatter*>(f);
}

bool colourPlane(const SIF_VarnelFormatter* v)
{
    return v->plane.select == 0;
}

void putLittle32(uint8_t* out, uint32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (8 * i));
}

// The limit the host gives the size-limit number of the EdgeSinkSpec, in bytes; 0 for none.
int32_t sizeLimit(const SIF_VarnelFormatter* v)
{
    const HB_Session* session = v->session;
    if (session == nullptr || session->getNumber == nullptr)
        return 0;
    return SIF_SizeLimitBytes(session->getNumber(sizeLimitCode, v->spec.extra));
}

SifPageCodes pageCodes(const SIF_VarnelFormatter* v)
{
    SifPageCodes codes{};
    // Numbered by pages sent, so a page that comes up short leaves no gap: if that happens to the
    // second of three, the third goes out as number 2. The codes have to be made before pagesSent
    // is raised.
    codes.pageNumber = v->pagesSent + 1;
    codes.width = uint32_t(v->width);
    codes.height = uint32_t(v->height);
    codes.compression = v->spec.encoderId == ovra2Encoder ? 1 : 4;
    // The option matters to the format for colour alone: with option 5 the page is announced as
    // five streams of 8 bits, with 0 or 1 as one stream of 32-bit pixels. Other planes are 8-bit
    // whatever the option.
    if (!colourPlane(v)) {
        codes.formatCode = 9;
        codes.bitsPerPixel = 8;
    } else if (v->spec.encoderOption == 5) {
        codes.formatCode = 0x8B;
        codes.bitsPerPixel = 8;
    } else {
        codes.formatCode = 0x16;
        codes.bitsPerPixel = 32;
    }
    codes.planeFlag = v->streams > 1 ? 2 : 0;
    codes.streams = uint8_t(v->streams);
    return codes;
}

uint32_t planeWord(const SIF_VarnelFormatter* v)
{
    // The page's class value gives the base; bit 0x10000 is added for colour under options 1 and
    // 5, so options 0 and 1 differ here although both make one stream.
    uint32_t word = SIF_PlaneWord(v->page.classValues[0]);
    const int32_t option = v->spec.encoderOption;
    if (colourPlane(v) && (option == 1 || option == 5))
        word |= 0x10000;
    return word;
}

int32_t startJob(EsFormatter* f, const HB_OutputLocation*, int32_t, int32_t)
{
    SIF_VarnelFormatter* v = asVarnel(f);
    v->pageCount = 0;
    v->pagesSent = 0;
    SIF_ResetLongPageBlock(v->page);
    return v->stage->StartJob(v->stage);
}

int32_t endJob(EsFormatter* f, int32_t, int32_t, int32_t)
{
    SIF_VarnelFormatter* v = asVarnel(f);
    (void)v->stage->EndJob(v->stage);
    // With no page sent there is no job to close, so the job end command is left out. The stage's
    // job has been ended by then in either case.
    if (v->pagesSent == 0)
        return 0;
    return SIF_WriteCommand(v->sink, SIF_CMD_JOB_END) == 0 ? 0 : -1;
}

int32_t startPlane(EsFormatter* f, int32_t select, const EsPageAttributes* page)
{
    SIF_VarnelFormatter* v = asVarnel(f);
    return SIF_StartPlane(f, &v->plane, &v->page, v->spec, select, page);
}

int32_t endPlane(EsFormatter* f, int64_t)
{
    return SIF_EndPlane(f, &asVarnel(f)->plane);
}

int32_t startPage(EsFormatter* f, uint8_t*, int32_t, int32_t width, int32_t height, const EsPixelFormat* format,
                  const EsSpoolDescriptors*, const EsSpoolDescriptors*, const RndPageExtents*)
{
    SIF_VarnelFormatter* v = asVarnel(f);
    const int32_t limit = sizeLimit(v);
    // The creator leaves plane.format null, so a page started before a plane was selected is
    // refused here, before a counter changes or the chain and stage are started.
    if (v->plane.format == nullptr) {
        ES_ReportFailure(v->context, modulePath, 445);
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
    v->streams = v->spec.encoderOption == 5 ? 5 : 1;
    const int32_t started = v->downstream->StartPage(v->downstream, width, height, format);
    if (started != 0)
        return started;
    // A page that is not colour gets mode 0, yet the stage is still started, because endPage ends
    // the stage's page on each way out.
    const int32_t mode = colourPlane(v) ? SIF_RecompressionMode(v->spec.encoderId, v->streams, *format) : 0;
    // The page's lists wait for its end, so a page that never completes leaves no trace in the
    // stream and the job stays readable.
    return v->stage->StartPage(v->stage, width, height, mode, limit);
}

// The sizes of the page's streams as the readers find them, logged; -1 when they cannot be
// opened or there are more than the block can hold.
int32_t measureStreams(SIF_VarnelFormatter* v, HB_StreamArray* writers, HB_StreamArray* readers,
                       uint32_t sizes[maxDataStreams], uint32_t* total)
{
    // The readers are opened just to take the sizes and are closed again before the sink flushes
    // them. Entries past the active count keep the zeros the caller put there.
    const int32_t active = writers->GetActiveCount(writers);
    if (readers->SetActiveCount(readers, active) != 0 || readers->OpenAll(readers) != 0) {
        readers->CloseAll(readers);
        return -1;
    }
    for (int32_t i = 0; i < active; ++i) {
        if (i >= maxDataStreams) {
            readers->CloseAll(readers);
            return -1;
        }
        HB_FileStream* stream = readers->GetStream(readers, i);
        sizes[i] = uint32_t(stream->GetSize(stream));
        *total += sizes[i];
        ES_FormatMessage(v->context, "Page(%d), OVRA2(%d), %d byte\n", int32_t(v->pageCount - 1), i, int32_t(*total));
    }
    return readers->CloseAll(readers) == 0 ? 0 : -1;
}

int32_t writeBlockHeader(SIF_VarnelFormatter* v, const uint32_t sizes[maxDataStreams], uint32_t total)
{
    uint8_t bytes[SIF_BLOCK_HEADER_MAX + headerBytes + 4 * (maxDataStreams - 1)];
    int32_t n = SIF_PutPlaneBlockHeader(bytes, 0, total);
    if (v->spec.encoderId == ovra2Encoder) {
        n += SIF_PutCodedHeader(bytes + n, headerBytes, planeWord(v));
        // Sizes are written for all streams but the last, whose size follows from the block total:
        // five streams give four entries, 16 bytes, and a single stream gives none.
        for (int32_t i = 0; i + 1 < v->streams; ++i, n += 4)
            putLittle32(bytes + n, sizes[i]);
    }
    return SIF_WriteBytes(v->sink, bytes, n);
}

// Every way out of a page ends the stage's page, which holds the page's work memory.
int32_t endStagePage(SIF_VarnelFormatter* v, int32_t result)
{
    const int32_t ended = v->stage->EndPage(v->stage);
    return result != 0 ? result : ended;
}

int32_t endPage(EsFormatter* f)
{
    SIF_VarnelFormatter* v = asVarnel(f);
    if (v->rowsReceived != v->height) {
        // The encoder still closes what its page opened; nothing of the page is sent.
        v->downstream->EndPage(v->downstream);
        return endStagePage(v, -1);
    }
    const int32_t ended = v->downstream->EndPage(v->downstream);
    if (ended < 0)
        return endStagePage(v, ended);
    HB_StreamArray* writers = v->writersA;
    HB_StreamArray* readers = v->readersA;
    if (colourPlane(v)) {
        // The stage reads set A and may write set B; its answer picks the pair used from here on,
        // and an answer other than the two known ones fails the page. Pages that are not colour
        // skip this and go out from set A.
        const int32_t answer = v->stage->ProcessPage(v->stage, v->readersA, v->writersB, 0);
        if (answer == SIF_SEND_SET_B) {
            writers = v->writersB;
            readers = v->readersB;
        } else if (answer != SIF_SEND_SET_A) {
            return endStagePage(v, -1);
        }
    }
    uint32_t sizes[maxDataStreams] = {};
    uint32_t total = 0;
    if (measureStreams(v, writers, readers, sizes, &total) != 0)
        return endStagePage(v, -1);
    // The coded header and the size table count towards the block's length: 4 * 1 + 28 = 32 for
    // one stream and 4 * 5 + 28 = 48 for five, matching the 32 header bytes plus 16 bytes of sizes
    // in writeBlockHeader.
    if (v->spec.encoderId == ovra2Encoder)
        total += uint32_t(4 * v->streams + 28);
    // The stage ends its page before the page's first byte goes to the sink, so a failure there
    // still leaves the printer's stream untouched.
    if (const int32_t staged = endStagePage(v, 0); staged < 0)
        return staged;
    HB_OutputSink* sink = v->sink;
    int32_t failed = 0;
    if (v->pagesSent == 0)
        failed += SIF_WriteJobAttributes(sink, v->attribute81, 7, 1);
    failed += SIF_WriteLongPageAttributes(sink, v->page, pageCodes(v));
    if (failed != 0 || writeBlockHeader(v, sizes, total) != 0)
        return -1;
    // Counted once the block header is out, before the stream data follows. If the flush then
    // fails, the next page does not repeat the job attributes and endJob still writes the job end.
    ++v->pagesSent;
    if (sink->Start(sink) != 0 || sink->FlushStreams(sink, readers) != 0)
        return -1;
    if (SIF_WriteCommand(sink, SIF_CMD_PAGE_END_1) + SIF_WriteCommand(sink, SIF_CMD_PAGE_END_2) != 0)
        return -1;
    return sink->CountPage(sink) == 0 ? 0 : -1;
}

int32_t writeLine(EsFormatter* f, EsLineNode* node)
{
    return SIF_EncodeRow(f, node, &asVarnel(f)->rowsReceived);
}

int32_t destroy(EsFormatter* f)
{
    SIF_VarnelFormatter* v = asVarnel(f);
    const int32_t chain = v->downstream->Destroy(v->downstream);
    const int32_t stage = v->stage->Destroy(v->stage);
    HBS_Free(v->context, v);
    return chain == 0 && stage == 0 ? 0 : 1;
}

void setVarnelOps(EsFormatter* f)
{
    f->StartJob = startJob;
    f->EndJob = endJob;
    f->StartPlane = startPlane;
    f->EndPlane = endPlane;
    f->StartPage = startPage;
    f->EndPage = endPage;
    f->GetLineNode = SIF_ForwardGetLineNode;
    f->WriteLine = writeLine;
    f->Destroy = destroy;
}

}

// Builds encoder, filter chain and stage in that order, each failing step undoing the earlier
// ones. When null comes back the caller still holds its pool reference; after success it is given
// up when the formatter is destroyed.
EsFormatter* SIF_CreateVarnelFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t, int32_t,
                                       const Es2PlaneParams* planeParams, HB_StreamArray* writersA,
                                       HB_StreamArray* readersA, HB_StreamArray* writersB, HB_StreamArray* readersB,
                                       HB_StreamArray*, HB_OutputSink* sink, const uint8_t* levels,
                                       const uint8_t* levels2, HB_HostContext* context, HB_Session* session)
{
    if (spec == nullptr || pool == nullptr || writersA == nullptr || readersA == nullptr || writersB == nullptr ||
        readersB == nullptr || sink == nullptr)
        return nullptr;
    auto* v = static_cast<SIF_VarnelFormatter*>(HBS_Alloc(context, sizeof(SIF_VarnelFormatter)));
    if (v == nullptr)
        return nullptr;
    *v = SIF_VarnelFormatter{};
    const bool encoderAccepted = spec->encoderId == ovra2Encoder || spec->encoderId == duzi2Encoder;
    int32_t line = SIF_BrokenSpecRule(spec, encoderAccepted, 8, ruleLines);
    if (line == 0 && !optionAccepted(spec->encoderOption))
        line = optionRuleLine;
    if (line != 0) {
        ES_ReportFailure(context, modulePath, line);
        ES_ReportFailure(context, modulePath, 185);
        HBS_Free(context, v);
        return nullptr;
    }
    v->context = context;
    v->pool = pool;
    v->writersA = writersA;
    v->readersA = readersA;
    v->writersB = writersB;
    v->readersB = readersB;
    v->sink = sink;
    if (planeParams != nullptr) {
        v->planeParams[0] = planeParams[0];
        v->planeParams[1] = planeParams[1];
    }
    v->session = session;
    v->spec = *spec;
    int32_t inputFormats[ES_CHAIN_FILTERS];
    if (!SIF_OrderFilters(&v->spec, filterOrder, screenId, inputFormats)) {
        ES_ReportFailure(context, modulePath, 211);
        ES_FormatMessage(context, "Illegal screen filter!!\n");
        HBS_Free(context, v);
        return nullptr;
    }
    const EsPlaneParams set1 = ES_SpecPlaneSet(spec, 1);
    const EsPlaneParams set2 = ES_SpecPlaneSet(spec, 0);
    EsEncoder* encoder = ES2_CreateEncoder(spec->encoderId, spec->encoderOption, ES_FORMAT_RUNS, set1.planeBits,
                                           set1.attributeCode, &set1.format, &v->planeParams[0], set2.planeBits,
                                           set2.attributeCode, &set2.format, &v->planeParams[1], pool, writersA,
                                           nullptr, levels, levels2, context);
    if (encoder == nullptr) {
        HBS_Free(context, v);
        return nullptr;
    }
    EsEncoder* head = ES2_CreateFilterChain(encoder, v->spec.filterIds, v->spec.filterParams, inputFormats,
                                            set1.planeBits, set1.attributeCode, &set1.format, set2.planeBits,
                                            set2.attributeCode, &set2.format, pool, context);
    // The encoder's Destroy gives back the pool reference the caller still holds: lend it one.
    if (head == nullptr) {
        ES_AddLinePoolRef(pool);
        encoder->Destroy(encoder);
        HBS_Free(context, v);
        return nullptr;
    }
    v->stage = SIF_CreateVarnelRecompressor(context, writersA, readersA, writersB, readersB);
    // By now head stands for the whole chain, encoder included, so destroying it is enough; the
    // pool reference is lent as above.
    if (v->stage == nullptr) {
        ES_AddLinePoolRef(pool);
        head->Destroy(head);
        HBS_Free(context, v);
        return nullptr;
    }
    v->downstream = head;
    v->plane.planeBits = ES_NO_PLANE_SELECTED;
    v->plane.format = nullptr;
    // Must come after downstream and stage are set, since filling the operations goes through
    // both.
    SIF_VarnelFormatterOps(&v->ops);
    return &v->ops;
}

void SIF_VarnelFormatterOps(EsFormatter* f)
{
    SIF_VarnelFormatter* v = asVarnel(f);
    setVarnelOps(f);
    ES2_SetChainFilterOps(v->downstream, &v->spec);
    SIF_VarnelRecompressorOps(v->stage);
}
