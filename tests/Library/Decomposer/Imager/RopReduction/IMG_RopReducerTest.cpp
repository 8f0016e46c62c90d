// The ROP reducer and the RopReduction filter in front of a recording filter: which ROPs open
// a reduction, how many candidates they make, scripted idioms with the calls the next filter
// sees and the summary lines, the memory budget and the filter's states.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "IMG_CommandFilterRopReduction.h"
#include "IMG_ImageRecords.h"
#include "StepFixture.h"
#include "RopReduction/IMG_RopReducer.h"
#include "RopReduction/IMG_RopSequence.h"

namespace {

class RopFilterTest : public StepFixture {
protected:
    void SetUp() override
    {
        StepFixture::SetUp();
        sink.recorder.head.ShowPage = [](IMG_Filter f, const HB_OutputLocation*, const HB_RenderParameter*) {
            reinterpret_cast<ImgCallRecorder*>(f)->calls.push_back("ShowPage");
            return 0;
        };
        rop = IMG_CommandFilterRopReduction_New(&context, 0, sink.filter());
        ASSERT_NE(rop, nullptr);
    }
    void TearDown() override
    {
        // The recording filter behind is the fixture's own: only the RopReduction record goes.
        if (rop != nullptr) {
            rop->next = nullptr;
            EXPECT_EQ(rop->Destroy(rop), 0);
        }
        StepFixture::TearDown();
    }
    int32_t state() const { return reinterpret_cast<IMG_CommandFilterRopReduction*>(rop)->state; }
    int32_t setRop(int32_t kind, int32_t value) { return rop->SetRopMode(rop, kind, value); }
    int32_t drawRectangle(float x0, float y0, float x1, float y1)
    {
        return rop->DrawRectangle(rop, IMG_Point{x0, y0}, IMG_Point{x1, y1}, 1);
    }
    int32_t black() { return colour(0, 0, 0); }
    int32_t colour(uint8_t r, uint8_t g, uint8_t b)
    {
        const uint8_t c[3] = {r, g, b};
        return rop->SetSolidColor(rop, 0, 0, c);
    }
    // A one-row 8-bit grey image; scale < 1 enlarges it on the page.
    int32_t image(std::vector<uint8_t> pixels, float scale = 1.0f)
    {
        IMG_ImageRecord r{};
        r.a = scale;
        r.d = scale;
        r.width = static_cast<uint16_t>(pixels.size());
        r.height = 1;
        r.rowBytes = r.width;
        r.colorSpace = 1;
        r.interleaved = 1;
        r.depth = 8;
        r.imageSize = static_cast<int32_t>(pixels.size());
        r.xScale = r.yScale = 1.0f;
        return rop->DrawImage(rop, &r, nullptr, nullptr, pixels.data(), nullptr);
    }
    int32_t showPage() { return rop->ShowPage(rop, nullptr, nullptr); }
    Lines reducerLines()
    {
        Lines lines;
        for (const std::string& text : reports())
            if (text.find("Step") != std::string::npos || text.find("No") != std::string::npos ||
                text.find("Unsupported") != std::string::npos || text.find("unsupported") != std::string::npos)
                lines.push_back(text);
        return lines;
    }

