// The first-generation diffusion filter (filter type 6): every component plane of a row becomes
// a plane of one bit per pixel by error diffusion with fixed weights (1/2 left; 1/4, 1/8, 1/16,
// 1/16 from the row above).
#pragma once
#include <cstdint>

#include "EdgeSink/ES_ComponentSpec.h"
#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"

struct HB_HostContext;

inline constexpr EsComponentSpec ES_DIFFUSION_SPEC = {7, ES_FORMAT_PLANAR, 0, 2, 1, 3, 1, 1};
constexpr int32_t ES_DIFFUSION_PLANES = 4;

struct ES_DiffusionFilter {
    EsEncoder ops;
    EsEncoder* next;
    EsComponentSpec spec;
    HB_HostContext* context;
    EsLinePool* pool; // a reference of its own
    int32_t inputFormat;
    EsPixelFormat format1;
    EsPixelFormat format2;
    int32_t* errors[ES_DIFFUSION_PLANES]; // two rows each, with zero guards around the row
    int32_t selected; // 1, 0, or ES_NO_PLANE_SELECTED
    const EsPixelFormat* selectedFormat;
    int32_t width;
    int32_t height;
    int32_t rows;
    int32_t* previous[ES_DIFFUSION_PLANES];
    int32_t* current[ES_DIFFUSION_PLANES];
};

// Null when the pool has more than four bytes per pixel, the input format is not taken or
// memory runs out; no message.
[[nodiscard]] EsEncoder* ES_CreateDiffusionFilter(int32_t parameter, int32_t inputFormat, int32_t planeBits1,
                                                  const EsPixelFormat* format1, int32_t planeBits2,
                                                  const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                                                  HB_HostContext* context);
void ES_SetDiffusionOps(EsEncoder* filter);

// One plane of width 8-bit values into packed bits, most significant first. previous and current
// are the error rows: previous[-1..width+2] and current[-1] read as zero, current[0..width-1] is
// written.
void ES_DiffusePlane(const uint8_t* in, uint8_t* out, int32_t width, const int32_t* previous, int32_t* current);
