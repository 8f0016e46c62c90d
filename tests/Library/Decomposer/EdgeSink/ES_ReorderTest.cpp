/*
 * Checks how pixel bytes are rearranged between formats, in two stages: a table is built from a
 * pair of pixel formats, then applied to a row. Entry k of a table names the source byte that goes
 * to destination byte k, and a negative entry means there is none. Applying it rewrites image
 * pixels in the row's own buffer and the colours held by the runs, so pixel size, buffer and run
 * pointers have to stay in step.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "EdgeSink/ES_Reorder.h"
#include "EsTestRow.h"

using Bytes = std::vector<uint8_t>;
using Table = std::array<int32_t, 4>;

TEST(ReorderTest, TablesPickEachDestinationByteFromTheSource)
{
    // A format lists colour space, components, extra byte position (1 first, 2 last) and order.
    // Order 1 swaps the first three components and order 2 reverses all four. Unused entries hold
    // minus the destination's component count, as in -3 or -1, and a missing extra byte is -2.
    struct Case {
        EsPixelFormat from, to;
        Table expected;
    } cases[] = {
        // B-G-R with extra byte last to R-G-B: blue, green, red are source bytes 2, 1, 0.
        {{2, 4, 2, 1}, {2, 3, 0, 0}, {2, 1, 0, -3}},
        // B-G-R to R-G-B with an extra byte: the source has no extra byte.
        {{2, 3, 0, 1}, {2, 4, 2, 0}, {2, 1, 0, -2}},
        {{2, 4, 1, 0}, {2, 4, 2, 0}, {1, 2, 3, 0}},
        {{3, 3, 0, 0}, {3, 3, 0, 0}, {0, 1, 2, -3}},
        // C-M-Y-K to K-Y-M-C.
        {{4, 4, 0, 0}, {4, 4, 0, 2}, {3, 2, 1, 0}},
        {{4, 4, 0, 1}, {4, 4, 0, 0}, {2, 1, 0, 3}},
        {{1, 1, 0, 0}, {1, 1, 0, 0}, {0, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        // The filler 9 is no valid entry, so a slot the builder left untouched would show up.
        Table table{9, 9, 9, 9};
        ASSERT_EQ(ES_BuildReorderTable(&c.from, &c.to, table.data()), 0);
        EXPECT_EQ(table, c.expected) << c.from.colourSpace << "," << c.from.components << ","
                                     << c.from.alphaPosition << "," << c.from.componentOrder << " to "
                                     << c.to.components << "," << c.to.alphaPosition << "," << c.to.componentOrder;
    }
    Table table{};
    // Differing colour spaces are refused, and so is order 2 on a three-component format.
    const EsPixelFormat rgb = {2, 3, 0, 0}, cmyk = {4, 4, 0, 0}, badOrder = {2, 3, 0, 2};
    EXPECT_EQ(ES_BuildReorderTable(&rgb, &cmyk, table.data()), -1);
    EXPECT_EQ(ES_BuildReorderTable(&rgb, &badOrder, table.data()), -1);
}

// Three-byte B-G-R pixels become R-G-B-extra in the same buffer, walking from the right.
TEST(ReorderTest, WideningThreeToFourBytesWorksInPlaceAndGivesZeroExtraBytes)
{
    // Going from the right is needed because the target offset 4x lies at or beyond the source
    // offset 3x: pixel 1 written to bytes 4 to 7 would destroy the start of pixel 2, which sits at
    // bytes 6 to 8.
    EsTestRow row(6, 4);
    row.colour(0, 1, {0xB0, 0x60, 0x20});
    row.image(2, 5, {});
    row.node.imageKind = ES_IMAGE_MIXED;
    // The image pixels packed three bytes apiece from x = 0, as a three-byte row holds them.
    const Bytes bgr = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::copy(bgr.begin(), bgr.end(), row.node.pixels);
    row.node.runs[1].image = row.node.pixels + 2 * 3;
    const Table table = {2, 1, 0, -2};
    ASSERT_EQ(ES_ReorderLineNode(&row.node, 3, 4, table.data(), 0), 0);
    // Pixels 2..5 held B-G-R 7 8 9, 10 11 12, 13 14 15, 16 17 18.
    EXPECT_EQ(row.bytes(2, 4, 4), (Bytes{9, 8, 7, 0, 12, 11, 10, 0, 15, 14, 13, 0, 18, 17, 16, 0}));
    // The run starts at x = 2, so its pointer must move from byte 6 to byte 8 along with the
    // pixels.
    EXPECT_EQ(row.node.runs[1].image, row.node.pixels + 2 * 4);
    EXPECT_EQ(Bytes(row.node.runs[0].colour, row.node.runs[0].colour + 4), (Bytes{0x20, 0x60, 0xB0, 0}));
    const EsPixelFormat rgbx = {2, 4, 2, 0};
    EXPECT_EQ(ES_CheckLineNode(&row.node, &rgbx, 6), 0);
}

TEST(ReorderTest, NarrowingFourToThreeBytesCompactsFromTheRowStart)
{
    EsTestRow row(3, 4);
    row.image(0, 2, {0xA1, 1, 2, 3, 0xA2, 4, 5, 6, 0xA3, 7, 8, 9}); // extra byte first, R-G-B
    const Table table = {3, 2, 1, -3};                               // to B-G-R
    // Here the target never lies ahead of the source: pixel 1 moves from bytes 4 to 7 down to
    // bytes 3 to 5, so the row can be compacted in place.
    ASSERT_EQ(ES_ReorderLineNode(&row.node, 4, 3, table.data(), 0), 0);
    EXPECT_EQ(row.bytes(0, 3, 3), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

TEST(ReorderTest, FourByteReorderAndOneByteInversion)
{
    EsTestRow cmyk(2, 4);
    cmyk.image(0, 0, {0xC, 0xA, 0xE, 0xB});
    cmyk.colour(1, 1, {1, 2, 3, 4});
    const Table toKymc = {3, 2, 1, 0};
    ASSERT_EQ(ES_ReorderLineNode(&cmyk.node, 4, 4, toKymc.data(), 0), 0);
    EXPECT_EQ(cmyk.bytes(0, 1, 4), (Bytes{0xB, 0xE, 0xA, 0xC}));
    EXPECT_EQ(Bytes(cmyk.node.runs[1].colour, cmyk.node.runs[1].colour + 4), (Bytes{4, 3, 2, 1}));

    EsTestRow gray(3, 1);
    gray.colour(0, 0, {0x0F});
    gray.image(1, 2, {0x00, 0xF0});
    const Table one = {0, -1, -1, -1};
    ASSERT_EQ(ES_ReorderLineNode(&gray.node, 1, 1, one.data(), 0), 0);
    EXPECT_EQ(gray.node.runs[0].colour[0], 0x0F);
    // The last argument inverts each byte: 0x0F becomes 0xF0 and 0x00 becomes 0xFF. The call
    // before it, with 0, had to leave the run as it was.
    ASSERT_EQ(ES_ReorderLineNode(&gray.node, 1, 1, one.data(), 1), 0);
    EXPECT_EQ(gray.node.runs[0].colour[0], 0xF0);
    EXPECT_EQ(gray.bytes(1, 2, 1), (Bytes{0xFF, 0x0F}));

    // Size pairs 3 to 1, 1 to 3 and 4 to 2 have no conversion and return 1.
    EXPECT_EQ(ES_ReorderLineNode(&gray.node, 3, 1, one.data(), 0), 1);
    EXPECT_EQ(ES_ReorderLineNode(&gray.node, 1, 3, one.data(), 0), 1);
    EXPECT_EQ(ES_ReorderLineNode(&gray.node, 4, 2, one.data(), 0), 1);
}
