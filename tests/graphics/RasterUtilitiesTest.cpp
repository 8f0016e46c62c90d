// The raster utilities of the colour front end.
#include <gtest/gtest.h>

#include <vector>

#include "util_Gray.h"
#include "util_Raster.h"

// Every RGB triple against the formula; equal bytes give their common value.
TEST(RasterUtilitiesTest, GreyOfEveryTripleFollowsTheFormula)
{
    // One red value fills a 256 by 256 image, green by row and blue by column, so 256 conversions
    // cover every triple without one huge buffer.
    std::vector<BYTE> rgb(256 * 256 * 3);
    std::vector<BYTE> grey(256 * 256);
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                BYTE* p = &rgb[3 * (g * 256 + b)];
                p[0] = BYTE(r);
                p[1] = BYTE(g);
                p[2] = BYTE(b);
            }
        ASSERT_EQ(util_RgbToGray(rgb.data(), grey.data(), 256, 256), 0);
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                // The weights 85, 86 and 85 add up to 256, so the shift divides by their sum: pure
                // red gives 255 * 85 = 21675, and 21675 >> 8 = 84. For equal bytes the sum is 256
                // * r, which shifts back to exactly r.
                const int expected = r == g && g == b ? r : ((r + b) * 85 + g * 86) >> 8;
                ASSERT_EQ(grey[g * 256 + b], expected) << r << "," << g << "," << b;
            }
    }
}

TEST(RasterUtilitiesTest, KeepWhiteAndInvertWorkOnWholeRowsInPlaceToo)
{
    // Two rows of three pixels.
    const std::vector<BYTE> source = {255, 255, 255, 255, 255, 254, 0, 0, 0, 255, 255, 255, 1, 255, 255, 255, 255, 255};
    // The fill of 7 is neither black nor white, so a byte the call leaves unwritten fails the
    // comparison.
    std::vector<BYTE> out(source.size(), 7);
    ASSERT_EQ(util_RgbKeepWhite(source.data(), out.data(), 3, 2), 0);
    // Only pixels with all three bytes at 255 stay white; 255, 255, 254 and 1, 255, 255 both turn
    // black.
    const std::vector<BYTE> kept = {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255};
    EXPECT_EQ(out, kept);
    std::vector<BYTE> inPlace = source;
    ASSERT_EQ(util_RgbKeepWhite(inPlace.data(), inPlace.data(), 3, 2), 0);
    EXPECT_EQ(inPlace, kept);

    // 19 bytes: the word loop and the tail.
    std::vector<BYTE> bytes(19);
    // The largest value is 18 * 13 = 234, so nothing wraps and all 19 bytes differ, which exposes
    // a misplaced byte.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = BYTE(i * 13);
    std::vector<BYTE> inverted(bytes.size());
    ASSERT_EQ(util_InvertBytes(bytes.data(), inverted.data(), 19, 1), 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(inverted[i], BYTE(~bytes[i])) << i;
    // Inverting a second time, now in place, must restore the source.
    ASSERT_EQ(util_InvertBytes(inverted.data(), inverted.data(), 19, 1), 0);
    EXPECT_EQ(inverted, bytes);
}

TEST(RasterUtilitiesTest, MissingBuffersAndNegativeSizesAreRefused)
{
    BYTE b[3] = {};
    EXPECT_EQ(util_RgbToGray(nullptr, b, 1, 1), -1);
    EXPECT_EQ(util_RgbToGray(b, b, -1, 1), -1);
    EXPECT_EQ(util_RgbKeepWhite(b, nullptr, 1, 1), -1);
    EXPECT_EQ(util_InvertBytes(b, b, 1, -1), -1);
    // A zero width is an empty image and succeeds, unlike a negative size.
    EXPECT_EQ(util_InvertBytes(b, b, 0, 5), 0);
}
