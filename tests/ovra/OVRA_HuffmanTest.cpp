// Every bit string here is worked by hand from the code tables before the coder ran: order
// symbol, then the value's row prefix, sign bit and extra bits, then 1-bits to the byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "OVRA_Huffman.h"
#include "OvraCallbacks.h"

using namespace ovra;
using namespace ovratest;

namespace {

// Checks the code words of the bit coder by writing tokens, padding the last byte and comparing
// the bytes with bit strings, then by reading them back. A CoderSetup picks depth, tag and tables;
// Coders turns it into an Info whose output lands in one sink per stream. The order matters:
// encoder(), put calls, flush_all(), and then decoder(), which copies the sinks as they stand at
// that moment. Encoder and decoder write to one result record, where -1 means that nothing failed.
struct CoderSetup {
    int32_t bits = 8;
    int32_t tagBits = 0;
    // 1 puts the tag byte before the residues, so tag 1 and residue 0 are {1, 0}; 0 puts it after
    // them.
    int32_t tagPosition = 0;
    int32_t runTable = 1;
    int32_t errorTable = 1;
    // Table 5 codes markers 0 to 2, table 6 markers 0 to 7.
    int32_t markerTable = 6;
    bool multi = false;
};

// The Info holds the addresses of this object's own result and sinks, and a decoder gets those of
// its sources. A Coders must therefore stay in place and outlive the coders made from it.
struct Coders {
    Result result;
    Info info;
    Sink sinks[STREAMS];
    Source sources[STREAMS];

