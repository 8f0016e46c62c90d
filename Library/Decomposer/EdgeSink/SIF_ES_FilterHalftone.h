// The halftone filter: screens rows of 8-bit components into rows of one bit per pixel against
// the host's threshold screen (one plane for monochrome, four for colour) and hands them on as
// plane buffers.
#pragma once
#include <cstdint>

#include "ES_ComponentSpec.h"
#include "ES_LinePool.h"
#include "ES_Stage.h"
#include "SIF_HalftoneFill.h"

struct HB_HostContext;
struct HB_Session;

// Its descriptor under printer filter id 0x3005 and first-generation filter type 0x1000.
inline constexpr EsComponentSpec SIF_HALFTONE_SPEC = {ES_FORMAT_RUNS, ES_FORMAT_INTERLEAVED, 0, 1, 0, 0, 1, 1};
constexpr int32_t SIF_HALFTONE_PLANES = 4;

struct SIF_HalftoneFilter {
    EsEncoder ops;
    EsEncoder* next;
    EsComponentSpec spec;
    int32_t screenNumber;
    HB_HostContext* context;
    EsLinePool* pool; // a reference of its own
    int32_t inputFormat;
    EsPixelFormat format1;
    EsPixelFormat format2;
    int32_t selected; // 1, 0, or ES_NO_PLANE_SELECTED
    const EsPixelFormat* selectedFormat;
    int32_t width;
    int32_t height;
    SifScreen screens[SIF_HALFTONE_PLANES];
    int32_t rowCounter;
    HB_Session* session;
};

// Null when the input format is not one the descriptor takes (reported) or memory runs out.
[[nodiscard]] EsEncoder* SIF_CreateHalftoneFilter(int32_t screenNumber, int32_t inputFormat, int32_t planeBits1,
                                                  const EsPixelFormat* format1, int32_t planeBits2,
                                                  const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                                                  HB_HostContext* context);
void SIF_SetHalftoneOps(EsEncoder* filter);
