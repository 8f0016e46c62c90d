// The OVRA2 coders against code strings worked out by hand from the code tables: symbols in both
// modes, run lengths with their range escapes, differences, attributes, the page end, and how
// the three variants spread these over their streams.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "EdgeSink/ES_Message.h"
#include "EdgeSink2/Codec2/ES2_HuffmanTables.h"
#include "Es2CoderRig.h"
#include "Library/Decomposer/EdgeSink/SifTestPool.h"

namespace {

// A code as its bit string, first bit first.
std::string bitsOf(Es2HuffmanCode c)
{
    std::string s;
    // Starting at the highest of the length bits makes the text read in stream order. A code of
    // length 0 gives an empty string, which is what the table test expects for run 0.
    for (int32_t i = c.length - 1; i >= 0; --i)
        s += char('0' + ((c.code >> i) & 1));
    return s;
}

// Holds one coder at a time over five in-memory streams. A test calls make, sends literals, runs
// and switches, ends the page and then compares the bits of a stream.
class Ovra2CoderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Destroys the coder a test left behind. A test that makes several coders must destroy
        // each one and set the pointer back to null, or this would destroy the last one twice.
        if (coder != nullptr) {
            EXPECT_EQ(coder->Destroy(coder), 0);
        }
    }
    void make(Es2Variant variant, const EsPixelFormat* format, int32_t attributeCode = 0)
    {
        coder = Es2MakeOvra2(variant, host.context(), streams.writers(), format, attributeCode);
        ASSERT_NE(coder, nullptr);
        ASSERT_EQ(coder->StartPage(coder, 1), 0);
    }
    // A literal of the given bytes after the given left bytes, in runs of the given classes.
    void literal(std::array<uint8_t, 4> value, std::array<uint8_t, 4> left, uint32_t attr = 0,
                 uint32_t leftAttr = 0)
    {
        // The info record carries only pointers to the pixel bytes, so the bytes are kept in the
        // fixture, where they outlive this call.
        values = value;
        lefts = left;
        Es2LiteralInfo info{};
        info.value = values.data();
        info.left = lefts.data();
        info.attr = attr;
        info.leftAttr = leftAttr;
        ASSERT_EQ(coder->PutLiteral(coder, &info), 0);
    }
    std::string bits(int32_t stream) const { return Es2Bits(streams.file(stream)); }

    EsTestHost host{16u << 20};
    SifTestStreams streams{5};
    Es2HuffmanCoder* coder = nullptr;
    std::array<uint8_t, 4> values{};
    std::array<uint8_t, 4> lefts{};
};

const std::string endOfPage = "11111111"; // escape 11111, end marker 111

}