    explicit Coders(const CoderSetup& s)
    {
        info.set_result(&result);
        info.set_image(3, 1, s.bits);
        info.set_tag(s.tagBits, s.tagPosition);
        info.set_tables(s.runTable, s.errorTable, s.markerTable);
        if (s.multi)
            info.set_multi_stream();
        void* out[STREAMS];
        for (int32_t i = 0; i < STREAMS; ++i)
            out[i] = &sinks[i];
        // The sinks stand in as user pointers for both directions here; decoder() exchanges the
        // code side for the sources in its own copy of the Info.
        info.set_callbacks(&sourceIn, out, &sinkOut, out);
        info.set_unit(true);
        EXPECT_EQ(info.normalize_ovra_info(), -1);
    }
    std::unique_ptr<HuffmanEnc> encoder() { return std::make_unique<HuffmanEnc>(info); }
    // A decoder over what the encoder wrote.
    std::unique_ptr<HuffmanDec> decoder()
    {
        Info decoding = info;
        for (int32_t i = 0; i < STREAMS; ++i) {
            // A copy of the bytes, so whatever the encoder flushes or a test appends later does
            // not reach this decoder. A test may also fill the sinks by hand and skip the encoder.
            sources[i].bytes = sinks[i].bytes;
            decoding.code_user[i] = &sources[i];
        }
        return std::make_unique<HuffmanDec>(decoding);
    }
};

// One fresh coder per case, so each starts under order table 1. The write functions are lambdas
// without captures, as a plain function pointer can hold no state. Spaces in bits only part the
// code words.
struct StreamCase {
    const char* what;
    CoderSetup setup;
    void (*write)(HuffmanEnc&);
    const char* bits;
};

const StreamCase handWorked[] = {
    // 0 (run symbol 0), 111111 and 17057 - 674 = 16383: fourteen 1s.
    {"run 17057, run table 1", {}, [](HuffmanEnc& e) { e.put_run(0, 17057); }, "0 111111 11111111111111"},
    // 0, 11111 and 1040 - 17 = 1023: ten 1s.
    {"run 1040, run table 2", {.runTable = 2}, [](HuffmanEnc& e) { e.put_run(0, 1040); }, "0 11111 1111111111"},
    // 11101 (symbol 3), 110 then 25 - 10 = 15.
    {"run 25 of slot 3", {}, [](HuffmanEnc& e) { e.put_run(3, 25); }, "11101 110 1111"},
    // 10 (literal), row -127..127: 1, sign 0, seven 0s: nine bits.
    {"residue 0, error table 3", {.errorTable = 3}, [](HuffmanEnc& e) { uint8_t r = 0; e.put_literal(&r); },
     "10 1 0 0000000"},
    // 10, row 0..127: 0 then seven 0s: eight bits.
    {"residue 0, error table 4", {.errorTable = 4}, [](HuffmanEnc& e) { uint8_t r = 0; e.put_literal(&r); },
     "10 0 0000000"},
    // 10, the byte 0x80 is -128: 1111, sign 1, 128 - 80 = 48 = 110000.
    {"residue 0x80, error table 1", {}, [](HuffmanEnc& e) { uint8_t r = 0x80; e.put_literal(&r); },
     "10 1111 1 110000"},
    // 10, -128 has the row 0111 shared with +128.
    {"residue 0x80, error table 3", {.errorTable = 3}, [](HuffmanEnc& e) { uint8_t r = 0x80; e.put_literal(&r); },
     "10 0111"},
    // 10, tag first: 100 for tag 1, then residue 0: 000.
    {"tag 1 with 3 tag bits", {.tagBits = 3, .tagPosition = 1},
     [](HuffmanEnc& e) { uint8_t r[2] = {1, 0}; e.put_literal(r); }, "10 100 000"},
    // 10, tag 7: 111 then 7 - 6 = 1; residue 0: 000.
    {"tag 7 with 3 tag bits", {.tagBits = 3, .tagPosition = 1},
     [](HuffmanEnc& e) { uint8_t r[2] = {7, 0}; e.put_literal(r); }, "10 1111 000"},
    // Tag last: residue 1 (001), then tag 1 with one tag bit: 1.
    {"tag last with 1 tag bit", {.tagBits = 1}, [](HuffmanEnc& e) { uint8_t r[2] = {1, 1}; e.put_literal(r); },
     "10 001 1"},
    // 11111 (marker), 101 then 7 - 3 = 4 in four bits.
    {"marker 7, marker table 6", {}, [](HuffmanEnc& e) { e.put_marker(7); }, "11111 101 0100"},
    // 11111, 111.
    {"marker 2, marker table 5", {.markerTable = 5}, [](HuffmanEnc& e) { e.put_marker(2); }, "11111 111"},
    // After the toggle a literal is 0 and symbol 0 is 10.
    {"order table 2", {}, [](HuffmanEnc& e) { e.toggle_order(); e.put_order(5); e.put_order(0); }, "0 10"},
    // Four residues of a 32-bit pixel in one stream: 001, 011 0 0, 011 0 1, 100 0 00.
    {"four residues joined in pairs", {.bits = 32},
     [](HuffmanEnc& e) { uint8_t r[4] = {1, 2, 3, 4}; e.put_literal(r); }, "10 001 01100 01101 100000"},
    // 24-bit pixel, odd component count: -1 (010), 255 = -1 (010), 16 (110 0 00000).
    {"three residues", {.bits = 24}, [](HuffmanEnc& e) { uint8_t r[3] = {0xFF, 0xFF, 16}; e.put_literal(r); },
     "10 010 010 110 0 00000"},
    {"raw byte", {}, [](HuffmanEnc& e) { e.put_raw(0x5A); }, "01011010"},
};

TEST(HuffmanTest, CodeWordsAreTheHandWorkedBitStrings)
{
    for (const StreamCase& c : handWorked) {
        Coders coders(c.setup);
        auto enc = coders.encoder();
        ASSERT_TRUE(enc->ok()) << c.what;
        c.write(*enc);
        // Pads the last byte with 1-bits and sends it out. The six bits 10 0111, for example,
        // arrive as 1001 1111 = 0x9F, and bytesOf pads the expected string in the same way.
        enc->flush_all();
        EXPECT_EQ(coders.sinks[0].bytes, bytesOf(c.bits)) << c.what;
        EXPECT_EQ(coders.result.code, -1) << c.what;
    }
}

TEST(HuffmanTest, FiveStreamsTakeTheResiduesByComponent)
{
    // Stream 0: 10 (literal), 11111 100 0010 (marker 2, table 6) -> 1011 1111 0000 1011.
    // Residues 1, 2, 3, 4 to streams 2, 3, 4, 1: 001, 01100, 01101, 100000, each padded.
    Coders coders({.bits = 32, .multi = true});
    auto enc = coders.encoder();
    uint8_t r[4] = {1, 2, 3, 4};
    enc->put_literal(r);
    enc->put_marker(2);
    // Two bytes on stream 0 and one on each of the other four make 6.
    EXPECT_EQ(enc->flush_all(), 6);
    EXPECT_EQ(coders.sinks[0].bytes, (std::vector<uint8_t>{0xBF, 0x0B}));
    // Residue 4 is the last component, yet it goes to stream 1: 100000 and two padding 1s give
    // 1000 0011 = 0x83.
    EXPECT_EQ(coders.sinks[1].bytes, (std::vector<uint8_t>{0x83}));
    EXPECT_EQ(coders.sinks[2].bytes, (std::vector<uint8_t>{0x3F}));
    EXPECT_EQ(coders.sinks[3].bytes, (std::vector<uint8_t>{0x67}));
    EXPECT_EQ(coders.sinks[4].bytes, (std::vector<uint8_t>{0x6F}));

    auto dec = coders.decoder();
    Token t;
    // Symbols 0 to 4 are runs with their length in value, 5 is a literal with its residues in
    // bytes, and 6 is a marker with its number in value.
    dec->read_token(t);
    EXPECT_EQ(t.symbol, 5);
    EXPECT_EQ((std::vector<uint8_t>(t.bytes, t.bytes + 4)), (std::vector<uint8_t>{1, 2, 3, 4}));
    dec->read_token(t);
    EXPECT_EQ(t.symbol, 6);
    EXPECT_EQ(t.value, 2);
    EXPECT_EQ(coders.result.code, -1);
}

TEST(HuffmanTest, TagsAndTheFifthComponentStayOnStreamZero)
{
    // 32-bit pixel with a tag last: residues 1, 2, 3, 4 to streams 2, 3, 4, 1; the tag to 0.
    Coders coders({.bits = 32, .tagBits = 2, .multi = true});
    auto enc = coders.encoder();
    uint8_t r[5] = {1, 2, 3, 4, 3};
    enc->put_literal(r);
    enc->flush_all();
    // 10 (literal), 111 (tag 3 with 2 tag bits) -> 1011 1111
    EXPECT_EQ(coders.sinks[0].bytes, (std::vector<uint8_t>{0xBF}));
    EXPECT_EQ(coders.sinks[1].bytes, (std::vector<uint8_t>{0x83}));
    // With the tag last, component 4 is the tag. It shares stream 0 with the order symbols, so
    // stream 1 still holds residue 4 alone.
    EXPECT_EQ(enc->stream_of(4), 0);
    EXPECT_EQ(enc->stream_of(0), 2);
}

TEST(HuffmanTest, AfterTheEscapeUnderTable6ZeroOr11IsMarker0WithNoBitUsed)
{
    struct Case {
        const char* bits;
        int32_t nextSymbol;
    };
    // 11111 (marker); 0 matches no row of table 6: marker 0, and the 0 starts the next token:
    // symbol 0 with run 00 = 1. Likewise 11: marker 0, then 110 00 = symbol 1, run 1.
    const Case cases[] = {{"11111 0 00", 0}, {"11111 110 00", 1}};
    for (const Case& c : cases) {
        Coders coders({});
        // Written by hand, since the encoder codes marker 0 as 100 0000 under table 6 and would
        // not produce these streams.
        coders.sinks[0].bytes = bytesOf(c.bits);
        auto dec = coders.decoder();
        Token t;
        dec->read_token(t);
        EXPECT_EQ(t.symbol, 6) << c.bits;
        EXPECT_EQ(t.value, 0) << c.bits;
        dec->read_token(t);
        EXPECT_EQ(t.symbol, c.nextSymbol) << c.bits;
        EXPECT_EQ(t.value, 1) << c.bits;
        EXPECT_EQ(coders.result.code, -1);
    }
}

TEST(HuffmanTest, MarkersTheTableCannotCodeWriteNothing)
{
    Coders coders({.markerTable = 5});
    auto enc = coders.encoder();
    for (int32_t m : {3, 7, 8, -1}) {
        // Without the clear, the 90 left by the marker before would satisfy the check for this
        // one.
        coders.result.clear();
        enc->put_marker(m);
        EXPECT_EQ(coders.result.code, 90) << m;
        EXPECT_STREQ(coders.result.message, "HuffmanEnc::get_group(): undefined symbol");
    }
    EXPECT_EQ(enc->total_bytes(), 0);
    coders.result.clear();
    // One past the limit of run table 1: its last row starts at 674 and has fourteen extra bits,
    // so it ends at 674 + 16383 = 17057. The shortest run is 1, so 0 has no row either.
    enc->put_run(0, 17058);
    EXPECT_EQ(coders.result.code, 90);
    coders.result.clear();
    enc->put_run(0, 0);
    EXPECT_EQ(coders.result.code, 90);
    EXPECT_EQ(enc->total_bytes(), 0);

    Coders tagged({.tagBits = 1, .tagPosition = 1});
    auto tenc = tagged.encoder();
    uint8_t r[2] = {2, 0}; // a tag of 2 with one tag bit
    tenc->put_literal(r);
    EXPECT_EQ(tagged.result.code, 90);
}

TEST(HuffmanTest, SelectorsWithoutATableAreRecorded)
{
    Coders coders({});
    auto enc = coders.encoder();
    struct Case {
        void (*select)(HuffmanEnc&);
        int32_t code;
    };
    // Each value lies just outside its range: order tables are 1 and 2, run tables start at 1,
    // error tables end at 4, marker tables start at 5, and tags have at most 3 bits.
    const Case cases[] = {
        {[](HuffmanEnc& e) { e.set_order(3); }, 100}, {[](HuffmanEnc& e) { e.set_run(0); }, 101},
        {[](HuffmanEnc& e) { e.set_error(5); }, 102}, {[](HuffmanEnc& e) { e.set_marker(4); }, 103},
        {[](HuffmanEnc& e) { e.set_tag(4); }, 104},
    };
    for (const Case& c : cases) {
        coders.result.clear();
        c.select(*enc);
        EXPECT_EQ(coders.result.code, c.code);
        EXPECT_STREQ(coders.result.message, resultMessage(c.code));
    }
    // The refused set_order(3) must leave the table in use as it was.
    EXPECT_EQ(enc->order_table(), 1);
}

// Every value each table codes, through the coder and back: runs 1 to the table's limit, every
// residue byte, every marker, every tag.
TEST(HuffmanTest, EveryValueOfEveryTableComesBack)
{
    struct Case {
        const char* what;
        CoderSetup setup;
    };
    const Case cases[] = {
        {"run table 1, error table 1, marker table 6, 1 tag bit", {.tagBits = 1}},
        {"run table 2, error table 2, marker table 5, 2 tag bits",
         {.tagBits = 2, .tagPosition = 1, .runTable = 2, .errorTable = 2, .markerTable = 5}},
        {"error table 3, 3 tag bits", {.tagBits = 3, .errorTable = 3}},
        {"error table 4, no tag", {.errorTable = 4}},
    };
    for (const Case& c : cases) {
        Coders coders(c.setup);
        auto enc = coders.encoder();
        int32_t limit = c.setup.runTable == 1 ? 17057 : 1040;
        int32_t markers = c.setup.markerTable == 5 ? 3 : 8;
        int32_t tags = c.setup.tagBits ? 1 << c.setup.tagBits : 1;
        // Index of the tag byte within the two-byte literal; the residue takes the other one, 1 -
        // tagAt.
        int32_t tagAt = c.setup.tagPosition == 1 ? 0 : 1;
        for (int32_t len = 1; len <= limit; ++len)
            enc->put_run(len % 5, len);
        for (int32_t b = 0; b < 256; ++b) {
            // Both bytes start as the residue, so the untagged case finds it in r[0]. With a tag,
            // one of them is overwritten by b modulo the number of tags: residue 255 with 3 tag
            // bits carries tag 255 % 8 = 7.
            uint8_t r[2] = {uint8_t(b), uint8_t(b)};
            if (c.setup.tagBits)
                r[tagAt] = uint8_t(b % tags);
            enc->put_literal(r);
        }
        for (int32_t m = 0; m < markers; ++m)
            enc->put_marker(m);
        // The toggle itself writes no bits, so the reader has to switch at the same token.
        enc->toggle_order();
        for (int32_t s = 0; s < 5; ++s)
            enc->put_run(s, s + 1);
        enc->flush_all();
        ASSERT_EQ(coders.result.code, -1) << c.what;

        auto dec = coders.decoder();
        Token t;
        for (int32_t len = 1; len <= limit; ++len) {
            dec->read_token(t);
            ASSERT_EQ(t.symbol, len % 5) << c.what << " run " << len;
            ASSERT_EQ(t.value, len) << c.what << " run " << len;
        }
        for (int32_t b = 0; b < 256; ++b) {
            dec->read_token(t);
            ASSERT_EQ(t.symbol, 5) << c.what;
            int32_t comp = c.setup.tagBits ? 1 - tagAt : 0;
            ASSERT_EQ(t.bytes[comp], b) << c.what << " residue " << b;
            if (c.setup.tagBits) {
                ASSERT_EQ(t.bytes[tagAt], b % tags) << c.what << " tag " << b;
            }
        }
        for (int32_t m = 0; m < markers; ++m) {
            dec->read_token(t);
            ASSERT_EQ(t.symbol, 6);
            ASSERT_EQ(t.value, m) << c.what << " marker " << m;
        }
        // Must come after the last marker and before the next token. Under order table 2 run
        // symbol 0 is 10, which table 1 would read as a literal.
        dec->toggle_order();
        for (int32_t s = 0; s < 5; ++s) {
            dec->read_token(t);
            ASSERT_EQ(t.symbol, s);
            ASSERT_EQ(t.value, s + 1);
        }
        EXPECT_EQ(coders.result.code, -1) << c.what;
        // Equal counts show that the tokens used up the stream and no byte is left over after the
        // last run.
        EXPECT_EQ(dec->consumed_all(), int32_t(coders.sinks[0].bytes.size())) << c.what;
    }
}

TEST(HuffmanTest, ACodeCallbackGivingOneByteAtATimeReadsTheSameValues)
{
    Coders coders({.bits = 24, .multi = true});
    auto enc = coders.encoder();
    for (int32_t i = 0; i < 3000; ++i) {
        // The casts wrap modulo 256, and the reading loop repeats them: i = 300 gives 44, 132 and
        // 211.
        uint8_t r[3] = {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i)};
        enc->put_literal(r);
        enc->put_run(i % 5, 1 + i % 300);
    }
    enc->flush_all();
    auto dec = coders.decoder();
    for (Source& s : coders.sources)
        s.chunk = 1;
    Token t;
    for (int32_t i = 0; i < 3000; ++i) {
        dec->read_token(t);
        ASSERT_EQ(t.symbol, 5);
        ASSERT_EQ(t.bytes[0], uint8_t(i));
        ASSERT_EQ(t.bytes[1], uint8_t(i * 3));
        ASSERT_EQ(t.bytes[2], uint8_t(255 - i));
        dec->read_token(t);
        ASSERT_EQ(t.value, 1 + i % 300);
    }
    EXPECT_EQ(coders.result.code, -1);
}

