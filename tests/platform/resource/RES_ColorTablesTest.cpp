// The colour tables of our resource library keep white inkless and full ink full.
#include <gtest/gtest.h>

#include "RES_ColorTables.h"

namespace {

constexpr auto kOutputCurves = res::outputCurves();
constexpr auto kGrid = res::gridTable();

void expectEndsKeptAndRising(const uint8_t* curve, const char* name)
{
    EXPECT_EQ(curve[0], 0) << name;
    EXPECT_EQ(curve[255], 255) << name;
    for (int i = 1; i < 256; ++i)
        ASSERT_LE(curve[i - 1], curve[i]) << name << " at " << i;
}

}  // namespace

TEST(ResColorTablesTest, CurvesKeepTheirEndsAndNeverFall)
{
    const char* names[4] = {"black", "yellow", "magenta", "cyan"};
    for (int k = 0; k < 4; ++k)
        expectEndsKeptAndRising(&kOutputCurves[256 * k], names[k]);
    const auto identity = res::grayCurve(0);
    const auto lighter = res::grayCurve(20);
    expectEndsKeptAndRising(identity.data(), "gray 0");
    expectEndsKeptAndRising(lighter.data(), "gray 1");
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(identity[i], i);
    // 128 - 20 * 128 * 127 / 25500 = 128 - 12.7: worked by hand.
    EXPECT_EQ(lighter[128], 116);
    EXPECT_EQ(kOutputCurves[128], 122);  // black: 128 - 6.4
}

TEST(ResColorTablesTest, GridCornersAreInklessWhiteAndFullBlack)
{
    // Entry words are little-endian, black in the top byte: bytes cyan, magenta, yellow, black.
    const uint8_t* first = &kGrid[res::kGridEntries];
    const uint8_t* last = &kGrid[res::kGridEntries + 4 * (17 * 17 * 17 - 1)];
    EXPECT_EQ(first[3], 255);
    EXPECT_EQ(first[0] | first[1] | first[2], 0);
    EXPECT_EQ(last[0] | last[1] | last[2] | last[3], 0);
    // Pure red at (0, 0, 255): no black, full yellow and magenta, no cyan.
    const uint8_t* red = &kGrid[res::kGridEntries + 4 * 16];
    EXPECT_EQ(red[3], 0);
    EXPECT_EQ(red[2], 255);
    EXPECT_EQ(red[1], 255);
    EXPECT_EQ(red[0], 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(kGrid[res::kGridInputCurves + i], i);
}
