// The immediate decomposer calls on the recording decomposer: each wrapper's conversions as the
// decomposer receives them, the calls made in pairs, the refusals that make no call, and the
// image or mask that waits in the session for its data.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "Memory.h"

namespace {

// Gives each test a document whose decomposer session has already been started. The recorder is
// emptied after that start, so a test's log holds just the calls the test makes itself. TearDown
// also runs when SetUp fails part way.
class BridgeCallsTest : public BridgeTest {
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        doc = std::make_unique<BridgeDocument>(u"Bridge calls");
        // A fatal failure here leaves SetUp early, and GoogleTest then skips the test body, so no
        // test runs with a null channel.
        ASSERT_TRUE(doc->ok());
        ASSERT_EQ(hbb_Start(doc->pdev), 0);
        ch = doc->channel();
        // Must follow hbb_Start: the tests compare the whole log, and any call logged during the
        // start would break the first comparison.
        Recorder::get().clear();
        // Taken after the start, so whatever the started session holds for its lifetime is part of
        // the baseline. A later difference then comes from the wrappers under test.
        base = ch->liveAllocations;
    }
    void TearDown() override
    {
        // Released before the base fixture is torn down, the reverse of SetUp. Resetting an empty
        // pointer does nothing, so this also holds when the document was never made.
        doc.reset();
        BridgeTest::TearDown();
    }
    std::unique_ptr<BridgeDocument> doc;
    // Borrowed from doc and not freed here; it must not be used once doc has been reset.
    OutputChannel* ch = nullptr;
    // Live allocations of the channel just after the start; wrappers that free their temporaries
    // bring the count back to this value.
    LONG base = 0;
};

struct CallRow {
    const char* what;
    // Takes a lambda that binds the arguments, or a wrapper such as hbb_ClipPath by name when the
    // channel is its one parameter.
    std::function<int(OutputChannel*)> call;
    int result;
    std::vector<std::string> lines; // the decomposer's log, in order
};

}

