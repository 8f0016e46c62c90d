// Images in the outside colour engine's deferred mode: a run of equally wide 24-bit copies waits
// in the image queue and is converted in two passes when an ineligible image ends the run; the
// engine's calls come in their order, its output is what prints, and an engine that needs no
// conversion leaves the transforms' work alone. The queue's own operations and the run matching
// are tested beside.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BltFixture.h"
#include "ColourEngine.h"
#include "DrawingDocument.h"
#include "RecorderFixture.h"
#include "clr_Front.h"
#include "iq_Queue.h"
#include "pdev_Job.h"
#include "pdev_State.h"
#include "xlt_Blt.h"
#include "xlt_Image.h"

namespace {

// Item 293 (2 or 4) puts the colour items in force; item 291 switches the engine on.
constexpr WORD kIdColourItemsMode = 293;
constexpr WORD kIdEngineMode = 291;

// The PDEV model naming the colour engine stand-in (its DLL names 4 and 1).
bool engineModel()
{
    static const bool ready = [] {
        const std::string link = DddModels::get().hostPath("libzruq.so");
        std::error_code error;
        if (!std::filesystem::exists(link))
            std::filesystem::create_symlink(ZRUQ_PATH, link, error);
        PdevModelOptions o;
        o.moreFields = " field 21 \"libzruq.so\"\n field 18 \"engine.dat\"\n";
        std::string message;
        const bool compiled = DddModels::get().compile(pdevModelText("pdevqueue", o), &message);
        if (!compiled)
            ADD_FAILURE() << message;
        return compiled;
    }();
    return ready;
}

void engineSettings(BYTE* devmode)
{
    ddm_SetItemNumber(kIdColourItemsMode, devmode, nullptr, 2);
    ddm_SetItemNumber(kIdEngineMode, devmode, nullptr, 3);
    // Colour images: no grey output step.
    ddm_SetItemNumber(270, devmode, nullptr, 2);
}

class ImageQueueTest : public RecorderTest {
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        ASSERT_TRUE(engineModel());
        PLT_ResetColourEngine();
    }
};

BOOL copy(DrawingDocument& doc, TestBitmap& b, RECTL dest, XLATEOBJ* xlate = nullptr)
{
    RECTL src{0, 0, b.surface.sizlBitmap.cx, b.surface.sizlBitmap.cy};
    return xlt_StretchBlt(&doc.surface, &b.surface, nullptr, nullptr, xlate, nullptr, nullptr, &dest, &src, nullptr, 0);
}

// The engine's conversions invert every byte, so its output shows in the rows.
void invertingEngine()
{
    PltRuqAnswers answers;
    answers.convertXor = 0xFF;
    PLT_SetColourEngineAnswers(answers);
}

std::vector<PltRuqEntry> entriesOf(const std::vector<PltRuqCall>& calls)
{
    std::vector<PltRuqEntry> out;
    for (const PltRuqCall& c : calls)
        if (c.entry != PltRuqEntry::Load)
            out.push_back(c.entry);
    return out;
}

}