TEST(Ovra2CodeTablesTest, CodesFollowTheHandWorkedTables)
{
    struct Case {
        const char* what;
        Es2HuffmanCode code;
        const char* bits;
    };
    // Both symbol tables share one index: 0 to 4 are the run codes, 5 announces a literal and 6 is
    // the escape that precedes a switch or end marker.
    const Es2HuffmanCode* run = ES2_GetRunModeCodes();
    const Es2HuffmanCode* lit = ES2_GetLiteralModeCodes();
    const Es2HuffmanCode* runs = ES2_GetRunCodes();
    // Differences are indexed by their value modulo 256, so 0xFF is -1 and 0xFD is -3. For example
    // 47 = 16 + 31 is prefix 110, sign 0 and offset 11111.
    const Es2HuffmanCode* diff = ES2_GetDiffCodes();
    const Es2HuffmanCode* attr2 = ES2_GetAttrCodes2();
    const Es2HuffmanCode* attr3 = ES2_GetAttrCodes3();
    // The symbol tables differ only in symbols 0 and 5; differences are a prefix by magnitude
    // and sign, then the offset in the range (0x7F: 127 = 80 + 47; 0x80: -128 = -(80 + 48)).
    const Case cases[] = {
        {"run-mode 0", run[0], "0"},          {"run-mode 1", run[1], "110"},      {"run-mode 4", run[4], "11110"},
        {"run-mode literal", run[5], "10"},   {"run-mode escape", run[6], "11111"},
        {"literal-mode 0", lit[0], "10"},     {"literal-mode literal", lit[5], "0"},
        {"literal-mode 3", lit[3], "11101"},  {"literal-mode escape", lit[6], "11111"},
        {"run 0", runs[0], ""},               {"run 1", runs[1], "00"},           {"run 3", runs[3], "011"},
        {"run 5", runs[5], "1001"},           {"run 9", runs[9], "10111"},        {"run 25", runs[25], "1101111"},
        {"diff 0", diff[0], "000"},           {"diff 1", diff[1], "001"},         {"diff 0xFF", diff[0xFF], "010"},
        {"diff 2", diff[2], "01100"},         {"diff 0xFD", diff[0xFD], "01111"}, {"diff 47", diff[47], "110011111"},
        {"diff 0x7F", diff[0x7F], "11110101111"},                                 {"diff 0x80", diff[0x80], "11111110000"},
        {"attr2 3", attr2[3], "111"},         {"attr2 1", attr2[1], "10"},        {"attr3 0", attr3[0], "0"},
        {"attr3 1", attr3[1], "100"},         {"attr3 3", attr3[3], "1011"},      {"attr3 7", attr3[7], "1111"},
        {"switch marker", ES2_SwitchMarker(), "0"},                               {"end marker", ES2_EndMarker(), "111"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitsOf(c.code), c.bits) << c.what;
    // Each base is the previous base plus 2 to the power of its offset bits: 10 + 16 = 26, 26 + 8
    // = 34, 674 + 16384 = 17058. The last entry therefore marks the first length that cannot be
    // coded, and 17057 is the longest run.
    const int32_t base[16] = {0, 1, 2, 3, 4, 6, 10, 26, 34, 42, 50, 66, 98, 162, 674, 17058};
    const int32_t bits[16] = {0, 0, 0, 0, 1, 2, 4, 3, 3, 3, 4, 5, 6, 9, 14, 0};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ES2_GetRunRangeBase()[i], base[i]) << i;
        EXPECT_EQ(ES2_GetRunRangeBits()[i], bits[i]) << i;
    }
    // A code must have no bits set above its length. The comparison by bitsOf would not show such
    // bits, because it reads only the low length bits.
    for (int d = 0; d < 256; ++d)
        EXPECT_LT(diff[d].code, 1u << diff[d].length) << d;
}

TEST_F(Ovra2CoderTest, RunLengthsUseTheRangeEscapes)
{
    struct Case {
        int32_t length;
        const char* bits; // after the run-mode symbol 0
    };
    // From 26 on, a length is 111, three bits for the range and then the offset. 33 = 26 + 7 gives
    // 111 000 111, 34 starts the next range with 111 001 000, and 17057 = 674 + 16383 is all ones.
    // 25 = 10 + 15 still fits the plain codes as 110 1111.
    const Case cases[] = {{1, "00"},          {25, "1101111"},     {26, "111000000"},
                          {33, "111000111"},  {34, "111001000"},   {17057, "11111111111111111111"}};
    for (const Case& c : cases) {
        make(Es2Variant::pixel, &es2Gray);
        ASSERT_EQ(coder->PutRun(coder, 0, c.length), 0);
        ASSERT_EQ(coder->EndPage(coder), 0);
        // All cases write to the same streams, yet each one expects stream 0 to hold its own page
        // alone.
        EXPECT_EQ(bits(0), Es2Padded(std::string("0") + c.bits + endOfPage)) << c.length;
        EXPECT_EQ(coder->Destroy(coder), 0);
        coder = nullptr;
    }
}

