// The first-generation Varnel formatters: type 8 sends rows as they come (blank rows counted),
// type 9 one block per page. Both write straight to the job output through a first-generation
// stream, whose target here is a test printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Codec/OvraTestSupport.h"
#include "EdgeSink/ES_Chain.h"
#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/Filter/ES_FilterTrapping.h"
#include "EdgeSink/SIF_ES_EdgeSinkVarnel.h"
#include "EsTestHost.h"
#include "EsTestSink.h"
#include "RES_Screens.h"
#include "SifTestPool.h"
#include "SifTestResources.h"
#include "SifTestTaggedStream.h"
#include "support/TestPages.h"

namespace {

const EsPixelFormat gray = {1, 1, 0, 0};
const std::string modulePath = "EdgeSink : Fatal Error at .\\src\\SIF_ES_EdgeSinkVarnel, ";

std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(uint8_t(v));
    return s;
}

std::string little32(uint32_t v)
{
    return bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)});
}

struct PageBlock {
    uint8_t bytes[52] = {52};
    PageBlock& set16(int32_t offset, uint16_t v)
    {
        bytes[offset] = uint8_t(v);
        bytes[offset + 1] = uint8_t(v >> 8);
        return *this;
    }
    PageBlock& set8(int32_t offset, uint8_t v)
    {
        bytes[offset] = v;
        return *this;
    }
    const EsPageAttributes* get() const { return reinterpret_cast<const EsPageAttributes*>(bytes); }
};

// The rows screen 3000 of our resource library makes of the photograph.
std::vector<uint8_t> halftonedPhoto(uint32_t width, uint32_t height)
{
    static constexpr auto screen = res::clusteredScreen();
    return test_pages::bitmap(test_pages::Kind::Halftoned, width, height, screen.data() + res::kScreenHeaderBytes,
                              screen[0], screen[2]);
}

class VarnelFirstGenerationTest : public ::testing::Test {
protected:
    EsTestHost host{16u << 20};
    EsTestSink printer;
    SifTestResources resources;
    EdgeSinkSpec spec{};
    EsLinePool* pool = nullptr;
    EsFormatter* formatter = nullptr;
    EsSpoolDescriptors output{};
    int32_t unitsBefore = 0;

    void SetUp() override
    {
        static constexpr auto screen = res::clusteredScreen();
        resources.add(102, 3000, std::vector<uint8_t>(screen.begin(), screen.end()));
        const int32_t planeA[6] = {8, 0, 1, 1, 0, 0};
        const int32_t planeB[6] = {8, 0, 4, 4, 0, 0};
        std::copy(planeA, planeA + 6, spec.planeA);
        std::copy(planeB, planeB + 6, spec.planeB);
        spec.owner = resources.session();
        output = EsSpoolDescriptors{int64_t(printer.target()), -1};
        unitsBefore = SifPoolUnitsInUse(host.context());
        const EsComponentSpec merged = {1, 0, 4, 2, 32, 3, 1, 1};
        pool = ES_CreateLinePool(host.context(), 700, 300, 4, &merged);
        ASSERT_NE(pool, nullptr);
    }

    void TearDown() override
    {
        if (formatter != nullptr) {
            EXPECT_EQ(formatter->Destroy(formatter), 0);
        } else {
            EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
        }
        EXPECT_EQ(SifPoolUnitsInUse(host.context()), unitsBefore);
    }

    EsFormatter* create(int32_t type)
    {
        spec.formatterId = type;
        return ES_CreateFormatter(&spec, pool, 1, EsTestSinkWrite, 600, 600, host.context());
    }

    void build(int32_t type)
    {
        formatter = create(type);
        ASSERT_NE(formatter, nullptr);
    }

    int32_t startPage(const PageBlock& block, int32_t width, int32_t height)
    {
        EXPECT_EQ(formatter->StartPlane(formatter, 1, block.get()), 0);
        return formatter->StartPage(formatter, nullptr, 0, width, height, &gray, nullptr, &output, nullptr);
    }

