// Sample patterns on a pair of 3-pixel lines, worked by hand. Colour pixels are pure red, green
// and blue and a grey, whose Y, Cb, Cr are worked out below from the transform's formulas;
// every unit then follows from the pattern's rule with division truncating toward zero.
#include <gtest/gtest.h>

#include <vector>

#include "OVRA_ImageBuffer.h"
#include "OvraCallbacks.h"

using namespace ovra;
using namespace ovratest;

namespace {

struct TransformCase {
    int32_t r, g, b, y, cb, cr;
};

// Y = (1225 R + 2404 G + 467 B + 2047) >> 12, Cb = (2048 B - 691 R - 1357 G + 2047) >> 12,
// Cr = (2048 R - 1715 G - 333 B + 2047) >> 12, shifts arithmetic.
const TransformCase forwardCases[] = {
    {255, 0, 0, 76, -43, 127},    // 314422 >> 12 = 76; -174158 >> 12 = -43; 524287 >> 12 = 127
    {0, 255, 0, 150, -84, -107},  // 615067 >> 12; -343988 >> 12; -435278 >> 12
    {0, 0, 255, 29, 127, -21},    // 121132 >> 12; 524287 >> 12; -82868 >> 12
    {100, 100, 100, 100, 0, 0},   // grey: 4096 v + 2047, the chroma weights cancel
    {0, 0, 0, 0, 0, 0},
};

TEST(ColourTransformTest, ForwardGivesTheWorkedValues)
{
    for (const TransformCase& c : forwardCases) {
        Ycc v = forward_transform(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
        EXPECT_EQ(v.y, c.y) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(v.cb, c.cb) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(v.cr, c.cr) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(ColourTransformTest, InverseClampsAndGivesTheWorkedValues)
{
    struct Case {
        int32_t y, cb, cr, r, g, b;
    };
    const Case cases[] = {
        {0, 0, 127, 178, 0, 0},       // G from -91 clamped
        {255, 0, -128, 76, 255, 255}, // G from 346 clamped
        // 76 + (731408 >> 12 = 178); 76 + (-308798 >> 12 = -76); 76 + (-310047 >> 12 = -76)
        {76, -43, 127, 254, 0, 0},
        {100, 0, 0, 100, 100, 100},
    };
    for (const Case& c : cases) {
        uint8_t r, g, b;
        inverse_transform(uint8_t(c.y), int8_t(c.cb), int8_t(c.cr), r, g, b);
        EXPECT_EQ(r, c.r) << c.y << "," << c.cb << "," << c.cr;
        EXPECT_EQ(g, c.g) << c.y << "," << c.cb << "," << c.cr;
        EXPECT_EQ(b, c.b) << c.y << "," << c.cb << "," << c.cr;
    }
}

// A unit or pixel as its tag and its other components; laid out with the tag first or last.
struct Cell {
    int32_t t;
    std::vector<int32_t> c;
};

std::vector<uint8_t> layout(const std::vector<Cell>& cells, bool tagFirst, int32_t size)
{
    std::vector<uint8_t> out;
    for (const Cell& cell : cells) {
        size_t start = out.size();
        if (tagFirst)
            out.push_back(uint8_t(cell.t));
        for (int32_t v : cell.c)
            out.push_back(uint8_t(v));
        if (!tagFirst)
            out.push_back(uint8_t(cell.t));
        while (out.size() < start + size_t(size))
            out.push_back(0);
    }
    return out;
}

// Decoder pixels: Y, Cb, Cr through the inverse transform (pinned above), R, G, B order.
std::vector<Cell> rgbOf(const std::vector<Cell>& ycc)
{
    std::vector<Cell> out;
    for (const Cell& p : ycc) {
        uint8_t r, g, b;
        inverse_transform(uint8_t(p.c[0]), int8_t(p.c[1]), int8_t(p.c[2]), r, g, b);
        out.push_back({p.t, {r, g, b}});
    }
    return out;
}

constexpr int32_t RED[3] = {255, 0, 0}, GREEN[3] = {0, 255, 0}, BLUE[3] = {0, 0, 255}, GREY[3] = {100, 100, 100};

Cell rgb(int32_t t, const int32_t* c)
{
    return {t, {c[0], c[1], c[2]}};
}

// Colour lines: R G B tagged 1 2 3, then B grey R tagged 4 5 6. Y, Cb, Cr: R (76, -43, 127),
// G (150, -84, -107), B (29, 127, -21), grey (100, 0, 0).
const std::vector<Cell> colourLine0 = {rgb(1, RED), rgb(2, GREEN), rgb(3, BLUE)};
const std::vector<Cell> colourLine1 = {rgb(4, BLUE), rgb(5, GREY), rgb(6, RED)};
// Two-byte lines (16-bit pixels) for the patterns without transform.
const std::vector<Cell> plainLine0 = {{1, {10, 20}}, {2, {30, 41}}, {3, {200, 255}}};
const std::vector<Cell> plainLine1 = {{4, {0, 1}}, {5, {7, 9}}, {6, {100, 100}}};

struct PatternCase {
    int32_t h, v, arrangement;
    bool colour;
    std::vector<Cell> after0; // encoder units after the first source line
    std::vector<Cell> after1; // after the second (vertical sampling 2 only)
    std::vector<Cell> pixels0; // decoder pixels of the first source line (Y, Cb, Cr for colour)
    std::vector<Cell> pixels1; // of the second (vertical sampling 2 only)
};

const PatternCase patternCases[] = {
    // 17: units are the pixels.
    {1, 1, 0, false, {{1, {10, 20}}, {2, {30, 41}}, {3, {200, 255}}}, {},
     {{1, {10, 20}}, {2, {30, 41}}, {3, {200, 255}}}, {}},
    // 33: (10 + 30) >> 1, (20 + 41) >> 1, left tag; the last pixel with its own copy.
    {2, 1, 0, false, {{1, {20, 30}}, {3, {200, 255}}}, {},
     {{1, {20, 30}}, {1, {20, 30}}, {3, {200, 255}}}, {}},
    // 18: halves of line 0, then halves of line 1 added: 15 + 3, 20 + 4, 100 + 50, 127 + 50.
    {1, 2, 0, false, {{1, {5, 10}}, {2, {15, 20}}, {3, {100, 127}}},
     {{1, {5, 10}}, {2, {18, 24}}, {3, {150, 177}}},
     {{1, {5, 10}}, {2, {18, 24}}, {3, {150, 177}}}, {{1, {5, 10}}, {2, {18, 24}}, {3, {150, 177}}}},
    // 34: (10 + 30) >> 2, (20 + 41) >> 2; (400) >> 2, (510) >> 2; then (0 + 7) >> 2, (1 + 9) >> 2 and
    // (200) >> 2 added.
    {2, 2, 0, false, {{1, {10, 15}}, {3, {100, 127}}}, {{1, {11, 17}}, {3, {150, 177}}},
     {{1, {11, 17}}, {1, {11, 17}}, {3, {150, 177}}}, {{1, {11, 17}}, {1, {11, 17}}, {3, {150, 177}}}},
    // 273: one unit per pixel, Y Cb Cr.
    {1, 1, 1, true, {{1, {76, -43, 127}}, {2, {150, -84, -107}}, {3, {29, 127, -21}}}, {},
     {{1, {76, -43, 127}}, {2, {150, -84, -107}}, {3, {29, 127, -21}}}, {}},
    // 289: (Y0, Y1, (Cb0 + Cb1) / 2, (Cr0 + Cr1) / 2): -127 / 2 = -63, 20 / 2 = 10.
    {2, 1, 1, true, {{1, {76, 150, -63, 10}}, {3, {29, 29, 127, -21}}}, {},
     {{1, {76, -63, 10}}, {1, {150, -63, 10}}, {3, {29, 127, -21}}}, {}},
    // 545: (t0, Y0, Cb), (t1, Y1, Cr); the copy of the last pixel brings its tag.
    {2, 1, 2, true, {{1, {76, -63}}, {2, {150, 10}}, {3, {29, 127}}, {3, {29, -21}}}, {},
     {{1, {76, -63, 10}}, {2, {150, -63, 10}}, {3, {29, 127, -21}}}, {}},
    // 274: (Ytop, Ybottom, Cb, Cr): -43 / 2 = -21, 127 / 2 = 63, -107 / 2 = -53, -21 / 2 = -10;
    // then -21 + 127 / 2 = 42, 63 + -21 / 2 = 53, and so on.
    {1, 2, 1, true, {{1, {76, 0, -21, 63}}, {2, {150, 0, -42, -53}}, {3, {29, 0, 63, -10}}},
     {{1, {76, 29, 42, 53}}, {2, {150, 100, -42, -53}}, {3, {29, 76, 42, 53}}},
     {{1, {76, 42, 53}}, {2, {150, -42, -53}}, {3, {29, 42, 53}}},
     {{1, {29, 42, 53}}, {2, {100, -42, -53}}, {3, {76, 42, 53}}}},
    // 530: (ttop, Ytop, Cb), (tbottom, Ybottom, Cr).
    {1, 2, 2, true, {{1, {76, -21}}, {0, {0, 63}}, {2, {150, -42}}, {0, {0, -53}}, {3, {29, 63}}, {0, {0, -10}}},
     {{1, {76, 42}}, {4, {29, 53}}, {2, {150, -42}}, {5, {100, -53}}, {3, {29, 42}}, {6, {76, 53}}},
     {{1, {76, 42, 53}}, {2, {150, -42, -53}}, {3, {29, 42, 53}}},
     {{4, {29, 42, 53}}, {5, {100, -42, -53}}, {6, {76, 42, 53}}}},
    // 290: (-43 - 84) / 4 = -31, (127 - 107) / 4 = 5, (127 + 127) / 4 = 63, -42 / 4 = -10; line 1
    // adds (127 + 0) / 4 = 31, -21 / 4 = -5, -86 / 4 = -21, 254 / 4 = 63.
    {2, 2, 1, true, {{1, {76, 150, 0, 0, -31, 5}}, {3, {29, 29, 0, 0, 63, -10}}},
     {{1, {76, 150, 29, 100, 0, 0}}, {3, {29, 29, 76, 76, 42, 53}}},
     {{1, {76, 0, 0}}, {1, {150, 0, 0}}, {3, {29, 42, 53}}}, {{1, {29, 0, 0}}, {1, {100, 0, 0}}, {3, {76, 42, 53}}}},
    // 546: (t0, Y00, Y01, Cb), (t1, Y10, Y11, Cr).
    {2, 2, 2, true, {{1, {76, 150, -31}}, {0, {0, 0, 5}}, {3, {29, 29, 63}}, {0, {0, 0, -10}}},
     {{1, {76, 150, 0}}, {4, {29, 100, 0}}, {3, {29, 29, 42}}, {6, {76, 76, 53}}},
     {{1, {76, 0, 0}}, {1, {150, 0, 0}}, {3, {29, 42, 53}}}, {{4, {29, 0, 0}}, {4, {100, 0, 0}}, {6, {76, 42, 53}}}},
};

Info patternInfo(const PatternCase& c, bool tagFirst, Result* result)
{
    Info info;
    info.set_result(result);
    info.set_image(3, 2, c.colour ? 24 : 16);
    info.set_tag(2, tagFirst ? 1 : 0);
    info.set_sampling(c.h, c.v);
    info.set_arrangement(c.arrangement);
    info.set_color_transform(c.colour ? 1 : 0);
    return info;
}

TEST(SamplePatternTest, EncoderUnitsFollowThePattern)
{
    for (const PatternCase& c : patternCases) {
        for (bool tagFirst : {true, false}) {
            Result result;
            Info info = patternInfo(c, tagFirst, &result);
            Source source;
            info.set_callbacks(&sourceIn, static_cast<void*>(nullptr), nullptr, &source);
            info.set_unit(true);
            ASSERT_EQ(info.normalize_ovra_info(), -1);
            const std::vector<Cell>& l0 = c.colour ? colourLine0 : plainLine0;
            const std::vector<Cell>& l1 = c.colour ? colourLine1 : plainLine1;
            source.bytes = layout(l0, tagFirst, info.source_pixel_bytes());
            std::vector<uint8_t> second = layout(l1, tagFirst, info.source_pixel_bytes());
            source.bytes.insert(source.bytes.end(), second.begin(), second.end());

            InImageBuffer buffer(info);
            ASSERT_TRUE(buffer.read_line(0));
            int32_t pattern = info.sample_pattern();
            std::vector<uint8_t> units(buffer.current(), buffer.current() + info.line_bytes);
            EXPECT_EQ(units, layout(c.after0, tagFirst, info.unit)) << pattern << " tag first " << tagFirst;
            if (c.v == 2) {
                ASSERT_TRUE(buffer.read_line(1));
                units.assign(buffer.current(), buffer.current() + info.line_bytes);
                EXPECT_EQ(units, layout(c.after1, tagFirst, info.unit)) << pattern << " second, tag first " << tagFirst;
            }
            EXPECT_EQ(result.code, -1);
        }
    }
}

TEST(SamplePatternTest, DecoderPixelsFollowThePattern)
{
    for (const PatternCase& c : patternCases) {
        for (bool tagFirst : {true, false}) {
            Result result;
            Info info = patternInfo(c, tagFirst, &result);
            Sink sink;
            info.set_callbacks(nullptr, static_cast<void*>(nullptr), &sinkOut, &sink);
            info.set_unit(false);
            ASSERT_EQ(info.normalize_ovra_info(), -1);
            int32_t pattern = info.sample_pattern();
            OutImageBuffer buffer(info);
            std::vector<uint8_t> units = layout(c.v == 2 ? c.after1 : c.after0, tagFirst, info.unit);
            ASSERT_EQ(int32_t(units.size()), info.line_bytes) << pattern;
            std::copy(units.begin(), units.end(), buffer.current());
            uint8_t* line = buffer.current();

            ASSERT_TRUE(buffer.write_line(c.v == 2 ? 1 : 0));
            std::vector<Cell> want = c.colour ? rgbOf(c.pixels0) : c.pixels0;
            if (c.v == 2) {
                EXPECT_EQ(buffer.current(), line) << "the pair's lines swap after its second line";
                ASSERT_TRUE(buffer.write_line(0));
                std::vector<Cell> second = c.colour ? rgbOf(c.pixels1) : c.pixels1;
                want.insert(want.end(), second.begin(), second.end());
            }
            EXPECT_NE(buffer.current(), line);
            EXPECT_EQ(sink.bytes, layout(want, tagFirst, info.source_pixel_bytes()))
                << pattern << " tag first " << tagFirst;
            EXPECT_EQ(result.code, -1);
        }
    }
}

TEST(SamplePatternTest, BgrOrderTransformsTheSameColours)
{
    // Transform 2 reads and writes B, G, R: the pixel (0, 0, 255) is red.
    Result result;
    Info info;
    info.set_result(&result);
    info.set_image(3, 1, 24);
    info.set_arrangement(1);
    info.set_color_transform(2);
    Source source;
    source.bytes = {0, 0, 255, 0, 255, 0, 255, 0, 0};
    info.set_callbacks(&sourceIn, static_cast<void*>(nullptr), nullptr, &source);
    info.set_unit(true);
    ASSERT_EQ(info.normalize_ovra_info(), -1);
    InImageBuffer in(info);
    ASSERT_TRUE(in.read_line(0));
    std::vector<uint8_t> units(in.current(), in.current() + info.line_bytes);
    // Red, green, blue: (76, -43, 127), (150, -84, -107), (29, 127, -21), each padded to 4 bytes.
    EXPECT_EQ(units, (std::vector<uint8_t>{76, 213, 127, 0, 150, 172, 149, 0, 29, 127, 235, 0}));

    Sink sink;
    Info out = info;
    out.set_callbacks(nullptr, static_cast<void*>(nullptr), &sinkOut, &sink);
    out.set_unit(false);
    out.normalize_ovra_info();
    OutImageBuffer decoder(out);
    const uint8_t ycc[9] = {76, 213, 127, 150, 172, 149, 29, 127, 235};
    std::copy(ycc, ycc + 9, decoder.current());
    ASSERT_TRUE(decoder.write_line(0));
    // Red comes back as (254, 0, 0) (see the inverse cases), written B, G, R.
    EXPECT_EQ(sink.bytes[0], 0);
    EXPECT_EQ(sink.bytes[2], 254);
}

TEST(ImageBufferTest, ImageCallbacksAnsweringOtherCountsFail)
{
    for (int32_t answer : {0, 5, 7, -1}) {
        Result result;
        Info info;
        info.set_result(&result);
        info.set_image(3, 1, 16);
        Source source;
        source.bytes.assign(6, 1);
        source.answer = answer;
        Sink sink;
        sink.answer = answer;
        info.set_callbacks(&sourceIn, static_cast<void*>(nullptr), &sinkOut, static_cast<void*>(nullptr));
        info.image_user[0] = &source;
        info.set_unit(true);
        ASSERT_EQ(info.normalize_ovra_info(), -1);
        InImageBuffer in(info);
        EXPECT_FALSE(in.read_line(0));
        EXPECT_EQ(result.code, 21) << answer;
        EXPECT_STREQ(result.message, "InImageBuffer::read_line(): callback_in returns bad bytes");

        result.clear();
        info.image_user[0] = &sink;
        OutImageBuffer out(info);
        EXPECT_FALSE(out.write_line(0));
        EXPECT_EQ(result.code, 11) << answer;
    }
}

TEST(ImageBufferTest, UnknownSamplePatternsAreRecorded)
{
    Result result;
    Info info;
    info.set_result(&result);
    info.set_image(3, 1, 8);
    info.set_sampling(1, 3); // never normalised: pattern 19
    info.set_unit(true);
    InImageBuffer in(info);
    EXPECT_FALSE(in.read_line(0));
    EXPECT_EQ(result.code, 20);
    OutImageBuffer out(info);
    EXPECT_FALSE(out.write_line(0));
    EXPECT_EQ(result.code, 10);
}

TEST(ImageBufferTest, LinesSwapAndTakeTheBackgroundUnit)
{
    Result result;
    Info info;
    info.set_result(&result);
    info.set_image(4, 2, 24);
    Source source;
    source.bytes.assign(24, 9);
    info.set_callbacks(&sourceIn, static_cast<void*>(nullptr), nullptr, &source);
    info.set_unit(true);
    ASSERT_EQ(info.normalize_ovra_info(), -1);
    InImageBuffer in(info);
    const uint8_t background[4] = {255, 255, 255, 0};
    in.fill_lines(background);
    uint8_t* first = in.current();
    // 32 units of margin before each line, 3 after: reading past the line's ends finds them.
    EXPECT_EQ(first[-32 * 4], 255);
    EXPECT_EQ(first[4 * 4 + 3 * 4 - 1], 0);
    ASSERT_TRUE(in.read_line(0));
    EXPECT_NE(in.current(), first);
    EXPECT_EQ(in.previous(), first);
    EXPECT_EQ(in.current()[0], 9);
    EXPECT_EQ(in.current()[3], 0); // the unit's padding byte
    EXPECT_EQ(in.previous()[0], 255);
    EXPECT_EQ(in.current()[-1], 0); // the trailing margin of the other line before it
}

TEST(ImageBufferTest, ReadingInPlaceLeavesTheMarginsAsTheyWere)
{
    // Units as wide as the source pixels (and the transform's with a tag): the source line is
    // the current line, whose trailing margin the references read like the decoder's.
    struct Case {
        int32_t bits, tagBits, transform;
    };
    const Case cases[] = {{8, 0, 0}, {32, 0, 0}, {1, 0, 0}, {24, 1, 1}};
    for (const Case& c : cases) {
        Result result;
        Info info;
        info.set_result(&result);
        info.set_image(5, 1, c.bits);
        info.set_tag(c.tagBits, 0);
        info.set_arrangement(c.transform);
        info.set_color_transform(c.transform);
        Source source;
        source.bytes.assign(64, 200);
        info.set_callbacks(&sourceIn, static_cast<void*>(nullptr), nullptr, &source);
        info.set_unit(true);
        ASSERT_EQ(info.normalize_ovra_info(), -1);
        InImageBuffer in(info);
        const uint8_t background[8] = {7, 7, 7, 7, 7, 7, 7, 7};
        in.fill_lines(background);
        ASSERT_TRUE(in.read_line(0));
        const uint8_t* end = in.current() + info.line_bytes;
        for (int32_t i = 0; i < 3 * info.unit; ++i)
            EXPECT_EQ(end[i], 7) << c.bits << " byte " << i << " after the line";
        EXPECT_EQ(in.current()[-1], 7) << c.bits;
    }
}

}
