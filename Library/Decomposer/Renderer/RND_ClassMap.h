// The class map of a pixel-mode row: two bits a pixel, sixteen pixels a 32-bit word, pixel 0
// of a word in its top two bits. Runs of a pixel-mode row follow its class changes.
#pragma once
#include <algorithm>
#include <array>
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

// The map slots of eight pixels with their hit bits (bit k: pixel k), pixel 0 in the top two
// of sixteen bits.
inline constexpr std::array<uint16_t, 256> kRndClassSlots8 = [] {
    std::array<uint16_t, 256> slots{};
    for (uint32_t bits = 0; bits < 256; ++bits)
        for (uint32_t k = 0; k < 8; ++k)
            if ((bits >> k & 1) != 0)
                slots[bits] = static_cast<uint16_t>(slots[bits] | 3u << (14 - 2 * k));
    return slots;
}();

// The slots of a map word's sixteen pixels with their hit bits (bit k: pixel k of the word).
inline uint32_t RND_ClassMap_SlotsOf(uint32_t hits)
{
    return uint32_t{kRndClassSlots8[hits & 0xFF]} << 16 | kRndClassSlots8[(hits >> 8) & 0xFF];
}

// Pixels x0 .. x0 + n - 1 (x0 >= 0) where hit(i) holds for pixel x0 + i have their class XORed
// with c (toggle) or set to c. A whole map word takes hits16(i), the hit bits of pixels
// x0 + i .. x0 + i + 15 (bit k: pixel x0 + i + k), and no branch a pixel; a word where nothing
// hits is left as it is.
template <class Hit, class Hits16>
void RND_ClassMap_ChangeWhere(uint32_t* map, int32_t x0, int32_t n, uint32_t c, bool toggle, Hit hit, Hits16 hits16)
{
    const uint32_t word = (c & 3) * 0x55555555u;
    auto change = [&](uint32_t& w, uint32_t slots) { w = toggle ? w ^ (word & slots) : (w & ~slots) | (word & slots); };
    auto partial = [&](int32_t i, int32_t count) {
        const int32_t first = (x0 + i) % 16;
        uint32_t slots = 0;
        for (int32_t k = 0; k < count; ++k)
            slots |= (hit(i + k) ? 3u : 0u) << (30 - 2 * (first + k));
        change(map[(x0 + i) / 16], slots);
    };
    int32_t i = 0;
    if (x0 % 16 != 0 && n > 0) {
        i = std::min(16 - x0 % 16, n);
        partial(0, i);
    }
    for (; n - i >= 16; i += 16) {
        const uint32_t bits = hits16(i);
        if (bits != 0)
            change(map[(x0 + i) / 16], RND_ClassMap_SlotsOf(bits));
    }
    if (i < n)
        partial(i, n - i);
}
