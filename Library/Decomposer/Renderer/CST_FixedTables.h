// Constant data shared by input matching and the ICC source profiles: the XYZ-to-linear-sRGB
// matrix, the five source gamma curves and the 12-bit-to-8-bit sRGB encoding table.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "CST_Span.h"

// Rows red, green, blue.
extern const float CST_XyzToSrgb[3][3];

// RGB to XYZ of the built-in source primaries by white point (rows X, Y, Z; columns red, green,
// blue). 5000 and 9300 keep white white through the near-white corners.
extern const float CST_Primaries5000[3][3];
extern const float CST_Primaries6500[3][3];
extern const float CST_Primaries9300[3][3];

// The near-white cube's corners: (R, G, B) at 0xEFFF or 0xFFFF, corner k having red high with
// bit 0, green with bit 1, blue with bit 2.
constexpr int32_t CST_NEAR_WHITE_LOW = 0xEFFF;
constexpr int32_t CST_NEAR_WHITE_HIGH = 0xFFFF;
constexpr uint16_t CST_NEAR_WHITE_START = 0xF000;

// Gamma 1.0, 1.4, 1.8, 2.2, 2.6: entry i is the nearest integer to 65535 (i / 255)^gamma.
extern const std::array<std::array<uint16_t, 256>, 5> CST_GammaCurves;
// The curve of a tone type (10, 14, 18, 22, 26: gamma type / 10), or -1 for any other type.
int CST_GammaCurveIndex(int32_t toneType);

// Entry i is the nearest integer to 255 f(i / 4095), f the sRGB transfer function.
extern const std::array<uint8_t, 4096> CST_SrgbEncode;

// 16-bit linear red, green, blue through a 16.16 matrix (rows red, green, blue) to 12-bit
// linear results; two bits of each coefficient are dropped first.
template <size_t Columns>
inline void CST_MatrixTo12Bits(const int32_t (*matrix)[Columns], uint32_t red, uint32_t green, uint32_t blue,
                               int32_t* out)
{
    for (int r = 0; r < 3; ++r) {
        int64_t sum = static_cast<int64_t>(matrix[r][0] >> 2) * red + static_cast<int64_t>(matrix[r][1] >> 2) * green +
                      static_cast<int64_t>(matrix[r][2] >> 2) * blue;
        out[r] = static_cast<int32_t>(std::clamp<int64_t>(sum >> 18, 0, 4095));
    }
}

// Linear red, green, blue (16 bits) inside the near-white cube (all three at least 0xF000) to
// 12 bits, interpolating between its corners.
inline void CST_NearWhiteTo12Bits(const int32_t (*corners)[3], uint32_t vR, uint32_t vG, uint32_t vB, int32_t* out)
{
    const int32_t f[3] = {static_cast<int32_t>(vR & 0xFFF), static_cast<int32_t>(vG & 0xFFF),
                          static_cast<int32_t>(vB & 0xFFF)};
    int a, b, c;
    CST_OrderAxes(f, &a, &b, &c);
    const int k1 = 1 << a;
    const int k2 = k1 | (1 << b);
    for (int r = 0; r < 3; ++r) {
        const int64_t sum = static_cast<int64_t>(4096 - f[a]) * corners[0][r] +
                            static_cast<int64_t>(f[a] - f[b]) * corners[k1][r] +
                            static_cast<int64_t>(f[b] - f[c]) * corners[k2][r] + static_cast<int64_t>(f[c]) * corners[7][r];
        out[r] = static_cast<int32_t>(std::clamp<int64_t>(sum >> 16, 0, 4095));
    }
}

// Linear red, green, blue (16 bits) through a 17-point grid of linear values (index
// r * 289 + g * 17 + b) to 12 bits: tetrahedral interpolation with 12-bit fractions.
inline void CST_GridTo12Bits(const uint16_t (*grid)[3], uint32_t vR, uint32_t vG, uint32_t vB, int32_t* out)
{
    const int32_t f[3] = {static_cast<int32_t>(vR & 0xFFF), static_cast<int32_t>(vG & 0xFFF),
                          static_cast<int32_t>(vB & 0xFFF)};
    constexpr int32_t kStep[3] = {289, 17, 1};
    int a, b, c;
    CST_OrderAxes(f, &a, &b, &c);
    const int32_t i0 = static_cast<int32_t>(vR >> 12) * 289 + static_cast<int32_t>(vG >> 12) * 17 +
                       static_cast<int32_t>(vB >> 12);
    const uint16_t* k0 = grid[i0];
    const uint16_t* k1 = grid[i0 + kStep[a]];
    const uint16_t* k2 = grid[i0 + kStep[a] + kStep[b]];
    const uint16_t* k3 = grid[i0 + 289 + 17 + 1];
    for (int r = 0; r < 3; ++r) {
        const int32_t sum = (4096 - f[a]) * k0[r] + (f[a] - f[b]) * k1[r] + (f[b] - f[c]) * k2[r] + f[c] * k3[r];
        out[r] = std::min(sum >> 16, 4095);
    }
}

// 12-bit linear red, green, blue to sRGB bytes in blue, green, red order.
inline void CST_EncodeSrgb(const int32_t* linear, uint8_t* out)
{
    out[2] = CST_SrgbEncode[linear[0]];
    out[1] = CST_SrgbEncode[linear[1]];
    out[0] = CST_SrgbEncode[linear[2]];
}
