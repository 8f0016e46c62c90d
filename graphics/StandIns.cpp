// STAND-IN FILE. Every function here stands in for a part of the graphics library that is not
// built yet and is deleted by the issue that builds it (docs/architecture.md lists them).
#include "StandIns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "LastError.h"
#include "Memory.h"
#include "chn_Channel.h"
#include "pdev_Entry.h"
#include "pdev_Pdev.h"

namespace {

std::mutex standInMutex;
std::vector<StandInCall> calls;
std::map<std::string, intptr_t> answers;
DecomposerSession* session;
long liveAllocBlocks;

// Defaults: drawing bodies succeed, clips and brushes are applied, everything else answers 0.
intptr_t defaultAnswer(const std::string& operation)
{
    if (operation.rfind("xlt_", 0) == 0 && operation != "xlt_FlushImageQueue" && operation != "xlt_CreateImageQueue" &&
        operation != "xlt_MixToRop4" && operation != "xlt_IntHypot")
        return TRUE;
    if (operation == "hbb_Alloc" || operation == "gsf_Create")
        return 1;
    return 0;
}

template <typename... Args>
intptr_t record(const char* operation, Args... arguments)
{
    std::lock_guard<std::mutex> guard(standInMutex);
    calls.push_back({operation, {(intptr_t)(arguments)...}});
    const auto found = answers.find(operation);
    return found != answers.end() ? found->second : defaultAnswer(operation);
}

struct DoubleFilter {
    GsfState state;
    LONG storing;
    OutputChannel* channel; // the PDEV's when the filter was made, as the real filter works on it
};

DoubleFilter* filterOf(GraphicsStateFilter* filter)
{
    return reinterpret_cast<DoubleFilter*>(filter);
}

// The bodies not built yet fail the way an invalid PDEV does.
template <typename T>
T refuse()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return T{};
}

}

std::vector<StandInCall> StandIns_Calls()
{
    std::lock_guard<std::mutex> guard(standInMutex);
    return calls;
}

void StandIns_ClearCalls()
{
    std::lock_guard<std::mutex> guard(standInMutex);
    calls.clear();
}

void StandIns_SetAnswer(const std::string& operation, intptr_t answer)
{
    std::lock_guard<std::mutex> guard(standInMutex);
    answers[operation] = answer;
}

void StandIns_ResetAnswers()
{
    std::lock_guard<std::mutex> guard(standInMutex);
    answers.clear();
}

DecomposerSession* StandIns_Session()
{
    std::lock_guard<std::mutex> guard(standInMutex);
    return session;
}

long StandIns_LiveAllocBlocks()
{
    std::lock_guard<std::mutex> guard(standInMutex);
    return liveAllocBlocks;
}

// Documents, escapes, device fonts, text and brushes.
BOOL pdev_StartDoc(SURFOBJ*, LPWSTR, DWORD)
{
    return refuse<BOOL>();
}
BOOL pdev_StartPage(SURFOBJ*)
{
    return refuse<BOOL>();
}
BOOL pdev_SendPage(SURFOBJ*)
{
    return refuse<BOOL>();
}
BOOL pdev_EndDoc(SURFOBJ*, FLONG)
{
    return refuse<BOOL>();
}
ULONG pdev_Escape(SURFOBJ*, ULONG, ULONG, void*, ULONG, void*)
{
    return refuse<ULONG>();
}
IFIMETRICS* font_QueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*)
{
    return refuse<IFIMETRICS*>();
}
void* font_QueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*)
{
    return refuse<void*>();
}
LONG font_QueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, void*, ULONG)
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
}
BOOL font_QueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, void*, ULONG)
{
    return refuse<BOOL>();
}
ULONG font_GetGlyphMode(DHPDEV, FONTOBJ*)
{
    return refuse<ULONG>();
}
BOOL pdev_TextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX)
{
    return refuse<BOOL>();
}
BOOL pdev_RealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG)
{
    return refuse<BOOL>();
}

// The PDEV's device fonts, sub-function escapes and the end of its document state.
int pdev_LoadDeviceFonts(PdevState* pdev)
{
    return static_cast<int>(record("pdev_LoadDeviceFonts", pdev));
}

void pdev_InitSubEscapeState(PdevState* pdev)
{
    record("pdev_InitSubEscapeState", pdev);
}

