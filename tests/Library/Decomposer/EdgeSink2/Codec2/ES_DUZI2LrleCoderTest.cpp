// The DUZI2 coders: records worked out by hand from the record formats, how the variants spread
// heads and pixel bytes, and seeded random records read back by the test decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EdgeSink2/Codec2/LRLE/ES_DUZI2TokenPacker.h"
#include "Duzi2Reader.h"
#include "Es2CoderRig.h"

namespace {

// Pixel values as the coder takes them: 32-bit elements, bytes in memory order.
std::vector<uint8_t> elements(const std::vector<uint32_t>& values)
{
    // Each value takes four bytes whatever the pixel format codes, so the second value of a list
    // starts at data() + 4. On a little-endian machine 0x77 becomes 77 00 00 00, which puts a
    // one-byte pixel first.
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Holds one coder at a time together with the host and streams it works on. TearDown destroys the
// coder while both members still exist, since members go only after it has run.
class Duzi2CoderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (coder != nullptr) {
            EXPECT_EQ(coder->Destroy(coder), 0);
        }
    }
    // Replaces the current coder, so a test can call it in a loop without leaking the previous
    // one, and leaves the new coder with its page already started.
    void make(Es2Variant variant, const EsPixelFormat* format)
    {
        if (coder != nullptr) {
            EXPECT_EQ(coder->Destroy(coder), 0);
        }
        coder = Es2MakeDuzi2(variant, host.context(), streams.writers(), format);
        ASSERT_NE(coder, nullptr);
        ASSERT_EQ(coder->StartPage(coder, 1), 0);
    }

    EsTestHost host{16u << 20};
    // Five streams are enough for the widest layout used here: the symbol variant with one stream
    // for heads and four for components.
    SifTestStreams streams{5};
    Es2LrleCoder* coder = nullptr;
};

}

// Compares the whole file with bytes derived from the bit layout. For token 1,300 the bits are
// 001, 11 and 299 in 11 bits, which is 39 2B; for pair 4,17 2,5 they are 100, 010, 10000 and
// 00100, which is 8A 04.
TEST_F(Duzi2CoderTest, RecordsOfOneBytePixels)
{
    std::vector<uint32_t> ramp;
    for (uint32_t i = 0; i < 32; ++i)
        ramp.push_back(0x10 + i);
    const std::vector<uint8_t> ramp32 = elements(ramp);
    const std::vector<uint8_t> two = elements({0x77, 0x88});
    const std::vector<uint8_t> three = elements({0xA1, 0xB2, 0xC3});
    std::string rampHex;
    for (uint32_t v : ramp)
        rampHex += " " + Es2Hex(std::string(1, char(v)));
    struct Case {
        const char* what;
        std::function<int32_t(Es2LrleCoder*)> put;
        std::string bytes;
    };
    // Token: kind, 11, length - 1 in 11 bits. Pair: kinds in 3 bits each, lengths - 1 in 5 bits.
    // Pattern: the code, then total - 1.
    const Case cases[] = {
        {"token 0,1", [](Es2LrleCoder* c) { return c->PutToken(c, 0, 1, nullptr); }, "18 00"},
        {"token 0,2048", [](Es2LrleCoder* c) { return c->PutToken(c, 0, 2048, nullptr); }, "1F FF"},
        {"token 1,300", [](Es2LrleCoder* c) { return c->PutToken(c, 1, 300, nullptr); }, "39 2B"},
        {"token 5,32", [&](Es2LrleCoder* c) { return c->PutToken(c, 5, 32, ramp32.data()); }, "B8 1F" + rampHex},
        {"pair 0,32 5,1", [&](Es2LrleCoder* c) { return c->PutTokenPair(c, 0, 32, nullptr, 5, 1, two.data()); },
         "17 E0 77"},
        {"pair 5,1 5,1",
         [&](Es2LrleCoder* c) { return c->PutTokenPair(c, 5, 1, two.data(), 5, 1, two.data() + 4); }, "B4 00 77 88"},
        {"pair 4,17 2,5", [](Es2LrleCoder* c) { return c->PutTokenPair(c, 4, 17, nullptr, 2, 5, nullptr); }, "8A 04"},
        {"pattern 192,6",
         [&](Es2LrleCoder* c) { return c->PutPatternHead(c, 192, 6) | c->PutPatternValues(c, 3, three.data()); },
         "C0 05 A1 B2 C3"},
    };
    // A new coder and page for each case keep the bytes of one record from running into the next,
    // so the file can be compared as a whole.
    for (const Case& c : cases) {
        make(Es2Variant::pixel, &es2Gray);
        ASSERT_EQ(c.put(coder), 0) << c.what;
        ASSERT_EQ(coder->EndPage(coder), 0);
        EXPECT_EQ(Es2Hex(streams.file(0)), c.bytes) << c.what;
    }
}

