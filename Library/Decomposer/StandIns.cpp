// STAND-IN FILE. Subsystems that are not built yet answer here with the least their callers
// need; each block goes when its subsystem lands (docs/architecture.md lists which issue
// removes which). Gates whose targets do not exist fail with -1.
#include "StandIns.h"

#include <cstring>
#include <iterator>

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

// ---- Edge-sink components: each row of the registries that names one of these turns real when
// its component lands. Factories answer null, slot fillers do nothing.
EsEncoder* ES_StandInEncoder(int32_t, int32_t, int32_t, int32_t, const EsPixelFormat*, int32_t, int32_t,
                             const EsPixelFormat*, EsLinePool*, EsStream*, EsStream*, HB_HostContext*)
{
    return nullptr;
}

EsEncoder* ES_StandInFilter(int32_t parameter, int32_t inputFormat, int32_t planeBits1, const EsPixelFormat* format1,
                            int32_t planeBits2, const EsPixelFormat* format2, EsEncoder* downstream, EsLinePool* pool,
                            HB_HostContext* context)
{
    if (g_log.filterFactory == nullptr)
        return nullptr;
    return g_log.filterFactory(parameter, inputFormat, planeBits1, format1, planeBits2, format2, downstream, pool,
                               context);
}

EsFormatter* ES_StandInFormatter(const EdgeSinkSpec*, EsLinePool*, int32_t, HB_WriteFunction, int32_t, int32_t,
                                 HB_HostContext*)
{
    return nullptr;
}

EsEncoder* ES2_StandInEncoder(int32_t, const EsComponentSpec*, int32_t, int32_t, int32_t, const EsPixelFormat*,
                              const Es2PlaneParams*, int32_t, int32_t, const EsPixelFormat*, const Es2PlaneParams*,
                              EsLinePool*, HB_StreamArray*, void*, const uint8_t*, const uint8_t*, HB_HostContext*)
{
    return nullptr;
}

EsFormatter* ES2_StandInFormatter(const EdgeSinkSpec*, EsLinePool*, int32_t, int32_t, const Es2PlaneParams*,
                                  HB_StreamArray*, HB_StreamArray*, HB_StreamArray*, HB_StreamArray*, HB_StreamArray*,
                                  HB_OutputSink*, const uint8_t*, const uint8_t*, HB_HostContext*, HB_Session*)
{
    return nullptr;
}

void ES_StandInStageOps(EsEncoder*) {}

void ES_StandInFormatterOps(EsFormatter*) {}

void ES_SetSQ21Target(EsEncoder*, int32_t, int32_t) {}

EsFormatter* SIF_CreateKWMFormatterStandIn(const EdgeSinkSpec*, EsLinePool*, int32_t, int32_t, HB_StreamArray*,
                                           HB_StreamArray*, HB_OutputSink*, const uint8_t*, const uint8_t*,
                                           HB_HostContext*)
{
    return nullptr;
}

EsEncoder* SIF_CreateHalftoneFilterStandIn(int32_t screenNumber, int32_t inputFormat, int32_t planeBits1,
                                           const EsPixelFormat* format1, int32_t planeBits2,
                                           const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                                           HB_HostContext* context)
{
    return ES_StandInFilter(screenNumber, inputFormat, planeBits1, format1, planeBits2, format2, next, pool, context);
}

void SIF_SetHalftoneOpsStandIn(EsEncoder*) {}

EsEncoder* SIF_CreateJbigEncoderStandIn(int32_t, int32_t, int32_t, int32_t, const EsPixelFormat*, int32_t, int32_t,
                                        const EsPixelFormat*, EsLinePool*, HB_StreamArray*, void*, const uint8_t*,
                                        const uint8_t*, HB_HostContext*)
{
    return nullptr;
}

void SIF_SetJbigEncoderOpsStandIn(EsEncoder*) {}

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
