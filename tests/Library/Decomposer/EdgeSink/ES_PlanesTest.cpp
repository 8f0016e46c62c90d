#include <gtest/gtest.h>

#include <vector>

#include "EdgeSink/ES_Planes.h"
#include "EsTestRow.h"

using Bytes = std::vector<uint8_t>;

namespace {

struct Planes {
    Bytes storage[4];
    uint8_t* pointers[4];
    explicit Planes(std::vector<Bytes> planes)
    {
        for (size_t k = 0; k < 4; ++k) {
            storage[k] = k < planes.size() ? planes[k] : Bytes(16, 0);
            pointers[k] = storage[k].data();
        }
    }
};

}

// One-bit planes: each pixel contributes its plane 0, 1, 2 (3) bits in turn, pixel 0 first.
TEST(PlanesTest, OneBitPlanesMergeIntoPackedPixels)
{
    struct Case {
        std::vector<Bytes> planes;
        int32_t count, components;
        Bytes expected;
    } cases[] = {
        // Pixel 0 has plane 0 set: the top bit of the first nibble.
        {{{0x80}, {0x00}, {0x00}, {0x00}}, 8, 4, {0x80, 0x00, 0x00, 0x00}},
        // Pixel 7 has plane 3 set: the last bit of the output.
        {{{0x00}, {0x00}, {0x00}, {0x01}}, 8, 4, {0x00, 0x00, 0x00, 0x01}},
        // Pixel 1 all four planes: low nibble of byte 0.
        {{{0x40}, {0x40}, {0x40}, {0x40}}, 8, 4, {0x0F, 0x00, 0x00, 0x00}},
        // Three planes, pixel 0 planes 0 and 2 (101), pixel 7 plane 1 (010): 101 then 18 zeros then 010.
        {{{0x80}, {0x01}, {0x80}}, 8, 3, {0xA0, 0x00, 0x02}},
        // Five pixels still take a whole byte per plane: 100 five times, then 000 three times,
        // is 10010010 01001000 00000000.
        {{{0xF8}, {0x00}, {0x00}}, 5, 3, {0x92, 0x48, 0x00}},
        {{{0xA5, 0x5A}}, 16, 1, {0xA5, 0x5A}},
    };
    for (const Case& c : cases) {
        Planes planes(c.planes);
        Bytes out(c.expected.size() + 2, 0xEE);
        ASSERT_EQ(ES_MergePlanes(planes.pointers, out.data(), 1, c.count, c.components), 0);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + long(c.expected.size())), c.expected)
            << c.components << " planes, " << c.count << " pixels";
        EXPECT_EQ(out[c.expected.size()], 0xEE) << "wrote past the merged bytes";
    }
}

TEST(PlanesTest, EightBitPlanesInterleaveAndSplitBack)
{
    Planes planes({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    Bytes out(8);
    ASSERT_EQ(ES_MergePlanes(planes.pointers, out.data(), 8, 2, 4), 0);
    EXPECT_EQ(out, (Bytes{1, 3, 5, 7, 2, 4, 6, 8}));
    ASSERT_EQ(ES_MergePlanes(planes.pointers, out.data(), 8, 2, 3), 0);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{1, 3, 5, 2, 4, 6}));

    Planes back({Bytes(2), Bytes(2), Bytes(2)});
    ASSERT_EQ(ES_SplitPlanes(out.data(), back.pointers, 2, 3), 0);
    EXPECT_EQ(back.storage[0], (Bytes{1, 2}));
    EXPECT_EQ(back.storage[2], (Bytes{5, 6}));

    EXPECT_EQ(ES_MergePlanes(planes.pointers, out.data(), 4, 2, 4), 1);
    EXPECT_EQ(ES_MergePlanes(planes.pointers, out.data(), 8, 2, 2), 1);
    EXPECT_EQ(ES_SplitPlanes(out.data(), back.pointers, 2, 2), 1);
}

TEST(PlanesTest, LineNodeSplitsIntoComponentRows)
{
    EsTestRow row(4, 3);
    row.colour(0, 1, {10, 20, 30});
    row.image(2, 3, {1, 2, 3, 4, 5, 6});
    Bytes rows[3] = {Bytes(4), Bytes(4), Bytes(4)};
    EsPlaneBuffer buffer{};
    buffer.mode = 1;
    for (int k = 0; k < 3; ++k)
        buffer.planes[k] = rows[k].data();
    ASSERT_EQ(ES_LineNodeToPlanes(&row.node, &buffer, 3), 0);
    EXPECT_EQ(rows[0], (Bytes{10, 10, 1, 4}));
    EXPECT_EQ(rows[1], (Bytes{20, 20, 2, 5}));
    EXPECT_EQ(rows[2], (Bytes{30, 30, 3, 6}));
    EXPECT_EQ(ES_LineNodeToPlanes(&row.node, &buffer, 4), 1); // no fourth plane row
    EXPECT_EQ(ES_LineNodeToPlanes(&row.node, &buffer, 2), 1);
}