    IMG_CommandFilter* rop = nullptr;
};

// The calls that draw, clip or change the ROP and brush: the line attributes and matrix that
// every replay restates are left out.
Lines drawing(const Lines& lines)
{
    static const std::set<std::string> restated = {"SetDrawMode", "SetFillRule",    "SetCapStyle", "SetJoinStyle",
                                                   "SetMiterLimit", "SetStrokeWidth", "SetLineStyle", "SetMatrix"};
    Lines kept;
    for (const std::string& line : lines) {
        if (restated.count(line.substr(0, line.find(' '))) != 0)
            continue;
        // The recorder prints three bytes of the mask; a one-byte mask has only the first.
        kept.push_back(line.rfind("DrawImageMask", 0) == 0 ? line.substr(0, line.rfind(' ') + 3) : line);
    }
    return kept;
}

TEST_F(RopFilterTest, ExactlyTheTenRopPairsStartASequence)
{
    const std::set<std::pair<int32_t, int32_t>> starting = {{0, 7},    {0, 11},   {1, 0x22}, {1, 0x66}, {1, 0x88},
                                                            {1, 0xAA}, {1, 0xB8}, {1, 0xBB}, {1, 0xE2}, {1, 0xEE}};
    for (int32_t kind = 0; kind <= 1; ++kind) {
        for (int32_t value = 0; value <= (kind == 0 ? 16 : 255); ++value)
            EXPECT_EQ(IMG_RopReducer_IsSequenceStart(kind, value), starting.count({kind, value}) == 1)
                << kind << "/" << value;
    }
}

TEST_F(RopFilterTest, TheFirstStepsRopDecidesHowManyCandidatesStart)
{
    struct Case {
        int32_t kind, value, candidates;
    };
    // ROP2 7 opens four XOR idioms; ROP3 0x66 the four-step one and two three-step ones;
    // ROP3 0x88 the image one and two two-step ones.
    for (const Case& c : {Case{0, 7, 4}, Case{1, 0x66, 3}, Case{1, 0x88, 3}, Case{0, 11, 1}, Case{1, 0xAA, 1},
                          Case{1, 0xEE, 1}, Case{1, 0x22, 1}, Case{1, 0xBB, 1}, Case{1, 0xB8, 1}, Case{1, 0xE2, 1}}) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.value);
        IMG_RopReducer* r = IMG_RopReducer_Create(&context, IMG_DrawingAttribute_Clone(working), 1, c.kind, c.value);
        ASSERT_NE(r, nullptr);
        int32_t count = 0;
        for (IMG_RopSequence* candidate : r->candidates)
            count += candidate != nullptr ? 1 : 0;
        EXPECT_EQ(count, c.candidates);
        EXPECT_EQ(IMG_RopReducer_Destroy(r), 0);
    }
    // A pair that opens nothing makes no reducer, and the attribute given is not leaked.
    EXPECT_EQ(IMG_RopReducer_Create(&context, IMG_DrawingAttribute_Clone(working), 1, 1, 0xCC), nullptr);
}

TEST_F(RopFilterTest, XorMaskXorBecomesOneShapeClippedToTheMaskInCopyMode)
{
    EXPECT_EQ(setRop(0, 7), 0);
    EXPECT_EQ(drawRectangle(0, 0, 100, 100), 0);
    EXPECT_EQ(setRop(0, 13), 0);
    EXPECT_EQ(drawRectangle(10, 10, 50, 50), 0);
    EXPECT_EQ(setRop(0, 7), 0);
    EXPECT_TRUE(sink.take().empty()) << "held until the idiom is decided";
    // The second XOR's drawing completes the idiom.
    EXPECT_EQ(drawRectangle(0, 0, 100, 100), 0);
    EXPECT_EQ(state(), IMG_ROPFILTER_REARM);
    EXPECT_EQ(drawing(sink.take()), (Lines{
        "SetRopMode 0 13",
        "SetSolidColor 1 0 000000",
        "SetSolidColor 0 0 000000",
        "SaveClip",
        "StartClip",
        "DrawRectangle (10,10) (50,50) 1",
        "EndClip",
        "SetSolidColor 1 0 000000",
        "SetSolidColor 0 0 000000",
        "DrawRectangle (0,0) (100,100) 1",
        "RestoreClip",
        "SetSolidColor 1 0 000000",
        "SetSolidColor 0 0 000000",
        "SetRopMode 0 7",
    }));
    EXPECT_EQ(reports(), (Lines{
        "   1:Unsupported No2 SetRopMode(0  13)\n",
        "   1:Unsupported No2 SetRopMode(0  13)\n",
        "   1:Unsupported No2 SetRopMode(0  13)\n",
        "   1:3Step Reduced   (R2   7 - R2  13 - R2   7) (     1      1      1 ) (      72       72       72 ) -> OK\n",
        "   1:Remained Steps 2 - 2\n",
        "   1:1Step Cancelled (R2   7) (     0 ) (       0 ) -> OK\n",
    }));
}