TEST(HuffmanTest, TheCounterWeighsRunsOfSymbolZeroAgainstLiterals)
{
    Coders coders({});
    auto enc = coders.encoder();
    uint8_t r = 0;
    enc->put_run(0, 3);
    enc->put_run(0, 3);
    enc->put_run(1, 3);
    enc->put_literal(&r);
    // Each run of symbol 0 adds 1 whatever its length, the run of symbol 1 adds nothing and the
    // literal takes 1 away: 1 + 1 + 0 - 1 = 1.
    EXPECT_EQ(enc->counter, 1);
    enc->reset();
    EXPECT_EQ(enc->counter, 0);
    EXPECT_EQ(enc->total_bytes(), 0);
}

TEST(HuffmanTest, ResetRewindsAndSelectsOrderTable1)
{
    Coders coders({});
    auto enc = coders.encoder();
    enc->toggle_order();
    // Leaves a single 0 bit pending under order table 2, which the reset has to drop. If it
    // stayed, the final byte would be 0 10 and padding, 0x5F, instead of 0xBF.
    enc->put_order(5);
    enc->reset();
    EXPECT_EQ(enc->order_table(), 1);
    enc->put_order(5); // 10
    enc->flush_all();
    EXPECT_EQ(coders.sinks[0].bytes, bytesOf("10"));
}

