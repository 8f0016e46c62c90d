// STAND-IN FILE. Subsystems that are not built yet answer here with the least their callers
// need; each block goes when its subsystem lands (docs/architecture.md lists which issue
// removes which). Gates whose targets do not exist fail with -1.
#include "StandIns.h"

#include <cstring>
#include <iterator>

#include "EdgeSink/ES_Distributor.h"
#include "EdgeSink2/ES_EdgeSink2Mgr.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/IMG_Imager.h"
#include "Imager/MEM_Manager.h"
#include "Renderer/CST_ColorConverter.h"
#include "PageManager/PM_DLFallback.h"
#include "PageManager/PM_DLGenerator.h"
#include "PageManager/PM_Generator.h"

// ---- Memory fallback: removed when the fallback lands. No page can be rendered in parts yet,
// so every trigger fails its call.
int32_t PM_DLGenerator_Fallback(PM_DLGenerator* g)
{
    MEM_Log(g->memory, "PM : fallback not available \n");
    return 1;
}

int32_t PM_DLGenerator_FallbackFromIF(PM_Generator* generator)
{
    auto* g = static_cast<PM_DLGenerator*>(generator->record);
    MEM_Log(g->memory, "PM : Exec Fallback from [PM-IF] \n");
    return PM_DLGenerator_Fallback(g);
}

// ---- Recording doubles: kept by the Imager job and edge-sink stand-ins below.
namespace {

StandInLog g_log;

void note(StandInCall call)
{
    if (g_log.callCount < static_cast<int32_t>(std::size(g_log.calls)))
        g_log.calls[g_log.callCount++] = call;
}

// Calls of a page fail outside one, as the Imager's checks make them.
int32_t notePageCall(IMG_Job* job, StandInCall call)
{
    note(call);
    return job != nullptr && g_log.pageInProgress != 0 ? 0 : -1;
}

}  // namespace

StandInLog& StandIns_Log()
{
    return g_log;
}

void StandIns_Reset()
{
    g_log = StandInLog{};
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
    if (g_log.failCreateManager != 0 || spec1 == nullptr || spec2 == nullptr || sink == nullptr ||
        memoryContext == nullptr)
        return nullptr;
    auto* manager = static_cast<EdgeSink2Manager*>(HBS_Alloc(memoryContext, sizeof(EdgeSink2Manager)));
    auto* distributor = static_cast<EsDistributor*>(HBS_Alloc(memoryContext, 16));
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
    manager->spec1 = *spec1;
    manager->spec2 = *spec2;
    manager->memoryContext = memoryContext;
    manager->distributor = distributor;
    g_log.planeParams = planeParams;
    HB_StreamArray* arrays[4] = {outputA, inputA, outputB, inputB};
    std::memcpy(g_log.streamArrays, arrays, sizeof arrays);
    g_log.further = further;
    g_log.sink = sink;
    g_log.sinkWrite = sink->GetWriteFunction(sink);
    g_log.owner = session;
    return manager;
}

int32_t ES2_DestroyManager(EdgeSink2Manager* manager)
{
    if (manager != nullptr) {
        HBS_Free(manager->memoryContext, manager->distributor);
        HBS_Free(manager->memoryContext, manager);
    }
    return 0;
}

int32_t ES2_StartJob(EdgeSink2Manager*, const HB_OutputLocation* location, int32_t value1, int32_t value2)
{
    note(StandInCall::EdgeSinkStartJob);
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
    return g_log.edgeSinkEndJobResult;
}

