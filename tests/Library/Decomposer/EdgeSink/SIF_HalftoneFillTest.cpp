#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "EdgeSink/SIF_HalftoneFill.h"
#include "EdgeSink/ES_LineNode.h"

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

using Fill = void (*)(SifBitWriter* w, uint8_t value, int32_t count);

// A row of lead pixels thresholded one by one, then a run through fill, then a tail.
std::vector<uint8_t> row(const SifScreen& s, int32_t y, const std::vector<uint8_t>& lead, uint8_t value, int32_t count,
                         Fill fill)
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

// Every pending bit count (lead length mod 64) and every start column (lead length mod W,
// shifted rows) with runs shorter than, equal to and several times the period and the word:
// periods that divide 64, that do not, longer than a word, the widest laid by words and wider.
TEST(HalftoneFillTest, FastFillsEqualThePerPixelRuleAtEveryPhase)
{
    for (int32_t width : {32, 16, 24, 12, 1, 3, 8, 64, 65, 100, 128, 256, 257}) {
        TestScreen t(width, 3, 5);
        for (int32_t leadLength = 0; leadLength < 64 + std::min(width, 70); ++leadLength)
            for (int32_t count : {1, width - 1, width, width + 3, 3 * width + 7, 63, 64, 65, 100, 130, 193, 1000})
                for (uint8_t value : {0, 1, 77, 254, 255})
                    for (int32_t y : {0, 1, 2}) {
                        if (count < 1)
                            continue;
                        std::vector<uint8_t> lead(static_cast<size_t>(leadLength));
                        for (int32_t i = 0; i < leadLength; ++i)
                            lead[size_t(i)] = uint8_t(37 * i);
                        std::vector<uint8_t> all = lead;
                        all.insert(all.end(), size_t(count), value);
                        all.insert(all.end(), {255, 0, 128});
                        ASSERT_EQ(row(t.screen, y, lead, value, count, SIF_Halftone_FillRun),
                                  reference(t.screen, y, all))
                            << "W " << width << " lead " << leadLength << " run " << count << " value "
                            << int(value) << " row " << y;
                    }
    }
}

