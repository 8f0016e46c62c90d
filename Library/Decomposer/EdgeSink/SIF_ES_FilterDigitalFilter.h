// The digital filter (0x3004): a symmetric seven-tap horizontal filter over every component of
// a row, with the host's coefficients for pixels of colour class 2 and for all others.
#pragma once
#include <cstdint>

#include "SIF_RowFilter.h"

constexpr int32_t SIF_DIGITAL_SETS = 2; // set 0: classes 0, 1 and 3; set 1: class 2
constexpr int32_t SIF_DIGITAL_COMPONENTS = 4;

// Weights in units of 1/4096: c[0] the pixel itself, c[d] each neighbour at distance d.
struct SifDigitalWeights {
    int32_t c[4];
};

struct SIF_DigitalFilter {
    SifRowFilter row; // parameter: table of set 0 in the bits above 8, of set 1 the signed low byte
    SifDigitalWeights weights[SIF_DIGITAL_SETS][SIF_DIGITAL_COMPONENTS];
    uint8_t* rowBuffer; // width x b bytes, the class map (width bytes) behind it; in the page block
    uint8_t* classMap;
};

// Null when the input format is not one the descriptor takes (reported), when the parameter
// names a table number no table can have, or when memory runs out.
[[nodiscard]] EsEncoder* SIF_CreateDigitalFilter(int32_t parameter, int32_t inputFormat, int32_t planeBits1,
                                                 const EsPixelFormat* format1, int32_t planeBits2,
                                                 const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                                                 HB_HostContext* context);
void SIF_SetDigitalFilterOps(EsEncoder* filter);

// The table numbers of the two sets.
inline int32_t SIF_DigitalTable(int32_t parameter, int32_t set)
{
    return set == 0 ? parameter >> 8 : int32_t(int8_t(uint8_t(parameter & 0xFF)));
}

// One component of a row (values every stride bytes from in) filtered into out, sums from
// the values before filtering; set[x] picks the weights of pixel x.
void SIF_DigitalFilterComponent(const uint8_t* in, uint8_t* out, int32_t stride, int32_t width,
                                const uint8_t* set, const SifDigitalWeights* weights0,
                                const SifDigitalWeights* weights1);
