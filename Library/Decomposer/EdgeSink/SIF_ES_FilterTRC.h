// The tone reproduction curve filter (0x3003): scales every component byte v of a row to
// v x p / 100, rounded, p being the filter parameter.
#pragma once
#include <cstdint>

#include "SIF_RowFilter.h"

struct SIF_TrcFilter {
    SifRowFilter row; // parameter: the percentage
    uint8_t scaled[256]; // v -> the scaled byte, made at creation
};

// Null when the input format is not one the descriptor takes (reported) or memory runs out.
[[nodiscard]] EsEncoder* SIF_CreateTrcFilter(int32_t percentage, int32_t inputFormat, int32_t planeBits1,
                                             const EsPixelFormat* format1, int32_t planeBits2,
                                             const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                                             HB_HostContext* context);
void SIF_SetTrcOps(EsEncoder* filter);

// One byte scaled by p percent: the product in single precision, widened, plus 0.5 and cut,
// held to 0..255 for percentages outside 0..100.
uint8_t SIF_TrcScale(uint8_t v, int32_t percentage);