    // A row of one colour over the whole width; colour 0 is a blank row.
    int32_t colourRow(uint8_t value, int32_t width)
    {
        EsLineNode* node = formatter->GetLineNode(formatter);
        if (node == nullptr)
            node = ES_GetLineNode(pool);
        EXPECT_NE(node, nullptr);
        node->runs[0] = EsRun{};
        node->runs[0].x1 = int16_t(width - 1);
        node->runs[0].colour[0] = value;
        node->runCount = 1;
        node->imageKind = ES_IMAGE_NONE;
        return formatter->WriteLine(formatter, node);
    }

    int32_t photoRow(const test_pages::Photo& photo, int32_t width, int32_t y)
    {
        EsLineNode* node = ES_GetLineNode(pool);
        EXPECT_NE(node, nullptr);
        for (int32_t x = 0; x < width; ++x)
            node->pixels[x] = photo.ink(uint32_t(x), uint32_t(y));
        node->runs[0] = EsRun{};
        node->runs[0].attr = ES_RUN_IMAGE;
        node->runs[0].x1 = int16_t(width - 1);
        node->runs[0].image = node->pixels;
        node->runCount = 1;
        node->imageKind = ES_IMAGE_FULL;
        return formatter->WriteLine(formatter, node);
    }
};

}

// Worked by hand, Bostrel rows of 5 gray bytes: 'A' with 82 = 2 and 83 = 1; the short page list
// (91-94 from the block, 9C = 3 for Bostrel, 97); three blank rows announced as 'T' B1 A2 03 00
// before the inked row, which goes bare; the two blank rows at the end as 'T' B1 A2 02 00
// before 'S' 'D'; 'B' at the job's end.
TEST_F(VarnelFirstGenerationTest, BlankRowsAreCountedAndBostrelRowsGoBare)
{
    spec.encoderId = 0x1000;
    build(SIF_VARNEL_ROWS_FORMATTER);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    ASSERT_EQ(startPage(PageBlock{}.set16(4, 1).set16(6, 4).set16(26, 7).set16(28, 2), 5, 6), 0);
    for (uint8_t v : {0, 0, 0, 9, 0, 0})
        ASSERT_EQ(colourRow(v, 5), 0);
    ASSERT_EQ(formatter->EndPage(formatter), 0);
    ASSERT_EQ(formatter->EndPlane(formatter, 0), 0);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    const std::string expected =
        bytes({'A', 0x81, 0xA1, 0, 0x82, 0xA2, 2, 0, 0x83, 0xA2, 1, 0, 'C', 0x91, 0xA1, 1, 0x92, 0xA1, 7, 0x93, 0xA1,
               2, 0x94, 0xA1, 4, 0x9C, 0xA1, 3, 0x97, 0xC3, 0, 0, 0, 0, 'Q', 'T', 0xB1, 0xA2, 3, 0, 9, 9, 9, 9, 9, 'T',
               0xB1, 0xA2, 2, 0, 'S', 'D', 'B'});
    EXPECT_EQ(printer.received(), expected);
    EXPECT_EQ(pool->freeNodeCount, pool->nodeCount); // blank rows went back to the pool
}

// Another encoder: the job list stops after 81, the page list has no 9C, and each inked row
// has its block header with (width + 7) / 8 bytes: 'R' A4 B1 A1 01.
TEST_F(VarnelFirstGenerationTest, OtherEncodersRowsHaveBlockHeaders)
{
    spec.encoderId = 0;
    spec.planeA[0] = 1;
    build(SIF_VARNEL_ROWS_FORMATTER);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    ASSERT_EQ(startPage(PageBlock{}, 5, 2), 0);
    ASSERT_EQ(colourRow(0, 5), 0);
    ASSERT_EQ(colourRow(9, 5), 0);
    ASSERT_EQ(formatter->EndPage(formatter), 0);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    const std::string expected = bytes({'A', 0x81, 0xA1, 0, 'C', 0x91, 0xA1, 0, 0x92, 0xA1, 0, 0x93, 0xA1, 0, 0x94,
                                        0xA1, 0, 0x97, 0xC3, 0, 0, 0, 0, 'Q', 'T', 0xB1, 0xA2, 1, 0, 'R', 0xA4, 0xB1,
                                        0xA1, 1, 9, 'S', 'D', 'B'});
    EXPECT_EQ(printer.received(), expected);
}

