// The image reducer of the Round21 mode: when windows are released, and what the three methods
// make of a window. Every expected value below is worked out by hand from the rules (rounded mean
// (S + floor(k / 2)) div k over the named bytes; isolated = unlike all eight neighbours).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EdgeSink/Codec/Square21/ES_SQ21Reducer.h"

namespace {

struct Released {
    int32_t push;               // index of the push that released it
    std::vector<uint8_t> bytes; // the line as released
};

// A reducer over its own ring, recording every line it releases.
class ReducerRig {
public:
    ReducerRig(int32_t width, int32_t height, int32_t blockSize, int32_t format, int32_t method)
        : ring_(size_t(blockSize + 2) * size_t(width) * size_t(ES_SQ21ReducerBytesPerPixel(format)))
    {
        r_.width = width;
        r_.height = height;
        r_.blockSize = blockSize;
        r_.format = format;
        r_.method = method;
        r_.rowBytes = width * ES_SQ21ReducerBytesPerPixel(format);
        r_.ring = ring_.data();
        ES_SQ21ReducerSetSink(&r_, sink, this);
    }

    void push(const std::vector<uint8_t>& line)
    {
        ES_SQ21ReducerPushLine(&r_, line.data());
        ++pushes_;
    }

    const std::vector<Released>& released() const { return released_; }
    int32_t lineCount() const { return r_.lineCount; }

private:
    static void sink(const uint8_t* line, void* context)
    {
        auto* rig = static_cast<ReducerRig*>(context);
        rig->released_.push_back({rig->pushes_, std::vector<uint8_t>(line, line + rig->r_.rowBytes)});
    }

