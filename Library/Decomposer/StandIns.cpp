// STAND-IN FILE. Subsystems that are not built yet answer here with the least their callers
// need; each block goes when its subsystem lands (docs/architecture.md lists which issue
// removes which). Gates whose targets do not exist fail with -1.
#include "StandIns.h"

#include <cstring>
#include <iterator>

#include "EdgeSink/SIF_ES_FilterHalftone.h"
#include "EdgeSink/SIF_ES_JBIGEncoder.h"
#include "EdgeSink2/ES2_Registry.h"
#include "EdgeSink2/ES_EdgeSink2Mgr.h"
#include "FNT_Engine.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/IMG_CommandFilter.h"
#include "Imager/IMG_CommandFilterTerminator.h"
#include "Imager/IMG_Imager.h"
#include "Imager/IMG_Page.h"
#include "Imager/IMG_PageManagerInterface.h"
#include "Imager/IMG_Report.h"
#include "Imager/MEM_Manager.h"
#include "Renderer/CST_ColorConverter.h"
#include "Renderer/RND_Renderer.h"
#include "PageManager/PM_DLFallback.h"
#include "PageManager/PM_DLGenerator.h"
#include "PageManager/PM_Generator.h"
#include "PageManager/PM_PageManager.h"

// ---- Recording doubles: kept by the Renderer, gate and edge-sink stand-ins.
namespace {

// One record shared by the blocks below. It holds the order of calls, the arguments of the latest
// ones, and a few result values that functions read back as their answer. Pointers in it are
// borrowed: nothing here frees them.
StandInLog g_log;

// Appends to the call list until the array is full. Later calls are then dropped and callCount
// stays at the array's size, so the list holds the earliest calls, in order.
void note(StandInCall call)
{
    if (g_log.callCount < static_cast<int32_t>(std::size(g_log.calls)))
        g_log.calls[g_log.callCount++] = call;
}

// Calls of a page fail outside one, as the Imager's checks make them.
int32_t notePageCall(IMG_Job* job, StandInCall call)
{
    // Noted before the check, so a refused call still shows in the list. Its arguments do not: the
    // gates return before storing them.
    note(call);
    // A job counts as inside a page while its context has a processor.
    return job != nullptr && job->context.processor != nullptr ? 0 : -1;
}

}  // namespace

// Hands out the live record, not a copy. A caller can set the result fields through it before a
// call, and what it reads changes with the next one.
StandInLog& StandIns_Log()
{
    return g_log;
}

void StandIns_Reset()
{
    // Replaces the whole record, so the result fields and failCreateManager return to their
    // defaults along with the call list. Results chosen by a caller must be set after this, not
    // before.
    g_log = StandInLog{};
}

// ---- Renderer: removed when the Renderer lands. It renders nothing and records what a page
// hands it.
uint32_t RND_GetMemorySize(uint16_t, uint16_t)
{
    // The same answer for every pair of arguments: 0x500000 is 5 * 1024 * 1024.
    return 0x500000;
}

// ---- Second-generation registry: removed when the registries land. Knows the JBIG encoder
// and the halftone filter only.
EsEncoder* ES2_CreateEncoder(int32_t id, int32_t option, int32_t inputFormat, int32_t planeBits1,
                             int32_t attributeCode1, const EsPixelFormat* format1, const Es2PlaneParams*,
                             int32_t planeBits2, int32_t attributeCode2, const EsPixelFormat* format2,
                             const Es2PlaneParams*, EsLinePool* pool, HB_StreamArray* output, void* second,
                             const uint8_t* levels, const uint8_t* levels2, HB_HostContext* context)
{
    // ES2_SetChainFilterOps tests the same id before it treats the last stage as this encoder, so
    // the two tests must change together.
    if (id != 0x2101)
        return nullptr;
    return SIF_CreateJbigEncoder(option, inputFormat, planeBits1, attributeCode1, format1, planeBits2, attributeCode2,
                                 format2, pool, output, second, levels, levels2, context);
}

