// The first-generation separation-to-contone filter (filter type 5): the planes of a row are
// interleaved into one row of packed pixels, of one byte or one bit per component.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_ComponentSpec.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"

struct HB_HostContext;

inline constexpr EsComponentSpec ES_SEP2CONTONE_SPEC = {ES_FORMAT_PLANAR, ES_FORMAT_INTERLEAVED, 0, 0, 0, 0, 1, 1};

struct ES_Sep2ContoneFilter {
    EsEncoder ops;
    EsEncoder* next;
    EsComponentSpec spec;
    HB_HostContext* context;
    EsLinePool* pool; // a reference of its own
    int32_t inputFormat;
    int32_t planeBits1;
    EsPixelFormat format1;
    int32_t planeBits2;
    EsPixelFormat format2;
    int32_t selected; // 1, 0, or ES_NO_PLANE_SELECTED
    int32_t selectedPlaneBits;
    const EsPixelFormat* selectedFormat;
    int32_t width;
    int32_t height;
    int32_t rows;
};

// Null, after a report, when the input format is not planar; null when memory runs out.
[[nodiscard]] EsEncoder* ES_CreateSep2ContoneFilter(int32_t parameter, int32_t inputFormat, int32_t planeBits1,
                                                    const EsPixelFormat* format1, int32_t planeBits2,
                                                    const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                                                    HB_HostContext* context);
void ES_SetSep2ContoneOps(EsEncoder* filter);
