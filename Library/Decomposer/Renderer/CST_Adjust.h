// Brightness, contrast and saturation, for colours and for gray values.
#pragma once
#include <cstdint>

#include "CST_ColorBlock.h"
#include "CST_Span.h"

// Fills the record; values outside -100..100 are clamped in the settings.
void CST_BuildAdjust(CstAdjustMatrix* adjust, CstAdjustSettings* settings);

// Colour bytes 0 blue, 1 green, 2 red, in place.
void CST_AdjustColor(const CstAdjustMatrix* adjust, uint8_t* colour);
[[nodiscard]] uint8_t CST_AdjustGray(const CstAdjustMatrix* adjust, uint8_t value);

// Source channels 0..2 into destination channels 0..2.
void CST_AdjustSpan(const CstAdjustMatrix* adjust, const CstSpan* source, const CstSpan* destination);
// Destination channel 0 in place.
void CST_AdjustGraySpan(const CstAdjustMatrix* adjust, const CstSpan* span);