    std::vector<uint8_t> ring_;
    Sq21Reducer r_{};
    int32_t pushes_ = 0;
    std::vector<Released> released_;
};

// Line k of a one-byte page: every pixel holds k.
std::vector<uint8_t> flatLine(int32_t width, uint8_t k)
{
    return std::vector<uint8_t>(size_t(width), k);
}

struct Schedule {
    int32_t blockSize;
    int32_t height;
    std::vector<int32_t> releasedAt; // per page line, the push that releases it
};

TEST(Sq21ReducerTest, WindowsAreReleasedWhenTheLineAfterThemArrives)
{
    const Schedule cases[] = {
        {4, 10, {4, 4, 4, 4, 8, 8, 8, 8, 9, 9}},  // the last window of two lines goes with the last push
        {1, 5, {1, 2, 3, 4, 4}},                   // one push late, the last line at the last push
        {4, 1, {0}},                               // a one-line page
        {4, 8, {4, 4, 4, 4, 7, 7, 7, 7}},
        {17, 20, {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 19, 19, 19}},
    };
    for (const Schedule& c : cases) {
        // Flat lines have no isolated pixel, so each line comes out as it went in.
        ReducerRig rig(6, c.height, c.blockSize, SQ21_REDUCE_GREY, SQ21_REDUCE_ISOLATED);
        for (int32_t y = 0; y < c.height; ++y)
            rig.push(flatLine(6, uint8_t(y)));
        ASSERT_EQ(rig.released().size(), size_t(c.height)) << "N " << c.blockSize << " H " << c.height;
        for (int32_t y = 0; y < c.height; ++y) {
            EXPECT_EQ(rig.released()[size_t(y)].push, c.releasedAt[size_t(y)]) << "N " << c.blockSize << " line " << y;
            EXPECT_EQ(rig.released()[size_t(y)].bytes, flatLine(6, uint8_t(y))) << "N " << c.blockSize << " line " << y;
        }
        // Further pushes are ignored.
        rig.push(flatLine(6, 99));
        EXPECT_EQ(rig.released().size(), size_t(c.height));
        EXPECT_EQ(rig.lineCount(), c.height + 1);
    }
}

// One window of one line: lines[0] and lines[2] are the line itself.
std::vector<uint8_t> reduceOneLine(std::vector<uint8_t> line, int32_t width, int32_t blockSize, int32_t format,
                                   int32_t method)
{
    uint8_t* lines[3] = {line.data(), line.data(), line.data()};
    ES_SQ21ReduceWindow(width, blockSize, 1, lines, format, method);
    return line;
}

TEST(Sq21ReducerTest, BlockAverageCutsTheLineIntoBlocksOfNPixels)
{
    // W = 10, N = 4: blocks of 4, 4 and 2 pixels. Sums 4, 33 and 3: (4 + 2) / 4 = 1,
    // (33 + 2) / 4 = 8, (3 + 1) / 2 = 2 (a block of 1 and 2 gives 2 for both).
    const std::vector<uint8_t> line = {0, 0, 0, 4, 8, 8, 8, 9, 1, 2};
    const std::vector<uint8_t> want = {1, 1, 1, 1, 8, 8, 8, 8, 2, 2};
    for (int32_t method : {SQ21_REDUCE_MARKED, SQ21_REDUCE_BLOCK})
        EXPECT_EQ(reduceOneLine(line, 10, 4, SQ21_REDUCE_GREY, method), want) << "method " << method;
}

TEST(Sq21ReducerTest, BlockAverageSpansEveryLineOfTheWindow)
{
    // N = 2, two lines, W = 3: block of columns 0-1 holds 10, 20, 30, 41 -> (101 + 2) / 4 = 25;
    // the narrow block (column 2) holds 7 and 8 -> (15 + 1) / 2 = 8.
    std::vector<uint8_t> a = {10, 20, 7};
    std::vector<uint8_t> b = {30, 41, 8};
    uint8_t* lines[4] = {a.data(), a.data(), b.data(), b.data()};
    ES_SQ21ReduceWindow(3, 2, 2, lines, SQ21_REDUCE_GREY, SQ21_REDUCE_BLOCK);
    EXPECT_EQ(a, (std::vector<uint8_t>{25, 25, 8}));
    EXPECT_EQ(b, (std::vector<uint8_t>{25, 25, 8}));
}

TEST(Sq21ReducerTest, FourByteBlockAverageTreatsEveryByteOnItsOwn)
{
    // Two pixels: per byte (1 + 2 + 1) / 2 = 2, (10 + 11 + 1) / 2 = 11, (0 + 255 + 1) / 2 = 128, (7 + 7 + 1) / 2 = 7.
    const std::vector<uint8_t> line = {1, 10, 0, 7, 2, 11, 255, 7};
    EXPECT_EQ(reduceOneLine(line, 2, 2, SQ21_REDUCE_FOUR, SQ21_REDUCE_BLOCK),
              (std::vector<uint8_t>{2, 11, 128, 7, 2, 11, 128, 7}));
    // Formats 256 and 257 keep the marker byte and average bytes 1 to 3.
    const std::vector<uint8_t> marked = {0xFF, 10, 20, 30, 0x00, 21, 40, 31};
    for (int32_t format : {SQ21_REDUCE_CLASSED, SQ21_REDUCE_LEVELLED})
        EXPECT_EQ(reduceOneLine(marked, 2, 2, format, SQ21_REDUCE_BLOCK),
                  (std::vector<uint8_t>{0xFF, 16, 30, 31, 0x00, 16, 30, 31}))
            << "format " << format;
}

TEST(Sq21ReducerTest, MarkedAverageTakesOnlyMarkedPixels)
{
    // Format 257 marks 0xFF; pixels 0 and 2 are marked: (10 + 31 + 1) / 2 = 21, (20 + 20 + 1) / 2 = 20,
    // (0 + 255 + 1) / 2 = 128. Pixel 1 and every marker byte stay.
    const std::vector<uint8_t> line = {0xFF, 10, 20, 0, 0x01, 99, 98, 97, 0xFF, 31, 20, 255, 0xFE, 5, 5, 5};
    EXPECT_EQ(reduceOneLine(line, 4, 4, SQ21_REDUCE_LEVELLED, SQ21_REDUCE_MARKED),
              (std::vector<uint8_t>{0xFF, 21, 20, 128, 0x01, 99, 98, 97, 0xFF, 21, 20, 128, 0xFE, 5, 5, 5}));
    // Format 256 marks (byte 0 & 3) = 1: pixel 1 alone is marked there, and one value is left as it is.
    EXPECT_EQ(reduceOneLine(line, 4, 4, SQ21_REDUCE_CLASSED, SQ21_REDUCE_MARKED), line);
    // A 257 block with a single marked pixel is unchanged.
    const std::vector<uint8_t> single = {0xFF, 10, 20, 0, 0x00, 99, 98, 97};
    EXPECT_EQ(reduceOneLine(single, 2, 2, SQ21_REDUCE_LEVELLED, SQ21_REDUCE_MARKED), single);
}

// A 4 x 4 grey window (N = 4) inside flat lines of 50, with the given pixels set.
struct Spot {
    int32_t x;
    int32_t y;
    uint8_t value;
};

std::vector<std::vector<uint8_t>> smoothFlat(const std::vector<Spot>& spots)
{
    std::vector<std::vector<uint8_t>> rows(6, std::vector<uint8_t>(8, 50));
    for (const Spot& s : spots)
        rows[size_t(s.y + 1)][size_t(s.x)] = s.value;
    uint8_t* lines[6];
    for (size_t i = 0; i < 6; ++i)
        lines[i] = rows[i].data();
    ES_SQ21ReduceWindow(8, 4, 4, lines, SQ21_REDUCE_GREY, SQ21_REDUCE_ISOLATED);
    return rows;
}

TEST(Sq21ReducerTest, IsolatedPixelsOfABlockTakeTheirCommonMean)
{
    // Two isolated pixels, 10 and 21, in the first block: both become (31 + 1) / 2 = 16.
    auto rows = smoothFlat({{1, 0, 10}, {2, 2, 21}});
    EXPECT_EQ(rows[1][1], 16);
    EXPECT_EQ(rows[3][2], 16);
    // One isolated pixel alone stays.
    rows = smoothFlat({{5, 1, 10}});
    EXPECT_EQ(rows[2][5], 10);
    // A pixel equal to one neighbour is not isolated: 10 beside 10 stays, the lone 21 stays.
    rows = smoothFlat({{1, 1, 10}, {2, 1, 10}, {1, 3, 21}});
    EXPECT_EQ(rows[2][1], 10);
    EXPECT_EQ(rows[2][2], 10);
    EXPECT_EQ(rows[4][1], 21);
    // The line below the window counts as a neighbour: 30 over a 30 is not isolated, so the
    // isolated 90 of its block is alone and stays.
    std::vector<std::vector<uint8_t>> flat(6, std::vector<uint8_t>(8, 50));
    flat[4][1] = 30;
    flat[5][1] = 30;
    flat[2][3] = 90;
    uint8_t* lines[6];
    for (size_t i = 0; i < 6; ++i)
        lines[i] = flat[i].data();
    ES_SQ21ReduceWindow(8, 4, 4, lines, SQ21_REDUCE_GREY, SQ21_REDUCE_ISOLATED);
    EXPECT_EQ(flat[4][1], 30);
    EXPECT_EQ(flat[2][3], 90);
}

// A window of one line between lines of 100 in every byte.
std::vector<uint8_t> smoothBetween(std::vector<uint8_t> line, int32_t width, int32_t format)
{
    std::vector<uint8_t> around(line.size(), 100);
    uint8_t* lines[3] = {around.data(), line.data(), around.data()};
    ES_SQ21ReduceWindow(width, 4, 1, lines, format, SQ21_REDUCE_ISOLATED);
    return line;
}

TEST(Sq21ReducerTest, FourByteIsolationComparesWholePixels)
{
    // Three pixels (W = 3, N = 4: one block, mirrored: left of pixel 0 is pixel 1, right of pixel
    // 2 is pixel 1). Pixels 0 and 2 differ from pixel 1 only in byte 3, so all three are isolated:
    // bytes 0-2 stay (3 + 1) / 3 = 1, (6 + 1) / 3 = 2, (9 + 1) / 3 = 3; byte 3 becomes
    // (0 + 9 + 0 + 1) / 3 = 3.
    const std::vector<uint8_t> line = {1, 2, 3, 0, 1, 2, 3, 9, 1, 2, 3, 0};
    EXPECT_EQ(smoothBetween(line, 3, SQ21_REDUCE_FOUR), (std::vector<uint8_t>{1, 2, 3, 3, 1, 2, 3, 3, 1, 2, 3, 3}));
    // Formats 256 and 257 ignore the marker byte: pixels whose marker bytes alone differ are
    // alike and stay.
    const std::vector<uint8_t> markers = {0, 2, 3, 4, 9, 2, 3, 4, 0, 2, 3, 4};
    EXPECT_EQ(smoothBetween(markers, 3, SQ21_REDUCE_LEVELLED), markers);
    // On a one-line page the line is its own neighbour above and below: nothing is isolated.
    EXPECT_EQ(reduceOneLine(line, 3, 4, SQ21_REDUCE_FOUR, SQ21_REDUCE_ISOLATED), line);
}

TEST(Sq21ReducerTest, OnePixelLastBlockIsMirroredOnItself)
{
    // W = 3, N = 2, a page of two lines: the first block (columns 0-1) is mirrored on both sides
    // and the page's top and bottom mirror each other, so all four of its pixels are isolated:
    // (10 + 21 + 50 + 60 + 2) / 4 = 35. The last block is one pixel wide; its side columns are the
    // pixel itself, so it is never isolated.
    ReducerRig rig(3, 2, 2, SQ21_REDUCE_GREY, SQ21_REDUCE_ISOLATED);
    rig.push({10, 21, 99});
    rig.push({50, 60, 7});
    ASSERT_EQ(rig.released().size(), 2u);
    EXPECT_EQ(rig.released()[0].bytes, (std::vector<uint8_t>{35, 35, 99}));
    EXPECT_EQ(rig.released()[1].bytes, (std::vector<uint8_t>{35, 35, 7}));
}

TEST(Sq21ReducerTest, WindowsItCannotTreatPassUnchanged)
{
    const std::vector<uint8_t> line = {0, 9, 0, 9, 0, 9};
    struct Case {
        int32_t blockSize;
        int32_t format;
        int32_t method;
    };
    const Case cases[] = {
        {1, SQ21_REDUCE_GREY, SQ21_REDUCE_BLOCK},  // block size 1
        {17, SQ21_REDUCE_GREY, SQ21_REDUCE_BLOCK}, // above 16
        {0, SQ21_REDUCE_GREY, SQ21_REDUCE_BLOCK},  // no blocks at all
        {2, 5, SQ21_REDUCE_BLOCK},                 // an unknown format
        {2, SQ21_REDUCE_GREY, 3},                  // an unknown method
    };
    for (const Case& c : cases)
        EXPECT_EQ(reduceOneLine(line, 6, c.blockSize, c.format, c.method), line) << "N " << c.blockSize;
    EXPECT_EQ(ES_SQ21ReducerBytesPerPixel(5), 0);
    EXPECT_EQ(ES_SQ21ReducerBytesPerPixel(SQ21_REDUCE_CLASSED), 4);
}

}
