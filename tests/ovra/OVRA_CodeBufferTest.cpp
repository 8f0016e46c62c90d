/*
 * Checks the bit writer and bit reader against in-memory callbacks, with expected bytes worked out
 * by hand. Codes put into an OutCodeBuffer leave through the sink callback in blocks of 1024
 * bytes, and flush_buffer pads and sends the rest. An InCodeBuffer pulls bytes from the source
 * callback and gives their bits out from the top. Stream failures do not come back from the calls
 * that meet them: they appear as a code in the Result that Info points to, where -1 means none was
 * recorded.
 */
#include <gtest/gtest.h>

#include "OVRA_CodeBuffer.h"
#include "OvraCallbacks.h"

using namespace ovra;
using namespace ovratest;

namespace {

struct CodeBufferTest : ::testing::Test {
    Result result;
    Info info;
    Sink sink;
    Source source;
    void SetUp() override
    {
        info.set_result(&result);
        info.set_callbacks(&sourceIn, &source, &sinkOut, &sink);
    }
};

TEST_F(CodeBufferTest, CodeWordsCrossThe32BitWordMostSignificantFirst)
{
    OutCodeBuffer out(info, &sink);
    ASSERT_TRUE(out.ok());
    out.put(0x2AAAAAAA, 30); // 10 1010 ... 1010 (30 bits)
    out.put(0b10110, 5);     // 10 | 110: two bits finish the word, three start the next
    EXPECT_EQ(out.flush_buffer(), 5);
    // 1010...1010 10 | 110 + 11111 padding
    EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 0xDF}));
    // A single call of 5 bytes: completing the 32-bit word sent nothing by itself, only the flush
    // did.
    EXPECT_EQ(sink.calls, (std::vector<int32_t>{5}));
}

struct EndingCase {
    int32_t bits;
    std::vector<uint8_t> bytes;
};

TEST_F(CodeBufferTest, StreamsEndWithTheBytesLeftAfterOneBitAlignment)
{
    // Zero bits put; the 1-bit padding fills the last byte.
    const EndingCase cases[] = {
        {0, {}},
        {1, {0x7F}},
        {8, {0x00}},
        {9, {0x00, 0x7F}},
        {17, {0x00, 0x00, 0x7F}},
        {23, {0x00, 0x00, 0x01}},
        {32, {0x00, 0x00, 0x00, 0x00}},
        {33, {0x00, 0x00, 0x00, 0x00, 0x7F}},
    };
    for (const EndingCase& c : cases) {
        Sink s;
        // The buffer writes to the stream object given here, not to the one set in info, so each
        // case collects its bytes apart.
        OutCodeBuffer out(info, &s);
        for (int32_t i = 0; i < c.bits; ++i)
            out.put(0, 1);
        // A started byte already counts as whole before the flush pads it: 9 bits give 2.
        EXPECT_EQ(out.bytes(), int32_t(c.bytes.size())) << c.bits;
        EXPECT_EQ(out.flush_buffer(), int32_t(c.bytes.size())) << c.bits;
        EXPECT_EQ(s.bytes, c.bytes) << c.bits;
    }
}

TEST_F(CodeBufferTest, AStreamOfWholeBlocksEndsWithAnEmptyHandOver)
{
    OutCodeBuffer out(info, &sink);
    for (int32_t i = 0; i < 256; ++i)
        out.put(uint32_t(i) * 0x01010101u, 32);
    // 256 words of 4 bytes fill the block exactly, so it goes out during the puts and the flush
    // still makes a call, with 0 bytes.
    EXPECT_EQ(out.flush_buffer(), 1024);
    EXPECT_EQ(sink.calls, (std::vector<int32_t>{1024, 0}));
    EXPECT_EQ(sink.bytes[1023], 0xFF);
    EXPECT_EQ(sink.bytes[4], 0x01);

    // Raw bytes shift the words off the block edge: they still cross it in order.
    Sink s;
    OutCodeBuffer odd(info, &s);
    odd.put(0xAB, 8);
    for (int32_t i = 0; i < 256; ++i)
        odd.put(0x11223344, 32);
    EXPECT_EQ(odd.flush_buffer(), 1025);
    EXPECT_EQ(s.calls, (std::vector<int32_t>{1024, 1}));
    // One raw byte and 255 words take 1021 bytes, so the last word covers offsets 1021 to 1024:
    // 0x33 closes the first block and 0x44 is alone in the second.
    EXPECT_EQ(s.bytes[1023], 0x33);
    EXPECT_EQ(s.bytes[1024], 0x44);
}

TEST_F(CodeBufferTest, ACallbackTakingTooLittleIsRecorded)
{
    sink.answer = 1000;
    OutCodeBuffer out(info, &sink);
    for (int32_t i = 0; i < 256; ++i)
        out.put(0, 32);
    // Recorded by the puts, before any flush: the full block offered 1024 bytes and the callback
    // took 1000.
    EXPECT_EQ(result.code, 180);
    result.clear();
    sink.answer = 0;
    out.put(0, 8);
    out.flush_buffer();
    EXPECT_EQ(result.code, 171);
    EXPECT_STREQ(result.message, "OutCodeBuffer::flush_buffer(): callback_out returns bad bytes");
}

TEST_F(CodeBufferTest, ReadingTakesTwoBytesAtATimeWhateverTheCallbackDelivers)
{
    std::vector<uint8_t> data;
    for (int32_t i = 0; i < 3000; ++i)
        data.push_back(uint8_t(i * 7 + 3));
    // With a chunk of 1, the two bytes of a 16-bit read arrive in separate deliveries.
    for (int32_t chunk : {1, 3, 1024, 5000}) {
        Source s;
        s.bytes = data;
        s.chunk = chunk;
        InCodeBuffer in(info, &s);
        for (size_t i = 0; i < data.size(); i += 2)
            ASSERT_EQ(in.get(16), uint32_t(data[i]) << 8 | data[i + 1]) << chunk << " at " << i;
        EXPECT_EQ(in.consumed(), 3000) << chunk;
        EXPECT_EQ(result.code, -1);
    }
}

