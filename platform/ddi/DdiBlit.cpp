/*
 * Records drawing calls instead of performing them. Each Eng function packs its arguments into one
 * DdiBlitRecord and passes it to note, which appends it and returns the answer set for that kind
 * of call, TRUE at first. The list and the answers share blitMutex.
 */
#include "DdiBlit.h"

#include <mutex>

namespace {

std::mutex blitMutex;
// Indexed by the number of the DdiBlitCall, so another kind of call needs another slot.
BOOL answers[3] = {TRUE, TRUE, TRUE};

std::vector<DdiBlitRecord>& calls()
{
    static std::vector<DdiBlitRecord> list;
    return list;
}

// Copies the value, so the record does not depend on the caller's storage; null becomes a zero
// value and looks the same as a real one.
template <typename T>
T valueOf(const T* p)
{
    return p != nullptr ? *p : T{};
}

BOOL note(const DdiBlitRecord& record)
{
    std::lock_guard<std::mutex> guard(blitMutex);
    calls().push_back(record);
    return answers[static_cast<int>(record.call)];
}

}

extern "C" BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                          RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                          POINTL* brushOrigin, ROP4 rop4)
{
    return note({DdiBlitCall::BitBlt, target, source, mask, clip, xlate, brush, valueOf(targetRect), RECTL{},
                 valueOf(sourcePoint), valueOf(maskPoint), valueOf(brushOrigin), 0, rop4, 0});
}

extern "C" BOOL EngStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                 COLORADJUSTMENT*, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                                 POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4)
{
    // The unnamed colour adjustment is not recorded, and the halftone origin takes the position
    // EngBitBlt uses for the brush origin.
    return note({DdiBlitCall::StretchBltROP, target, source, mask, clip, xlate, brush, valueOf(targetRect),
                 valueOf(sourceRect), POINTL{}, valueOf(maskPoint), valueOf(halftoneOrigin), mode, rop4, 0});
}

extern "C" BOOL EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG colour)
{
    return note({DdiBlitCall::EraseSurface, surface, nullptr, nullptr, nullptr, nullptr, nullptr, valueOf(rect),
                  RECTL{}, POINTL{}, POINTL{}, POINTL{}, 0, 0, colour});
}

std::vector<DdiBlitRecord> DDI_BlitCalls()
{
    std::lock_guard<std::mutex> guard(blitMutex);
    return calls();
}

void DDI_ClearBlitCalls()
{
    std::lock_guard<std::mutex> guard(blitMutex);
    // Answers set by DDI_SetBlitAnswer stay in force.
    calls().clear();
}

void DDI_SetBlitAnswer(DdiBlitCall call, BOOL answer)
{
    std::lock_guard<std::mutex> guard(blitMutex);
    answers[static_cast<int>(call)] = answer;
}
