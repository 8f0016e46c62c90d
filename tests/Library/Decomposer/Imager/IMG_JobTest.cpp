// The Imager job: creation checks and what a refused job leaves behind, the job-wide settings,
// page framing through the command processor, clip save levels and the end of the job.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "EdgeSink2/ES_EdgeSink2Mgr.h"
#include "HBS_Session.h"
#include "IMG_Imager.h"
#include "IMG_Page.h"
#include "ImagerFixture.h"
#include "PageManager/PM_DisplayList.h"

using imgtest::ImagerTest;
using imgtest::Reports;
using imgtest::requireText;
using imgtest::ScriptFilter;
using imgtest::withoutLine;

namespace {

// Carries the arguments that the creation checks look at, so a case can copy a good set and change
// only the field it is about. The resolutions come in X and Y pairs because each axis can be wrong
// alone.
struct CreateArgs {
    void* dlAddress;
    uint32_t dlSize;
    void* rbAddress;
    uint32_t rbSize;
    uint16_t outputX, outputY, inputX, inputY, imageX, imageY;
    void* edgeSinkSet;
    CstColorConverter* converter;
};

IMG_Job* create(const CreateArgs& a)
{
    return IMG_CreateJob(a.dlAddress, a.dlSize, a.rbAddress, a.rbSize, a.outputX, a.outputY, a.inputX, a.inputY,
                         a.imageX, a.imageY, 1000, 1000, "", a.edgeSinkSet, a.converter);
}

}  // namespace

