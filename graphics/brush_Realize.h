// The realised brush: what DrvRealizeBrush builds in the block the engine gives
// (BRUSHOBJ_pvAllocRbrush) and the brush selection reads. The pattern's rows follow the 40-byte
// head top-down, each padded to 4 bytes; the colour table follows the rows.
#pragma once
#include <cstddef>

#include "DdiFont.h"

struct RealizedBrush {
    LONG width;
    LONG height;
    ULONG format; // BMF_1BPP, BMF_4BPP, BMF_8BPP, or BMF_24BPP for 16-, 24- and 32-bit patterns
    ULONG flags;  // the pattern's bitmap flags with BMF_TOPDOWN
    ULONG colourCount;
    ULONG colourTableAt; // from the start of the record
    ULONG hatch;         // 6 and above: a pattern brush
    BYTE reserved[12];
    BYTE bits[1];
};
static_assert(offsetof(RealizedBrush, bits) == 40);

constexpr DWORD kRealizedBrushHead = offsetof(RealizedBrush, bits);
constexpr ULONG kFirstPatternHatch = 6;

// The bytes of one stored row of a pattern of this format and width; 0 for a format not kept.
ULONG brush_RowBytes(ULONG format, LONG width);
