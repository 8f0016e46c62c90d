/*
 * Pins down the exact bytes of the tagged stream's integers, data block header and job attribute
 * list. Integers and header go into a caller's buffer and the returned length marks how much of it
 * counts; the list goes through a sink, which can also refuse writes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EdgeSink/SIF_TaggedStream.h"
#include "SifTestStreams.h"

namespace {

std::vector<uint8_t> counted(uint32_t count)
{
    uint8_t out[8];
    return std::vector<uint8_t>(out, out + SIF_PutCountedInt(out, count));
}

}

// Below 256 one byte, below 32767 two, from 32767 on four; little-endian throughout.
TEST(TaggedStreamTest, CountedIntegersTakeTheWidthTheirValueNeeds)
{
    struct Case {
        uint32_t count;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0xA1, 0x00}},
        {20, {0xA1, 0x14}},
        {255, {0xA1, 0xFF}},
        {256, {0xA2, 0x00, 0x01}},
        {32766, {0xA2, 0xFE, 0x7F}},
        {32767, {0xA4, 0xFF, 0x7F, 0x00, 0x00}},
        {14336, {0xA2, 0x00, 0x38}},
        {0x12345678, {0xA4, 0x78, 0x56, 0x34, 0x12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(counted(c.count), c.bytes) << c.count;
}

TEST(TaggedStreamTest, ADataBlockHeaderIsRThenTheSizeItemThenTheCount)
{
    uint8_t out[SIF_BLOCK_HEADER_MAX];
    const int32_t n = SIF_PutBlockHeader(out, 20);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), (std::vector<uint8_t>{'R', 0xA4, 0xB1, 0xA1, 0x14}));
}

TEST(TaggedStreamTest, TheJobAttributeListIsAThenThreeItems)
{
    SifTestSink sink;
    EXPECT_EQ(SIF_WriteJobAttributes(&sink.base, 0, 3, 1), 0);
    // Built from single characters because the zero bytes would end a string literal early. The
    // last two items keep two-byte values even for 3 and 1, which a counted integer would put in
    // one.
    const std::string expected = {'A', '\x81', '\xA1', '\x00', '\x82', '\xA2', '\x03', '\x00', '\x83', '\xA2', '\x01', '\x00'};
    EXPECT_EQ(sink.out, expected);
}

TEST(TaggedStreamTest, ARefusedWriteMakesTheListWriterAnswerNonZero)
{
    // The list needs at least seven writes, so 0 to 6 cut it at a different point each time.
    for (int32_t taken = 0; taken < 7; ++taken) {
        SifTestSink sink;
        sink.writesLeft = taken;
        EXPECT_NE(SIF_WriteJobAttributes(&sink.base, 0, 3, 1), 0) << "after " << taken << " writes";
    }
}