// The halftone filter (type 0x1000) screens the inked rows into bits that Bostrel sends bare; its
// screen's rows count only the rows it was given, so the three blank rows in front do not move it.
TEST_F(VarnelFirstGenerationTest, HalftonedRowsGoBareAfterTheBlankOnes)
{
    spec.filterIds[0] = 0x1000;
    spec.filterIds[1] = 0x1000; // only the first filter is kept
    spec.encoderId = 0x1000;
    spec.planeA[0] = 1;
    build(SIF_VARNEL_ROWS_FORMATTER);
    const int32_t width = 333, height = 41;
    const test_pages::Photo photo{uint32_t(width), uint32_t(height)};
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    ASSERT_EQ(startPage(PageBlock{}, width, height + 3), 0);
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_EQ(colourRow(0, width), 0);
    for (int32_t y = 0; y < height; ++y)
        ASSERT_EQ(photoRow(photo, width, y), 0);
    ASSERT_EQ(formatter->EndPage(formatter), 0);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    const int32_t rowBytes = (width + 7) / 8;
    const SifParsedJob job = SifParseTaggedStream(printer.received(), SifBareRows{rowBytes, height + 3});
    ASSERT_EQ(job.error, "");
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.commands, "ACQTSDB");
    std::vector<uint8_t> expected(size_t(3 * rowBytes), 0);
    const std::vector<uint8_t> photoBits = halftonedPhoto(uint32_t(width), uint32_t(height));
    expected.insert(expected.end(), photoBits.begin(), photoBits.end());
    EXPECT_EQ(job.pages[0].data, expected);
}

TEST_F(VarnelFirstGenerationTest, TypeEightFailuresAreReported)
{
    spec.encoderId = 0x1000;
    build(SIF_VARNEL_ROWS_FORMATTER);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    ASSERT_EQ(startPage(PageBlock{}, 5, 3), 0);
    ASSERT_EQ(colourRow(9, 5), 0);
    EXPECT_EQ(formatter->EndPage(formatter), -1); // rows missing
    printer.hostRefuses = true;
    EXPECT_NE(formatter->EndJob(formatter, 0, 0, 0), 0);
}