TEST(ImagerJobCreateTest, TheFirstFailingCheckIsReportedAndNoJobIsMade)
{
    alignas(16) static uint8_t list[4096];
    // Both buffers only have to be non-null and large enough. The 4096 bytes must stay above
    // sizeof(IMG_Job), or the rows meant for later checks would stop at the size check.
    alignas(16) static uint8_t render[4096];
    int sink = 0;
    // Only the pointer being non-null counts here. No call in this test gets as far as a job that
    // could use the converter.
    auto* converter = reinterpret_cast<CstColorConverter*>(&sink);
    const CreateArgs good{list, sizeof list, render, sizeof render, 600, 600, 600, 600, 600, 600, &sink, converter};
    struct Case {
        const char* check;
        // A lambda without captures converts to a plain function pointer, which keeps the table a
        // simple constant array.
        void (*spoil)(CreateArgs&);
    };
    // A row must still pass the checks that come before its own. Setting imageX and imageY both to
    // 601 keeps them equal, so the failure is 601 > 600 on X; outputY = 599 leaves X passing at
    // 600 <= 600 and fails only on Y.
    const Case cases[] = {
        {"dlAddress1 != 0", [](CreateArgs& a) { a.dlAddress = nullptr; }},
        {"dlSize1 > sizeof(IMG_Job)", [](CreateArgs& a) { a.dlSize = sizeof(IMG_Job); }},
        {"dlSize1 > sizeof(IMG_Job)",  // only the first failure is reported
         [](CreateArgs& a) {
             a.dlSize = 0;
             a.rbAddress = nullptr;
         }},
        {"rbAddress != 0", [](CreateArgs& a) { a.rbAddress = nullptr; }},
        {"rbSize > 0", [](CreateArgs& a) { a.rbSize = 0; }},
        {"inputResolutionX == inputResolutionY", [](CreateArgs& a) { a.inputX = 300; }},
        {"imageResolutionX == imageResolutionY", [](CreateArgs& a) { a.imageY = 300; }},
        {"imageResolutionX <= outputResolutionX", [](CreateArgs& a) { a.imageX = a.imageY = 601; }},
        {"imageResolutionY <= outputResolutionY", [](CreateArgs& a) { a.outputY = 599; }},
        {"edgeSinkSet != IMG_NULL", [](CreateArgs& a) { a.edgeSinkSet = nullptr; }},
        {"cstParameter != IMG_NULL", [](CreateArgs& a) { a.converter = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        // A new collector for each row, so the count of one below belongs to that row alone.
        Reports reports;
        CreateArgs args = good;
        c.spoil(args);
        EXPECT_EQ(create(args), nullptr);
        ASSERT_EQ(reports.all().size(), 1u);
        // The line number is cut off before comparing, so the expected text does not depend on
        // where the check stands in its source file.
        EXPECT_EQ(withoutLine(reports.all()[0]), requireText(c.check));
    }
    // The whole text once, with the line the check stands on.
    Reports reports;
    CreateArgs args = good;
    // The boundary value: the check is a strict greater-than, so a list of exactly sizeof(IMG_Job)
    // bytes is refused because nothing would remain for the heap behind the job.
    args.dlSize = sizeof(IMG_Job);
    EXPECT_EQ(create(args), nullptr);
    ASSERT_EQ(reports.all().size(), 1u);
    const std::string& text = reports.all()[0];
    const std::string head = requireText("dlSize1 > sizeof(IMG_Job)") + " line = ";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    // stoi reads the digits after the head and stops at the closing newline, so this proves a
    // positive line number without fixing its value.
    EXPECT_GT(std::stoi(text.substr(head.size())), 0);
    EXPECT_EQ(text.back(), '\n');
}

// Checks the layout of the list arena: the IMG_Job lies at its very start, the list heap begins
// directly behind it, and the memory manager is the first thing in that heap.
TEST_F(ImagerTest, InitializeBuildsTheJobAndItsPartsInTheListArena)
{
    ASSERT_EQ(static_cast<void*>(job_), handle_->listArena);
    const IMG_JobContext& c = job_->context;
    EXPECT_EQ(c.job, job_);
    EXPECT_EQ(job_->listHeapStart, static_cast<uint8_t*>(handle_->listArena) + sizeof(IMG_Job));
    EXPECT_EQ(static_cast<void*>(c.memoryManager), job_->listHeapStart);
    EXPECT_NE(c.renderer, nullptr);
    EXPECT_NE(c.pageManager, nullptr);
    EXPECT_NE(c.fontEngine, nullptr);
    EXPECT_EQ(c.logFile, nullptr);
    // A null processor is how the job shows that no page is in progress; the smoothing, clip and
    // page start checks all test this field.
    EXPECT_EQ(c.processor, nullptr);
    EXPECT_EQ(c.edgeSinkSet, session()->edgeSinkManager->distributor);
    // The interface and its pattern come from the list heap, inside the arena.
    auto* arena = static_cast<uint8_t*>(handle_->listArena);
    auto* interface = reinterpret_cast<uint8_t*>(c.pmInterface);
    ASSERT_NE(c.pmInterface, nullptr);
    EXPECT_TRUE(interface > arena && interface < arena + blocks_->init.listArenaSize);
    EXPECT_EQ(c.pmInterface->context, &job_->context);
    EXPECT_EQ(c.pmInterface->ropWord, PM_ROP_COPY);
    EXPECT_EQ(c.pmInterface->solid, 1);
    EXPECT_EQ(job_->outputResolutionX, 600);
    EXPECT_EQ(job_->maxPageWidth, 5120);
    EXPECT_EQ(job_->maxPageHeight, 7100);
    EXPECT_EQ(job_->pageCount, 0);
    EXPECT_EQ(job_->patternResolution, 0);
    // The OR of the four flags is zero only if each of them is zero.
    EXPECT_EQ(job_->smoothReduce | job_->smoothEnlarge | job_->maskSmoothReduce | job_->maskSmoothEnlarge, 0);
}

// Runs the refusals through the whole initialization instead of IMG_CreateJob alone, so files and
// libraries acquired on the way have to be given back as well.
TEST_F(ImagerTest, AJobRefusedInsideInitializeLeavesNoFileOpenAndNoLibraryLoaded)
{
    struct Case {
        const char* what;
        uint16_t inputX, inputY, imageX, imageY, outputX, outputY;
        uint32_t listArena;
    };
    const Case cases[] = {
        {"input resolutions 300 and 600", 300, 600, 600, 600, 600, 600, 0x200000},
        {"image resolution above the output", 600, 600, 1200, 1200, 600, 600, 0x200000},
        {"image resolution above the output's y", 600, 600, 600, 600, 600, 300, 0x200000},
        // Past the checks: the memory manager and the Renderer are made, the PageManager
        // finds no room and what was made is taken down again.
        {"no room for the PageManager", 600, 600, 600, 600, 600, 600, HB_MIN_LIST_ARENA},
    };
    // The fixture's own job has to go first, since the libraries it has loaded would make the
    // isLoaded checks below fail.
    HB_Finalize(handle_);
    handle_ = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The init block is shared by all rows, so each row writes every value that any row
        // varies; otherwise a bad resolution would carry over into the next case.
        HB_InitBlock& init = blocks_->init;
        init.inputResolutionX = c.inputX;
        init.inputResolutionY = c.inputY;
        init.imageResolutionX = c.imageX;
        init.imageResolutionY = c.imageY;
        init.outputResolutionX = c.outputX;
        init.outputResolutionY = c.outputY;
        init.listArenaSize = c.listArena;
        int descriptors = hbtest::openDescriptors();
        Reports reports;
        EXPECT_EQ(initialize(), nullptr);
        // Only texts that begin with REQUIRE( are counted. The row with the smallest arena passes
        // the argument checks and fails later, so it must add none, while the other rows must add
        // exactly one.
        size_t checks = 0;
        for (const std::string& text : reports.all())
            checks += text.rfind("REQUIRE(", 0) == 0;
        EXPECT_EQ(checks, c.listArena == HB_MIN_LIST_ARENA ? 0u : 1u);
        EXPECT_EQ(hbtest::openDescriptors(), descriptors);
        EXPECT_TRUE(hbtest::entriesOf(tmp_).empty());
        EXPECT_FALSE(hbtest::isLoaded(ZRES_PATH));
        EXPECT_FALSE(hbtest::isLoaded(ZSPOOL_PATH));
    }
}

TEST_F(ImagerTest, ReportsGoNowhereAndNoLogFileIsMade)
{
    // Without a hook a failed check is formatted for the job's log, which never opens.
    EXPECT_EQ(IMG_EndPage(job_), -1);
    EXPECT_EQ(job_->context.logFile, nullptr);
    // access gives -1 for a file that is not there. The working directory and the test's temporary
    // directory are both looked at, as a relative log name could end up in either.
    EXPECT_EQ(access("IMG_LOG.txt", F_OK), -1);
    EXPECT_EQ(access((tmp_ + "IMG_LOG.txt").c_str(), F_OK), -1);
}

// The low nibble of the parameter goes to reducing and the next one to enlarging, and the upper
// byte is ignored: 0x1234 gives 4 and 0x30. Mode 1 turns on reducing, mode 2 enlarging, mode 0
// neither, and mode 3, taken for masks only, both.
TEST_F(ImagerTest, SmoothingModesSplitIntoFlagsAndParameterNibbles)
{
    struct Case {
        bool mask;
        uint16_t mode, parameter;
        int32_t result;
        uint8_t reduce;
        int32_t reduceParam;
        uint8_t enlarge;
        int32_t enlargeParam;
    };
    // The order of the rows matters, because the settings stay on the job between calls: a refused
    // row expects the values that the accepted row before it left behind.
    const Case cases[] = {
        {false, 2, 0x1234, 0, 0, 4, 1, 0x30},  // the high nibble is kept unshifted
        {false, 1, 0xFFFF, 0, 1, 15, 0, 0xF0},
        {false, 0, 0x00A5, 0, 0, 5, 0, 0xA0},
        {false, 3, 0x1234, -1, 0, 5, 0, 0xA0},  // refused: the settings of the row before stay
        {true, 3, 0x0057, 0, 1, 7, 1, 0x50},
        {true, 4, 0x0000, -1, 1, 7, 1, 0x50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mask ? "mask " : "raster ") << c.mode << " " << c.parameter);
        Reports reports;
        if (c.mask) {
            EXPECT_EQ(IMG_SetMaskSmoothingMode(job_, c.mode, c.parameter), c.result);
            EXPECT_EQ(job_->maskSmoothReduce, c.reduce);
            EXPECT_EQ(job_->maskSmoothReduceParam, c.reduceParam);
            EXPECT_EQ(job_->maskSmoothEnlarge, c.enlarge);
            EXPECT_EQ(job_->maskSmoothEnlargeParam, c.enlargeParam);
        } else {
            EXPECT_EQ(HB_SetRasterSmoothingMode(handle_, c.mode, c.parameter), c.result);
            EXPECT_EQ(job_->smoothReduce, c.reduce);
            EXPECT_EQ(job_->smoothReduceParam, c.reduceParam);
            EXPECT_EQ(job_->smoothEnlarge, c.enlarge);
            EXPECT_EQ(job_->smoothEnlargeParam, c.enlargeParam);
        }
        if (c.result != 0) {
            ASSERT_EQ(reports.all().size(), 1u);
            EXPECT_EQ(withoutLine(reports.all()[0]),
                      requireText(c.mask ? "mode == 0 || mode == 1 || mode == 2 || mode == 3"
                                         : "mode == 0 || mode == 1 || mode == 2"));
        }
    }
}

