// The Imager's gates: every check with its exact text, the page they need, and the codes and
// records they hand to the chain.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "IMG_Imager.h"
#include "ImagerFixture.h"
#include "ImgCallRecorder.h"
#include "WinTypes.h"

using imgtest::Reports;
using imgtest::requireText;
using imgtest::withoutLine;

namespace {

using Call = std::function<int32_t(IMG_Job*)>;

// Serves both as the origin of every pattern and as the two corners of the rectangle clip. The
// coordinates differ, so the (3,4) in the expected records would expose swapped axes.
const HB_IntPoint kStart{3, 4};
// Three bytes are enough for an RGB colour. The palette cases reuse the array with a stated size
// of 6 bytes, so only its first three bytes may be read there; the expected records show them as
// FF0000.
const uint8_t kRed[3] = {0xFF, 0x00, 0x00};
// The tail bytes differ from the first one on purpose. As colour space 3 a pattern records 400000,
// as colour space 4 it records 409999, so a gate that forgets to drop the tail of a gray value is
// caught.
const uint8_t kGray[3] = {0x40, 0x99, 0x99};
// Stands for any block of image, mask, pattern, pitch or code data. Some calls declare sizes far
// beyond these 8 bytes, 65535 in one accepted image, so nothing behind the gates may walk the data
// by its declared size in these tests. The expected records show the leading AA55AA.
const uint8_t kBits[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
// The array is longer than its text and padded with zeros, so the case that claims a name of 65
// bytes still points at 70 real ones.
const uint8_t kFace[70] = "Arial";
// Supplies the lines and the columns of a one-block rectangle set, and the two entries that go
// with the two points of a scanline call.
const uint16_t kShort[2] = {1, 1};
const float kFloat[4] = {0, 0, 1, 1};
// Three points fit a line path of count 3, and also a Bezier call of count 1, since a cubic
// segment takes two control points and an end point after the current point.
const HB_FloatPoint kFloatPoints[3] = {{1, 1}, {2, 2}, {3, 3}};
const HB_ShortPoint kShortPoints[2] = {{1, 1}, {5, 5}};
// Every ordered comparison with NaN is false, so a check that asks for a value inside a range
// refuses it, while one that only looks for values outside the range would let it through. The
// ellipse chord case relies on the refusal.
const float kNaN = std::nanf("");
// A non-null pointer for void* parameters, where only null or not null matters; the records print
// it as ptr. The cast removes const from a constant array, so nothing may write through it.
void* const kAny = const_cast<uint8_t*>(kBits);

// Every gate with arguments that pass its own checks.
struct Gate {
    // Used only in the trace message, to tell which gate failed.
    const char* name;
    // Leaves the job open as the one parameter, so the same call can be made with a real job or
    // with null.
    Call call;
};

// Lists each gate once, with all arguments but the job fixed. Because these arguments pass the
// gate's own checks, a report from one of these calls can only stem from the job or the page. Add
// a new gate here and raise the expected count in the test that walks the list.
std::vector<Gate> validGates()
{
    return {
        {"SetLineWidth", [](IMG_Job* j) { return IMG_SetLineWidth(j, 1); }},
        {"SetLineCap", [](IMG_Job* j) { return IMG_SetLineCap(j, 1); }},
        {"SetLineJoin", [](IMG_Job* j) { return IMG_SetLineJoin(j, 1); }},
        {"SetMiterLimit", [](IMG_Job* j) { return IMG_SetMiterLimit(j, 10); }},
        {"SetLineType", [](IMG_Job* j) { return IMG_SetLineType(j, 0, 0, 0, nullptr); }},
        {"AdjustStroke", [](IMG_Job* j) { return IMG_AdjustStroke(j, TRUE); }},
        {"SetFillMode", [](IMG_Job* j) { return IMG_SetFillMode(j, 1); }},
        {"SetDrawMode", [](IMG_Job* j) { return IMG_SetDrawMode(j, 1); }},
        {"SetRopMode", [](IMG_Job* j) { return IMG_SetRopMode(j, 1, 13); }},
        {"SetGraphicsMode", [](IMG_Job* j) { return IMG_SetGraphicsMode(j, 0, 0); }},
        {"SetColorParameter", [](IMG_Job* j) { return IMG_SetColorParameter(j, nullptr); }},
        {"SetMatrix", [](IMG_Job* j) { return IMG_SetMatrix(j, 1, 0, 0, 1, 0, 0); }},
        {"SetSolidColor", [](IMG_Job* j) { return IMG_SetSolidColor(j, 2, 4, kRed); }},
        {"SetHatchPattern", [](IMG_Job* j) { return IMG_SetHatchPattern(j, &kStart, 2, 4, 4, TRUE, kRed, kRed, 1, 1); }},
        {"SetMaskPattern",
         [](IMG_Job* j) { return IMG_SetMaskPattern(j, &kStart, 2, 4, 4, TRUE, kRed, kRed, 1, 8, 8, kBits); }},
        {"SetRasterPattern", [](IMG_Job* j) { return IMG_SetRasterPattern(j, &kStart, 2, 4, 8, 1, 1, 1, 3, kBits); }},
        {"InitClip", [](IMG_Job* j) { return IMG_InitClip(j); }},
        {"SetRectangleClip", [](IMG_Job* j) { return IMG_SetRectangleClip(j, 1, &kStart, &kStart); }},
        {"ClipPath", [](IMG_Job* j) { return IMG_ClipPath(j, 1); }},
        {"SetClipRegion", [](IMG_Job* j) { return IMG_SetClipRegion(j, 1, 4, kFloat); }},
        {"OffsetClip", [](IMG_Job* j) { return IMG_OffsetClip(j, 1, 1); }},
        {"InitPath", [](IMG_Job* j) { return IMG_InitPath(j); }},
        {"MovePoint", [](IMG_Job* j) { return IMG_MovePoint(j, 1, 1); }},
        {"AddLinePath", [](IMG_Job* j) { return IMG_AddLinePath(j, 3, kFloatPoints); }},
        {"AddRectanglePath", [](IMG_Job* j) { return IMG_AddRectanglePath(j, 5, 5); }},
        {"AddRoundRectanglePath", [](IMG_Job* j) { return IMG_AddRoundRectanglePath(j, 0, 0, 9, 9, 1, 1); }},
        {"AddEllipseArcPath", [](IMG_Job* j) { return IMG_AddEllipseArcPath(j, 5, 5, 2, 1, 0, 90); }},
        {"AddEllipseChordPath", [](IMG_Job* j) { return IMG_AddEllipseChordPath(j, 5, 5, 2, 1, 0, 90); }},
        {"AddEllipsePiePath", [](IMG_Job* j) { return IMG_AddEllipsePiePath(j, 5, 5, 2, 1, 0, 90); }},
        {"AddBezierPath", [](IMG_Job* j) { return IMG_AddBezierPath(j, 1, kFloatPoints); }},
        {"ClosePath", [](IMG_Job* j) { return IMG_ClosePath(j); }},
        {"DrawPath", [](IMG_Job* j) { return IMG_DrawPath(j, 0); }},
        {"DrawLine", [](IMG_Job* j) { return IMG_DrawLine(j, 1, kShortPoints); }},
        {"DrawScanline", [](IMG_Job* j) { return IMG_DrawScanline(j, 2, kShortPoints, kShort); }},
        {"DrawRectangle", [](IMG_Job* j) { return IMG_DrawRectangle(j, 0, 0, 5, 5, 1); }},
        {"DrawRectangleSet",
         [](IMG_Job* j) {
             // The gate takes non-const pointers, hence the casts. The arrays behind them are
             // constants, so writing to them would be undefined behaviour.
             return IMG_DrawRectangleSet(j, 1, 1, 0, const_cast<uint16_t*>(kShort), const_cast<uint16_t*>(kShort),
                                         const_cast<float*>(kFloat), const_cast<float*>(kFloat),
                                         const_cast<float*>(kFloat));
         }},
        {"DrawRoundRectangle", [](IMG_Job* j) { return IMG_DrawRoundRectangle(j, 0, 0, 9, 9, 1, 1); }},
        {"DrawCircleArc", [](IMG_Job* j) { return IMG_DrawCircleArc(j, 5, 5, 2, 0, 90); }},
        {"DrawCirclePie", [](IMG_Job* j) { return IMG_DrawCirclePie(j, 5, 5, 2, 0, 90); }},
        {"DrawEllipseArc", [](IMG_Job* j) { return IMG_DrawEllipseArc(j, 5, 5, 2, 1, 0, 90); }},
        {"DrawEllipseChord", [](IMG_Job* j) { return IMG_DrawEllipseChord(j, 5, 5, 2, 1, 0, 90); }},
        {"DrawEllipsePie", [](IMG_Job* j) { return IMG_DrawEllipsePie(j, 5, 5, 2, 1, 0, 90); }},
        {"DrawBezier", [](IMG_Job* j) { return IMG_DrawBezier(j, 1, 0, 0, kFloatPoints); }},
        {"DrawImageMask",
         [](IMG_Job* j) { return IMG_DrawImageMask(j, 0, 0, 1, 0, 0, 1, 0, 0, 8, 8, TRUE, 8, kBits); }},
        {"DrawImage",
         [](IMG_Job* j) {
             // One row of 8 gray pixels: the size of 8 divided by the height of 1 gives a row of 8
             // bytes. With mask FALSE, the mask size of 0 and the null mask data are acceptable.
             return IMG_DrawImage(j, 0, 0, 1, 0, 0, 1, 0, 0, 8, 1, FALSE, TRUE, 0, TRUE, 3, 8, 0, 0, nullptr, 1, 8, 1,
                                  8, nullptr, kBits, nullptr);
         }},
        {"DrawFont", [](IMG_Job* j) { return IMG_DrawFont(j, &kStart, kBits, 0); }},
        {"SetLogFont",
         [](IMG_Job* j) { return IMG_SetLogFont(j, 10, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 5, kFace, 0, 0, nullptr); }},
        {"DrawCodeFont",
         [](IMG_Job* j) {
             // After the position (1,2) come pitch mode, pitch length, pitch data, code size and
             // code data. The 1, 4 and kRed further on are background transparency, background
             // colour space and background colour. The failure cases below change these one at a
             // time.
             return IMG_DrawCodeFont(j, 1, 2, 1, 1, kBits, 1, kBits, 0, 0, 1, 4, kRed, 0, 0, 0, 0, 0);
         }},
        {"DrawDataFont", [](IMG_Job* j) { return IMG_DrawDataFont(j, 1, 2, 7, kBits); }},
        {"StartFontRegister", [](IMG_Job* j) { return IMG_StartFontRegister(j, nullptr, nullptr, nullptr); }},
        {"EndFontRegister", [](IMG_Job* j) { return IMG_EndFontRegister(j, nullptr, nullptr, nullptr); }},
        {"GetFontRegister",
         [](IMG_Job* j) {
             // Non-null targets for the two results. Being static they start as zero and outlive
             // the call, so a pointer to them stays valid afterwards.
             static void* address;
             static int32_t count;
             return IMG_GetFontRegister(j, &address, &count, 0);
         }},
    };
}

// Starts no page of its own, because the test here needs the job in the state before the first
// page and moves it on itself.
class ImagerGateTest : public imgtest::ImagerTest {};

// For tests that need a page in progress: the recorder takes the place of the processor's
// handlers, so a test can compare what a gate forwards as plain text and choose what the chain
// answers.
class ImagerCallTest : public imgtest::ImagerTest {
public:
    void SetUp() override
    {
        // Must come first, since starting a page needs the job that the base fixture prepares.
        ImagerTest::SetUp();
        // A fatal failure here leaves SetUp before the recorder is installed, and GoogleTest then
        // skips the test body instead of running it without a page.
        ASSERT_EQ(startPage(), 0);
        // Only possible once the page has started: before that the job has no processor, which is
        // what the gate test checks through job->processor.
        recorder_.install(processor());
    }

    // Collects one line of text per forwarded call and keeps them until a test clears the list.
    // GoogleTest builds a new fixture for each test, so an answer or font result set in one test
    // doesn't reach the next.
    ImgCallRecorder recorder_;
};

}  // namespace

// Calls all gates in three states and expects -1 with exactly one report each time. Phase 0 has a
// job but no page yet, phase 1 passes a null job, and phase 2 has a job whose page has ended.
// Phases 0 and 2 must give the same text, so ending a page has to take the processor away again.
TEST_F(ImagerGateTest, EveryGateNeedsAJobAndAPageInProgress)
{
    Reports reports;
    const std::vector<Gate> gates = validGates();
    // Guards the list against a gate that is dropped or added without notice. It is an EXPECT, so
    // the phases still run when the number is off.
    EXPECT_EQ(gates.size(), 52u);  // 49 reached from HB calls, 3 only from inside
    // Before the first page, with no job, and after the page has ended.
    for (int phase = 0; phase < 3; ++phase) {
        // Runs once, ahead of the gates of the last phase. Phases 0 and 1 have to be finished by
        // then because they describe a job that never had a page.
        if (phase == 2) {
            ASSERT_EQ(startPage(), 0);
            ASSERT_EQ(HB_EndPage(handle_, 0), 0);
        }
        for (const Gate& g : gates) {
            SCOPED_TRACE(testing::Message() << g.name << " phase " << phase);
            // The same collector serves all calls, so it has to be emptied for the count below to
            // belong to this gate alone.
            reports.clear();
            // With a null job the gate has to test the pointer before it looks at job->processor;
            // the other order would dereference null rather than report.
            EXPECT_EQ(g.call(phase == 1 ? nullptr : job_), -1);
            // Has to be an ASSERT, since the next line reads element 0 and would run off an empty
            // list.
            ASSERT_EQ(reports.all().size(), 1u);
            EXPECT_EQ(withoutLine(reports.all()[0]),
                      requireText(phase == 1 ? "job != IMG_NULL" : "job->processor != IMG_NULL"));
        }
    }
}

// Goes through calls that each fail one check and expects -1, a single report quoting that check,
// and nothing in the recorder. The single report also proves that a gate stops at its first failed
// check instead of going on to the next.
TEST_F(ImagerCallTest, EachFailedCheckIsReportedWithItsTextAndNothingIsForwarded)
{
    struct Case {
        // The condition exactly as the report spells it, spaces included. That is why one entry
        // says NULL where the others say IMG_NULL: rewording a condition in a gate, even without
        // changing its meaning, breaks the entry here.
        const char* check;
        Call call;
    };
    // Ranges are tried just outside their ends: caps 0 and 4, clip modes 0 and 6, hatches 0 and 8,
    // an angle of 360.001. Flags have to be exactly TRUE or FALSE, so 2, 3 and -1 are refused.
    // Raster operation mode 4 fails because 4 & 3 is 0. The first solid colour case breaks both
    // draw method 0 and colour space 5 but expects only the colour space text, which fixes the
    // order of those two checks.
    const Case cases[] = {
        // graphics state
        {"cap == 1 || cap == 2 || cap == 3", [](IMG_Job* j) { return IMG_SetLineCap(j, 0); }},
        {"cap == 1 || cap == 2 || cap == 3", [](IMG_Job* j) { return IMG_SetLineCap(j, 4); }},
        {"join == 1 || join == 2 || join == 3", [](IMG_Job* j) { return IMG_SetLineJoin(j, 4); }},
        {"line <= 6", [](IMG_Job* j) { return IMG_SetLineType(j, 7, 0, 0, nullptr); }},
        {"strokeMode == TRUE || strokeMode == FALSE", [](IMG_Job* j) { return IMG_AdjustStroke(j, 2); }},
        {"fillMode == 1 || fillMode == 2", [](IMG_Job* j) { return IMG_SetFillMode(j, 3); }},
        {"drawMethod == 1 || drawMethod == 2 || drawMethod == 3", [](IMG_Job* j) { return IMG_SetDrawMode(j, 0); }},
        {"(ropModeValue & 0x3) != 0", [](IMG_Job* j) { return IMG_SetRopMode(j, 4, 13); }},
        {"fill == 0 || fill == 1", [](IMG_Job* j) { return IMG_SetGraphicsMode(j, 2, 0); }},
        {"line == 0 || line == 1", [](IMG_Job* j) { return IMG_SetGraphicsMode(j, 0, 2); }},
        // colours and patterns
        {"colorSpace == 3 || colorSpace == 4", [](IMG_Job* j) { return IMG_SetSolidColor(j, 0, 5, kRed); }},
        {"drawMethod == 1 || drawMethod == 2 || drawMethod == 3",
         [](IMG_Job* j) { return IMG_SetSolidColor(j, 0, 4, kRed); }},
        {"data != IMG_NULL", [](IMG_Job* j) { return IMG_SetSolidColor(j, 1, 4, nullptr); }},
        {"startPoint != IMG_NULL",
         [](IMG_Job* j) { return IMG_SetHatchPattern(j, nullptr, 2, 4, 4, TRUE, kRed, kRed, 1, 1); }},
        {"drawMethod == 1 || drawMethod == 2 || drawMethod == 3",
         [](IMG_Job* j) { return IMG_SetHatchPattern(j, &kStart, 4, 4, 4, TRUE, kRed, kRed, 1, 1); }},
        {"foregroundColorSpace == 3 || foregroundColorSpace == 4",
         [](IMG_Job* j) { return IMG_SetHatchPattern(j, &kStart, 2, 2, 4, TRUE, kRed, kRed, 1, 1); }},
        {"backgroundColorSpace == 3 || backgroundColorSpace == 4",
         [](IMG_Job* j) { return IMG_SetHatchPattern(j, &kStart, 2, 4, 5, TRUE, kRed, kRed, 1, 1); }},
        {"polarity == TRUE || polarity == FALSE",
         [](IMG_Job* j) { return IMG_SetHatchPattern(j, &kStart, 2, 4, 4, 2, kRed, kRed, 1, 1); }},
        {"foregroundColor != IMG_NULL",
         [](IMG_Job* j) { return IMG_SetHatchPattern(j, &kStart, 2, 4, 4, TRUE, nullptr, kRed, 1, 1); }},
        {"backgroundColor != IMG_NULL",
         [](IMG_Job* j) { return IMG_SetHatchPattern(j, &kStart, 2, 4, 4, TRUE, kRed, nullptr, 1, 1); }},
        {"transparency == 1 || transparency == 2",
         [](IMG_Job* j) { return IMG_SetHatchPattern(j, &kStart, 2, 4, 4, TRUE, kRed, kRed, 3, 1); }},
        {"1 <= hatch && hatch <= 7",
         [](IMG_Job* j) { return IMG_SetHatchPattern(j, &kStart, 2, 4, 4, TRUE, kRed, kRed, 1, 0); }},
        {"1 <= hatch && hatch <= 7",
         [](IMG_Job* j) { return IMG_SetHatchPattern(j, &kStart, 2, 4, 4, TRUE, kRed, kRed, 1, 8); }},
        {"startPoint != IMG_NULL",
         [](IMG_Job* j) { return IMG_SetMaskPattern(j, nullptr, 2, 4, 4, TRUE, kRed, kRed, 1, 8, 8, kBits); }},
        {"drawMethod == 1 || drawMethod == 2 || drawMethod == 3",
         [](IMG_Job* j) { return IMG_SetMaskPattern(j, &kStart, 0, 4, 4, TRUE, kRed, kRed, 1, 8, 8, kBits); }},
        {"foregroundColorSpace == 3 || foregroundColorSpace == 4",
         [](IMG_Job* j) { return IMG_SetMaskPattern(j, &kStart, 2, 0, 4, TRUE, kRed, kRed, 1, 8, 8, kBits); }},
        {"backgroundColorSpace == 3 || backgroundColorSpace == 4",
         [](IMG_Job* j) { return IMG_SetMaskPattern(j, &kStart, 2, 4, 0, TRUE, kRed, kRed, 1, 8, 8, kBits); }},
        {"polarity == TRUE || polarity == FALSE",
         [](IMG_Job* j) { return IMG_SetMaskPattern(j, &kStart, 2, 4, 4, -1, kRed, kRed, 1, 8, 8, kBits); }},
        {"foregroundColor != IMG_NULL",
         [](IMG_Job* j) { return IMG_SetMaskPattern(j, &kStart, 2, 4, 4, TRUE, nullptr, kRed, 1, 8, 8, kBits); }},
        {"backgroundColor != IMG_NULL",
         [](IMG_Job* j) { return IMG_SetMaskPattern(j, &kStart, 2, 4, 4, TRUE, kRed, nullptr, 1, 8, 8, kBits); }},
        {"transparency == 1 || transparency == 2",
         [](IMG_Job* j) { return IMG_SetMaskPattern(j, &kStart, 2, 4, 4, TRUE, kRed, kRed, 0, 8, 8, kBits); }},
        {"width > 0 && height > 0",
         [](IMG_Job* j) { return IMG_SetMaskPattern(j, &kStart, 2, 4, 4, TRUE, kRed, kRed, 1, 8, 0, kBits); }},
        {"pattern != IMG_NULL",
         [](IMG_Job* j) { return IMG_SetMaskPattern(j, &kStart, 2, 4, 4, TRUE, kRed, kRed, 1, 8, 8, nullptr); }},
        {"startPoint != IMG_NULL",
         [](IMG_Job* j) { return IMG_SetRasterPattern(j, nullptr, 2, 4, 8, 1, 1, 1, 3, kBits); }},
        {"drawMethod == 1 || drawMethod == 2 || drawMethod == 3",
         [](IMG_Job* j) { return IMG_SetRasterPattern(j, &kStart, 5, 4, 8, 1, 1, 1, 3, kBits); }},
        {"colorSpace == 3 || colorSpace == 4",
         [](IMG_Job* j) { return IMG_SetRasterPattern(j, &kStart, 2, 10, 8, 1, 1, 1, 3, kBits); }},
        {"depth == 8", [](IMG_Job* j) { return IMG_SetRasterPattern(j, &kStart, 2, 4, 1, 1, 1, 1, 3, kBits); }},
        {"width > 0 && height > 0",
         [](IMG_Job* j) { return IMG_SetRasterPattern(j, &kStart, 2, 4, 8, 0, 1, 1, 3, kBits); }},
        {"order == 1 || order == 2",
         [](IMG_Job* j) { return IMG_SetRasterPattern(j, &kStart, 2, 4, 8, 1, 1, 3, 3, kBits); }},
        {"size > 0", [](IMG_Job* j) { return IMG_SetRasterPattern(j, &kStart, 2, 4, 8, 1, 1, 1, 0, kBits); }},
        {"pattern != IMG_NULL",
         [](IMG_Job* j) { return IMG_SetRasterPattern(j, &kStart, 2, 4, 8, 1, 1, 1, 3, nullptr); }},
        // clip
        {"1 <= clipMode && clipMode <= 5", [](IMG_Job* j) { return IMG_SetRectangleClip(j, 0, &kStart, &kStart); }},
        {"1 <= clipMode && clipMode <= 5", [](IMG_Job* j) { return IMG_SetRectangleClip(j, 6, &kStart, &kStart); }},
        {"point1 != IMG_NULL && point2 != IMG_NULL",
         [](IMG_Job* j) { return IMG_SetRectangleClip(j, 1, nullptr, &kStart); }},
        {"point1 != IMG_NULL && point2 != IMG_NULL",
         [](IMG_Job* j) { return IMG_SetRectangleClip(j, 1, &kStart, nullptr); }},
        {"1 <= clipMode && clipMode <= 5", [](IMG_Job* j) { return IMG_ClipPath(j, 6); }},
        {"1 <= clipMode && clipMode <= 5", [](IMG_Job* j) { return IMG_SetClipRegion(j, 0, 4, kFloat); }},
        {"num > 0", [](IMG_Job* j) { return IMG_SetClipRegion(j, 1, 0, kFloat); }},
        {"data != IMG_NULL", [](IMG_Job* j) { return IMG_SetClipRegion(j, 1, 4, nullptr); }},
        // path
        {"rx > 0.0 && ry > 0.0", [](IMG_Job* j) { return IMG_AddRoundRectanglePath(j, 0, 0, 9, 9, 0, 1); }},
        {"rx > 0.0 && ry > 0.0", [](IMG_Job* j) { return IMG_AddRoundRectanglePath(j, 0, 0, 9, 9, 1, -1); }},
        {"isEllipseParamValid(rx, ry, sangle, eangle)",
         [](IMG_Job* j) { return IMG_AddEllipseArcPath(j, 5, 5, -1, 1, 0, 90); }},
        {"isEllipseParamValid(rx, ry, sangle, eangle)",
         [](IMG_Job* j) { return IMG_AddEllipseChordPath(j, 5, 5, 1, 1, -360, 0); }},
        {"isEllipseParamValid(rx, ry, sangle, eangle)",
         [](IMG_Job* j) { return IMG_AddEllipsePiePath(j, 5, 5, 1, 1, 0, 360.001f); }},
        // drawing
        {"nrect > 0",
         [](IMG_Job* j) {
             // The arguments run nrect, blocks, a value no case here varies, then the arrays
             // lines, columns, height, x and width. The next cases break them in that same order.
             return IMG_DrawRectangleSet(j, 0, 1, 0, const_cast<uint16_t*>(kShort), const_cast<uint16_t*>(kShort),
                                         const_cast<float*>(kFloat), const_cast<float*>(kFloat),
                                         const_cast<float*>(kFloat));
         }},
        {"blocks > 0",
         [](IMG_Job* j) {
             // One rectangle but no blocks, so the first count passes and the second is the one
             // reported.
             return IMG_DrawRectangleSet(j, 1, 0, 0, const_cast<uint16_t*>(kShort), const_cast<uint16_t*>(kShort),
                                         const_cast<float*>(kFloat), const_cast<float*>(kFloat),
                                         const_cast<float*>(kFloat));
         }},
        {"lines != IMG_NULL",
         [](IMG_Job* j) {
             // From here on both counts are 1 and a single array is null at a time, so the report
             // has to name that array and not its neighbour.
             return IMG_DrawRectangleSet(j, 1, 1, 0, nullptr, const_cast<uint16_t*>(kShort),
                                         const_cast<float*>(kFloat), const_cast<float*>(kFloat),
                                         const_cast<float*>(kFloat));
         }},
        {"columns != IMG_NULL",
         [](IMG_Job* j) {
             return IMG_DrawRectangleSet(j, 1, 1, 0, const_cast<uint16_t*>(kShort), nullptr,
                                         const_cast<float*>(kFloat), const_cast<float*>(kFloat),
                                         const_cast<float*>(kFloat));
         }},
        {"height != IMG_NULL",
         [](IMG_Job* j) {
             // Height is the third array, ahead of x and width. All three are float pointers, so
             // the compiler wouldn't notice a mix-up; the expected text does.
             return IMG_DrawRectangleSet(j, 1, 1, 0, const_cast<uint16_t*>(kShort), const_cast<uint16_t*>(kShort),
                                         nullptr, const_cast<float*>(kFloat), const_cast<float*>(kFloat));
         }},
        {"x != IMG_NULL",
         [](IMG_Job* j) {
             return IMG_DrawRectangleSet(j, 1, 1, 0, const_cast<uint16_t*>(kShort), const_cast<uint16_t*>(kShort),
                                         const_cast<float*>(kFloat), nullptr, const_cast<float*>(kFloat));
         }},
        {"width != IMG_NULL",
         [](IMG_Job* j) {
             return IMG_DrawRectangleSet(j, 1, 1, 0, const_cast<uint16_t*>(kShort), const_cast<uint16_t*>(kShort),
                                         const_cast<float*>(kFloat), const_cast<float*>(kFloat), nullptr);
         }},
        {"rx > 0.0 && ry > 0.0", [](IMG_Job* j) { return IMG_DrawRoundRectangle(j, 0, 0, 9, 9, 1, 0); }},
        {"isCircleParamValid(r, sangle, eangle)", [](IMG_Job* j) { return IMG_DrawCircleArc(j, 5, 5, -1, 0, 90); }},
        {"isCircleParamValid(r, sangle, eangle)", [](IMG_Job* j) { return IMG_DrawCirclePie(j, 5, 5, 1, -180, 181); }},
        {"isEllipseParamValid(rx, ry, sangle, eangle)",
         [](IMG_Job* j) { return IMG_DrawEllipseArc(j, 5, 5, 1, -0.5f, 0, 90); }},
        {"isEllipseParamValid(rx, ry, sangle, eangle)",
         [](IMG_Job* j) { return IMG_DrawEllipseChord(j, 5, 5, 1, 1, kNaN, 90); }},
        {"isEllipseParamValid(rx, ry, sangle, eangle)",
         [](IMG_Job* j) { return IMG_DrawEllipsePie(j, 5, 5, 1, 1, 0, 360.001f); }},
        {"width != 0", [](IMG_Job* j) { return IMG_DrawImageMask(j, 0, 0, 1, 0, 0, 1, 0, 0, 0, 8, TRUE, 8, kBits); }},
        {"height != 0", [](IMG_Job* j) { return IMG_DrawImageMask(j, 0, 0, 1, 0, 0, 1, 0, 0, 8, 0, TRUE, 8, kBits); }},
        {"polarity == TRUE || polarity == FALSE",
         [](IMG_Job* j) { return IMG_DrawImageMask(j, 0, 0, 1, 0, 0, 1, 0, 0, 8, 8, 3, 8, kBits); }},
        {"dataSize != 0", [](IMG_Job* j) { return IMG_DrawImageMask(j, 0, 0, 1, 0, 0, 1, 0, 0, 8, 8, TRUE, 0, kBits); }},
        {"maskData != NULL",
         [](IMG_Job* j) { return IMG_DrawImageMask(j, 0, 0, 1, 0, 0, 1, 0, 0, 8, 8, TRUE, 8, nullptr); }},
        // text
        {"lfFaceName != IMG_NULL",
         [](IMG_Job* j) { return IMG_SetLogFont(j, 10, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 5, nullptr, 0, 0, nullptr); }},
        {"lfFaceNameSize != 0",
         [](IMG_Job* j) { return IMG_SetLogFont(j, 10, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, kFace, 0, 0, nullptr); }},
        {"bkColorSpace == 3 || bkColorSpace == 4",
         [](IMG_Job* j) { return IMG_DrawCodeFont(j, 1, 2, 1, 1, kBits, 1, kBits, 0, 0, 1, 5, kRed, 0, 0, 0, 0, 0); }},
        {"bkColor != IMG_NULL",
         [](IMG_Job* j) { return IMG_DrawCodeFont(j, 1, 2, 1, 1, kBits, 1, kBits, 0, 0, 1, 4, nullptr, 0, 0, 0, 0, 0); }},
        {"bkTransparency == 1 || bkTransparency == 2",
         [](IMG_Job* j) { return IMG_DrawCodeFont(j, 1, 2, 1, 1, kBits, 1, kBits, 0, 0, 0, 4, kRed, 0, 0, 0, 0, 0); }},
        {"pitchMode == 1 || pitchMode == 2 || pitchMode == 3",
         [](IMG_Job* j) { return IMG_DrawCodeFont(j, 1, 2, 4, 1, kBits, 1, kBits, 0, 0, 1, 4, kRed, 0, 0, 0, 0, 0); }},
        {"codeSize != 0",
         [](IMG_Job* j) { return IMG_DrawCodeFont(j, 1, 2, 1, 1, kBits, 0, kBits, 0, 0, 1, 4, kRed, 0, 0, 0, 0, 0); }},
        {"codePtr != IMG_NULL",
         [](IMG_Job* j) { return IMG_DrawCodeFont(j, 1, 2, 1, 1, kBits, 1, nullptr, 0, 0, 1, 4, kRed, 0, 0, 0, 0, 0); }},
        {"pitchLength != 0",
         [](IMG_Job* j) { return IMG_DrawCodeFont(j, 1, 2, 1, 0, kBits, 1, kBits, 0, 0, 1, 4, kRed, 0, 0, 0, 0, 0); }},
        {"pitchData != IMG_NULL",
         [](IMG_Job* j) { return IMG_DrawCodeFont(j, 1, 2, 1, 1, nullptr, 1, kBits, 0, 0, 1, 4, kRed, 0, 0, 0, 0, 0); }},
        {"dataPtr != IMG_NULL", [](IMG_Job* j) { return IMG_DrawDataFont(j, 1, 2, 7, nullptr); }},
        {"dataAddress != IMG_NULL",
         [](IMG_Job* j) {
             // Left uninitialised because the gate has to refuse the null address before it
             // touches the count.
             int32_t count;
             return IMG_GetFontRegister(j, nullptr, &count, 0);
         }},
        {"numOfChar != IMG_NULL",
         [](IMG_Job* j) {
             // The mirror case: the address is valid and the count is null, so the second of the
             // two pointer checks has to fail.
             void* address;
             return IMG_GetFontRegister(j, &address, nullptr, 0);
         }},
    };
    Reports reports;
    for (const Case& c : cases) {
        // Several entries share a text, so the trace shows the kind of check that failed, not
        // always the exact entry.
        SCOPED_TRACE(c.check);
        reports.clear();
        // The page is in progress and the job is valid, so the -1 can only come from the argument
        // check.
        EXPECT_EQ(c.call(job_), -1);
        ASSERT_EQ(reports.all().size(), 1u);
        EXPECT_EQ(withoutLine(reports.all()[0]), requireText(c.check));
        // The streamed message is evaluated only when the expectation fails, that is when the list
        // has an element, so front() is never called on an empty list.
        EXPECT_TRUE(recorder_.calls.empty()) << recorder_.calls.front();
        // After a failure this keeps the stray call from being blamed on the following cases too.
        recorder_.calls.clear();
    }
}

// Feeds the image gate one fault at a time. Five faults have a check with a text of its own; the
// others are all reported through one combined validator, so the trace label is what tells those
// apart. At the end two calls on the valid side of the limits show that the checks don't refuse
// too much.
TEST_F(ImagerCallTest, ImageChecksRunInOrderBeforeAnythingIsForwarded)
{
    // Valid: an 8 x 2 gray image of 8 bytes a row. Each case breaks one thing.
    struct Case {
        const char* what;
        // With mask FALSE the polarity isn't checked, as the accepted call with polarity 7 at the
        // end shows.
        int32_t mask, polarity;
        uint32_t maskSize;
        int32_t image;
        uint16_t colorSpace, paletteEntries;
        // Wider than the entry count on purpose: the value 0x10000 used below is the first that no
        // longer fits 16 bits and has to be refused, not cut down to 0.
        uint32_t paletteByteSize;
        const uint8_t* palette;
        uint16_t order, depth, compression;
        uint32_t imageSize;
        // Null is right for an unmasked image. It is a fault only together with mask TRUE, as in
        // the case with a mask size of 8 and no data.
        const uint8_t* maskData;
        const uint8_t* data;
        // Null in all cases, so the case without image data really has no source for its pixels.
        const char* file;
        // Placed near the end of the record although the gate takes them before the mask, so mind
        // the order when adding a row.
        uint16_t width, height;
        // Null means that the combined validator is expected to report the fault.
        const char* check;
    };
    // The report quotes the whole call with its argument list, so the blanks after maskSize, order
    // and maskData's line are part of the comparison. The three literals join into one string
    // without any separator of their own.
    const std::string validator =
        "isImageParameterValid(x,y,a,b,c,d,tx,ty,width,height,mask,polarity,maskSize, "
        "image,colorSpace,colorDepth,paletteEntries,paletteByteSize,paletteData,order, "
        "imageDataDepth,compressionMethod,imageSize,maskData,imageData, dataFileName)";
    // The base is 8 x 2 with a size of 16, so a row is 16 / 2 = 8 bytes. A size of 15 leaves a
    // remainder of 1 and is refused. The zero height has to be caught before the remainder is
    // taken, or the gate would divide by zero. Colour spaces 10 and 11 are the ones tried with a
    // palette, which then needs entries, data and a byte size that fits 16 bits.
    const Case cases[] = {
        {"mask neither", 2, TRUE, 0, TRUE, 3, 0, 0, nullptr, 1, 8, 1, 16, nullptr, kBits, nullptr, 8, 2,
         "mask == TRUE || mask == FALSE"},
        {"image neither", FALSE, TRUE, 0, 5, 3, 0, 0, nullptr, 1, 8, 1, 16, nullptr, kBits, nullptr, 8, 2,
         "image == TRUE || image == FALSE"},
        {"no height", FALSE, TRUE, 0, TRUE, 3, 0, 0, nullptr, 1, 8, 1, 16, nullptr, kBits, nullptr, 8, 0,
         "width != 0 && height != 0"},
        {"size not rows", FALSE, TRUE, 0, TRUE, 3, 0, 0, nullptr, 1, 8, 1, 15, nullptr, kBits, nullptr, 8, 2,
         "imageSize % height == 0"},
        {"compression 2", FALSE, TRUE, 0, TRUE, 3, 0, 0, nullptr, 1, 8, 2, 16, nullptr, kBits, nullptr, 8, 2, nullptr},
        {"colour space 5", FALSE, TRUE, 0, TRUE, 5, 0, 0, nullptr, 1, 8, 1, 16, nullptr, kBits, nullptr, 8, 2, nullptr},
        {"depth 2", FALSE, TRUE, 0, TRUE, 3, 0, 0, nullptr, 1, 2, 1, 16, nullptr, kBits, nullptr, 8, 2, nullptr},
        {"order 0", FALSE, TRUE, 0, TRUE, 3, 0, 0, nullptr, 0, 8, 1, 16, nullptr, kBits, nullptr, 8, 2, nullptr},
        {"no data", FALSE, TRUE, 0, TRUE, 3, 0, 0, nullptr, 1, 8, 1, 16, nullptr, nullptr, nullptr, 8, 2, nullptr},
        {"mask without data", TRUE, TRUE, 8, TRUE, 3, 0, 0, nullptr, 1, 8, 1, 16, nullptr, kBits, nullptr, 8, 2,
         nullptr},
        {"mask of size 0", TRUE, TRUE, 0, TRUE, 3, 0, 0, nullptr, 1, 8, 1, 16, kBits, kBits, nullptr, 8, 2, nullptr},
        {"palette without entries", FALSE, TRUE, 0, TRUE, 10, 0, 6, kBits, 1, 8, 1, 16, nullptr, kBits, nullptr, 8, 2,
         nullptr},
        {"palette bytes beyond 16 bits", FALSE, TRUE, 0, TRUE, 11, 2, 0x10000, kBits, 1, 8, 1, 16, nullptr, kBits,
         nullptr, 8, 2, nullptr},
        {"palette without data", FALSE, TRUE, 0, TRUE, 11, 2, 6, nullptr, 1, 8, 1, 16, nullptr, kBits, nullptr, 8, 2,
         nullptr},
        // Rows of more than 65,535 bytes do not fit the record's row count: 2 rows of 65,536.
        {"row beyond 16 bits", FALSE, TRUE, 0, TRUE, 4, 0, 0, nullptr, 1, 8, 1, 131072, nullptr, kBits, nullptr,
         21846, 2, "imageSize / height <= 65535"},
    };
    Reports reports;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        // The fixed arguments are position (0,0), the identity matrix 1 0 0 1 0 0 and a colour
        // depth of 8, so they can't be the cause of a refusal. Width and height are moved back to
        // their place ahead of the mask.
        EXPECT_EQ(IMG_DrawImage(job_, 0, 0, 1, 0, 0, 1, 0, 0, c.width, c.height, c.mask, c.polarity, c.maskSize,
                                c.image, c.colorSpace, 8, c.paletteEntries, c.paletteByteSize, c.palette, c.order,
                                c.depth, c.compression, c.imageSize, c.maskData, c.data, c.file),
                  -1);
        ASSERT_EQ(reports.all().size(), 1u);
        // The choice mixes a char pointer with a std::string; both sides become a std::string, so
        // the text is compared by content.
        EXPECT_EQ(withoutLine(reports.all()[0]), requireText(c.check != nullptr ? c.check : validator));
        // The list isn't cleared in this loop. One forwarded call would therefore fail all later
        // cases as well, and the final count too.
        EXPECT_TRUE(recorder_.calls.empty());
    }
    // 65,535 bytes a row are still taken; neither mask nor image is valid too.
    EXPECT_EQ(IMG_DrawImage(job_, 0, 0, 1, 0, 0, 1, 0, 0, 21845, 1, FALSE, TRUE, 0, TRUE, 4, 8, 0, 0, nullptr, 1, 8, 1,
                            65535, nullptr, kBits, nullptr),
              0);
    // Polarity 7, colour space 0, depth 0 and null data pass because neither mask nor image is
    // set. Width and height still have to be non-zero, and the size of 0 passes the row check
    // since 0 % 1 is 0.
    EXPECT_EQ(IMG_DrawImage(job_, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, FALSE, 7, 0, FALSE, 0, 0, 0, 0, nullptr, 0, 0, 0, 0,
                            nullptr, nullptr, nullptr),
              0);
    // One record for each of the two accepted calls and none from the refused ones, as the list
    // has been filling since the start of the test.
    EXPECT_EQ(recorder_.calls.size(), 2u);
}