// Runs the table on one channel, checking three things for each row: the wrapper's answer, the
// full log and the allocation count. An empty log appears with both answers: 0 where there is
// nothing to do, as with zero curves, and -1 where the call is refused, as with an unsupported
// colour space.
TEST_F(BridgeCallsTest, EachWrapperSendsItsConvertedValues)
{
    // The arrays are static so that the lambdas, which capture nothing, can name them. The
    // negative value shows that the sign survives the widening from 16 bits.
    static const SHORT linePairs[] = {1, 2, -3, 4};
    static const WORD dashes[] = {4, 5};
    // Six values make one curve: three points of x and y. With four fraction bits, 96 becomes 96 /
    // 16 = 6, so this row and the float one expect the same log line.
    static const LONG fixed[] = {16, 32, 48, 64, 80, 96}; // 28.4: 1, 2, 3, 4, 5, 6
    static const float curve[] = {1, 2, 3, 4, 5, 6};
    // Logged as raw memory rather than as numbers: 1 in a little-endian 16-bit field prints as
    // 0100, so the two points give 0100020003000400.
    static const HB_ShortPoint line[] = {{1, 2}, {3, 4}};
    static const BYTE bits[] = {0x7F};
    static const BYTE glyph[] = {9, 8, 7, 6};
    // A colour's length follows its space: 0x102030 is sent as the bytes 10 20 30 in space 4 but
    // as 30 in space 3. In the hatch row the logged run 4 3 3 is the foreground space, the
    // background space and then the polarity taken from the high half of 0x35; the low half, 5,
    // comes last.
    const std::vector<CallRow> rows = {
        {"axis", [](OutputChannel* c) { return hbb_SetAxis(c, 1, 0, 0, -1, 10, 20); }, 0,
         {"HB_SetAxis 1 0 0 -1 10 20"}},
        {"rectangle clip: mode 1 and two corners",
         [](OutputChannel* c) { return hbb_SetRectangleClip(c, 1, 2, 3, 4); }, 0, {"HB_SetRectangleClip 1 1 2 3 4"}},
        {"path clip: mode 2", hbb_ClipPath, 0, {"HB_ClipPath 2"}},
        {"line width from 16 bits", [](OutputChannel* c) { return hbb_SetLineWidth(c, 3); }, 0,
         {"HB_SetLineWidth 3"}},
        {"line width as a float", [](OutputChannel* c) { return hbb_SetLineWidthF(c, 2.5f); }, 0,
         {"HB_SetLineWidth 2.5"}},
        {"cap", [](OutputChannel* c) { return hbb_SetLineCap(c, 2); }, 0, {"HB_SetLineCap 2"}},
        {"join", [](OutputChannel* c) { return hbb_SetLineJoin(c, 3); }, 0, {"HB_SetLineJoin 3"}},
        {"miter limit", [](OutputChannel* c) { return hbb_SetMiterLimit(c, 10); }, 0, {"HB_SetMiterLimit 10"}},
        {"line type from 16 bits", [](OutputChannel* c) { return hbb_SetLineType(c, 2, 3, 2, dashes); }, 0,
         {"HB_SetLineType 2 3 2 4,5"}},
        {"solid line: no dashes", [](OutputChannel* c) { return hbb_SetLineType(c, 1, 0, 0, nullptr); }, 0,
         {"HB_SetLineType 1 0 0 null"}},
        {"adjust stroke", [](OutputChannel* c) { return hbb_AdjustStroke(c, 1); }, 0, {"HB_AdjustStroke 1"}},
        {"fill mode", [](OutputChannel* c) { return hbb_SetFillMode(c, 2); }, 0, {"HB_SetFillMode 2"}},
        {"draw mode", [](OutputChannel* c) { return hbb_SetDrawMode(c, 3); }, 0, {"HB_SetDrawMode 3"}},
        {"rop", [](OutputChannel* c) { return hbb_SetRopMode(c, 1, 0xCC); }, 0, {"HB_SetRopMode 1 204"}},
        // Red 16, green 32, blue 48.
        {"solid RGB colour", [](OutputChannel* c) { return hbb_SetSolidColor(c, 2, 4, 0x102030); }, 0,
         {"HB_SetSolidColor 2 4 102030"}},
        {"solid grey colour: the low byte", [](OutputChannel* c) { return hbb_SetSolidColor(c, 2, 3, 0x102030); }, 0,
         {"HB_SetSolidColor 2 3 30"}},
        {"solid colour of space 5: no call", [](OutputChannel* c) { return hbb_SetSolidColor(c, 2, 5, 0x102030); },
         -1, {}},
        // Packed 0x35: polarity 3, hatch style 5.
        {"hatch",
         [](OutputChannel* c) { return hbb_SetHatchPattern(c, 10, 20, 2, 4, 0xFF0000, 3, 0x80, 1, 0x35); }, 0,
         {"HB_SetHatchPattern 10 20 2 4 3 3 ff0000 80 1 5"}},
        {"hatch with a background of space 9: no call",
         [](OutputChannel* c) { return hbb_SetHatchPattern(c, 10, 20, 2, 4, 0xFF0000, 9, 0x80, 1, 0x35); }, -1, {}},
        {"raster pattern", [](OutputChannel* c) { return hbb_SetRasterPattern(c, -1, 2, 2, 4, 24, 8, 8, 1, 192, bits); },
         0, {"HB_SetRasterPattern -1 2 2 4 24 8 8 1 192 7f"}},
        {"graphics mode", [](OutputChannel* c) { return hbb_SetGraphicsMode(c, 1, 2); }, 0,
         {"HB_SetGraphicsMode 1 2"}},
        {"pattern resolution", [](OutputChannel* c) { return hbb_SetPatternResolution(c, 300); }, 0,
         {"HB_SetPatternResolution 300"}},
        {"draw path", hbb_DrawPath, 0, {"HB_DrawPath 0"}},
        {"end page", hbb_EndPage, 0, {"HB_EndPage 0"}},
        {"move", [](OutputChannel* c) { return hbb_MovePoint(c, 1.5f, 2); }, 0, {"HB_MovePoint 1.5 2"}},
        {"lines from 16-bit pairs", [](OutputChannel* c) { return hbb_AddLinePath(c, 2, linePairs); }, 0,
         {"HB_AddLinePath 2 1,2,-3,4"}},
        {"curves from 28.4", [](OutputChannel* c) { return hbb_AddBezierPath(c, 1, fixed); }, 0,
         {"HB_AddBezierPath 1 1,2,3,4,5,6"}},
        {"no curves: no call", [](OutputChannel* c) { return hbb_AddBezierPath(c, 0, fixed); }, 0, {}},
        {"curves as floats", [](OutputChannel* c) { return hbb_AddBezierPathF(c, 1, curve); }, 0,
         {"HB_AddBezierPath 1 1,2,3,4,5,6"}},
        {"rectangle path", [](OutputChannel* c) { return hbb_AddRectanglePath(c, 5, 6); }, 0,
         {"HB_AddRectanglePath 5 6"}},
        {"ellipse arc path", [](OutputChannel* c) { return hbb_AddEllipseArcPath(c, 1, 2, 3, 4, 5, 6); }, 0,
         {"HB_AddEllipseArcPath 1 2 3 4 5 6"}},
        {"round rectangle", [](OutputChannel* c) { return hbb_DrawRoundRectangle(c, 1, 2, 3, 4, 5, 6); }, 0,
         {"HB_DrawRoundRectangle 1 2 3 4 5 6"}},
        {"circle pie", [](OutputChannel* c) { return hbb_DrawCirclePie(c, 1, 2, 3, 4, 5); }, 0,
         {"HB_DrawCirclePie 1 2 3 4 5"}},
        {"rectangle: flag 1", [](OutputChannel* c) { return hbb_DrawRectangle(c, 1, 2, 3, 4); }, 0,
         {"HB_DrawRectangle 1 2 3 4 1"}},
        {"bezier", [](OutputChannel* c) { return hbb_DrawBezier(c, 1, 7, 8, curve); }, 0,
         {"HB_DrawBezier 1 7 8 1,2,3,4,5,6"}},
        {"line", [](OutputChannel* c) { return hbb_DrawLine(c, 2, line); }, 0, {"HB_DrawLine 2 0100020003000400"}},
        {"glyph record", [](OutputChannel* c) { return hbb_DrawDataFont(c, 3, 4, 1, glyph); }, 0,
         {"HB_DrawDataFont 3 4 1 09080706"}},
        {"job start, then the smoothing mode", [](OutputChannel* c) { return hbb_StartJob(c, 2, 2, 0); }, 0,
         {"HB_StartJob 2", "HB_SetRasterSmoothingMode 2 0"}},
        {"ignored point", [](OutputChannel* c) { return hbb_IgnorePoint(c, 1, 2); }, 0, {}},
        {"refused", hbb_Refuse, -1, {}},
        {"no channel", [](OutputChannel*) { return hbb_InitPath(nullptr); }, -1, {}},
    };
    for (const CallRow& row : rows) {
        SCOPED_TRACE(row.what);
        Recorder::get().clear();
        EXPECT_EQ(row.call(ch), row.result);
        // Compares the whole list, so an extra call, a missing one or a changed order fails as
        // well as a wrong value.
        EXPECT_EQ(Recorder::get().lines(), row.lines);
        EXPECT_EQ(ch->liveAllocations, base) << "temporary arrays freed";
    }
}

