// The VRN job formatter: the job header, the page commands with their big-endian floats, the
// raster command and the rows, byte for byte as worked out by hand; the first-generation OVRA
// data of encoder 1 read back by the OVRA decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Codec/OvraTestSupport.h"
#include "EdgeSink/Formatter/ES_EdgeSinkVRN.h"
#include "EsFormatterRig.h"

namespace {

// Drives a VRN formatter through whole jobs and compares what it hands to the host's write
// function with bytes worked out in advance. A test builds a spec, has the rig create the
// formatter on its own line pool, calls StartJob, feeds pages row by row and, where the job end
// matters, calls EndJob. The rig keeps each host write apart, so a test can tell the command block
// in the first write from the row data after it. Tests that loop over several jobs call the rig's
// restart first, because pool, formatter and captured output are shared fixture state. The last
// test covers refused specs through the log and the host's memory count.
const std::string vrnPath = "Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkVRN";
// The first number is the colour space and the second the bytes per pixel, so gray rows here carry
// one byte for each pixel.
constexpr EsPixelFormat grayPage = {0, 1, 0, 0};

// Both planes get depth 8 and attribute code 0; the refusal test alters exactly those two entries.
// Pages started with colour flag 0 take their codes from set2, which is why the colour tests pass
// their format there and leave set1 gray.
EdgeSinkSpec vrnSpec(int32_t encoder, const EsPixelFormat& set1, const EsPixelFormat& set2)
{
    EdgeSinkSpec spec{};
    spec.formatterId = 0x6002;
    spec.encoderId = encoder;
    esSetPlane(spec.planeA, 8, 0, set1);
    esSetPlane(spec.planeB, 8, 0, set2);
    return spec;
}

// The job header at 600 dpi, as the page language's settings lines read.
const std::string jobHeader600 =
    "\x1B%-12345X@JOMO=PRINTER\n@OUTR=MAINTRAY\n@CLLT=ON\n@JOOF=OFF\n@DSPR=SIMPLEX\n@TRCH=ON\n@OHPI=OFF\n"
    "@RESO=600\n"
    "@CLRM=AUTO\n@DEPT=8\n@TOSA=OFF\n@IMEN=ON\n@CPPM=WORD\n@TCPR=2\n@GCPR=2\n@ICPR=3\n@TSCR=4\n@GSCR=4\n"
    "@ISCR=4\n@TGRT=OFF\n@IREC=OFF\n@TRAP=OFF\n@JOCO=1\n@STPL=OFF\n"
    "@JOAU=@\\\n"
    "@PL>VRN\n%QYVRN-1.6.1%\n%WINNT-5.0,VRNDRV-1701.0%\n";

// Run ends are inclusive, hence the minus one: five values from x0 = 0 give the run 0..4. One
// value is one pixel, so this suits one-byte formats only.
std::vector<EsRigRun> grayImage(int32_t x0, std::initializer_list<int> values)
{
    return {EsRigRun{x0, x0 + int32_t(values.size()) - 1, true, 0, esBytes(values)}};
}

// The rig's TearDown destroys the formatter and then expects the pool's last reference to go, so
// every test here also checks that the formatter gave its pool reference back.
class VrnFormatterTest : public EsFormatterRig {};

}