// The same call is refused during the page and accepted after it, which shows that the page in
// progress is the only obstacle.
TEST_F(ImagerTest, SmoothingIsRefusedWhileAPageIsInProgress)
{
    ASSERT_EQ(startPage(), 0);
    Reports reports;
    EXPECT_EQ(HB_SetRasterSmoothingMode(handle_, 1, 3), -1);
    EXPECT_EQ(IMG_SetMaskSmoothingMode(job_, 1, 3), -1);
    EXPECT_EQ(job_->smoothReduce | job_->maskSmoothReduce, 0);
    ASSERT_EQ(reports.all().size(), 2u);
    EXPECT_EQ(withoutLine(reports.all()[0]), requireText("job->processor == IMG_NULL"));
    // Pattern resolution is taken at any time, its low 16 bits.
    EXPECT_EQ(HB_SetPatternResolution(handle_, 300), 0);
    EXPECT_EQ(job_->patternResolution, 300);
    ASSERT_EQ(HB_EndPage(handle_, 0), 0);
    EXPECT_EQ(HB_SetRasterSmoothingMode(handle_, 1, 3), 0);
    EXPECT_EQ(job_->smoothReduce, 1);
}

TEST_F(ImagerTest, ThirtyOneClipSavesNestAndTheThirtySecondIsRefused)
{
    Reports reports;
    EXPECT_EQ(IMG_SaveClip(job_), -1);  // no page
    EXPECT_EQ(withoutLine(reports.all().back()), requireText("job->processor != IMG_NULL"));
    ASSERT_EQ(startPage(), 0);
    for (int i = 1; i <= 31; ++i) {
        ASSERT_EQ(IMG_SaveClip(job_), 0) << i;
        EXPECT_EQ(job_->currentSaveLevel, i);
    }
    // Drops the report of the call made without a page, so that the count below covers only the
    // refused save.
    reports.clear();
    EXPECT_EQ(IMG_SaveClip(job_), -1);
    EXPECT_EQ(job_->currentSaveLevel, 31);
    ASSERT_EQ(reports.all().size(), 1u);
    // Save 31 passed with 30 + 1 and this one fails with 31 + 1, so the highest level is 31. The
    // level is checked before it is changed and therefore still reads 31 after the refusal.
    EXPECT_EQ(withoutLine(reports.all()[0]), requireText("job->currentSaveLevel + 1 <= IMG_MAX_SAVE_LEVEL"));
    for (int i = 30; i >= 0; --i) {
        ASSERT_EQ(IMG_RestoreClip(job_), 0) << i;
        EXPECT_EQ(job_->currentSaveLevel, i);
    }
    reports.clear();
    EXPECT_EQ(IMG_RestoreClip(job_), -1);
    EXPECT_EQ(job_->currentSaveLevel, 0);
    ASSERT_EQ(reports.all().size(), 1u);
    EXPECT_EQ(withoutLine(reports.all()[0]), requireText("job->currentSaveLevel - 1 >= 0"));
}