// The caller passes the foreground colour and its space, while the background's colour, space and
// transparency are read from the session at the time of the call. The two spaces are independent:
// the first call mixes a one-byte foreground with a three-byte background, the second does the
// opposite.
TEST_F(BridgeCallsTest, TheMaskPatternTakesTheSessionsBackground)
{
    static const BYTE bits[] = {0x55};
    DecomposerSession* s = ch->session;
    s->backgroundColourSpace = 4;
    s->backgroundColour = 0x010203;
    s->backgroundTransparency = 2;
    EXPECT_EQ(hbb_SetMaskPattern(ch, 5, 6, 2, 3, 1, 0x7F, 8, 8, bits), 0);
    // The stored colour stays 0x010203, but space 3 keeps just its low byte, so the second line
    // shows 03.
    s->backgroundColourSpace = 3;
    EXPECT_EQ(hbb_SetMaskPattern(ch, 5, 6, 2, 4, 0, 0xA0B0C0, 8, 8, bits), 0);
    // The arguments are those of the call before, so the session's background space alone causes
    // the refusal.
    s->backgroundColourSpace = 5;
    EXPECT_EQ(hbb_SetMaskPattern(ch, 5, 6, 2, 4, 0, 0xA0B0C0, 8, 8, bits), -1);
    // Two lines for three calls: the refused one never reached the decomposer.
    EXPECT_EQ(Recorder::get().lines(), (std::vector<std::string>{"HB_SetMaskPattern 5 6 2 3 4 1 7f 010203 2 8 8 55",
                                                                 "HB_SetMaskPattern 5 6 2 4 3 0 a0b0c0 03 2 8 8 55"}));
    EXPECT_EQ(ch->liveAllocations, base);
}