TEST(HuffmanTest, UnreadBytesOfEveryStreamAreHandedBack)
{
    Coders coders({.bits = 32, .multi = true});
    auto enc = coders.encoder();
    uint8_t r[4] = {1, 2, 3, 4};
    enc->put_literal(r);
    enc->flush_all();
    for (int32_t s = 0; s < STREAMS; ++s)
        coders.sinks[s].bytes.push_back(uint8_t(0xA0 + s)); // data after the image
    // Made only after the extra bytes are appended, because decoder() copies the sinks.
    auto dec = coders.decoder();
    Token t;
    dec->read_token(t);
    // Skips the padding left in each stream's current byte; stream 0, for example, has used only
    // the two bits 10 of its first byte. The next unread byte is then the appended one in all
    // five.
    dec->align_all();
    EXPECT_EQ(dec->read_ahead_all(), 5);
    uint8_t back[16];
    // The bytes come back in stream order, one from each stream here; the buffer must have room
    // for the read_ahead_all() count.
    EXPECT_EQ(dec->hand_back(back), 5);
    EXPECT_EQ((std::vector<uint8_t>(back, back + 5)), (std::vector<uint8_t>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4}));
}

}

namespace {

TEST(HuffmanTest, CodeBuffersThatCannotBeHadLeaveTheCoderUnusableAndNothingHeld)
{
    // Five streams: a buffer object and its block each; fail every one of the ten in turn.
    for (int32_t failAt = 0; failAt < 10; ++failAt) {
        // Declared outside the inner block because both coders give their memory back through it
        // when they are destroyed.
        RefusingAllocator counter{.refuseAt = failAt, .onlyOnce = true};
        Allocator allocator{&RefusingAllocator::alloc, &counter, &RefusingAllocator::release, &counter};
        Coders coders({.bits = 32, .multi = true});
        coders.info.set_allocator(&allocator);
        {
            HuffmanEnc enc(coders.info);
            EXPECT_FALSE(enc.ok()) << failAt;
            EXPECT_EQ(coders.result.code, 130) << failAt;
            // Only built, not read from: this Info still names the sinks as the code side's user
            // pointers, which decoder() would have exchanged.
            HuffmanDec dec(coders.info);
            EXPECT_TRUE(dec.ok()) << failAt; // the allocator fails only once
        }
        // Checked after the inner block, so the destructors have run and the blocks granted before
        // the refusal must have been released too.
        EXPECT_EQ(counter.live, 0) << failAt;
    }
}

}
