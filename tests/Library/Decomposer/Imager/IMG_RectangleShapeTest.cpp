// The rectangle shape: device rectangles under every axis-parallel orientation, the
// exclusive corner, thin rectangles and stroke adjustment, the path it takes under any other
// matrix, and the edges and joins it hands the stroker.
#include <gtest/gtest.h>

#include <cmath>

#include "IMG_Path.h"
#include "IMG_RectangleShape.h"
#include "ImgShapeFixture.h"

namespace {

class RectangleShapeTest : public ImgShapeFixture {
protected:
    // Fills or strokes the rectangle as the page does, in a fresh bracket.
    int32_t paint(IMG_Point first, IMG_Point second, uint8_t inclusive, bool stroke = false)
    {
        IMG_Shape* shape = IMG_RectangleShape_New(&context, first, second, inclusive);
        EXPECT_NE(shape, nullptr);
        if (shape == nullptr)
            return -1;
        (void)IMG_TagFilter_Enable(tagFilter);
        const int32_t result = stroke ? shape->stroke(shape, &recorder.pmi, tagFilter, &gc)
                                      : shape->fill(shape, &recorder.pmi, tagFilter, &gc);
        EXPECT_EQ(shape->destroy(shape), 0);
        return result;
    }
};

const double kTurn30 = 3.14159265358979323846 / 6;

}  // namespace

