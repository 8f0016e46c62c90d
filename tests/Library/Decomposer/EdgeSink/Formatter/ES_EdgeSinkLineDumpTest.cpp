// The line-node dump: its job and page headers worked out by hand, the runs leaving in batches
// of 1000, the pixel row behind them, and a refused write giving the node back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EdgeSink/Formatter/ES_EdgeSinkLineDump.h"
#include "EsFormatterRig.h"
#include "Renderer/RND_PageExtents.h"

namespace {

constexpr EsPixelFormat bgrxPage = {2, 4, 2, 1};

EdgeSinkSpec dumpSpec()
{
    EdgeSinkSpec spec{};
    spec.formatterId = 0x6006;
    esSetPlane(spec.planeA, 8, 0, bgrxPage);
    esSetPlane(spec.planeB, 8, 0, bgrxPage);
    return spec;
}

std::string little(std::initializer_list<int32_t> values)
{
    std::string out;
    for (int32_t v : values)
        for (int k = 0; k < 4; ++k)
            out += char(uint32_t(v) >> (8 * k));
    return out;
}

class LineDumpTest : public EsFormatterRig {
protected:
    void SetUp() override
    {
        ASSERT_NE(create(dumpSpec(), 3000, 4, 600, 1200), nullptr);
        ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    }
};

}

// Job header -1, 600, 1200 before the first page only; the page header is the format, the
// size, the rectangle form 2 and four rectangles with their unknown flags: 108 bytes.
TEST_F(LineDumpTest, PageHeadersCarryTheFormatSizeAndRectangles)
{
    ASSERT_EQ(startPage(bgrxPage, 30, 4), 0);
    const std::string whole = little({0, 0, 0, 29, 3});
    EXPECT_EQ(output.bytes(),
              little({-1, 600, 1200}) + little({2, 4, 2, 1, 30, 4, 2}) + whole + whole + whole + whole);
    ASSERT_EQ(endPage(), 0);

    RndPageExtents extents{};
    for (int32_t k = 0; k < RND_EXTENT_CLASSES; ++k) {
        extents.minX[k] = 10 + k;
        extents.minY[k] = 20 + k;
        extents.maxX[k] = 30 + k;
        extents.maxY[k] = 40 + k;
    }
    extents.maxY[2] = -1;
    output = EsRigOutput{};
    ASSERT_EQ(startPage(bgrxPage, 30, 4, 0, &extents), 0);
    EXPECT_EQ(output.bytes(), little({2, 4, 2, 1, 30, 4, 2}) + little({0, 10, 20, 30, 40}) +
                                  little({0, 11, 21, 31, 41}) + little({1, 12, 22, 32, -1}) +
                                  little({0, 13, 23, 33, 43}));
    EXPECT_EQ(output.bytes().size(), size_t(ES_DUMP_PAGE_HEADER));
    ASSERT_EQ(endPage(), 0);
}

// 2500 runs leave as 16000, 16000 and 8000 bytes behind the run count and the image kind;
// then the pixel row. A run is its attribute word most significant byte first, x0 and x1 and
// its four colour bytes.
TEST_F(LineDumpTest, RunsLeaveInBatchesOfAThousand)
{
    ASSERT_EQ(startPage(bgrxPage, 3000, 1), 0);
    output = EsRigOutput{};
    std::vector<EsRigRun> runs;
    for (int32_t x = 0; x < 2499; ++x)
        runs.push_back(esColourRun(x, x, {x & 0xFF, 2, 3, 4}, uint32_t(x % 4)));
    runs.push_back(esImageRun(2499, std::vector<uint32_t>(501, 0x44332211)));
    ASSERT_EQ(writeRow(runs), 0);
    ASSERT_EQ(output.writes.size(), 6u);
    EXPECT_EQ(output.writes[0], little({2500}));
    EXPECT_EQ(output.writes[1], little({ES_IMAGE_MIXED}));
    EXPECT_EQ(output.writes[2].size(), 16000u);
    EXPECT_EQ(output.writes[3].size(), 16000u);
    EXPECT_EQ(output.writes[4].size(), 8000u);
    EXPECT_EQ(output.writes[5].size(), 12000u);
    EXPECT_EQ(output.writes[2].substr(16 * 7, 16),
              esText(esBytes({0, 0, 0, 3})) + little({7, 7}) + esText(esBytes({7, 2, 3, 4})));
    EXPECT_EQ(output.writes[4].substr(16 * 499, 12), esText(esBytes({0, 0, 0, 0x80})) + little({2499, 2999}));
    EXPECT_EQ(output.writes[5].substr(4 * 2499, 4), esText(esBytes({0x11, 0x22, 0x33, 0x44})));
    ASSERT_EQ(endPage(), 0);
}

// A line of colour runs has no pixel row; EndJob flushes and answers 0.
TEST_F(LineDumpTest, ALineOfColourRunsHasNoPixelRow)
{
    ASSERT_EQ(startPage(bgrxPage, 8, 1), 0);
    output = EsRigOutput{};
    ASSERT_EQ(writeRow({esColourRun(0, 7, {1, 2, 3, 4})}), 0);
    EXPECT_EQ(output.bytes(), little({1, 0}) + esText(esBytes({0, 0, 0, 0})) + little({0, 7}) +
                                  esText(esBytes({1, 2, 3, 4})));
    ASSERT_EQ(endPage(), 0);
    EXPECT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
}

// A refused write ends the line with its code and the node back in the pool, at every step.
TEST_F(LineDumpTest, ARefusedWriteGivesTheNodeBack)
{
    struct Case {
        int32_t takenBefore; // writes of the line taken before the refusal
        int32_t result;
    };
    for (const Case& c : {Case{0, 5}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}}) {
        SCOPED_TRACE(c.takenBefore);
        ASSERT_EQ(startPage(bgrxPage, 3000, 1), 0);
        output.failAfter = int32_t(output.writes.size()) + c.takenBefore;
        std::vector<EsRigRun> runs;
        for (int32_t x = 0; x < 1500; ++x)
            runs.push_back(esColourRun(x, x, {1, 2, 3, 4}));
        runs.push_back(esImageRun(1500, std::vector<uint32_t>(1500, 7)));
        const int32_t free = pool->freeNodeCount;
        EXPECT_EQ(writeRow(runs), c.result);
        EXPECT_EQ(pool->freeNodeCount, free);
        endPage();
        output.failAfter = -1;
    }
}

// A page start whose headers are refused fails; the job header leads the next page.
TEST_F(LineDumpTest, ARefusedHeaderFailsThePageStart)
{
    output.failAfter = 0;
    EXPECT_EQ(startPage(bgrxPage, 30, 4), -1);
    output.failAfter = -1;
    ASSERT_EQ(startPage(bgrxPage, 30, 4), 0);
    EXPECT_EQ(output.bytes().substr(0, 12), little({-1, 600, 1200}));
}