// A refused start must touch neither the processor, the page count nor the page manager interface,
// because the running page goes on using them.
TEST_F(ImagerTest, ASecondPageStartIsRefusedAndLeavesTheFirstPageIntact)
{
    ASSERT_EQ(startPage(), 0);
    IMG_CommandProcessor* first = processor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(job_->pageCount, 1);
    Reports reports;
    // The refused page has its own size and other values than the first, so that anything copied
    // before the check would show up in the comparisons below.
    const HB_PageDescriptor other{0, 1, 300, 200, 2, 300, 200};
    const HB_PmParameter pm{{2, 0, 0, 0}};
    EXPECT_EQ(IMG_StartPage(job_, &other, nullptr, &pm), -1);
    ASSERT_EQ(reports.all().size(), 1u);
    EXPECT_EQ(withoutLine(reports.all()[0]), requireText("job->processor == IMG_NULL"));
    EXPECT_EQ(processor(), first);
    EXPECT_EQ(job_->pageCount, 1);
    EXPECT_EQ(pmi()->pageWidth, kWidth);
    EXPECT_EQ(pmi()->orientation, 1);
    // The first page still shows at its own size.
    ASSERT_EQ(HB_ShowPage(handle_), 0);
    ASSERT_NE(SpyLog_Get().renderPage, nullptr);
    EXPECT_EQ(SpyLog_Get().renderPage->width, kWidth);
    EXPECT_EQ(SpyLog_Get().renderPage->height, kHeight);
    EXPECT_EQ(HB_EndPage(handle_, 0), 0);
}

