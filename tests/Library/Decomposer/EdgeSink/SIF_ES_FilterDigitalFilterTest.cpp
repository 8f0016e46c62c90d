#include <gtest/gtest.h>

#include "EdgeSink/SIF_ES_FilterDigitalFilter.h"
#include "SifRowFilterRig.h"

namespace {

// A digital-filter table (code 106): four unread bytes, then per component c0, c1, c2, c3 as
// signed 16-bit little-endian words. The same weights for every component.
std::vector<uint8_t> weightTable(int16_t c0, int16_t c1 = 0, int16_t c2 = 0, int16_t c3 = 0)
{
    std::vector<uint8_t> t(36, 0xEE);
    const int16_t c[4] = {c0, c1, c2, c3};
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t i = 0; i < 4; ++i) {
            t[size_t(4 + 8 * k + 2 * i)] = uint8_t(uint16_t(c[i]));
            t[size_t(5 + 8 * k + 2 * i)] = uint8_t(uint16_t(c[i]) >> 8);
        }
    return t;
}

class DigitalFilterTest : public SifRowFilterRig {
protected:
    void build(int32_t parameter)
    {
        filter = SIF_CreateDigitalFilter(parameter, ES_FORMAT_RUNS, 1, &sifGray, 8, &sifCmyk, &next.ops, pool,
                                         host.context());
        ASSERT_NE(filter, nullptr);
    }

    // One monochrome row through the filter; its pixels out.
    std::vector<uint8_t> filterRow(const std::vector<uint8_t>& values)
    {
        const int32_t width = int32_t(values.size());
        EXPECT_EQ(start(1, width, 1), 0);
        next.rows.clear();
        EXPECT_EQ(send(imageRow(values, 1)), 0);
        EXPECT_EQ(filter->EndPage(filter), 0);
        return next.rows.empty() ? std::vector<uint8_t>{} : next.rows[0].pixels;
    }
};

}

// Weights in 1/4096: c0 4096 is the identity; a row of one colour run leaves as one image run
// of the same class with the same bytes.
TEST_F(DigitalFilterTest, TheIdentityWeightsReproduceEveryRow)
{
    resources.add(106, 0, weightTable(4096));
    build(0);
    ASSERT_EQ(start(0, 8, 1), 0);
    EsLineNode* n = node();
    colour(n, 0, 7, {10, 20, 30, 40}, ES_RUN_SAME_AS_ABOVE | 2);
    EXPECT_EQ(send(n), 0);
    ASSERT_EQ(next.rows.size(), 1u);
    const SifRowOut& row = next.rows[0];
    ASSERT_EQ(row.runs.size(), 1u);
    EXPECT_EQ(row.runs[0].attr, ES_RUN_IMAGE | 2);
    EXPECT_EQ(row.imageKind, ES_IMAGE_FULL);
    EXPECT_TRUE(row.imagesInPlace);
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(next.pixels(0, x, 1), (std::vector<uint8_t>{10, 20, 30, 40})) << x;
    EXPECT_EQ(filter->EndPage(filter), 0);
}

// Worked by hand, weights c0 2048, c1 1024 (a [1 2 1] / 4 blur): an impulse of 255 gives
// 1024 x 255 / 4096 = 63.75 -> 64 beside it and 127.5 -> 128 on it (half rounds up).
// Rows of six pixels or fewer and the three pixels at each end stay.
TEST_F(DigitalFilterTest, SumsRoundHalfUpAndTheEndsStay)
{
    resources.add(106, 0, weightTable(2048, 1024));
    build(0);
    EXPECT_EQ(filterRow({0, 0, 0, 0, 255, 0, 0, 0, 0}), (std::vector<uint8_t>{0, 0, 0, 64, 128, 64, 0, 0, 0}));
    EXPECT_EQ(filterRow({255, 0, 0, 0, 0, 0, 0, 255}), (std::vector<uint8_t>{255, 0, 0, 0, 0, 0, 0, 255}));
    EXPECT_EQ(filterRow({0, 0, 255, 0, 0, 0}), (std::vector<uint8_t>{0, 0, 255, 0, 0, 0}));
    EXPECT_EQ(filterRow({9}), (std::vector<uint8_t>{9}));
}

// c1 alone: every sum is the two neighbours as they came in. Filtering in place without the
// delay would give pixel 4 the new pixel 3 (80 + 60 = 140) instead of 40 + 60 = 100.
TEST_F(DigitalFilterTest, SumsUseTheValuesBeforeFiltering)
{
    resources.add(106, 0, weightTable(0, 4096));
    build(0);
    EXPECT_EQ(filterRow({10, 20, 30, 40, 50, 60, 70, 80}), (std::vector<uint8_t>{10, 20, 30, 80, 100, 60, 70, 80}));
}