// Type 9 with the first-generation OVRA encoder: the job list 81, 82 = 1, 83 = 1; the long page
// list with 9C = 1, 9D = 0x11 and 8 bits for a monochrome 8-bit page; one block of plane 0 whose
// count takes the 24-byte header (24, plane word 0x100 | 0x2A, 0x43210, 17057, 0xFF0000, 0) and
// whose code the first-generation decoder reads back to the page.
TEST_F(VarnelFirstGenerationTest, APageBlockOfTheBandEncoderDecodesToThePage)
{
    spec.encoderId = 1;
    build(SIF_VARNEL_PAGES_FORMATTER);
    ovratest::Page page(23, 9);
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x)
            page.at(x, y).value[0] = uint8_t((x * 7 + y * 13) % 5 == 0 ? 255 : (x + y) % 3 * 40);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    ASSERT_EQ(startPage(PageBlock{}.set8(46, 0x6A), page.width, page.height), 0);
    for (int32_t y = 0; y < page.height; ++y) {
        EsLineNode* node = formatter->GetLineNode(formatter);
        ASSERT_NE(node, nullptr);
        ovratest::fillNode(node, page, y, 1, ovratest::Shape::ImageRuns);
        ASSERT_EQ(formatter->WriteLine(formatter, node), 0);
    }
    ASSERT_EQ(formatter->EndPage(formatter), 0);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    const std::string out = printer.received();
    EXPECT_EQ(out.substr(0, 12), bytes({'A', 0x81, 0xA1, 0, 0x82, 0xA2, 1, 0, 0x83, 0xA2, 1, 0}));
    const SifParsedJob job = SifParseTaggedStream(out);
    ASSERT_EQ(job.error, "");
    EXPECT_EQ(job.commands, "ACQRSDB");
    ASSERT_EQ(job.pages.size(), 1u);
    const std::vector<uint8_t>& list = job.pages[0].attributes;
    const std::string items(list.begin(), list.end());
    EXPECT_NE(items.find(bytes({0x9C, 0xA1, 1, 0x9D, 0xA1, 0x11, 0x9E, 0xA1, 0, 0x9F, 0xA1, 1, 0xA0, 0xA1, 8})),
              std::string::npos);
    ASSERT_EQ(job.pages[0].blockPlanes, std::vector<int32_t>{0});
    const std::vector<uint8_t>& data = job.pages[0].data;
    ASSERT_GT(data.size(), 24u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 24), little32(24) + little32(0x12A) + little32(0x43210) +
                                                                 little32(17057) + little32(0xFF0000) + little32(0));
    ovratest::Host decoderHost;
    const ovratest::Page decoded = ovratest::decodePage(decoderHost, std::vector<uint8_t>(data.begin() + 24, data.end()),
                                                        gray, 0, page.width, page.height);
    ASSERT_EQ(decoded.pixels.size(), page.pixels.size());
    for (size_t i = 0; i < page.pixels.size(); ++i)
        ASSERT_EQ(decoded.pixels[i].value[0], page.pixels[i].value[0]) << i;
}

// Type 9's screen filter belongs only where a set is one bit deep; filters 7 and 8 have no
// factory, so every list naming them (and every one-bit EdgeSinkSpec, which needs 8) fails creation.
TEST_F(VarnelFirstGenerationTest, TypeNineTakesTheScreenFilterOnlyForOneBitPlanes)
{
    spec.encoderId = 1;
    spec.filterIds[0] = 8;
    EsClearLog();
    EXPECT_EQ(create(SIF_VARNEL_PAGES_FORMATTER), nullptr);
    ASSERT_EQ(EsLogTexts().size(), 2u);
    EXPECT_EQ(EsLogTexts()[0], modulePath + "176\n");
    EXPECT_EQ(EsLogTexts()[1], "EdgeSink : Illegal screen filter!!\n");

    spec.filterIds[0] = 7;
    EXPECT_EQ(create(SIF_VARNEL_PAGES_FORMATTER), nullptr);
    spec.planeA[0] = 1;
    spec.filterIds[0] = 8;
    EXPECT_EQ(create(SIF_VARNEL_PAGES_FORMATTER), nullptr);

    // A list of 9 alone is taken: the trapping filter heads the chain.
    spec.planeA[0] = 8;
    spec.filterIds[0] = 9;
    build(SIF_VARNEL_PAGES_FORMATTER);
    const EsEncoder* head = reinterpret_cast<EsFormatterHead*>(formatter)->downstream;
    EXPECT_EQ(std::memcmp(&reinterpret_cast<const ES_TrapFilter*>(head)->spec, &ES_TRAP_SPEC, sizeof ES_TRAP_SPEC), 0);
}

TEST_F(VarnelFirstGenerationTest, TypeNineFailuresAreReported)
{
    spec.encoderId = 1;
    build(SIF_VARNEL_PAGES_FORMATTER);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    EsClearLog();
    EXPECT_EQ(formatter->StartPage(formatter, nullptr, 0, 5, 1, &gray, nullptr, &output, nullptr), -1);
    EXPECT_EQ(EsLastLogText(), modulePath + "333\n");
    EXPECT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0); // no page: nothing to end
    ASSERT_EQ(startPage(PageBlock{}, 5, 1), 0);
    ASSERT_EQ(colourRow(3, 5), 0);
    ASSERT_EQ(formatter->EndPage(formatter), 0);
    // Mend: a job end that cannot be written is no success.
    printer.hostRefuses = true;
    EXPECT_NE(formatter->EndJob(formatter, 0, 0, 0), 0);
}