// Makes one named decomposer call give a chosen answer, then checks which calls were made and what
// the wrapper returned. It also separates two ways of handling results: the header's 5 becomes 0,
// while the 7 from HB_ShowPage comes back as it is.
TEST_F(BridgeCallsTest, PairedCallsStopAtTheFirstFailure)
{
    struct Row {
        const char* what;
        // Name of the decomposer call that is made to answer failWith; calls before it in a pair
        // must succeed for it to be reached.
        const char* failing;
        int failWith;
        std::function<int(OutputChannel*)> call;
        int result;
        std::vector<std::string> names;
    };
    // Two little-endian 32-bit numbers, then the text. The 12 equals the length of the whole array
    // and the 4 that of the text; the check at the end of the test shows that just the text bytes
    // 61 62 63 64 are sent.
    static const BYTE header[] = {12, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 'd'};
    const auto* text = reinterpret_cast<const JobTextBlock*>(header);
    const Row rows[] = {
        {"a refused job start sends no smoothing mode", "HB_StartJob", -1,
         [](OutputChannel* c) { return hbb_StartJob(c, 2, 2, 0); }, -1, {"HB_StartJob"}},
        {"a refused page start sends no colour parameter", "HB_StartPage", -1,
         [](OutputChannel* c) {
             HB_PageDescriptor d{};
             return hbb_StartPage(c, &d, c->session->spoolBlock, &c->session->pageParameter);
         },
         -1, {"HB_StartPage"}},
        {"a refused colour parameter fails the page start", "HB_SetColorParameter", -1,
         [](OutputChannel* c) {
             HB_PageDescriptor d{};
             return hbb_StartPage(c, &d, c->session->spoolBlock, &c->session->pageParameter);
         },
         -1, {"HB_StartPage", "HB_SetColorParameter"}},
        {"the header: only -1 fails", "HB_SendJobHeader", 5, [text](OutputChannel* c) { return hbb_SendJobText(c, text, 1); },
         0, {"HB_SendJobHeader"}},
        {"the trailer refused", "HB_SendJobTrailer", -1, [text](OutputChannel* c) { return hbb_SendJobText(c, text, 0); },
         -1, {"HB_SendJobTrailer"}},
        {"a result passes unchanged", "HB_ShowPage", 7, hbb_ShowPage, 7, {"HB_ShowPage"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Recorder::get().clear();
        // Answers must not carry over between rows: if the refusal of HB_StartPage were still in
        // force, the next row would stop there and never reach HB_SetColorParameter.
        Recorder::get().reset();
        Recorder::get().answer(row.failing, row.failWith);
        EXPECT_EQ(row.call(ch), row.result);
        EXPECT_EQ(Recorder::get().names(), row.names);
    }
    // The rows compare names alone, so the header is sent once more, with no prepared answer, to
    // check its content.
    Recorder::get().reset();
    Recorder::get().clear();
    ASSERT_EQ(hbb_SendJobText(ch, text, 1), 0);
    EXPECT_EQ(Recorder::get().lines(), std::vector<std::string>{"HB_SendJobHeader 61626364"});
}

namespace {

// Writes two lower-case digits per byte with no separator, the form the recorder logs, so 0x0A
// gives 0a. An empty vector gives an empty string.
std::string hexOf(const std::vector<BYTE>& bytes)
{
    std::string out;
    // Two digits and the terminating null; a byte never needs more.
    char text[3];
    for (BYTE b : bytes) {
        std::snprintf(text, sizeof text, "%02x", b);
        out += text;
    }
    return out;
}

// Byte i is seed + 7i modulo 256, so seed 1 gives 1, 8, 15. As 7 is odd, no value repeats within
// 256 bytes, and a shifted or swapped piece shows up in the log.
std::vector<BYTE> pattern(size_t n, BYTE seed)
{
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = BYTE(seed + i * 7);
    return bytes;
}

// Builds a header in which just the two sizes vary, returned by value so a test can change fields
// before use. The sizes must match the bytes the test sends later, because their sum decides when
// the image is complete.
HbbImageHeader imageHeader(DWORD maskSize, DWORD imageSize)
{
    // Zeroes the fields not set below, which leaves no palette (logged as 0 0 null) and, with a
    // and d at 1, an identity matrix (logged as 1 0 0 1 0 0).
    HbbImageHeader h{};
    h.x = 10;
    h.y = 20;
    h.a = h.d = 1;
    h.width = 10;
    h.height = 40;
    h.mask = maskSize != 0 ? 3 : 1; // any kind but 1 carries a mask
    h.polarity = 5;
    h.maskSize = maskSize;
    h.image = 2;
    h.colourSpace = 3;
    h.colourDepth = 8;
    h.order = 1;
    h.dataDepth = 8;
    h.compression = 1;
    h.imageSize = imageSize;
    return h;
}

}

// Follows a masked image from its header to the drawing. The header alone draws nothing; pieces
// add up until they reach the announced total, and the piece that completes it triggers the single
// draw and ends the wait.
TEST_F(BridgeCallsTest, AnImageWaitsForItsDataAndDrawsOnce)
{
    const std::vector<BYTE> mask = pattern(100, 1), image = pattern(400, 50);
    std::vector<BYTE> data = mask;
    // The mask comes first in the stream and the image follows without a gap.
    data.insert(data.end(), image.begin(), image.end());
    const HbbImageHeader h = imageHeader(100, 400);
    ASSERT_EQ(hbb_DrawImage(ch, &h), 0);
    EXPECT_EQ(ch->session->pendingKind, kHbbPendingImage);
    // Mask and image are counted together: 100 + 400.
    EXPECT_EQ(ch->session->pendingExpected, 500u);
    // This piece holds the full mask and the first 100 image bytes, so pieces need not end where
    // the mask does. An incomplete total still answers 0.
    EXPECT_EQ(hbb_SendImageData(ch, data.data(), 200), 0);
    EXPECT_TRUE(Recorder::get().lines().empty()) << "nothing drawn before the last piece";
    EXPECT_EQ(hbb_SendImageData(ch, data.data() + 200, 300), 0);
    // The mask at the buffer's start, the image 100 bytes in; flags 1 for mask kind 3, polarity
    // 5 and image kind 2.
    const std::string drawn = "HB_DrawImage 10 20 1 0 0 1 0 0 10 40 1 1 100 1 3 8 0 0 null 1 8 1 400 " + hexOf(mask) +
                              " " + hexOf(image) + " 100 nofile";
    EXPECT_EQ(Recorder::get().lines(), std::vector<std::string>{drawn});
    EXPECT_EQ(ch->session->pendingKind, kHbbPendingNone);
    EXPECT_EQ(ch->liveAllocations, base);
    EXPECT_EQ(hbb_SendImageData(ch, data.data(), 10), -1) << "no image waits";
    EXPECT_EQ(Recorder::get().count("HB_DrawImage"), 1u);
}

// Each row plays a sequence of calls on the shared channel and must end with nothing waiting and
// nothing allocated, whether it drew or was refused. That also lets the next row start clean.
TEST_F(BridgeCallsTest, ImageAndMaskCases)
{
    struct Row {
        const char* what;
        std::function<std::vector<int>(OutputChannel*)> steps; // each step's answer
        std::vector<int> answers;
        std::vector<std::string> names;
    };
    const std::vector<BYTE> bytes = pattern(64, 3);
    const Row rows[] = {
        {"no data: drawn at once", [](OutputChannel* c) {
             // With both sizes 0 there is no data to wait for, so the header call itself draws.
             const HbbImageHeader h = imageHeader(0, 0);
             return std::vector<int>{hbb_DrawImage(c, &h)};
         },
         {0}, {"HB_DrawImage"}},
        {"a mask in two pieces", [&bytes](OutputChannel* c) {
             // The last field is the data size: 8 rows of 8 one-bit pixels take 8 bytes, which
             // arrive as 3 + 5.
             HbbMaskHeader m{1, 2, 8, 8, 1, 1, 0, 0, 1, 0, 0, 8};
             // A braced list is evaluated from left to right, so the steps run in the order
             // written; ordinary function arguments would not promise that.
             return std::vector<int>{hbb_DrawImageMask(c, &m), hbb_SendImageData(c, bytes.data(), 3),
                                     hbb_SendImageData(c, bytes.data() + 3, 5)};
         },
         {0, 0, 0}, {"HB_DrawImageMask"}},
        {"data past the announced size drops the image", [&bytes](OutputChannel* c) {
             // The second piece makes 6 + 6 = 12, past the 10 announced, and the image is dropped.
             // The last 4 bytes would have completed 6 + 4 = 10, yet they are refused because
             // nothing waits any more.
             const HbbImageHeader h = imageHeader(0, 10);
             return std::vector<int>{hbb_DrawImage(c, &h), hbb_SendImageData(c, bytes.data(), 6),
                                     hbb_SendImageData(c, bytes.data(), 6), hbb_SendImageData(c, bytes.data(), 4)};
         },
         {0, 0, -1, -1}, {}},
        {"missing bytes drop the image", [](OutputChannel* c) {
             // A null pointer with a non-zero count is an error that ends the wait, not an empty
             // piece that could be sent again.
             const HbbImageHeader h = imageHeader(0, 10);
             return std::vector<int>{hbb_DrawImage(c, &h), hbb_SendImageData(c, nullptr, 4)};
         },
         {0, -1}, {}},
        {"sizes whose sum passes 32 bits are refused", [](OutputChannel* c) {
             // The sum is 0x100000010, which would wrap to 0x10 in 32 bits, and a mere 16 bytes
             // would then look like the complete data. The refusal must come at the header, before
             // anything is kept.
             const HbbImageHeader h = imageHeader(0xFFFFFFF0u, 0x20);
             return std::vector<int>{hbb_DrawImage(c, &h)};
         },
         {-1}, {}},
        {"no header", [](OutputChannel* c) {
             return std::vector<int>{hbb_DrawImage(c, nullptr), hbb_DrawImageMask(c, nullptr)};
         },
         {-1, -1}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Recorder::get().clear();
        EXPECT_EQ(row.steps(ch), row.answers);
        EXPECT_EQ(Recorder::get().names(), row.names);
        EXPECT_EQ(ch->session->pendingKind, kHbbPendingNone);
        EXPECT_EQ(ch->liveAllocations, base);
    }
}

// Data in one piece is drawn from the caller's bytes: no block of its size is taken.
TEST_F(BridgeCallsTest, AnImageInOnePieceIsDrawnWithoutACopy)
{
    const std::vector<BYTE> image = pattern(4000, 7);
    const HbbImageHeader h = imageHeader(0, 4000);
    // Counted before the header is sent, so the checks below measure the blocks this image adds.
    const long blocks = PLT_LiveGlobalBlocks();
    ASSERT_EQ(hbb_DrawImage(ch, &h), 0);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks + 1) << "the header copy alone";
    // No data buffer exists at this point; the header alone does not reserve the announced 4000
    // bytes.
    EXPECT_EQ(ch->session->pendingData, nullptr);
    ASSERT_EQ(hbb_SendImageData(ch, image.data(), 4000), 0);
    ASSERT_EQ(Recorder::get().lines().size(), 1u);
    // The spaces on both sides make the match a whole argument, so all 4000 bytes must be there
    // and no more. The failure message is cut short because the line holds over 8000 characters.
    EXPECT_NE(Recorder::get().lines()[0].find(" " + hexOf(image) + " "), std::string::npos)
        << Recorder::get().lines()[0].substr(0, 120);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
    EXPECT_EQ(ch->liveAllocations, base);
}

TEST_F(BridgeCallsTest, ThePaletteIsCopiedSoTheCallersMayGo)
{
    std::vector<BYTE> palette = {0, 0, 0, 255, 255, 255};
    HbbImageHeader h = imageHeader(0, 4);
    h.colourSpace = 11;
    h.colourDepth = 1;
    // Two entries of three bytes each give the 6 bytes below.
    h.paletteEntries = 2;
    h.paletteBytes = 6;
    h.palette = palette.data();
    ASSERT_EQ(hbb_DrawImage(ch, &h), 0);
    // Stands for a caller that reuses its memory between header and data. Had the session kept the
    // caller's pointer, the log would show ee six times instead of 000000ffffff.
    std::fill(palette.begin(), palette.end(), 0xEE);
    const BYTE data[4] = {0xF0, 0x0F, 0xAA, 0x55};
    ASSERT_EQ(hbb_SendImageData(ch, data, 4), 0);
    ASSERT_EQ(Recorder::get().lines().size(), 1u);
    EXPECT_NE(Recorder::get().lines()[0].find(" 2 6 000000ffffff "), std::string::npos) << Recorder::get().lines()[0];
    EXPECT_EQ(ch->liveAllocations, base);
}

// The direct calls receive header and data together, so they draw at once without a pending image.
// They must convert the header as the waiting path does, turning kinds and polarity into flags.
TEST_F(BridgeCallsTest, TheMaskHeaderAndDirectDrawsKeepTheirFlags)
{
    const BYTE data[2] = {0xAB, 0xCD};
    // The 9 is logged as the flag 1. The matrix 2 0 0 2 5 6 follows the size in the header but
    // comes before it in the decomposer's call; 16 by 1 pixels take the 2 bytes of data.
    HbbMaskHeader m{3, 4, 16, 1, 9, 2, 0, 0, 2, 5, 6, 2};
    ASSERT_EQ(hbb_DrawImageMaskDirect(ch, &m, data), 0);
    HbbImageHeader h = imageHeader(1, 1);
    // Mask and image arrive as separate pointers. They lie one byte apart here, which is the 1
    // logged after the image bytes.
    ASSERT_EQ(hbb_DrawImageDirect(ch, &h, data, data + 1), 0);
    EXPECT_EQ(Recorder::get().lines(),
              (std::vector<std::string>{"HB_DrawImageMask 3 4 2 0 0 2 5 6 16 1 1 2 abcd",
                                        "HB_DrawImage 10 20 1 0 0 1 0 0 10 40 1 1 1 1 3 8 0 0 null 1 8 1 1 ab cd 1 nofile"}));
}

// A new header drops the one still waiting (its buffer, palette copy and header), and the stop
// frees one left waiting: nothing is left allocated.
TEST_F(BridgeCallsTest, APendingImageIsFreedByTheNextHeaderAndByStop)
{
    const long blocks = PLT_LiveGlobalBlocks();
    std::vector<BYTE> palette = {1, 2, 3};
    HbbImageHeader first = imageHeader(10, 100);
    // The copy goes by the byte count: paletteEntries stays 0, yet a palette block is expected
    // below.
    first.paletteBytes = 3;
    first.palette = palette.data();
    ASSERT_EQ(hbb_DrawImage(ch, &first), 0);
    const BYTE some[5] = {};
    // Five bytes of the announced 110 cannot be drawn yet, so they have to be stored, which takes
    // the third block.
    ASSERT_EQ(hbb_SendImageData(ch, some, 5), 0); // never completed
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks + 3) << "header, palette copy and data";
    const HbbImageHeader second = imageHeader(0, 8);
    ASSERT_EQ(hbb_DrawImage(ch, &second), 0);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks + 1) << "the first image dropped; the second has no piece yet";
    EXPECT_EQ(ch->session->pendingExpected, 8u);
    HbbMaskHeader third{1, 2, 8, 8, 1, 1, 0, 0, 1, 0, 0, 8};
    // Replaces the waiting image with a mask: one pending slot serves both kinds, so a header of
    // either kind ends the wait of the other.
    ASSERT_EQ(hbb_DrawImageMask(ch, &third), 0); // left waiting
    EXPECT_EQ(ch->session->pendingKind, kHbbPendingMask);
    EXPECT_TRUE(Recorder::get().lines().empty());
    ASSERT_EQ(hbb_Stop(ch), 0);
    // Zero rather than base, because the stop also gives back what the start had allocated. The
    // channel outlives its session and can still be read here.
    EXPECT_EQ(ch->liveAllocations, 0);
    EXPECT_EQ(ch->session, nullptr);
}