// The kinds 0 and 3 lie just outside the accepted range on either side. Unlike the other refusals,
// this one gives -1 without a report, so a caller has only the return value to go by.
TEST_F(ImagerTest, AColourKindOtherThanOneOrTwoIsRefusedSilently)
{
    Reports reports;
    const HB_PmParameter pm{{2, 0, 0, 0}};
    for (uint16_t kind : {0, 3}) {
        const HB_PageDescriptor page{0, kind, 300, 200, 1, 300, 200};
        EXPECT_EQ(IMG_StartPage(job_, &page, nullptr, &pm), -1);
    }
    EXPECT_TRUE(reports.all().empty());
    EXPECT_EQ(processor(), nullptr);
    EXPECT_EQ(job_->pageCount, 0);
}

TEST_F(ImagerTest, EndPageClearsTheProcessorEvenWhenTheChainFails)
{
    ASSERT_EQ(startPage(), 0);
    ScriptFilter script;
    imgtest::installScript(script, processor());
    // Set only after the page has started, so the failure comes from ending the page. The count of
    // one endPages call then shows that the chain was really reached.
    script.result = -1;
    Reports reports;
    EXPECT_EQ(HB_EndPage(handle_, 0), -1);
    EXPECT_EQ(script.endPages, 1);
    EXPECT_EQ(processor(), nullptr);
    ASSERT_EQ(reports.all().size(), 1u);
    EXPECT_EQ(withoutLine(reports.all()[0]), requireText("ret1 == 0"));
    // Starting a page needs a null processor, so this succeeds only because the failed end has
    // cleared it.
    EXPECT_EQ(startPage(), 0);
    EXPECT_NE(processor(), nullptr);
    EXPECT_EQ(HB_EndPage(handle_, 0), 0);
}

TEST_F(ImagerTest, ShowPageFinishesTheChainThenRendersTheDisplayList)
{
    ASSERT_EQ(startPage(), 0);
    ScriptFilter script;
    imgtest::installScript(script, processor());
    // The page goes to the job's output, in the rows of the session's chain: four-byte B-G-R
    // pixels, the filler last.
    const HB_OutputLocation location{hbtest::pathHandle(outputPath_), -1};
    const HB_RenderParameter format{{2, 4, 2, 1, 0, 0, 0, 0, 0}};
    {
        // The null arguments must be refused before anything happens: the script has seen no
        // showPages call and the Renderer has been given no page.
        Reports reports;
        EXPECT_EQ(IMG_ShowPage(job_, nullptr, &format), -1);
        EXPECT_EQ(IMG_ShowPage(job_, &location, nullptr), -1);
        ASSERT_EQ(reports.all().size(), 2u);
        EXPECT_EQ(withoutLine(reports.all()[0]), requireText("location != IMG_NULL"));
        EXPECT_EQ(withoutLine(reports.all()[1]), requireText("rndParameter != IMG_NULL"));
        EXPECT_EQ(script.showPages, 0);
        EXPECT_EQ(SpyLog_Get().renderPage, nullptr);
    }
    // Clears the calls recorded so far, so that the single call expected below is the one made by
    // this IMG_ShowPage.
    SpyLog_Reset();
    ASSERT_EQ(IMG_ShowPage(job_, &location, &format), 0);
    EXPECT_EQ(script.showPages, 1);
    const SpyLog& log = SpyLog_Get();
    ASSERT_EQ(log.callCount, 1);
    EXPECT_EQ(log.calls[0], SpyCall::RenderPage);
    ASSERT_NE(log.renderPage, nullptr);
    EXPECT_EQ(log.renderPage->width, kWidth);
    EXPECT_EQ(log.renderPage->height, kHeight);
    EXPECT_EQ(log.renderEdgeSinkSet, job_->context.edgeSinkSet);
    EXPECT_EQ(log.renderLocation.handle, hbtest::pathHandle(outputPath_));
    EXPECT_EQ(std::memcmp(&log.renderFormat, &format, sizeof format), 0);

    // A chain or Renderer failure fails the call; the page stays in progress.
    Reports reports;
    // The Renderer's failure value 1 reaches the caller as -1. The script is made to fail only
    // after that, so the first report belongs to the Renderer alone.
    SpyLog_Get().renderPageResult = 1;
    EXPECT_EQ(IMG_ShowPage(job_, &location, &format), -1);
    script.result = -1;
    EXPECT_EQ(IMG_ShowPage(job_, &location, &format), -1);
    ASSERT_EQ(reports.all().size(), 2u);
    EXPECT_EQ(withoutLine(reports.all()[0]), requireText("ret == 0"));
    EXPECT_NE(processor(), nullptr);
}

