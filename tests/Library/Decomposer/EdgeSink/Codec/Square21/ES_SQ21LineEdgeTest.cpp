// The line coders at their edges: literals worked out bit by bit, the line's end, a narrow
// line against a small stream window, an empty pool and a page past its target.
#include <gtest/gtest.h>

#include "EdgeSink/Codec/Square21/ES_SQ21Encode_EL_OVRA.h"
#include "Sq21TestSupport.h"

namespace {

using namespace sq21test;
using ovratest::bitString;
using ovratest::bitsToBytes;

Page decode(Rig& rig, const std::vector<uint8_t>& code, int32_t width, int32_t height)
{
    return ovratest::decodePage(rig.host(), code, rig.format(), rig.typeWord(), width, height);
}

Pixel pixel(uint8_t v0, uint8_t v1, uint8_t v2, uint8_t v3, uint8_t flags)
{
    return {{v0, v1, v2, v3}, flags};
}

// Colour in bytes 1 to 3, order flag 0: the three colour differences, then the change of level.
TEST(Sq21LineEdgeTest, DepthEightLiteralCodesColourThenLevel)
{
    ovratest::Host host;
    Level level;
    level.p1 = 1;
    Rig rig(host, 1, 1, ovratest::rgbExtraFirst(0), 8, 0, 0, level);
    Page page(1, 1, pixel(0x55, 10, 20, 30, 1));
    ASSERT_TRUE(rig.codePage(page, Shape::ColourRuns));
    std::vector<uint8_t> got = rig.finish();
    // Against the fill (FF, class 2 at level 255): 10 - 255 = +11 = 101 0 011, +21 = 110 0 00101,
    // +31 = 110 0 01111; level 0 - 255 = +1 = 001. Literal 10 first, end 11111 111.
    std::vector<uint8_t> expected = bitsToBytes("10 1010011 110000101 110001111 001 11111 111");
    EXPECT_EQ(got, expected) << bitString(got);
    expectSamePage(decode(rig, got, 1, 1), page, rig.format(), 8, "decoded");
}

// The colour bytes come from the predictor, the attribute stays: four differences follow.
TEST(Sq21LineEdgeTest, NearHitWhoseAttributeDiffersStaysALiteral)
{
    ovratest::Host host;
    Level level;
    level.p0 = 600; // tolerance 20 for the first pixel
    level.p1 = 1;
    Rig rig(host, 1, 1, ovratest::rgbExtraLast(0), 8, 0, 2, level);
    Page page(1, 1, pixel(250, 250, 250, 0, 1));
    ASSERT_TRUE(rig.codePage(page, Shape::ColourRuns));
    std::vector<uint8_t> got = rig.finish();
    // The left fill pixel wins at distance 5: FF FF FF with the level 0 kept, no errors around
    // to feed back; against the fill: 0, 0, 0 and 0 - 255 = +1.
    std::vector<uint8_t> expected = bitsToBytes("10 000 000 000 001 11111 111");
    EXPECT_EQ(got, expected) << bitString(got);
    const Pixel& kept = rig.kept().at(0, 0);
    EXPECT_EQ(kept.value[0], 255);
    EXPECT_EQ(kept.flags & 3, 0);
    expectSamePage(decode(rig, got, 1, 1), rig.kept(), rig.format(), 8, "decoded");
}

// The guard after the line differs from whatever a predictor reads there.
TEST(Sq21LineEdgeTest, GuardByteDiffersFromEveryPixelItStandsFor)
{
    for (int32_t fill : {0, 255})
        for (int32_t above = 0; above < 256; above += 7)
            for (int32_t last = 0; last < 256; last += 5)
                for (int32_t far = 0; far < 256; ++far) {
                    uint8_t g = ES_SQ21GuardByte(uint8_t(above), uint8_t(last), uint8_t(fill), uint8_t(far));
                    ASSERT_TRUE(g != above && g != last && g != fill && g != far)
                        << above << " " << last << " " << fill << " " << far;
                }
}

// The last 2 x p1 pixels repeat with period p1 and pixel W - p1 has the value a guard that
// copied its bit 4 would take: the far run must still stop at the line's end.
TEST(Sq21LineEdgeTest, FarRunStopsAtTheLineEnd)
{
    const int32_t width = 24;
    const uint8_t pattern[8] = {0xE0, 0x41, 0x52, 0x63, 0x74, 0x05, 0x96, 0x11};
    Page page(width, 3);
    for (int32_t x = 0; x < width; ++x) {
        page.at(x, 0).value[0] = x < 8 ? uint8_t(1 + 3 * x) : pattern[x % 8];
        page.at(x, 1).value[0] = uint8_t(200 - x);
        page.at(x, 2).value[0] = uint8_t(7 * x);
    }
    for (Shape shape : {Shape::ColourRuns, Shape::ImageRuns})
        for (int32_t mode : {0, 1}) {
            ovratest::Host host;
            Rig rig(host, width, 3, ovratest::grey(), 0, 0, mode, Level{});
            ASSERT_TRUE(rig.codePage(page, shape));
            std::vector<uint8_t> code = rig.finish();
            expectSamePage(decode(rig, code, width, 3), page, ovratest::grey(), 0, "mode " + std::to_string(mode));
        }
}

// A line one pixel wide: a carried run and a literal need more than 2 x B x W bytes. The
// window holds the worst case and no more; every line (in mode 3 every released row) must ask
// for it.
TEST(Sq21LineEdgeTest, NarrowLinesReserveTheirWorstCase)
{
    const int32_t height = 200;
    Page page(1, height);
    for (int32_t y = 0; y < height; ++y)
        page.at(0, y).value[0] = y % 37 < 30 ? 9 : uint8_t(y * 53);
    for (int32_t mode : {0, 1, 2, 3}) {
        ovratest::Host host;
        Level level;
        Rig rig(host, 1, height, ovratest::grey(), 0, 0, mode, level, 2 + SQ21_LINE_SLACK);
        ASSERT_TRUE(rig.codePage(page, Shape::ColourRuns)) << mode;
        std::vector<uint8_t> code = rig.finish();
        expectSamePage(decode(rig, code, 1, height), page, ovratest::grey(), 0, "mode " + std::to_string(mode));
    }
}

// Mode 3 with blocks of one line: a row goes to the coder when the line after it is pushed, so
// the first line codes nothing and the second fails when its row finds no room.
TEST(Sq21LineEdgeTest, ReleasedRowFailsWhenTheStreamCannotGiveTheRoom)
{
    ovratest::Host host;
    Rig rig(host, 1, 3, ovratest::grey(), 0, 0, 3, Level{}, SQ21_LINE_SLACK);
    Page page(1, 3, pixel(77, 0, 0, 0, 0));
    EXPECT_EQ(rig.codeLine(page, 0, Shape::ColourRuns), 0);
    EXPECT_EQ(rig.codeLine(page, 1, Shape::ColourRuns), -1);
    EXPECT_EQ(rig.encoder().coder.outputLength, 0);
    EXPECT_EQ(rig.encoder().coder.lines, 0);
    EXPECT_EQ(rig.encoder().pageBytes, 0);
}

// Blocks of N lines: a line fails when a row of the window it released, but the window's last,
// is over the line target; with N = 1 no line is ever checked.
TEST(Sq21LineEdgeTest, Round21ChecksTheReleasedRowsButTheLast)
{
    const int32_t width = 40;
    Page page(width, 4, pixel(9, 0, 0, 0, 0));
    for (int32_t x = 0; x < width; ++x)
        page.at(x, 0).value[0] = uint8_t(x * 61 + 7); // a row of literals
    for (int32_t block : {1, 2}) {
        ovratest::Host host;
        Level level;
        level.p5 = block;
        level.p4 = 3; // no method: the rows pass as they are
        Rig rig(host, width, 4, ovratest::grey(), 0, 0, 3, level);
        rig.encoder().lineTarget = 20;
        EXPECT_EQ(rig.codeLine(page, 0, Shape::ImageRuns), 0) << block;
        // N = 1: the second push releases row 0, the window's last row, which is not checked.
        EXPECT_EQ(rig.codeLine(page, 1, Shape::ImageRuns), 0) << block;
        EXPECT_EQ(rig.encoder().lineSize, 0) << block;
        // N = 2: the third push releases rows 0 and 1, and row 0 is over the target.
        EXPECT_EQ(rig.codeLine(page, 2, Shape::ImageRuns), block == 2 ? 1 : 0) << block;
        EXPECT_EQ(rig.encoder().lineSize, block == 2 ? rig.encoder().largestLine : 0) << block;
        EXPECT_GT(rig.encoder().largestLine, 20) << block;
        // Once failed, the attempt stays failed, though rows 2 and 3 are small.
        EXPECT_EQ(rig.codeLine(page, 3, Shape::ImageRuns), block == 2 ? 1 : 0) << block;
        std::vector<uint8_t> code = rig.finish();
        expectSamePage(decode(rig, code, width, 4), page, ovratest::grey(), 0, "block " + std::to_string(block));
    }
}

// A window that can never hold a line's worst case: the line fails, nothing is written, and
// the nodes go back to the pool.
TEST(Sq21LineEdgeTest, LineFailsWhenTheStreamCannotGiveTheRoom)
{
    for (int32_t mode : {0, 1, 2}) {
        ovratest::Host host;
        Rig rig(host, 1, 2, ovratest::grey(), 0, 0, mode, Level{}, SQ21_LINE_SLACK);
        Page page(1, 2, pixel(77, 0, 0, 0, 0));
        int32_t freeBefore = rig.pool()->freeNodeCount;
        EXPECT_EQ(rig.codeLine(page, 0, Shape::ColourRuns), -1) << mode;
        EXPECT_EQ(rig.encoder().coder.outputLength, 0);
        EXPECT_EQ(rig.encoder().coder.lines, 0);
        EXPECT_EQ(rig.encoder().pageBytes, 0);
        // The failed line stands as the line above; the blank one went back.
        EXPECT_EQ(rig.pool()->freeNodeCount, freeBefore);
    }
}

TEST(Sq21LineEdgeTest, ImageReductionWithAnEmptyPoolWritesNothing)
{
    ovratest::Host host;
    Rig rig(host, 8, 2, ovratest::grey(), 0, 0, 1, Level{});
    Page page(8, 2, pixel(40, 0, 0, 0, 2));
    ASSERT_EQ(rig.codeLine(page, 0, Shape::ImageRuns), 0);
    EsLineNode* node = ES_GetLineNode(rig.pool());
    ASSERT_NE(node, nullptr);
    ovratest::fillNode(node, page, 1, 1, Shape::ImageRuns);
    std::vector<EsLineNode*> taken;
    while (EsLineNode* n = ES_GetLineNode(rig.pool()))
        taken.push_back(n);
    const Sq21Encoder& e = rig.encoder();
    int32_t length = e.coder.outputLength;
    uint8_t* at = e.output->buffer.current;
    EXPECT_EQ(rig.code(node), -1);
    EXPECT_EQ(e.coder.outputLength, length);
    EXPECT_EQ(e.output->buffer.current, at);
    EXPECT_EQ(e.coder.lines, 1);
    for (EsLineNode* n : taken)
        ES_PutLineNode(rig.pool(), n);
}

TEST(Sq21LineEdgeTest, OnlyImageReductionStopsAtThePageTarget)
{
    struct Case {
        int32_t mode;
        int32_t result;
        int32_t overflow;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 1}, Case{2, 0, 1}}) {
        ovratest::Host host;
        Rig rig(host, 8, 2, ovratest::grey(), 0, 0, c.mode, Level{});
        rig.encoder().lineTarget = 0;
        rig.encoder().pageTarget = 0;
        Page page(8, 2, pixel(40, 0, 0, 0, 2));
        EXPECT_EQ(rig.codeLine(page, 0, Shape::ImageRuns), c.result) << c.mode;
        EXPECT_EQ(rig.encoder().pageOverflow, c.overflow) << c.mode;
    }
}