int32_t ES2_StartPlane(EdgeSink2Manager*, int32_t planeFlag, const EsPageAttributes* page)
{
    note(StandInCall::EdgeSinkStartPlane);
    g_log.planeFlag = planeFlag;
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

// ---- Imager job: removed when the Imager job lands. The job header and the memory manager
// behind it are real; the job and page operations only record what they receive.
IMG_Job* IMG_CreateJob(void* dlAddress1, uint32_t dlSize1, void* rbAddress, uint32_t rbSize,
                       uint16_t outputResolutionX, uint16_t outputResolutionY, uint16_t inputResolutionX,
                       uint16_t inputResolutionY, uint16_t imageResolutionX, uint16_t imageResolutionY,
                       uint16_t maxPageWidth, uint16_t maxPageHeight, const char* tempDirectory, void* edgeSinkSet,
                       CstColorConverter* cstParameter)
{
    note(StandInCall::CreateJob);
    g_log.pageInProgress = 0;
    g_log.edgeSinkSet = edgeSinkSet;
    g_log.jobConverter = cstParameter;
    if (dlAddress1 == nullptr || dlSize1 <= sizeof(IMG_Job) || rbAddress == nullptr || rbSize == 0 ||
        inputResolutionX != inputResolutionY || imageResolutionX != imageResolutionY ||
        imageResolutionX > outputResolutionX || imageResolutionY > outputResolutionY || edgeSinkSet == nullptr ||
        cstParameter == nullptr)
        return nullptr;
    auto* job = static_cast<IMG_Job*>(dlAddress1);
    std::memset(job, 0, sizeof *job);
    auto* listStart = static_cast<uint8_t*>(dlAddress1) + sizeof(IMG_Job);
    MEM_Manager* manager =
        MEM_CreateManager(listStart, rbAddress, dlSize1 - sizeof(IMG_Job), rbSize, 2, tempDirectory);
    if (manager == nullptr)
        return nullptr;
    job->listHeapStart = listStart;
    job->context.memoryManager = manager;
    job->context.edgeSinkSet = edgeSinkSet;
    job->context.job = job;
    job->outputResolutionX = outputResolutionX;
    job->outputResolutionY = outputResolutionY;
    job->inputResolutionX = inputResolutionX;
    job->inputResolutionY = inputResolutionY;
    job->imageResolutionX = imageResolutionX;
    job->imageResolutionY = imageResolutionY;
    job->maxPageWidth = maxPageWidth;
    job->maxPageHeight = maxPageHeight;
    return job;
}

int32_t IMG_StartJob(IMG_Job* job, uint16_t patternMode)
{
    note(StandInCall::StartJob);
    g_log.patternMode = patternMode;
    return job != nullptr && patternMode <= 2 ? 0 : -1;
}

int32_t IMG_EndJob(IMG_Job* job)
{
    note(StandInCall::EndJob);
    return job != nullptr ? g_log.imagerEndJobResult : -1;
}

int32_t IMG_StartPage(IMG_Job* job, const HB_PageDescriptor* descriptor, const void* unused,
                      const HB_PmParameter* pmParameter)
{
    note(StandInCall::StartPage);
    if (job == nullptr || g_log.pageInProgress != 0 || pmParameter == nullptr || descriptor == nullptr)
        return -1;
    g_log.page = *descriptor;
    g_log.pageUnused = unused;
    g_log.pmParameter = *pmParameter;
    if (g_log.imagerStartPageResult != 0)
        return -1;
    g_log.pageInProgress = 1;
    ++job->pageCount;
    return 0;
}

int32_t IMG_EndPage(IMG_Job* job)
{
    note(StandInCall::EndPage);
    if (job == nullptr || g_log.pageInProgress == 0)
        return -1;
    g_log.pageInProgress = 0;
    return 0;
}

int32_t IMG_ShowPage(IMG_Job* job, const HB_OutputLocation* location, const HB_RenderParameter* rndParameter)
{
    if (notePageCall(job, StandInCall::ShowPage) != 0 || location == nullptr || rndParameter == nullptr)
        return -1;
    g_log.showLocation = *location;
    g_log.showParameter = *rndParameter;
    return 0;
}

int32_t IMG_SetMatrix(IMG_Job* job, float a, float b, float c, float d, float tx, float ty)
{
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
    if (notePageCall(job, StandInCall::SetSolidColor) != 0 || data == nullptr)
        return -1;
    g_log.solidMethod = drawMethod;
    g_log.solidSpace = colorSpace;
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
    if (g_log.rectangleCount < static_cast<int32_t>(std::size(g_log.rectangles)))
        g_log.rectangles[g_log.rectangleCount++] = StandInRectangle{x0, y0, x1, y1, flag};
    return 0;
}

// ---- Imager gates: removed when the Imager job and its call checks land.
int32_t IMG_SetPatternResolution(IMG_Job*, uint16_t)
{
    return -1;
}

int32_t IMG_SetRasterSmoothingMode(IMG_Job*, uint16_t, uint16_t)
{
    return -1;
}

int32_t IMG_SetRectangleClip(IMG_Job*, uint16_t, const HB_IntPoint*, const HB_IntPoint*)
{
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
    return -1;
}

// ---- Distributor: removed when the Distributor lands. It passes rows between the Renderer and
// the formatter of the pass; it cannot re-read a spooled page, so such a page fails.
EsDistributor* ES_CreateDistributor(const EdgeSinkSpec* first, EsFormatter* output, const EdgeSinkSpec* second,
                                    EsFormatter* intermediate, EsStream* reader, EsEncoder* decoder, EsLinePool* pool,
                                    HB_HostContext* context)
{
    if (first == nullptr || second == nullptr || context == nullptr)
        return nullptr;
    auto* d = static_cast<EsDistributor*>(HBS_Alloc(context, sizeof(EsDistributor)));
    if (d == nullptr)
        return nullptr;
    *d = EsDistributor{};
    d->first = *first;
    d->second = *second;
    d->context = context;
    d->pool = pool;
    d->output = output;
    d->intermediate = intermediate;
    d->reader = reader;
    d->decoder = decoder;
    d->current = output;
    return d;
}

int32_t ES_DestroyDistributor(EsDistributor* d)
{
    if (d != nullptr)
        HBS_Free(d->context, d);
    return 0;
}

int32_t ES_DistributorStartPage(EsDistributor* d, int32_t pass, uint8_t* buffer, int32_t length, int32_t width,
                                int32_t height, const EsPixelFormat* format, const EsSpoolDescriptors* input,
                                const EsSpoolDescriptors* output, const RndPageExtents* extents)
{
    if (d == nullptr || (pass != ES_PASS_DIRECT && pass != ES_PASS_INTERMEDIATE))
        return -1;
    EsFormatter* formatter = pass == ES_PASS_DIRECT ? d->output : d->intermediate;
    if (formatter == nullptr)
        return -1;
    if (pass == ES_PASS_INTERMEDIATE)
        formatter->StartPlane(formatter, 0, nullptr);
    d->state = pass == ES_PASS_DIRECT ? 2 : 3;
    d->current = formatter;
    d->node = nullptr;
    d->reread = input != nullptr && input->first != -1 ? 1 : 0;
    if (d->reread != 0)
        return -1;
    return formatter->StartPage(formatter, buffer, length, width, height, format, input, output, extents);
}

EsLineNode* ES_GetDistributorLine(EsDistributor* d)
{
    d->node = d->pool != nullptr ? ES_GetLineNode(d->pool) : nullptr;
    return d->node;
}

int32_t ES_PutDistributorLine(EsDistributor* d)
{
    if (d->current == nullptr)
        return -1;
    return d->current->WriteLine(d->current, d->node);
}

int32_t ES_DistributorEndPage(EsDistributor* d)
{
    const int32_t state = d->state;
    d->state = 1;
    if (d->current == nullptr)
        return -1;
    const int32_t result = d->current->EndPage(d->current);
    if (result != 0 || state != 3)
        return result;
    return d->intermediate->EndPlane(d->intermediate, 0);
}
