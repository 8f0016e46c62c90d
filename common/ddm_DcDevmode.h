// The DEVMODE the document events hand the graphics library at CreateDC and ResetDC: the whole
// 5552-byte buffer with dmDriverExtra 5356, followed by a 24-byte trailer of paper margins and
// two device words.
#pragma once
#include <cstddef>

#include "WinTypes.h"

struct DdmContext;

constexpr DWORD kDdmDcDevmodeSize = 5576;
constexpr WORD kDdmDcDriverExtra = 5356;
constexpr WORD kDdmDcTrailerSize = 24;

// Paper code (dmPaperSize), paper id and the margins left, right, top, bottom in tenths of a
// millimetre; filled only when item 387 is set.
struct DdmPaperMargins {
    WORD paperCode;
    WORD paperId;
    WORD left;
    WORD right;
    WORD top;
    WORD bottom;
};

struct DdmDcTrailer {
    WORD size; // 24
    DdmPaperMargins margins;
    WORD unused;
    DWORD deviceOptionsEnabled;
    DWORD colourModeEnforced;
};
static_assert(sizeof(DdmPaperMargins) == 12 && sizeof(DdmDcTrailer) == kDdmDcTrailerSize);
static_assert(offsetof(DdmDcTrailer, margins) == 2 && offsetof(DdmDcTrailer, deviceOptionsEnabled) == 16 &&
              offsetof(DdmDcTrailer, colourModeEnforced) == 20);

// The buffer's 5552 bytes with dmSize 220 and dmDriverExtra 5356, then the trailer (its size word
// set to 24), into out (5576 bytes).
void ddm_MakeDcDevmode(const BYTE* devmode, const DdmDcTrailer* trailer, BYTE* out);
// The model's defaults as a DC DEVMODE; a null trailer gives a zero one. 1, or 0 when the
// defaults cannot be built.
[[nodiscard]] int ddm_BuildDcDevmode(DdmContext* context, LPCWSTR printerName, const DdmDcTrailer* trailer, BYTE* out);
