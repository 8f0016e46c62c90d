// The command processor with a scripted filter at the head of the chain: the conversions of
// the callers' arrays, the rules for lines and images, and scratch buffers on a short heap.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "ImagerFixture.h"

using imgtest::Reports;
using imgtest::ScriptFilter;
using imgtest::withoutLine;

namespace {

// The backslashed path, without an extension, that ends each expected heap report. bufferReport
// and finalReport append it, so the text left by withoutLine has to stop exactly here.
constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\src\\IMG_CommandProcessor";

// Runs the real command processor against a scripted filter. A test calls the processor, then
// reads from script_ what reached the chain: counters for the calls, copies or pointers for their
// arguments. Setting script_.result or script_.flushResult to -1 makes the chain refuse.
class CommandProcessorTest : public imgtest::ImagerTest {
public:
    void SetUp() override
    {
        // The base set-up comes first because startPage() and processor() depend on it. A fatal
        // failure in SetUp makes gtest skip the test body, so no test runs without a page and a
        // script.
        ImagerTest::SetUp();
        ASSERT_EQ(startPage(), 0);
        imgtest::installScript(script_, processor());
    }
    // An ASSERT inside a helper returns from the helper only. A refused mode is recorded as a
    // failure, but the calling test carries on.
    void setDrawMode(int32_t mode) { ASSERT_EQ(IMG_CommandProcessor_SetDrawMode(processor(), mode), 0); }
    void setRop(int32_t kind, int32_t code) { ASSERT_EQ(IMG_CommandProcessor_SetRopMode(processor(), kind, code), 0); }

    // As a fixture member it is still alive during TearDown, when the processor's chain may still
    // point at it.
    ScriptFilter script_;
};

// Takes all the list heap has left for objects, and gives it back at the end.
class ExhaustedHeap {
public:
    // Requests run from 1 MiB down to 1 byte, halving each time, and each size is repeated until
    // it fails. Large blocks take the bulk and the small ones fill the gaps, so afterwards not
    // even one byte can be had.
    explicit ExhaustedHeap(MEM_Manager* memory) : memory_(memory)
    {
        for (uint32_t size = 1u << 20; size != 0; size /= 2)
            while (void* block = MEM_Alloc(memory, size))
                blocks_.push_back(block);
    }
    // Runs when the test body ends, before the fixture's TearDown, so the heap is whole again by
    // then. Blocks a test allocated itself are not in the list and remain the test's to free.
    ~ExhaustedHeap()
    {
        for (void* block : blocks_)
            MEM_Free(memory_, block);
    }

private:
    MEM_Manager* memory_;
    // The vector lives on the ordinary C++ heap, so it can still grow while the list heap is full.
    std::vector<void*> blocks_;
};

// The text reported for one failed attempt. The size is the whole buffer in bytes: three points of
// two 4-byte floats give 24.
std::string bufferReport(int bytes)
{
    return "Cannot allocate buffer " + std::to_string(bytes) + " bytes file = " + kUnit;
}

// The text reported once no attempt is left. It starts with the page number right-aligned in four
// columns, so page 1 and 24 bytes give "   1:No Buffer 24 bytes file = " and the path.
std::string finalReport(int page, int bytes)
{
    char head[16];
    std::snprintf(head, sizeof head, "%4d", page);
    return std::string(head) + ":No Buffer " + std::to_string(bytes) + " bytes file = " + kUnit;
}

}  // namespace

