#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "EdgeSink/SIF_HalftoneFill.h"

namespace {

// A screen of random thresholds that include 0 and 255.
struct TestScreen {
    std::vector<uint8_t> thresholds;
    SifScreen screen;

    TestScreen(int32_t width, int32_t height, int32_t shift, uint32_t seed = 7)
        : thresholds(size_t(width * height))
    {
        std::mt19937 random(seed);
        for (uint8_t& t : thresholds)
            t = uint8_t(random());
        thresholds[0] = 0;
        thresholds[1 % thresholds.size()] = 255;
        screen = SifScreen{width, height, shift, thresholds.data()};
    }
};

// The rule written out plainly: pixel k of row y meets threshold T[r][(r * S + k) mod W].
std::vector<uint8_t> reference(const SifScreen& s, int32_t y, const std::vector<uint8_t>& values)
{
    std::vector<uint8_t> out((values.size() + 7) / 8);
    const int32_t r = y % s.height;
    for (size_t k = 0; k < values.size(); ++k) {
        const int32_t column = int32_t((int64_t(r) * s.shift + int64_t(k)) % s.width);
        if (values[k] >= s.thresholds[r * s.width + column])
            out[k / 8] |= uint8_t(0x80 >> (k % 8));
    }
    return out;
}

// A row of lead pixels thresholded one by one, then a run through fill, then a tail.
std::vector<uint8_t> row(const SifScreen& s, int32_t y, const std::vector<uint8_t>& lead, uint8_t value, int32_t count,
                         SifFillRoutine fill)
{
    std::vector<uint8_t> out(size_t(lead.size() + count + 16) / 8 + 2, 0xCC);
    SifBitWriter w;
    SIF_Halftone_StartRow(&w, &s, y, out.data());
    SIF_Halftone_Pixels(&w, lead.data(), 1, int32_t(lead.size()));
    fill(&w, value, count);
    const uint8_t tail[3] = {255, 0, 128};
    SIF_Halftone_Pixels(&w, tail, 1, 3);
    SIF_Halftone_Finish(&w);
    out.resize(size_t(w.out - out.data()));
    return out;
}

}

// Every pending bit count (lead length mod 8) and every start column (lead length mod W,
// shifted rows) with runs shorter than, equal to and several times the period.
TEST(HalftoneFillTest, FastFillsEqualThePerPixelRuleAtEveryPhase)
{
    for (int32_t width : {32, 16, 24, 12}) {
        TestScreen t(width, 3, 5);
        const SifFillRoutine fill = SIF_Halftone_ChooseFill(&t.screen);
        EXPECT_EQ(fill, width == 32 ? SIF_Halftone_FillRun32 : SIF_Halftone_FillRun);
        for (int32_t leadLength = 0; leadLength < 8 + width; ++leadLength)
            for (int32_t count : {1, width - 1, width, width + 3, 3 * width + 7, 100})
                for (uint8_t value : {0, 1, 77, 254, 255})
                    for (int32_t y : {0, 1, 2}) {
                        std::vector<uint8_t> lead(static_cast<size_t>(leadLength));
                        for (int32_t i = 0; i < leadLength; ++i)
                            lead[size_t(i)] = uint8_t(37 * i);
                        std::vector<uint8_t> all = lead;
                        all.insert(all.end(), size_t(count), value);
                        all.insert(all.end(), {255, 0, 128});
                        ASSERT_EQ(row(t.screen, y, lead, value, count, fill), reference(t.screen, y, all))
                            << "W " << width << " lead " << leadLength << " run " << count << " value "
                            << int(value) << " row " << y;
                    }
    }
}

TEST(HalftoneFillTest, PixelsMatchTheRuleForAnyStrideAndWrap)
{
    TestScreen t(12, 5, 7);
    std::mt19937 random(3);
    for (int32_t stride : {1, 4, 3}) {
        for (int32_t y = 0; y < 11; ++y) {
            const int32_t count = 45 + y;
            std::vector<uint8_t> pixels(size_t(count * stride));
            for (uint8_t& p : pixels)
                p = uint8_t(random());
            std::vector<uint8_t> values;
            for (int32_t k = 0; k < count; ++k)
                values.push_back(pixels[size_t(k * stride)]);
            std::vector<uint8_t> out(16, 0xCC);
            SifBitWriter w;
            SIF_Halftone_StartRow(&w, &t.screen, y, out.data());
            SIF_Halftone_Pixels(&w, pixels.data(), stride, count);
            SIF_Halftone_Finish(&w);
            out.resize(size_t(w.out - out.data()));
            EXPECT_EQ(out, reference(t.screen, y, values)) << "stride " << stride << " row " << y;
        }
    }
}

