// The engine's own bit-block transfers, which the driver hands back what it does not draw itself:
// a host playing the engine records each call with its arguments and answers what a test scripts
// (TRUE unless told).
#pragma once
#include <cstdint>
#include <vector>

#include "DdiFont.h"
#include "DdiTypes.h"

extern "C" {
BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
               POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
BOOL EngStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                      POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4);
// Fills the rectangle of the surface with the colour index.
BOOL EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG colour);
}

enum class DdiBlitCall : uint8_t { BitBlt, StretchBltROP, EraseSurface };

// One call as the engine received it: the pointers as they came, the rectangles and the ROP4 by
// value (an absent rectangle reads all zero).
struct DdiBlitRecord {
    DdiBlitCall call;
    SURFOBJ* target;
    SURFOBJ* source;
    SURFOBJ* mask;
    CLIPOBJ* clip;
    XLATEOBJ* xlate;
    BRUSHOBJ* brush;
    RECTL targetRect;
    RECTL sourceRect;
    POINTL sourcePoint;
    POINTL maskPoint;
    POINTL brushOrigin;
    ULONG mode;   // StretchBltROP: the stretch mode
    ROP4 rop4;
    ULONG colour; // EraseSurface
};

std::vector<DdiBlitRecord> DDI_BlitCalls();
void DDI_ClearBlitCalls();
// What the next calls of that kind answer (TRUE by default).
void DDI_SetBlitAnswer(DdiBlitCall call, BOOL answer);
