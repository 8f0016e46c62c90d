// Square21 pages end to end: a job through HB_Initialize to HB_Finalize with the Zintar image
// formatter or the OVRA page formatter with encoder 2, a grey and a colour page drawn with
// rectangles, and the printed page read back with the first-generation decoder against the
// rows the Renderer handed the formatter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EdgeSink/Codec/ES_OVRAPageHeader.h"
#include "EdgeSink/ES_Distributor.h"
#include "HBS_Session.h"
#include "Library/Decomposer/EdgeSink/Codec/OvraTestSupport.h"
#include "Library/Decomposer/EdgeSink/Codec/Square21/Sq21TestSupport.h"
#include "Library/Decomposer/EdgeSink/EsTestHost.h"
#include "DistributorLineSpy.h"
#include "SessionFixture.h"

namespace {

using ovratest::Page;
using ovratest::Pixel;

// The rows the Renderer hands the Distributor, as pixels, while a test listens.
struct RowTap {
    // Gates the listener, so rows are collected just between the start and the end of the page
    // under test.
    bool on = false;
    int32_t width = 0;
    // Bytes of one pixel, not of a row.
    int32_t stride = 0;
    Page rows;
};
// Global because the line listener is a plain function that receives nothing but the distributor.
RowTap tap;

// Expands the distributor's current node to a row of pixels and appends it. The height grows by
// one per row and must reach kHeight in the end.
void listenToRow(EsDistributor* d)
{
    if (tap.on && d != nullptr && d->currentNode != nullptr) {
        std::vector<Pixel> line = ovratest::expandNode(d->currentNode, tap.width, tap.stride);
        tap.rows.pixels.insert(tap.rows.pixels.end(), line.begin(), line.end());
        ++tap.rows.height;
    }
}

// What the decoder has to be told about a page. The format must agree with renderA or renderB as
// SetUp writes them, or the printed bytes would be read with the wrong pixel layout.
struct PageKind {
    const char* name;
    uint16_t colourMode; // 1: set A, grey; 2: set B, colour
    EsPixelFormat format;
    int32_t depth;
    int32_t order;
};
const PageKind kGreyPage = {"grey", 1, {0, 1, 0, 0}, 0, 0};
const PageKind kColourPage = {"colour", 2, {2, 4, 1, 0}, 8, 1};

constexpr int32_t kWidth = 320;
// The 48 rows also appear in the `line<48>` log text that the recoding test looks for.
constexpr int32_t kHeight = 48;

class Square21JobTest : public hbtest::JobTest {
protected:
    void SetUp() override
    {
        // The base class runs first, so that the values below are written over its blocks and not
        // the other way round.
        JobTest::SetUp();
        HB_FormatBlock& format = blocks_->format;
        format.renderA = HB_RenderFormat{{0, 1, 0, 0}};
        format.renderB = HB_RenderFormat{{2, 4, 1, 0}};
        const int32_t planeA[6] = {8, 0, 0, 1, 0, 0};
        const int32_t planeB[6] = {8, 0x01000008, 2, 4, 1, 0};
        std::memcpy(format.planeA, planeA, sizeof planeA);
        std::memcpy(format.planeB, planeB, sizeof planeB);
        std::memset(format.filterIds, 0, sizeof format.filterIds);
        format.encoderOption = 0;
    }

    // One page through a whole job; the bytes the job wrote.
    std::string printPage(int32_t formatter, const char* resources, const PageKind& kind)
    {
        HB_FormatBlock& format = blocks_->format;
        // Formatter, encoder and resource path are read from the blocks, so they have to be in
        // place before initialize().
        format.formatterId = formatter;
        format.encoderId = 2;
        hbtest::setPath(blocks_->resource.libraryPath, resources);
        // Several pages are printed to the same path within one test; removing the old output
        // ensures that the bytes returned come from this job.
        std::remove(outputPath_.c_str());
        handle_ = initialize();
        EXPECT_NE(handle_, nullptr);
        if (handle_ == nullptr)
            return {};
        EXPECT_EQ(HB_StartJob(handle_, 0), 0);
        HB_PageDescriptor page{0, kind.colourMode, kWidth, kHeight, 1, float(kWidth), float(kHeight)};
        HB_PageParameter parameter{};
        parameter.size = sizeof parameter;
        // Given as the last pixel index: 319 for a width of 320 and 47 for a height of 48.
        parameter.printableWidthLess1 = kWidth - 1;
        parameter.printableHeightLess1 = kHeight - 1;
        EXPECT_EQ(HB_StartPage(handle_, &page, &blocks_->spool, &parameter), 0);
        tap = RowTap{};
        tap.on = true;
        hbtest::setDistributorLineListener(listenToRow);
        tap.width = kWidth;
        tap.stride = ovratest::pixelBytes(kind.format);
        // Starts with the right width and no rows; listenToRow adds them.
        tap.rows = Page(kWidth, 0);
        EXPECT_EQ(HB_SetColorParameter(handle_, &blocks_->color, nullptr, nullptr), 0);
        EXPECT_EQ(HB_SetDrawMode(handle_, 3), 0);
        draw();
        EXPECT_EQ(HB_ShowPage(handle_), 0);
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        // Tap and listener are switched off once the page has ended, so the global hook does not
        // stay installed for later tests.
        tap.on = false;
        hbtest::setDistributorLineListener(nullptr);
        EXPECT_EQ(HB_EndJob(handle_), 0);
        EXPECT_EQ(HB_Finalize(handle_), 0);
        // The handle is dead after HB_Finalize and must not be used or finalized again. The output
        // is read after that, when the job has ended.
        handle_ = nullptr;
        return hbtest::contents(outputPath_);
    }