// A 5 x 2 gray page at 600 dpi through the Null encoder. Floats from Python's struct:
// 72/600 = 3D F5 C2 8F, -72/600 = BD F5 C2 8F, 2 x 72/600 = 3E 75 C2 8F, 1 = 3F 80 00 00. A
// page this small is no paper the media table knows: code 6.
TEST_F(VrnFormatterTest, AGrayPageIsTheJobHeaderThePageCommandsAndItsRows)
{
    ASSERT_NE(create(vrnSpec(0, grayPage, grayPage), 5, 2), nullptr);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    // Row 0 is a single colour run and row 1 an image run, so both ways of describing pixels have
    // to come out as plain bytes.
    ASSERT_EQ(page(grayPage, 5, 2,
                   [](int32_t y) {
                       return y == 0 ? std::vector<EsRigRun>{esColourRun(0, 4, {0x10})}
                                     : grayImage(0, {1, 2, 3, 4, 5});
                   },
                   1),
              0);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    // The raster command is 48 bytes: two letters, 32 bytes of floats, width and height as 16-bit
    // values, six code bytes and a 32-bit data length. Counted from its start, the colour code is
    // at 40 (3 for gray), the encoding at 43 (1 for raw) and the length at 44..47, here 5 x 2 =
    // 10.
    const std::string commands =
        jobHeader600 + esText(esBytes({0x45, 0x41, 0x91,                                          // E A
                                       0x45, 0x63, 0x01, 0x00, 0x06,                              // E c
                                       0x41, 0x61, 0x3D, 0xF5, 0xC2, 0x8F, 0, 0, 0, 0, 0, 0, 0, 0, // A a
                                       0xBD, 0xF5, 0xC2, 0x8F, 0, 0, 0, 0, 0x3E, 0x75, 0xC2, 0x8F,
                                       0x41, 0x52,                                                 // A R
                                       0x41, 0x4C, 0x02, 0x00, 0x00, 0x00, 0xCC,                   // A L
                                       0x41, 0x4A, 0x01,                                           // A J
                                       0x43, 0x71, 0, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0, 0, 0, 0, // C q
                                       0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0x00, 0x05, 0x00, 0x02, 0x01, 0x02, 0x03, 0x01, 0x08, 0x01, // gray, raw
                                       0x00, 0x00, 0x00, 0x0A}));                                  // 5 x 2
    // The colour run is spread to five bytes of 0x10, and the closing FBED is not counted in the
    // raster command's length of 10.
    const std::string data = esText(esBytes({0x10, 0x10, 0x10, 0x10, 0x10, 1, 2, 3, 4, 5, 0x46, 0x42, 0x45, 0x44}));
    ASSERT_EQ(output.writes.size(), 3u);
    EXPECT_EQ(output.writes[0], commands); // in one write, ahead of the data
    EXPECT_EQ(output.writes[1], data);
    EXPECT_EQ(output.writes[2], "EB");
}