TEST_F(ImagerTest, FiltersNumberPagesFromOneAsTheJobCountsThem)
{
    for (int32_t page = 1; page <= 3; ++page) {
        ASSERT_EQ(startPage(), 0);
        EXPECT_EQ(processor()->head->pageNumber, page);
        EXPECT_EQ(job_->pageCount, page);
        // Every page starts in stroke mode with the plain copy, whatever the last one ended with.
        EXPECT_EQ(processor()->drawMode, IMG_DRAW_MODE_STROKE);
        EXPECT_TRUE(IMG_CommandProcessor_IsCopyRop(processor()));
        ScriptFilter script;
        imgtest::installScript(script, processor());
        // Leaves the page in fill mode with another raster operation on purpose. If this state
        // outlived the page, the checks at the top of the next round would fail.
        ASSERT_EQ(IMG_CommandProcessor_SetDrawMode(processor(), IMG_DRAW_MODE_FILL), 0);
        ASSERT_EQ(IMG_CommandProcessor_SetRopMode(processor(), 1, 0x88), 0);
        EXPECT_FALSE(IMG_CommandProcessor_IsCopyRop(processor()));
        ASSERT_EQ(HB_EndPage(handle_, 0), 0);
    }
}

// A bad pattern mode is refused before the Renderer is called, hence the count of 0. The accepted
// start and the end then make exactly one Renderer call each, in that order.
TEST_F(ImagerTest, StartJobChecksThePatternModeAndStartsTheRenderer)
{
    Reports reports;
    EXPECT_EQ(IMG_StartJob(job_, 3), -1);
    ASSERT_EQ(reports.all().size(), 1u);
    EXPECT_EQ(withoutLine(reports.all()[0]), requireText("patternMode == 0 || patternMode == 1 || patternMode == 2"));
    EXPECT_EQ(SpyLog_Get().callCount, 0);
    EXPECT_EQ(IMG_StartJob(job_, 2), 0);
    EXPECT_EQ(job_->patternMode, 2);
    EXPECT_EQ(IMG_EndJob(job_), 0);
    const SpyLog& log = SpyLog_Get();
    ASSERT_EQ(log.callCount, 2);
    EXPECT_EQ(log.calls[0], SpyCall::RendererStartJob);
    EXPECT_EQ(log.calls[1], SpyCall::RendererEndJob);
}

// The list heap's temporary files on disk.
static size_t countListFiles(const std::string& dir)
{
    // Counts by name prefix, so other entries in the directory, such as an output file, do not
    // disturb the result.
    size_t n = 0;
    for (const std::string& name : hbtest::entriesOf(dir))
        n += name.rfind("tmphb_", 0) == 0;
    return n;
}

TEST_F(ImagerTest, FinalizeEndsTheJobAndClosesWhatItsMemoryManagerStillHolds)
{
    HB_Finalize(handle_);
    handle_ = nullptr;
    // The baseline is taken with no job alive, so comparing with it after HB_Finalize covers
    // everything the new job opened.
    const int before = hbtest::openDescriptors();
    handle_ = initialize();
    ASSERT_NE(handle_, nullptr);
    // The fixture's pointer still refers to the job finalized above and has to follow the new
    // handle before a page can be started.
    job_ = handle_->job;
    // A page's display list holds its image spool file; a file of the list heap's table is
    // still open as well.
    ASSERT_EQ(startPage(), 0);
    // Deliberately not closed by the test, so that closing it is left to HB_Finalize, which here
    // also has to deal with a page still in progress.
    FILE* held = MEM_CreateTempFile(memory());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(countListFiles(tmp_), 2u);
    EXPECT_EQ(HB_Finalize(handle_), 0);
    handle_ = nullptr;
    // Two list files were open before the call, so equal counts mean that both were closed,
    // including the one whose name remains in the directory.
    EXPECT_EQ(hbtest::openDescriptors(), before);
    // The page's own file went with the page; the one left open stays on disk.
    EXPECT_EQ(countListFiles(tmp_), 1u);
}
