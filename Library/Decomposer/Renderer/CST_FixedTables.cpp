/*
 * Computes the gamma and sRGB encoding tables at compile time and holds the fixed colour matrices.
 * A logarithm and an exponential series combine into the power function that the two table makers
 * call, so the running program only reads finished arrays.
 */
#include "CST_FixedTables.h"

#include <array>

namespace {

// The tables are made while compiling, so the math is our own: the standard library's pow is
// not usable in constant expressions. Both series run far past double precision.
constexpr double kLn2 = 0.69314718055994530942;

// Halving or doubling brings x to about 0.707 to 1.414, where the series in z converges fast; the
// steps return as multiples of ln 2. For x = 8 the exponent is 3 and the sum 0. x must be above 0,
// or the doubling loop would not end.
constexpr double constLog(double x)
{
    int exponent = 0;
    while (x >= 2.0) {
        x /= 2.0;
        ++exponent;
    }
    while (x < 1.0) {
        x *= 2.0;
        --exponent;
    }
    if (x > 1.4142135623730951) {
        x /= 2.0;
        ++exponent;
    }
    double z = (x - 1.0) / (x + 1.0);
    double z2 = z * z;
    double term = z;
    double sum = 0.0;
    for (int k = 1; k < 61; k += 2) {
        sum += term / k;
        term *= z2;
    }
    return 2.0 * sum + exponent * kLn2;
}

constexpr double constExp(double y)
{
    // k is the nearest whole number of ln 2 in y, which keeps r within half of ln 2; the loops
    // below then scale by 2 to the power k.
    int k = static_cast<int>(y / kLn2 + (y < 0 ? -0.5 : 0.5));
    double r = y - k * kLn2;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n < 30; ++n) {
        term *= r / n;
        sum += term;
    }
    for (; k > 0; --k)
        sum *= 2.0;
    for (; k < 0; ++k)
        sum /= 2.0;
    return sum;
}

constexpr double constPow(double x, double y)
{
    // Zero is answered here because constLog cannot take it; this makes entry 0 of each gamma
    // curve 0.
    return x <= 0.0 ? 0.0 : constExp(y * constLog(x));
}

constexpr int nearest(double v)
{
    return static_cast<int>(v + 0.5);
}

constexpr std::array<std::array<uint16_t, 256>, 5> makeGammaCurves()
{
    constexpr double gammas[5] = {1.0, 1.4, 1.8, 2.2, 2.6};
    std::array<std::array<uint16_t, 256>, 5> curves{};
    for (int g = 0; g < 5; ++g)
        for (int i = 0; i < 256; ++i)
            curves[g][i] = static_cast<uint16_t>(nearest(65535.0 * constPow(i / 255.0, gammas[g])));
    return curves;
}

constexpr std::array<uint8_t, 4096> makeSrgbEncode()
{
    std::array<uint8_t, 4096> table{};
    for (int i = 0; i < 4096; ++i) {
        double x = i / 4095.0;
        // Entry 12 is the last on the straight part: 12.92 x 12 / 4095 x 255 is 9.65, stored as
        // 10.
        double f = x <= 0.0031308 ? 12.92 * x : 1.055 * constPow(x, 1.0 / 2.4) - 0.055;
        table[i] = static_cast<uint8_t>(nearest(255.0 * f));
    }
    return table;
}

}  // namespace

const float CST_XyzToSrgb[3][3] = {
    {3.2410f, -1.5374f, -0.4986f},
    {-0.9692f, 1.8760f, 0.0416f},
    {0.0556f, -0.2040f, 1.0570f},
};

const float CST_Primaries5000[3][3] = {
    {0.4333f, 0.3961f, 0.1349f}, {0.2178f, 0.7125f, 0.0697f}, {0.0147f, 0.0911f, 0.7236f}};
const float CST_Primaries6500[3][3] = {
    {0.4124f, 0.3576f, 0.1805f}, {0.2126f, 0.7152f, 0.0722f}, {0.0193f, 0.1192f, 0.9505f}};
const float CST_Primaries9300[3][3] = {
    {0.3918f, 0.3208f, 0.2368f}, {0.2074f, 0.7177f, 0.0749f}, {0.0249f, 0.1534f, 1.2275f}};

// The extern declarations in the header give these two arrays external linkage; a constexpr object
// without one would be local to this unit.
constexpr std::array<std::array<uint16_t, 256>, 5> CST_GammaCurves = makeGammaCurves();
constexpr std::array<uint8_t, 4096> CST_SrgbEncode = makeSrgbEncode();

int CST_GammaCurveIndex(int32_t toneType)
{
    switch (toneType) {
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
        return -1;
    }
}
