// Call sequences a careless or hostile host can send: arguments the interface does not check
// must give defined results, and a page that cannot be printed must leave a readable job and
// say so.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../EdgeSink/SifTestTaggedStream.h"
#include "HBS_Session.h"
#include "ImagerFixture.h"
#include "Renderer/CST_ColorBlock.h"

namespace {

using imgtest::ImagerTest;

// The job's stream as the spool library wrote it.
SifParsedJob parseOutput(const std::string& path)
{
    return SifParseTaggedStream(hbtest::contents(path));
}

class HostileCallTest : public ImagerTest {
public:
    void drawUnder(int32_t threeOperand, int32_t code, float y)
    {
        IMG_PageManagerInterface* p = pmi();
        ASSERT_EQ(p->setRop(p, threeOperand, code), 0);
        ASSERT_EQ(p->startDrawing(p, IMG_DRAW_GRAPHICS), 0);
        const int32_t row = int32_t(y);
        IMG_FillRect rect{row, row + 3, 10, 60};
        IMG_FillSpan span{row + 1, 100, 180};
        IMG_FillTrapezoid trapezoid{row, row + 3, 200, 260, -3, 4};
        EXPECT_EQ(p->fillRect(p, &rect, 0, 0), 0);
        EXPECT_EQ(p->fillSpan(p, &span), 0);
        EXPECT_EQ(p->fillTrapezoid(p, &trapezoid), 0);
        ASSERT_EQ(p->endDrawing(p), 0);
    }
};

}  // namespace