// Each refused value would not fit its field or would be read as another record. A length of 2049
// needs 12 bits where a token has 11, and 33 needs 6 where a pair has 5. Kind 6 is 110 in bits: as
// a first kind it would look like the pattern code 192, and as a second kind its leading 11 would
// mark a token.
TEST_F(Duzi2CoderTest, RecordsOutOfRangeAreRefused)
{
    make(Es2Variant::pixel, &es2Gray);
    const std::vector<uint8_t> one = elements({1});
    EXPECT_EQ(coder->PutToken(coder, 6, 1, nullptr), -1);
    EXPECT_EQ(coder->PutToken(coder, 0, 0, nullptr), -1);
    EXPECT_EQ(coder->PutToken(coder, 0, 2049, nullptr), -1);
    EXPECT_EQ(coder->PutTokenPair(coder, 0, 33, nullptr, 5, 1, one.data()), -1);
    EXPECT_EQ(coder->PutTokenPair(coder, 6, 1, nullptr, 0, 1, nullptr), -1);
    EXPECT_EQ(coder->PutPatternHead(coder, 199, 4), -1);
    EXPECT_EQ(coder->PutPatternHead(coder, 192, 253), -1);
    ASSERT_EQ(coder->EndPage(coder), 0);
    // A refused call must leave no partial head behind, so seven refusals end in an empty file.
    EXPECT_EQ(streams.file(0), "");
}

// Joins the packer to a real coder, so the grouping of tokens and the bytes of the records are
// checked together.
TEST_F(Duzi2CoderTest, FortyLiteralsThroughThePackerMakeAPairAndAGroup)
{
    make(Es2Variant::pixel, &es2Gray);
    uint8_t row[40];
    auto encoder = std::make_unique<Es2DUZI2Encoder>();
    encoder->base.coder.lrle = coder;
    for (int i = 0; i < 40; ++i) {
        row[i] = uint8_t(0x40 + i);
        // A literal token points at its pixel in the row instead of holding the value, so the row
        // has to stay alive until the tokens are packed.
        encoder->tokens[i] = {1, ES2_TOKEN_LITERAL, &row[i]};
    }
    // The write position is one past the last token, which is how the packer knows that 40 are
    // waiting. Packing moves it back to the start of the array, ready for the next tokens.
    encoder->writePosition = encoder->tokens + 40;
    EXPECT_EQ(ES2_DUZI2PackTokens8(encoder.get()), encoder->tokens);
    EXPECT_EQ(encoder->writePosition, encoder->tokens);
    ASSERT_EQ(coder->EndPage(coder), 0);
    // Each value adds three characters, a space and two digits, so the cut at 33 * 3 falls after
    // the 32 literals of the first group and the single one paired with it. The remaining 7 follow
    // the second head.
    std::string v;
    for (int i = 0; i < 40; ++i)
        v += " " + Es2Hex(std::string(1, char(row[i])));
    // Pair (5, 32; 5, 1): 101 101 11, 111 00000; token (5, 7): 101 11 000, 6.
    EXPECT_EQ(Es2Hex(streams.file(0)), "B7 E0" + v.substr(0, 33 * 3) + " B8 06" + v.substr(33 * 3));
}

// One literal token of two pixels has the head B8 01 in every variant; only its place differs. The
// pixel variant keeps the coded bytes of a pixel together, the plane variant repeats the head on
// each component's stream, and the symbol variant writes the head once to stream 0 and bare
// component bytes to the streams after it.
TEST_F(Duzi2CoderTest, VariantsSpreadHeadsAndPixelBytes)
{
    const std::vector<uint8_t> pixels = elements({0x04030201, 0x08070605});
    struct Case {
        Es2Variant variant;
        const EsPixelFormat* format;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {Es2Variant::pixel, &es2Cmyk, {"B8 01 01 02 03 04 05 06 07 08"}},
        {Es2Variant::pixel, &es2RgbAlphaLast, {"B8 01 01 02 03 05 06 07"}},  // never byte 3
        {Es2Variant::pixel, &es2RgbAlphaFirst, {"B8 01 02 03 04 06 07 08"}}, // never byte 0
        {Es2Variant::plane, &es2Gray, {"B8 01 01 05"}},
        {Es2Variant::plane, &es2Cmyk, {"B8 01 01 05", "B8 01 02 06", "B8 01 03 07", "B8 01 04 08"}},
        {Es2Variant::symbol, &es2Gray, {"B8 01", "01 05"}},
        {Es2Variant::symbol, &es2Cmyk, {"B8 01", "01 05", "02 06", "03 07", "04 08"}},
    };
    for (const Case& c : cases) {
        make(c.variant, c.format);
        ASSERT_EQ(coder->PutToken(coder, 5, 2, pixels.data()), 0);
        ASSERT_EQ(coder->EndPage(coder), 0);
        for (size_t k = 0; k < c.files.size(); ++k)
            EXPECT_EQ(Es2Hex(streams.file(int32_t(k))), c.files[k]) << int(c.variant) << " stream " << k;
    }
}