TEST_F(ImageQueueTest, ARunOfBandsWaitsAndConvertsInTwoPassesWhenAnEightBitImageEndsIt)
{
    DrawingDocument doc(u"Queue run", engineSettings, "pdevqueue");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    ASSERT_NE(doc.pdev->drawing.colourRecord, nullptr);
    ASSERT_NE(doc.pdev->drawing.colourRecord->engine, 0u);
    PltRuqAnswers answers;
    answers.convertXor = 0xFF;
    PLT_SetColourEngineAnswers(answers);
    PLT_TakeColourEngineCalls();
    Recorder::get().clear();
    const LONG heights[3] = {64, 64, 20};
    LONG top = 0;
    for (LONG h : heights) {
        TestBitmap band(BMF_24BPP, 32, h);
        band.fill24(0x102030);
        ASSERT_TRUE(copy(doc, band, {0, top, 32, top + h}));
        top += h;
        EXPECT_EQ(clr_GetMode(doc.pdev->drawing.colourRecord), 4) << "deferred";
    }
    EXPECT_EQ(doc.pdev->drawing.imageQueue->count, 3) << "one run";
    EXPECT_TRUE(recorded("HB_DrawImage").empty());
    EXPECT_TRUE(entriesOf(PLT_TakeColourEngineCalls()).empty());
    TestTable grey({0x000000, 0x808080});
    TestBitmap indexed(BMF_8BPP, 4, 4);
    ASSERT_TRUE(copy(doc, indexed, {0, 200, 4, 204}, &grey.xo));
    EXPECT_EQ(clr_GetMode(doc.pdev->drawing.colourRecord), 3);
    EXPECT_EQ(doc.pdev->drawing.imageQueue->count, 0);
    const std::vector<PltRuqCall> calls = PLT_TakeColourEngineCalls();
    using E = PltRuqEntry;
    EXPECT_EQ(entriesOf(calls), (std::vector<E>{E::Begin, E::CreateParam, E::CreateParam, E::CreateParam, E::End,
                                                E::Convert, E::Convert, E::Convert, E::DeleteParam}));
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0].mode, 3);
    EXPECT_EQ(calls[3].height, 20);
    EXPECT_EQ(calls[3].pixels.size(), 32u * 20u * 3u);
    // The three bands drawn in order, the engine's output (every byte inverted) in their rows, each
    // under source copy; then the 8-bit image.
    const auto images = recorded("HB_DrawImage");
    ASSERT_EQ(images.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(images[static_cast<size_t>(i)][kImgHeight], std::to_string(heights[i]));
        EXPECT_EQ(images[static_cast<size_t>(i)][kImgData].substr(0, 6), "cfdfef");
    }
    EXPECT_EQ(images[3][kImgSpace], "11");
    EXPECT_EQ(recorded("HB_SetRopMode").at(0), (std::vector<std::string>{"HB_SetRopMode", "2", "204"}));
}

// A picture queued in one call and in strips of several heights draws the same rows, the
// engine's output, once the queue is flushed. The items and rows blocks of drawn strips serve the
// next ones (the last drawn first), a block grown where a strip is taller than it: in the third
// round every strip gets a block large enough, and queuing takes no new block at all.
TEST_F(ImageQueueTest, APictureQueuedInStripsDrawsAsInOneCallAndReusesTheDrawnStripsBlocks)
{
    DrawingDocument doc(u"Queue strips", engineSettings, "pdevqueue");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    invertingEngine();
    constexpr LONG kWidth = 23, kHeight = 60;
    TestBitmap picture(BMF_24BPP, kWidth, kHeight);
    for (LONG y = 0; y < kHeight; ++y)
        for (LONG x = 0; x < kWidth; ++x)
            picture.put24(x, y, static_cast<ULONG>(0x010203 * (x + 3 * y)) ^ (((x + y) & 1) != 0 ? 0x400000u : 0));
    const std::vector<std::vector<LONG>> rounds = {{kHeight}, {7, 20, 3, 30}, {3, 30, 7, 20}, {7, 20, 3, 30}};
    std::string whole;
    for (size_t round = 0; round < rounds.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Recorder::get().clear();
        long taken = 0;
        LONG top = 0;
        for (LONG h : rounds[round]) {
            RECTL src{0, top, kWidth, top + h};
            RECTL dest{100, 100 + top, 100 + kWidth, 100 + top + h};
            const long before = PLT_GlobalAllocCount();
            ASSERT_TRUE(xlt_StretchBlt(&doc.surface, &picture.surface, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       &dest, &src, nullptr, 0));
            taken += PLT_GlobalAllocCount() - before;
            top += h;
        }
        EXPECT_EQ(doc.pdev->drawing.imageQueue->count, static_cast<LONG>(rounds[round].size())) << "queued";
        if (round == 3) {
            EXPECT_EQ(taken, 0) << "blocks taken while queuing";
        }
        ASSERT_EQ(xlt_FlushImageQueue(doc.pdev, 1), 0);
        std::string rows;
        for (const auto& image : recorded("HB_DrawImage"))
            rows += image[kImgData];
        ASSERT_EQ(recorded("HB_DrawImage").size(), rounds[round].size());
        if (round == 0)
            whole = rows;
        else
            EXPECT_EQ(rows, whole);
    }
    // Pixels 0x000000 and 0x410203, every byte inverted.
    EXPECT_EQ(whole.substr(0, 12), "fffffffcfdbe") << "the engine's output";
}

