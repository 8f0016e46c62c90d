// The code words of the first-generation OVRA stream, pinned one by one from the stream's
// tables, and read back by the decoder's reader.
#include "EdgeSink/Codec/ES_OVRACodeReader.h"
#include "EdgeSink/Codec/ES_OVRACodes.h"
#include "OvraTestSupport.h"

using namespace ovratest;

namespace {

std::string bitsOf(OvraCode code)
{
    std::string s;
    for (int32_t i = code.length - 1; i >= 0; --i)
        s += char('0' + ((code.bits >> i) & 1));
    return s;
}

// Each length: its row's prefix, then (length - base) in the row's extra bits.
struct RunCase {
    int32_t length;
    const char* bits;
};
const RunCase runCases[] = {
    {1, "00"},
    {2, "010"},
    {3, "011"},
    {5, "100" "1"},              // base 4, 1 extra bit
    {9, "101" "11"},             // base 6, 2 extra bits: 3
    {10, "110" "0000"},
    {25, "110" "1111"},          // 25 - 10 = 15
    {26, "111000" "000"},
    {41, "111001" "111"},        // 41 - 34 = 7
    {49, "111010" "111"},
    {50, "111011" "0000"},
    {97, "111100" "11111"},      // 97 - 66 = 31
    {161, "111101" "111111"},    // 161 - 98 = 63
    {162, "111110" "000000000"},
    {673, "111110" "111111111"}, // 673 - 162 = 511
    {674, "111111" "00000000000000"},
    {5886, "111111" "01010001011100"},  // 5886 - 674 = 5212 = 4096 + 1024 + 64 + 16 + 8 + 4
    {17057, "111111" "11111111111111"}, // 17057 - 674 = 16383, every extra bit set
};

// Byte differences: up to 128 as +b, above as -(256 - b); sign bit 1 for negative.
struct DifferenceCase {
    uint8_t difference;
    const char* bits;
};
const DifferenceCase differenceCases[] = {
    {0, "000"},
    {1, "001"},
    {255, "010"},                  // -1
    {2, "011" "0" "0"},
    {3, "011" "0" "1"},
    {254, "011" "1" "0"},          // -2
    {4, "100" "0" "00"},
    {7, "100" "0" "11"},
    {8, "101" "0" "000"},
    {15, "101" "0" "111"},
    {16, "110" "0" "00000"},
    {47, "110" "0" "11111"},       // 16 + 31
    {48, "1110" "0" "00000"},
    {79, "1110" "0" "11111"},      // 48 + 31
    {208, "1110" "1" "00000"},     // -48
    {80, "1111" "0" "000000"},
    {128, "1111" "0" "110000"},    // 80 + 48
    {129, "1111" "1" "101111"},    // -127 = -(80 + 47)
    {176, "1111" "1" "000000"},    // -80
};

// A reader over bytes built from a string of bits.
struct BitsInput {
    BitsInput(Host& host, const std::string& bits, int32_t window = 16) : input(host, bitsToBytes(bits), window)
    {
        ES_OVRAReaderInit(&reader, input.stream, nullptr);
    }
    Input input;
    OvraV1CodeReader reader;
};

}

TEST(OvraCodesTest, RunLengthsTakeTheirRowsPrefixAndExtraBits)
{
    for (const RunCase& c : runCases)
        EXPECT_EQ(bitsOf(ES_OVRARunLengthCode(c.length)), c.bits) << c.length;
}

TEST(OvraCodesTest, ByteDifferencesNeverCodeAMagnitudeAbove128)
{
    for (const DifferenceCase& c : differenceCases)
        EXPECT_EQ(bitsOf(ES_OVRADifferenceCode(c.difference)), c.bits) << int(c.difference);
}

TEST(OvraCodesTest, ReaderReadsBackEveryRunLength)
{
    Host host;
    std::string bits;
    for (const RunCase& c : runCases)
        bits += c.bits;
    BitsInput in(host, bits);
    for (const RunCase& c : runCases)
        EXPECT_EQ(ES_OVRAReadRunLength(&in.reader), c.length);
}