// An empty page must not produce a write, not even of an empty buffer. The close counter goes up
// once per page, however many streams the variant uses.
TEST_F(Duzi2CoderTest, APageWithoutRecordsOnlyClosesTheStreams)
{
    for (Es2Variant variant : {Es2Variant::pixel, Es2Variant::plane, Es2Variant::symbol}) {
        // The streams are shared by the three rounds, so the close count is set back each time.
        // The write count is left to add up, as it must stay 0 throughout.
        streams.writerCloses = 0;
        make(variant, &es2Cmyk);
        ASSERT_EQ(coder->EndPage(coder), 0);
        EXPECT_EQ(streams.writeCalls, 0);
        EXPECT_EQ(streams.writerCloses, 1);
    }
}

// Sends random tokens, pairs and patterns through each variant and notes each one as it is sent.
// After the page ends, the decoder must give back the same list, which covers lengths and mixtures
// that the worked examples do not reach.
TEST(Duzi2RoundTripTest, SeededRandomRecordsComeBackAsTheSameRecords)
{
    // The coded list names the byte positions of a 32-bit pixel word that reach the output, lowest
    // first. The layout tells the decoder how to read the streams; a gray plane page has a single
    // stream with heads and values together, so it is read in the pixel layout.
    struct Config {
        Es2Variant variant;
        const EsPixelFormat* format;
        Duzi2Layout layout;
        std::vector<int32_t> coded;
        int32_t records;
        int32_t streams;
    };
    constexpr EsPixelFormat space6 = {6, 4, 2, 0};
    const Config configs[] = {
        {Es2Variant::pixel, &es2Gray, Duzi2Layout::pixel, {0}, 2000, 1},
        {Es2Variant::pixel, &es2Cmyk, Duzi2Layout::pixel, {0, 1, 2, 3}, 2000, 1},
        {Es2Variant::pixel, &es2RgbAlphaFirst, Duzi2Layout::pixel, {1, 2, 3}, 2000, 1},
        {Es2Variant::pixel, &space6, Duzi2Layout::pixel, {0, 1, 2}, 2000, 1},
        {Es2Variant::plane, &es2Gray, Duzi2Layout::pixel, {0}, 2000, 1},
        {Es2Variant::plane, &es2Cmyk, Duzi2Layout::plane, {0, 1, 2, 3}, 2000, 4},
        {Es2Variant::symbol, &es2Gray, Duzi2Layout::symbol, {0}, 2000, 2},
        {Es2Variant::symbol, &es2Cmyk, Duzi2Layout::symbol, {0, 1, 2, 3}, 4000, 5}, // long literal tokens
    };
    EsTestHost host{16u << 20};
    uint32_t seed = 100;
    for (const Config& c : configs) {
        SCOPED_TRACE(testing::Message() << "variant " << int(c.variant) << " space " << c.format->colourSpace);
        SifTestStreams streams{5};
        Es2LrleCoder* coder = Es2MakeDuzi2(c.variant, host.context(), streams.writers(), c.format);
        ASSERT_NE(coder, nullptr);
        ASSERT_EQ(coder->StartPage(coder, 1), 0);
        // Each configuration has its own seed, from 100 upwards, so its records are the same on
        // each run and do not depend on how many numbers the earlier ones drew.
        std::mt19937 random(seed++);
        std::vector<Duzi2Record> sent;
        std::vector<uint32_t> words;
        // Random 32-bit pixel words; the record keeps the bytes the format codes.
        auto makeValues = [&](int32_t n, Duzi2Record& rec) {
            words.resize(size_t(n));
            for (uint32_t& w : words) {
                w = random();
                // Packs the coded bytes together from the low end, as the decoder is expected to
                // return them. With positions 1, 2 and 3, the word 0x44332211 is recorded as
                // 0x00443322.
                uint32_t coded = 0;
                for (size_t k = 0; k < c.coded.size(); ++k)
                    coded |= ((w >> (8 * c.coded[k])) & 0xFF) << (8 * k);
                rec.values.push_back(coded);
            }
            // The result is a copy, so the shared word list can be filled again for the second
            // half of a pair while the first half's bytes are still needed.
            return elements(words);
        };
        for (int32_t i = 0; i < c.records; ++i) {
            Duzi2Record rec;
            // 0 makes a token, 1 a pair and 2 a pattern. The token branch leaves the record's kind
            // at its default.
            uint32_t pick = random() % 3;
            if (pick == 0) {
                rec.kind1 = int32_t(random() % 6);
                if (c.records > 2000) // about 1.3 MiB on every component stream
                    rec.kind1 = 5;
                // Literal tokens stay at 40 pixels or fewer in the shorter configurations, while
                // tokens without values use the full range up to 2048. The long configuration
                // draws literals from the full range too, to fill its streams.
                rec.length1 = rec.kind1 == 5 && c.records == 2000 ? 1 + int32_t(random() % 40)
                                                                   : 1 + int32_t(random() % 2048);
                // Kinds other than 5 carry no values, so they pass the data pointer of an empty
                // vector, which must not be read.
                std::vector<uint8_t> v = rec.kind1 == 5 ? makeValues(rec.length1, rec) : std::vector<uint8_t>{};
                ASSERT_EQ(coder->PutToken(coder, rec.kind1, rec.length1, v.data()), 0);
            } else if (pick == 1) {
                rec.kind = Duzi2Record::pair;
                rec.kind1 = int32_t(random() % 6);
                rec.length1 = 1 + int32_t(random() % 32);
                rec.kind2 = int32_t(random() % 6);
                rec.length2 = 1 + int32_t(random() % 32);
                // The first half is drawn before the second because both add to the same value
                // list of the record, and the decoder returns the values in stream order.
                std::vector<uint8_t> v1 = rec.kind1 == 5 ? makeValues(rec.length1, rec) : std::vector<uint8_t>{};
                std::vector<uint8_t> v2 = rec.kind2 == 5 ? makeValues(rec.length2, rec) : std::vector<uint8_t>{};
                ASSERT_EQ(coder->PutTokenPair(coder, rec.kind1, rec.length1, v1.data(), rec.kind2, rec.length2,
                                              v2.data()),
                          0);
            } else {
                rec.kind = Duzi2Record::pattern;
                const int32_t codes[6] = {192, 193, 194, 196, 197, 198};
                rec.kind1 = codes[random() % 6];
                // Gives the pixels per unit: 2, 3 and 4 for codes 192 to 194, and the same again
                // for 196 to 198. Each divides 252, so the largest total is 252 for all of them;
                // with a unit of 4 that is 63 units.
                int32_t unit = rec.kind1 <= 194 ? rec.kind1 - 190 : rec.kind1 - 194;
                int32_t units = 1 + int32_t(random() % uint32_t(252 / unit));
                rec.length1 = units * unit;
                std::vector<uint8_t> v = makeValues(units, rec);
                // The head gives the total in pixels, but only one value per unit follows: code
                // 194 with 3 units has a total of 12 and 3 values.
                ASSERT_EQ(coder->PutPatternHead(coder, rec.kind1, rec.length1), 0);
                ASSERT_EQ(coder->PutPatternValues(coder, units, v.data()), 0);
            }
            sent.push_back(rec);
        }
        ASSERT_EQ(coder->EndPage(coder), 0);
        EXPECT_EQ(coder->Destroy(coder), 0);
        std::vector<std::string> files;
        for (int32_t k = 0; k < c.streams; ++k)
            files.push_back(streams.file(k));
        // Confirms that the long configuration really wrote more than one buffer's worth to its
        // last stream, so the round trip includes output that could not wait for the end of the
        // page in a single buffer.
        if (c.records > 2000) {
            EXPECT_GT(files.back().size(), size_t(ES2_STREAM_BUFFER));
        }
        std::vector<Duzi2Record> read;
        std::string error;
        ASSERT_TRUE(Duzi2Decode(files, c.layout, int32_t(c.coded.size()), read, error)) << error;
        // Equal counts are required first, as the loop indexes both lists by the position in the
        // sent one.
        ASSERT_EQ(read.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
            ASSERT_EQ(read[i], sent[i]) << i;
    }
}
