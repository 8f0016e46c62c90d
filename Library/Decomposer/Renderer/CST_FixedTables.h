// Constant data shared by input matching and the ICC source profiles: the XYZ-to-linear-sRGB
// matrix, the five source gamma curves and the 12-bit-to-8-bit sRGB encoding table.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// Rows red, green, blue.
extern const float CST_XyzToSrgb[3][3];

// Gamma 1.0, 1.4, 1.8, 2.2, 2.6: entry i is the nearest integer to 65535 (i / 255)^gamma.
extern const std::array<std::array<uint16_t, 256>, 5> CST_GammaCurves;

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

// 12-bit linear red, green, blue to sRGB bytes in blue, green, red order.
inline void CST_EncodeSrgb(const int32_t* linear, uint8_t* out)
{
    out[2] = CST_SrgbEncode[linear[0]];
    out[1] = CST_SrgbEncode[linear[1]];
    out[0] = CST_SrgbEncode[linear[2]];
}