// Screens narrower and wider than the 16 pixels compared at once, rows of whole groups and
// of groups and leftovers.
TEST(HalftoneFillTest, PixelsMatchTheRuleForAnyStrideAndWrap)
{
    for (int32_t width : {12, 32, 48, 300}) {
        TestScreen t(width, 5, 7);
        std::mt19937 random(3);
        for (int32_t stride : {1, 4, 3}) {
            for (int32_t y = 0; y < 11; ++y) {
                const int32_t count = 45 + y * 37;
                std::vector<uint8_t> pixels(size_t(count * stride));
                for (uint8_t& p : pixels)
                    p = uint8_t(random());
                std::vector<uint8_t> values;
                for (int32_t k = 0; k < count; ++k)
                    values.push_back(pixels[size_t(k * stride)]);
                std::vector<uint8_t> out(size_t(count + 7) / 8 + 8, 0xCC);
                SifBitWriter w;
                SIF_Halftone_StartRow(&w, &t.screen, y, out.data());
                SIF_Halftone_Pixels(&w, pixels.data(), stride, count);
                SIF_Halftone_Finish(&w);
                out.resize(size_t(w.out - out.data()));
                EXPECT_EQ(out, reference(t.screen, y, values)) << "W " << width << " stride " << stride << " row " << y;
            }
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
    for (Fill fill : {SIF_Halftone_Solid, SIF_Halftone_FillRun})
        for (const Case& c : cases) {
            uint8_t out[3] = {0xCC, 0xCC, 0xCC};
            SifBitWriter w;
            SIF_Halftone_StartRow(&w, &s, 0, out);
            fill(&w, c.value, 11);
            SIF_Halftone_Finish(&w);
            EXPECT_EQ(w.out, out + 2);
            EXPECT_EQ(out[0], c.bits) << int(c.value);
            EXPECT_EQ(out[1], c.last) << int(c.value);
            EXPECT_EQ(out[2], 0xCC) << "nothing written past the row";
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
// them (full ink) are laid as whole words; they and the values just inside that range still
// meet the rule at every pending bit count and run length, and the pixels after them stay in
// step with the screen.
TEST(HalftoneFillTest, SolidRunsAtAndBeyondTheScreenRowsRangeMatchTheRule)
{
    std::vector<uint8_t> narrow = {40, 90, 200, 41, 199, 120, 77, 150}; // 40..200, no 0 or 255
    std::vector<uint8_t> flat(8, 128);
    TestScreen wide(8, 1, 0);
    // Wider rows with their least and greatest threshold in the last of three 16-column
    // groups, in the middle of one and in the columns after the last whole group.
    std::vector<uint8_t> long48(48, 120), long20(20, 90), middle(32, 60);
    long48[47] = 20, long48[33] = 230;
    long20[19] = 3, long20[18] = 250, long20[0] = 100;
    middle[23] = 59, middle[8] = 61;
    const SifScreen screens[] = {{8, 1, 3, narrow.data()},  {8, 1, 0, flat.data()},   wide.screen,
                                 {48, 1, 5, long48.data()}, {20, 1, 7, long20.data()}, {32, 1, 0, middle.data()}};
    for (const SifScreen& s : screens) {
        const uint8_t least = *std::min_element(s.thresholds, s.thresholds + s.width);
        const uint8_t greatest = *std::max_element(s.thresholds, s.thresholds + s.width);
        for (int32_t leadLength = 0; leadLength < 66; ++leadLength)
            // Up to 8 whole bytes and beyond, runs of one, two and many periods and words.
            for (int32_t count : {1, 2, 6, 7, 8, 9, 15, 17, 31, 33, 39, 47, 63, 64, 65, 71, 72, 73, 127, 128, 129, 135, 137,
                                  200, 320, 575, 577})
                for (int value : {0, least - 1, int(least), greatest - 1, int(greatest), 255}) {
                    if (value < 0)
                        continue;
                    const std::vector<uint8_t> lead(size_t(leadLength), 100);
                    std::vector<uint8_t> all = lead;
                    all.insert(all.end(), size_t(count), uint8_t(value));
                    all.insert(all.end(), {255, 0, 128});
                    ASSERT_EQ(row(s, 0, lead, uint8_t(value), count, SIF_Halftone_FillRun), reference(s, 0, all))
                        << "thresholds " << int(least) << ".." << int(greatest) << " lead " << leadLength << " run "
                        << count << " value " << value;
                }
    }
}

namespace {

// What a row of runs is made of.
enum class Mix {
    Any,           // image runs, white, full ink, other values, one value often repeated
    Paper,         // white and full ink alone, as lines of text
    PaperThenGrey, // the same up to one run of another value near the end
    PaperThenImage // the same up to one image run at the end
};

// A line node of random runs of the mix, lengths from one pixel to several words; pixels
// bytesPerPixel apart. white and ink are values below and at or above every threshold.
struct RandomNode {
    std::vector<EsRun> runs;
    std::vector<uint8_t> pixels;
    std::vector<std::vector<uint8_t>> values; // per component, one per pixel
    EsLineNode node{};

    RandomNode(int32_t width, int32_t bytesPerPixel, std::mt19937& random, Mix mix = Mix::Any, uint8_t white = 0,
               uint8_t ink = 255)
        : pixels(size_t(width * bytesPerPixel)), values(size_t(bytesPerPixel))
    {
        const int32_t longest[] = {3, 20, 70, 300};
        const int32_t reach = longest[random() % 4];
        const uint8_t favourite = uint8_t(random());
        const int32_t plainUpTo = mix == Mix::PaperThenGrey ? width - 1 - int32_t(random() % 90) : width;
        for (int32_t x0 = 0; x0 < width;) {
            int32_t length = std::min<int32_t>(width - x0, 1 + int32_t(random() % uint32_t(reach)));
            // image, white, ink, any value, the favourite value
            uint32_t kind = random() % 5;
            if (mix != Mix::Any) {
                kind = 1 + random() % 2;
                if (mix == Mix::PaperThenGrey && x0 + length > plainUpTo)
                    kind = 3, length = std::min(length, width - x0);
                if (mix == Mix::PaperThenImage && x0 + length == width && x0 > 0)
                    kind = 0;
            }
            EsRun run{};
            run.x0 = int16_t(x0);
            run.x1 = int16_t(x0 + length - 1);
            if (kind == 0)
                run.attr = ES_RUN_IMAGE;
            for (int32_t b = 0; b < bytesPerPixel; ++b) {
                const uint8_t choices[] = {0, white, ink, uint8_t(random()), favourite};
                run.colour[b] = choices[kind];
            }
            for (int32_t x = x0; x < x0 + length; ++x)
                for (int32_t b = 0; b < bytesPerPixel; ++b) {
                    uint8_t v = run.colour[b];
                    if (kind == 0) {
                        v = uint8_t(random());
                        pixels[size_t(x * bytesPerPixel + b)] = v;
                    }
                    values[size_t(b)].push_back(v);
                }
            if (kind == 0)
                run.image = pixels.data() + x0 * bytesPerPixel;
            runs.push_back(run);
            x0 += length;
        }
        node.runs = runs.data();
        node.pixels = pixels.data();
        node.runCount = int32_t(runs.size());
    }
};

}

// Whole rows of runs, each component of one- and four-byte pixels, against the rule, from the
// start of a row and after a few pixels already laid; the bytes after the row stay as they
// were (a row ends inside a word as often as not). Rows of white and ink alone take the path
// that marks colour changes; rows that turn out otherwise near their end leave it.
TEST(HalftoneFillTest, RowsOfRunsMatchTheRuleAndEndAtTheirLastByte)
{
    std::mt19937 random(11);
    for (Mix mix : {Mix::Any, Mix::Paper, Mix::PaperThenGrey, Mix::PaperThenImage})
        for (int32_t width : {32, 16, 24, 3, 100, 300})
            for (int32_t trial = 0; trial < 60; ++trial) {
                TestScreen t(width, 4, 3 + trial % 5, uint32_t(trial));
                // Thresholds from 1 to 254: 0 is white paper and 255 full ink on every row.
                for (uint8_t& threshold : t.thresholds)
                    threshold = std::clamp<uint8_t>(threshold, 1, 254);
                const int32_t rowWidth = 1 + int32_t(random() % 700);
                const int32_t bytesPerPixel = trial % 3 == 0 ? 4 : 1;
                RandomNode row(rowWidth, bytesPerPixel, random, mix);
                const int32_t y = trial % 7;
                const int32_t leadLength = trial % 4 == 1 ? int32_t(random() % 70) : 0;
                const std::vector<uint8_t> lead(size_t(leadLength), 200);
                for (int32_t component = 0; component < bytesPerPixel; ++component) {
                    std::vector<uint8_t> out(size_t(leadLength + rowWidth + 7) / 8 + 9, 0xCC);
                    SifBitWriter w;
                    SIF_Halftone_StartRow(&w, &t.screen, y, out.data());
                    SIF_Halftone_Pixels(&w, lead.data(), 1, leadLength);
                    ASSERT_EQ(SIF_Halftone_Runs(&w, &row.node, component, bytesPerPixel, rowWidth), 0);
                    const uint8_t tail[3] = {255, 0, 128};
                    SIF_Halftone_Pixels(&w, tail, 1, 3);
                    SIF_Halftone_Finish(&w);
                    std::vector<uint8_t> all = lead;
                    const std::vector<uint8_t>& values = row.values[size_t(component)];
                    all.insert(all.end(), values.begin(), values.end());
                    all.insert(all.end(), tail, tail + 3);
                    const size_t rowBytes = (all.size() + 7) / 8;
                    ASSERT_EQ(w.out, out.data() + rowBytes);
                    const std::vector<uint8_t> written(out.begin(), out.begin() + ptrdiff_t(rowBytes));
                    ASSERT_EQ(written, reference(t.screen, y, all))
                        << "mix " << int(mix) << " W " << width << " trial " << trial << " width " << rowWidth
                        << " lead " << leadLength << " component " << component;
                    for (size_t k = rowBytes; k < out.size(); ++k)
                        ASSERT_EQ(out[k], 0xCC) << "byte " << k << " past a row of " << rowWidth;
                }
            }
}

// Rows of white and ink whose colour changes sit at and around byte and word edges, with
// runs of one pixel and neighbours of the same colour, ending in either colour at every
// width modulo 8.
TEST(HalftoneFillTest, RowsOfPaperAndInkChangeColourAtEveryBitOfAWord)
{
    TestScreen t(32, 2, 5);
    for (uint8_t& threshold : t.thresholds)
        threshold = std::clamp<uint8_t>(threshold, 1, 254);
    for (int32_t width = 1; width <= 140; ++width)
        for (int32_t first = 0; first < std::min(width, 66); ++first)
            for (int32_t pattern = 0; pattern < 3; ++pattern) {
                // [0, first) one colour, then single pixels, then the rest alternating.
                std::vector<std::pair<int32_t, uint8_t>> cuts;
                uint8_t colour = pattern == 1 ? 255 : 0;
                if (first > 0)
                    cuts.emplace_back(first, colour);
                int32_t x = first;
                for (int32_t k = 0; x < width; ++k) {
                    const int32_t length = std::min(width - x, pattern == 2 ? 1 + k % 3 : (k < 3 ? 1 : 9));
                    colour = (pattern == 2 && k % 2 == 1) ? colour : uint8_t(255 - colour);
                    cuts.emplace_back(length, colour);
                    x += length;
                }
                std::vector<EsRun> runs;
                std::vector<uint8_t> values;
                x = 0;
                for (const auto& [length, value] : cuts) {
                    EsRun run{};
                    run.x0 = int16_t(x);
                    run.x1 = int16_t(x + length - 1);
                    run.colour[0] = value;
                    runs.push_back(run);
                    values.insert(values.end(), size_t(length), value);
                    x += length;
                }
                std::vector<uint8_t> pixels(static_cast<size_t>(width));
                EsLineNode node{};
                node.runs = runs.data();
                node.pixels = pixels.data();
                node.runCount = int32_t(runs.size());
                std::vector<uint8_t> out(size_t(width + 7) / 8 + 8, 0xCC);
                SifBitWriter w;
                SIF_Halftone_StartRow(&w, &t.screen, 1, out.data());
                ASSERT_EQ(SIF_Halftone_Runs(&w, &node, 0, 1, width), 0);
                SIF_Halftone_Finish(&w);
                const size_t rowBytes = size_t(width + 7) / 8;
                ASSERT_EQ(w.out, out.data() + rowBytes);
                ASSERT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + ptrdiff_t(rowBytes)),
                          reference(t.screen, 1, values))
                    << "width " << width << " first " << first << " pattern " << pattern;
                EXPECT_EQ(out[rowBytes], 0xCC);
                EXPECT_EQ(w.column, (5 + width) % 32);
            }
}

TEST(HalftoneFillTest, RunsThatDoNotTileTheRowAreRefused)
{
    TestScreen t(32, 2, 5);
    std::vector<EsRun> runs(3);
    std::vector<uint8_t> pixels(150);
    for (int32_t i = 0; i < 3; ++i) {
        runs[size_t(i)].x0 = int16_t(50 * i);
        runs[size_t(i)].x1 = int16_t(50 * i + 49);
        runs[size_t(i)].colour[0] = uint8_t(100 * i);
    }
    EsLineNode node{};
    node.runs = runs.data();
    node.pixels = pixels.data();
    node.runCount = 3;
    std::vector<uint8_t> out(32);
    SifBitWriter w;
    SIF_Halftone_StartRow(&w, &t.screen, 0, out.data());
    ASSERT_EQ(SIF_Halftone_Runs(&w, &node, 0, 1, 150), 0);
    for (int32_t width : {149, 151, 1000}) {
        SIF_Halftone_StartRow(&w, &t.screen, 0, out.data());
        EXPECT_EQ(SIF_Halftone_Runs(&w, &node, 0, 1, width), -1) << width;
    }
    runs[1].x1 = int16_t(runs[1].x0 - 1);
    SIF_Halftone_StartRow(&w, &t.screen, 0, out.data());
    EXPECT_EQ(SIF_Halftone_Runs(&w, &node, 0, 1, 150), -1) << "an empty run";
}