TEST_F(RopFilterTest, AndedBlackWhiteImageBecomesAnImageMaskInCopyMode)
{
    for (const bool byShowPage : {true, false}) {
        SCOPED_TRACE(byShowPage ? "show page" : "copy ROP");
        reports().clear();
        EXPECT_EQ(colour(0, 0, 255), 0);
        EXPECT_EQ(setRop(1, 0x88), 0);
        EXPECT_EQ(image({0, 255, 255, 0}), 0);
        EXPECT_EQ(drawing(sink.take()), Lines{"SetSolidColor 0 0 0000FF"}) << "nothing chosen while two-step ones live";
        EXPECT_EQ(byShowPage ? showPage() : setRop(1, 204), 0);
        Lines expected = {
            "SetRopMode 1 204",
            "SetSolidColor 0 0 000000",
            "DrawImageMask imagemask 4x1 bytes 1 inverted 0 collapse 1 reduce 0 smooth 00 90",
            "SetSolidColor 0 0 0000FF",  // the fill brush in force again
            // The emptied step passes its state and ROP on.
            "SetSolidColor 1 0 000000",
            "SetSolidColor 0 0 0000FF",
            "SetRopMode 1 136",
        };
        // Ended by a ROP, the ROP's own step is replayed, and the filter then sends it as from idle.
        for (const char* line : byShowPage ? std::vector<const char*>{"ShowPage"}
                                           : std::vector<const char*>{"SetRopMode 1 204", "SetRopMode 1 204"})
            expected.push_back(line);
        EXPECT_EQ(drawing(sink.take()), expected);
        EXPECT_NE(std::find(reports().begin(), reports().end(),
                            "   1:1Step Reduced   (R3 136) (     1 ) (     172 ) -> OK\n"),
                  reports().end());
    }
}

TEST_F(RopFilterTest, ADestinationOnlyStepIsDroppedButItsStateGoesOn)
{
    EXPECT_EQ(setRop(1, 0xAA), 0);
    EXPECT_EQ(colour(255, 0, 0), 0);
    EXPECT_EQ(drawRectangle(0, 0, 10, 10), 0);
    EXPECT_EQ(setRop(1, 204), 0);
    EXPECT_EQ(drawing(sink.take()), (Lines{"SetSolidColor 1 0 000000", "SetSolidColor 0 0 FF0000", "SetRopMode 1 170",
                                          "SetRopMode 1 204", "SetRopMode 1 204"}));
    EXPECT_EQ(reports().at(0), "   1:1Step Reduced   (R3 170) (     2 ) (     136 ) -> OK\n");
}

TEST_F(RopFilterTest, TheBudgetReplaysEverythingUnchanged)
{
    EXPECT_EQ(setRop(0, 7), 0);
    EXPECT_EQ(drawRectangle(0, 0, 10, 10), 0);
    // Four pixels enlarged a thousand times count 4000 x 1000 bytes: beyond 0.3725 of 8 MiB.
    EXPECT_EQ(image({0, 255, 255, 0}, 0.001f), 0);
    EXPECT_EQ(state(), IMG_ROPFILTER_IDLE);
    EXPECT_EQ(drawing(sink.take()),
              (Lines{"SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000", "SetRopMode 0 7",
                     "DrawRectangle (0,0) (10,10) 1",
                     "DrawImage image 4x1 row 4 space 1 interleaved 1 depth 8 mask 0/0 palette 0/0 collapse 0 smooth "
                     "00 0/0 scale 1,1 null null 00FFFF null owned 11"}));
    EXPECT_EQ(reports(), (Lines{"   1:No Memory No.2 DrawingCommand 0x4371 step 0 rop (0   7)\n",
                                "   1:1Step Cancelled (R2   7) (     2 ) ( 4000239 ) -> OK\n"}));
}

