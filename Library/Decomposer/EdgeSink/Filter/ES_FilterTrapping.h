// The first-generation trapping filter (filter type 9): on RGB pages of four-byte pixels, up to
// two pixels either side of a boundary between two colours get slightly changed colours so that
// the areas overlap. Rows leave three rows after they came, every run turned into image pixels.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_ComponentSpec.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"

struct HB_HostContext;

inline constexpr EsComponentSpec ES_TRAP_SPEC = {7, ES_FORMAT_RUNS, 3, 0, 0, 0, 1, 1};
constexpr int32_t ES_TRAP_ROWS = 4;

// One pixel of the histories: the tag in the top byte, the colour key (c1 c2 c3 in memory
// order) below it, whatever the page's byte order.
using EsTrapPixel = uint32_t;

struct ES_TrapFilter {
    EsEncoder ops;
    EsEncoder* next;
    EsComponentSpec spec;
    HB_HostContext* context;
    EsLinePool* pool; // a reference of its own
    int32_t inputFormat;
    EsPixelFormat format1;
    EsPixelFormat format2;
    int32_t selected; // 1, 0, or ES_NO_PLANE_SELECTED
    const EsPixelFormat* selectedFormat;
    EsPixelFormat pageFormat;
    int32_t width;
    int32_t height;
    uint8_t thresholds[3];
    int32_t tagByte;    // 0 (extra byte first) or 3 (extra byte last)
    int32_t colourByte; // 1 or 0
    int32_t inImage;
    int32_t processed; // rows scanned on this page
    EsTrapPixel* histories; // both histories of the page, null between pages
    EsTrapPixel* rowsA[ES_TRAP_ROWS]; // rows as they came, [3] the newest
    EsTrapPixel* rowsB[ES_TRAP_ROWS]; // the same rows trapped
    uint8_t trapS[3]; // for the pixel's own side
    uint8_t trapR[3]; // for the neighbour's side
    EsLineNode* queue[ES_TRAP_ROWS - 1]; // rows not handed on yet, oldest first
    int32_t queued;
    int32_t received;
    int32_t mono; // the page passes through
};

// Null, after a report (line 359), for any input but line nodes; null when memory runs out.
[[nodiscard]] EsEncoder* ES_CreateTrapFilter(int32_t parameter, int32_t inputFormat, int32_t planeBits1,
                                             const EsPixelFormat* format1, int32_t planeBits2,
                                             const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                                             HB_HostContext* context);
void ES_SetTrapOps(EsEncoder* filter);
