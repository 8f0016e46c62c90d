#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EdgeSink/SIF_ES_EdgeSink2Varnel.h"
#include "EdgeSink/SIF_Registry.h"
#include "EsTestHost.h"
#include "SifFileStreams.h"
#include "SifScriptedOvra2.h"
#include "SifTestPool.h"
#include "SifTestResources.h"
#include "SifTestTaggedStream.h"

namespace {

const EsPixelFormat gray = {1, 1, 0, 0};
const EsPixelFormat cmyk = {4, 4, 1, 3};
const std::string modulePath = "EdgeSink : Fatal Error at .\\src\\SIF_ES_EdgeSink2Varnel, ";
constexpr int32_t sizeLimitNumber = 33;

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
    PageBlock& set8(int32_t offset, uint8_t v)
    {
        bytes[offset] = v;
        return *this;
    }
    const EsPageAttributes* get() const { return reinterpret_cast<const EsPageAttributes*>(bytes); }
};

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

// The page list between 'C' and 'Q' and where it starts in the output.
std::string pageList(const std::string& out, size_t from = 0)
{
    const size_t c = out.find('C', from);
    const size_t q = out.find('Q', c);
    return c == std::string::npos || q == std::string::npos ? "" : out.substr(c + 1, q - c - 1);
}

class VarnelFormatterTest : public ::testing::Test {
protected:
    EsTestHost host{16u << 20};
    SifTestResources resources;
    SifFileStreams a{host.context(), host.directory(), "a", 5};
    SifFileStreams b{host.context(), host.directory(), "b", 5};
    SifCaptureSink sink{host.context()};
    SifPageStreamsPlan plan;
    SifOvra2Script script;
    EdgeSinkSpec spec{};
    Es2PlaneParams planeParams[2] = {{1, 8, {31, 31, 3, 31}, int32_t(0x80000000)},
                                     {1, 1, {31, 31, 3, 31}, int32_t(0x80000000)}};
    EsLinePool* pool = nullptr;
    EsFormatter* formatter = nullptr;
    int32_t unitsBefore = 0;

    void SetUp() override
    {
        spec.formatterId = SIF_VARNEL_FORMATTER_ID;
        spec.encoderId = 0x2001;
        spec.encoderOption = 5;
        const int32_t planeA[6] = {8, 0, 1, 1, 0, 0};
        const int32_t planeB[6] = {8, 0, 4, 4, 1, 3};
        std::copy(planeA, planeA + 6, spec.planeA);
        std::copy(planeB, planeB + 6, spec.planeB);
        spec.owner = resources.session();
        spec.extra = sizeLimitNumber;
        SifSetPageStreamsPlan(&plan);
        SifSetOvra2Script(&script);
        unitsBefore = SifPoolUnitsInUse(host.context());
        const EsComponentSpec merged = {0, 0, 2, 1, 0, 0, 1, 1};
        pool = ES_CreateLinePool(host.context(), 200, 200, 4, &merged);
        ASSERT_NE(pool, nullptr);
    }

    void TearDown() override
    {
        if (formatter != nullptr) {
            EXPECT_EQ(formatter->Destroy(formatter), 0);
        } else {
            EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
        }
        SifSetOvra2Script(nullptr);
        SifSetPageStreamsPlan(nullptr);
        EXPECT_EQ(SifPoolUnitsInUse(host.context()), unitsBefore);
    }

    EsFormatter* create()
    {
        return SIF_CreateFormatter(&spec, pool, 600, 600, planeParams, a.writers(), a.readers(), b.writers(),
                                   b.readers(), nullptr, sink.sink(), nullptr, nullptr, host.context(),
                                   resources.session());
    }

    void build()
    {
        formatter = create();
        ASSERT_NE(formatter, nullptr);
    }