TEST_F(RopFilterTest, AnIdleFilterPassesCommandsOnAndReportsRopsThatOpenNothing)
{
    EXPECT_EQ(setRop(0, 13), 0);
    EXPECT_EQ(setRop(1, 0x99), 0);
    EXPECT_EQ(black(), 0);
    EXPECT_EQ(drawRectangle(0, 0, 1, 1), 0);
    EXPECT_EQ(state(), IMG_ROPFILTER_IDLE);
    EXPECT_EQ(sink.take(), (Lines{"SetRopMode 0 13", "SetRopMode 1 153", "SetSolidColor 0 0 000000",
                                  "DrawRectangle (0,0) (1,1) 1"}));
    EXPECT_EQ(reports(), Lines{"   1:R3 153 Unsupported\n"});
}

TEST_F(RopFilterTest, AnUnsupportedCommandReplaysWhatIsHeldFirst)
{
    EXPECT_EQ(setRop(0, 7), 0);
    EXPECT_EQ(drawRectangle(0, 0, 10, 10), 0);
    EXPECT_EQ(state(), IMG_ROPFILTER_RECORDING);
    EXPECT_EQ(rop->DrawFont(rop, IMG_Point{1, 2}, nullptr), 0);
    EXPECT_EQ(state(), IMG_ROPFILTER_IDLE);
    EXPECT_EQ(drawing(sink.take()), (Lines{"SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000", "SetRopMode 0 7",
                                          "DrawRectangle (0,0) (10,10) 1", "DrawFont (1,2) null"}));
    EXPECT_EQ(reports(), (Lines{"   1:DrawFont unsupported\n",
                                "   1:1Step Cancelled (R2   7) (     1 ) (      72 ) -> OK\n"}));
}

TEST_F(RopFilterTest, ShowPageEndsTheReductionBeforeItIsPassedOn)
{
    EXPECT_EQ(setRop(0, 7), 0);
    EXPECT_EQ(drawRectangle(0, 0, 10, 10), 0);
    EXPECT_EQ(showPage(), 0);
    EXPECT_EQ(state(), IMG_ROPFILTER_IDLE);
    EXPECT_EQ(drawing(sink.take()), (Lines{"SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000", "SetRopMode 0 7",
                                          "DrawRectangle (0,0) (10,10) 1", "ShowPage"}));
}

TEST_F(RopFilterTest, AfterAReductionTheNextCommandStartsAnotherWithTheLastRop)
{
    // Black where the mask is white, so the XOR leaves the page alone outside the mask.
    EXPECT_EQ(setRop(1, 0x88), 0);
    EXPECT_EQ(image({0, 255, 255, 0}), 0);
    EXPECT_EQ(setRop(1, 0x66), 0);
    EXPECT_EQ(image({255, 0, 77, 255}), 0);
    EXPECT_EQ(state(), IMG_ROPFILTER_REARM);
    // The picture is drawn once in copy mode, clipped to the mask's black pixels.
    EXPECT_EQ(drawing(sink.take()),
              (Lines{"SetRopMode 1 204", "SaveClip", "StartClip",
                     "DrawImageMask imagemask 4x1 bytes 1 inverted 0 collapse 1 reduce 0 smooth 00 90", "EndClip",
                     "SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000",
                     "DrawImage image 4x1 row 4 space 1 interleaved 1 depth 8 mask 0/0 palette 0/0 collapse 0 smooth "
                     "00 0/0 scale 1,1 null null FF004D null owned 11",
                     "RestoreClip", "SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000", "SetRopMode 1 102"}));
    EXPECT_EQ(reports().at(1),
              "   1:2Step Reduced   (R3 136 - R3 102) (     1      1 ) (     172      172 ) -> OK\n");
    // No SetRopMode in between: the drawing opens a reduction with the ROP last set.
    EXPECT_EQ(drawRectangle(0, 0, 10, 10), 0);
    EXPECT_EQ(state(), IMG_ROPFILTER_RECORDING);
    EXPECT_TRUE(sink.take().empty());
    EXPECT_EQ(rop->Flush(rop), 0);
    EXPECT_EQ(state(), IMG_ROPFILTER_IDLE);
    EXPECT_EQ(drawing(sink.take()), (Lines{"SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000", "SetRopMode 1 102",
                                          "DrawRectangle (0,0) (10,10) 1"}));
}