// The channel and the job objects go to their own destroyers.
int pdev_FinishDoc(PdevState* pdev)
{
    const int answer = static_cast<int>(record("pdev_FinishDoc", pdev));
    if (pdev == nullptr)
        return answer;
    pdev_DestroyChannel(pdev);
    DrawingObjects& d = pdev->drawing;
    if (d.filter != nullptr)
        gsf_Destroy(d.filter);
    if (d.imageQueue != nullptr || d.imageList != nullptr)
        xlt_DestroyImageQueue(d.imageQueue, d.imageList);
    if (d.encoderState != nullptr)
        ienc_FreeState(d.encoderState);
    if (d.colourRecord != nullptr)
        clr_Destroy(d.colourRecord);
    if (d.rotationBuffer != nullptr)
        ienc_FreeRotationBuffer(d.rotationBuffer);
    d = DrawingObjects{};
    if (pdev->jobInfo != nullptr)
        GlobalFree(pdev->jobInfo);
    pdev->jobInfo = nullptr;
    pdev->jobState.jobFlags = 0;
    return answer;
}

// Decomposer bridge.
int hbb_Start(PdevState* pdev)
{
    const int answer = static_cast<int>(record("hbb_Start", pdev));
    std::lock_guard<std::mutex> guard(standInMutex);
    if (answer == 0 && session == nullptr) {
        session = static_cast<DecomposerSession*>(GlobalAlloc(GPTR, sizeof(DecomposerSession)));
        if (session == nullptr)
            return -1;
        session->pageParameter.size = sizeof(HbPageParameter);
        session->pageDescriptor.size = sizeof(HbPageDescriptor);
        session->resolutionX = 600;
        session->resolutionY = 600;
    }
    if (answer == 0 && pdev != nullptr && pdev->channel != nullptr)
        pdev->channel->session = session;
    return answer;
}

int hbb_Stop(OutputChannel* channel)
{
    record("hbb_Stop", channel);
    if (channel != nullptr)
        channel->session = nullptr;
    std::lock_guard<std::mutex> guard(standInMutex);
    if (session == nullptr)
        return 0;
    for (JobTextBlock* block : {session->jobHeader, session->jobTrailer})
        if (block != nullptr && GlobalFree(block) == nullptr)
            --liveAllocBlocks;
    GlobalFree(session);
    session = nullptr;
    return 0;
}

void* hbb_Alloc(OutputChannel* channel, LONG* counter, DWORD bytes)
{
    if (record("hbb_Alloc", channel, counter, bytes) == 0 || bytes == 0)
        return nullptr;
    void* block = GlobalAlloc(GPTR, bytes);
    if (block == nullptr)
        return nullptr;
    if (counter != nullptr)
        ++*counter;
    std::lock_guard<std::mutex> guard(standInMutex);
    ++liveAllocBlocks;
    return block;
}

void hbb_Free(OutputChannel* channel, LONG* counter, void* block)
{
    record("hbb_Free", channel, counter, block);
    if (block == nullptr || GlobalFree(block) != nullptr)
        return;
    if (counter != nullptr)
        --*counter;
    std::lock_guard<std::mutex> guard(standInMutex);
    --liveAllocBlocks;
}

int hbb_MulDivRound(LONG value, LONG multiplier, LONG divisor, LONG* integer, float* real)
{
    record("hbb_MulDivRound", value, multiplier, divisor, integer, real);
    if (divisor == 0)
        return -1;
    const LONGLONG product = LONGLONG{value} * multiplier;
    if (real != nullptr)
        *real = static_cast<float>(static_cast<double>(product) / divisor);
    if (integer != nullptr) {
        // The first decimal decides: 5 or more moves the quotient away from zero.
        const LONGLONG quotient = product / divisor;
        const LONGLONG firstDecimal = std::llabs(product % divisor) * 10 / std::llabs(LONGLONG{divisor});
        const bool negative = (product < 0) != (divisor < 0);
        *integer = static_cast<LONG>(firstDecimal >= 5 ? quotient + (negative ? -1 : 1) : quotient);
    }
    return 0;
}

int hbc_DrawDataFont(OutputChannel* channel, LONG x, LONG y, DWORD key, const void* glyph)
{
    return static_cast<int>(record("hbc_DrawDataFont", channel, x, y, key, glyph));
}

// Graphics-state filter.
GraphicsStateFilter* gsf_Create(PdevState* pdev, LONG mode)
{
    if (record("gsf_Create", pdev, mode) == 0 || pdev == nullptr || mode == 0)
        return nullptr;
    auto* filter = static_cast<DoubleFilter*>(GlobalAlloc(GPTR, sizeof(DoubleFilter)));
    if (filter != nullptr) {
        filter->state.mode = mode;
        filter->channel = pdev->channel;
    }
    return reinterpret_cast<GraphicsStateFilter*>(filter);
}

