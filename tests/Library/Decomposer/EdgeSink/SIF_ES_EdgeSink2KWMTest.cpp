#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EdgeSink/SIF_ES_EdgeSink2KWM.h"
#include "RES_Screens.h"
#include "SifKwmRig.h"
#include "SifTestPool.h"
#include "SifTestResources.h"
#include "SifTestStreams.h"
#include "SifTestTaggedStream.h"
#include "support/JbigReferee.h"
#include "support/TestPages.h"

namespace {

const EsPixelFormat gray = {1, 1, 0, 0};
const std::string modulePath = "EdgeSink : Fatal Error at .\\src\\SIF_ES_EdgeSink2KWM, ";

// The page attribute block of the session, built field by field.
struct PageBlock {
    uint8_t bytes[52] = {52};

    PageBlock& set16(int32_t offset, uint16_t v)
    {
        bytes[offset] = uint8_t(v);
        bytes[offset + 1] = uint8_t(v >> 8);
        return *this;
    }
    PageBlock& set32(int32_t offset, uint32_t v)
    {
        set16(offset, uint16_t(v));
        return set16(offset + 2, uint16_t(v >> 16));
    }
    const EsPageAttributes* get() const { return reinterpret_cast<const EsPageAttributes*>(bytes); }
};

// The screens of our resource library, tables 3000 and 3001.
std::vector<uint8_t> screenTable(int32_t n)
{
    static constexpr auto screen0 = res::clusteredScreen();
    static constexpr auto screen1 = res::dispersedScreen();
    return n == 0 ? std::vector<uint8_t>(screen0.begin(), screen0.end())
                  : std::vector<uint8_t>(screen1.begin(), screen1.end());
}

// The rows the halftone must make of the photograph with screen n (shift 0).
std::vector<uint8_t> halftonedPhoto(int32_t n, uint32_t width, uint32_t height)
{
    const std::vector<uint8_t> table = screenTable(n);
    return test_pages::bitmap(test_pages::Kind::Halftoned, width, height, table.data() + res::kScreenHeaderBytes,
                              table[0], table[2]);
}

class KwmFormatterTest : public ::testing::Test, protected SifKwmRig {
protected:
    int32_t unitsBefore = 0;

    void SetUp() override
    {
        resources.add(102, 3001, screenTable(1));
        unitsBefore = SifPoolUnitsInUse(host.context());
        makePool();
    }

    void makePool() { ASSERT_NE(SifKwmRig::makePool(), nullptr); }

    void TearDown() override
    {
        if (formatter != nullptr) {
            EXPECT_EQ(formatter->Destroy(formatter), 0); // the pool goes with the chain
        } else {
            EXPECT_EQ(pool->refCount, 1);
            EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
        }
        EXPECT_EQ(SifPoolUnitsInUse(host.context()), unitsBefore);
    }

    void build()
    {
        formatter = create();
        ASSERT_NE(formatter, nullptr);
    }

    void page(const PageBlock& block, int32_t width, int32_t height, int32_t rows = -1)
    {
        const test_pages::Photo photo{uint32_t(width), uint32_t(height)};
        ASSERT_EQ(formatter->StartPlane(formatter, 1, block.get()), 0);
        ASSERT_EQ(formatter->StartPage(formatter, nullptr, 0, width, height, &gray, nullptr, nullptr, nullptr), 0);
        for (int32_t y = 0; y < (rows < 0 ? height : rows); ++y)
            ASSERT_EQ(writePhotoRow(photo, width, y), 0);
        if (rows < 0) {
            ASSERT_EQ(formatter->EndPage(formatter), 0);
            ASSERT_EQ(formatter->EndPlane(formatter, 0), 0);
        }
    }

    SifParsedJob job(const std::vector<PageBlock>& blocks, int32_t width = 40, int32_t height = 3)
    {
        EXPECT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
        for (const PageBlock& block : blocks)
            page(block, width, height);
        EXPECT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
        SifParsedJob parsed = SifParseTaggedStream(sink.out);
        EXPECT_EQ(parsed.error, "");
        return parsed;
    }
};

}