// Builds the chain from its last filter to its first, because each filter is given its successor
// when it is created. With ids {0x3005, 0x3005, 0}, n is 2: filter 1 is made in front of
// downstream, filter 0 in front of filter 1, and filter 0 is returned. On failure the result is
// null and downstream still belongs to the caller.
EsEncoder* ES2_CreateFilterChain(EsEncoder* downstream, const int32_t* ids, const int32_t* parameters,
                                 const int32_t* inputFormats, int32_t planeBits1, int32_t, const EsPixelFormat* format1,
                                 int32_t planeBits2, int32_t, const EsPixelFormat* format2, EsLinePool* pool,
                                 HB_HostContext* context)
{
    // Lets the result of ES2_CreateEncoder be passed on unchecked: a null encoder gives a null
    // chain.
    if (downstream == nullptr)
        return nullptr;
    int32_t n = 0;
    // The list ends at its first zero id or after ES_CHAIN_FILTERS entries. The bound is tested
    // first, so a full list needs no closing zero.
    while (n < ES_CHAIN_FILTERS && ids[n] != 0)
        ++n;
    EsEncoder* head = downstream;
    for (int32_t i = n - 1; i >= 0; --i) {
        // An unknown id gives null just as a failed creation does, so both leave through the same
        // unwinding below.
        EsEncoder* filter = ids[i] != 0x3005 ? nullptr
                                             : SIF_CreateHalftoneFilter(parameters[i], inputFormats[i], planeBits1,
                                                                        format1, planeBits2, format2, head, pool,
                                                                        context);
        if (filter == nullptr) {
            // Unhook downstream from the filters built so far, then let them go.
            if (head != downstream) {
                EsEncoder* last = head;
                // The filter built first is the one that points at downstream, and the walk finds
                // it from the head. If filter 0 of three fails, head is filter 1, its next is
                // filter 2, and filter 2's next is downstream, so last stops at filter 2. The
                // casts need each filter record to begin with an EsFilterHead.
                while (reinterpret_cast<EsFilterHead*>(last)->next != downstream)
                    last = reinterpret_cast<EsFilterHead*>(last)->next;
                // The cut has to come before Destroy, or downstream would still hang on the chain
                // being let go while the caller owns it.
                reinterpret_cast<EsFilterHead*>(last)->next = nullptr;
                head->Destroy(head);
            }
            return nullptr;
        }
        // The new filter is the successor handed to the one built on the next turn.
        head = filter;
    }
    // With no filter ids the loop does not run and this is downstream itself.
    return head;
}

// Walks the chain in step with the specification's ids, so the chain must have been built from the
// same list. With filterIds {0x3005, 0}, the head gets the halftone operations, then stage moves
// on to the encoder, which gets its own if encoderId is 0x2101.
void ES2_SetChainFilterOps(EsEncoder* head, const EdgeSinkSpec* spec)
{
    EsEncoder* stage = head;
    for (int32_t i = 0; i < ES_CHAIN_FILTERS && spec->filterIds[i] != 0; ++i) {
        if (spec->filterIds[i] == 0x3005)
            SIF_SetHalftoneOps(stage);
        // Moves on for every id, matched or not. Skipping a step would leave stage on a filter
        // when the loop ends, and the encoder operations would go to that filter.
        stage = reinterpret_cast<EsFilterHead*>(stage)->next;
    }
    if (spec->encoderId == 0x2101)
        SIF_SetJbigEncoderOps(stage);
}

// ---- Memory fallback: removed when the fallback lands. No page can be rendered in parts yet,
// so every trigger fails its call.
int32_t PM_DLGenerator_Fallback(PM_DLGenerator* g)
{
    MEM_Log(g->memory, "PM : fallback not available \n");
    return 1;
}

int32_t PM_DLGenerator_FallbackFromIF(PM_Generator* generator)
{
    // The interface's record must be a PM_DLGenerator, since the cast is not checked. The log gets
    // two lines for one call, this one and then that of PM_DLGenerator_Fallback.
    auto* g = static_cast<PM_DLGenerator*>(generator->record);
    MEM_Log(g->memory, "PM : Exec Fallback from [PM-IF] \n");
    return PM_DLGenerator_Fallback(g);
}