TEST(OvraCodesTest, ReaderReadsTheSameCodesThroughAnyWindow)
{
    // Windows under 8 bytes top the reader up a byte at a time; larger ones mostly take the
    // bytes it lacks from one load, and byte by byte again near their end.
    Host host;
    std::string bits;
    for (int32_t round = 0; round < 3; ++round)
        for (const RunCase& c : runCases)
            bits += std::string(c.bits) + "10" + differenceCases[size_t(c.length) % std::size(differenceCases)].bits;
    OvraV1CodeReader byBytes{};
    for (int32_t window : {1, 3, 7, 8, 9, 13, 16, 64}) {
        SCOPED_TRACE(::testing::Message() << "window " << window);
        BitsInput in(host, bits, window);
        for (int32_t round = 0; round < 3; ++round)
            for (const RunCase& c : runCases) {
                ASSERT_EQ(ES_OVRAReadRunLength(&in.reader), c.length);
                ASSERT_EQ(ES_OVRAReadSymbol(&in.reader), OVRA_LITERAL);
                ASSERT_EQ(ES_OVRAReadDifference(&in.reader),
                          differenceCases[size_t(c.length) % std::size(differenceCases)].difference);
            }
        // The same bits wait, and as many 0-bits past the end are counted.
        if (window == 1)
            byBytes = in.reader;
        EXPECT_EQ(in.reader.window, byBytes.window);
        EXPECT_EQ(in.reader.count, byBytes.count);
        EXPECT_EQ(in.reader.missing, byBytes.missing);
    }
}

TEST(OvraCodesTest, ReaderAddsDifferencesBeyond128ThatOtherWritersUse)
{
    Host host;
    std::string bits;
    for (const DifferenceCase& c : differenceCases)
        bits += c.bits;
    // -128 and +-143 (80 + 63), which the encoder never writes.
    bits += "1111" "1" "110000" "1111" "0" "111111" "1111" "1" "111111";
    BitsInput in(host, bits);
    for (const DifferenceCase& c : differenceCases)
        EXPECT_EQ(ES_OVRAReadDifference(&in.reader), c.difference);
    EXPECT_EQ(ES_OVRAReadDifference(&in.reader), 128);
    EXPECT_EQ(ES_OVRAReadDifference(&in.reader), 143);
    EXPECT_EQ(ES_OVRAReadDifference(&in.reader), uint8_t(-143));
}

TEST(OvraCodesTest, ReaderTellsSymbolsByTheMapInForce)
{
    Host host;
    // map 0: literal, run 1, run 2, run 5, escape + toggle; then map 1: literal, run 1, run 3,
    // escape + end.
    BitsInput in(host, "10" "0" "110" "11110" "11111" "0" "0" "10" "11100" "11111" "111");
    OvraV1CodeReader* r = &in.reader;
    EXPECT_EQ(ES_OVRAReadSymbol(r), OVRA_LITERAL);
    EXPECT_EQ(ES_OVRAReadSymbol(r), OVRA_RUN1);
    EXPECT_EQ(ES_OVRAReadSymbol(r), 2);
    EXPECT_EQ(ES_OVRAReadSymbol(r), 5);
    EXPECT_EQ(ES_OVRAReadSymbol(r), OVRA_ESCAPE);
    EXPECT_EQ(ES_OVRAReadMarker(r), OVRA_MARKER_TOGGLE);
    ES_OVRAReaderToggle(r);
    EXPECT_EQ(ES_OVRAReadSymbol(r), OVRA_LITERAL);
    EXPECT_EQ(ES_OVRAReadSymbol(r), OVRA_RUN1);
    EXPECT_EQ(ES_OVRAReadSymbol(r), 3);
    EXPECT_EQ(ES_OVRAReadSymbol(r), OVRA_ESCAPE);
    EXPECT_EQ(ES_OVRAReadMarker(r), OVRA_MARKER_END);
}

TEST(OvraCodesTest, ReaderSuppliesCountedZeroBitsPastTheEnd)
{
    Host host;
    BitsInput in(host, "11111111"); // one byte
    OvraV1CodeReader* r = &in.reader;
    EXPECT_EQ(ES_OVRAReadSymbol(r), OVRA_ESCAPE);
    EXPECT_EQ(ES_OVRAReadMarker(r), OVRA_MARKER_END);
    // The stream is dry: 0-bits read as run 1 of length 1, and none counts as a byte read.
    EXPECT_EQ(ES_OVRAReadSymbol(r), OVRA_RUN1);
    EXPECT_EQ(ES_OVRAReadRunLength(r), 1);
    EXPECT_GT(r->missing, 0);
    EXPECT_EQ(ES_OVRAReaderBufferedBytes(r), 0);
}