    int32_t startPage(const PageBlock& block, int32_t select, int32_t width, int32_t height)
    {
        EXPECT_EQ(formatter->StartPlane(formatter, select, block.get()), 0);
        return formatter->StartPage(formatter, nullptr, 0, width, height, select != 0 ? &gray : &cmyk, nullptr,
                                    nullptr, nullptr);
    }

    void rows(int32_t n)
    {
        for (int32_t y = 0; y < n; ++y) {
            EsLineNode* node = formatter->GetLineNode(formatter);
            ASSERT_NE(node, nullptr);
            ASSERT_EQ(formatter->WriteLine(formatter, node), 0);
        }
    }

    void page(const PageBlock& block, int32_t select = 1, int32_t width = 40, int32_t height = 3)
    {
        ASSERT_EQ(startPage(block, select, width, height), 0);
        rows(height);
        ASSERT_EQ(formatter->EndPage(formatter), 0);
        ASSERT_EQ(formatter->EndPlane(formatter, 0), 0);
    }
};

}

// Worked by hand: 'A' 81 A1 00 82 A2 07 00 83 A2 01 00; the page list from the block (fields 4,
// 26, 28, 6, no custom size so 95 with 0 0, 24, 97, 34, page 1, 40 x 3, 30, OVRA2 = 1, mono
// 9/8 bits, five streams 2/5, 32, 40 x 3 again); one block of plane 0 holding 100 + 50 + 0 + 7
// + 3 data bytes + 28 + 4 x 5 = 208 (A1 D0): the header 32, plane word 0x100 | 0x47 & 0x3F,
// 0x43210, 17057, 0xFF0000, three zeros, the sizes of streams 0 to 3, the streams; 'S' 'D'; 'B'.
TEST_F(VarnelFormatterTest, AMonochromePageIsOneBlockOfItsFiveStreams)
{
    plan.streams = {std::string(100, 'p'), std::string(50, 'q'), "", std::string(7, 'r'), std::string(3, 's')};
    build();
    const PageBlock block = PageBlock{}.set16(4, 1).set16(6, 4).set16(24, 3).set16(26, 7).set16(28, 2).set16(30, 9)
                                .set16(32, 6).set16(34, 1).set8(46, 0x47);
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    page(block);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    std::string expected = bytes({'A', 0x81, 0xA1, 0x00, 0x82, 0xA2, 0x07, 0x00, 0x83, 0xA2, 0x01, 0x00});
    expected += bytes({'C', 0x91, 0xA1, 0x01, 0x92, 0xA1, 0x07, 0x93, 0xA1, 0x02, 0x94, 0xA1, 0x04, 0x95, 0xC2, 0,
                       0, 0, 0, 0x96, 0xA1, 0x03, 0x97, 0xC3, 0, 0, 0, 0, 0x98, 0xA1, 0x01, 0x99, 0xA4, 1, 0, 0,
                       0, 0x9A, 0xC4, 40, 0, 0, 0, 3, 0, 0, 0, 0x9B, 0xA1, 0x09, 0x9C, 0xA1, 0x01, 0x9D, 0xA1,
                       0x09, 0x9E, 0xA1, 0x02, 0x9F, 0xA1, 0x05, 0xA0, 0xA1, 0x08, 0xA1, 0xA1, 0x06, 0xA2, 0xC4,
                       40, 0, 0, 0, 3, 0, 0, 0, 'Q'});
    expected += bytes({'R', 0xA3, 0xA1, 0x00, 0xA4, 0xB1, 0xA1, 0xD0});
    expected += little32(32) + little32(0x107) + little32(0x43210) + little32(17057) + little32(0xFF0000) +
                little32(0) + little32(0) + little32(0);
    expected += little32(100) + little32(50) + little32(0) + little32(7);
    for (const std::string& s : plan.streams)
        expected += s;
    expected += "SDB";
    EXPECT_EQ(sink.out, expected);
    EXPECT_EQ(plan.rows, 3);
    EXPECT_EQ(plan.id, 0x2001);
    EXPECT_EQ(plan.option, 5);
    EXPECT_EQ(script.sessionsCreated, 0);
    EXPECT_EQ(EsLogTexts().back(), "EdgeSink : Page(0), OVRA2(4), 160 byte\n");
}