// kind is written as 0 and checked by RND_Destroy before it frees anything. manager is kept
// because RND_Destroy receives the handle alone.
struct RndRenderer {
    int32_t kind;
    MEM_Manager* manager;
};

RndRenderer* RND_Create(MEM_Manager* manager, int32_t resolutionX, int32_t resolutionY, int32_t, int32_t,
                        CstColorConverter* converter)
{
    if (manager == nullptr || converter == nullptr || resolutionX <= 0 || resolutionY > 1200)
        return nullptr;
    // The heap choice is state of the manager, so it has to be put back. The list heap is selected
    // again below whether or not the allocation worked, and later allocations count on that.
    MEM_SelectRenderHeap(manager);
    auto* renderer = static_cast<RndRenderer*>(MEM_Alloc(manager, sizeof(RndRenderer)));
    if (renderer != nullptr)
        *renderer = RndRenderer{0, manager};
    MEM_SelectListHeap(manager);
    // Recorded even when the allocation failed and null is returned.
    g_log.rendererConverter = converter;
    return renderer;
}

int32_t RND_Destroy(RndRenderer* renderer)
{
    if (renderer == nullptr || renderer->kind != 0)
        return 1;
    // Read out before the record is freed, because the manager is still needed to free it and to
    // select the list heap again.
    MEM_Manager* manager = renderer->manager;
    // The record came from the render heap in RND_Create, so that heap is selected while it is
    // given back.
    MEM_SelectRenderHeap(manager);
    MEM_Free(manager, renderer);
    MEM_SelectListHeap(manager);
    return 0;
}

int32_t RND_StartJob(RndRenderer*)
{
    note(StandInCall::RendererStartJob);
    return 0;
}

int32_t RND_EndJob(RndRenderer*)
{
    note(StandInCall::RendererEndJob);
    return 0;
}

// Keeps the page, edge-sink and converter pointers as they are, but copies format and location, so
// those two stay readable after the caller's own go away. The answer is the log's
// renderPageResult, which lets a caller make a page fail.
int32_t RND_RenderPage(RndRenderer*, void* edgeSinkSet, PmPageRecord* page, const HB_RenderParameter* format,
                       CstColorConverter* converter, const HB_OutputLocation* location)
{
    note(StandInCall::RenderPage);
    g_log.renderEdgeSinkSet = edgeSinkSet;
    g_log.renderPage = page;
    g_log.renderConverter = converter;
    // A null format leaves the copy of an earlier page in place; the same holds for location
    // below.
    if (format != nullptr)
        g_log.renderFormat = *format;
    if (location != nullptr)
        g_log.renderLocation = *location;
    return g_log.renderPageResult;
}