TEST_F(ImageQueueTest, AnEngineNeedingNoConversionLeavesTheRowsToTheTransforms)
{
    DrawingDocument doc(u"Queue end 1", engineSettings, "pdevqueue");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    PltRuqAnswers answers;
    answers.convertXor = 0xFF;
    PLT_SetColourEngineAnswers(answers);
    PLT_QueueColourEngineAnswer(PltRuqEntry::End, 1);
    PLT_TakeColourEngineCalls();
    Recorder::get().clear();
    TestBitmap band(BMF_24BPP, 16, 8);
    band.fill24(0x102030);
    ASSERT_TRUE(copy(doc, band, {0, 0, 16, 8}));
    ASSERT_TRUE(copy(doc, band, {0, 8, 16, 16}));
    ASSERT_EQ(xlt_FlushImageQueue(doc.pdev, 1), 0);
    using E = PltRuqEntry;
    EXPECT_EQ(entriesOf(PLT_TakeColourEngineCalls()),
              (std::vector<E>{E::Begin, E::CreateParam, E::CreateParam, E::End, E::DeleteParam}));
    const auto images = recorded("HB_DrawImage");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0][kImgData].substr(0, 6), "302010") << "the rows as they were";
    EXPECT_EQ(clr_GetMode(doc.pdev->drawing.colourRecord), 3) << "the engine ended the deferred mode";
}

TEST_F(ImageQueueTest, AnEngineErrorFailsTheFlushAndEmptiesTheQueue)
{
    DrawingDocument doc(u"Queue error", engineSettings, "pdevqueue");
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
    PLT_QueueColourEngineAnswer(PltRuqEntry::CreateParam, 5);
    Recorder::get().clear();
    TestBitmap band(BMF_24BPP, 16, 8);
    ASSERT_TRUE(copy(doc, band, {0, 0, 16, 8}));
    EXPECT_EQ(xlt_FlushImageQueue(doc.pdev, 1), -1);
    EXPECT_EQ(doc.pdev->drawing.imageQueue->count, 0);
    EXPECT_TRUE(recorded("HB_DrawImage").empty());
    // Other drawing flushes an empty queue: nothing more is sent.
    Recorder::get().clear();
    EXPECT_EQ(xlt_FlushImageQueue(doc.pdev, 1), 0);
    EXPECT_TRUE(Recorder::get().lines().empty());
}