// 7000 x 4961 custom: 95 C2 61 13 58 1B (short edge first), and the page turned for it marks
// 91 = 1 when field 4 is 0, 0 when it is not; a size already short edge first keeps field 4.
TEST_F(VarnelFormatterTest, ACustomSizeGoesShortEdgeFirst)
{
    const struct {
        uint32_t first, second;
        uint16_t field4;
        std::string items;
    } cases[] = {
        {7000, 4961, 0, bytes({0x91, 0xA1, 1, 0x92, 0xA1, 0, 0x93, 0xA1, 0, 0x94, 0xA1, 0xFF, 0x95, 0xC2, 0x61, 0x13,
                               0x58, 0x1B})},
        {7000, 4961, 3, bytes({0x91, 0xA1, 0, 0x92, 0xA1, 0, 0x93, 0xA1, 0, 0x94, 0xA1, 0xFF, 0x95, 0xC2, 0x61, 0x13,
                               0x58, 0x1B})},
        {4961, 7000, 3, bytes({0x91, 0xA1, 3, 0x92, 0xA1, 0, 0x93, 0xA1, 0, 0x94, 0xA1, 0xFF, 0x95, 0xC2, 0x61, 0x13,
                               0x58, 0x1B})},
    };
    plan.streams = {"x", "", "", "", ""};
    build();
    for (const auto& c : cases) {
        sink.out.clear();
        ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
        page(PageBlock{}.set16(4, c.field4).set16(6, 255).set32(16, c.first).set32(20, c.second));
        EXPECT_EQ(pageList(sink.out).substr(0, c.items.size()), c.items) << c.first << " " << c.field4;
    }
}

// The second page carries 99 = 2 and no job list; 'B' comes once at the end.
TEST_F(VarnelFormatterTest, TheSecondPageCountsTwoWithoutAJobList)
{
    plan.streams = {"x", "", "", "", ""};
    build();
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    page(PageBlock{});
    const size_t second = sink.out.size();
    page(PageBlock{});
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    EXPECT_EQ(sink.out[second], 'C');
    EXPECT_EQ(std::count(sink.out.begin(), sink.out.end(), 'A'), 1);
    const std::string list = pageList(sink.out, second);
    EXPECT_NE(list.find(bytes({0x99, 0xA4, 2, 0, 0, 0})), std::string::npos);
    EXPECT_EQ(sink.out.back(), 'B');
}

// The format code, bits and stream items by plane and option, and the plane word's bit 16 for
// colour pages of options 1 and 5.
TEST_F(VarnelFormatterTest, FormatCodesFollowThePlaneAndTheOption)
{
    const struct {
        int32_t select, option;
        std::string codes; // 9D .. A0
        uint32_t planeWord;
    } cases[] = {
        {1, 5, bytes({0x9D, 0xA1, 0x09, 0x9E, 0xA1, 2, 0x9F, 0xA1, 5, 0xA0, 0xA1, 8}), 0x105},
        {0, 5, bytes({0x9D, 0xA1, 0x8B, 0x9E, 0xA1, 2, 0x9F, 0xA1, 5, 0xA0, 0xA1, 8}), 0x10105},
        {0, 1, bytes({0x9D, 0xA1, 0x16, 0x9E, 0xA1, 0, 0x9F, 0xA1, 1, 0xA0, 0xA1, 32}), 0x10105},
        {0, 0, bytes({0x9D, 0xA1, 0x16, 0x9E, 0xA1, 0, 0x9F, 0xA1, 1, 0xA0, 0xA1, 32}), 0x105},
        {1, 1, bytes({0x9D, 0xA1, 0x09, 0x9E, 0xA1, 0, 0x9F, 0xA1, 1, 0xA0, 0xA1, 8}), 0x105},
    };
    for (const auto& c : cases) {
        spec.encoderOption = c.option;
        plan.streams = c.option == 5 ? std::vector<std::string>{"a", "b", "c", "d", "e"} : std::vector<std::string>{"a"};
        ES_AddLinePoolRef(pool); // each formatter gives one back
        build();
        sink.out.clear();
        ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
        page(PageBlock{}.set8(46, 0xC5), c.select);
        const std::string list = pageList(sink.out);
        EXPECT_NE(list.find(c.codes), std::string::npos) << c.select << " " << c.option;
        const size_t block = sink.out.find(bytes({'R', 0xA3}));
        ASSERT_NE(block, std::string::npos);
        EXPECT_EQ(sink.out.substr(block + 8 + 4, 4), little32(c.planeWord)) << c.select << " " << c.option;
        EXPECT_EQ(formatter->Destroy(formatter), 0);
        formatter = nullptr;
    }
    EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
    pool = nullptr;
    formatter = nullptr;
}