void gsf_Destroy(GraphicsStateFilter* filter)
{
    record("gsf_Destroy", filter);
    if (filter != nullptr)
        GlobalFree(filter);
}

int gsf_GetState(GraphicsStateFilter* filter, GsfState* out)
{
    record("gsf_GetState", filter, out);
    if (filter == nullptr || out == nullptr)
        return -1;
    *out = filterOf(filter)->state;
    return 0;
}

LONG gsf_SwapStateMode(GraphicsStateFilter* filter, LONG mode)
{
    record("gsf_SwapStateMode", filter, mode);
    if (filter == nullptr)
        return 0;
    GsfState& state = filterOf(filter)->state;
    const LONG previous = state.mode;
    state.mode = mode;
    state.penKnown = 0;
    return previous;
}

void gsf_SetModes(GraphicsStateFilter* filter, LONG mode, LONG storing)
{
    record("gsf_SetModes", filter, mode, storing);
    if (filter != nullptr) {
        filterOf(filter)->state.mode = mode;
        filterOf(filter)->storing = storing;
    }
}

void gsf_ClearState(GraphicsStateFilter* filter)
{
    record("gsf_ClearState", filter);
}

int gsf_Reset(GraphicsStateFilter* filter)
{
    return static_cast<int>(record("gsf_Reset", filter));
}

int gsf_StartJob(GraphicsStateFilter* filter, LONG a, LONG b, LONG c, LONG d, LONG e)
{
    return static_cast<int>(record("gsf_StartJob", filter, a, b, c, d, e));
}

int gsf_EndJob(GraphicsStateFilter* filter)
{
    return static_cast<int>(record("gsf_EndJob", filter));
}

int gsf_StartPage(GraphicsStateFilter* filter, const LONG* customSize)
{
    return static_cast<int>(record("gsf_StartPage", filter, customSize != nullptr ? customSize[0] : 0,
                                   customSize != nullptr ? customSize[1] : 0));
}

int gsf_ShowPage(GraphicsStateFilter* filter)
{
    return static_cast<int>(record("gsf_ShowPage", filter));
}

int gsf_EndPage(GraphicsStateFilter* filter)
{
    return static_cast<int>(record("gsf_EndPage", filter));
}

int gsf_SetAxis(GraphicsStateFilter* filter, const float* matrix)
{
    return static_cast<int>(record("gsf_SetAxis", filter, matrix));
}

int gsf_StoreAxis(GraphicsStateFilter* filter, const float* matrix)
{
    record("gsf_StoreAxis", filter, matrix);
    if (filter == nullptr || matrix == nullptr)
        return -1;
    std::memcpy(filterOf(filter)->state.axis, matrix, sizeof(GsfState::axis));
    return 0;
}

// The decomposer's half is the recorded answer; in the recording modes the payload also goes
// into the channel, as the real filter does.
int gsf_SendJobText(GraphicsStateFilter* filter, DWORD totalSize, const JobTextBlock* block, LONG kind)
{
    int answer = static_cast<int>(record("gsf_SendJobText", filter, totalSize, block, kind));
    OutputChannel* channel = filter != nullptr ? filterOf(filter)->channel : nullptr;
    if (channel != nullptr && block != nullptr && totalSize >= kJobTextHeadSize && channel->mode >= kChnStore &&
        channel->mode <= kChnPrinterAndFile && chn_Write(channel, totalSize - kJobTextHeadSize, block->text) < 0)
        answer = -1;
    return answer;
}

int gsf_InitClip(GraphicsStateFilter* filter)
{
    return static_cast<int>(record("gsf_InitClip", filter));
}

int gsf_SetRectangleClip(GraphicsStateFilter* filter, const RECTL* r)
{
    return static_cast<int>(record("gsf_SetRectangleClip", filter, r != nullptr ? r->left : 0,
                                   r != nullptr ? r->top : 0, r != nullptr ? r->right : 0,
                                   r != nullptr ? r->bottom : 0));
}

int gsf_SetLineWidth(GraphicsStateFilter* filter, LONG width)
{
    return static_cast<int>(record("gsf_SetLineWidth", filter, width));
}

int gsf_SetLineCap(GraphicsStateFilter* filter, LONG cap)
{
    return static_cast<int>(record("gsf_SetLineCap", filter, cap));
}

int gsf_SetLineJoin(GraphicsStateFilter* filter, LONG join)
{
    return static_cast<int>(record("gsf_SetLineJoin", filter, join));
}