// 'A' 81 A1 00 82 A2 03 00 83 A2 01 00, then 'C' 91 92 93 94 (bytes of fields 4, 26, 28 and 6),
// 9C A1 05 for JBIG, 97 C3 0 0, 'Q'; no custom size, so neither 95 nor 96.
TEST_F(KwmFormatterTest, AJobOpensWithTheJobListAndThePageList)
{
    build();
    const PageBlock block = PageBlock{}.set16(4, 0x0109).set16(6, 4).set16(26, 7).set16(28, 0x0203);
    const SifParsedJob parsed = job({block});
    const std::string expected = {'A', '\x81', '\xA1', '\x00', '\x82', '\xA2', '\x03', '\x00', '\x83', '\xA2',
                                  '\x01', '\x00', 'C', '\x91', '\xA1', '\x09', '\x92', '\xA1', '\x07', '\x93',
                                  '\xA1', '\x03', '\x94', '\xA1', '\x04', '\x9C', '\xA1', '\x05', '\x97', '\xC3',
                                  '\x00', '\x00', '\x00', '\x00', 'Q'};
    EXPECT_EQ(sink.out.substr(0, expected.size()), expected);
    EXPECT_EQ(parsed.commands.front(), 'A');
    EXPECT_EQ(parsed.commands.substr(parsed.commands.size() - 3), "SDB");
    EXPECT_EQ(sink.pages, 1);
}

// Field 6 = 255 marks a custom size: 95 C2 with fields 16 and 20 as they are (7000 = 1B58,
// 4961 = 1361; the KWM list does not put the short edge first), then 96 A1 with field 24.
TEST_F(KwmFormatterTest, ACustomSizeAddsItsSizeAndKindInTheirOrder)
{
    build();
    const PageBlock block = PageBlock{}.set16(6, 255).set32(16, 7000).set32(20, 4961).set16(24, 2);
    const SifParsedJob parsed = job({block});
    ASSERT_EQ(parsed.pages.size(), 1u);
    const std::vector<uint8_t> attributes = {0x91, 0xA1, 0x00, 0x92, 0xA1, 0x00, 0x93, 0xA1, 0x00,
                                             0x94, 0xA1, 0xFF, 0x95, 0xC2, 0x58, 0x1B, 0x61, 0x13,
                                             0x96, 0xA1, 0x02, 0x9C, 0xA1, 0x05, 0x97, 0xC3, 0x00,
                                             0x00, 0x00, 0x00};
    EXPECT_EQ(parsed.pages[0].attributes, attributes);
}

// Each page's data blocks are a JBIG image that jbigkit decodes to the photograph halftoned
// with the job's screen; only the first page carries the job list and 'B' ends the job.
TEST_F(KwmFormatterTest, PagesCarryTheirHalftonedRowsAsJbigData)
{
    struct Case {
        int32_t screen, width, height;
    } cases[] = {{0, 1203, 70}, {1, 333, 41}};
    for (const Case& c : cases) {
        spec.filterParams[0] = c.screen;
        build();
        sink.out.clear();
        const SifParsedJob parsed = job({PageBlock{}, PageBlock{}}, c.width, c.height);
        EXPECT_EQ(std::count(parsed.commands.begin(), parsed.commands.end(), 'A'), 1);
        EXPECT_EQ(parsed.commands.back(), 'B');
        ASSERT_EQ(parsed.pages.size(), 2u);
        const std::vector<uint8_t> expected = halftonedPhoto(c.screen, uint32_t(c.width), uint32_t(c.height));
        for (const SifParsedPage& p : parsed.pages) {
            const jbig_referee::Decoded decoded = jbig_referee::decode(p.data);
            ASSERT_EQ(decoded.result, JBG_EOK) << "screen " << c.screen;
            EXPECT_EQ(decoded.bitmap, expected) << "screen " << c.screen;
        }
        EXPECT_EQ(EsLastLogText(), "EdgeSink : Page(1), JBIG(0), " + std::to_string(streams.file(0).size()) +
                                       " byte\n");
        EXPECT_EQ(formatter->Destroy(formatter), 0);
        formatter = nullptr;
        makePool();
    }
}

