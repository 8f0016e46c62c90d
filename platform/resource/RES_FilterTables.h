// The row-filter tables of our resource library, made while compiling. Byte layouts as the
// filters read them (multi-byte fields little-endian):
// - code 104 (trapping), table 1: flags at 4 (bit 1 rich black, bit 2 the 5 x 5 window);
//   black-high, black-low, colour-low, colour-high, average minimum at 8..12; ink limit at 16;
//   rich-black limits of components 3, 2, 1 at 20..22, its black minimum at 23, its values of
//   components 3, 2, 1 at 24..26.
// - code 105 (edge enhancement): flags at 4 (bit 7 gradient test, bit 6 only beside light
//   values, bit 5 line test); per component k at 8 + 8k the line background maximum, light
//   maximum and candidate minimum, the gradient threshold in the word at 12 + 8k, the line
//   contrast at 14 + 8k; 256 four-byte entries at 40, byte 3 - k the new value of component k;
//   ink limit at 1064.
// - code 106 (digital filter): per component k the weights c0..c3 (signed 16-bit, 1/4096) at
//   4 + 8k.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace res {

constexpr size_t kTrapTableBytes = 28;
constexpr size_t kEdgeTableBytes = 1068;
constexpr size_t kDigitalTableBytes = 36;

template <size_t N>
constexpr void put32(std::array<uint8_t, N>& t, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        t[at + i] = uint8_t(v >> (8 * i));
}

// Table 104/1: a 5 x 5 window; black of 160 or more beside black of 40 or less gets the colour
// around it (from components of 96 or more, averaging those of 32 or more) under a total ink
// of 600 of 1020; solid black away from edges (224 or more, colour at most 16 each) becomes
// rich black with 64 cyan, 48 magenta and 48 yellow.
constexpr std::array<uint8_t, kTrapTableBytes> trapTable()
{
    std::array<uint8_t, kTrapTableBytes> t{};
    put32(t, 4, 0x2 | 0x4);
    t[8] = 160;
    t[9] = 40;
    t[10] = 32;
    t[11] = 96;
    t[12] = 32;
    put32(t, 16, 600);
    t[20] = t[21] = t[22] = 16;
    t[23] = 224;
    t[24] = 64; // component 3, cyan
    t[25] = 48;
    t[26] = 48;
    return t;
}

// Table 105/1 (tests on): every component alike: candidates from 32, gradients from 384 where
// the window holds a value below 64, lines of 96 more than a background of 32 or less; an edge
// or line pixel v darkens to min(255, v + v / 4); ink limit 800.
// Table 105/2 (identity): every test off, entries v -> v, ink limit 1020.
constexpr std::array<uint8_t, kEdgeTableBytes> edgeTable(bool testsOn)
{
    std::array<uint8_t, kEdgeTableBytes> t{};
    put32(t, 4, testsOn ? 0x80 | 0x40 | 0x20 : 0);
    for (size_t k = 0; k < 4; ++k) {
        t[8 + 8 * k] = 32;
        t[9 + 8 * k] = 64;
        t[10 + 8 * k] = 32;
        put32(t, 12 + 8 * k, 384);
        t[14 + 8 * k] = 96;
    }
    for (int32_t v = 0; v < 256; ++v) {
        const int32_t darker = v + v / 4;
        const uint8_t value = uint8_t(testsOn ? (darker > 255 ? 255 : darker) : v);
        for (size_t k = 0; k < 4; ++k)
            t[40 + 4 * size_t(v) + k] = value;
    }
    put32(t, 1064, testsOn ? 800 : 1020);
    return t;
}

// Table 106/0 (identity): c0 = 4096. Table 106/1: a mild sharpening, c0 = 5120, c1 = -512
// (the weights sum to 4096, so flat areas keep their value).
constexpr std::array<uint8_t, kDigitalTableBytes> digitalTable(int16_t c0, int16_t c1)
{
    std::array<uint8_t, kDigitalTableBytes> t{};
    for (size_t k = 0; k < 4; ++k) {
        t[4 + 8 * k] = uint8_t(uint16_t(c0));
        t[5 + 8 * k] = uint8_t(uint16_t(c0) >> 8);
        t[6 + 8 * k] = uint8_t(uint16_t(c1));
        t[7 + 8 * k] = uint8_t(uint16_t(c1) >> 8);
    }
    return t;
}

}  // namespace res