// A masked image under another ROP than a copy cannot wait in the run: the run is converted and
// drawn first, then the masked image's tiles under their ROP, converted at once. Through the
// bit-block transfer the colour front end ends the run; straight into the image branch, the
// masked drawing ends it itself.
TEST_F(ImageQueueTest, AMaskedImageDrawsAfterTheQueuedRunUnderItsOwnRop)
{
    for (bool straight : {false, true}) {
        SCOPED_TRACE(straight ? "straight into the image branch" : "through the bit-block transfer");
        DrawingDocument doc(u"Queue masked", engineSettings, "pdevqueue");
        ASSERT_TRUE(doc.ok);
        ASSERT_EQ(pdev_BeginDrawing(doc.pdev), 0);
        invertingEngine();
        Recorder::get().clear();
        TestBitmap band(BMF_24BPP, 16, 8);
        band.fill24(0x102030);
        ASSERT_TRUE(copy(doc, band, {0, 0, 16, 8}));
        ASSERT_TRUE(copy(doc, band, {0, 8, 16, 16}));
        EXPECT_EQ(doc.pdev->drawing.imageQueue->count, 2);
        // XOR where the mask's top half is 1.
        TestBitmap mask(BMF_1BPP, 16, 8);
        for (LONG y = 0; y < 4; ++y)
            mask.row(y)[0] = mask.row(y)[1] = 0xFF;
        RECTL dest{0, 16, 16, 24};
        POINTL at{0, 0};
        if (straight)
            ASSERT_EQ(xlt_BltImage(doc.pdev, nullptr, &band.surface, &mask.surface, {16, 8}, at, at, &dest, nullptr,
                                   nullptr, nullptr, 3, 0xAA66),
                      1);
        else
            ASSERT_TRUE(xlt_BitBlt(&doc.surface, &band.surface, &mask.surface, nullptr, nullptr, &dest, &at, &at,
                                   nullptr, &at, 0xAA66));
        EXPECT_EQ(doc.pdev->drawing.imageQueue->count, 0);
        EXPECT_EQ(clr_GetMode(doc.pdev->drawing.colourRecord), 3);
        std::vector<std::string> order;
        for (const std::string& line : Recorder::get().lines())
            if (line.rfind("HB_DrawImage ", 0) == 0 || line.rfind("HB_SetRopMode ", 0) == 0)
                order.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ(order, (std::vector<std::string>{"HB_SetRopMode", "HB_DrawImage", "HB_DrawImage", "HB_SetRopMode",
                                                   "HB_DrawImage"}));
        const auto ropModes = recorded("HB_SetRopMode");
        ASSERT_EQ(ropModes.size(), 2u);
        EXPECT_EQ(ropModes[1], (std::vector<std::string>{"HB_SetRopMode", "2", "102"}));
        const auto images = recorded("HB_DrawImage");
        ASSERT_EQ(images.size(), 3u);
        EXPECT_EQ(images[0][kImgData].substr(0, 6), "cfdfef") << "the run through the engine";
        EXPECT_EQ(images[1][kImgData].substr(0, 6), "cfdfef") << "the run through the engine";
        EXPECT_EQ(images[2][kImgY], "16");
        EXPECT_EQ(images[2][kImgHeight], "4") << "the top half";
        EXPECT_EQ(images[2][kImgData].substr(0, 6), "302010") << "converted at once, not by the engine";
    }
}

TEST(ImageRunTest, RunsFollowCallerDepthAndTrackedSides)
{
    ImageQueue* queue = nullptr;
    ASSERT_EQ(iq_Create(&queue), 0);
    const struct {
        LONG width, height, bits, mode, rop, caller;
        int answer;
    } steps[] = {
        {32, 64, 24, 2, 0xCC, 3, 6},
        {32, 64, 24, 2, 0xCC, 3, 7},
        {32, 20, 24, 2, 0xCC, 3, 7},  // the height is no longer tracked
        {32, 99, 24, 2, 0xCC, 3, 7},
        {33, 99, 24, 2, 0xCC, 3, 6},  // another width: a new run
        {50, 99, 24, 2, 0xCC, 3, 7},  // the height goes on
        {50, 99, 32, 2, 0xCC, 3, 6},  // another depth
        {50, 99, 32, 2, 0xCC, 4, 6},  // another caller
        {50, 99, 32, 2, 0x66, 4, 8},  // not a source copy
        {50, 99, 32, 2, 0xCC, 4, 6},  // the run was forgotten
        {50, 99, 8, 2, 0xCC, 4, 8},
        {50, 99, 16, 3, 0xCC, 4, 8},
    };
    for (const auto& s : steps)
        EXPECT_EQ(clr_MatchImageRun(queue, s.width, s.height, s.bits, s.mode, s.rop, s.caller), s.answer)
            << s.width << " x " << s.height << ", " << s.bits;
    iq_Destroy(&queue);
    EXPECT_EQ(queue, nullptr);
    EXPECT_EQ(clr_MatchImageRun(nullptr, 1, 1, 24, 2, 0xCC, 3), -1);
}