// ---- Edge-sink manager: removed when the EdgeSink2 manager lands. It builds no chain: the
// record keeps the sizes and both specifications, and a placeholder stands for the Distributor.
EdgeSink2Manager* ES2_CreateManager(int32_t maxPageWidth, int32_t maxPageHeight, int32_t bytesPerPixel,
                                    int32_t resolutionX, int32_t resolutionY, const EdgeSinkSpec* spec1,
                                    const EdgeSinkSpec* spec2, const Es2PlaneParams* planeParams,
                                    HB_StreamArray* outputA, HB_StreamArray* inputA, HB_StreamArray* outputB,
                                    HB_StreamArray* inputB, HB_StreamArray* further, HB_OutputSink* sink,
                                    HB_HostContext* memoryContext, HB_Session* session)
{
    // failCreateManager forces a failure before anything is allocated. Both specifications are
    // copied and the sink is called further down, so none of them may be null.
    if (g_log.failCreateManager != 0 || spec1 == nullptr || spec2 == nullptr || sink == nullptr ||
        memoryContext == nullptr)
        return nullptr;
    auto* manager = static_cast<EdgeSink2Manager*>(HBS_Alloc(memoryContext, sizeof(EdgeSink2Manager)));
    // The sixteen bytes are not filled in: the block serves as an address to hold, and nothing
    // here reads through it.
    auto* distributor = static_cast<EsDistributor*>(HBS_Alloc(memoryContext, 16));
    // Both blocks are requested before either is checked, so one branch gives back whichever
    // succeeded.
    if (manager == nullptr || distributor == nullptr) {
        HBS_Free(memoryContext, distributor);
        HBS_Free(memoryContext, manager);
        return nullptr;
    }
    *manager = EdgeSink2Manager{};
    manager->maxPageWidth = maxPageWidth;
    manager->maxPageHeight = maxPageHeight;
    manager->bytesPerPixel = bytesPerPixel;
    manager->resolutionX = resolutionX;
    manager->resolutionY = resolutionY;
    // Copied by value, so the caller's specification records need not outlive this call.
    manager->spec1 = *spec1;
    manager->spec2 = *spec2;
    // Kept because ES2_DestroyManager gets no context of its own and must free into the one used
    // here.
    manager->memoryContext = memoryContext;
    manager->distributor = distributor;
    g_log.planeParams = planeParams;
    // The log keeps them in this order: output A, input A, output B, input B.
    HB_StreamArray* arrays[4] = {outputA, inputA, outputB, inputB};
    std::memcpy(g_log.streamArrays, arrays, sizeof arrays);
    g_log.further = further;
    g_log.sink = sink;
    // The sink is asked for its write function once, here. The function is recorded, not called.
    g_log.sinkWrite = sink->GetWriteFunction(sink);
    g_log.owner = session;
    return manager;
}

int32_t ES2_DestroyManager(EdgeSink2Manager* manager)
{
    if (manager != nullptr) {
        // The distributor goes first, since its pointer and the context are read from the manager
        // record.
        HBS_Free(manager->memoryContext, manager->distributor);
        HBS_Free(manager->memoryContext, manager);
    }
    return 0;
}

int32_t ES2_StartJob(EdgeSink2Manager*, const HB_OutputLocation* location, int32_t value1, int32_t value2)
{
    note(StandInCall::EdgeSinkStartJob);
    // With a null location the log keeps the one from an earlier job.
    if (location != nullptr)
        g_log.jobLocation = *location;
    g_log.startJobValues[0] = value1;
    g_log.startJobValues[1] = value2;
    return 0;
}

int32_t ES2_EndJob(EdgeSink2Manager*, int32_t value1, int32_t value2, int32_t value3)
{
    note(StandInCall::EdgeSinkEndJob);
    g_log.endJobValues[0] = value1;
    g_log.endJobValues[1] = value2;
    g_log.endJobValues[2] = value3;
    // The three values are stored whatever result is returned, so a job end that is made to fail
    // still shows its arguments.
    return g_log.edgeSinkEndJobResult;
}

int32_t ES2_StartPlane(EdgeSink2Manager*, int32_t planeFlag, const EsPageAttributes* page)
{
    note(StandInCall::EdgeSinkStartPlane);
    g_log.planeFlag = planeFlag;
    // The attributes are copied, as the log may be read after the caller's record is gone. Null
    // leaves the earlier copy.
    if (page != nullptr)
        g_log.pageAttributes = *page;
    return g_log.edgeSinkStartPlaneResult;
}

int32_t ES2_EndPlane(EdgeSink2Manager*, int64_t value)
{
    note(StandInCall::EdgeSinkEndPlane);
    g_log.endPlaneValue = value;
    return g_log.edgeSinkEndPlaneResult;
}

// ---- Imager gates the session uses: removed when the call checks land. They record what
// they receive and fail outside a page, as the checks make them.
int32_t IMG_SetMatrix(IMG_Job* job, float a, float b, float c, float d, float tx, float ty)
{
    // A refused call leaves the matrix of the last accepted one in the log.
    if (notePageCall(job, StandInCall::SetMatrix) != 0)
        return -1;
    float matrix[6] = {a, b, c, d, tx, ty};
    std::memcpy(g_log.matrix, matrix, sizeof matrix);
    return 0;
}

int32_t IMG_SetColorParameter(IMG_Job* job, CstColorConverter* colorParameter)
{
    if (notePageCall(job, StandInCall::SetColorParameter) != 0)
        return -1;
    g_log.colorParameter = colorParameter;
    return 0;
}

