// The class map of a pixel-mode row: two bits a pixel, sixteen pixels a 32-bit word, pixel 0
// of a word in its top two bits. Runs of a pixel-mode row follow its class changes.
#pragma once
#include <algorithm>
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

// Pixels x0 .. x0 + n - 1 where hit(i) holds for pixel x0 + i have their class XORed with c
// (toggle) or set to c, a map word at a time: no call and no branch per pixel, whatever the
// stretches of hits.
template <class Hit>
void RND_ClassMap_ChangeWhere(uint32_t* map, int32_t x0, int32_t n, uint32_t c, bool toggle, Hit hit)
{
    const uint32_t word = (c & 3) * 0x55555555u;
    auto change = [&](uint32_t& w, uint32_t slots) { w = toggle ? w ^ (word & slots) : (w & ~slots) | (word & slots); };
    for (int32_t i = 0; i < n;) {
        const int32_t first = (x0 + i) % 16;
        uint32_t& w = map[(x0 + i) / 16];
        if (first == 0 && n - i >= 16) {
            uint32_t slots = 0;
            for (int32_t k = 0; k < 16; ++k)
                slots |= (hit(i + k) ? 3u : 0u) << (30 - 2 * k);
            change(w, slots);
            i += 16;
            continue;
        }
        const int32_t count = std::min(16 - first, n - i);
        uint32_t slots = 0;
        for (int32_t k = 0; k < count; ++k)
            slots |= (hit(i + k) ? 3u : 0u) << (30 - 2 * (first + k));
        change(w, slots);
        i += count;
    }
}