TEST(ImageQueueOpsTest, ItemsComeAndGoAtTheEndsOnly)
{
    ImageQueue* queue = nullptr;
    ASSERT_EQ(iq_Create(&queue), 0);
    QueuedImage* item = nullptr;
    EXPECT_EQ(iq_First(queue, true, &item), 1);
    QueuedImage* a = iq_Append(queue);
    QueuedImage* b = iq_Append(queue);
    QueuedImage* c = iq_Append(queue);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    EXPECT_EQ(queue->count, 3);
    EXPECT_EQ(iq_Remove(queue, b, true, true), -1) << "not at an end";
    HGLOBAL rows = GlobalAlloc(GMEM_MOVEABLE, 16);
    auto* locked = static_cast<BYTE*>(GlobalLock(rows));
    EXPECT_EQ(iq_ReleaseRows(c, locked, rows), 0);
    BYTE* at = nullptr;
    HGLOBAL handle = nullptr;
    ASSERT_EQ(iq_LockRows(c, &at, &handle), 0);
    EXPECT_EQ(handle, rows);
    EXPECT_EQ(iq_ReleaseRows(c, at + 1, handle), -1) << "locked on its own block";
    EXPECT_EQ(iq_LockRows(a, &at, &handle), -1) << "no rows";
    EXPECT_EQ(iq_Remove(queue, c, true, true), 0);
    EXPECT_EQ(iq_First(queue, false, &item), 0);
    EXPECT_EQ(item, b);
    EXPECT_EQ(iq_Next(a, &item), 0);
    EXPECT_EQ(item, b);
    EXPECT_EQ(iq_Next(b, &item), 1);
    ImageRunInfo run{3, 24, 10, 20, 10, 20};
    ASSERT_EQ(iq_SetRunInfo(queue, &run), 0);
    ImageRunInfo back{};
    ASSERT_EQ(iq_GetRunInfo(queue, &back), 0);
    EXPECT_EQ(back.trackedHeight, 20);
    iq_Clear(queue);
    EXPECT_EQ(queue->count, 0);
    EXPECT_EQ(queue->first, nullptr);
    iq_Destroy(&queue);
}

TEST(ImageQueueOpsTest, ADrawnItemsRowsServeALaterImageAndTheQueueFreesWhatItKeeps)
{
    const long live = PLT_LiveGlobalBlocks();
    ImageQueue* queue = nullptr;
    ASSERT_EQ(iq_Create(&queue), 0);
    QueuedImage* a = iq_Append(queue);
    QueuedImage* b = iq_Append(queue);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    HGLOBAL rows = GlobalAlloc(GMEM_MOVEABLE, 40);
    ASSERT_EQ(iq_ReleaseRows(a, static_cast<BYTE*>(GlobalLock(rows)), rows), 0);
    BYTE* at = nullptr;
    HGLOBAL handle = nullptr;
    ASSERT_EQ(iq_LockRows(a, &at, &handle), 0);
    SIZE_T bytes = 1;
    EXPECT_EQ(iq_TakeSpareRows(queue, &bytes), nullptr) << "rows of a waiting image are not spare";
    EXPECT_EQ(bytes, 0u);
    // Taken out locked, as a drawn image is.
    ASSERT_EQ(iq_Remove(queue, a, true, true), 0);
    EXPECT_EQ(iq_TakeSpareRows(queue, &bytes), rows);
    EXPECT_EQ(bytes, 40u);
    EXPECT_EQ(iq_TakeSpareRows(queue, &bytes), nullptr) << "taken once";
    GlobalFree(rows);
    // Rows another spare item still holds are freed when it serves as a new item, or with the queue.
    HGLOBAL kept = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_EQ(iq_ReleaseRows(b, static_cast<BYTE*>(GlobalLock(kept)), kept), 0);
    ASSERT_EQ(iq_Remove(queue, b, true, true), 0);
    QueuedImage* c = iq_Append(queue);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->rows, nullptr);
    EXPECT_EQ(queue->count, 1);
    HGLOBAL last = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_EQ(iq_ReleaseRows(c, static_cast<BYTE*>(GlobalLock(last)), last), 0);
    ASSERT_EQ(iq_Remove(queue, c, true, true), 0);
    iq_Destroy(&queue);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), live);
}