// Tests the face name limit from both sides, 65 bytes refused and 64 accepted, and follows the
// result byte, which may change only when the call gets through.
TEST_F(ImagerCallTest, AFaceNameLongerThanItsFieldIsRefused)
{
    // A marker that differs from the 0x86 used later, so a write during the refused call would be
    // seen.
    uint8_t result = 0xEE;
    Reports reports;
    // Only the stated size breaks the rule; the name itself ends after five letters. The gate has
    // to judge by the size, not by the length of the text.
    EXPECT_EQ(IMG_SetLogFont(job_, 10, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 65, kFace, 0, 0, &result), -1);
    ASSERT_EQ(reports.all().size(), 1u);
    EXPECT_EQ(withoutLine(reports.all()[0]), requireText("lfFaceNameSize <= 64"));
    EXPECT_TRUE(recorder_.calls.empty());
    EXPECT_EQ(result, 0xEE);
    // 64 bytes fill the field exactly.
    uint8_t name[64];
    // Fills all 64 bytes and leaves no terminating zero, so whoever reads this name has to go by
    // the size and can't search for its end.
    std::memset(name, 'n', sizeof name);
    // The recorder hands this value back as the chain's font result; the last check expects it in
    // the caller's byte.
    recorder_.fontResult = 0x86;
    EXPECT_EQ(IMG_SetLogFont(job_, 10, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 64, name, 2, 0, &result), 0);
    ASSERT_EQ(recorder_.calls.size(), 1u);
    // All 64 letters have to arrive, which shows that the last byte isn't given up for a
    // terminator.
    EXPECT_EQ(recorder_.calls[0], "SetLogFont font 10 400 0 '" + std::string(64, 'n') + "' size 64 zeros 1 encoding 2 style 0");
    EXPECT_EQ(result, 0x86);
}

