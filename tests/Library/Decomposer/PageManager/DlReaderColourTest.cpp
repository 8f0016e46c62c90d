// The reader's colour painting, which the whole-road tests take as their referee: raster
// operations from their codes, image scaling, and a small page of images, patterns and
// operations whose every pixel is worked out here by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "PmGeneratorFixture.h"

namespace {

class DlReaderColourTest : public PmGeneratorTest {};

// A colour word from its bytes red, green, blue.
constexpr uint32_t rgb(uint32_t red, uint32_t green, uint32_t blue)
{
    return red | green << 8 | blue << 16;
}

}  // namespace

// Every named code against the operation it stands for, on operands whose bits take all four
// (and eight) combinations.
TEST(DlReaderRopTest, RasterOperationsFollowTheirCodesBitForBit)
{
    const uint32_t p = 0xF0F0F0F0u, s = 0xCCCCCCCCu, d = 0xAAAAAAAAu;
    struct Two {
        uint32_t code;
        uint32_t expected;
    };
    const Two two[] = {
        {0, 0},       {5, ~d},       {6, d ^ s},          {8, d & s}, {10, d}, {12, s}, {14, d | s},
        {15, ~0u},    {3, ~s},       {16, d},             {255, d},
    };
    for (const Two& c : two)
        EXPECT_EQ(DlRop2(c.code, s, d), c.expected) << "code " << c.code;
    const Two three[] = {
        {0x00, 0},     {0x0F, ~p},    {0x33, ~s},    {0x55, ~d},
        {0x5A, d ^ p}, {0x66, d ^ s}, {0x88, d & s}, {0xAA, d},
        {0xB8, (s & d) | (~s & p)},   {0xCC, s},     {0xEE, d | s},
        {0xF0, p},     {0xFF, ~0u},
    };
    for (const Two& c : three)
        EXPECT_EQ(DlRop3(c.code, p, s, d), c.expected) << "code " << c.code;
}

