// The compile-time tables against the standard library's pow, computed here at run time.
#include <gtest/gtest.h>

#include <cmath>

#include "Renderer/CST_FixedTables.h"

// Inputs 0 to 255 map to 0 to 65535. For gamma 1.0 that is exactly i * 257, since 65535 / 255 =
// 257, so that row is also checked without pow.
TEST(CstFixedTablesTest, GammaCurvesAreTheNearestIntegersOfThePowerLaw)
{
    const double gammas[5] = {1.0, 1.4, 1.8, 2.2, 2.6};
    for (int g = 0; g < 5; ++g)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(CST_GammaCurves[g][i], std::lround(65535.0 * std::pow(i / 255.0, gammas[g])))
                << "gamma " << gammas[g] << " entry " << i;
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(CST_GammaCurves[0][i], i * 257);
}

// Entries are 1/4095 apart, so entries 0 to 12 fall on the straight part of the curve and the rest
// on the power part. Entry 12 comes to 9.65 and is stored as 10.
TEST(CstFixedTablesTest, EncodingTableFollowsTheSrgbTransferFunction)
{
    for (int i = 0; i < 4096; ++i) {
        double x = i / 4095.0;
        double f = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
        ASSERT_EQ(CST_SrgbEncode[i], std::lround(255.0 * f)) << "entry " << i;
    }
    EXPECT_EQ(CST_SrgbEncode[0], 0);
    EXPECT_EQ(CST_SrgbEncode[4095], 255);
}
