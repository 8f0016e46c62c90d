// The OVRA-Sep formatter: a CMYK page as a 36-byte header and four separately coded
// separations, each as long as the header says; a page whose encoder fails leaves nothing.
#include <gtest/gtest.h>

#include <string>

#include "Library/Decomposer/EdgeSink/Codec/OvraPages.h"
#include "EdgeSink/Formatter/ES_EdgeSinkOVRASep.h"
#include "Library/Decomposer/EdgeSink/EsTestChain.h"

using namespace ovratest;

namespace {

const std::string sepPath = "Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkOVRASep";
constexpr EsPixelFormat cmykFormat = {4, 4, 0, 0};
constexpr int32_t width = 40;
constexpr int32_t height = 10;

EdgeSinkSpec sepSpec(int32_t depthCode)
{
    EdgeSinkSpec spec{};
    spec.formatterId = 0x6000;
    spec.encoderId = 1;
    esSetPlane(spec.planeA, 8, depthCode, cmykFormat);
    esSetPlane(spec.planeB, 8, depthCode, cmykFormat);
    return spec;
}

uint32_t word(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

class OvraSepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const EsComponentSpec spec = {1, 0, 4, 0, 32, 3, 1, 1};
        pool = ES_CreateLinePool(host.context(), width, height, 4, &spec);
        ASSERT_NE(pool, nullptr);
        EdgeSinkSpec sep = sepSpec(0);
        formatter = ES_CreateOVRASepFormatter(&sep, ES_AddLinePoolRef(pool), 0, EsTestSinkWrite, 600, 600,
                                              host.context());
        ASSERT_NE(formatter, nullptr);
        ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
        ASSERT_EQ(formatter->StartPlane(formatter, 0, nullptr), 0);
    }
    void TearDown() override
    {
        if (formatter != nullptr) {
            EXPECT_EQ(formatter->Destroy(formatter), 0);
        }
        EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
    }

    // Starts a page and hands it rows of page, the first `rows` of them.
    void sendRows(const Page& page, int32_t rows)
    {
        const EsSpoolDescriptors none = {-1, -1};
        const EsSpoolDescriptors printer = {int64_t(sink.target()), -1};
        ASSERT_EQ(formatter->StartPage(formatter, nullptr, 0, width, height, &cmykFormat, &none, &printer, nullptr),
                  0);
        for (int32_t y = 0; y < rows; ++y) {
            EsLineNode* node = formatter->GetLineNode(formatter);
            ASSERT_NE(node, nullptr);
            fillNode(node, page, y, 4, Shape::AsMarked);
            ASSERT_EQ(formatter->WriteLine(formatter, node), 0);
        }
    }

    EsTestHost host;
    EsTestSink sink;
    EsLinePool* pool = nullptr;
    EsFormatter* formatter = nullptr;
};

}

TEST_F(OvraSepTest, TheHeaderCarriesTheMediaCodeAndTheLengthOfEachSeparation)
{
    Page page = PageMaker(11, false).make(width, height, Content::Mixed);
    sendRows(page, height);
    ASSERT_EQ(formatter->EndPage(formatter), 0);
    std::string out = sink.received();
    ASSERT_GT(out.size(), 36u);
    // A 40 x 10 page is no paper (code 6); then width, height, 1, and 3 for depth code 0.
    EXPECT_EQ(word(out, 0), 6u);
    EXPECT_EQ(word(out, 4), uint32_t(width));
    EXPECT_EQ(word(out, 8), uint32_t(height));
    EXPECT_EQ(word(out, 12), 1u);
    EXPECT_EQ(word(out, 16), 3u);
    uint32_t total = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t size = word(out, 20 + 4 * i);
        EXPECT_GT(size, 0u) << i;
        EXPECT_EQ(size % 4, 0u) << i; // every separation ends on a multiple of four bytes
        total += size;
    }
    EXPECT_EQ(out.size(), 36 + total);
    EXPECT_EQ(host.fileCount(), 0);
}

// A failed page's separations were going to temporary files; they go at once, unsent, instead
// of holding four of the nineteen file slots until the next page.
TEST_F(OvraSepTest, APageTheEncoderCannotEndLeavesNoFilesAndSendsNothing)
{
    Page page = PageMaker(5, false).make(width, height, Content::Text);
    for (int attempt = 0; attempt < 6; ++attempt) {
        sendRows(page, height - 3);
        EXPECT_EQ(host.fileCount(), 4);
        EXPECT_EQ(formatter->EndPage(formatter), -1);
        EXPECT_EQ(host.fileCount(), 0) << attempt;
        EXPECT_TRUE(sink.received().empty());
    }
    sendRows(page, height);
    ASSERT_EQ(formatter->EndPage(formatter), 0);
    EXPECT_EQ(sink.received().size(), 36 + size_t(word(sink.received(), 20)) + word(sink.received(), 24) +
                                          word(sink.received(), 28) + word(sink.received(), 32));
}

// The header goes straight to the printer ahead of the separations; when it is refused the
// page fails and its separations are dropped rather than sent without it.
TEST_F(OvraSepTest, ARefusedHeaderFailsThePageAndDropsItsSeparations)
{
    Page page = PageMaker(9, false).make(width, height, Content::Image);
    sendRows(page, height);
    sink.hostRefuses = true;
    sink.refusalError = 5; // not an invalid handle: no spooler fallback
    EXPECT_EQ(formatter->EndPage(formatter), -1);
    EXPECT_EQ(host.fileCount(), 0);
    sink.hostRefuses = false;
    EXPECT_TRUE(sink.received().empty());
}

TEST_F(OvraSepTest, SpecChecksNameTheFirstFieldThatIsWrong)
{
    struct Case {
        const char* what;
        void (*spoil)(EdgeSinkSpec& spec);
        int32_t line;
    };
    const Case cases[] = {
        {"Null encoder", [](EdgeSinkSpec& s) { s.encoderId = 0; }, 276},
        {"set 2 of one bit", [](EdgeSinkSpec& s) { s.planeB[0] = 1; }, 281},
        {"set 2 depth 8", [](EdgeSinkSpec& s) { s.planeB[1] = 8; }, 285},
        {"set 2 in RGB", [](EdgeSinkSpec& s) { s.planeB[2] = 2; }, 289},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdgeSinkSpec spec = sepSpec(2);
        c.spoil(spec);
        EXPECT_EQ(ES_CheckOVRASepFormatterSpec(&spec, host.context()), 0);
        EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at " + sepPath + ", 144\n");
        EXPECT_EQ(ES_CreateOVRASepFormatter(&spec, pool, 0, EsTestSinkWrite, 600, 600, host.context()), nullptr);
    }
    EdgeSinkSpec spec = sepSpec(2);
    EXPECT_EQ(ES_CheckOVRASepFormatterSpec(&spec, host.context()), 1);
}