TEST_F(CommandProcessorTest, AClosedAxisParallelPolylineInFillModeBecomesOneRectangle)
{
    // The flag rectangle says which of the two calls the chain must see; the other one must stay
    // at zero.
    struct Case {
        const char* what;
        int32_t drawMode;
        HB_ShortPoint points[5];
        bool rectangle;
    };
    // Each negative case breaks a single condition. The unclosed one ends at (0,1), which keeps
    // its last edge vertical and misses only the start; the askew one slants the first edge
    // through (10,1) but still closes.
    const Case cases[] = {
        {"horizontal first", IMG_DRAW_MODE_FILL, {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, true},
        {"vertical first", IMG_DRAW_MODE_FILL, {{0, 0}, {0, 5}, {10, 5}, {10, 0}, {0, 0}}, true},
        {"from the far corner", IMG_DRAW_MODE_FILL, {{10, 5}, {0, 5}, {0, 0}, {10, 0}, {10, 5}}, true},
        {"stroke mode", IMG_DRAW_MODE_STROKE, {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, false},
        {"fill and stroke", 2, {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, false},
        {"not closed", IMG_DRAW_MODE_FILL, {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 1}}, false},
        {"one edge askew", IMG_DRAW_MODE_FILL, {{0, 0}, {10, 1}, {10, 5}, {0, 5}, {0, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setDrawMode(c.drawMode);
        // One script serves all the cases, so its counters go back to zero before each.
        script_.rectangles = script_.drawLines = 0;
        ASSERT_EQ(IMG_CommandProcessor_DrawLine(processor(), 5, c.points), 0);
        if (c.rectangle) {
            ASSERT_EQ(script_.rectangles, 1);
            EXPECT_EQ(script_.drawLines, 0);
            // The corners arrive sorted, smaller one first, whatever the starting point or
            // direction: the outline that begins at (10,5) gives (0,0) and (10,5) too.
            EXPECT_EQ(script_.rectangle[0].x, 0.0f);
            EXPECT_EQ(script_.rectangle[0].y, 0.0f);
            EXPECT_EQ(script_.rectangle[1].x, 10.0f);
            EXPECT_EQ(script_.rectangle[1].y, 5.0f);
            EXPECT_EQ(script_.inclusive, 1);
        } else {
            EXPECT_EQ(script_.rectangles, 0);
            ASSERT_EQ(script_.drawLines, 1);
            // A polyline that is no rectangle keeps all five points, the closing one included,
            // converted from shorts to floats.
            ASSERT_EQ(script_.lineCount, 5);
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(script_.linePoints[i].x, c.points[i].x) << i;
                EXPECT_EQ(script_.linePoints[i].y, c.points[i].y) << i;
            }
        }
    }
}

TEST_F(CommandProcessorTest, UpToFiveRepeatsOfOnePointDrawNothing)
{
    const HB_ShortPoint same[6] = {{-3, 7}, {-3, 7}, {-3, 7}, {-3, 7}, {-3, 7}, {-3, 7}};
    // Counts of 0 and 1 fall under the same rule: success is returned and the chain hears nothing.
    for (uint16_t n : {0, 1, 2, 5}) {
        EXPECT_EQ(IMG_CommandProcessor_DrawLine(processor(), n, same), 0) << n;
        EXPECT_EQ(script_.drawLines, 0) << n;
    }
    // The sixth equal point passes the limit, so the line goes through although it has no length.
    // The rule looks at the count as well as at the points.
    EXPECT_EQ(IMG_CommandProcessor_DrawLine(processor(), 6, same), 0);
    ASSERT_EQ(script_.drawLines, 1);
    EXPECT_EQ(script_.lineCount, 6);
    EXPECT_EQ(script_.linePoints[5].x, -3.0f);
    EXPECT_EQ(script_.linePoints[5].y, 7.0f);
    // A difference in y alone is enough for a two-point line to be drawn, which takes the counter
    // from 1 to 2.
    const HB_ShortPoint two[2] = {{-3, 7}, {-3, 8}};
    EXPECT_EQ(IMG_CommandProcessor_DrawLine(processor(), 2, two), 0);
    EXPECT_EQ(script_.drawLines, 2);
    // A line the chain refuses fails with the chain's result.
    script_.result = -1;
    EXPECT_EQ(IMG_CommandProcessor_DrawLine(processor(), 2, two), -1);
}

TEST_F(CommandProcessorTest, OnAnExhaustedHeapABufferIsTriedAgainOnceAfterAFlush)
{
    const HB_ShortPoint points[3] = {{1, 2}, {3, 4}, {5, 6}};
    const uint16_t lengths[3] = {7, 8, 9};
    // The heap is filled before the reports are collected, so the list holds what the processor
    // call adds and nothing from filling the heap.
    ExhaustedHeap exhausted(memory());
    Reports reports;
    // The points need 3 * 8 = 24 bytes and are asked for before the lengths. The first attempt
    // fails, the chain is flushed once, the second attempt fails too, and the final report
    // follows: three reports, all naming 24 bytes.
    EXPECT_EQ(IMG_CommandProcessor_DrawScanline(processor(), 3, points, lengths), -1);
    EXPECT_EQ(script_.flushes, 1);
    EXPECT_EQ(script_.scanlines, 0);
    ASSERT_EQ(reports.all().size(), 3u);
    EXPECT_EQ(withoutLine(reports.all()[0]), bufferReport(24));
    EXPECT_EQ(withoutLine(reports.all()[1]), bufferReport(24));
    EXPECT_EQ(withoutLine(reports.all()[2]), finalReport(1, 24));

    // A flush that fails ends the attempt at once.
    reports.clear();
    script_.flushResult = -1;
    EXPECT_EQ(IMG_CommandProcessor_DrawLine(processor(), 3, points), -1);
    // The counter still holds the 1 from the first half, so 2 means a single new flush.
    EXPECT_EQ(script_.flushes, 2);
    // With no second attempt there is one attempt report and then the final one.
    ASSERT_EQ(reports.all().size(), 2u);
    EXPECT_EQ(withoutLine(reports.all()[1]), finalReport(1, 24));
}

TEST_F(CommandProcessorTest, AFlushThatGivesMemoryBackLetsTheSecondAttemptSucceed)
{
    // Taken before the heap is exhausted, so it is not among the blocks ExhaustedHeap frees. The
    // flush gives it back, and a second free would follow if both owned it.
    void* held = MEM_Alloc(memory(), 64);
    ASSERT_NE(held, nullptr);
    ExhaustedHeap exhausted(memory());
    script_.flushGivesBack = held;
    const HB_ShortPoint points[3] = {{1, 2}, {3, 4}, {5, 6}};
    Reports reports;
    EXPECT_EQ(IMG_CommandProcessor_DrawLine(processor(), 3, points), 0);
    EXPECT_EQ(script_.flushes, 1);
    ASSERT_EQ(script_.drawLines, 1);
    EXPECT_EQ(script_.linePoints[2].x, 5.0f);
    // Only the first attempt is reported. A second attempt that succeeds leaves no final report,
    // and the line is drawn as usual.
    ASSERT_EQ(reports.all().size(), 1u);
    EXPECT_EQ(withoutLine(reports.all()[0]), bufferReport(24));
}

TEST_F(CommandProcessorTest, AScanlineWhoseLengthsFindNoRoomGivesItsPointBufferBack)
{
    // A hole of exactly three heap units: room for the 24 bytes of three points, none for
    // the lengths after them.
    void* hole = MEM_Alloc(memory(), 32);
    ASSERT_NE(hole, nullptr);
    ExhaustedHeap exhausted(memory());
    // Freed after the heap is full, the hole is the one place left, so the point buffer must land
    // in it.
    MEM_Free(memory(), hole);
    const HB_ShortPoint points[3] = {{1, 2}, {3, 4}, {5, 6}};
    const uint16_t lengths[3] = {7, 8, 9};
    Reports reports;
    EXPECT_EQ(IMG_CommandProcessor_DrawScanline(processor(), 3, points, lengths), -1);
    EXPECT_EQ(script_.scanlines, 0);
    ASSERT_EQ(reports.all().size(), 3u);
    // Six bytes are three 2-byte lengths. That the reports name 6 and not 24 shows that the points
    // found their room and the lengths did not.
    EXPECT_EQ(withoutLine(reports.all()[0]), bufferReport(6));
    EXPECT_EQ(withoutLine(reports.all()[2]), finalReport(1, 6));
    // The hole can be had again at the same address only if the failed call returned its point
    // buffer. A leaked buffer would still occupy it.
    void* again = MEM_Alloc(memory(), 32);
    EXPECT_EQ(again, hole);
    MEM_Free(memory(), again);
}

TEST_F(CommandProcessorTest, LineStylesTwoToFiveHandOnBuiltInDashes)
{
    struct Case {
        int32_t style;
        uint16_t count;
        std::vector<float> dashes;  // empty: no array
    };
    // Passed for every style in the table, so a built-in pattern in the result proves that the
    // caller's dashes were ignored.
    const float mine[3] = {2.5f, 0.5f, 4.0f};
    // Styles 2 to 5 are given a count of 9 with an array of three, so the array must not be read
    // for them. Style 6 alone takes the caller's dashes.
    const Case cases[] = {
        {2, 9, {3, 1}},
        {3, 9, {1, 1}},
        {4, 9, {3, 1, 1, 1}},
        {5, 9, {3, 1, 1, 1, 1, 1}},
        {6, 3, {2.5f, 0.5f, 4.0f}},
        {0, 3, {}},
        {1, 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        ASSERT_EQ(IMG_CommandProcessor_SetLineStyle(processor(), c.style, 0.5f, c.count, mine), 0);
        EXPECT_EQ(script_.style, c.style);
        if (c.dashes.empty()) {
            EXPECT_EQ(script_.dashArray, nullptr);
            EXPECT_EQ(script_.dashCount, c.count);  // the caller's count, unused
        } else {
            // For the built-in styles the count is replaced along with the dashes: style 4 goes in
            // with 9 and comes out with 4.
            ASSERT_EQ(script_.dashCount, c.dashes.size());
            EXPECT_NE(script_.dashArray, mine);  // always a buffer of the chain's own
            for (size_t i = 0; i < c.dashes.size(); ++i)
                EXPECT_EQ(script_.dashes[i], c.dashes[i]) << i;
        }
    }
    // Style 6 has no pattern to fall back on, so a missing array fails.
    EXPECT_EQ(IMG_CommandProcessor_SetLineStyle(processor(), 6, 0.5f, 3, nullptr), -1);
}

TEST_F(CommandProcessorTest, DrawImageRefusesDataAndFileTogetherAndDropsTheMask)
{
    IMG_ImageRecord record{};
    const uint8_t data[4] = {};
    const uint8_t mask[4] = {};
    Reports reports;
    // Two sources for one image are refused before the chain is called and without a report.
    EXPECT_EQ(IMG_CommandProcessor_DrawImage(processor(), &record, nullptr, nullptr, data, "file"), -1);
    EXPECT_EQ(script_.images, 0);
    EXPECT_TRUE(reports.all().empty());
    // A mask is no error: the call succeeds, the chain gets null in its place, and one report
    // tells of it.
    EXPECT_EQ(IMG_CommandProcessor_DrawImage(processor(), &record, mask, nullptr, data, nullptr), 0);
    ASSERT_EQ(script_.images, 1);
    EXPECT_EQ(script_.imageMask, nullptr);
    // The image data is handed on as the caller's own pointer, unlike the dash arrays, which are
    // copied.
    EXPECT_EQ(script_.imageData, data);
    ASSERT_EQ(reports.all().size(), 1u);
    EXPECT_EQ(reports.all()[0], "   1:MaskData found in draw image command");
}

TEST_F(CommandProcessorTest, NonCopyRasterOperationsClearTheImagesSmoothing)
{
    struct Case {
        int32_t kind, code;
        bool copy;
    };
    // Whether a code means copy depends on its kind: 13 copies under kind 0 but not under kind 1.
    const Case cases[] = {{1, 0x88, false}, {1, 0xCC, true}, {0, 13, true}, {0, 7, false}, {1, 13, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.code);
        setRop(c.kind, c.code);
        // A new record for each case, so every flag starts set and a cleared one must have been
        // cleared by this call.
        IMG_ImageRecord image{};
        image.twoColour = image.smoothReduce = image.smoothEnlarge = 1;
        image.smoothReduceParam = 5;
        image.smoothEnlargeParam = 0x50;
        image.collapse = 1;  // the terminator's to clear, not the processor's
        ASSERT_EQ(IMG_CommandProcessor_DrawImage(processor(), &image, nullptr, nullptr, nullptr, nullptr), 0);
        const IMG_ImageRecord& got = script_.image;
        // Serves as the expected flag and as a factor for the parameters: 5 * kept is 5 for a copy
        // and 0 otherwise.
        const int kept = c.copy ? 1 : 0;
        EXPECT_EQ(got.twoColour, kept);
        EXPECT_EQ(got.smoothReduce, kept);
        EXPECT_EQ(got.smoothEnlarge, kept);
        EXPECT_EQ(got.smoothReduceParam, 5 * kept);
        EXPECT_EQ(got.smoothEnlargeParam, 0x50 * kept);
        EXPECT_EQ(got.collapse, 1);

        // The mask record follows the same rule, its reduce flag included, and collapse again
        // passes untouched.
        IMG_ImageMaskRecord mask{};
        mask.reduce = mask.maskSmoothReduce = mask.maskSmoothEnlarge = mask.collapse = 1;
        mask.maskSmoothReduceParam = 3;
        mask.maskSmoothEnlargeParam = 0x30;
        const uint8_t bits[1] = {};
        ASSERT_EQ(IMG_CommandProcessor_DrawImageMask(processor(), &mask, bits), 0);
        const IMG_ImageMaskRecord& gotMask = script_.imageMaskRecord;
        EXPECT_EQ(gotMask.reduce, kept);
        EXPECT_EQ(gotMask.maskSmoothReduce, kept);
        EXPECT_EQ(gotMask.maskSmoothEnlarge, kept);
        EXPECT_EQ(gotMask.maskSmoothReduceParam, 3 * kept);
        EXPECT_EQ(gotMask.maskSmoothEnlargeParam, 0x30 * kept);
        EXPECT_EQ(gotMask.collapse, 1);
    }
}

TEST_F(CommandProcessorTest, BezierControlPointsAreCountedBeyondSixteenBits)
{
    // 21,846 segments have 65,538 control points, two more than 16 bits can count.
    const uint16_t segments = 21846;
    std::vector<HB_FloatPoint> points(3u * segments);
    // Every point has its own value, so a lost or shifted one shows. Floats hold whole numbers of
    // this size exactly.
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = HB_FloatPoint{static_cast<float>(i), -static_cast<float>(i)};
    for (bool path : {false, true}) {
        SCOPED_TRACE(path ? "AddBezierPath" : "DrawBezier");
        // Cleared so that the pointer left by the first round cannot satisfy the second.
        script_.bezierPoints = nullptr;
        int32_t result = path ? IMG_CommandProcessor_AddBezierPath(processor(), points.data(), segments)
                              : IMG_CommandProcessor_DrawBezier(processor(), IMG_Point{1, 2}, points.data(), segments);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(script_.segments, segments);
        ASSERT_NE(script_.bezierPoints, nullptr);
        EXPECT_NE(static_cast<const void*>(script_.bezierPoints), static_cast<const void*>(points.data()));
        // Compares bytes, so both point types must have the same layout of two floats. It reads
        // through the pointer after the call has returned, so the buffer has to outlive the call.
        EXPECT_EQ(std::memcmp(script_.bezierPoints, points.data(), points.size() * sizeof(IMG_Point)), 0);
    }
}

TEST_F(CommandProcessorTest, DrawModeAndRasterOperationAreKeptEvenWhenTheChainFails)
{
    // The chain now refuses each call, yet the processor must remember the new values: its fields
    // are read directly below.
    script_.result = -1;
    EXPECT_EQ(IMG_CommandProcessor_SetDrawMode(processor(), IMG_DRAW_MODE_FILL), -1);
    EXPECT_EQ(processor()->drawMode, IMG_DRAW_MODE_FILL);
    EXPECT_EQ(IMG_CommandProcessor_SetRopMode(processor(), 1, 0x66), -1);
    EXPECT_EQ(processor()->ropKind, 1);
    EXPECT_EQ(processor()->ropCode, 0x66);
    // The counters show that the chain was asked; the failure is its answer and not an early
    // return.
    EXPECT_EQ(script_.drawModes, 1);
    EXPECT_EQ(script_.ropModes, 1);
}

TEST_F(CommandProcessorTest, MissingProcessorSlotOrArrayFailsWithoutAnyCall)
{
    EXPECT_EQ(IMG_CommandProcessor_InitPath(nullptr), -1);
    EXPECT_EQ(IMG_CommandProcessor_DrawLine(nullptr, 2, nullptr), -1);
    EXPECT_EQ(IMG_CommandProcessor_InitPath(processor()), -1);  // the script has no InitPath
    EXPECT_EQ(IMG_CommandProcessor_DrawLine(processor(), 2, nullptr), -1);
    EXPECT_EQ(IMG_CommandProcessor_DrawScanline(processor(), 2, nullptr, nullptr), -1);
    EXPECT_EQ(IMG_CommandProcessor_AddLinePath(processor(), nullptr, 1), -1);
    EXPECT_EQ(IMG_CommandProcessor_AddBezierPath(processor(), nullptr, 1), -1);
    // The counters only go up, so a sum of zero means that none of the three was called.
    EXPECT_EQ(script_.drawLines + script_.scanlines + script_.beziers, 0);
}