// Magnified three times across, each source column shows three times, the first change half a
// step in; four times down, each source row shows on four rows.
TEST(DlReaderRopTest, MagnifiedImagesRepeatEachSourcePixel)
{
    std::vector<int32_t> columns, rows;
    for (int32_t d = 0; d < 6; ++d)
        columns.push_back(DlImageColumn(d, 2, 6));
    for (int32_t d = 0; d < 8; ++d)
        rows.push_back(DlImageRow(d, 2, 8));
    EXPECT_EQ(columns, (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(rows, (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 1, 1}));
    // Unscaled, every pixel is its own.
    for (int32_t d = 0; d < 300; d += 37) {
        EXPECT_EQ(DlImageColumn(d, 300, 300), d);
        EXPECT_EQ(DlImageRow(d, 300, 300), d);
    }
    // 3 over 4: step 0xC000, columns from half a step: 0.375, 1.125, 1.875, 2.625.
    EXPECT_EQ(DlImageColumn(1, 3, 4), 1);
    EXPECT_EQ(DlImageColumn(2, 3, 4), 1);
    EXPECT_EQ(DlImageColumn(3, 3, 4), 2);
}

// A small page: a red ground, an 8-bit image magnified twice, a 24-bit image kept in the image
// spool file, a transparent pattern XORed over the ground, an opaque pattern, and a solid XOR
// drawn twice. Each pixel is worked out from what was drawn.
TEST_F(DlReaderColourTest, ImagesPatternsAndOperationsPaintOverThePaper)
{
    const uint32_t white = rgb(255, 255, 255), red = rgb(255, 0, 0);
    // Ground: rows 0..9, x 0..99 red.
    ASSERT_EQ(begin(0xFF0000), 0);
    for (int32_t row = 0; row < 10; ++row)
        ASSERT_EQ(span(row, 0, 99), 0);
    ASSERT_EQ(end(), 0);

    // 2 x 2 indexed image at (10, 2) magnified to 4 x 4; palette entry k is blue k, green 2k,
    // red 3k (image rows and palettes come blue first).
    ASSERT_EQ(begin(0), 0);
    PmImage indexed{10, 2, 4, 4, 2, 2, PM_IMAGE_INDEXED8, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &indexed), 0);
    ASSERT_EQ(indexed.inFile, 0);
    for (int32_t k = 0; k < 256; ++k) {
        indexed.buffer[k * 3] = uint8_t(k);
        indexed.buffer[k * 3 + 1] = uint8_t(2 * k);
        indexed.buffer[k * 3 + 2] = uint8_t(3 * k);
    }
    const uint8_t samples[4] = {1, 2, 3, 4};
    std::memcpy(indexed.buffer + 768, samples, 4);
    const PmClipSpan indexedSpans[] = {{2, 10, 13}, {3, 10, 13}, {4, 10, 13}, {5, 11, 12}};
    ASSERT_EQ(PM_Generator_EndImage(generator, indexedSpans, 4), 0);
    ASSERT_EQ(end(), 0);

    // 96 x 60 RGB image (17280 bytes: the spool file) at (200, 20), unscaled.
    ASSERT_EQ(begin(0), 0);
    PmImage big{200, 20, 96, 60, 96, 60, PM_IMAGE_RGB24, 0, 0, nullptr, nullptr};
    ASSERT_EQ(PM_Generator_StartImage(generator, &big), 0);
    ASSERT_EQ(big.inFile, 1);
    ASSERT_NE(big.spoolFile, nullptr);
    std::vector<uint8_t> pixels(96 * 60 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + i / 288);
    ASSERT_EQ(std::fseek(big.spoolFile, 0, SEEK_END), 0);
    ASSERT_EQ(std::fwrite(pixels.data(), 1, pixels.size(), big.spoolFile), pixels.size());
    std::vector<PmClipSpan> bigSpans;
    for (int16_t row = 20; row < 80; ++row)
        bigSpans.push_back({row, 200, 295});
    ASSERT_EQ(PM_Generator_EndImage(generator, bigSpans.data(), int32_t(bigSpans.size())), 0);
    ASSERT_EQ(end(), 0);

    // A transparent 4 x 2 pattern with origin (1, 1), XOR with green, over the ground's rows 6..9.
    const uint8_t cells[8] = {0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0};
    const PM_Pattern transparent{1, 1, 4, 2, 0, 0x00FF0000u, 0x0000FF00u, cells, -1};
    ASSERT_EQ(begin(0, 6, &transparent), 0);
    for (int32_t row = 6; row < 10; ++row)
        ASSERT_EQ(span(row, 40, 59), 0);
    ASSERT_EQ(end(), 0);
    // The same cells opaque (blue on black) in copy on rows 12..13.
    const PM_Pattern opaque{0, 0, 4, 2, 1, 0x0000FF00u, 0x00000000u, cells, -1};
    ASSERT_EQ(begin(0, PM_ROP_COPY, &opaque), 0);
    ASSERT_EQ(span(12, 0, 7), 0);
    ASSERT_EQ(span(13, 0, 7), 0);
    ASSERT_EQ(end(), 0);

    // Solid XOR with (255, 255, 0) twice over x 60..69 of row 1: the ground comes back; once
    // over row 0.
    for (int32_t k = 0; k < 2; ++k) {
        ASSERT_EQ(begin(0xFFFF00, 6), 0);
        ASSERT_EQ(span(1, 60, 69), 0);
        if (k == 0) {
            ASSERT_EQ(span(0, 60, 69), 0);
        }
        ASSERT_EQ(end(), 0);
    }

    const PmPageRecord& page = finish();
    DlColourCanvas canvas;
    ASSERT_EQ(DlReader_PaintColours(page, 0, kHeight, canvas), "");

    EXPECT_EQ(canvas.at(0, 0), red);
    EXPECT_EQ(canvas.at(100, 0), white);
    EXPECT_EQ(canvas.at(99, 9), red);
    EXPECT_EQ(canvas.at(0, 10), white);
    for (int32_t y = 2; y < 6; ++y)
        for (int32_t x = 10; x < 14; ++x) {
            const bool drawn = y < 5 || (x >= 11 && x <= 12);
            const uint32_t k = samples[(y - 2) / 2 * 2 + (x - 10) / 2];
            EXPECT_EQ(canvas.at(x, y), drawn ? rgb(3 * k, 2 * k, k) : red) << x << ", " << y;
        }
    for (int32_t y = 20; y < 80; y += 7)
        for (int32_t x = 200; x < 296; x += 5) {
            const uint8_t* p = pixels.data() + (size_t(y - 20) * 96 + size_t(x - 200)) * 3;
            EXPECT_EQ(canvas.at(x, y), rgb(p[2], p[1], p[0])) << x << ", " << y;
        }
    EXPECT_EQ(canvas.at(296, 20), white);
    for (int32_t y = 6; y < 10; ++y)
        for (int32_t x = 40; x < 60; ++x) {
            // Cell (x - 1) mod 4 of row (y - 1) mod 2: set pixels are red XOR green.
            const bool set = cells[((y - 1) % 2) * 4 + (x - 1) % 4] == 0xFF;
            EXPECT_EQ(canvas.at(x, y), set ? rgb(255, 255, 0) : red) << x << ", " << y;
        }
    for (int32_t y = 12; y < 14; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(canvas.at(x, y), cells[(y % 2) * 4 + x % 4] == 0xFF ? rgb(0, 0, 255) : 0u) << x << ", " << y;
    EXPECT_EQ(canvas.at(60, 1), red);
    EXPECT_EQ(canvas.at(69, 1), red);
    EXPECT_EQ(canvas.at(60, 0), rgb(0, 255, 0));

    // A band sees what the whole page does, records from above it included.
    DlColourCanvas band;
    ASSERT_EQ(DlReader_PaintColours(page, 3, 30, band), "");
    for (int32_t y = 3; y < 33; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(band.at(x, y), canvas.at(x, y)) << x << ", " << y;
}