// Only the low 16 bits of a code count; INT32_MIN minus one used to overflow.
TEST_F(HostileCallTest, EveryRopCodeGivesItsSixteenBitWord)
{
    ASSERT_EQ(startPage(), 0);
    struct Case {
        int32_t mode;  // 1 two operands, 2 three
        int32_t code;
        int32_t word;
    };
    const Case cases[] = {
        {1, INT32_MIN, 0xFFFF},          // 0x80000000 - 1 keeps its low 16 bits
        {1, 1, 0},
        {1, 13, 12},                     // the plain copy
        {1, 0, 0xFFFF},
        {1, INT32_MAX, 0xFFFE},
        {2, INT32_MIN, 0x10000},
        {2, 0xCC, 0x100CC},
        {2, -1, 0x1FFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(HB_SetRopMode(handle_, c.mode, c.code), 0);
        EXPECT_EQ(pmi()->ropWord, c.word);
    }
}

// Every word the masking can produce reaches the display list and the Renderer: the pages are
// rendered or refused whole, and the stream stays readable either way.
TEST_F(HostileCallTest, EveryRopWordIsDrawnAndRenderedWithoutFault)
{
    constexpr int32_t kWordsPerPage = 4096;
    int32_t shown = 0;
    int32_t pages = 0;
    ASSERT_EQ(HB_StartJob(handle_, 0), 0);
    for (int32_t threeOperand = 0; threeOperand <= 1; ++threeOperand) {
        for (int32_t first = 0; first < 0x10000; first += kWordsPerPage) {
            ASSERT_EQ(startPage(), 0);
            for (int32_t code = first; code < first + kWordsPerPage; ++code)
                drawUnder(threeOperand, code, float((code - first) % 190) * 4);
            const int32_t rc = HB_ShowPage(handle_);
            EXPECT_EQ(HB_EndPage(handle_, 0), rc) << "a page that did not render must not end as printed";
            shown += rc == 0;
            ++pages;
        }
    }
    ASSERT_EQ(HB_EndJob(handle_), 0);
    HB_Finalize(handle_);
    handle_ = nullptr;
    const SifParsedJob job = parseOutput(outputPath_);
    EXPECT_EQ(job.error, "");
    EXPECT_EQ(job.pages.size(), size_t(shown));
    EXPECT_EQ(shown, pages) << "every word renders";
}

// A screen number whose table number would pass 32 bits, or a negative one, names no screen:
// the chain is refused while it is built and the job never starts.
TEST_F(HostileCallTest, AScreenNumberThatCannotNameATableFailsInitializeCleanly)
{
    HB_Finalize(handle_);
    handle_ = nullptr;
    for (int32_t number : {INT32_MAX, INT32_MAX - 2999, -1, INT32_MIN}) {
        SCOPED_TRACE(number);
        blocks_->format.filterParams[0] = number;
        const int descriptors = hbtest::openDescriptors();
        EXPECT_EQ(initialize(), nullptr);
        EXPECT_EQ(hbtest::openDescriptors(), descriptors);
        EXPECT_TRUE(hbtest::entriesOf(tmp_).empty());
        EXPECT_FALSE(hbtest::isLoaded(ZRES_PATH));
        EXPECT_FALSE(hbtest::isLoaded(ZSPOOL_PATH));
    }
    // The highest number that still names a table is taken (the page start finds no screen).
    blocks_->format.filterParams[0] = INT32_MAX - 3000;
    handle_ = initialize();
    EXPECT_NE(handle_, nullptr);
}

// A colour block naming a gray curve the host lacks is refused where it is handed over.
TEST_F(HostileCallTest, AColourBlockNamingAMissingGrayCurveIsRefusedAndChangesNothing)
{
    ASSERT_EQ(startPage(), 0);
    HB_ColorBlock block = blocks_->color;
    block.tables[0].grayCurveIndex = 7;  // table 4507: the resource library has 4500 and 4501
    const HB_ColorBlock before = *reinterpret_cast<HB_ColorBlock*>(session()->colorConverter);
    const int32_t kind = session()->pageColorKind;
    EXPECT_EQ(HB_SetColorParameter(handle_, &block, nullptr, nullptr), -1);
    EXPECT_EQ(std::memcmp(&before, session()->colorConverter, sizeof before), 0);
    EXPECT_EQ(session()->pageColorKind, kind);

    block.tables[0].grayCurveIndex = 1;
    EXPECT_EQ(HB_SetColorParameter(handle_, &block, nullptr, nullptr), 0);

    HB_Finalize(handle_);
    handle_ = nullptr;
    blocks_->color.tables[2].grayCurveIndex = 9;
    EXPECT_EQ(initialize(), nullptr);
    EXPECT_FALSE(hbtest::isLoaded(ZRES_PATH));
}

// A page that fails to render after the formatter started it: the page is dropped whole, its
// end reports the failure, and the pages around it and the job's end stay readable.
TEST_F(HostileCallTest, APageThatFailsToRenderIsDroppedAndItsEndFails)
{
    ASSERT_EQ(HB_StartJob(handle_, 0), 0);
    auto page = [&](bool fails) {
        EXPECT_EQ(startPage(), 0);
        EXPECT_EQ(HB_SetDrawMode(handle_, 2), 0);
        EXPECT_EQ(HB_DrawRectangle(handle_, 10, 10, 500, 400, 1), 0);
        // The table goes missing after the block was taken, as if the host lost it.
        reinterpret_cast<HB_ColorBlock*>(session()->colorConverter)->tables[0].grayCurveIndex = fails ? 7 : 0;
        const int32_t shown = HB_ShowPage(handle_);
        const int32_t ended = HB_EndPage(handle_, 0);
        EXPECT_EQ(shown, fails ? -1 : 0);
        EXPECT_EQ(ended, fails ? -1 : 0);
    };
    page(true);
    page(false);
    page(true);
    page(false);
    EXPECT_EQ(HB_EndJob(handle_), 0);
    HB_Finalize(handle_);
    handle_ = nullptr;
    const SifParsedJob job = parseOutput(outputPath_);
    EXPECT_EQ(job.error, "");
    EXPECT_EQ(job.commands.front(), 'A') << "the job list comes with the first page sent";
    EXPECT_EQ(job.commands.back(), 'B');
    EXPECT_EQ(job.pages.size(), 2u);
}
