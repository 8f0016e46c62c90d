// The bit writer both coder families share: pending bits, whole bytes, the 1 MiB buffer that
// leaves right after its last byte, and the completion with 1 bits.
#include <gtest/gtest.h>

#include <vector>

#include "EdgeSink2/Codec2/ES2_BitStream.h"
#include "Es2CoderRig.h"

namespace {

class BitStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HB_StreamArray* w = streams.writers();
        ASSERT_EQ(w->SetActiveCount(w, 1), 0);
        ASSERT_EQ(w->OpenAll(w), 0);
        stream.buffer = buffer.data();
    }
    void put(uint32_t value, int32_t n) { ES2_PutBits(&stream, value, n, output, 0, 101); }

    EsTestHost host;
    SifTestStreams streams{1};
    std::vector<uint8_t> buffer = std::vector<uint8_t>(ES2_STREAM_BUFFER);
    Es2BitStream stream{};
    Es2StreamOutput output{streams.writers(), host.context(), "module"};
};

}

TEST_F(BitStreamTest, PendingBitsBecomeBytesOnlyWhenWhole)
{
    put(0b1011, 4);
    put(0, 0); // a code of length 0 changes nothing
    EXPECT_EQ(stream.count, 0);
    EXPECT_EQ(stream.pendingBits, 4u);
    EXPECT_EQ(stream.pending & 0xFF, 0xB0u);
    put(0b101, 3); // 7 pending
    put(1, 1);     // completes the byte
    EXPECT_EQ(stream.count, 1);
    EXPECT_EQ(stream.pendingBits, 0u);
    EXPECT_EQ(buffer[0], 0xBB); // 1011 101 1
    put(0b1111111, 7);
    put(0x2AAA, 14); // 7 + 14 bits: two bytes out, 5 pending
    EXPECT_EQ(stream.count, 3);
    EXPECT_EQ(stream.pendingBits, 5u);
    EXPECT_EQ(buffer[1], 0xFF);      // 1111111 1
    EXPECT_EQ(buffer[2], 0x55);      // 0101010 1
    EXPECT_EQ(stream.pending & 0xF8, 0x50u); // 01010
    ASSERT_EQ(ES2_FlushStream(&stream, output, 0, 101, 386), 0);
    EXPECT_EQ(Es2Hex(streams.file(0)), "BB FF 55 57"); // 01010 and three 1 bits
}

TEST_F(BitStreamTest, AFullBufferLeavesRightAfterItsLastByte)
{
    for (int32_t i = 0; i < ES2_STREAM_BUFFER - 1; ++i)
        put(uint32_t(i & 0xFF), 8);
    EXPECT_EQ(streams.writeCalls, 0);
    put(0xAB, 8); // the 1,048,576th byte
    EXPECT_EQ(streams.writeCalls, 1);
    EXPECT_EQ(streams.file(0).size(), size_t(ES2_STREAM_BUFFER));
    EXPECT_EQ(uint8_t(streams.file(0).back()), 0xAB);
    EXPECT_EQ(stream.count, 0);
    put(0xCD, 8);
    EXPECT_EQ(stream.count, 1);
    EXPECT_EQ(buffer[0], 0xCD);
    ASSERT_EQ(ES2_FlushStream(&stream, output, 0, 101, 386), 0);
    EXPECT_EQ(streams.file(0).size(), size_t(ES2_STREAM_BUFFER) + 1);
}

TEST_F(BitStreamTest, FlushingAnEmptyStreamWritesNothing)
{
    ASSERT_EQ(ES2_FlushStream(&stream, output, 0, 101, 386), 0);
    EXPECT_EQ(streams.writeCalls, 0);
    put(0b111, 3);
    put(0b11111, 5); // byte-aligned: no fill byte follows
    ASSERT_EQ(ES2_FlushStream(&stream, output, 0, 101, 386), 0);
    EXPECT_EQ(Es2Hex(streams.file(0)), "FF");
}
