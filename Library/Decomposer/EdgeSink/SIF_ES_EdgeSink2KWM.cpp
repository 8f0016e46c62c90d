/*
 * Collects a page's rows through the filter chain and encoder into data streams, and sends the
 * page to the sink only once it is complete. startPage and writeLine touch only the chain; endPage
 * closes it, checks the row count, opens the streams for reading and then writes attributes, data
 * and end commands in that order. pagesSent ties the job together: at zero, endPage writes the job
 * attributes first and endJob writes nothing. The session's page block, filled in by startPlane,
 * supplies the page attributes and the set counting.
 */
#include "SIF_ES_EdgeSink2KWM.h"

#include <cstring>

#include "ES_ComponentSpec.h"
#include "ES_Message.h"
#include "EdgeSink2/ES2_Registry.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HB_FileStream.h"
#include "Imager/HB_OutputSink.h"
#include "Imager/HB_StreamArray.h"
#include "SIF_FormatterSpec.h"
#include "SIF_TaggedStream.h"

namespace {

constexpr const char* modulePath = ".\\src\\SIF_ES_EdgeSink2KWM";
constexpr int32_t jbigEncoderId = 0x2101;
constexpr int32_t halftoneId = 0x3005;
constexpr uint8_t jbigCompression = 5;
constexpr int32_t maxDataStreams = 5;

// The filters the formatter knows, in the order it chains them, and the row format each hands on.
constexpr SifKnownFilter filterOrder[] = {
    {0x3002, ES_FORMAT_RUNS},
    {0x3004, ES_FORMAT_RUNS},
    {0x3003, ES_FORMAT_RUNS},
    {halftoneId, ES_FORMAT_PLANAR},
};

constexpr SifSpecRuleLines ruleLines = {250, 255, 259, 265, 271, 280, 288};

SIF_KWMFormatter* asKwm(EsFormatter* f)
{
    return reinterpret_cast<SIF_KWMFormatter*>(f);
}

// The format lies behind the set's first two integers, which the create function passes on as
// plane bits and attribute code. Copying the bytes avoids reading the integer array through a
// pointer of another type.
EsPixelFormat formatOf(const int32_t* set)
{
    EsPixelFormat format;
    std::memcpy(&format, set + 2, sizeof format);
    return format;
}

// The set-end flag of the page just ended: a page whose side field is 1 at an even count
// counts twice; reaching the set size ends the set.
uint8_t setEndFlag(SIF_KWMFormatter* k)
{
    // With a set size of 3, the first page brings the counter to 1 and the second to 2; if that
    // second page has side 1, the counter moves on to 3 and the set ends a page early. Only an
    // even count is raised here, so an odd set size is never stepped over.
    if (k->setCounter % 2 == 0 && k->page.pageSide == 1)
        ++k->setCounter;
    // endPage has raised the counter to at least 1 by now, so a set size of 0 never matches and no
    // set end is flagged.
    if (k->setSize == k->setCounter) {
        k->setCounter = 0;
        return 1;
    }
    return 0;
}

int32_t startJob(EsFormatter* f, const HB_OutputLocation*, int32_t, int32_t)
{
    SIF_KWMFormatter* k = asKwm(f);
    k->pageCount = 0;
    k->pagesSent = 0;
    k->setCounter = 0;
    k->setSize = 0;
    SIF_ResetPageBlock(k->page);
    k->page.pageSide = 0;
    return 0;
}

int32_t endJob(EsFormatter* f, int32_t, int32_t, int32_t)
{
    SIF_KWMFormatter* k = asKwm(f);
    // Without a sent page the job attributes may never have been written, so there is no job to
    // close.
    if (k->pagesSent == 0)
        return 0;
    return SIF_WriteCommand(k->sink, SIF_CMD_JOB_END) == 0 ? 0 : -1;
}

int32_t startPlane(EsFormatter* f, int32_t colourFlag, const EsPageAttributes* page)
{
    SIF_KWMFormatter* k = asKwm(f);
    // Only an odd value becomes a set size: 5 stays 5, while 4 gives 0, which turns set ends off.
    // A null page leaves the earlier size in force.
    if (page != nullptr)
        k->setSize = page->attribute44 % 2 == 1 ? page->attribute44 : 0;
    return SIF_StartPlane(f, nullptr, &k->page, k->spec, colourFlag, page);
}

int32_t endPlane(EsFormatter* f, int64_t)
{
    return SIF_EndPlane(f, nullptr);
}

int32_t startPage(EsFormatter* f, uint8_t*, int32_t, int32_t width, int32_t height, const EsPixelFormat* format,
                  const EsSpoolDescriptors*, const EsSpoolDescriptors*, const RndPageExtents*)
{
    SIF_KWMFormatter* k = asKwm(f);
    if (format == nullptr)
        return -1;
    k->format = *format;
    ++k->pageCount;
    k->width = width;
    k->height = height;
    // One bit per pixel, rounded up to whole bytes: 4961 pixels take 4968 / 8 = 621 bytes. The
    // 64-bit sum keeps the + 7 from overflowing at very large widths.
    k->rowBytes = int32_t((int64_t(width) + 7) / 8);
    k->rowsReceived = 0;
    // The page's commands wait for its end, so a page that never completes leaves no trace in
    // the stream and the job stays readable.
    return k->downstream->StartPage(k->downstream, width, height, format);
}

// The sizes of the page's data streams as the readers find them, logged; -1 when they cannot
// be opened or there are more than the stream allows.
int32_t measureStreams(SIF_KWMFormatter* k)
{
    HB_StreamArray* readers = k->readers;
    const int32_t active = k->writers->GetActiveCount(k->writers);
    // The readers take over the writers' count, so this has to run after the chain's EndPage, when
    // the encoder is done with the page.
    if (readers->SetActiveCount(readers, active) != 0 || readers->OpenAll(readers) != 0)
        return -1;
    int32_t total = 0;
    for (int32_t i = 0; i < active; ++i) {
        // A sixth stream fails the page; the readers are already open here and must be closed
        // before leaving.
        if (i >= maxDataStreams) {
            readers->CloseAll(readers);
            return -1;
        }
        HB_FileStream* stream = readers->GetStream(readers, i);
        total += stream->GetSize(stream);
        // startPage has already counted this page, so the first page of a job is logged as
        // Page(0).
        ES_FormatMessage(k->context, "Page(%d), JBIG(%d), %d byte\n", int32_t(k->pageCount - 1), i, total);
    }
    return readers->CloseAll(readers) == 0 ? 0 : -1;
}

int32_t endPage(EsFormatter* f)
{
    SIF_KWMFormatter* k = asKwm(f);
    if (k->rowsReceived != k->height) {
        // The encoder still closes what its page opened; nothing of the page is sent.
        k->downstream->EndPage(k->downstream);
        return -1;
    }
    const int32_t ended = k->downstream->EndPage(k->downstream);
    if (ended < 0)
        return ended;
    // Done before the first write to the sink, so a page whose streams cannot be read back leaves
    // nothing there.
    if (measureStreams(k) != 0)
        return -1;
    HB_OutputSink* sink = k->sink;
    int32_t failed = 0;
    if (k->pagesSent == 0)
        failed += SIF_WriteJobAttributes(sink, k->attribute81, 3, 1);
    failed += SIF_WriteShortPageAttributes(sink, k->page, jbigCompression);
    if (failed != 0)
        return -1;
    // Counted once the attributes are out, before the data. If a later step fails, the job
    // attributes are still not repeated and endJob still writes the job end.
    ++k->pagesSent;
    ++k->setCounter;
    int32_t answer = sink->Start(sink);
    if (answer != 0)
        return answer;
    // The data has to follow the page attributes and precede the page end commands.
    answer = sink->FlushStreams(sink, k->readers);
    if (answer != 0)
        return answer;
    failed = SIF_WriteCommand(sink, SIF_CMD_PAGE_END_1) + SIF_WriteCommand(sink, SIF_CMD_PAGE_END_2);
    // setEndFlag also advances or clears the set counter, so it must be called just once for each
    // page sent.
    failed += SIF_WriteByteItem(sink, SIF_ITEM_SET_END, setEndFlag(k));
    if (failed != 0)
        return -1;
    return sink->CountPage(sink);
}

int32_t writeLine(EsFormatter* f, EsLineNode* node)
{
    // The row counter goes along with the node; endPage compares it with the page height to tell
    // whether the page is complete.
    return SIF_EncodeRow(f, node, &asKwm(f)->rowsReceived);
}

int32_t destroy(EsFormatter* f)
{
    SIF_KWMFormatter* k = asKwm(f);
    // The record is freed even when the chain reports a failure. The writers, readers and sink
    // came from the caller and are left alone.
    const int32_t destroyed = k->downstream->Destroy(k->downstream);
    HBS_Free(k->context, k);
    return destroyed == 0 ? 0 : 1;
}

void setKwmOps(EsFormatter* f)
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

EsFormatter* SIF_CreateKWMFormatter(const EdgeSinkSpec* spec, EsLinePool* pool, int32_t, int32_t,
                                    HB_StreamArray* writers, HB_StreamArray* readers, HB_OutputSink* sink,
                                    const uint8_t* levels, const uint8_t* levels2, HB_HostContext* context)
{
    if (spec == nullptr || pool == nullptr || writers == nullptr || readers == nullptr || sink == nullptr)
        return nullptr;
    auto* k = static_cast<SIF_KWMFormatter*>(HBS_Alloc(context, sizeof(SIF_KWMFormatter)));
    if (k == nullptr)
        return nullptr;
    *k = SIF_KWMFormatter{};
    // A nonzero answer is the line number logged for the broken rule. Nothing but the record
    // exists yet, so freeing it is the whole cleanup.
    if (const int32_t line = SIF_BrokenSpecRule(spec, spec->encoderId == jbigEncoderId, 1, ruleLines); line != 0) {
        ES_ReportFailure(context, modulePath, line);
        ES_ReportFailure(context, modulePath, 145);
        HBS_Free(context, k);
        return nullptr;
    }
    k->context = context;
    k->pool = pool;
    k->writers = writers;
    k->readers = readers;
    k->sink = sink;
    // SIF_OrderFilters works on this copy, so the caller's filter list stays as it was.
    k->spec = *spec;
    int32_t inputFormats[ES_CHAIN_FILTERS];
    if (!SIF_OrderFilters(&k->spec, filterOrder, halftoneId, inputFormats)) {
        ES_ReportFailure(context, modulePath, 160);
        ES_FormatMessage(context, "Illegal screen filter!!\n");
        HBS_Free(context, k);
        return nullptr;
    }
    const EsPixelFormat format1 = formatOf(spec->planeA);
    const EsPixelFormat format2 = formatOf(spec->planeB);
    // The encoder is made before the filters because the chain is built on top of it.
    EsEncoder* encoder = ES2_CreateEncoder(spec->encoderId, spec->encoderOption, ES_FORMAT_RUNS, spec->planeA[0],
                                           spec->planeA[1], &format1, nullptr, spec->planeB[0], spec->planeB[1],
                                           &format2, nullptr, pool, writers, nullptr, levels, levels2, context);
    if (encoder == nullptr) {
        HBS_Free(context, k);
        return nullptr;
    }
    EsEncoder* head = ES2_CreateFilterChain(encoder, k->spec.filterIds, k->spec.filterParams, inputFormats,
                                            spec->planeA[0], spec->planeA[1], &format1, spec->planeB[0],
                                            spec->planeB[1], &format2, pool, context);
    if (head == nullptr) {
        // The encoder's Destroy gives back the pool reference the caller still holds: lend it one.
        ES_AddLinePoolRef(pool);
        encoder->Destroy(encoder);
        HBS_Free(context, k);
        return nullptr;
    }
    // Rows enter at the head of the chain, so the slots talk to this pointer and not to the
    // encoder directly.
    k->downstream = head;
    setKwmOps(&k->ops);
    ES2_SetChainFilterOps(head, &k->spec);
    return &k->ops;
}