// Type 9 with the trapping filter in front of the first-generation OVRA encoder, on a colour
// page of black beside light yellow (B-G-R, extra byte last): decoded, the rows show the trap at
// the edge. Worked by hand: yellow (R G B) 250 250 100 has light green and red bytes; the two
// yellow pixels next to the black become 237 237 87, the two black ones 13 13 0. Each row is
// trapped when the next one comes, so the last row keeps its colours.
TEST_F(VarnelFirstGenerationTest, TypeNineTrapsBlackBesideLightYellow)
{
    const EsPixelFormat bgrx = {2, 4, 2, 1};
    // The filter holds three rows back: a pool merged with its descriptor has the lines for them.
    ASSERT_EQ(ES_ReleaseLinePool(pool), 0);
    const EsComponentSpec merged = {1, 0, 4 + ES_TRAP_SPEC.lines, 2, 32, 3, 1, 1};
    pool = ES_CreateLinePool(host.context(), 700, 300, 4, &merged);
    ASSERT_NE(pool, nullptr);
    spec.encoderId = 1;
    spec.filterIds[0] = 9;
    const int32_t planeB[6] = {8, 0, 2, 4, 2, 1};
    std::copy(planeB, planeB + 6, spec.planeB);
    build(SIF_VARNEL_PAGES_FORMATTER);
    const ovratest::Pixel black = {{0, 0, 0, 0}, 0};
    const ovratest::Pixel yellow = {{100, 250, 250, 0}, 0};
    ovratest::Page page(8, 4);
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x)
            page.at(x, y) = x < 4 ? black : yellow;
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    ASSERT_EQ(formatter->StartPlane(formatter, 0, PageBlock{}.get()), 0);
    ASSERT_EQ(formatter->StartPage(formatter, nullptr, 0, page.width, page.height, &bgrx, nullptr, &output, nullptr),
              0);
    for (int32_t y = 0; y < page.height; ++y) {
        EsLineNode* node = formatter->GetLineNode(formatter);
        if (node == nullptr)
            node = ES_GetLineNode(pool);
        ASSERT_NE(node, nullptr);
        ovratest::fillNode(node, page, y, 4, ovratest::Shape::ColourRuns);
        ASSERT_EQ(formatter->WriteLine(formatter, node), 0);
    }
    ASSERT_EQ(formatter->EndPage(formatter), 0);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    const SifParsedJob job = SifParseTaggedStream(printer.received());
    ASSERT_EQ(job.error, "");
    ASSERT_EQ(job.pages.size(), 1u);
    const std::vector<uint8_t>& data = job.pages[0].data;
    ASSERT_GT(data.size(), 24u);
    ovratest::Host decoderHost;
    const ovratest::Page decoded = ovratest::decodePage(
        decoderHost, std::vector<uint8_t>(data.begin() + 24, data.end()), bgrx, 0, page.width, page.height);
    ASSERT_EQ(decoded.pixels.size(), page.pixels.size());
    const char* rows[] = {"BBbbyyYY", "BBbbyyYY", "BBbbyyYY", "BBBBYYYY"};
    const std::map<char, std::vector<uint8_t>> colours = {
        {'B', {0, 0, 0}}, {'b', {0, 13, 13}}, {'Y', {100, 250, 250}}, {'y', {87, 237, 237}}};
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x) {
            const uint8_t* v = decoded.at(x, y).value;
            EXPECT_EQ(std::vector<uint8_t>(v, v + 3), colours.at(rows[y][x])) << "x " << x << ", y " << y;
        }
}