TEST_F(RectangleShapeTest, EachOrientationFillsOneDeviceRectangleAndTheExclusiveCornerGivesUpAPixel)
{
    // Corners (10, 10) and (20, 30). Under the quarter turn (0, 1, -1, 0, 100, 0) they land on
    // x = 90 and 70, y = 10 and 20: top-left (70, 10), bottom-right (90, 20); the second
    // corner's device edges are the left (x 70) and the bottom (y 20), so the exclusive form
    // takes 71..90 over rows 10..18. Under the half turn (-1, 0, 0, -1, 100, 100) the second
    // corner is the top-left (80, 70): 81..90 over rows 71..89.
    struct Case {
        const char* what;
        IMG_Matrix ctm;
        uint8_t inclusive;
        const char* request;
    };
    const Case cases[] = {
        {"identity, inclusive", {1, 0, 0, 1, 0, 0}, 1, "rect 10..29 x 10..20 +x+y"},
        {"identity, exclusive", {1, 0, 0, 1, 0, 0}, 0, "rect 10..28 x 10..19 +x+y"},
        {"quarter turn, inclusive", {0, 1, -1, 0, 100, 0}, 1, "rect 10..19 x 70..90 +x+y"},
        {"quarter turn, exclusive", {0, 1, -1, 0, 100, 0}, 0, "rect 10..18 x 71..90 +x+y"},
        {"half turn, exclusive", {-1, 0, 0, -1, 100, 100}, 0, "rect 71..89 x 81..90 +x+y"},
        {"y mirrored, exclusive", {1, 0, 0, -1, 0, 100}, 0, "rect 71..89 x 10..19 +x+y"},
        {"scaled, exclusive", {2, 0, 0, 0.5f, 0, 0}, 0, "rect 5..13 x 20..39 +x+y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gc.ctm = c.ctm;
        EXPECT_EQ(paint({10, 10}, {20, 30}, c.inclusive), 0);
        EXPECT_EQ(taken(), (Strings{"start 1", c.request, "end"}));
    }
}

TEST_F(RectangleShapeTest, AThinRectangleKeepsOnePixelUnderACopyOrWhileAClipIsDrawn)
{
    struct Case {
        const char* what;
        IMG_Point first, second;
        uint8_t thinFill, clipDrawing;
        int32_t ropKind, ropValue;
        const char* request;
    };
    const Case cases[] = {
        {"narrow, copy", {10.2f, 5}, {10.4f, 9}, 1, 0, 0, 13, "rect 5..8 x 10..11 0x+y"},
        {"narrow, three-operand copy", {10.2f, 5}, {10.4f, 9}, 1, 0, 1, 204, "rect 5..8 x 10..11 0x+y"},
        {"narrow, not widened", {10.2f, 5}, {10.4f, 9}, 0, 0, 0, 13, "rect 5..8 x 10.2..10.4 +x+y"},
        {"narrow, other rop", {10.2f, 5}, {10.4f, 9}, 1, 0, 1, 0x66, "rect 5..8 x 10.2..10.4 +x+y"},
        {"narrow, other rop in a clip", {10.2f, 5}, {10.4f, 9}, 1, 1, 1, 0x66, "rect 5..8 x 10..11 0x+y"},
        {"flat", {10, 7.6f}, {20, 7.9f}, 1, 0, 0, 13, "rect 8..8 x 10..20 +x0y"},
        {"flat, not widened", {10, 7.6f}, {20, 7.9f}, 0, 0, 0, 13, "rect 8..7 x 10..20 +x+y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gc.thinFill = c.thinFill;
        gc.clipDrawing = c.clipDrawing;
        gc.ropKind = c.ropKind;
        gc.ropValue = c.ropValue;
        EXPECT_EQ(paint(c.first, c.second, 1), 0);
        EXPECT_EQ(taken(), (Strings{"start 1", c.request, "end"}));
    }
}

TEST_F(RectangleShapeTest, UnderARotationTheRectangleIsAPathInTheSameBracket)
{
    const float cs = static_cast<float>(std::cos(kTurn30));
    const float sn = static_cast<float>(std::sin(kTurn30));
    gc.ctm = IMG_Matrix{cs, sn, -sn, cs, 50, 10};
    EXPECT_EQ(paint({0, 0}, {20, 10}, 1), 0);
    const Strings requests = taken();
    ASSERT_GT(requests.size(), 3u);
    EXPECT_EQ(requests.front(), "start 1");
    EXPECT_EQ(requests.back(), "end");
    for (size_t i = 1; i + 1 < requests.size(); ++i)
        EXPECT_EQ(requests[i].rfind("trap ", 0), 0u) << requests[i];
    // Its own fill body takes the points as device corners and opens no object.
    IMG_Shape* shape = IMG_RectangleShape_New(&context, {10, 10}, {20, 30}, 0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->fillBody(shape, &recorder.pmi, &gc), 0);
    EXPECT_EQ(taken(), (Strings{"rect 10..28 x 10..19 +x+y"}));
    IMG_Path* path = IMG_Path_New(&context, &gc);
    EXPECT_EQ(shape->toPath(shape, path, &gc, 1), -1);
    EXPECT_EQ(IMG_Path_Delete(path), 0);
    EXPECT_EQ(shape->destroy(shape), 0);
}

TEST_F(RectangleShapeTest, ASolidStrokeRunsTheFourEdgesInsideTheRectangleWithAJoinAfterEach)
{
    // Corners (10, 10) and (20, 30) under the identity. A device width of 4 on line style 0
    // moves the corners in by 2: (12, 12) and (18, 28); line style 1 and a width of 1 keep
    // them; the exclusive form first takes the second corner to (19, 29); stroke adjustment
    // snaps the moved corners: width 3 gives (11.5, 11.5), which becomes (11.25, 11.25).
    struct Case {
        const char* what;
        float width;
        int32_t lineStyle;
        uint8_t inclusive;
        uint8_t strokeAdjust;
        IMG_Point p, q;
    };
    const Case cases[] = {
        {"wide", 4, 0, 1, 0, {12, 12}, {18, 28}},
        {"wide, line style 1", 4, 1, 1, 0, {10, 10}, {20, 30}},
        {"one pixel", 1, 0, 1, 0, {10, 10}, {20, 30}},
        {"exclusive", 4, 0, 0, 0, {12, 12}, {17, 27}},
        {"snapped", 3, 0, 1, 1, {11.25f, 11.25f}, {18.25f, 28.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeStroker fake;
        fake.stroker.deviceWidth = c.width;
        StrokerSpy_State().stroker = &fake.stroker;
        gc.lineStyle = c.lineStyle;
        gc.strokeAdjust = c.strokeAdjust;
        EXPECT_EQ(paint({10, 10}, {20, 30}, c.inclusive, true), 0);
        EXPECT_EQ(taken(), (Strings{"start 1", "end"}));
        const IMG_Point corner[6] = {c.p, {c.q.x, c.p.y}, c.q, {c.p.x, c.q.y}, c.p, {c.q.x, c.p.y}};
        Strings expected;
        for (int i = 0; i < 4; ++i) {
            expected.push_back("segment " + pointText(corner[i]) + " " + pointText(corner[i + 1]));
            expected.push_back("join " + pointText(corner[i]) + " " + pointText(corner[i + 1]) + " " +
                               pointText(corner[i + 2]));
        }
        EXPECT_EQ(fake.calls, expected);
        EXPECT_EQ(StrokerSpy_State().destroyed, StrokerSpy_State().created);
        SpyLog_Reset();
    }
}

TEST_F(RectangleShapeTest, UnderANonCopyRopTheCollectedOutlineIsFilledOnceByTheNonzeroRule)
{
    FakeStroker fake;
    fake.stroker.deviceWidth = 2;
    fake.stroker.path = IMG_Path_New(&context, &gc);
    ASSERT_NE(fake.stroker.path, nullptr);
    // Two overlapping squares drawn the same way round: one outline under the nonzero rule.
    const IMG_Point a[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const IMG_Point b[4] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    ASSERT_EQ(IMG_Path_StartLines(fake.stroker.path, a, 4, 0), 0);
    ASSERT_EQ(IMG_Path_StartLines(fake.stroker.path, b, 4, 0), 0);
    StrokerSpy_State().stroker = &fake.stroker;
    gc.ropKind = 1;
    gc.ropValue = 0x66;
    gc.fillRule = IMG_FILL_EVEN_ODD;
    EXPECT_EQ(paint({10, 10}, {20, 30}, 1, true), 0);
    EXPECT_EQ(taken(), (Strings{"start 1", "trap 0..4 x 0..10 dx 0,0", "trap 5..9 x 0..15 dx 0,0",
                                "trap 10..14 x 5..15 dx 0,0", "end"}));
    EXPECT_EQ(gc.fillRule, IMG_FILL_EVEN_ODD);
    // Under the copy the pieces went straight to the list and the outline is not filled.
    gc.ropKind = 0;
    gc.ropValue = 13;
    EXPECT_EQ(paint({10, 10}, {20, 30}, 1, true), 0);
    EXPECT_EQ(taken(), (Strings{"start 1", "end"}));
    EXPECT_EQ(IMG_Path_Delete(fake.stroker.path), 0);
}

TEST_F(RectangleShapeTest, DashedOrSkewedStrokesWalkTheOutlineAsAClosedPath)
{
    // A dash pattern without entries draws nothing.
    FakeStroker fake;
    StrokerSpy_State().stroker = &fake.stroker;
    gc.lineStyle = 2;
    EXPECT_EQ(paint({10, 10}, {20, 30}, 1, true), 0);
    EXPECT_TRUE(fake.calls.empty());
    // Under (1, 0.5, 0, 1) the corners land on (10,15), (20,20), (20,40), (10,35): four
    // segments, and four joins, the one at the start point included.
    gc.lineStyle = 0;
    gc.ctm = IMG_Matrix{1, 0.5f, 0, 1, 0, 0};
    EXPECT_EQ(paint({10, 10}, {20, 30}, 1, true), 0);
    EXPECT_EQ(fake.calls, (Strings{"segment (10,15) (20,20)", "join (10,15) (20,20) (20,40)",
                                   "segment (20,20) (20,40)", "join (20,20) (20,40) (10,35)",
                                   "segment (20,40) (10,35)", "join (20,40) (10,35) (10,15)",
                                   "segment (10,35) (10,15)", "join (10,35) (10,15) (20,20)"}));
    EXPECT_EQ(taken(), (Strings{"start 1", "end", "start 1", "end"}));
    EXPECT_EQ(StrokerSpy_State().destroyed, StrokerSpy_State().created);
    // The real stroker draws a line of no width as four one-pixel lines.
    StrokerSpy_State().stroker = nullptr;
    gc.ctm = IMG_Matrix{1, 0, 0, 1, 0, 0};
    EXPECT_EQ(paint({10, 10}, {20, 30}, 1, true), 0);
    EXPECT_EQ(taken(), (Strings{"start 1", "line 10,10 20,10", "line 20,10 20,30", "line 20,30 10,30",
                                "line 10,30 10,10", "end"}));
}