int32_t IMG_SetDrawMode(IMG_Job* job, uint16_t drawMethod)
{
    if (notePageCall(job, StandInCall::SetDrawMode) != 0)
        return -1;
    g_log.drawMode = drawMethod;
    return 0;
}

int32_t IMG_SetRopMode(IMG_Job* job, int32_t ropModeValue, int32_t ropCode)
{
    if (notePageCall(job, StandInCall::SetRopMode) != 0)
        return -1;
    g_log.ropKind = ropModeValue;
    g_log.ropCode = ropCode;
    return 0;
}

int32_t IMG_SetSolidColor(IMG_Job* job, uint16_t drawMethod, uint16_t colorSpace, const uint8_t* data)
{
    // The page check stands first so that a call with null data is still noted before it is
    // refused.
    if (notePageCall(job, StandInCall::SetSolidColor) != 0 || data == nullptr)
        return -1;
    g_log.solidMethod = drawMethod;
    g_log.solidSpace = colorSpace;
    // Copies the full size of the log's array whatever colorSpace says, so data must hold at least
    // that many bytes.
    std::memcpy(g_log.solidColor, data, sizeof g_log.solidColor);
    return 0;
}

int32_t IMG_InitClip(IMG_Job* job)
{
    return notePageCall(job, StandInCall::InitClip);
}

int32_t IMG_DrawRectangle(IMG_Job* job, float x0, float y0, float x1, float y1, uint16_t flag)
{
    if (notePageCall(job, StandInCall::DrawRectangle) != 0)
        return -1;
    // Rectangles beyond the array's room are dropped and the call still succeeds, so
    // rectangleCount can be lower than the number of accepted calls.
    if (g_log.rectangleCount < static_cast<int32_t>(std::size(g_log.rectangles)))
        g_log.rectangles[g_log.rectangleCount++] = StandInRectangle{x0, y0, x1, y1, flag};
    return 0;
}

// ---- Imager gates: removed when the call checks land.
int32_t IMG_SetRectangleClip(IMG_Job*, uint16_t, const HB_IntPoint*, const HB_IntPoint*)
{
    // This gate and those after it, down to IMG_GetFontRegister, neither note the call nor look at
    // the job: they fail inside a page too and leave no trace in the log.
    return -1;
}

int32_t IMG_ClipPath(IMG_Job*, uint16_t)
{
    return -1;
}

int32_t IMG_SetLineWidth(IMG_Job*, float)
{
    return -1;
}

int32_t IMG_SetLineCap(IMG_Job*, uint16_t)
{
    return -1;
}

int32_t IMG_SetLineJoin(IMG_Job*, uint16_t)
{
    return -1;
}

int32_t IMG_SetMiterLimit(IMG_Job*, float)
{
    return -1;
}

int32_t IMG_SetLineType(IMG_Job*, uint16_t, float, uint16_t, const float*)
{
    return -1;
}

int32_t IMG_AdjustStroke(IMG_Job*, int32_t)
{
    return -1;
}

int32_t IMG_SetFillMode(IMG_Job*, uint16_t)
{
    return -1;
}

int32_t IMG_SetGraphicsMode(IMG_Job*, uint16_t, uint16_t)
{
    return -1;
}

int32_t IMG_SetHatchPattern(IMG_Job*, const HB_IntPoint*, uint16_t, uint16_t, uint16_t, int32_t, const uint8_t*, const uint8_t*, uint16_t, uint8_t)
{
    return -1;
}

int32_t IMG_SetMaskPattern(IMG_Job*, const HB_IntPoint*, uint16_t, uint16_t, uint16_t, int32_t, const uint8_t*, const uint8_t*, uint16_t, uint16_t, uint16_t, const uint8_t*)
{
    return -1;
}

int32_t IMG_SetRasterPattern(IMG_Job*, const HB_IntPoint*, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint32_t, const uint8_t*)
{
    return -1;
}

int32_t IMG_InitPath(IMG_Job*)
{
    return -1;
}

