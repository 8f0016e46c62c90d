// The entropy layer of the Square21 line coder and its run tolerances, pinned by bit strings
// worked by hand from the code tables (symbols, run lengths, differences, markers) before the
// code ran.
#include <gtest/gtest.h>

#include <vector>

#include "EdgeSink/Codec/Square21/ES_SQ21LineCoder.h"
#include "../OvraTestSupport.h"

namespace {

using ovratest::bitString;
using ovratest::bitsToBytes;

// A coder of mode 0 writing into a plain buffer.
struct CoderRig {
    CoderRig()
    {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow. The members below are initialised before this body runs, so the buffer
        // is ready for the coder.
        EXPECT_EQ(ES_SQ21SetPixelType(&coder, 16, 4, SQ21_GREY), 0);
        EXPECT_EQ(ES_SQ21InitCoder(&coder, nullptr, buffer.data(), 0, 8, inverse, 0), 0);
    }
    // Returns the bit state to work on. It must go back through store before the coder's bit
    // fields are read or the stream is flushed.
    Sq21Bits bits() { return ES_SQ21LoadBits(&coder); }
    void store(const Sq21Bits& b) { ES_SQ21StoreBits(&coder, b); }
    std::vector<uint8_t> flush()
    {
        // outputLength is read only after the flush, which still adds the pending run, the end
        // marker and the last partial byte.
        ES_SQ21FlushCoder(&coder);
        return {buffer.begin(), buffer.begin() + coder.outputLength};
    }
    // Filled with 0xAA so that a byte the coder counts but never writes does not pass for zeros or
    // for the ones that end a stream.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(256, 0xAA);
    int32_t inverse[SQ21_PREDICTORS] = {};
    Sq21LineCoder coder{};
    int32_t score = 0;
};

int32_t orderKind(const Sq21LineCoder& c, int32_t position)
{
    return c.order[position]->kind;
}

TEST(Sq21LineCoderTest, ByteDifference128GoesOutAsMinus128)
{
    CoderRig r;
    Sq21Bits b = r.bits();
    ES_SQ21BeginLiteral(&r.coder, b, r.score);
    // 128 and -128 are the same modulo 256, so a round trip could not tell which sign was sent;
    // the bit string can.
    ES_SQ21PutDifference(b, 128);
    r.store(b);
    // literal 10, -128 = 1111 (80..128), sign 1, 6 bits 48 = 110000; end: escape 11111, 111.
    std::vector<uint8_t> expected = bitsToBytes("10 1111 1 110000 11111 111");
    std::vector<uint8_t> got = r.flush();
    EXPECT_EQ(got, expected) << bitString(got);
    EXPECT_EQ(r.score, -1);
    EXPECT_EQ(r.coder.runFlag, 0);
}

TEST(Sq21LineCoderTest, SelectorSwitchesOnlyBeyondEight)
{
    struct Case {
        int32_t selector;
        int32_t score;
        const char* bits; // before the end of the stream
        int32_t after;
    };
    const Case cases[] = {
        {1, 9, "11111 0", 0},  // wants map 0: escape and a 0 bit
        {1, 8, "", 1},         // within the band: nothing
        {0, -9, "11111 0", 1}, // wants map 1
        {0, -8, "", 0},
        {0, 20, "", 0}, // already in force
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, as output and selector would otherwise carry over.
        CoderRig r;
        r.coder.selector = c.selector;
        ES_SQ21UpdateSelector(&r.coder, c.score);
        EXPECT_EQ(r.coder.selector, c.after) << c.score;
        std::vector<uint8_t> got = r.flush();
        // With a switch the stream has 14 bits, so the expected bytes too must be completed with
        // ones, as the flush does.
        EXPECT_EQ(got, bitsToBytes(std::string(c.bits) + " 11111 111")) << c.score << ": " << bitString(got);
    }
}

TEST(Sq21LineCoderTest, EndOfStreamCompletesThePendingByteWithOnes)
{
    CoderRig r;
    Sq21Bits b = r.bits();
    ES_SQ21Put(b, 0b101, 3);
    r.store(b);
    EXPECT_EQ(r.coder.bitCount, 3);
    // 101 and the escape fill one byte; 111 and five 1-bits the last.
    EXPECT_EQ(r.flush(), (std::vector<uint8_t>{0xBF, 0xFF}));
    EXPECT_EQ(r.coder.bitCount, 0);
}

TEST(Sq21LineCoderTest, LongRunAfterALiteralGoesOutInWholeTokens)
{
    CoderRig r;
    Sq21Bits b = r.bits();
    ES_SQ21BeginLiteral(&r.coder, b, r.score);
    ES_SQ21PutDifference(b, 0);
    ES_SQ21DecideRun(&r.coder, b, 2, 40000, r.score);
    r.store(b);
    // 40000 is two whole tokens of 17057 and a rest of 5886, which stays pending. The first token
    // moved the predictor to the front, so the second token and the rest use symbol 0.
    EXPECT_EQ(r.coder.pendingRun, 5886);
    EXPECT_EQ(r.coder.pendingSymbol, 0);
    EXPECT_EQ(r.coder.runFlag, 0);
    EXPECT_EQ(r.score, -1 + 2); // the literal, then one per whole token
    EXPECT_EQ(orderKind(r.coder, 0), 2);
    // inverse maps a kind back to its position and must follow each change of the order.
    EXPECT_EQ(r.inverse[2], 0);
    // literal 10 000; symbol 2 = 11100 and 17057 = 111111 + fourteen 1s; symbol 0 = 0 and
    // 17057; the flush: symbol 0 and 5886 = 111111 + (5886 - 674 = 5212) in 14 bits; the end.
    const std::string full = "111111 11111111111111";
    std::vector<uint8_t> expected =
        bitsToBytes("10 000 11100 " + full + " 0 " + full + " 0 111111 01010001011100 11111 111");
    std::vector<uint8_t> got = r.flush();
    EXPECT_EQ(got, expected) << bitString(got);
}

TEST(Sq21LineCoderTest, RunOfExactlyOneTokenLeavesTheOrderPositionAsItsSymbol)
{
    CoderRig r;
    Sq21Bits b = r.bits();
    ES_SQ21DecideRun(&r.coder, b, 1, 17057, r.score);
    // The token used up the whole run, so nothing is pending and the run flag stays clear.
    EXPECT_EQ(r.coder.pendingRun, 0);
    EXPECT_EQ(r.coder.runFlag, 0);
    EXPECT_EQ(r.score, 1);
    ES_SQ21DecideRun(&r.coder, b, 2, 1, r.score);
    r.store(b);
    // With the flag clear, position 2 is written as symbol 2; directly after a pending run it
    // would be symbol 1, as the next test shows.
    EXPECT_EQ(r.coder.pendingSymbol, 2);
    // symbol 1 = 110 with 17057; then symbol 2 = 11100 with length 1 = 00 at the flush.
    std::vector<uint8_t> expected = bitsToBytes("110 111111 11111111111111 11100 00 11111 111");
    std::vector<uint8_t> got = r.flush();
    EXPECT_EQ(got, expected) << bitString(got);
}

TEST(Sq21LineCoderTest, SecondOfTwoRunsIsWrittenOnePositionDown)
{
    CoderRig r;
    Sq21Bits b = r.bits();
    ES_SQ21DecideRun(&r.coder, b, 1, 5, r.score);
    ES_SQ21DecideRun(&r.coder, b, 2, 3, r.score);
    r.store(b);
    // A run at position 0 directly after another would have merged into it, so that position is
    // free and the others are written one lower.
    EXPECT_EQ(r.coder.pendingSymbol, 1);
    EXPECT_EQ(r.coder.runFlag, 1);
    // Each decided predictor moves to the front: 0, 1, 2 becomes 1, 0, 2 after the first run and
    // 2, 1, 0 after the second.
    EXPECT_EQ(orderKind(r.coder, 0), 2);
    EXPECT_EQ(orderKind(r.coder, 1), 1);
    EXPECT_EQ(orderKind(r.coder, 2), 0);
    // symbol 1 = 110, 5 = 100 1; then position 2 after a run: symbol 1 = 110, 3 = 01 1.
    std::vector<uint8_t> expected = bitsToBytes("110 1001 110 011 11111 111");
    std::vector<uint8_t> got = r.flush();
    EXPECT_EQ(got, expected) << bitString(got);
}

TEST(Sq21LineCoderTest, FrontRunMergesIntoThePendingOneAcrossTokens)
{
    CoderRig r;
    Sq21Bits b = r.bits();
    ES_SQ21DecideRun(&r.coder, b, 0, 17000, r.score);
    ES_SQ21DecideRun(&r.coder, b, 0, 100, r.score);
    r.store(b);
    // The 17000 stays pending below the token length; adding 100 makes 17100, so one token goes
    // out and 43 remains.
    EXPECT_EQ(r.coder.pendingRun, 17100 - 17057);
    EXPECT_EQ(r.score, 2); // symbol 0 decided, then one whole token
    // symbol 0 = 0 with 17057; the flush: 0 with 43 = 111010 (42..49) 001.
    std::vector<uint8_t> expected = bitsToBytes("0 111111 11111111111111 0 111010 001 11111 111");
    std::vector<uint8_t> got = r.flush();
    EXPECT_EQ(got, expected) << bitString(got);
}

TEST(Sq21LineCoderTest, RestoringASnapshotUndoesALine)
{
    CoderRig r;
    Sq21Bits b = r.bits();
    // Leaves a run pending when the snapshot is taken, so the snapshot has to carry it along with
    // the order.
    ES_SQ21DecideRun(&r.coder, b, 3, 7, r.score);
    r.store(b);
    Sq21CoderSnapshot snapshot{};
    ES_SQ21SaveCoder(&r.coder, &snapshot);
    b = r.bits();
    ES_SQ21DecideRun(&r.coder, b, 2, 9, r.score);
    ES_SQ21BeginLiteral(&r.coder, b, r.score);
    r.store(b);
    ES_SQ21UpdateSelector(&r.coder, -20);
    ++r.coder.lines;
    ES_SQ21RestoreCoder(&r.coder, &snapshot);
    // The later run forced the pending one out into the buffer. Restoring the length drops those
    // bits, and the run of 7 is pending once more.
    EXPECT_EQ(r.coder.outputLength, 0);
    EXPECT_EQ(r.coder.pendingRun, 7);
    EXPECT_EQ(r.coder.selector, 0);
    EXPECT_EQ(r.coder.lines, 0);
    EXPECT_EQ(orderKind(r.coder, 0), 3);
    // The inverse table lies outside the coder, in the rig, and must be restored with the order:
    // kind 3 in front and kind 0 second.
    EXPECT_EQ(r.inverse[3], 0);
    EXPECT_EQ(r.inverse[0], 1);
    // symbol 3 = 11101, 7 = 101 01.
    EXPECT_EQ(r.flush(), bitsToBytes("11101 10101 11111 111"));
}

TEST(Sq21RunToleranceTest, WorkedStrengths)
{
    struct Case {
        int32_t strength;
        std::vector<std::pair<int32_t, int32_t>> entries; // run length, entry
    };
    // For positive strengths an entry is the smaller of e and strength / 8 / run length, in whole
    // numbers. Strength 600 gives 75, so run 3 has 25 cut to e = 20 and run 4 has 18; strength 300
    // gives 37, which reaches 0 at run 38.
    const Case cases[] = {
        // e = 20; then 75 / i.
        {600, {{0, 20}, {3, 20}, {4, 18}, {5, 15}, {6, 12}, {7, 10}, {8, 9}, {9, 8}, {63, 1}}},
        // e = 6300 / 600 = 10; then 37 / i.
        {300, {{0, 10}, {3, 10}, {4, 9}, {10, 3}, {37, 1}, {38, 0}}},
        // e = 24; 150 / i.
        {1200, {{0, 24}, {6, 24}, {7, 21}, {63, 2}}},
        // Full tolerance below 3, none from 3 on.
        {-3, {{0, 255}, {2, 255}, {3, 0}, {63, 0}}},
        {0, {{0, 0}, {1, 0}}},
        // (11980 + 300) / 600 = 20.
        {599, {{0, 20}, {1, 20}, {4, 18}}},
        // 2400 / 150 + 16 = 32.
        {2400, {{0, 32}, {9, 32}, {10, 30}}},
        // 282 clamped to 255; entry 1 = min(255, 5000).
        {40000, {{0, 255}, {1, 255}, {19, 255}, {20, 250}}},
    };
    for (const Case& c : cases) {
        Sq21LineCoder coder{};
        ASSERT_EQ(ES_SQ21SetPixelType(&coder, 8, 1, SQ21_GREY), 0);
        // The strength must be set before the next call, which builds the table from it; a null
        // function selects the built-in rule.
        coder.p0 = c.strength;
        ES_SQ21SetRunToleranceFunction(&coder, nullptr, nullptr);
        for (auto [length, entry] : c.entries)
            EXPECT_EQ(coder.tolerance[length], entry) << "strength " << c.strength << " run " << length;
        // A pending run of 64 lies beyond the last entry checked above and gets no tolerance,
        // whatever the strength.
        EXPECT_EQ(ES_SQ21ToleranceFor(coder.tolerance, 64), 0);
    }
}

TEST(Sq21RunToleranceTest, ACallerFunctionFillsTheTableLowBytes)
{
    Sq21LineCoder coder{};
    ASSERT_EQ(ES_SQ21SetPixelType(&coder, 8, 1, SQ21_GREY), 0);
    coder.p0 = 7;
    int32_t calls = 0;
    auto f = [](int32_t strength, int32_t i, void* context) {
        ++*static_cast<int32_t*>(context);
        // With strength 7 and run 5 this is 1797, whose low byte is 5, so the table must drop the
        // strength part. The lambda captures nothing, so that it converts to a plain function
        // pointer; the count goes through the context.
        return strength * 256 + i;
    };
    ES_SQ21SetRunToleranceFunction(&coder, f, &calls);
    EXPECT_EQ(calls, SQ21_TOLERANCE_ENTRIES);
    EXPECT_EQ(coder.tolerance[5], 5);
    EXPECT_EQ(coder.tolerance[63], 63);
}

TEST(Sq21LineCoderTest, PixelTypesSetTheCoderGeometry)
{
    struct Case {
        int32_t type;
        int32_t bytes;
        int32_t fill;
        int32_t shift;
    };
    const Case cases[] = {{0, 1, 0, 0}, {3, 4, 255, 0}, {4, 4, 255, -1}, {5, 4, 255, 1}, {31, 4, 255, 0}, {55, 4, 255, 0}};
    for (const Case& c : cases) {
        Sq21LineCoder coder{};
        ASSERT_EQ(ES_SQ21SetPixelType(&coder, 10, 2, c.type), 0) << c.type;
        EXPECT_EQ(coder.coderBytes, c.bytes);
        EXPECT_EQ(coder.sourceBytes, c.bytes);
        EXPECT_EQ(coder.fill, c.fill);
        EXPECT_EQ(coder.sourceShift, c.shift);
    }
    Sq21LineCoder coder{};
    // A pixel type that is not supported must be refused with -1.
    EXPECT_EQ(ES_SQ21SetPixelType(&coder, 10, 2, 2), -1);
}

}