// DUZI2 pages are announced as compression 4 and their block holds the streams alone.
TEST_F(VarnelFormatterTest, ADuzi2BlockHoldsItsStreamsAlone)
{
    spec.encoderId = 0x2002;
    plan.streams = {"12345", "67", "", "8", "9"};
    build();
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    page(PageBlock{});
    EXPECT_NE(pageList(sink.out).find(bytes({0x9C, 0xA1, 4})), std::string::npos);
    const size_t block = sink.out.find(bytes({'R', 0xA3}));
    EXPECT_EQ(sink.out.substr(block), bytes({'R', 0xA3, 0xA1, 0, 0xA4, 0xB1, 0xA1, 9}) + "123456789SD");
}

// Each rule an EdgeSinkSpec breaks has its line, then the creation line; the screen filter (id 8) has no
// place on 8-bit planes, and first-generation filters have no factory here.
TEST_F(VarnelFormatterTest, ASpecThatBreaksARuleIsRefused)
{
    const struct {
        const char* what;
        void (*change)(EdgeSinkSpec&);
        int32_t line;
    } cases[] = {
        {"encoder", [](EdgeSinkSpec& s) { s.encoderId = 0x2101; }, 327},
        {"set-1 bits", [](EdgeSinkSpec& s) { s.planeA[0] = 1; }, 332},
        {"set-2 bits", [](EdgeSinkSpec& s) { s.planeB[0] = 1; }, 336},
        {"set-1 code", [](EdgeSinkSpec& s) { s.planeA[1] = 2; }, 342},
        {"set-2 code", [](EdgeSinkSpec& s) { s.planeB[1] = 0x107; }, 348},
        {"set-2 space", [](EdgeSinkSpec& s) { s.planeB[2] = 5; }, 357},
        {"set-1 space", [](EdgeSinkSpec& s) { s.planeA[2] = -1; }, 365},
    };
    for (const auto& c : cases) {
        const EdgeSinkSpec kept = spec;
        c.change(spec);
        EsClearLog();
        EXPECT_EQ(create(), nullptr) << c.what;
        ASSERT_EQ(EsLogTexts().size(), 2u) << c.what;
        EXPECT_EQ(EsLogTexts()[0], modulePath + std::to_string(c.line) + "\n") << c.what;
        EXPECT_EQ(EsLogTexts()[1], modulePath + "185\n") << c.what;
        spec = kept;
    }
    spec.filterIds[0] = 8;
    EsClearLog();
    EXPECT_EQ(create(), nullptr);
    ASSERT_EQ(EsLogTexts().size(), 2u);
    EXPECT_EQ(EsLogTexts()[0], modulePath + "211\n");
    EXPECT_EQ(EsLogTexts()[1], "EdgeSink : Illegal screen filter!!\n");
    for (int32_t id : {7, 9}) {
        spec.filterIds[0] = id;
        EXPECT_EQ(create(), nullptr) << id;
    }
    EXPECT_EQ(plan.created, 2); // the encoders of the two lists that reached the chain
}

