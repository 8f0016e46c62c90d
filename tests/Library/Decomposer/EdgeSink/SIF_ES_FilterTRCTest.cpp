/*
 * Checks a filter that scales the bytes of run colours and image pixels by a percentage, first its
 * arithmetic on single values, then its handling of whole pages. The fixture places the filter
 * above a recording stage, next, so a test sends line nodes in at the top and reads what arrived
 * in next.rows. A page needs a selected set before StartPage and as many rows as it declared
 * before EndPage, and several tests break one of these conditions on purpose.
 */
#include <gtest/gtest.h>

#include "EdgeSink/SIF_ES_FilterTRC.h"
#include "SifRowFilterRig.h"

namespace {

class TrcFilterTest : public SifRowFilterRig {
protected:
    // Has to return void, because a fatal gtest assertion leaves the function with a plain return.
    void build(int32_t percentage)
    {
        // The two formats become the selectable sets: set 0 is the colour one (sifCmyk), set 1 the
        // monochrome one (sifGray).
        filter = SIF_CreateTrcFilter(percentage, ES_FORMAT_RUNS, 1, &sifGray, 8, &sifCmyk, &next.ops, pool,
                                     host.context());
        ASSERT_NE(filter, nullptr);
    }
};

}

// Worked by hand: the single-precision product v x (p / 100), plus 0.5, cut. 21 % of 150 is
// 31.4999981 in single precision, so it rounds down; p / 100 = 0.7f times 255 is exactly 178.5.
TEST(TrcScaleTest, BytesScaleByThePercentageRoundedHalfUp)
{
    struct Case {
        int32_t p;
        uint8_t v;
        uint8_t expected;
    };
    // For example 50 % of 255 is 127.5, plus 0.5 gives 128, while 33 % of 3 is 0.99, plus 0.5
    // gives 1.49 and is cut to 1.
    const Case cases[] = {
        {100, 0, 0}, {100, 1, 1}, {100, 128, 128}, {100, 255, 255},
        {50, 255, 128}, {50, 1, 1}, {50, 2, 1},
        {21, 150, 31},
        {70, 255, 179}, {70, 5, 4}, {70, 15, 11}, {35, 200, 70}, {33, 3, 1},
        {0, 255, 0},
        // outside 0..100 the result is held to a byte
        {150, 200, 255}, {101, 255, 255}, {-10, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SIF_TrcScale(c.v, c.p), c.expected) << c.p << "% of " << int(c.v);
}

TEST_F(TrcFilterTest, ColourRunsScaleTheirFirstBBytesAndImageRunsEveryPixel)
{
    build(50);
    ASSERT_EQ(start(0, 6, 1), 0);
    EsLineNode* n = node();
    // Run ends are inclusive: pixels 0 to 1 here and 2 to 5 below fill the width of 6.
    colour(n, 0, 1, {200, 100, 50, 255, 77, 77, 77, 77}, 2);
    // The odd values show the rounding at 50 %: 255 becomes 128, 1 becomes 1 and 3 becomes 2.
    image(n, 2, 5, 4, {2, 4, 6, 8, 10, 12, 14, 16, 255, 0, 1, 3, 20, 40, 60, 80});
    EXPECT_EQ(send(n), 0);
    ASSERT_EQ(next.rows.size(), 1u);
    const SifRowOut& row = next.rows[0];
    ASSERT_EQ(row.runs.size(), 2u);
    EXPECT_EQ(row.runs[0].attr, 2u);
    const uint8_t expectedColour[8] = {100, 50, 25, 128, 77, 77, 77, 77}; // bytes past b stay
    EXPECT_EQ(std::memcmp(row.runs[0].colour, expectedColour, 8), 0);
    EXPECT_TRUE(row.imagesInPlace);
    EXPECT_EQ(row.pixels, (std::vector<uint8_t>{100, 50, 25, 128, 100, 50, 25, 128, 1, 2, 3, 4, 5, 6, 7, 8, 128, 0, 1,
                                                2, 10, 20, 30, 40}));

    // Monochrome: one byte a pixel, only the colour's first byte.
    ASSERT_EQ(filter->EndPage(filter), 0);
    ASSERT_EQ(start(1, 4, 1), 0);
    // Drops the colour page's row, so that rows[0] below is the monochrome one.
    next.rows.clear();
    n = node();
    colour(n, 0, 1, {200, 100, 50, 255});
    image(n, 2, 3, 1, {9, 255});
    EXPECT_EQ(send(n), 0);
    ASSERT_EQ(next.rows.size(), 1u);
    const uint8_t expectedMono[4] = {100, 100, 50, 255};
    EXPECT_EQ(std::memcmp(next.rows[0].runs[0].colour, expectedMono, 4), 0);
    // The two leading 100s come from the colour run; the image bytes follow, 9 giving 4.5 and so
    // 5.
    EXPECT_EQ(next.rows[0].pixels, (std::vector<uint8_t>{100, 100, 5, 128}));
    EXPECT_EQ(filter->EndPage(filter), 0);
}

TEST_F(TrcFilterTest, AHundredPercentLeavesEveryByteAsItWas)
{
    build(100);
    ASSERT_EQ(start(0, 5, 1), 0);
    EsLineNode* n = node();
    colour(n, 0, 0, {1, 2, 3, 4}, ES_RUN_SAME_AS_ABOVE | 1);
    image(n, 1, 4, 4, {0, 1, 127, 128, 129, 200, 254, 255, 9, 8, 7, 6, 255, 255, 0, 0});
    EXPECT_EQ(send(n), 0);
    ASSERT_EQ(next.rows.size(), 1u);
    // The flag may stay: equal colours scale to equal colours, so a run that matched the row above
    // still does.
    EXPECT_EQ(next.rows[0].runs[0].attr, ES_RUN_SAME_AS_ABOVE | 1);
    EXPECT_EQ(next.rows[0].pixels, (std::vector<uint8_t>{1, 2, 3, 4, 0, 1, 127, 128, 129, 200, 254, 255, 9, 8, 7, 6,
                                                         255, 255, 0, 0}));
    EXPECT_EQ(next.rows[0].imageKind, ES_IMAGE_MIXED);
    EXPECT_EQ(filter->EndPage(filter), 0);
}

TEST_F(TrcFilterTest, APageIsRefusedWithoutASelectedSetOrWiderThanThePool)
{
    build(70);
    EXPECT_EQ(filter->StartPage(filter, 4, 1, &sifGray), -1);
    EXPECT_EQ(next.startPages, 0);
    EXPECT_EQ(filter->SelectPlane(filter, 0, resources.session()), 0);
    EXPECT_EQ(filter->StartPage(filter, kMaxWidth + 1, 1, &sifCmyk), -1);
    EXPECT_EQ(filter->Reset(filter), 0);
    EXPECT_EQ(filter->StartPage(filter, 4, 1, &sifGray), -1);
    // Still zero after three refusals: a page is turned down before the stage below hears of it.
    EXPECT_EQ(next.startPages, 0);
    EXPECT_EQ(resources.requests(), 0) << "the tone curve needs no host table";
}

// Without an empty node below, the row is lost (-1) but still counts and goes back to the pool.
TEST_F(TrcFilterTest, ARowWithoutAnEmptyNodeBelowFailsAndStillCounts)
{
    build(70);
    ASSERT_EQ(start(1, 4, 2), 0);
    next.giveNodes = false;
    EsLineNode* n = node();
    colour(n, 0, 3, {9});
    EXPECT_EQ(send(n), -1);
    next.giveNodes = true;
    n = node();
    colour(n, 0, 3, {9});
    EXPECT_EQ(send(n), 0);
    // Answers 0 only because the lost row was counted: one failed and one delivered make the two
    // declared.
    EXPECT_EQ(filter->EndPage(filter), 0);
    EXPECT_EQ(next.endPages, 1);
}

// Mend: a page of the wrong row count answers -1, and the page below is still ended so the
// encoder does not keep it open.
TEST_F(TrcFilterTest, AWrongRowCountFailsButStillEndsThePageBelow)
{
    build(70);
    // Declares three rows, of which only one is sent.
    ASSERT_EQ(start(1, 4, 3), 0);
    EsLineNode* n = node();
    colour(n, 0, 3, {9});
    EXPECT_EQ(send(n), 0);
    EXPECT_EQ(filter->EndPage(filter), -1);
    EXPECT_EQ(next.endPages, 1);
}

TEST_F(TrcFilterTest, AnInputFormatOutsideTheDescriptorIsRefusedWithItsReport)
{
    // Empties the log first, so the line read below can only come from this call.
    EsClearLog();
    EXPECT_EQ(SIF_CreateTrcFilter(70, 8, 1, &sifGray, 8, &sifCmyk, &next.ops, pool, host.context()), nullptr);
    EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at .\\src\\SIF_ES_FilterTRC, 91\n");
}