// Every pixel a literal: a score of -W, and the literal map takes over for the next line.
TEST(Sq21LineEdgeTest, LineOfLiteralsSwitchesTheMap)
{
    const int32_t width = 12;
    Page page(width, 2);
    for (int32_t x = 0; x < width; ++x) {
        page.at(x, 0).value[0] = uint8_t(10 + 30 * x);
        page.at(x, 1).value[0] = uint8_t(10 + 30 * x);
    }
    for (int32_t mode : {0, 2}) {
        ovratest::Host host;
        Rig rig(host, width, 2, ovratest::grey(), 0, 0, mode, Level{});
        ASSERT_EQ(rig.codeLine(page, 0, Shape::ColourRuns), 0);
        EXPECT_EQ(rig.encoder().coder.selector, 1) << mode;
        // The second line repeats the first: one run from above, no switch back yet.
        ASSERT_EQ(rig.codeLine(page, 1, Shape::ColourRuns), 0);
        EXPECT_EQ(rig.encoder().coder.selector, 1) << mode;
        std::vector<uint8_t> code = rig.finish();
        expectSamePage(decode(rig, code, width, 2), page, ovratest::grey(), 0, "mode " + std::to_string(mode));
    }
}

TEST(Sq21LineEdgeTest, LineSizeCountsTheByteStillFilling)
{
    ovratest::Host host;
    Rig rig(host, 1, 1, ovratest::grey(), 0, 0, 0, Level{});
    Page page(1, 1, pixel(1, 0, 0, 0, 0));
    ASSERT_EQ(rig.codeLine(page, 0, Shape::ColourRuns), 0);
    // 10 001: nothing stored yet, five bits waiting.
    EXPECT_EQ(rig.encoder().lastLineBytes, 0);
    EXPECT_EQ(rig.encoder().lineSize, 1);
    EXPECT_EQ(rig.encoder().largestLine, 1);
    EXPECT_EQ(rig.encoder().largestLineIndex, 0);
}

