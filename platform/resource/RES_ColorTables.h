// The colour tables of our resource library, made from short formulas while compiling.
//
// Curves (code 103): curve(s)[i] = i - s i (255 - i) / 25500 in integers, a parabola below the
// diagonal that lightens mid tones by up to s / 4 % of full scale to offset the dot gain of
// toner; 0 stays 0 and 255 stays 255 for every s, so white stays inkless and full ink full.
// - table 4000: the output curves of black, yellow, magenta, cyan with s = 10, 16, 16, 16;
// - table 4500: gray curve 0, the identity (s = 0);
// - table 4501: gray curve 1, s = 20 (the graphics library selects it when smoothing is on).
//
// Grid (code 101, table 0): 8 bytes "ZGRID" + 0, 17, 1; identity input curves; at grid point
// (g0, g1, g2) the inputs blue, green, red are min(255, 16 g); yellow, magenta and cyan are their
// complements, black takes n * n / 255 of the gray part n = min(c, m, y) (none for light grays,
// all of it for black), and the three colours give up what black took.
#pragma once
#include <array>
#include <cstdint>

namespace res {

constexpr uint8_t dotGainCurve(int strength, int i)
{
    return static_cast<uint8_t>(i - strength * i * (255 - i) / 25500);
}

constexpr std::array<uint8_t, 256> grayCurve(int strength)
{
    std::array<uint8_t, 256> curve{};
    for (int i = 0; i < 256; ++i)
        curve[i] = dotGainCurve(strength, i);
    return curve;
}

constexpr int kOutputStrength[4] = {10, 16, 16, 16};  // black, yellow, magenta, cyan

constexpr std::array<uint8_t, 1024> outputCurves()
{
    std::array<uint8_t, 1024> curves{};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            curves[256 * k + i] = dotGainCurve(kOutputStrength[k], i);
    return curves;
}

constexpr int kGridPoints = 17;
constexpr int kGridInputCurves = 8;
constexpr int kGridEntries = 776;
constexpr int kGridTableSize = kGridEntries + 4 * kGridPoints * kGridPoints * kGridPoints;
static_assert(kGridTableSize == 20428);

// The four inks (black, yellow, magenta, cyan) of input blue, green, red.
constexpr std::array<uint8_t, 4> gridInks(int blue, int green, int red)
{
    const int y = 255 - blue, m = 255 - green, c = 255 - red;
    const int n = c < m ? (c < y ? c : y) : (m < y ? m : y);
    const int k = (n * n + 127) / 255;
    return {static_cast<uint8_t>(k), static_cast<uint8_t>(y - k), static_cast<uint8_t>(m - k),
            static_cast<uint8_t>(c - k)};
}

constexpr std::array<uint8_t, kGridTableSize> gridTable()
{
    std::array<uint8_t, kGridTableSize> table{};
    const uint8_t head[8] = {'Z', 'G', 'R', 'I', 'D', 0, kGridPoints, 1};
    for (int i = 0; i < 8; ++i)
        table[i] = head[i];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            table[kGridInputCurves + 256 * c + i] = static_cast<uint8_t>(i);
    for (int g0 = 0; g0 < kGridPoints; ++g0)
        for (int g1 = 0; g1 < kGridPoints; ++g1)
            for (int g2 = 0; g2 < kGridPoints; ++g2) {
                auto at = [](int g) { return g * 16 < 255 ? g * 16 : 255; };
                const std::array<uint8_t, 4> inks = gridInks(at(g0), at(g1), at(g2));
                // A little-endian word with black in its top byte.
                const int entry = kGridEntries + 4 * ((g0 * kGridPoints + g1) * kGridPoints + g2);
                for (int j = 0; j < 4; ++j)
                    table[entry + 3 - j] = inks[j];
            }
    return table;
}

}  // namespace res
