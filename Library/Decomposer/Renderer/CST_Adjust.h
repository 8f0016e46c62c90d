// Brightness, contrast and saturation, for colours and for gray values.
#pragma once
#include <cstdint>

#include "CST_ColorBlock.h"
#include "CST_Span.h"

// Contrast factor d = 1 + contrast x 0.003 and offset brightness x 0.5 + (1 - d) x 255 of values
// already in -100..100, in single precision as the tables were made.
void CST_ContrastAndOffset(int brightness, int contrast, float* factor, float* offset);
// 16.16 of a table value, truncated.
inline int32_t CST_Fixed16(float v)
{
    return static_cast<int32_t>(v * 65536.0f);
}
// A gray value through a 16.16 gain (two bits dropped) and the integer part of a 16.16 offset.
inline uint8_t CST_GrayStep(int32_t gain, int32_t offset, uint8_t v)
{
    const int64_t scaled = (static_cast<int64_t>(v) * 257 * (gain >> 2)) >> 22;
    const int64_t sum = scaled + (offset >> 16);
    return static_cast<uint8_t>(sum < 0 ? 0 : sum > 255 ? 255 : sum);
}

// Fills the record; values outside -100..100 are clamped in the settings.
void CST_BuildAdjust(CstAdjustMatrix* adjust, CstAdjustSettings* settings);

// Colour bytes 0 blue, 1 green, 2 red, in place.
void CST_AdjustColor(const CstAdjustMatrix* adjust, uint8_t* colour);
[[nodiscard]] uint8_t CST_AdjustGray(const CstAdjustMatrix* adjust, uint8_t value);

// Source channels 0..2 into destination channels 0..2.
void CST_AdjustSpan(const CstAdjustMatrix* adjust, const CstSpan* source, const CstSpan* destination);
// Destination channel 0 in place.
void CST_AdjustGraySpan(const CstAdjustMatrix* adjust, const CstSpan* span);