TEST_F(CodeBufferTest, BitsComeOffTheTopAcrossByteReads)
{
    source.bytes = {0xB5, 0x3C, 0x0F};
    InCodeBuffer in(info, &source);
    EXPECT_EQ(in.get(3), 0b101u);
    EXPECT_EQ(in.get(6), 0b101010u);
    // After 9 bits, 0111100 is left of 0x3C and 000 comes from the top of 0x0F. That makes 19 bits
    // used, and align drops the last 5.
    EXPECT_EQ(in.get(10), 0b0111100000u);
    // The three bytes are used up; aligning uses no bit, the next one lies past the end.
    in.align();
    EXPECT_EQ(result.code, -1);
    EXPECT_EQ(in.get(8), 0xFFu);
    EXPECT_EQ(result.code, 182);
}

TEST_F(CodeBufferTest, TheFirstBitUsedPastTheDeliveredBytesIsRecorded)
{
    // An empty block and an empty refill: the bytes read as ones, recorded once a bit is used.
    InCodeBuffer empty(info, &source);
    EXPECT_EQ(empty.read_2Bytes(), 0xFFFFu);
    EXPECT_EQ(result.code, -1);
    InCodeBuffer used(info, &source);
    EXPECT_EQ(used.peek(6), 0x3Fu);
    EXPECT_EQ(result.code, -1);
    used.skip(1);
    // 181 marks a stream that delivered nothing at all; 182 below marks one that ran dry after
    // delivering bytes. Peeking at the made-up ones records neither.
    EXPECT_EQ(result.code, 181);
    EXPECT_STREQ(result.message, "CodeBuffer::read_2Bytes(): callback_in returns 0 byte");

    // One byte left when the refill brings none: that byte is still read, the one after is not.
    result.clear();
    Source three;
    three.bytes = {1, 2, 3};
    InCodeBuffer one(info, &three);
    EXPECT_EQ(one.get(16), 0x0102u);
    EXPECT_EQ(one.get(8), 0x03u);
    EXPECT_EQ(result.code, -1);
    EXPECT_EQ(one.get(1), 1u);
    EXPECT_EQ(result.code, 182);
}

TEST_F(CodeBufferTest, ACountOutsideWhatWasAskedDeliversNothing)
{
    // One value on each side of the valid range: a negative count, and one byte more than the 1024
    // of a block.
    for (int32_t answer : {-1, 1025}) {
        Result r;
        // A copy of info with its own Result keeps the code of one answer from showing up under
        // the next.
        Info i = info;
        i.set_result(&r);
        Source s;
        s.bytes = {1, 2, 3, 4};
        s.answer = answer;
        InCodeBuffer in(i, &s);
        EXPECT_EQ(in.get(16), 0xFFFFu) << answer;
        EXPECT_EQ(r.code, 181) << answer;
        EXPECT_EQ(in.consumed(), 0);
    }
}

TEST_F(CodeBufferTest, UnreadBytesAreHandedBackAndCounted)
{
    source.bytes = {0x12, 0x34, 0x56, 0x78, 0x9A};
    InCodeBuffer in(info, &source);
    EXPECT_EQ(in.get(4), 0x1u);
    EXPECT_EQ(in.consumed(), 1); // the started byte counts as used
    EXPECT_EQ(in.read_ahead(), 4);
    // Drops the low four bits of 0x12, so the bytes handed back start at 0x34.
    in.align();
    uint8_t back[8] = {};
    EXPECT_EQ(in.hand_back(back), 4);
    EXPECT_EQ(back[0], 0x34);
    EXPECT_EQ(back[3], 0x9A);
    EXPECT_EQ(in.read_ahead(), 0);

    // A stream ending on an odd byte: the 1-bits made up past its end are not handed on.
    Source s;
    s.bytes = {0x83};
    InCodeBuffer odd(info, &s);
    EXPECT_EQ(odd.get(2), 0b10u);
    odd.align();
    EXPECT_EQ(odd.consumed(), 1);
    EXPECT_EQ(odd.hand_back(back), 0);
}

TEST_F(CodeBufferTest, RewindStartsAfresh)
{
    source.bytes = {0xF0, 0x0F, 0xAA, 0x55};
    // Two bytes a delivery leave 0xAA and 0x55 still in the source. The rewind discards only what
    // the buffer holds, the rest of 0xF0 0x0F, and does not move the source back.
    source.chunk = 2;
    InCodeBuffer in(info, &source);
    EXPECT_EQ(in.get(4), 0xFu);
    in.rewind();
    EXPECT_EQ(in.consumed(), 0);
    EXPECT_EQ(in.get(16), 0xAA55u);

    OutCodeBuffer out(info, &sink);
    out.put(0x5, 3);
    // Without the rewind the three bits 101 would lead the stream, and the flush would give 0xA0,
    // 0x1F instead of one zero byte.
    out.rewind();
    EXPECT_EQ(out.bytes(), 0);
    out.put(0x00, 8);
    out.flush_buffer();
    EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{0x00}));
}

TEST_F(CodeBufferTest, ABlockThatCannotBeHadIsRecorded)
{
    Allocator refuse{[](int32_t, void*) -> void* { return nullptr; }, nullptr, [](void*, void*) {}, nullptr};
    info.set_allocator(&refuse);
    OutCodeBuffer out(info, &sink);
    // Construction itself cannot report the refused block, so ok() has to be asked before the
    // first put.
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(result.code, 130);
}

}