int32_t IMG_ClosePath(IMG_Job*)
{
    return -1;
}

int32_t IMG_MovePoint(IMG_Job*, float, float)
{
    return -1;
}

int32_t IMG_DrawPath(IMG_Job*, int32_t)
{
    return -1;
}

int32_t IMG_AddLinePath(IMG_Job*, uint16_t, const HB_FloatPoint*)
{
    return -1;
}

int32_t IMG_AddRectanglePath(IMG_Job*, float, float, float, float)
{
    return -1;
}

int32_t IMG_AddEllipseArcPath(IMG_Job*, float, float, float, float, float, float)
{
    return -1;
}

int32_t IMG_AddEllipseChordPath(IMG_Job*, float, float, float, float, float, float)
{
    return -1;
}

int32_t IMG_AddEllipsePiePath(IMG_Job*, float, float, float, float, float, float)
{
    return -1;
}

int32_t IMG_AddBezierPath(IMG_Job*, uint16_t, const HB_FloatPoint*)
{
    return -1;
}

int32_t IMG_AddRoundRectanglePath(IMG_Job*, float, float, float, float, float, float)
{
    return -1;
}

int32_t IMG_DrawLine(IMG_Job*, uint16_t, const HB_ShortPoint*)
{
    return -1;
}

int32_t IMG_DrawScanline(IMG_Job*, uint16_t, const HB_ShortPoint*, const uint16_t*)
{
    return -1;
}

int32_t IMG_DrawImageMask(IMG_Job*, float, float, float, float, float, float, float, float, uint16_t, uint16_t, int32_t, uint32_t, const uint8_t*)
{
    return -1;
}

int32_t IMG_DrawImage(IMG_Job*, float, float, float, float, float, float, float, float, uint16_t, uint16_t, int32_t, int32_t, uint32_t, int32_t, uint16_t, uint16_t, uint16_t, uint32_t, const uint8_t*, uint16_t, uint16_t, uint16_t, uint32_t, const uint8_t*, const uint8_t*, const char*)
{
    return -1;
}

int32_t IMG_DrawFont(IMG_Job*, const HB_IntPoint*, const void*, int32_t)
{
    return -1;
}

int32_t IMG_DrawCircleArc(IMG_Job*, float, float, float, float, float)
{
    return -1;
}

int32_t IMG_DrawCirclePie(IMG_Job*, float, float, float, float, float)
{
    return -1;
}

int32_t IMG_DrawEllipseArc(IMG_Job*, float, float, float, float, float, float)
{
    return -1;
}

int32_t IMG_DrawEllipseChord(IMG_Job*, float, float, float, float, float, float)
{
    return -1;
}

int32_t IMG_DrawEllipsePie(IMG_Job*, float, float, float, float, float, float)
{
    return -1;
}

int32_t IMG_DrawBezier(IMG_Job*, uint16_t, float, float, const HB_FloatPoint*)
{
    return -1;
}

int32_t IMG_DrawRoundRectangle(IMG_Job*, float, float, float, float, float, float)
{
    return -1;
}

int32_t IMG_SetLogFont(IMG_Job*, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*, int32_t, uint8_t, uint8_t*)
{
    return -1;
}

int32_t IMG_DrawCodeFont(IMG_Job*, float, float, uint8_t, uint16_t, const void*, uint16_t, const void*, uint8_t, uint16_t, uint16_t, uint16_t, const uint8_t*, uint16_t, float, float, float, float)
{
    return -1;
}

int32_t IMG_DrawDataFont(IMG_Job*, float, float, int32_t, const void*)
{
    return -1;
}

int32_t IMG_StartFontRegister(IMG_Job*, void*, void*, void*)
{
    return -1;
}

int32_t IMG_EndFontRegister(IMG_Job*, void*, void*, void*)
{
    return -1;
}

int32_t IMG_GetFontRegister(IMG_Job*, void**, int32_t*, int32_t)
{
    // The two output arguments are left untouched, so a caller must not read them after -1.
    return -1;
}