// Worked by hand: 128 x 8144 = 254.5 x 4096 rounds up to 255, one weight less (254.47) down to
// 254; 128 x 8192 = 256 x 4096 is held to 255; 4096 x 10 - 4096 x 200 is below 0.
TEST_F(DigitalFilterTest, SumsBelowZeroGiveZeroAndFrom255AndAHalfGive255)
{
    struct Case {
        int16_t c0, c1;
        uint8_t centre, neighbours, expected;
    };
    const Case cases[] = {
        {8144, 0, 128, 0, 255},
        {8143, 0, 128, 0, 254},
        {8192, 0, 128, 0, 255},
        {4096, -4096, 10, 100, 0},
        {32767, 0, 255, 0, 255},
    };
    int32_t table = 0;
    for (const Case& c : cases) {
        resources.add(106, table, weightTable(c.c0, c.c1));
        filter = SIF_CreateDigitalFilter(table << 8 | table, ES_FORMAT_RUNS, 1, &sifGray, 8, &sifCmyk, &next.ops,
                                         pool, host.context());
        ASSERT_NE(filter, nullptr);
        const uint8_t v = c.centre, n = c.neighbours;
        EXPECT_EQ(filterRow({n, n, n, n, v, n, n, n, n})[4], c.expected) << c.c0 << ", " << c.c1;
        EXPECT_EQ(filter->Destroy(filter), 0);
        filter = nullptr;
        ++table;
    }
}

// Parameter 0x0305: class-2 pixels use table 5 (the low byte), all others table 3.
TEST_F(DigitalFilterTest, ClassTwoUsesTheTableOfTheLowByte)
{
    resources.add(106, 3, weightTable(4096));
    resources.add(106, 5, weightTable(2048));
    build(0x0305);
    ASSERT_EQ(start(0, 10, 1), 0);
    EsLineNode* n = node();
    colour(n, 0, 3, {100, 100, 100, 100}, 1);
    colour(n, 4, 5, {100, 100, 100, 100}, 2);
    colour(n, 6, 9, {100, 100, 100, 100}, 3);
    EXPECT_EQ(send(n), 0);
    ASSERT_EQ(next.rows.size(), 1u);
    for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(next.pixels(0, x, 1)[0], x == 4 || x == 5 ? 50 : 100) << x;
    ASSERT_EQ(next.rows[0].runs.size(), 3u);
    EXPECT_EQ(next.rows[0].runs[1].attr, ES_RUN_IMAGE | 2);
    EXPECT_EQ(filter->EndPage(filter), 0);
}

// A parameter whose low byte is negative, or whose upper bits are, names no table.
TEST_F(DigitalFilterTest, ATableNumberNoTableCanHaveIsRefusedAtCreation)
{
    for (int32_t parameter : {0x01FF, 0x0180, -0x100, INT32_MIN})
        EXPECT_EQ(SIF_CreateDigitalFilter(parameter, ES_FORMAT_RUNS, 1, &sifGray, 8, &sifCmyk, &next.ops, pool,
                                          host.context()),
                  nullptr)
            << parameter;
    EsClearLog();
    EXPECT_EQ(SIF_CreateDigitalFilter(0, 8, 1, &sifGray, 8, &sifCmyk, &next.ops, pool, host.context()), nullptr);
    EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at .\\src\\SIF_ES_FilterDigitalFilter, 110\n");
}

// Without a host table the page is refused: nothing forwarded, nothing kept.
TEST_F(DigitalFilterTest, APageWithoutItsTablesIsRefusedAndKeepsNothing)
{
    resources.add(106, 1, weightTable(4096));
    build(0x0102); // table 2 is missing
    const int32_t withFilter = SifPoolUnitsInUse(host.context());
    EXPECT_EQ(start(0, 8, 1), -1);
    EXPECT_EQ(next.startPages, 0);
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), withFilter) << "row buffer given back";
}

// Mend: a wrong row count answers -1 but ends the page below and gives the row buffer back; a
// page that never ends has its buffer given back by the next StartPage (or by Destroy, which
// TearDown checks).
TEST_F(DigitalFilterTest, AWrongRowCountEndsThePageBelowAndFreesTheRowBuffer)
{
    resources.add(106, 0, weightTable(4096));
    build(0);
    const int32_t withFilter = SifPoolUnitsInUse(host.context());
    ASSERT_EQ(start(1, 8, 2), 0);
    EXPECT_EQ(send(imageRow({1, 2, 3, 4, 5, 6, 7, 8}, 1)), 0);
    EXPECT_EQ(filter->EndPage(filter), -1);
    EXPECT_EQ(next.endPages, 1);
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), withFilter);

    ASSERT_EQ(start(1, 8, 2), 0);
    ASSERT_EQ(start(1, 8, 2), 0); // the first page never ended
    EXPECT_EQ(send(imageRow({1, 2, 3, 4, 5, 6, 7, 8}, 1)), 0);
    EXPECT_EQ(send(imageRow({1, 2, 3, 4, 5, 6, 7, 8}, 1)), 0);
    EXPECT_EQ(filter->EndPage(filter), 0);
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), withFilter);
    ASSERT_EQ(start(1, 8, 2), 0); // left open: Destroy gives it back
}