int gsf_SetLineType(GraphicsStateFilter* filter, LONG type, LONG offset, LONG count, const LONG* dashes)
{
    return static_cast<int>(record("gsf_SetLineType", filter, type, offset, count, dashes));
}

int gsf_SetFillMode(GraphicsStateFilter* filter, LONG mode)
{
    return static_cast<int>(record("gsf_SetFillMode", filter, mode));
}

int gsf_SetDrawMode(GraphicsStateFilter* filter, LONG mode)
{
    return static_cast<int>(record("gsf_SetDrawMode", filter, mode));
}

int gsf_SetRopMode(GraphicsStateFilter* filter, LONG kind, LONG rop)
{
    return static_cast<int>(record("gsf_SetRopMode", filter, kind, rop));
}

int gsf_SetSolidColor(GraphicsStateFilter* filter, LONG kind, LONG colourKind, const BYTE* bytes)
{
    return static_cast<int>(record("gsf_SetSolidColor", filter, kind, colourKind, bytes));
}

int gsf_SetColourPattern(GraphicsStateFilter* filter, LONG kind, DWORD colour)
{
    return static_cast<int>(record("gsf_SetColourPattern", filter, kind, colour));
}

int gsf_SetGraphicsMode(GraphicsStateFilter* filter, LONG a, LONG b)
{
    return static_cast<int>(record("gsf_SetGraphicsMode", filter, a, b));
}

int gsf_AdjustStroke(GraphicsStateFilter* filter, LONG value)
{
    return static_cast<int>(record("gsf_AdjustStroke", filter, value & 0xFF));
}

int gsf_SetPatternResolution(GraphicsStateFilter* filter, LONG kind, LONG resolution)
{
    return static_cast<int>(record("gsf_SetPatternResolution", filter, kind, resolution));
}

int gsf_MovePoint(GraphicsStateFilter* filter, LONG x, LONG y)
{
    return static_cast<int>(record("gsf_MovePoint", filter, x, y));
}

int gsf_AddLinePath(GraphicsStateFilter* filter, const POINTL* points, ULONG count)
{
    return static_cast<int>(record("gsf_AddLinePath", filter, points, count));
}

int gsf_DrawPath(GraphicsStateFilter* filter, const POINTL* points, ULONG count)
{
    return static_cast<int>(record("gsf_DrawPath", filter, points, count));
}

int gsf_DrawRectangle(GraphicsStateFilter* filter, const RECTL* r)
{
    return static_cast<int>(record("gsf_DrawRectangle", filter, r != nullptr ? r->left : 0,
                                   r != nullptr ? r->top : 0, r != nullptr ? r->right : 0,
                                   r != nullptr ? r->bottom : 0));
}

int gsf_DrawDataFont(GraphicsStateFilter* filter, const POINTL* placement, const void* glyph)
{
    return static_cast<int>(record("gsf_DrawDataFont", filter, placement, glyph));
}

int gsf_DrawImage(GraphicsStateFilter* filter, const void* header)
{
    return static_cast<int>(record("gsf_DrawImage", filter, header));
}

int gsf_SendImageData(GraphicsStateFilter* filter, const void* data, DWORD length)
{
    return static_cast<int>(record("gsf_SendImageData", filter, data, length));
}

int gsf_WriteComment(GraphicsStateFilter* filter, DWORD length, const char* text)
{
    record("gsf_WriteComment", filter, length, text);
    return 0;
}

int rec_Replay(OutputChannel* channel, DWORD blockSize, BYTE* buffer)
{
    return static_cast<int>(record("rec_Replay", channel, blockSize, buffer));
}

// Drawing bodies.
BOOL xlt_CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                  POINTL* sourcePoint)
{
    return static_cast<BOOL>(record("xlt_CopyBits", target, source, clip, xlate, targetRect, sourcePoint));
}

BOOL xlt_StretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                    POINTL* maskPoint, ULONG mode)
{
    return static_cast<BOOL>(record("xlt_StretchBlt", target, source, mask, clip, xlate, adjustment, halftoneOrigin,
                                    targetRect, sourceRect, maskPoint, mode));
}

BOOL xlt_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4)
{
    return static_cast<BOOL>(record("xlt_BitBlt", target, source, mask, clip, xlate, targetRect, sourcePoint,
                                    maskPoint, brush, brushOrigin, rop4));
}

BOOL xlt_StrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                    POINTL* brushOrigin, LINEATTRS* line, MIX mix)
{
    return static_cast<BOOL>(record("xlt_StrokePath", surface, path, clip, xform, brush, brushOrigin, line, mix));
}