TEST_F(Ovra2CoderTest, PutRunRefusesWhatTheTablesCannotCode)
{
    make(Es2Variant::pixel, &es2Gray);
    struct Case {
        int32_t code, length;
    };
    // Length 17058 is one past the longest run. Code 5 is the literal symbol, not a run, and -1
    // and 7 lie outside the symbol table.
    for (Case c : {Case{0, 0}, Case{0, 17058}, Case{0, -1}, Case{5, 1}, Case{-1, 1}, Case{7, 100}})
        EXPECT_EQ(coder->PutRun(coder, c.code, c.length), -1) << c.code << "," << c.length;
    // The refused calls must leave the page usable: it still ends normally, and its single byte is
    // the escape with the end marker.
    ASSERT_EQ(coder->EndPage(coder), 0);
    EXPECT_EQ(Es2Hex(streams.file(0)), "FF"); // nothing of them was written
}

TEST_F(Ovra2CoderTest, LiteralZeroAfter255CodesTheDifferenceOneInBothModes)
{
    make(Es2Variant::pixel, &es2Gray);
    // The difference is taken modulo 256: 0 - 255 = -255, which is 1, so the code is 001 and not
    // that of a large negative value.
    literal({0}, {255});
    // The argument leaves no trace in the stream. What follows the escape is the one-bit marker 0,
    // whatever the number or its sign.
    ASSERT_EQ(coder->SwitchTable(coder, -40), 0);
    literal({0}, {255});
    ASSERT_EQ(coder->EndPage(coder), 0);
    // run mode: 10 001; switch: 11111 0; literal mode: 0 001; end.
    EXPECT_EQ(bits(0), Es2Padded("10001" "111110" "0001" + endOfPage));
}

TEST_F(Ovra2CoderTest, TwoSwitchesWriteTheEscapeTwice)
{
    make(Es2Variant::pixel, &es2Gray);
    ASSERT_EQ(coder->SwitchTable(coder, -9), 0);
    // The second switch is written in literal mode and returns to run mode. Its bits equal the
    // first because the escape is 11111 in both symbol tables.
    ASSERT_EQ(coder->SwitchTable(coder, 9), 0);
    ASSERT_EQ(coder->EndPage(coder), 0);
    // 111110 111110, then 11111 111 and four fill bits.
    EXPECT_EQ(Es2Hex(streams.file(0)), "FB EF FF");
}

TEST_F(Ovra2CoderTest, LiteralRunAndEndOfAOneBytePage)
{
    make(Es2Variant::pixel, &es2Gray);
    literal({0}, {255});
    ASSERT_EQ(coder->PutRun(coder, 0, 26), 0);
    ASSERT_EQ(coder->EndPage(coder), 0);
    // 10 001 | 0 111000 000 | 11111 111: 10001011 10000001 11111111.
    EXPECT_EQ(Es2Hex(streams.file(0)), "8B 81 FF");
    // The page end itself closes the writer, once; the coder is still alive here and is destroyed
    // in TearDown.
    EXPECT_EQ(streams.writerCloses, 1);
}