TEST_F(KwmFormatterTest, AJobWithoutPagesWritesNothing)
{
    build();
    const SifParsedJob parsed = job({});
    EXPECT_EQ(sink.out, "");
    EXPECT_TRUE(parsed.commands.empty());
}

// The set counter counts pages; a page whose field 34 is 1 at an even count counts twice; the
// flag rises when the count reaches the (odd) set size and the count starts again.
TEST_F(KwmFormatterTest, TheSetEndFlagRisesAtTheEndOfEverySet)
{
    struct Case {
        uint16_t setSize, field34;
        int32_t pages;
        std::vector<int32_t> flags;
    } cases[] = {
        {3, 0, 6, {0, 0, 1, 0, 0, 1}},
        {3, 1, 2, {0, 1}},
        {4, 0, 5, {0, 0, 0, 0, 0}}, // an even set size is taken as none
        {1, 0, 3, {1, 1, 1}},
    };
    build();
    for (const Case& c : cases) {
        sink.out.clear();
        const PageBlock block = PageBlock{}.set16(44, c.setSize).set16(34, c.field34);
        const SifParsedJob parsed = job(std::vector<PageBlock>(size_t(c.pages), block), 16, 1);
        std::vector<int32_t> flags;
        for (const SifParsedPage& p : parsed.pages)
            flags.push_back(p.setEnd);
        EXPECT_EQ(flags, c.flags) << "set size " << c.setSize << " field 34 " << c.field34;
    }
}

// A page that received fewer rows than its height is refused and gets no page end; the
// encoder still closes the data stream it opened.
// Nothing of a page that stops short reaches the stream, so the job around it stays readable;
// the job list comes with the first page that is sent.
TEST_F(KwmFormatterTest, APageShortOfRowsIsDroppedWholeAndItsStreamIsClosed)
{
    build();
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    page(PageBlock{}, 40, 5, 3);
    EXPECT_EQ(formatter->EndPage(formatter), -1);
    ASSERT_EQ(formatter->EndPlane(formatter, 0), 0);
    EXPECT_EQ(streams.writerCloses, 1);
    EXPECT_EQ(sink.out, "");
    EXPECT_EQ(sink.pages, 0);
    page(PageBlock{}, 40, 5);
    page(PageBlock{}, 40, 5, 2);
    EXPECT_EQ(formatter->EndPage(formatter), -1);
    ASSERT_EQ(formatter->EndPlane(formatter, 0), 0);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    const SifParsedJob parsed = SifParseTaggedStream(sink.out);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.commands.front(), 'A');
    EXPECT_EQ(parsed.pages.size(), 1u);
}

TEST_F(KwmFormatterTest, ARefusedListWriteFailsEndPage)
{
    build();
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    sink.writesLeft = 3;
    page(PageBlock{}, 40, 2, 2);
    EXPECT_EQ(formatter->EndPage(formatter), -1);
}

TEST_F(KwmFormatterTest, ARefusedJobEndFailsEndJob)
{
    build();
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    page(PageBlock{}, 16, 1);
    sink.writesLeft = 0;
    EXPECT_EQ(formatter->EndJob(formatter, 0, 0, 0), -1);
}

TEST_F(KwmFormatterTest, ARowTheChainRefusesAnswers2)
{
    build();
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    ASSERT_EQ(formatter->StartPlane(formatter, 1, PageBlock{}.get()), 0);
    ASSERT_EQ(formatter->StartPage(formatter, nullptr, 0, 40, 2, &gray, nullptr, nullptr, nullptr), 0);
    EsLineNode* node = formatter->GetLineNode(formatter);
    node->runs[0] = EsRun{};
    node->runs[0].x1 = 10; // covers a quarter of the row
    node->runCount = 1;
    EXPECT_EQ(formatter->WriteLine(formatter, node), 2);
}