// ---- Page and terminator: removed when the page lands. The page keeps its size and answers
// the page checks; the terminator reaches the page for those checks and the page-manager
// interface for the clip saves, and refuses everything else (the processor answers -1 for a
// slot a filter leaves empty).
struct IMG_Page {
    // Supplies the memory manager that IMG_Page_Destroy frees the page through, so it must outlive
    // the page.
    IMG_JobContext* context;
    IMG_Job* job;
    uint16_t width;
    uint16_t height;
    int32_t colourFlag;
    // Null from creation on: IMG_SetColorParameter keeps its converter in the log, not here.
    CstColorConverter* colorParameter;
};

IMG_Page* IMG_Page_New(IMG_JobContext* context, IMG_Job* job, uint16_t width, uint16_t height, int32_t colourFlag)
{
    // A null job is not refused here; such a page is made, but IMG_Page_ShowPage then answers -1.
    if (context == nullptr || width == 0 || height == 0 || (colourFlag != 0 && colourFlag != 1))
        return nullptr;
    auto* page = static_cast<IMG_Page*>(MEM_Alloc(context->memoryManager, sizeof(IMG_Page)));
    if (page == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_Page", "IMG_Page", __LINE__);
        return nullptr;
    }
    *page = IMG_Page{context, job, width, height, colourFlag, nullptr};
    return page;
}

int32_t IMG_Page_Destroy(IMG_Page* page)
{
    // Without a context there is no manager to free through, so the page is refused.
    if (page == nullptr || page->context == nullptr)
        return -1;
    MEM_Free(page->context->memoryManager, page);
    return 0;
}

int32_t IMG_Page_ShowPage(IMG_Page* page)
{
    // Draws nothing. Success means the page exists and has both its context and its job.
    return page != nullptr && page->context != nullptr && page->job != nullptr ? 0 : -1;
}

int32_t IMG_Page_EndPage(IMG_Page* page)
{
    return IMG_Page_ShowPage(page);
}

CstColorConverter* IMG_Page_GetColorParameter(const IMG_Page* page)
{
    return page != nullptr ? page->colorParameter : nullptr;
}

namespace {

// head must stay the first member: filter pointers and Terminator pointers are cast into each
// other. The page is borrowed, and destroying the terminator leaves it alone.
struct Terminator {
    IMG_CommandFilter head;
    IMG_Page* page;
};

// Valid for filters made by IMG_CommandFilterTerminator_New alone, as the cast is unchecked. A
// null filter gives a null page, which the page checks turn into -1.
IMG_Page* pageOf(IMG_CommandFilter* f)
{
    return f != nullptr ? reinterpret_cast<Terminator*>(f)->page : nullptr;
}

int32_t terminatorDestroy(IMG_CommandFilter* f)
{
    (void)IMG_CommandFilter_DestroyNext(f);
    // Comes last because DestroyNext still needs the record. Its result is ignored so that this
    // record is freed either way.
    MEM_Free(f->context->memoryManager, f);
    return 0;
}

int32_t terminatorFlush(IMG_CommandFilter*)
{
    return 0;
}

int32_t terminatorShowPage(IMG_CommandFilter* f, const HB_OutputLocation*, const HB_RenderParameter*)
{
    return IMG_Page_ShowPage(pageOf(f));
}

int32_t terminatorEndPage(IMG_CommandFilter* f)
{
    return IMG_Page_EndPage(pageOf(f));
}

int32_t terminatorSaveClip(IMG_CommandFilter* f)
{
    // Looked up in the context on each call, so an interface attached after the terminator was
    // made is used as well.
    IMG_PageManagerInterface* pmi = f->context->pmInterface;
    return pmi != nullptr ? pmi->saveClip(pmi) : -1;
}

int32_t terminatorRestoreClip(IMG_CommandFilter* f)
{
    // No count of saves is kept here; matching a restore to its save is left to the interface.
    IMG_PageManagerInterface* pmi = f->context->pmInterface;
    return pmi != nullptr ? pmi->restoreClip(pmi) : -1;
}

}  // namespace

