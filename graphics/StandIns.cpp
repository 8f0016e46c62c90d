// STAND-IN FILE. Every function here stands in for a part of the graphics library that is not
// built yet and is deleted by the issue that builds it (docs/architecture.md lists them).
#include "StandIns.h"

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
        operation != "xlt_MixToRop4")
        return TRUE;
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

// Page data of the jobs the direct road does not carry yet is refused: held or stored sides, fax
// devices.
int pdev_RefuseIndirectJob(PdevState* pdev)
{
    const bool refused = pdev->fax.device != 0;
    return static_cast<int>(record("pdev_RefuseIndirectJob", pdev)) != 0 || refused ? -1 : 0;
}

// Fax destinations: recorded, nothing kept.
int fax_PrepareDestinations(PdevState* pdev, DWORD length, const BYTE* block)
{
    return static_cast<int>(record("fax_PrepareDestinations", pdev, length, block));
}

// Drawing bodies: a PDEV's drawing begins its page first; a PATCOPY blit fills its target
// rectangle with its brush (draw mode 2, fill).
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

// The brush as the brushes select it, then the rectangle.
BOOL fillRectangle(SURFOBJ* target, const RECTL* rect, BRUSHOBJ* brush, POINTL* origin)
{
    auto* pdev = target != nullptr ? static_cast<PdevState*>(target->dhpdev) : nullptr;
    if (!pdev_IsValid(pdev) || rect == nullptr || brush == nullptr)
        return TRUE;
    GraphicsStateFilter* filter = pdev->drawing.filter;
    const ROP4 rop4 = kPatCopy;
    return xlt_SelectBrush(pdev, 2, origin, brush, &rop4) == 1 && gsf_SetDrawMode(filter, 2) == 0 &&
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
    return fillRectangle(target, targetRect, brush, brushOrigin);
}

BOOL xlt_BltCore(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                 COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                 POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4)
{
    return drawn(record("xlt_BltCore", target, source, mask, clip, xlate, adjustment, halftoneOrigin, targetRect,
                        sourceRect, maskPoint, mode, brush, rop4),
                 target);
}

// The image queue.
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