// Each broken rule reports its line and then the creation line 145.
TEST_F(KwmFormatterTest, SpecsBreakingARuleAreRefusedWithTheirLines)
{
    struct Case {
        const char* what;
        void (*breakIt)(EdgeSinkSpec&);
        int32_t line;
    } cases[] = {
        {"encoder", [](EdgeSinkSpec& s) { s.encoderId = 0x2001; }, 250},
        {"set-1 depth", [](EdgeSinkSpec& s) { s.planeA[0] = 8; }, 255},
        {"set-2 depth", [](EdgeSinkSpec& s) { s.planeB[0] = 1; }, 259},
        {"set-1 code", [](EdgeSinkSpec& s) { s.planeA[1] = 2; }, 265},
        {"set-2 code", [](EdgeSinkSpec& s) { s.planeB[1] = 0x0107; }, 271},
        {"set-2 space", [](EdgeSinkSpec& s) { s.planeB[2] = 5; }, 280},
        {"set-1 space", [](EdgeSinkSpec& s) { s.planeA[2] = -1; }, 288},
    };
    const EdgeSinkSpec good = spec;
    for (const Case& c : cases) {
        spec = good;
        c.breakIt(spec);
        EsClearLog();
        EXPECT_EQ(create(), nullptr) << c.what;
        EXPECT_EQ(EsLogTexts(), (std::vector<std::string>{modulePath + std::to_string(c.line) + "\n", modulePath + "145\n"}))
            << c.what;
    }
    spec = good;
    spec.planeA[1] = 0x01FF; // only the low byte counts
    build();
}

TEST_F(KwmFormatterTest, ASpecWithoutTheHalftoneIsAnIllegalScreen)
{
    spec.filterIds[0] = 0x3002;
    EsClearLog();
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(EsLogTexts(), (std::vector<std::string>{modulePath + "160\n", "EdgeSink : Illegal screen filter!!\n"}));
}

// Whichever allocation fails while the chain with the tone curve is built (the record, the
// encoder, the halftone, the tone curve), creation fails and leaves nothing behind: the pool
// reference and the HB pool use are as before.
TEST_F(KwmFormatterTest, AFilterThatCannotBeBuiltFailsCreationCleanly)
{
    spec.filterIds[1] = 0x3003;
    spec.filterParams[1] = 35;
    const int32_t withPool = SifPoolUnitsInUse(host.context());
    int32_t failures = 0;
    for (uint64_t call = 1; call < 100; ++call) {
        EsFailAllocationAt(call);
        formatter = create();
        EsFailAllocationAt(0);
        if (formatter != nullptr)
            break;
        ++failures;
        EXPECT_EQ(pool->refCount, 1) << call;
        EXPECT_EQ(SifPoolUnitsInUse(host.context()), withPool) << call;
    }
    ASSERT_NE(formatter, nullptr);
    EXPECT_GE(failures, 4);
}

// The list is rewritten in the formatter's order: unknown ids go, a repeated id keeps its
// later parameter, entries after a 0 still count.
TEST_F(KwmFormatterTest, TheFilterListIsTakenInTheFormattersOrder)
{
    spec.filterIds[0] = 0x3001;
    spec.filterIds[1] = 0x3005;
    spec.filterParams[1] = 0;
    spec.filterIds[2] = 0;
    spec.filterIds[5] = 0x3005;
    spec.filterParams[5] = 1;
    build();
    const auto* kwm = reinterpret_cast<const SIF_KWMFormatter*>(formatter);
    EXPECT_EQ(kwm->spec.filterIds[0], 0x3005);
    EXPECT_EQ(kwm->spec.filterParams[0], 1);
    for (int32_t i = 1; i < 16; ++i)
        EXPECT_EQ(kwm->spec.filterIds[i], 0) << i;
    ASSERT_EQ(formatter->StartPlane(formatter, 1, PageBlock{}.get()), 0);
    EXPECT_EQ(resources.requests(), 1);
}