    // Rectangles of several colours, some overlapping, and bars one pixel apart.
    void draw()
    {
        // Each rectangle is 70 wide and starts 55 after the one before, so neighbours share 15
        // pixels: the first spans 10 to 80, the second 65 to 135. The last ends at 300, inside the
        // page.
        const uint8_t colours[][3] = {{200, 30, 30}, {20, 160, 40}, {0, 0, 0}, {90, 90, 250}, {240, 240, 10}};
        for (int32_t i = 0; i < 5; ++i) {
            ASSERT_EQ(HB_SetSolidColor(handle_, 3, 4, colours[i]), 0);
            const float x = 10.0f + 55.0f * float(i);
            EXPECT_EQ(HB_DrawRectangle(handle_, x, 4.0f + float(i) * 3.0f, x + 70.0f, 40.0f - float(i), 1), 0);
        }
        // Left and right edges are equal, at 20, 22 and so on up to 42. The bars lie between 42
        // and 46, below the rectangles, whose lowest edge is 40.
        for (int32_t i = 0; i < 12; ++i) {
            ASSERT_EQ(HB_SetSolidColor(handle_, 3, 4, colours[i % 5]), 0);
            const float x = 20.0f + 2.0f * float(i);
            EXPECT_EQ(HB_DrawRectangle(handle_, x, 42.0f, x, 46.0f, 1), 0);
        }
    }

    // The job's bytes decoded as one page of the kind against the rows the formatter got.
    void expectRendered(const std::string& job, int32_t formatter, const PageKind& kind, const std::string& what)
    {
        // A missing row must stop the check here, because the tapped rows are the reference for
        // the decoded page.
        ASSERT_EQ(tap.rows.height, kHeight) << what;
        // The OVRA page formatter puts the 16-byte page header of depth codes 0 and 8 first.
        const size_t header = formatter == 0 ? OVRA_SHORT_HEADER_SIZE : 0;
        if (formatter == 0) {
            ASSERT_GE(job.size(), header) << what;
            EXPECT_EQ(std::memcmp(job.data(), OVRA_SHORT_MAGIC, 4), 0) << what;
        }
        // Strictly greater, so that some code follows the header. It also keeps the iterator
        // arithmetic below within the string.
        ASSERT_GT(job.size(), header) << what;
        std::vector<uint8_t> code(job.begin() + ptrdiff_t(header), job.end());
        ovratest::Host host;
        const Page decoded = ovratest::decodePage(host, code, kind.format, ovratest::typeWord(kind.depth, kind.order),
                                                  kWidth, kHeight);
        sq21test::expectSamePage(decoded, tap.rows, kind.format, kind.depth, what);
        // The page is not flat: a decoder reading nothing would not pass.
        bool varied = false;
        // A single pixel that differs from the first one is enough.
        for (const Pixel& p : tap.rows.pixels)
            varied |= std::memcmp(p.value, tap.rows.pixels[0].value, 4) != 0;
        EXPECT_TRUE(varied) << what;
    }

    // `rfind` with position 0 can match just at the start of a text, so this is a prefix test over
    // the messages logged since the last EsClearLog.
    bool loggedStarting(const std::string& start) const
    {
        for (const std::string& t : EsLogTexts())
            if (t.rfind(start, 0) == 0)
                return true;
        return false;
    }
};

}  // namespace

TEST_F(Square21JobTest, PagesFitInTheLosslessModeUnderOurTables)
{
    for (int32_t formatter : {0x2000, 0})
        for (const PageKind& kind : {kGreyPage, kColourPage}) {
            const std::string what = std::string(kind.name) + " formatter " + std::to_string(formatter);
            // Cleared for each combination; otherwise a message from an earlier page could satisfy
            // the checks of this one.
            EsClearLog();
            const std::string job = printPage(formatter, ZRES_PATH, kind);
            expectRendered(job, formatter, kind, what);
            EXPECT_TRUE(loggedStarting("EdgeSink : Page(1) OK, SQ21-OVRA(0,0,1), ")) << what;
            EXPECT_FALSE(loggedStarting("EdgeSink : Page(1) line<")) << what;
            EXPECT_TRUE(hbtest::entriesOf(tmp_).empty()) << what;
        }
}

TEST_F(Square21JobTest, PagesOverTheirBudgetAreRecodedExactly)
{
    for (int32_t formatter : {0x2000, 0})
        for (const PageKind& kind : {kGreyPage, kColourPage}) {
            const std::string what = std::string(kind.name) + " formatter " + std::to_string(formatter);
            EsClearLog();
            // Differs from the test above in its resource library. With it the first coding is
            // logged as Fail and a FullRaster coding of the 48 lines follows as OK; both messages
            // must appear, and the decoded page must still match the tapped rows.
            const std::string job = printPage(formatter, ZRES_SQ21_STRICT_PATH, kind);
            expectRendered(job, formatter, kind, what);
            EXPECT_TRUE(loggedStarting("EdgeSink : Page(1) Fail, SQ21-OVRA(0,0,1), ")) << what;
            EXPECT_TRUE(loggedStarting("EdgeSink : Page(1) line<48> OK, SQ21-FullRaster(0,0,1), ")) << what;
            EXPECT_TRUE(hbtest::entriesOf(tmp_).empty()) << what;
        }
}
