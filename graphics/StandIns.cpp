// STAND-IN FILE. Every function here stands in for a part of the graphics library that is not
// built yet and is deleted by the issue that builds it (docs/architecture.md lists them).
#include "StandIns.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "LastError.h"
#include "Memory.h"
#include "chn_Channel.h"
#include "pdev_Entry.h"
#include "pdev_Job.h"
#include "pdev_JobSettings.h"
#include "hbb_Calls.h"
#include "pdev_Pdev.h"

namespace {

std::mutex standInMutex;
std::vector<StandInCall> calls;
std::map<std::string, intptr_t> answers;

// Defaults: drawing bodies succeed, clips and brushes are applied, everything else answers 0.
intptr_t defaultAnswer(const std::string& operation)
{
    if (operation.rfind("xlt_", 0) == 0 && operation != "xlt_FlushImageQueue" && operation != "xlt_CreateImageQueue" &&
        operation != "xlt_MixToRop4" && operation != "xlt_IntHypot")
        return TRUE;
    if (operation == "gsf_Create")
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

int answerOf(intptr_t recorded, int decomposerResult)
{
    return recorded != 0 ? static_cast<int>(recorded) : (decomposerResult != 0 ? -1 : 0);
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

// The channel whose decomposer the filter draws on, while the bridge has one initialised; else
// the double records alone.
OutputChannel* bridged(GraphicsStateFilter* filter)
{
    OutputChannel* channel = filter != nullptr ? filterOf(filter)->channel : nullptr;
    const DecomposerSession* s = channel != nullptr ? channel->session : nullptr;
    return s != nullptr && s->table != nullptr && s->handle != nullptr ? channel : nullptr;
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

// Page data of the jobs the direct road does not carry yet is refused: several pages per sheet,
// held or stored sides, fax devices.
int pdev_RefuseIndirectJob(PdevState* pdev)
{
    const JobSettings& job = pdev->job;
    const bool refused = pdev->layout.pagesPerSheet > 1 || job.pagesPerSheet > 1 || job.colourMode == 0 ||
                         job.hostReplay || job.booklet || job.poster || job.formFileMode || pdev->fax.device != 0;
    return static_cast<int>(record("pdev_RefuseIndirectJob", pdev)) != 0 || refused ? -1 : 0;
}

// Documents, escapes, device fonts, text and brushes.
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

// The glyph emitter.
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
    const intptr_t recorded = record("gsf_StartJob", filter, a, b, c, d, e);
    OutputChannel* channel = bridged(filter);
    if (channel == nullptr)
        return static_cast<int>(recorded);
    // The packed job byte carries the decomposer's job mode in its top two bits.
    const auto packed = static_cast<uint16_t>((c | b << 4 | a << 6) & 0xFF);
    return answerOf(recorded, hbb_StartJob(channel, static_cast<WORD>((packed >> 6) & 3), static_cast<WORD>(d),
                                           static_cast<WORD>(e)));
}

int gsf_EndJob(GraphicsStateFilter* filter)
{
    const intptr_t recorded = record("gsf_EndJob", filter);
    OutputChannel* channel = bridged(filter);
    return channel == nullptr ? static_cast<int>(recorded) : answerOf(recorded, hbb_EndJob(channel));
}

int gsf_StartPage(GraphicsStateFilter* filter, const LONG* customSize)
{
    const intptr_t recorded = record("gsf_StartPage", filter, customSize != nullptr ? customSize[0] : 0,
                                     customSize != nullptr ? customSize[1] : 0);
    OutputChannel* channel = bridged(filter);
    if (channel == nullptr)
        return static_cast<int>(recorded);
    DecomposerSession* session = channel->session;
    HB_PageDescriptor descriptor = session->pageDescriptor;
    return answerOf(recorded, hbb_StartPage(channel, &descriptor, session->spoolBlock, &session->pageParameter));
}

int gsf_ShowPage(GraphicsStateFilter* filter)
{
    const intptr_t recorded = record("gsf_ShowPage", filter);
    OutputChannel* channel = bridged(filter);
    return channel == nullptr ? static_cast<int>(recorded) : answerOf(recorded, hbb_ShowPage(channel));
}

int gsf_EndPage(GraphicsStateFilter* filter)
{
    const intptr_t recorded = record("gsf_EndPage", filter);
    OutputChannel* channel = bridged(filter);
    return channel == nullptr ? static_cast<int>(recorded) : answerOf(recorded, hbb_EndPage(channel));
}

int gsf_SetAxis(GraphicsStateFilter* filter, const float* matrix)
{
    const intptr_t recorded = record("gsf_SetAxis", filter, matrix);
    if (filter != nullptr && matrix != nullptr)
        std::memcpy(filterOf(filter)->state.axis, matrix, sizeof(GsfState::axis));
    OutputChannel* channel = bridged(filter);
    if (channel == nullptr || matrix == nullptr)
        return static_cast<int>(recorded);
    return answerOf(recorded, hbb_SetAxis(channel, matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]));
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
    if (bridged(filter) != nullptr && answer == 0 && block != nullptr &&
        (channel->mode == kChnPrinter || channel->mode == kChnPrinterAndFile))
        answer = hbb_SendJobText(channel, block, kind) != 0 ? -1 : 0;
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
    const intptr_t recorded = record("gsf_SetDrawMode", filter, mode);
    OutputChannel* channel = bridged(filter);
    return channel == nullptr ? static_cast<int>(recorded)
                              : answerOf(recorded, hbb_SetDrawMode(channel, static_cast<WORD>(mode)));
}

int gsf_SetRopMode(GraphicsStateFilter* filter, LONG kind, LONG rop)
{
    return static_cast<int>(record("gsf_SetRopMode", filter, kind, rop));
}

int gsf_SetSolidColor(GraphicsStateFilter* filter, LONG kind, LONG colourKind, const BYTE* bytes)
{
    const intptr_t recorded = record("gsf_SetSolidColor", filter, kind, colourKind, bytes);
    OutputChannel* channel = bridged(filter);
    if (channel == nullptr || bytes == nullptr)
        return static_cast<int>(recorded);
    const DWORD colour = colourKind == 3 ? bytes[0] : DWORD{bytes[0]} << 16 | DWORD{bytes[1]} << 8 | bytes[2];
    return answerOf(recorded, hbb_SetSolidColor(channel, static_cast<WORD>(kind), static_cast<WORD>(colourKind), colour));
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
    const intptr_t recorded = record("gsf_DrawRectangle", filter, r != nullptr ? r->left : 0,
                                     r != nullptr ? r->top : 0, r != nullptr ? r->right : 0,
                                     r != nullptr ? r->bottom : 0);
    OutputChannel* channel = bridged(filter);
    if (channel == nullptr || r == nullptr)
        return static_cast<int>(recorded);
    return answerOf(recorded, hbb_DrawRectangle(channel, static_cast<float>(r->left), static_cast<float>(r->top),
                                                static_cast<float>(r->right), static_cast<float>(r->bottom)));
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

// Drawing bodies: a PDEV's drawing begins its page first; a PATCOPY blit with a solid brush
// fills its target rectangle (draw mode 2, fill).
namespace {

constexpr ROP4 kPatCopy = 0xF0F0;

// TRUE to go on drawing: no PDEV behind the surface (the double answers alone) or its page
// began.
bool beginDrawing(SURFOBJ* surface)
{
    auto* pdev = surface != nullptr ? static_cast<PdevState*>(surface->dhpdev) : nullptr;
    if (!pdev_IsValid(pdev))
        return true;
    // A document that cannot go on draws nothing more.
    return (pdev->ddiFlags & kDdiError) == 0 && pdev_BeginDrawing(pdev) == 0;
}

BOOL drawn(intptr_t answer, SURFOBJ* surface)
{
    return answer != FALSE && beginDrawing(surface) ? static_cast<BOOL>(answer) : FALSE;
}

BOOL fillRectangle(SURFOBJ* target, const RECTL* rect, const BRUSHOBJ* brush)
{
    auto* pdev = target != nullptr ? static_cast<PdevState*>(target->dhpdev) : nullptr;
    if (!pdev_IsValid(pdev) || rect == nullptr || brush == nullptr || brush->iSolidColor == 0xFFFFFFFFu)
        return TRUE;
    const ULONG c = brush->iSolidColor;
    const ULONG luminance = ((c & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + ((c >> 16) & 0xFF) * 11) / 100;
    const BYTE ink = static_cast<BYTE>(255 - luminance); // an amount of black
    GraphicsStateFilter* filter = pdev->drawing.filter;
    return gsf_SetDrawMode(filter, 2) == 0 && gsf_SetSolidColor(filter, 2, 3, &ink) == 0 &&
                   gsf_DrawRectangle(filter, rect) == 0
               ? TRUE
               : FALSE;
}

}

BOOL xlt_CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                  POINTL* sourcePoint)
{
    return drawn(record("xlt_CopyBits", target, source, clip, xlate, targetRect, sourcePoint), target);
}

BOOL xlt_StretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                    POINTL* maskPoint, ULONG mode)
{
    return drawn(record("xlt_StretchBlt", target, source, mask, clip, xlate, adjustment, halftoneOrigin, targetRect,
                        sourceRect, maskPoint, mode),
                 target);
}

BOOL xlt_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4)
{
    const BOOL answer = drawn(record("xlt_BitBlt", target, source, mask, clip, xlate, targetRect, sourcePoint,
                                     maskPoint, brush, brushOrigin, rop4),
                              target);
    if (answer == FALSE || rop4 != kPatCopy)
        return answer;
    return fillRectangle(target, targetRect, brush);
}

BOOL xlt_StrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                    POINTL* brushOrigin, LINEATTRS* line, MIX mix)
{
    return drawn(record("xlt_StrokePath", surface, path, clip, xform, brush, brushOrigin, line, mix), surface);
}

BOOL xlt_FillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                  FLONG options)
{
    return drawn(record("xlt_FillPath", surface, path, clip, brush, brushOrigin, mix, options), surface);
}

BOOL xlt_StrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
                           LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG options)
{
    return drawn(record("xlt_StrokeAndFillPath", surface, path, clip, xform, strokeBrush, line, fillBrush,
                        brushOrigin, mix, options),
                 surface);
}

BOOL xlt_BltCore(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                 COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                 POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4)
{
    return drawn(record("xlt_BltCore", target, source, mask, clip, xlate, adjustment, halftoneOrigin, targetRect,
                        sourceRect, maskPoint, mode, brush, rop4),
                 target);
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
    if (buffer != nullptr)
        GlobalFree(buffer);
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