BOOL xlt_FillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                  FLONG options)
{
    return static_cast<BOOL>(record("xlt_FillPath", surface, path, clip, brush, brushOrigin, mix, options));
}

BOOL xlt_StrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
                           LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG options)
{
    return static_cast<BOOL>(record("xlt_StrokeAndFillPath", surface, path, clip, xform, strokeBrush, line, fillBrush,
                                    brushOrigin, mix, options));
}

BOOL xlt_BltCore(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                 COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                 POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4)
{
    return static_cast<BOOL>(record("xlt_BltCore", target, source, mask, clip, xlate, adjustment, halftoneOrigin,
                                    targetRect, sourceRect, maskPoint, mode, brush, rop4));
}

// Image queue, clipping and brushes.
int xlt_CreateImageQueue(void** queue, void** list, const BYTE* devmode, HMODULE resourceModule)
{
    const int answer = static_cast<int>(record("xlt_CreateImageQueue", queue, list, devmode, resourceModule));
    if (queue != nullptr)
        *queue = nullptr;
    if (list != nullptr)
        *list = nullptr;
    return answer;
}

void xlt_DestroyImageQueue(void* queue, void* list)
{
    record("xlt_DestroyImageQueue", queue, list);
}

int xlt_FlushImageQueue(PdevState* pdev, LONG flag)
{
    return static_cast<int>(record("xlt_FlushImageQueue", pdev, flag));
}

void xlt_ResetPageClipCache(PdevState* pdev)
{
    record("xlt_ResetPageClipCache", pdev);
}

int xlt_ApplyClip(PdevState* pdev, CLIPOBJ* clip, const RECTL* bounds)
{
    return static_cast<int>(record("xlt_ApplyClip", pdev, clip, bounds));
}

int xlt_SelectBrush(PdevState* pdev, LONG kind, const POINTL* origin, BRUSHOBJ* brush, ROP4 rop4)
{
    return static_cast<int>(record("xlt_SelectBrush", pdev, kind, origin, brush, rop4));
}

ROP4 xlt_MixToRop4(MIX mix)
{
    return static_cast<ROP4>(record("xlt_MixToRop4", mix));
}

void xlt_MakeRect(RECTL* out, LONG left, LONG top, LONG right, LONG bottom)
{
    record("xlt_MakeRect", out, left, top, right, bottom);
    if (out != nullptr)
        *out = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

LONG xlt_IntHypot(LONG a, LONG b)
{
    return static_cast<LONG>(record("xlt_IntHypot", a, b));
}

// Image encoding and colour.
int ienc_CreateState(void** out)
{
    const int answer = static_cast<int>(record("ienc_CreateState", out));
    if (out != nullptr)
        *out = nullptr;
    return answer;
}

int ienc_CheckImageColour(PdevState* pdev, const BYTE* pixels, LONG width, LONG height, LONG bitsPerPixel,
                          const BYTE* palette)
{
    return static_cast<int>(record("ienc_CheckImageColour", pdev, pixels, width, height, bitsPerPixel, palette));
}

void ienc_FreeState(void* state)
{
    record("ienc_FreeState", state);
}

void ienc_FreeRotationBuffer(void* buffer)
{
    record("ienc_FreeRotationBuffer", buffer);
}

int clr_Create(void** slot, const BYTE* settings, HMODULE resourceModule, DddFile* model)
{
    const int answer = static_cast<int>(record("clr_Create", slot, settings, resourceModule, model));
    if (slot != nullptr)
        *slot = nullptr;
    return answer;
}

int clr_ConvertImage(void* record_, const BYTE* source, BYTE* out, LONG width, LONG height)
{
    return static_cast<int>(record("clr_ConvertImage", record_, source, out, width, height));
}

void clr_Destroy(void* colourRecord)
{
    record("clr_Destroy", colourRecord);
}

// The job-information collector: no lines yet.
int jinfo_NextPiece(PdevState* pdev, BYTE* buffer, LONG* more)
{
    const int answer = static_cast<int>(record("jinfo_NextPiece", pdev, buffer, more));
    if (more != nullptr)
        *more = 0;
    return answer < 0 ? answer : 0;
}

// The imposition's booklet sheet count and the job engine's first-pass sheets: not known yet.
int pdev_BookletSheetCount(PdevState* pdev, DWORD pages)
{
    return static_cast<int>(record("pdev_BookletSheetCount", pdev, pages));
}

int pdev_CountManualDuplexSheets(PdevState* pdev)
{
    return static_cast<int>(record("pdev_CountManualDuplexSheets", pdev));
}
