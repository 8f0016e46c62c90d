// The row scalers: doubling, copying, enlarging with held ends and a mirrored bottom, the two
// forms of the row blend, and ImageMagick as the referee of 2x bilinear and nearest doubling.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "IMG_RowScalers.h"
#include "support/MagickReferee.h"
#include "support/RandomBytes.h"
#include "support/ScratchDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum class Family { Linear, Nearest };

// Scales a packed image with row buffers of exactly the size the scalers ask for.
Bytes scaled(Family family, const Bytes& pixels, int width, int height, int channels, int newWidth, int newHeight)
{
    Bytes out(size_t(newWidth) * newHeight * channels, 0xEE);
    Bytes a(IMG_ScalerRowBytes(uint32_t(newWidth), uint32_t(channels))), b(a.size());
    IMG_ScalerImage image{uint16_t(channels), uint16_t(width), uint16_t(height), uint16_t(width * channels),
                          pixels.data(), out.data(), {a.data(), b.data()}};
    const int32_t r = family == Family::Linear ? IMG_ScaleImageLinear(&image, uint16_t(newWidth), uint16_t(newHeight))
                                               : IMG_ScaleImageNearest(&image, uint16_t(newWidth), uint16_t(newHeight));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(image.width, newWidth);
    EXPECT_EQ(image.height, newHeight);
    EXPECT_EQ(image.rowBytes, newWidth * channels);
    return out;
}


}  // namespace