TEST_F(VarnelFormatterTest, APageWithoutASelectedSetOrWithMissingRowsFails)
{
    plan.streams = {"x", "", "", "", ""};
    build();
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    EsClearLog();
    EXPECT_EQ(formatter->StartPage(formatter, nullptr, 0, 40, 3, &gray, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(EsLastLogText(), modulePath + "445\n");
    EXPECT_EQ(startPage(PageBlock{}, 1, 40, 3), 0);
    rows(2);
    EXPECT_EQ(formatter->EndPage(formatter), -1);
    EXPECT_EQ(plan.pagesEnded, 1); // the encoder closed its page
    EXPECT_EQ(sink.out.find('R'), std::string::npos);
}

// A colour page at its limit (1 MiB) goes out as the stage coded it into set B; a monochrome
// one of the same size goes out as the encoder wrote it.
TEST_F(VarnelFormatterTest, AColourPageAtItsLimitIsSentAsRecompressed)
{
    resources.setNumber(100, sizeLimitNumber, 1);
    plan.streams = {std::string(size_t(1) << 19, 'u'), std::string(size_t(1) << 19, 'v'), "", "", ""};
    build();
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    page(PageBlock{}, 0);
    EXPECT_EQ(script.sessionsCreated, 1);
    EXPECT_EQ(script.mode, OVRA2_MODE_FIVE_STREAMS);
    const std::string second[5] = {"2:0:" + plan.streams[0], "2:1:" + plan.streams[1], "2:2:", "2:3:", "2:4:"};
    uint32_t total = 28 + 20;
    for (const std::string& s : second)
        total += uint32_t(s.size());
    const size_t block = sink.out.find(bytes({'R', 0xA3}));
    ASSERT_NE(block, std::string::npos);
    EXPECT_EQ(sink.out.substr(block + 6, 5), bytes({0xA4}) + little32(total));
    EXPECT_EQ(sink.out.substr(block + 11 + 32, 16), little32(uint32_t(second[0].size())) +
                                                         little32(uint32_t(second[1].size())) + little32(4) +
                                                         little32(4));
    std::string data;
    for (const std::string& s : second)
        data += s;
    EXPECT_EQ(sink.out.substr(block + 11 + 48, data.size()), data);

    sink.out.clear();
    page(PageBlock{}, 1);
    EXPECT_EQ(script.sessionsCreated, 1);
    EXPECT_NE(sink.out.find(plan.streams[0] + plan.streams[1] + "SD"), std::string::npos);
}

// Mend: a page that fails after the stage took its work memory gives it back: at the early end
// of a page, at the next page's start after a start that failed late, and when the formatter
// goes (TearDown counts the pool).
TEST_F(VarnelFormatterTest, APageThatFailsLeavesNoWorkMemoryBehind)
{
    resources.setNumber(100, sizeLimitNumber, 1);
    plan.streams = {"x", "", "", "", ""};
    build();
    const int32_t idle = SifPoolUnitsInUse(host.context());
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    ASSERT_EQ(startPage(PageBlock{}, 0, 40, 3), 0);
    EXPECT_GT(SifPoolUnitsInUse(host.context()), idle);
    rows(1);
    EXPECT_EQ(formatter->EndPage(formatter), -1);
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), idle);

    // A page started again before its end keeps one work block, not two.
    ASSERT_EQ(startPage(PageBlock{}, 0, 40, 3), 0);
    const int32_t held = SifPoolUnitsInUse(host.context());
    EXPECT_GT(held, idle);
    ASSERT_EQ(startPage(PageBlock{}, 0, 40, 3), 0);
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), held);

    sink.refuseAfter = 0; // the lists cannot be written: the page fails at its end
    rows(3);
    EXPECT_EQ(formatter->EndPage(formatter), -1);
    EXPECT_EQ(SifPoolUnitsInUse(host.context()), idle);
}

