#include "CST_InputMatch.h"

#include <algorithm>

#include "CST_FixedTables.h"

namespace {

// RGB to XYZ of the source primaries, columns red, green, blue.
constexpr float kPrimaries5000[3][3] = {
    {0.4333f, 0.3961f, 0.1349f}, {0.2178f, 0.7125f, 0.0697f}, {0.0147f, 0.0911f, 0.7236f}};
constexpr float kPrimaries6500[3][3] = {
    {0.4124f, 0.3576f, 0.1805f}, {0.2126f, 0.7152f, 0.0722f}, {0.0193f, 0.1192f, 0.9505f}};
constexpr float kPrimaries9300[3][3] = {
    {0.3918f, 0.3208f, 0.2368f}, {0.2074f, 0.7177f, 0.0749f}, {0.0249f, 0.1534f, 1.2275f}};

constexpr int32_t kLowCorner = 0xEFFF;
constexpr int32_t kHighCorner = 0xFFFF;
constexpr uint16_t kNearWhiteStart = 0xF000;

int gammaIndex(int32_t* gammaCode)
{
    switch (*gammaCode) {
    case 0:
    case 10:
        return 0;
    case 14:
        return 1;
    case 18:
        return 2;
    case 22:
        return 3;
    case 26:
        return 4;
    default:
        *gammaCode = 10;
        return 0;
    }
}

const float (*primariesFor(int32_t* whitePoint, bool* nearWhite))[3]
{
    *nearWhite = *whitePoint == 5000 || *whitePoint == 9300;
    if (*whitePoint == 5000)
        return kPrimaries5000;
    if (*whitePoint == 9300)
        return kPrimaries9300;
    if (*whitePoint != 0 && *whitePoint != 6500)
        *whitePoint = 6500;
    return kPrimaries6500;
}

inline int32_t clamp12(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 4095));
}

// Linear red, green, blue (16 bits) to 12-bit results, through the corners near white or the matrix.
inline void matchLinear(const CstInputMatch* m, uint32_t vR, uint32_t vG, uint32_t vB, int32_t out[3])
{
    if (m->nearWhite && vR >= kNearWhiteStart && vG >= kNearWhiteStart && vB >= kNearWhiteStart) {
        // Tetrahedral interpolation in the near-white cube; axes 0 red, 1 green, 2 blue.
        int32_t f[3] = {static_cast<int32_t>(vR & 0xFFF), static_cast<int32_t>(vG & 0xFFF),
                        static_cast<int32_t>(vB & 0xFFF)};
        int a, b, c;
        CST_OrderAxes(f, &a, &b, &c);
        int k1 = 1 << a;
        int k2 = k1 | (1 << b);
        for (int r = 0; r < 3; ++r) {
            int64_t sum = static_cast<int64_t>(4096 - f[a]) * m->corners[0][r] +
                          static_cast<int64_t>(f[a] - f[b]) * m->corners[k1][r] +
                          static_cast<int64_t>(f[b] - f[c]) * m->corners[k2][r] +
                          static_cast<int64_t>(f[c]) * m->corners[7][r];
            out[r] = clamp12(sum >> 16);
        }
        return;
    }
    CST_MatrixTo12Bits(m->matrix, vR, vG, vB, out);
}

inline void matchPixel(const CstInputMatch* m, uint8_t blue, uint8_t green, uint8_t red, uint8_t out[3])
{
    int32_t result[3];
    matchLinear(m, m->curves[2][red], m->curves[1][green], m->curves[0][blue], result);
    CST_EncodeSrgb(result, out);
}

}  // namespace

void CST_BuildInputMatch(CstInputMatch* match, CstSourceSettings* source)
{
    bool nearWhite = false;
    const float(*q)[3] = primariesFor(&source->whitePoint, &nearWhite);
    const auto& curve = CST_GammaCurves[gammaIndex(&source->gammaCode)];
    for (int k = 0; k < 3; ++k)
        std::copy(curve.begin(), curve.end(), match->curves[k]);

    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float v = CST_XyzToSrgb[r][0] * q[0][c];
            v += CST_XyzToSrgb[r][1] * q[1][c];
            v += CST_XyzToSrgb[r][2] * q[2][c];
            match->matrix[r][c] = static_cast<int32_t>(v * 65536.0f);
        }
        match->matrix[r][3] = 0;
    }
    match->unused = 0;
    match->nearWhite = nearWhite ? 1 : 0;

    for (int corner = 0; corner < 8; ++corner) {
        for (int r = 0; r < 3; ++r) {
            if (!nearWhite) {
                match->corners[corner][r] = 0;
                continue;
            }
            if (corner == 7) {
                match->corners[corner][r] = kHighCorner;  // white stays white
                continue;
            }
            int64_t low = 0, high = 0;
            for (int c = 0; c < 3; ++c)
                ((corner >> c) & 1 ? high : low) += match->matrix[r][c] >> 2;
            match->corners[corner][r] = static_cast<int32_t>((low * kLowCorner + high * kHighCorner) >> 14);
        }
    }
}

void CST_MatchColor(const CstInputMatch* match, uint8_t* colour)
{
    matchPixel(match, colour[0], colour[1], colour[2], colour);
}

void CST_MatchSpan(const CstInputMatch* match, const CstSpan* source, const CstSpan* destination)
{
    CST_ForEachRgb(source, destination, [match](uint8_t blue, uint8_t green, uint8_t red, uint8_t* out) {
        matchPixel(match, blue, green, red, out);
    });
}