// A near match at W - p1 changes a pixel the sentinel was made from; the far run that follows
// must still stop at the sentinel, set again for the last pixels of the row.
TEST(Sq21LineEdgeTest, SentinelIsSetAgainNearTheRowEnd)
{
    const int32_t width = 40;
    Page page(width, 3);
    page.at(32, 0).value[0] = 15;
    const uint8_t q[8] = {200, 30, 230, 60, 250, 90, 170, 100};
    for (int32_t x = 0; x < 24; ++x)
        page.at(x, 1).value[0] = 128;
    for (int32_t x = 24; x < width; ++x)
        page.at(x, 1).value[0] = q[(x - 24) % 8];
    // Pixel 32 (first of the second period) lies 3 from the 15 above it: taken as 15, which is
    // what the sentinel of the original 18 reads.
    page.at(32, 1).value[0] = 18;
    // A line after it, which a run past the end would shift.
    for (int32_t x = 0; x < width; ++x)
        page.at(x, 2).value[0] = uint8_t(60 * (x % 3));
    ovratest::Host host;
    Level level;
    level.p0 = 600;
    Rig rig(host, width, 3, ovratest::grey(), 0, 0, 2, level);
    ASSERT_TRUE(rig.codePage(page, Shape::ImageRuns));
    std::vector<uint8_t> code = rig.finish();
    EXPECT_EQ(rig.kept().at(32, 1).value[0], 15);
    EXPECT_EQ(rig.kept().at(33, 1).value[0], 30);
    expectSamePage(decode(rig, code, width, 3), rig.kept(), ovratest::grey(), 0, "decoded");
}

TEST(Sq21LineEdgeTest, KernelsBindByPixelType)
{
    EsPixelFormat none{7, 1, 0, 0};
    EXPECT_EQ(ES_SQ21GetStrictMatch(&none, nullptr), nullptr);
    EXPECT_EQ(ES_SQ21GetNearMatch(2), nullptr);
    EXPECT_EQ(ES_SQ21GetErrorFeedback(2, 0, nullptr), nullptr);
    EXPECT_EQ(ES_SQ21GetRasterCoder(2, 0, nullptr), nullptr);
    EsPixelFormat rgb3{2, 3, 0, 0};
    EXPECT_EQ(ES_SQ21GetDiffCoder(&rgb3, 0, 0, 0, nullptr), nullptr);
    EsPixelFormat noOrder{2, 4, 0, 0};
    EXPECT_EQ(ES_SQ21GetDiffCoder(&noOrder, 0, 0, 0, nullptr), nullptr);
    EsPixelFormat cmyk{4, 4, 0, 0};
    EXPECT_EQ(ES_SQ21GetDiffCoder(&cmyk, 8, 0, 0, nullptr), nullptr);
    EXPECT_NE(ES_SQ21GetDiffCoder(&cmyk, 0, 0, 0, nullptr), nullptr);
}

}