// Mend: a job whose 'B' cannot be written does not end as a success.
TEST_F(VarnelFormatterTest, AJobEndThatCannotBeWrittenFails)
{
    plan.streams = {"x", "", "", "", ""};
    build();
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    EXPECT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0); // no page: nothing to end
    page(PageBlock{});
    sink.refuseAfter = int32_t(sink.out.size());
    EXPECT_NE(formatter->EndJob(formatter, 0, 0, 0), 0);
}

// The registry's slot filler refills the formatter, its chain and its stage.
TEST_F(VarnelFormatterTest, TheSlotFillerRestoresTheVarnelSlots)
{
    plan.streams = {"x", "", "", "", ""};
    build();
    const EsFormatter kept = *formatter;
    *formatter = EsFormatter{};
    EXPECT_EQ(SIF_SetVarnelFormatterOps(formatter, SIF_VARNEL_FORMATTER_ID), 1);
    EXPECT_EQ(formatter->EndPage, kept.EndPage);
    EXPECT_EQ(formatter->Destroy, kept.Destroy);
}

// Mend: a page announces one data stream or five, so only the options that make the encoder
// write that many are taken (option 4 wrote four streams under an announcement of one); the
// others are refused at creation with their line, leaving nothing behind (TearDown counts).
TEST_F(VarnelFormatterTest, OnlyOptionsOfOneOrFiveStreamsAreTaken)
{
    const struct {
        int32_t option;
        bool taken;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false}, {5, true}};
    for (const auto& c : cases) {
        spec.encoderOption = c.option;
        EsClearLog();
        ES_AddLinePoolRef(pool); // each formatter made gives one back
        EsFormatter* made = create();
        EXPECT_EQ(made != nullptr, c.taken) << c.option;
        if (made != nullptr) {
            EXPECT_EQ(made->Destroy(made), 0);
            continue;
        }
        EXPECT_EQ(ES_ReleaseLinePool(pool), 1);
        ASSERT_EQ(EsLogTexts().size(), 2u) << c.option;
        EXPECT_EQ(EsLogTexts()[0], modulePath + "370\n") << c.option;
        EXPECT_EQ(EsLogTexts()[1], modulePath + "185\n") << c.option;
    }
    EXPECT_EQ(plan.created, 3); // no encoder was made for a refused option
}

// Mend: the job and page lists wait for the page's end, so a page that fails (its stage
// refused at the start, or short of rows) leaves nothing in the stream: the job reads as 'A',
// two whole pages numbered 1 and 2, 'B'.
TEST_F(VarnelFormatterTest, PagesThatFailLeaveTheJobReadable)
{
    resources.setNumber(100, sizeLimitNumber, 1);
    plan.streams = {"abc", "de", "", "f", ""};
    build();
    ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    script.workSize = INT32_MAX; // the stage cannot take its work memory
    EXPECT_NE(startPage(PageBlock{}, 0, 40, 3), 0);
    ASSERT_EQ(formatter->EndPlane(formatter, 0), 0);
    script.workSize = 1000;
    page(PageBlock{}, 0);
    ASSERT_EQ(startPage(PageBlock{}, 1, 40, 3), 0);
    rows(2);
    EXPECT_EQ(formatter->EndPage(formatter), -1);
    ASSERT_EQ(formatter->EndPlane(formatter, 0), 0);
    page(PageBlock{}, 1);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);

    const SifParsedJob parsed = SifParseTaggedStream(sink.out);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.commands, "ACQRSDCQRSDB");
    ASSERT_EQ(parsed.pages.size(), 2u);
    for (uint32_t p = 0; p < 2; ++p) {
        const std::string list(parsed.pages[p].attributes.begin(), parsed.pages[p].attributes.end());
        EXPECT_NE(list.find(bytes({0x99, 0xA4}) + little32(p + 1)), std::string::npos) << p;
        EXPECT_EQ(parsed.pages[p].blockSizes, std::vector<uint32_t>{6 + 28 + 20}) << p;
    }
}