TEST_F(Ovra2CoderTest, APageWithoutSymbolsEndsWithFFOnEverySymbolStream)
{
    struct Case {
        Es2Variant variant;
        const EsPixelFormat* format;
        // One entry for each stream of the variant. An empty string means the stream gets no byte
        // at all: with symbol separation the end marker goes to stream 0 and the component streams
        // stay empty.
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {Es2Variant::pixel, &es2Cmyk, {"FF"}},
        {Es2Variant::plane, &es2Gray, {"FF"}},
        {Es2Variant::plane, &es2Cmyk, {"FF", "FF", "FF", "FF"}},
        {Es2Variant::symbol, &es2Gray, {"FF", ""}},
        {Es2Variant::symbol, &es2Cmyk, {"FF", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        make(c.variant, c.format);
        ASSERT_EQ(coder->EndPage(coder), 0);
        for (size_t k = 0; k < c.files.size(); ++k)
            EXPECT_EQ(Es2Hex(streams.file(int32_t(k))), c.files[k]) << int(c.variant) << " stream " << k;
        EXPECT_EQ(coder->Destroy(coder), 0);
        coder = nullptr;
    }
}

TEST_F(Ovra2CoderTest, CmykPlaneStreamsDifferOnlyInTheirDifferences)
{
    make(Es2Variant::plane, &es2Cmyk);
    // In the plane variant every stream repeats the runs, symbols and switches, so that each can
    // be decoded by itself. Only the difference after a literal symbol belongs to one component.
    ASSERT_EQ(coder->PutRun(coder, 1, 3), 0);
    literal({1, 2, 3, 4}, {0, 0, 0, 0});
    ASSERT_EQ(coder->SwitchTable(coder, -12), 0);
    // After the switch the literal symbol is the single bit 0, and 0 - 1 gives 010 in each of the
    // four streams.
    literal({0, 0, 0, 0}, {1, 1, 1, 1});
    ASSERT_EQ(coder->EndPage(coder), 0);
    // Every stream: 110 011 (run 1 of 3), 10 D(k), 11111 0, 0 010 (difference -1), end.
    const char* first[4] = {"001", "01100", "01101", "100000"};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(bits(k), Es2Padded(std::string("110011") + "10" + first[k] + "111110" + "0010" + endOfPage)) << k;
}

TEST_F(Ovra2CoderTest, SymbolSeparationGivesTheComponentStreamsNoEscape)
{
    make(Es2Variant::symbol, &es2Gray, 3);
    literal({0}, {255}, 2, 0); // levels 3 and 0: attribute difference 3
    ASSERT_EQ(coder->PutRun(coder, 2, 1), 0);
    ASSERT_EQ(coder->EndPage(coder), 0);
    // Stream 0: 10 (literal) 1011 (attribute 3) 11100 00 (run 2 of 1) end; stream 1: 001 only.
    EXPECT_EQ(bits(0), Es2Padded("10" "1011" "1110000" + endOfPage));
    // A component stream holds bare differences, here three bits, and is filled with 1 bits to a
    // whole byte. Without an end marker its length follows from the literals counted in stream 0.
    EXPECT_EQ(bits(1), Es2Padded("001"));
}

TEST_F(Ovra2CoderTest, RgbCodesOnlyTheThreeColourBytes)
{
    struct Case {
        const EsPixelFormat* format;
        // As the cases show, the low byte is the number of attribute bits and 0x01000000 puts the
        // attribute difference before the colour differences instead of after them.
        int32_t attributeCode;
        const char* bits; // after the literal symbol 10
    };
    // Pixel {1, 2, 3, 200} after {0, 0, 0, 7}: differences 1, 2, 3, 193 (001, 01100, 01101, and
    // -63 = 1110 1 01111). Classes 1 and 0 are levels 1 and 0: the attribute difference 1 (001).
    const Case cases[] = {
        {&es2RgbAlphaLast, 0, "001" "01100" "01101"},                // bytes 0..2, never byte 3
        {&es2RgbAlphaFirst, 0, "01100" "01101" "1110101111"},        // bytes 1..3
        {&es2RgbAlphaLast, 0x01000008, "001" "001" "01100" "01101"}, // 8 attribute bits, first
        {&es2RgbAlphaLast, 0x00000008, "001" "01100" "01101" "001"}, // 8 attribute bits, last
        {&es2RgbAlphaLast, 0x000000FF, "001" "01100" "01101" "000"}, // 255 bits: the mask is 0
    };
    for (const Case& c : cases) {
        const std::string expected = c.bits;
        make(Es2Variant::pixel, c.format, c.attributeCode);
        // The fourth byte differs too, by 193, so a coder that took the wrong three bytes would
        // show it in the bits.
        literal({1, 2, 3, 200}, {0, 0, 0, 7}, 1, 0);
        ASSERT_EQ(coder->EndPage(coder), 0);
        EXPECT_EQ(bits(0), Es2Padded("10" + expected + endOfPage)) << c.attributeCode;
        EXPECT_EQ(coder->Destroy(coder), 0);
        coder = nullptr;
    }
}