// Greater or equal: 0 against a threshold of 0 prints, 255 prints against every threshold, and
// the last byte of a row that is not a whole number of bytes ends in zero bits.
TEST(HalftoneFillTest, ValuesMeetThresholdsWhenGreaterOrEqualAndTheLastByteIsPadded)
{
    std::vector<uint8_t> thresholds = {0, 255, 1, 128};
    const SifScreen s{4, 1, 0, thresholds.data()};
    struct Case {
        uint8_t value;
        uint8_t bits; // 11 pixels: bits of the first byte
        uint8_t last;
    } cases[] = {
        {0, 0x88, 0x80},   // only the threshold 0 columns: 1000 1000 100
        {255, 0xFF, 0xE0}, // every column: 1111 1111 111, padded
        {128, 0xBB, 0xA0}, // 1011 1011 101
    };
    for (const Case& c : cases) {
        uint8_t out[2] = {0xCC, 0xCC};
        SifBitWriter w;
        SIF_Halftone_StartRow(&w, &s, 0, out);
        SIF_Halftone_Solid(&w, c.value, 11);
        SIF_Halftone_Finish(&w);
        EXPECT_EQ(w.out, out + 2);
        EXPECT_EQ(out[0], c.bits) << int(c.value);
        EXPECT_EQ(out[1], c.last) << int(c.value);
    }
}

TEST(HalftoneFillTest, ScreenRowsRepeatEveryHRowsAndStartAtRTimesSModW)
{
    TestScreen t(10, 4, 3);
    SifBitWriter w;
    uint8_t out[1];
    const int32_t starts[] = {0, 3, 6, 9, 0, 3};
    for (int32_t y = 0; y < 6; ++y) {
        SIF_Halftone_StartRow(&w, &t.screen, y, out);
        EXPECT_EQ(w.column, starts[y]) << y;
        EXPECT_EQ(w.row, t.thresholds.data() + (y % 4) * 10) << y;
    }
}

TEST(HalftoneFillTest, AScreenWithoutThresholdsIsRefused)
{
    SifScreen s;
    for (std::vector<uint8_t> header : {std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                        std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}})
        EXPECT_EQ(SIF_ReadScreen(header.data(), &s), -1);
    EXPECT_EQ(SIF_ReadScreen(nullptr, &s), -1);
    const std::vector<uint8_t> table = {3, 0, 2, 0, 5, 0, 9, 9, 9, 9, 9, 9, 1, 2, 3, 4, 5, 6};
    ASSERT_EQ(SIF_ReadScreen(table.data(), &s), 0);
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.shift, 5);
    EXPECT_EQ(s.thresholds, table.data() + 12);
}

// Solid runs of values below every threshold of a screen row (white) or at or above all of
// them (full ink) are laid as whole bytes; they and the values just inside that range still
// meet the rule at every pending bit count and run length, and the pixels after them stay in
// step with the screen.
TEST(HalftoneFillTest, SolidRunsAtAndBeyondTheScreenRowsRangeMatchTheRule)
{
    std::vector<uint8_t> narrow = {40, 90, 200, 41, 199, 120, 77, 150}; // 40..200, no 0 or 255
    std::vector<uint8_t> flat(8, 128);
    TestScreen wide(8, 1, 0);
    const SifScreen screens[] = {{8, 1, 3, narrow.data()}, {8, 1, 0, flat.data()}, wide.screen};
    for (const SifScreen& s : screens) {
        const uint8_t least = *std::min_element(s.thresholds, s.thresholds + s.width);
        const uint8_t greatest = *std::max_element(s.thresholds, s.thresholds + s.width);
        for (int32_t leadLength = 0; leadLength < 10; ++leadLength)
            // Up to 8 whole bytes and beyond, runs of one, two and many periods.
            for (int32_t count : {1, 2, 6, 7, 8, 9, 15, 17, 31, 33, 39, 47, 63, 64, 65, 71, 72, 73, 135, 137, 200})
                for (int value : {0, least - 1, int(least), greatest - 1, int(greatest), 255}) {
                    if (value < 0)
                        continue;
                    const std::vector<uint8_t> lead(size_t(leadLength), 100);
                    std::vector<uint8_t> all = lead;
                    all.insert(all.end(), size_t(count), uint8_t(value));
                    all.insert(all.end(), {255, 0, 128});
                    ASSERT_EQ(row(s, 0, lead, uint8_t(value), count, SIF_Halftone_Solid), reference(s, 0, all))
                        << "thresholds " << int(least) << ".." << int(greatest) << " lead " << leadLength << " run "
                        << count << " value " << value;
                }
    }
}
