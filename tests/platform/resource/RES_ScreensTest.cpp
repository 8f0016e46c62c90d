#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RES_Screens.h"

namespace {

struct Screen {
    int32_t width = 0, height = 0, shift = 0;
    std::vector<uint8_t> thresholds;
};

constexpr auto kClustered = res::clusteredScreen();
constexpr auto kDispersed = res::dispersedScreen();

Screen read(int32_t n)
{
    const uint8_t* t = n == 0 ? kClustered.data() : kDispersed.data();
    const size_t size = n == 0 ? kClustered.size() : kDispersed.size();
    Screen s;
    s.width = t[0] | t[1] << 8;
    s.height = t[2] | t[3] << 8;
    s.shift = t[4] | t[5] << 8;
    s.thresholds.assign(t + res::kScreenHeaderBytes, t + size);
    return s;
}

}

TEST(ScreensTest, TablesHaveTheirHeadersAndWTimesHThresholds)
{
    struct Case {
        int32_t n, width, height;
    } cases[] = {{0, 32, 32}, {1, 16, 16}};
    for (const Case& c : cases) {
        const Screen s = read(c.n);
        EXPECT_EQ(s.width, c.width) << c.n;
        EXPECT_EQ(s.height, c.height) << c.n;
        EXPECT_EQ(s.shift, 0) << c.n;
        EXPECT_EQ(s.thresholds.size(), size_t(c.width * c.height)) << c.n;
    }
}

// No threshold is 0, so white (ink 0) never prints, and none is above 255, so full ink prints
// everywhere. In between the share of printing pixels follows the ink value: value v prints
// where threshold <= v, that is rank < ceil(v * N / 255), within one step of v * N / 255.
TEST(ScreensTest, ThresholdsSpreadEvenlyOverOneTo255)
{
    for (int32_t n = 0; n < 2; ++n) {
        const Screen s = read(n);
        const auto [low, high] = std::minmax_element(s.thresholds.begin(), s.thresholds.end());
        EXPECT_EQ(*low, 1) << n;
        EXPECT_EQ(*high, 255) << n;
        const double cells = double(s.thresholds.size());
        for (int32_t v = 0; v <= 255; ++v) {
            const auto printing = std::count_if(s.thresholds.begin(), s.thresholds.end(), [&](uint8_t t) { return t <= v; });
            EXPECT_NEAR(double(printing), v * cells / 255.0, cells / 255.0 + 1) << "screen " << n << " ink " << v;
        }
    }
}

// The clustered screen grows its dots from the centres of its 8 x 8 cells, cell after cell in
// Bayer order: the centre pixels of the first cell take the lowest thresholds.
TEST(ScreensTest, TheClusteredScreenGrowsDotsFromCellCentres)
{
    const Screen s = read(0);
    auto at = [&](int32_t x, int32_t y) { return s.thresholds[size_t(y * 32 + x)]; };
    EXPECT_EQ(at(3, 3), 1);
    EXPECT_LT(at(3, 3), at(0, 0));
    EXPECT_LT(at(4, 4), at(7, 7));
    for (int32_t cy = 0; cy < 4; ++cy)
        for (int32_t cx = 0; cx < 4; ++cx)
            EXPECT_LT(at(8 * cx + 3, 8 * cy + 4), at(8 * cx, 8 * cy)) << "cell " << cx << ", " << cy;
}

TEST(ScreensTest, BayerOrderIsTheRecursiveDispersedMatrix)
{
    const int32_t four[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(res::bayer(x, y, 4), four[y][x]) << x << ", " << y;
    const Screen s = read(1);
    EXPECT_EQ(s.thresholds[0], 1);
    EXPECT_EQ(s.thresholds[1 * 16 + 1], 1 + res::bayer(1, 1, 16) * 255 / 256);
}