TEST_F(RopFilterTest, ASetRopModeWithoutRoomForItsStepReplaysAndSendsTheRopOnce)
{
    EXPECT_EQ(setRop(0, 7), 0);
    EXPECT_EQ(drawRectangle(0, 0, 10, 10), 0);
    leaveFree(0);
    EXPECT_EQ(setRop(1, 204), 0);
    release();
    EXPECT_EQ(state(), IMG_ROPFILTER_IDLE);
    // What was held goes on, then the new ROP once, from the filter.
    EXPECT_EQ(drawing(sink.take()), (Lines{"SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000", "SetRopMode 0 7",
                                          "DrawRectangle (0,0) (10,10) 1", "SetRopMode 1 204"}));
    EXPECT_NE(std::find(reports().begin(), reports().end(), "   1:No Memory No2 SetRopMode(1 204)\n"),
              reports().end());
    // The page is not lost.
    EXPECT_EQ(drawRectangle(1, 1, 2, 2), 0);
    EXPECT_EQ(showPage(), 0);
    EXPECT_EQ(sink.take(), (Lines{"DrawRectangle (1,1) (2,2) 1", "ShowPage"}));
}

// A path left unfinished before a reduction opens goes back to the next filter when the run is
// given up; here the next filter can no longer build it, so the replay fails. However the
// give-up comes, the reduction is over: the drawings after it reach the next filter alone, the
// path is not sent again with each of them, and the page is shown.
TEST_F(RopFilterTest, AReductionWhoseReplayFailsEndsAndItsPathIsNotSentAgain)
{
    struct Case {
        const char* name;
        std::function<int32_t()> giveUp;
    };
    const Case cases[] = {
        {"flush", [this] { return rop->Flush(rop); }},
        {"unsupported command", [this] { return rop->DrawFont(rop, IMG_Point{1, 2}, nullptr); }},
        {"show page", [this] { return showPage(); }},
        {"no candidate takes the next rop", [this] { return setRop(1, 0x99); }},
        // Four pixels enlarged a thousand times: beyond the budget.
        {"the budget", [this] { return image({0, 255, 255, 0}, 0.001f); }},
    };
    const auto buildsPaths = sink.recorder.head.MovePoint;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.recorder.head.MovePoint = buildsPaths;
        ASSERT_EQ(rop->InitPath(rop), 0);
        ASSERT_EQ(rop->MovePoint(rop, IMG_Point{5, 5}), 0);
        ASSERT_EQ(setRop(0, 7), 0);
        ASSERT_EQ(drawRectangle(0, 0, 10, 10), 0);
        sink.take();
        sink.recorder.head.MovePoint = [](IMG_Filter f, IMG_Point) {
            reinterpret_cast<ImgCallRecorder*>(f)->calls.push_back("MovePoint refused");
            return -1;
        };
        EXPECT_EQ(c.giveUp(), -1);
        EXPECT_EQ(state(), IMG_ROPFILTER_IDLE);
        Lines sent = sink.take();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "MovePoint refused"), 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(drawRectangle(20, 20, 30, 30), 0);
        EXPECT_EQ(showPage(), 0);
        sent = sink.take();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "MovePoint refused"), 0);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "DrawRectangle (20,20) (30,30) 1"), 3);
        EXPECT_EQ(sent.back(), "ShowPage");
    }
}