IMG_CommandFilter* IMG_CommandFilterTerminator_New(IMG_JobContext* context, IMG_Page* page, int32_t pageIndex)
{
    if (context == nullptr || page == nullptr)
        return nullptr;
    auto* t = static_cast<Terminator*>(MEM_Alloc(context->memoryManager, sizeof(Terminator)));
    if (t == nullptr) {
        IMG_ReportError(context, IMG_NO_OBJECT_FORMAT, "IMG_CommandFilterTerminator", "IMG_CommandFilterTerminator",
                        __LINE__);
        return nullptr;
    }
    // Runs before the slots are filled, so nothing it writes to the head can replace them. If it
    // fails, the record is freed directly, as Destroy is not set yet.
    if (IMG_CommandFilter_Init(&t->head, context, pageIndex, nullptr) != 0) {
        MEM_Free(context->memoryManager, t);
        return nullptr;
    }
    t->head.Destroy = terminatorDestroy;
    t->head.Flush = terminatorFlush;
    t->head.ShowPage = terminatorShowPage;
    t->head.EndPage = terminatorEndPage;
    t->head.SaveClip = terminatorSaveClip;
    t->head.RestoreClip = terminatorRestoreClip;
    t->page = page;
    // The same address as t, which is what lets pageOf and terminatorDestroy get back to the whole
    // record.
    return &t->head;
}

// ---- Font engine: removed when the font engine lands. The handle exists and brackets the
// PageManager's objects; there is no font register and nothing can be drawn yet.
struct FntEngine {
    // The manager the handle was allocated from, kept so that FNT_Destroy can free it there. The
    // PageManager beside it is borrowed and is not freed with the engine.
    MEM_Manager* pool;
    PmPageManager* pageManager;
};

FntEngine* FNT_Create(MEM_Manager* pool, PmPageManager* pageManager, int32_t, int32_t)
{
    if (pool == nullptr)
        return nullptr;
    auto* engine = static_cast<FntEngine*>(MEM_Alloc(pool, sizeof(FntEngine)));
    if (engine != nullptr)
        *engine = FntEngine{pool, pageManager};
    return engine;
}

void FNT_Destroy(FntEngine* engine)
{
    if (engine != nullptr)
        MEM_Free(engine->pool, engine);
}

int32_t FNT_StartPage(FntEngine* engine, const FntPageStart* page)
{
    if (engine == nullptr || page == nullptr)
        return 1;
    // Reached with both arguments present; a null one gives 1 whatever result the log holds.
    return g_log.fontStartPageResult;
}

int32_t FNT_EndPage(FntEngine*)
{
    return 0;
}

int32_t FNT_StartDrawing(FntEngine* engine, const PmDrawAttribute* attribute)
{
    if (engine == nullptr || attribute == nullptr)
        return 1;
    // The comparison turns any non-zero code of PM_StartDrawing into 1. The object opened here
    // stays open until FNT_EndDrawing closes it on the same PageManager.
    return PM_StartDrawing(engine->pageManager, attribute->drawClass, attribute->colour, attribute->pattern,
                           PM_ROP_COPY) != 0;
}

int32_t FNT_EndDrawing(FntEngine* engine)
{
    // A null engine gives 1 before the PageManager is reached; otherwise any non-zero code becomes
    // 1.
    return engine == nullptr || PM_EndDrawing(engine->pageManager) != 0;
}

int32_t FNT_SetLogFont(FntEngine*, FntFontRecord*, const double*)
{
    // Font engine calls report failure as 1, where the Imager gates use -1, so callers of both
    // should test for non-zero.
    return 1;
}

int32_t FNT_DrawText(FntEngine*, double*, FntTextRecord*, int32_t, const double*)
{
    return 1;
}

int32_t FNT_DrawGlyphData(FntEngine*, const double*, FntGlyphRecord*, const double*)
{
    return 1;
}

int32_t FNT_StartFontRegister(FntEngine*)
{
    return 1;
}

int32_t FNT_EndFontRegister(FntEngine*)
{
    return 1;
}

int32_t FNT_GetFontRegister(FntEngine*, void**, int32_t*)
{
    // Neither output argument is written, so they hold whatever the caller put there.
    return 1;
}