// Checks the translation between the values a caller passes and those the chain receives. Each
// accepted call has to return 0, produce no failed check and leave exactly the expected record, or
// none where the entry says null.
TEST_F(ImagerCallTest, GatesHandOnTheChainsCodesAndRecords)
{
    // The hatch: foreground gray 0x40 (gray keeps only its first byte), background RGB red,
    // polarity FALSE inverts, transparency 2 paints the background, host hatch 1 is index 0.
    job_->smoothReduce = 1;
    // These job settings come back in the image records as smooth 10 5/48, where 0x30 is printed
    // as decimal 48. The image mask record shows smooth 00 with the same job, so they don't apply
    // there.
    job_->smoothReduceParam = 5;
    job_->smoothEnlargeParam = 0x30;
    // Both image records below show this resolution as a scale of 0.5,0.5. Changing it means
    // changing their expected texts.
    job_->imageResolutionX = job_->imageResolutionY = 300;
    struct Case {
        const char* what;
        Call call;
        const char* forwarded;  // null: nothing
    };
    // Caps and joins go down by one, but draw methods 1, 2 and 3 become 1, 0 and 2, so they can't
    // be translated by subtraction. Colour space 3 becomes mode 1 and 4 becomes 0. The 10 x 3 mask
    // needs (10 + 7) / 8 = 2 bytes a row, hence 6 bytes. Arc, chord and pie end in 0, 1 and 2. A
    // gray code font background is spread to 404040, whereas patterns keep 400000. A line of zero
    // segments succeeds without being forwarded.
    const Case cases[] = {
        {"cap 3", [](IMG_Job* j) { return IMG_SetLineCap(j, 3); }, "SetCapStyle 2"},
        {"join 1", [](IMG_Job* j) { return IMG_SetLineJoin(j, 1); }, "SetJoinStyle 0"},
        {"fill mode 1", [](IMG_Job* j) { return IMG_SetFillMode(j, 1); }, "SetFillRule 0"},
        {"fill mode 2", [](IMG_Job* j) { return IMG_SetFillMode(j, 2); }, "SetFillRule 1"},
        {"draw method 1", [](IMG_Job* j) { return IMG_SetDrawMode(j, 1); }, "SetDrawMode 1"},
        {"draw method 2", [](IMG_Job* j) { return IMG_SetDrawMode(j, 2); }, "SetDrawMode 0"},
        {"draw method 3", [](IMG_Job* j) { return IMG_SetDrawMode(j, 3); }, "SetDrawMode 2"},
        {"graphics 0 1", [](IMG_Job* j) { return IMG_SetGraphicsMode(j, 0, 1); }, "SetGraphicMode 1 1"},
        {"graphics 1 0", [](IMG_Job* j) { return IMG_SetGraphicsMode(j, 1, 0); }, "SetGraphicMode 0 0"},
        {"adjust stroke", [](IMG_Job* j) { return IMG_AdjustStroke(j, TRUE); }, "AdjustStroke 1"},
        {"line type 6", [](IMG_Job* j) { return IMG_SetLineType(j, 6, 0.5f, 2, kFloat + 2); },
         "SetLineStyle 6 0.5 2 ptr"},
        {"solid gray", [](IMG_Job* j) { return IMG_SetSolidColor(j, 3, 3, kGray); }, "SetSolidColor 2 1 400000"},
        {"solid RGB", [](IMG_Job* j) { return IMG_SetSolidColor(j, 1, 4, kGray); }, "SetSolidColor 1 0 409999"},
        {"hatch", [](IMG_Job* j) { return IMG_SetHatchPattern(j, &kStart, 2, 3, 4, FALSE, kGray, kRed, 2, 1); },
         "SetHatchPattern 0 hatch (3,4) modes 1/0 400000/FF0000 opaque 1 inverted 1 index 0 id 0"},
        {"hatch 7", [](IMG_Job* j) { return IMG_SetHatchPattern(j, &kStart, 1, 4, 4, TRUE, kRed, kRed, 1, 7); },
         "SetHatchPattern 1 hatch (3,4) modes 0/0 FF0000/FF0000 opaque 0 inverted 0 index 6 id 0"},
        {"mask", [](IMG_Job* j) { return IMG_SetMaskPattern(j, &kStart, 3, 4, 3, TRUE, kRed, kGray, 2, 10, 3, kBits); },
         "SetMaskPattern 2 mask (3,4) 10x3 bytes 6 owned 0 modes 0/1 FF0000/400000 opaque 1 inverted 0 AA55AA"},
        {"raster order 1",
         [](IMG_Job* j) { return IMG_SetRasterPattern(j, &kStart, 2, 3, 8, 4, 2, 1, 8, kBits); },
         "SetRasterPattern 0 raster (3,4) 4x2 size 8 mode 1 interleaved 1 depth 8 AA55AA"},
        {"raster order 2",
         [](IMG_Job* j) { return IMG_SetRasterPattern(j, &kStart, 2, 4, 8, 4, 2, 2, 24, kBits); },
         "SetRasterPattern 0 raster (3,4) 4x2 size 24 mode 0 interleaved 0 depth 8 AA55AA"},
        {"ellipse half turns", [](IMG_Job* j) { return IMG_DrawEllipseArc(j, 5, 6, 2, 1, -180, 180); },
         "DrawEllipse (5,6) 2 1 -180 180 0"},
        {"ellipse full turn", [](IMG_Job* j) { return IMG_DrawEllipseChord(j, 5, 6, 0, 0, 0, 360); },
         "DrawEllipse (5,6) 0 0 0 360 1"},
        {"ellipse pie", [](IMG_Job* j) { return IMG_DrawEllipsePie(j, 5, 6, 2, 1, 360, 0.5f); },
         "DrawEllipse (5,6) 2 1 360 0.5 2"},
        {"ellipse path", [](IMG_Job* j) { return IMG_AddEllipsePiePath(j, 5, 6, 2, 1, -359, 1); },
         "AddEllipsePath (5,6) 2 1 -359 1 2"},
        {"circle arc", [](IMG_Job* j) { return IMG_DrawCircleArc(j, 5, 6, 3, 90, -90); }, "DrawCircle (5,6) 3 90 -90 0"},
        {"circle pie", [](IMG_Job* j) { return IMG_DrawCirclePie(j, 5, 6, 3, 0, 45); }, "DrawCircle (5,6) 3 0 45 2"},
        {"round rectangle", [](IMG_Job* j) { return IMG_DrawRoundRectangle(j, 0, 1, 9, 8, 2, 3); },
         "DrawRoundRectangle (0,1) (9,8) 2 3"},
        {"rectangle flag 1", [](IMG_Job* j) { return IMG_DrawRectangle(j, 1, 2, 3, 4, 1); },
         "DrawRectangle (1,2) (3,4) 1"},
        {"rectangle flag 2", [](IMG_Job* j) { return IMG_DrawRectangle(j, 1, 2, 3, 4, 2); },
         "DrawRectangle (1,2) (3,4) 0"},
        {"line of no segment", [](IMG_Job* j) { return IMG_DrawLine(j, 0, kShortPoints); }, nullptr},
        {"rectangle clip", [](IMG_Job* j) { return IMG_SetRectangleClip(j, 4, &kStart, &kStart); },
         "SetRectangleClip 4 (3,4) (3,4)"},
        {"path rectangle", [](IMG_Job* j) { return IMG_AddRectanglePath(j, 30, 40); }, "AddRectanglePath (30,40)"},
        {"matrix", [](IMG_Job* j) { return IMG_SetMatrix(j, 1, 2, 3, 4, 5, 6); }, "SetMatrix [1 2 3 4 5 6]"},
        {"image mask", [](IMG_Job* j) { return IMG_DrawImageMask(j, 0, 0, 1, 0, 0, 1, 0, 0, 9, 3, FALSE, 6, kBits); },
         "DrawImageMask imagemask 9x3 bytes 6 inverted 1 collapse 1 reduce 0 smooth 00 AA55AA"},
        {"palette image",
         [](IMG_Job* j) {
             // Colour space 10 arrives as space 3 with its 2 palette entries in 6 bytes. The
             // stated mask size of 5 is dropped because mask is FALSE, giving mask 0/0, and order
             // 2 arrives as not interleaved. The row is 16 / 2 = 8 bytes.
             return IMG_DrawImage(j, 0, 0, 1, 0, 0, 1, 0, 0, 8, 2, FALSE, TRUE, 5, TRUE, 10, 8, 2, 6, kRed, 2, 8, 1,
                                  16, nullptr, kBits, nullptr);
         },
         "DrawImage image 8x2 row 8 space 3 interleaved 0 depth 8 mask 0/0 palette 2/6 collapse 1 smooth 10 5/48 "
         "scale 0.5,0.5 null FF0000 AA55AA null"},
        {"masked gray image",
         [](IMG_Job* j) {
             // The reverse of the palette case: with mask TRUE the mask size of 4 is kept, while
             // the palette passed along with gray is dropped, so the record shows palette 0/0 and
             // a null pointer.
             return IMG_DrawImage(j, 0, 0, 1, 0, 0, 1, 0, 0, 8, 2, TRUE, FALSE, 4, TRUE, 3, 8, 2, 6, kRed, 1, 8, 1,
                                  16, kBits, kBits, nullptr);
         },
         "DrawImage image 8x2 row 8 space 1 interleaved 1 depth 8 mask 1/4 palette 0/0 collapse 1 smooth 10 5/48 "
         "scale 0.5,0.5 null null AA55AA null"},
        {"code font, gray background",
         [](IMG_Job* j) { return IMG_DrawCodeFont(j, 1, 2, 3, 4, kBits, 5, kBits, 6, 0x20, 2, 3, kGray, 7, 1, 2, 3, 4); },
         "DrawCodeFont (1,2) text pitch 3/4 codes 5 type 6 attribute 32 bk 2 404040 7 (1,2)"},
        {"data font", [](IMG_Job* j) { return IMG_DrawDataFont(j, 1, 2, 7, kBits); }, "DrawDataFont (1,2) glyph 7"},
        {"font register", [](IMG_Job* j) { return IMG_StartFontRegister(j, kAny, nullptr, kAny); },
         "StartFontRegister ptr null ptr"},
        // Last: the processor keeps the raster operation, which the image records depend on.
        {"rop low bits 1", [](IMG_Job* j) { return IMG_SetRopMode(j, 1, 13); }, "SetRopMode 0 13"},
        {"rop low bits 2", [](IMG_Job* j) { return IMG_SetRopMode(j, 2, 0x66); }, "SetRopMode 1 102"},
        {"rop 5 is two-operand", [](IMG_Job* j) { return IMG_SetRopMode(j, 5, 7); }, "SetRopMode 0 7"},
    };
    Reports reports;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Here each accepted call leaves a record, so the list has to be emptied for the count of
        // one to hold. The job itself isn't reset: what one case sets stays for the later ones.
        recorder_.calls.clear();
        reports.clear();
        EXPECT_EQ(c.call(job_), 0);
        // Reports as such are allowed on the way; only the text of a failed check counts as an
        // error.
        for (const std::string& text : reports.all())
            EXPECT_EQ(text.find("REQUIRE("), std::string::npos) << text;
        if (c.forwarded == nullptr) {
            EXPECT_TRUE(recorder_.calls.empty());
        } else {
            // Exactly one record, so a gate that forwards twice fails as well. The ASSERT also
            // protects the access to element 0.
            ASSERT_EQ(recorder_.calls.size(), 1u);
            EXPECT_EQ(recorder_.calls[0], c.forwarded);
        }
    }
}