TEST_F(RopFilterTest, AFifthStepEndsTheReductionAndItsRopIsHandledAsFromIdle)
{
    EXPECT_EQ(setRop(1, 0x66), 0);
    EXPECT_EQ(image({0, 255, 255, 0}), 0);
    EXPECT_EQ(setRop(0, 13), 0);
    EXPECT_EQ(drawRectangle(0, 0, 10, 10), 0);
    EXPECT_EQ(setRop(1, 0x66), 0);
    EXPECT_EQ(image({0, 255, 255, 0}), 0);
    EXPECT_EQ(setRop(0, 15), 0);
    EXPECT_EQ(state(), IMG_ROPFILTER_RECORDING);
    EXPECT_EQ(setRop(1, 204), 0);
    EXPECT_EQ(state(), IMG_ROPFILTER_IDLE);
    // Closing four steps completes XOR, mask, XOR (the four-step idiom still lacked its
    // drawing); the steps left are replayed and the new ROP goes on once.
    EXPECT_EQ(drawing(sink.take()),
              (Lines{"SetRopMode 1 204", "SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000", "SaveClip",
                     "StartClip", "DrawRectangle (0,0) (10,10) 1", "EndClip", "SetSolidColor 1 0 000000",
                     "SetSolidColor 0 0 000000",
                     "DrawImage image 4x1 row 4 space 1 interleaved 1 depth 8 mask 0/0 palette 0/0 collapse 0 smooth "
                     "00 0/0 scale 1,1 null null 00FFFF null owned 11",
                     "RestoreClip", "SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000", "SetRopMode 1 102",
                     "SetRopMode 0 15", "SetRopMode 1 204"}));
    EXPECT_EQ(reports(),
              (Lines{"   1:Unsupported No2 SetRopMode(0  13)\n",
                     "   1:3Step Reduced   (R3 102 - R2  13 - R3 102) (     1      1      1 ) (     172       72      172 "
                     ") -> OK\n",
                     "   1:Remained Steps 2 - 3\n",
                     "   1:2Step Cancelled (R3 102 - R2  15) (     0      0 ) (       0        0 ) -> OK\n"}));
}

TEST_F(RopFilterTest, XorMaskXorOrBecomesATwoColourPictureClippedToTheMask)
{
    EXPECT_EQ(setRop(1, 0x66), 0);
    EXPECT_EQ(image({0, 255, 255, 0}), 0);
    EXPECT_EQ(setRop(0, 13), 0);
    EXPECT_EQ(drawRectangle(0, 0, 4, 1), 0);
    EXPECT_EQ(setRop(1, 0x66), 0);
    EXPECT_EQ(image({0, 255, 255, 0}), 0);
    EXPECT_EQ(setRop(0, 15), 0);
    EXPECT_EQ(colour(255, 0, 0), 0);
    EXPECT_TRUE(sink.take().empty());
    EXPECT_EQ(drawRectangle(0, 0, 4, 1), 0);
    EXPECT_EQ(state(), IMG_ROPFILTER_REARM);
    // A one-bit picture with a black and a red entry; the OR step stays and changes nothing.
    EXPECT_EQ(drawing(sink.take()),
              (Lines{"SetRopMode 1 204", "SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000", "SaveClip",
                     "StartClip", "DrawRectangle (0,0) (4,1) 1", "EndClip", "SetSolidColor 1 0 000000",
                     "SetSolidColor 0 0 000000",
                     "DrawImage image 4x1 row 1 space 2 interleaved 1 depth 1 mask 0/0 palette 2/6 collapse 0 smooth "
                     "00 0/0 scale 1,1 null 000000 900000 null owned 11",
                     "RestoreClip", "SetSolidColor 1 0 000000", "SetSolidColor 0 0 FF0000", "SetRopMode 0 15",
                     "SetSolidColor 0 0 FF0000", "DrawRectangle (0,0) (4,1) 1"}));
    EXPECT_EQ(reports().at(1), "   1:4Step Reduced   (R3 102 - R2  13 - R3 102 - R2  15) (     1      1      1      "
                               "2 ) (     172       72      172      136 ) -> OK\n");
}

