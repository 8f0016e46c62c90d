/*
 * Supplies the small matrix and colour formulas from which the table builders derive their data.
 * CST_AdaptationMatrix chains inversion and products into one XYZ-to-linear-sRGB matrix for a
 * given white, and CST_NearWhiteCorners takes a fixed-point matrix such as CST_SourceMatrix makes.
 * Nothing is kept between calls.
 */
#include "CST_ColourMath.h"

#include "CST_FixedTables.h"

namespace {

// The D65 target of the adaptation and the adaptation primaries (columns are the
// chromaticities of three primaries, z = 1 - x - y in single precision).
constexpr float kD65[3] = {0.9504f, 1.0f, 1.0889f};
constexpr float kPrimaryX[3] = {0.7465f, -5.9428f, 0.1748f};
constexpr float kPrimaryY[3] = {0.2535f, 6.914f, 0.0044f};

// Inverse of the Lab companding function: a cube above the knee, a straight line below it, so t =
// 16/116 gives 0.
float labInverse(float t)
{
    return t > 0.206893f ? t * t * t : (t - 16.0f / 116.0f) / 7.787f;
}

}  // namespace

bool CST_Invert3(const CstMat3& p, CstMat3& q)
{
    const float det = p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                      p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) + p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
    if (det == 0.0f)
        return false;
    // All nine cofactors are taken before q is written, so p and q may be the same matrix.
    const CstMat3 cofactors = {
        {p[1][1] * p[2][2] - p[1][2] * p[2][1], p[0][2] * p[2][1] - p[0][1] * p[2][2], p[0][1] * p[1][2] - p[0][2] * p[1][1]},
        {p[1][2] * p[2][0] - p[1][0] * p[2][2], p[0][0] * p[2][2] - p[0][2] * p[2][0], p[0][2] * p[1][0] - p[0][0] * p[1][2]},
        {p[1][0] * p[2][1] - p[1][1] * p[2][0], p[0][1] * p[2][0] - p[0][0] * p[2][1], p[0][0] * p[1][1] - p[0][1] * p[1][0]},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            q[r][c] = cofactors[r][c] / det;
    return true;
}

void CST_Multiply3(const CstMat3& a, const CstMat3& b, CstMat3& out)
{
    // The product is gathered in m so that out may be a or b.
    CstMat3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float v = a[r][0] * b[0][c];
            v += a[r][1] * b[1][c];
            v += a[r][2] * b[2][c];
            m[r][c] = v;
        }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = m[r][c];
}

void CST_AdaptationMatrix(const float white[3], CstMat3& a)
{
    CstMat3 p;
    for (int c = 0; c < 3; ++c) {
        p[0][c] = kPrimaryX[c];
        p[1][c] = kPrimaryY[c];
        p[2][c] = 1.0f - kPrimaryX[c] - kPrimaryY[c];
    }
    CstMat3 q;
    (void)CST_Invert3(p, q);  // the primaries are independent
    // The three components must not add up to 0, as the chromaticities are quotients by this sum.
    const float sumW = white[0] + white[1] + white[2];
    const float xw = white[0] / sumW;
    const float yw = white[1] / sumW;
    const float sum65 = kD65[0] + kD65[1] + kD65[2];
    const float x65 = kD65[0] / sum65;
    const float y65 = kD65[1] / sum65;
    float g[3];
    for (int r = 0; r < 3; ++r) {
        auto response = [&](float x, float y) { return (q[r][0] - q[r][2]) * x + (q[r][1] - q[r][2]) * y + q[r][2]; };
        // The factor yw / y65 turns chromaticity responses into responses at Y = 1. A white equal
        // to D65 gives three gains of 1, which leaves plain XYZ to linear sRGB.
        g[r] = response(x65, y65) / response(xw, yw) * yw / y65;
    }
    CstMat3 pg;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            pg[r][c] = p[r][c] * g[c];
    CstMat3 pgq;
    CST_Multiply3(pg, q, pgq);
    CST_Multiply3(CST_XyzToSrgb, pgq, a);
}

void CST_LabToXyz(float lightness, float a, float b, const float white[3], float xyz[3])
{
    // Both branches meet at lightness 8: the cube of 24/116 and 8/903.29 are each about 0.00886.
    const bool upper = lightness >= 8.0f;
    const float ky = upper ? (lightness + 16.0f) / 116.0f : 7.787f * (lightness / 903.29f) + 16.0f / 116.0f;
    xyz[0] = white[0] * labInverse(ky + a / 500.0f);
    xyz[1] = white[1] * (upper ? ky * ky * ky : lightness / 903.29f);
    xyz[2] = white[2] * labInverse(ky - b / 200.0f);
}

void CST_SourceMatrix(const float (*q)[3], int32_t (*matrix)[3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float v = CST_XyzToSrgb[r][0] * q[0][c];
            v += CST_XyzToSrgb[r][1] * q[1][c];
            v += CST_XyzToSrgb[r][2] * q[2][c];
            matrix[r][c] = static_cast<int32_t>(v * 65536.0f);
        }
}

void CST_NearWhiteCorners(const int32_t (*matrix)[3], int32_t (*corners)[3])
{
    for (int corner = 0; corner < 8; ++corner)
        for (int r = 0; r < 3; ++r) {
            if (corner == 7) {
                corners[corner][r] = CST_NEAR_WHITE_HIGH;  // white stays white
                continue;
            }
            // Each bit of corner sends one channel's coefficient to the high or the low sum:
            // corner 5 takes red and blue at 0xFFFF and green at 0xEFFF.
            int64_t low = 0, high = 0;
            for (int c = 0; c < 3; ++c)
                ((corner >> c) & 1 ? high : low) += matrix[r][c] >> 2;
            // Coefficients without their low two bits have 14 fraction bits, hence the shift: 1.0
            // is 16384, and 16384 x 0xEFFF >> 14 is 0xEFFF again.
            corners[corner][r] = static_cast<int32_t>((low * CST_NEAR_WHITE_LOW + high * CST_NEAR_WHITE_HIGH) >> 14);
        }
}
