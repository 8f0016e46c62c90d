// STAND-IN FILE. Subsystems that are not built yet answer here with the least their callers
// need; each block goes when its subsystem lands (docs/architecture.md lists which issue
// removes which). Gates whose targets do not exist fail with -1.
#include "EdgeSink/SIF_ES_FilterHalftone.h"
#include "EdgeSink/SIF_ES_JBIGEncoder.h"
#include "EdgeSink2/ES2_Registry.h"
#include "Imager/HBS_Session.h"
#include "Imager/IMG_Imager.h"
#include "Renderer/RND_Renderer.h"

// ---- Renderer: removed when the Renderer lands.
uint32_t RND_GetMemorySize(uint16_t, uint16_t)
{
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
    if (id != 0x2101)
        return nullptr;
    return SIF_CreateJbigEncoder(option, inputFormat, planeBits1, attributeCode1, format1, planeBits2, attributeCode2,
                                 format2, pool, output, second, levels, levels2, context);
}

EsEncoder* ES2_CreateFilterChain(EsEncoder* downstream, const int32_t* ids, const int32_t* parameters,
                                 const int32_t* inputFormats, int32_t planeBits1, int32_t, const EsPixelFormat* format1,
                                 int32_t planeBits2, int32_t, const EsPixelFormat* format2, EsLinePool* pool,
                                 HB_HostContext* context)
{
    if (downstream == nullptr)
        return nullptr;
    int32_t n = 0;
    while (n < ES_CHAIN_FILTERS && ids[n] != 0)
        ++n;
    EsEncoder* head = downstream;
    for (int32_t i = n - 1; i >= 0; --i) {
        EsEncoder* filter = ids[i] != 0x3005 ? nullptr
                                             : SIF_CreateHalftoneFilter(parameters[i], inputFormats[i], planeBits1,
                                                                        format1, planeBits2, format2, head, pool,
                                                                        context);
        if (filter == nullptr) {
            // Unhook downstream from the filters built so far, then let them go.
            if (head != downstream) {
                EsEncoder* last = head;
                while (reinterpret_cast<EsFilterHead*>(last)->next != downstream)
                    last = reinterpret_cast<EsFilterHead*>(last)->next;
                reinterpret_cast<EsFilterHead*>(last)->next = nullptr;
                head->Destroy(head);
            }
            return nullptr;
        }
        head = filter;
    }
    return head;
}

void ES2_SetChainFilterOps(EsEncoder* head, const EdgeSinkSpec* spec)
{
    EsEncoder* stage = head;
    for (int32_t i = 0; i < ES_CHAIN_FILTERS && spec->filterIds[i] != 0; ++i) {
        if (spec->filterIds[i] == 0x3005)
            SIF_SetHalftoneOps(stage);
        stage = reinterpret_cast<EsFilterHead*>(stage)->next;
    }
    if (spec->encoderId == 0x2101)
        SIF_SetJbigEncoderOps(stage);
}

// ---- HB session: removed when the session lands.
const void* HBS_GetResourceBuffer(HB_Session*, int32_t, int32_t, int32_t)
{
    return nullptr;
}

int32_t HBS_StartJob(HB_Session*, uint16_t)
{
    return -1;
}

int32_t HBS_EndJob(HB_Session*)
{
    return -1;
}

int32_t HBS_StartPage(HB_Session*, HB_PageDescriptor*, const HB_SpoolBlock*, const HB_PageParameter*)
{
    return -1;
}

int32_t HBS_EndPage(HB_Session*, int64_t)
{
    return -1;
}

int32_t HBS_ShowPage(HB_Session*)
{
    return -1;
}

int32_t HBS_SetColorParameter(HB_Session*, const HB_ColorBlock*, const void*, const void*)
{
    return -1;
}

int32_t HBS_SetAxis(HB_Session*, float, float, float, float, float, float)
{
    return -1;
}

int32_t HBS_WriteBytes(HB_Session*, const HB_ByteRecord*)
{
    return -1;
}

int32_t HBS_KeepTrailer(HB_Session*, const HB_ByteRecord*)
{
    return -1;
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

int32_t IMG_SetDrawMode(IMG_Job*, uint16_t)
{
    return -1;
}

int32_t IMG_SetRopMode(IMG_Job*, int32_t, int32_t)
{
    return -1;
}

int32_t IMG_SetGraphicsMode(IMG_Job*, uint16_t, uint16_t)
{
    return -1;
}

int32_t IMG_InitClip(IMG_Job*)
{
    return -1;
}

int32_t IMG_SetSolidColor(IMG_Job*, uint16_t, uint16_t, const uint8_t*)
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

int32_t IMG_DrawRectangle(IMG_Job*, float, float, float, float, uint16_t)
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
