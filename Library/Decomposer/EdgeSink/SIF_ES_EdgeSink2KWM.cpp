#include "SIF_ES_EdgeSink2KWM.h"

#include <cstring>

#include "ES_ComponentSpec.h"
#include "ES_Message.h"
#include "EdgeSink2/ES2_Registry.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HB_FileStream.h"
#include "Imager/HB_OutputSink.h"
#include "Imager/HB_StreamArray.h"
#include "SIF_TaggedStream.h"

namespace {

constexpr const char* modulePath = ".\\src\\SIF_ES_EdgeSink2KWM";
constexpr int32_t jbigEncoderId = 0x2101;
constexpr int32_t halftoneId = 0x3005;
constexpr uint8_t jbigCompression = 5;
constexpr int32_t maxDataStreams = 5;

// The filters the formatter knows, in the order it chains them, and the row format each hands on.
struct KnownFilter {
    int32_t id;
    int32_t formatAfter;
};
constexpr KnownFilter filterOrder[] = {
    {0x3002, ES_FORMAT_RUNS},
    {0x3004, ES_FORMAT_RUNS},
    {0x3003, ES_FORMAT_RUNS},
    {halftoneId, ES_FORMAT_PLANAR},
};
constexpr int32_t knownFilters = int32_t(sizeof filterOrder / sizeof filterOrder[0]);

constexpr uint16_t customSize = 255;

SIF_KWMFormatter* asKwm(EsFormatter* f)
{
    return reinterpret_cast<SIF_KWMFormatter*>(f);
}

EsPixelFormat formatOf(const int32_t* set)
{
    EsPixelFormat format;
    std::memcpy(&format, set + 2, sizeof format);
    return format;
}

bool attributeCodeOk(int32_t code)
{
    const int32_t low = code & 0xFF;
    return low == 0 || low == 8 || low == 255;
}

// The first rule the EdgeSinkSpec breaks, as its report line; 0 when it keeps them all.
int32_t brokenRule(const EdgeSinkSpec* spec)
{
    const int32_t space1 = spec->planeA[2];
    const int32_t space2 = spec->planeB[2];
    if (spec->encoderId != jbigEncoderId)
        return 250;
    if (spec->planeA[0] != 1)
        return 255;
    if (spec->planeB[0] != 8)
        return 259;
    if (!attributeCodeOk(spec->planeA[1]))
        return 265;
    if (!attributeCodeOk(spec->planeB[1]))
        return 271;
    if (space2 < 0 || space2 > 4)
        return 280;
    if (space1 < 0 || space1 > 4)
        return 288;
    return 0;
}

// Rewrites the filter list of EdgeSinkSpec in the formatter's order (unknown ids dropped, a repeated
// id keeps its later parameter) with the row format each filter receives. False when the
// screen filter's presence does not match the plane depths.
bool orderFilters(EdgeSinkSpec* spec, int32_t inputFormats[ES_CHAIN_FILTERS])
{
    bool present[knownFilters] = {};
    int32_t parameter[knownFilters] = {};
    for (int32_t i = 0; i < ES_CHAIN_FILTERS; ++i)
        for (int32_t f = 0; f < knownFilters; ++f)
            if (spec->filterIds[i] == filterOrder[f].id) {
                present[f] = true;
                parameter[f] = spec->filterParams[i];
            }
    int32_t n = 0;
    int32_t format = ES_FORMAT_RUNS;
    for (int32_t i = 0; i < ES_CHAIN_FILTERS; ++i) {
        spec->filterIds[i] = 0;
        spec->filterParams[i] = 0;
        inputFormats[i] = 0;
    }
    for (int32_t f = 0; f < knownFilters; ++f) {
        if (!present[f])
            continue;
        spec->filterIds[n] = filterOrder[f].id;
        spec->filterParams[n] = parameter[f];
        inputFormats[n] = format;
        format = filterOrder[f].formatAfter;
        ++n;
    }
    const bool screenListed = present[knownFilters - 1];
    const bool oneBitPlane = spec->planeA[0] == 1 || spec->planeB[0] == 1;
    return screenListed == oneBitPlane;
}

int32_t writePageAttributes(SIF_KWMFormatter* k)
{
    HB_OutputSink* sink = k->sink;
    const EsPageAttributes& page = k->page;
    int32_t failed = SIF_WriteCommand(sink, SIF_CMD_PAGE_ATTRIBUTES);
    failed += SIF_WriteByteItem(sink, 0x91, uint8_t(page.turnFlag));
    failed += SIF_WriteByteItem(sink, 0x92, uint8_t(page.attribute26));
    failed += SIF_WriteByteItem(sink, 0x93, uint8_t(page.attribute28));
    failed += SIF_WriteByteItem(sink, 0x94, uint8_t(page.attribute6));
    if (page.attribute6 == customSize) {
        failed += SIF_WriteWordPairItem(sink, 0x95, SIF_TYPE_WORD_PAIR, uint16_t(page.attribute16),
                                        uint16_t(page.attribute20));
        failed += SIF_WriteByteItem(sink, 0x96, uint8_t(page.attribute24));
    }
    failed += SIF_WriteByteItem(sink, 0x9C, jbigCompression);
    failed += SIF_WriteWordPairItem(sink, 0x97, SIF_TYPE_WORD_PAIR2, 0, 0);
    failed += SIF_WriteCommand(sink, SIF_CMD_PAGE_ATTRIBUTES_END);
    return failed;
}

// The set-end flag of the page just ended: a page whose side field is 1 at an even count
// counts twice; reaching the set size ends the set.
uint8_t setEndFlag(SIF_KWMFormatter* k)
{
    if (k->setCounter % 2 == 0 && k->page.pageSide == 1)
        ++k->setCounter;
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
    EsPageAttributes& page = k->page;
    page.turnFlag = 0;
    page.attribute6 = 2;
    page.printableLeft = 0;
    page.printableTop = 0;
    page.attribute16 = 0;
    page.attribute20 = 0;
    page.attribute24 = 3;
    page.attribute26 = 0;
    page.attribute28 = 0;
    page.pageSide = 0;
    return 0;
}

int32_t endJob(EsFormatter* f, int32_t, int32_t, int32_t)
{
    SIF_KWMFormatter* k = asKwm(f);
    if (k->pagesSent == 0)
        return 0;
    return SIF_WriteCommand(k->sink, SIF_CMD_JOB_END) == 0 ? 0 : -1;
}

int32_t startPlane(EsFormatter* f, int32_t colourFlag, const EsPageAttributes* page)
{
    SIF_KWMFormatter* k = asKwm(f);
    if (page == nullptr)
        return -1;
    k->page = *page;
    k->setSize = page->attribute44 % 2 == 1 ? page->attribute44 : 0;
    return k->downstream->SelectPlane(k->downstream, colourFlag, static_cast<HB_Session*>(k->spec.owner));
}

int32_t endPlane(EsFormatter* f, int64_t)
{
    SIF_KWMFormatter* k = asKwm(f);
    return k->downstream->Reset(k->downstream);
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
    if (readers->SetActiveCount(readers, active) != 0 || readers->OpenAll(readers) != 0)
        return -1;
    int32_t total = 0;
    for (int32_t i = 0; i < active; ++i) {
        if (i >= maxDataStreams) {
            readers->CloseAll(readers);
            return -1;
        }
        HB_FileStream* stream = readers->GetStream(readers, i);
        total += stream->GetSize(stream);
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
    if (measureStreams(k) != 0)
        return -1;
    HB_OutputSink* sink = k->sink;
    int32_t failed = 0;
    if (k->pagesSent == 0)
        failed += SIF_WriteJobAttributes(sink, k->attribute81, 3, 1);
    failed += writePageAttributes(k);
    if (failed != 0)
        return -1;
    ++k->pagesSent;
    ++k->setCounter;
    int32_t answer = sink->Start(sink);
    if (answer != 0)
        return answer;
    answer = sink->FlushStreams(sink, k->readers);
    if (answer != 0)
        return answer;
    failed = SIF_WriteCommand(sink, SIF_CMD_PAGE_END_1) + SIF_WriteCommand(sink, SIF_CMD_PAGE_END_2);
    failed += SIF_WriteByteItem(sink, SIF_ITEM_SET_END, setEndFlag(k));
    if (failed != 0)
        return -1;
    return sink->CountPage(sink);
}

EsLineNode* getLineNode(EsFormatter* f)
{
    SIF_KWMFormatter* k = asKwm(f);
    return k->downstream->GetLineNode(k->downstream);
}

int32_t writeLine(EsFormatter* f, EsLineNode* node)
{
    SIF_KWMFormatter* k = asKwm(f);
    if (k->downstream->EncodeLine(k->downstream, node) < 0)
        return 2;
    ++k->rowsReceived;
    return 0;
}

int32_t destroy(EsFormatter* f)
{
    SIF_KWMFormatter* k = asKwm(f);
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
    f->GetLineNode = getLineNode;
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
    if (const int32_t line = brokenRule(spec); line != 0) {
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
    k->spec = *spec;
    int32_t inputFormats[ES_CHAIN_FILTERS];
    if (!orderFilters(&k->spec, inputFormats)) {
        ES_ReportFailure(context, modulePath, 160);
        ES_FormatMessage(context, "Illegal screen filter!!\n");
        HBS_Free(context, k);
        return nullptr;
    }
    const EsPixelFormat format1 = formatOf(spec->planeA);
    const EsPixelFormat format2 = formatOf(spec->planeB);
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
    k->downstream = head;
    setKwmOps(&k->ops);
    ES2_SetChainFilterOps(head, &k->spec);
    return &k->ops;
}