TEST(RowScalersTest, DoublingHoldsTheEndsAndPutsThreeToOneBetween)
{
    // A single pixel becomes four copies in both families.
    EXPECT_EQ(scaled(Family::Linear, {77}, 1, 1, 1, 2, 2), Bytes(4, 77));
    EXPECT_EQ(scaled(Family::Nearest, {1, 2, 3}, 1, 1, 3, 2, 2), (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    // (10, 20): (3 * 10 + 20 + 2) / 4 = 13 and (10 + 3 * 20 + 2) / 4 = 18; the column blends with
    // weights 64 and 192 give the same: 10 + (64 * 10 + 128) / 256 = 13, 10 + (1920 + 128) / 256 = 18.
    EXPECT_EQ(scaled(Family::Linear, {10, 20}, 2, 1, 1, 4, 1), (Bytes{10, 13, 18, 20}));
    EXPECT_EQ(scaled(Family::Linear, {10, 20}, 1, 2, 1, 1, 4), (Bytes{10, 13, 18, 20}));
    EXPECT_EQ(scaled(Family::Linear, {20, 10}, 1, 2, 1, 1, 4), (Bytes{20, 18, 13, 10}));
    EXPECT_EQ(scaled(Family::Nearest, {10, 20}, 2, 1, 1, 4, 1), (Bytes{10, 10, 20, 20}));
    EXPECT_EQ(scaled(Family::Nearest, {10, 20}, 1, 2, 1, 1, 4), (Bytes{10, 10, 20, 20}));
}

TEST(RowScalersTest, EqualLengthsCopyByteForByte)
{
    const Bytes pixels = RandomBytes(5 * 3 * 3, 4);
    EXPECT_EQ(scaled(Family::Linear, pixels, 5, 3, 3, 5, 3), pixels);
    EXPECT_EQ(scaled(Family::Nearest, pixels, 5, 3, 3, 5, 3), pixels);
    Bytes row(7 * 2);
    IMG_ScaleRowLinear(row.data(), 7, pixels.data(), 7, 2);
    EXPECT_EQ(row, Bytes(pixels.begin(), pixels.begin() + 14));
}

TEST(RowScalersTest, EnlargingHoldsTheEndPixelsAlongRowsAndMirrorsAtTheBottom)
{
    // 3 to 7: unit U = 153391689 x 7, step S = 153391689 x 3, first phase U - (U - S) / 2;
    // worked through step by step the weights are 182 (both sides pixel 0), 36, 146, 0, 109,
    // 219 and 73. Along a row the last output holds pixel 2; down a column the buffers change
    // places once more below the last row, so it blends back towards the row above:
    // 200 + floor((73 x -100 + 128) / 256) = 171.
    EXPECT_EQ(scaled(Family::Linear, {0, 100, 200}, 3, 1, 1, 7, 1), (Bytes{0, 14, 57, 100, 143, 186, 200}));
    EXPECT_EQ(scaled(Family::Linear, {0, 100, 200}, 1, 3, 1, 1, 7), (Bytes{0, 14, 57, 100, 143, 186, 171}));
    // Nearest takes the pixel whose weight is nearer: 0, 0, 100, 100, 100, 200, 200 along a row.
    EXPECT_EQ(scaled(Family::Nearest, {0, 100, 200}, 3, 1, 1, 7, 1), (Bytes{0, 0, 100, 100, 100, 200, 200}));
    // Enlarging and reducing never read outside the row: a row of one value stays that value.
    for (int m : {1, 2, 3, 5, 9, 31, 64}) {
        SCOPED_TRACE(m);
        Bytes out(size_t(m) * 3, 0);
        const Bytes flat(17 * 3, 90);
        IMG_ScaleRowLinear(out.data(), uint32_t(m), flat.data(), 17, 3);
        EXPECT_EQ(out, Bytes(size_t(m) * 3, 90));
    }
}

TEST(RowScalersTest, ReducingAveragesNeighboursAtTheirPositions)
{
    // 4 to 2: output pixel j sits at source (j + 0.5) x 2 - 0.5, halfway between 2j and 2j + 1.
    EXPECT_EQ(scaled(Family::Linear, {0, 100, 200, 40}, 4, 1, 1, 2, 1), (Bytes{50, 120}));
    EXPECT_EQ(scaled(Family::Linear, {0, 100, 200, 40}, 1, 4, 1, 1, 2), (Bytes{50, 120}));
}

TEST(RowScalersTest, VectorAndScalarBlendsGiveIdenticalBytes)
{
    // Every weight against every pair of byte values.
    Bytes first(65536 + 16), second(65536 + 16), scalar(65536), vector(65536);
    for (size_t i = 0; i < 65536; ++i) {
        first[i] = static_cast<uint8_t>(i & 0xFF);
        second[i] = static_cast<uint8_t>(i >> 8);
    }
    for (uint32_t w = 0; w <= 256; ++w) {
        IMG_BlendRowsScalar(scalar.data(), first.data(), second.data(), w, 65536);
        IMG_BlendRowsSse2(vector.data(), first.data(), second.data(), w, 65536);
        ASSERT_EQ(scalar, vector) << "weight " << w;
        for (size_t i : {size_t(0x00FF), size_t(0xFF00), size_t(0x7F80), size_t(0x1234)}) {
            const double exact = first[i] + std::floor((double(w) * (second[i] - first[i]) + 128) / 256);
            ASSERT_EQ(scalar[i], exact) << "weight " << w << " at " << i;
        }
    }
    // Every length up to 64 at every destination alignment; the vector form writes exactly the
    // row and reads at most 15 bytes past it.
    const Bytes a = RandomBytes(64 + 16, 1), b = RandomBytes(64 + 16, 2);
    alignas(16) uint8_t arena[128 + 32];
    for (uint32_t length = 1; length <= 64; ++length)
        for (uint32_t offset = 0; offset < 16; ++offset)
            for (uint32_t w : {0u, 1u, 64u, 127u, 128u, 192u, 255u, 256u}) {
                Bytes want(length);
                IMG_BlendRowsScalar(want.data(), a.data(), b.data(), w, length);
                std::fill(std::begin(arena), std::end(arena), uint8_t(0xA5));
                IMG_BlendRowsSse2(arena + 16 + offset, a.data(), b.data(), w, length);
                ASSERT_EQ(Bytes(arena + 16 + offset, arena + 16 + offset + length), want)
                    << "length " << length << " offset " << offset << " weight " << w;
                ASSERT_EQ(arena[16 + offset - 1], 0xA5);
                ASSERT_EQ(arena[16 + offset + length], 0xA5);
            }
    IMG_ProbeSse2();
    EXPECT_TRUE(IMG_VectorBlendOn());
}

TEST(RowScalersTest, DoublingMatchesImageMagicksTriangleResizeAndSample)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    for (int channels : {1, 3}) {
        const int w = 29, h = 17;
        const Bytes source = RandomBytes(size_t(w) * h * channels, 20 + channels);
        int rw = 0, rh = 0;
        // At 16 bits ImageMagick's samples keep their fractions (to its own step of 1/257); ours
        // round twice, once a row, and stay within a level.
        const std::vector<double> triangle =
            MagickRefereedFine(dir, source, w, h, channels, "-filter Triangle -resize 200%", &rw, &rh);
        ASSERT_FALSE(triangle.empty());
        ASSERT_EQ(rw, 2 * w);
        ASSERT_EQ(rh, 2 * h);
        const Bytes linear = scaled(Family::Linear, source, w, h, channels, 2 * w, 2 * h);
        ASSERT_EQ(linear.size(), triangle.size());
        for (size_t i = 0; i < linear.size(); ++i)
            ASSERT_LE(std::fabs(linear[i] - triangle[i]), 1.0 + 1.5 / 257) << "channels " << channels << " byte " << i;
        const Bytes sample = MagickRefereed(dir, source, w, h, channels, "-sample 200%", &rw, &rh);
        ASSERT_FALSE(sample.empty());
        EXPECT_EQ(scaled(Family::Nearest, source, w, h, channels, 2 * w, 2 * h), sample) << "channels " << channels;
    }
}
