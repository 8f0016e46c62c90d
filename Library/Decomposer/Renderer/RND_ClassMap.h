// The class map of a pixel-mode row: two bits a pixel, sixteen pixels a 32-bit word, pixel 0
// of a word in its top two bits. Runs of a pixel-mode row follow its class changes.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"

// Every pixel of the first width pixels (and the rest of their last word) becomes class 3.
void RND_ClassMap_Clear(uint32_t* map, int32_t width);
// Pixels x0..x1 take class c (nothing when x1 < x0).
void RND_ClassMap_Fill(uint32_t* map, int32_t x0, int32_t x1, uint32_t c);
// Pixels x0..x1 have their class XORed with c.
void RND_ClassMap_Toggle(uint32_t* map, int32_t x0, int32_t x1, uint32_t c);
uint32_t RND_ClassMap_At(const uint32_t* map, int32_t x);
// One image run (class | 0x80) for every stretch of equal class over 0..width - 1, each
// pointing at pixels + x0 x bytesPerPixel. Returns the number of runs.
int32_t RND_ClassMap_Runs(const uint32_t* map, int32_t width, EsRun* runs, uint8_t* pixels, int32_t bytesPerPixel);