TEST_F(RopFilterTest, ASecondShapeThatReplacesTheClipKeepsTheMaskClip)
{
    EXPECT_EQ(setRop(0, 7), 0);
    EXPECT_EQ(drawRectangle(0, 0, 100, 100), 0);
    EXPECT_EQ(setRop(0, 13), 0);
    EXPECT_EQ(drawRectangle(10, 10, 50, 50), 0);
    EXPECT_EQ(setRop(0, 7), 0);
    EXPECT_EQ(rop->InitClip(rop), 0);
    EXPECT_EQ(drawRectangle(0, 0, 100, 100), 0);
    EXPECT_EQ(showPage(), 0);
    // The InitClip goes on, the mask clip is built again and saved, the shape drawn in it.
    EXPECT_EQ(drawing(sink.take()),
              (Lines{"SetRopMode 0 13", "SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000", "SaveClip",
                     "StartClip", "DrawRectangle (10,10) (50,50) 1", "EndClip", "SetSolidColor 1 0 000000",
                     "SetSolidColor 0 0 000000", "InitClip", "StartClip", "DrawRectangle (10,10) (50,50) 1",
                     "EndClip", "SaveClip", "DrawRectangle (0,0) (100,100) 1", "RestoreClip", "RestoreClip",
                     "InitClip", "SetSolidColor 1 0 000000", "SetSolidColor 0 0 000000", "SetRopMode 0 7",
                     "ShowPage"}));
}

TEST_F(RopFilterTest, AClipPathThatReplacesTheClipUsesItsOwnPathAfterTheMaskClip)
{
    EXPECT_EQ(setRop(0, 7), 0);
    EXPECT_EQ(drawRectangle(0, 0, 100, 100), 0);
    EXPECT_EQ(setRop(0, 13), 0);
    EXPECT_EQ(rop->SetDrawMode(rop, 0), 0);
    EXPECT_EQ(rop->InitPath(rop), 0);
    EXPECT_EQ(rop->MovePoint(rop, IMG_Point{10, 10}), 0);
    EXPECT_EQ(rop->AddRectanglePath(rop, IMG_Point{50, 50}), 0);
    EXPECT_EQ(rop->DrawPath(rop), 0);
    EXPECT_EQ(rop->SetDrawMode(rop, 1), 0);
    EXPECT_EQ(setRop(0, 7), 0);
    EXPECT_EQ(rop->InitPath(rop), 0);
    EXPECT_EQ(rop->MovePoint(rop, IMG_Point{0, 0}), 0);
    EXPECT_EQ(rop->AddRectanglePath(rop, IMG_Point{80, 80}), 0);
    EXPECT_EQ(rop->ClipPath(rop, 2), 0);
    EXPECT_EQ(drawRectangle(0, 0, 100, 100), 0);
    EXPECT_EQ(showPage(), 0);
    // The mask is drawn as a path into the clip, which takes the filter's path; the shape's
    // clip path is sent again before it is added to the mask clip.
    const Lines lines = drawing(sink.take());
    const Lines tail = {"SaveClip", "InitPath", "MovePoint (0,0)", "AddRectanglePath (80,80)", "ClipPath 1",
                        "DrawRectangle (0,0) (100,100) 1", "RestoreClip", "RestoreClip"};
    EXPECT_NE(std::search(lines.begin(), lines.end(), tail.begin(), tail.end()), lines.end());
}

}  // namespace
