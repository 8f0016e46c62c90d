/*
 * Covers three operations on a row node: expanding colour runs into pixel bytes, copying a node
 * into another, and checking its runs against a pixel format and a width. Rows are built run by
 * run through EsTestRow, with both ends of a run inclusive. The tests then look at return codes,
 * run fields and raw pixel bytes, where 0xEE marks a byte nobody has written.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "EdgeSink/ES_LineNode.h"
#include "EsTestRow.h"

using Bytes = std::vector<uint8_t>;

TEST(LineNodeTest, ConvertFillsColourRunsAndLeavesImageRuns)
{
    EsTestRow row(12, 4);
    row.colour(0, 9, {10, 20, 30, 40});
    ASSERT_EQ(ES_ConvertLineNode(&row.node, 3), 0);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(row.bytes(x, 1, 3), (Bytes{10, 20, 30})) << "pixel " << x;
    // Ten pixels of 3 bytes fill offsets 0 to 29, so offset 30 is the first byte that must stay
    // unwritten.
    EXPECT_EQ(row.node.pixels[30], 0xEE); // nothing past the run

    EsTestRow mixed(6, 4);
    mixed.colour(0, 1, {1, 2, 3, 4});
    // Pixels 2 and 3 already have their bytes in place, at offsets 8 to 15. Conversion has to fill
    // around them without touching them.
    mixed.image(2, 3, {9, 9, 9, 9, 8, 8, 8, 8});
    mixed.colour(4, 5, {5, 6, 7, 8});
    ASSERT_EQ(ES_ConvertLineNode(&mixed.node, 4), 0);
    EXPECT_EQ(mixed.bytes(0, 6, 4),
              (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 9, 9, 9, 9, 8, 8, 8, 8, 5, 6, 7, 8, 5, 6, 7, 8}));

    EsTestRow gray(4, 1);
    // With one byte per pixel only the first colour byte, 0x42, is spread over the row.
    gray.colour(0, 3, {0x42, 0x99});
    ASSERT_EQ(ES_ConvertLineNode(&gray.node, 1), 0);
    EXPECT_EQ(gray.bytes(0, 4, 1), (Bytes{0x42, 0x42, 0x42, 0x42}));
    // A pixel size of 2 is refused with 1, not with a negative code.
    EXPECT_EQ(ES_ConvertLineNode(&gray.node, 2), 1);
}

TEST(LineNodeTest, CopyRebasesImageRunsOnTheDestinationPixels)
{
    EsTestRow source(8, 3);
    source.colour(0, 2, {1, 2, 3});
    source.image(3, 5, {11, 12, 13, 21, 22, 23, 31, 32, 33});
    source.colour(6, 7, {4, 5, 6});
    source.node.imageKind = ES_IMAGE_MIXED;
    EsTestRow destination(8, 3);
    ASSERT_EQ(ES_CopyLineNode(&source.node, &destination.node, 3), 0);
    EXPECT_EQ(destination.node.runCount, 3);
    EXPECT_EQ(destination.node.imageKind, ES_IMAGE_MIXED);
    // Pixel 3 at 3 bytes each is offset 9. A pointer copied unchanged would still lead into the
    // source's pixels.
    EXPECT_EQ(destination.node.runs[1].image, destination.node.pixels + 3 * 3);
    EXPECT_EQ(destination.node.runs[2].colour[2], 6);
    EXPECT_EQ(destination.bytes(3, 3, 3), (Bytes{11, 12, 13, 21, 22, 23, 31, 32, 33}));
    EXPECT_EQ(destination.node.pixels[8 * 3], 0xEE); // up to the end of the last run only

    EsTestRow colourOnly(8, 3);
    colourOnly.colour(0, 7, {1, 2, 3});
    EsTestRow untouched(8, 3);
    // Without an image run no pixel bytes are copied, since a colour run carries its colour in the
    // run itself.
    ASSERT_EQ(ES_CopyLineNode(&colourOnly.node, &untouched.node, 3), 0);
    EXPECT_EQ(untouched.node.pixels[0], 0xEE);
}

TEST(LineNodeTest, CopyReportsOverlappingRunsAndGoesOn)
{
    EsTestRow source(8, 1);
    source.colour(0, 4, {1});
    // Pixel 4 belongs to both runs. The copy prints its complaint to stdout but still returns 0
    // and keeps both runs.
    source.colour(4, 7, {2});
    EsTestRow destination(8, 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(ES_CopyLineNode(&source.node, &destination.node, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "err\n");
    EXPECT_EQ(destination.node.runCount, 2);
}

// Each case breaks one rule in an otherwise valid row, so the code it returns identifies that
// rule. A gap between runs and a row that stops short share -7.
TEST(LineNodeTest, CheckNamesTheFirstBrokenRule)
{
    const EsPixelFormat rgb = {2, 3, 0, 0};
    struct Case {
        const char* what;
        std::function<void(EsTestRow&)> build;
        int32_t width;
        int32_t expected;
    } cases[] = {
        {"well formed", [](EsTestRow& r) { r.colour(0, 4, {}); r.image(5, 9, {}); }, 10, 0},
        {"no runs", [](EsTestRow&) {}, 10, 0},
        {"image kind 3", [](EsTestRow& r) { r.colour(0, 9, {}); r.node.imageKind = 3; }, 10, -2},
        {"first run at 1", [](EsTestRow& r) { r.colour(1, 9, {}); }, 10, -3},
        {"run ends before it starts", [](EsTestRow& r) { r.colour(0, 4, {}); r.colour(5, 3, {}); }, 10, -4},
        {"stray attr bit", [](EsTestRow& r) { r.colour(0, 9, {}).attr |= 0x20; }, 10, -5},
        {"same-as-above bit is fine", [](EsTestRow& r) { r.image(0, 9, {}).attr |= 0x43; }, 10, 0},
        {"image pointer off", [](EsTestRow& r) { r.image(0, 9, {}).image += 1; }, 10, -6},
        {"gap", [](EsTestRow& r) { r.colour(0, 4, {}); r.colour(6, 9, {}); }, 10, -7},
        {"short of the width", [](EsTestRow& r) { r.colour(0, 8, {}); }, 10, -7},
    };
    for (const Case& c : cases) {
        // The row has room for 12 pixels while the check is given 10, so the width argument
        // decides where the last run must end, at 9.
        EsTestRow row(12, 3);
        c.build(row);
        EXPECT_EQ(ES_CheckLineNode(&row.node, &rgb, c.width), c.expected) << c.what;
    }
    EsTestRow row(10, 3);
    row.colour(0, 9, {});
    // The runs are valid for this width, so -1 can only come from the format's first value.
    const EsPixelFormat unknown = {5, 3, 0, 0};
    EXPECT_EQ(ES_CheckLineNode(&row.node, &unknown, 10), -1);
}