// Covers two ways to get -1 that the argument cases don't show: the chain refuses a call that
// passed its checks, which is reported, and a raster operation mode that the gate turns down
// without any report.
TEST_F(ImagerCallTest, ARefusalOfTheChainIsReportedAndBothLowRopBitsFailSilently)
{
    Reports reports;
    // From here on the recorder answers like a chain that refuses the call. Cap 2 is valid, so the
    // gate gets as far as forwarding it.
    recorder_.answer = -1;
    EXPECT_EQ(IMG_SetLineCap(job_, 2), -1);
    ASSERT_EQ(reports.all().size(), 1u);
    // The gate checks the chain's return value as a condition too, so a refusal further down shows
    // up in the same form as a bad argument.
    EXPECT_EQ(withoutLine(reports.all()[0]), requireText("ret == 0"));
    // Tells this -1 from that of a failed argument check, where nothing would have been forwarded.
    ASSERT_EQ(recorder_.calls.size(), 1u);

    // Back to success, so the next -1 can't come from the chain. The two lists are emptied as
    // well, since the checks below expect them to be empty.
    recorder_.answer = 0;
    recorder_.calls.clear();
    reports.clear();
    // 7 & 3 is 3, which passes the check for non-zero low bits, but it is neither of the
    // single-bit values 1 and 2 that are translated to 0 and 1. The gate returns -1 without
    // forwarding.
    EXPECT_EQ(IMG_SetRopMode(job_, 7, 13), -1);
    // A caller learns of this failure only from the return value. Turning it into a reported check
    // would change the behaviour fixed here.
    EXPECT_TRUE(reports.all().empty());
    EXPECT_TRUE(recorder_.calls.empty());
}