// The transform: 72 / resolution x, 0, 0, -72 / resolution y, 0, height x 72 / resolution y.
// 7016 x 72/600 = 44 52 7A E1; 72/1200 = 3D 75 C2 8F, 3 x 72/1200 = 3E 38 51 EC.
TEST_F(VrnFormatterTest, ThePageTransformFollowsTheResolutionAndHeight)
{
    struct Case {
        int32_t resolution;
        int32_t height;
        const char* line;
        std::vector<uint8_t> transform;
    };
    const Case cases[] = {
        {600, 7016, "@RESO=600\n", esBytes({0x3D, 0xF5, 0xC2, 0x8F, 0, 0, 0, 0, 0, 0, 0, 0, 0xBD, 0xF5, 0xC2, 0x8F, 0,
                                            0, 0, 0, 0x44, 0x52, 0x7A, 0xE1})},
        {1200, 3, "@RESO=1200\n", esBytes({0x3D, 0x75, 0xC2, 0x8F, 0, 0, 0, 0, 0, 0, 0, 0, 0xBD, 0x75, 0xC2, 0x8F,
                                           0, 0, 0, 0, 0x3E, 0x38, 0x51, 0xEC})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        // Without this the previous case's writes would still be in front and writes[0] would hold
        // the wrong commands.
        restart();
        ASSERT_NE(create(vrnSpec(0, grayPage, grayPage), 8, c.height, c.resolution, c.resolution), nullptr);
        ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
        ASSERT_EQ(page(grayPage, 8, c.height, [](int32_t) { return std::vector<EsRigRun>{esColourRun(0, 7, {9})}; },
                       1),
                  0);
        ASSERT_GE(output.writes.size(), 2u);
        const std::string& commands = output.writes[0];
        EXPECT_NE(commands.find(c.line), std::string::npos);
        // The job header has no lower-case letters, so the first "Aa" is the transform command
        // itself. Its 24 bytes of operands, six floats, follow the two letters.
        const size_t transform = commands.find("Aa");
        ASSERT_NE(transform, std::string::npos);
        EXPECT_EQ(commands.substr(transform + 2, 24), esText(c.transform));
        // EndJob has not run yet, so only the rows and the four bytes of FBED follow the commands:
        // 8 x 3 + 4 = 28 bytes for the 1200 dpi case.
        EXPECT_EQ(output.bytes().size(), commands.size() + size_t(8 * c.height) + 4);
    }
}

TEST_F(VrnFormatterTest, AJobAtAnotherResolutionWritesNothing)
{
    ASSERT_NE(create(vrnSpec(0, grayPage, grayPage), 8, 2, 300, 300), nullptr);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    // Creation and StartJob accept 300 dpi; the refusal comes only when the page starts. EndJob
    // still succeeds and adds no job end, since no job header went out.
    EXPECT_EQ(startPage(grayPage, 8, 2, 1), 1);
    EXPECT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    EXPECT_TRUE(output.writes.empty());
}

// A page that ends short writes nothing; the job header then goes in front of the next page,
// so the job still starts with it, once.
TEST_F(VrnFormatterTest, AShortPageWritesNothingAndTheNextPageCarriesTheJobHeader)
{
    ASSERT_NE(create(vrnSpec(0, grayPage, grayPage), 4, 3), nullptr);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    ASSERT_EQ(startPage(grayPage, 4, 3, 1), 0);
    // Two rows of three, filled with 1 while the next page uses 2, so leftovers of the abandoned
    // page can be recognised in the output.
    ASSERT_EQ(writeRow({esColourRun(0, 3, {1})}), 0);
    ASSERT_EQ(writeRow({esColourRun(0, 3, {1})}), 0);
    EXPECT_EQ(endPage(), -1);
    EXPECT_TRUE(output.writes.empty());
    ASSERT_EQ(page(grayPage, 4, 3, [](int32_t) { return std::vector<EsRigRun>{esColourRun(0, 3, {2})}; }, 1), 0);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    const std::string all = output.bytes();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The next search begins at 1 to skip that header and find a second one.
    EXPECT_EQ(all.rfind(jobHeader600, 0), 0u);
    EXPECT_EQ(all.find("\x1B%-12345X", 1), std::string::npos);
    EXPECT_EQ(all.substr(all.size() - 2), "EB");
    EXPECT_EQ(all.find(std::string(4, '\x01')), std::string::npos); // the short page's rows
}

TEST_F(VrnFormatterTest, AJobWithoutPagesWritesNothing)
{
    ASSERT_NE(create(vrnSpec(0, grayPage, grayPage), 4, 3), nullptr);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    // The "EB" of the job end is left out as well when no page has brought the job header out.
    EXPECT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    EXPECT_TRUE(output.writes.empty());
}

// Page start colour mode and raster colour code by the plane set's colour space; CMYK rows are
// re-ordered to K-Y-M-C, RGB rows leave as they come.
TEST_F(VrnFormatterTest, ColourAndCodesFollowThePlaneSet)
{
    // The set is what the formatter is configured for, the page format is how the incoming pixels
    // are laid out; the two may differ in their last numbers.
    struct Case {
        const char* what;
        EsPixelFormat set;
        EsPixelFormat page;
        std::vector<uint8_t> pixel; // as the page holds it
        uint8_t mode;
        uint8_t colourCode;
        std::string row;
    };
    // CMYK 1, 2, 3, 4 leaves as K = 4, Y = 3, M = 2, C = 1, written twice for the two pixels. Both
    // three-byte sets share colour code 4, and all three cases use page mode 2.
    const Case cases[] = {
        {"CMYK", {4, 4, 1, 3}, {4, 4, 0, 0}, esBytes({1, 2, 3, 4}), 2, 1, esText(esBytes({4, 3, 2, 1, 4, 3, 2, 1}))},
        {"BGR", {2, 3, 0, 1}, {2, 3, 0, 1}, esBytes({5, 6, 7}), 2, 4, esText(esBytes({5, 6, 7, 5, 6, 7}))},
        {"RGB", {3, 3, 0, 0}, {3, 3, 0, 1}, esBytes({5, 6, 7}), 2, 4, esText(esBytes({5, 6, 7, 5, 6, 7}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        ASSERT_NE(create(vrnSpec(0, grayPage, c.set), 2, 1), nullptr);
        ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
        std::vector<uint8_t> pixels = c.pixel;
        pixels.insert(pixels.end(), c.pixel.begin(), c.pixel.end());
        ASSERT_EQ(page(c.page, 2, 1, [&](int32_t) { return std::vector<EsRigRun>{EsRigRun{0, 1, true, 0, pixels}}; },
                       0),
                  0);
        ASSERT_EQ(output.writes.size(), 2u);
        const std::string& commands = output.writes[0];
        const size_t start = commands.find("Ec");
        ASSERT_NE(start, std::string::npos);
        EXPECT_EQ(uint8_t(commands[start + 2]), c.mode);
        // Adds up the commands from "Ec" on: Ec 5 bytes, Aa 26, AR 2, AL 7, AJ 3, then the raster
        // command. A command added, dropped or resized shifts this sum.
        ASSERT_EQ(commands.size(), start + 5 + 26 + 2 + 7 + 3 + ES_VRN_RASTER_COMMAND);
        const std::string raster = commands.substr(commands.size() - ES_VRN_RASTER_COMMAND);
        EXPECT_EQ(raster.substr(0, 2), "Cq");
        EXPECT_EQ(uint8_t(raster[40]), c.colourCode);
        EXPECT_EQ(uint8_t(raster[43]), 1); // raw rows
        EXPECT_EQ(output.writes[1], c.row + "FBED");
    }
}

// Encoder 1: encoding code 8, the length is the code's, and the OVRA decoder reads the rows
// back.
TEST_F(VrnFormatterTest, EncoderOneDataDecodesToThePageRows)
{
    constexpr int32_t width = 37, height = 9;
    ASSERT_NE(create(vrnSpec(1, grayPage, grayPage), width, height), nullptr);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    // Ten flat pixels, then values that change with x and y, giving the encoder both repeats and
    // varied data. At x = 36, y = 8 the sum 252 + 248 = 500 wraps to 244.
    auto value = [](int32_t x, int32_t y) { return uint8_t(x < 10 ? 40 : (x * 7 + y * 31) & 0xFF); };
    ASSERT_EQ(page(grayPage, width, height,
                   [&](int32_t y) {
                       std::vector<uint8_t> row;
                       for (int32_t x = 10; x < width; ++x)
                           row.push_back(value(x, y));
                       return std::vector<EsRigRun>{esColourRun(0, 9, {40}), EsRigRun{10, width - 1, true, 0, row}};
                   },
                   1),
              0);
    ASSERT_GE(output.writes.size(), 2u);
    const std::string raster = output.writes[0].substr(output.writes[0].size() - ES_VRN_RASTER_COMMAND);
    EXPECT_EQ(uint8_t(raster[43]), 8);
    // The length is big-endian. Each char goes through uint8_t first, because a signed char of
    // 0x80 or more would otherwise extend its sign over the higher bytes.
    const uint32_t length = uint32_t(uint8_t(raster[44])) << 24 | uint32_t(uint8_t(raster[45])) << 16 |
                            uint32_t(uint8_t(raster[46])) << 8 | uint8_t(raster[47]);
    // Joins everything after the command write, so the check holds however many writes the encoded
    // data is split into.
    const std::string data = output.bytes().substr(output.writes[0].size());
    ASSERT_EQ(data.size(), length + 4);
    EXPECT_EQ(data.substr(length), "FBED");
    ovratest::Host decoderHost;
    // The decoder gets the code alone, without the FBED that follows it.
    const std::vector<uint8_t> code(data.begin(), data.begin() + length);
    const ovratest::Page decoded = ovratest::decodePage(decoderHost, code, grayPage, 0, width, height);
    ASSERT_EQ(decoded.width, width);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            ASSERT_EQ(decoded.at(x, y).value[0], value(x, y)) << x << ", " << y;
}

TEST_F(VrnFormatterTest, EndJobAnswersOneWhenTheJobEndIsNotTaken)
{
    ASSERT_NE(create(vrnSpec(0, grayPage, grayPage), 4, 1), nullptr);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    ASSERT_EQ(page(grayPage, 4, 1, [](int32_t) { return std::vector<EsRigRun>{esColourRun(0, 3, {2})}; }, 1), 0);
    // Set to the number of writes already taken, so the very next one, the job end, fails. The
    // rig's write function still returns 1 then and reports 0 bytes written, so the formatter has
    // to notice the count.
    output.failAfter = int32_t(output.writes.size());
    EXPECT_EQ(formatter->EndJob(formatter, 0, 0, 0), 1);
}

// A row whose pixels cannot be re-ordered (a five-byte CMYK page) fails and its node is back
// in the pool.
TEST_F(VrnFormatterTest, ARowThatCannotBeReorderedGoesBackToThePool)
{
    constexpr EsPixelFormat cmykSet = {4, 4, 0, 2};
    ASSERT_NE(create(vrnSpec(0, grayPage, cmykSet), 4, 2), nullptr);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    // The mismatch of five bytes against the set's four does not stop the page from starting; it
    // shows only when a row is written.
    ASSERT_EQ(startPage(EsPixelFormat{4, 5, 0, 0}, 4, 2, 0), 0);
    // Counted after the page has started and before the row takes its node, so a node that is not
    // returned shows up as a lower count.
    const int32_t free = pool->freeNodeCount;
    EXPECT_EQ(writeRow({esColourRun(0, 3, {1, 2, 3, 4, 5})}), 1);
    EXPECT_EQ(pool->freeNodeCount, free);
}

TEST_F(VrnFormatterTest, ASpecTheLanguageCannotTakeIsRefusedAtItsLine)
{
    constexpr EsPixelFormat rgb = {2, 3, 0, 1};
    struct Case {
        const char* what;
        EdgeSinkSpec spec;
        int32_t line;
    };
    // Each spec departs from an accepted one in a single respect, so the number logged identifies
    // the check that refused it.
    EdgeSinkSpec oneBit = vrnSpec(0, grayPage, rgb);
    oneBit.planeB[0] = 1;
    EdgeSinkSpec attribute = vrnSpec(0, grayPage, rgb);
    attribute.planeA[1] = 8;
    const Case cases[] = {
        {"encoder 2", vrnSpec(2, grayPage, rgb), 366},
        {"a 1-bit set", oneBit, 371},
        {"an attribute code", attribute, 376},
        {"no colour set and no gray first set", vrnSpec(0, rgb, grayPage), 384},
        {"a first set of colour space 1", vrnSpec(0, {1, 1, 0, 0}, rgb), 427},
        {"a second set of colour space 5", vrnSpec(0, grayPage, {5, 1, 0, 0}), 454},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EsClearLog();
        // Taken before the rig creates the pool. On a refusal the rig releases that pool again, so
        // an equal count afterwards means the failed creation kept no host memory.
        const int32_t used = host.usedUnits();
        EXPECT_EQ(create(c.spec, 4, 2), nullptr);
        pool = nullptr;
        ASSERT_GE(EsLogTexts().size(), 2u);
        // A refusal logs twice: first the check that failed, whose number differs by case, then
        // 235, the same for all of them. The log is cleared for each case so that these are
        // entries 0 and 1.
        EXPECT_EQ(EsLogTexts()[0], "EdgeSink : Fatal Error at " + vrnPath + ", " + std::to_string(c.line) + "\n");
        EXPECT_EQ(EsLogTexts()[1], "EdgeSink : Fatal Error at " + vrnPath + ", 235\n");
        EXPECT_EQ(host.usedUnits(), used);
    }
}
