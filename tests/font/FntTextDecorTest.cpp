// What a text run draws besides its glyphs, read back from the display list: the clip to the
// caller's rectangle, the opaque rectangle and background box in the background colour, and
// the underline and strike-out as lines or bands, upright, at 90 and at 30 degrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "FNT_TextDecor.h"
#include "FntPageFixture.h"

namespace {

constexpr int32_t kText = 0x11223300;
constexpr int32_t kBackground = 0x40506000;
constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};

// Pixels whose row centre line y = r + 0.5 crosses the quadrilateral between x_left and x_right,
// from floor(x_left) to floor(x_right): the exact crossings of each edge, not stepped ones.
Pixels quadOracle(const FntPoint* q)
{
    Pixels out;
    double top = q[0].y, bottom = q[0].y;
    for (int i = 1; i < 4; ++i)
        top = std::min(top, q[i].y), bottom = std::max(bottom, q[i].y);
    for (int r = static_cast<int>(std::floor(top)) - 1; r <= static_cast<int>(std::ceil(bottom)); ++r) {
        const double yc = r + 0.5;
        std::vector<double> xs;
        for (int i = 0; i < 4; ++i) {
            FntPoint a = q[i], b = q[(i + 1) % 4];
            if (b.y < a.y)
                std::swap(a, b);
            if (a.y <= yc && yc < b.y)
                xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = static_cast<int>(std::floor(xs[i])); x <= static_cast<int>(std::floor(xs[i + 1])); ++x)
                out.insert({x, r});
    }
    return out;
}

// Sd + u along + v down at θ.
FntPoint at(FntPoint sd, double theta, double u, double v)
{
    const FntPoint a = FNT_Along(theta);
    return FntPoint{sd.x + u * a.x - v * a.y, sd.y + u * a.y + v * a.x};
}

class FntTextDecorTest : public FntPageTest {
protected:
    FntTextDecorTest() : FntPageTest(600, 600) {}
    void SetUp() override
    {
        FntPageTest::SetUp();
        std::copy(kIdentity, kIdentity + 6, state()->matrix);
        const PmDrawAttribute attribute{1, kText, nullptr, 7};
        ASSERT_EQ(FNT_StartDrawing(engine_, &attribute), 0);
    }
    Pixels end(std::map<std::pair<int, int>, uint64_t>* sources = nullptr)
    {
        EXPECT_EQ(FNT_EndDrawing(engine_), 0);
        return finish(sources);
    }
    void fill(int x0, int y0, int x1, int y1)
    {
        // Columns run to the largest x inclusive, rows to the largest y exclusive.
        const FntPoint q[4] = {{double(x0), double(y0)}, {double(x1), double(y0)}, {double(x1), y1 + 1.0},
                               {double(x0), y1 + 1.0}};
        ASSERT_EQ(FNT_FillQuad(state(), q, false), 0);
    }
};

TEST_F(FntTextDecorTest, TheBackgroundBoxCoversAscentToDescentInTheBackgroundColour)
{
    // θ = 0, ascent 80, descent 20, width 300 from (100.4, 500.7): rows trunc(420.7 + 0.5) = 421
    // to trunc(520.7 + 0.5) - 1 = 520, columns trunc(100.4) = 100 to trunc(400.4) = 400.
    const FntTextExtents extents{100, 80, 20, 0, 300};
    ASSERT_EQ(FNT_DrawBackgroundBox(state(), FntPoint{100.4, 500.7}, extents, kBackground), 0);
    // The text's own attribute is back for what follows.
    fill(0, 0, 3, 0);
    std::map<std::pair<int, int>, uint64_t> sources;
    const Pixels drawn = end(&sources);
    Pixels expected = block(100, 421, 400, 520);
    const Pixels after = block(0, 0, 3, 0);
    expected.insert(after.begin(), after.end());
    EXPECT_EQ(difference(drawn, expected), "");
    EXPECT_EQ(sources[std::make_pair(100, 421)], DlColour(0x40, 0x50, 0x60, 12));
    EXPECT_EQ(sources[std::make_pair(0, 0)], DlColour(0x11, 0x22, 0x33, 12));
}

TEST_F(FntTextDecorTest, TurnedBoxesFillAsRectanglesAtQuarterTurnsAndAsPolygonsOtherwise)
{
    const FntTextExtents extents{100, 60, 15, 0, 200};
    const FntPoint sd{300.3, 200.6};
    for (const double theta : {90.0, 30.0, 180.0, 333.0}) {
        state()->rotation = theta;
        ASSERT_EQ(FNT_DrawBackgroundBox(state(), sd, extents, kBackground), 0) << theta;
        const FntPoint q[4] = {at(sd, theta, 0, 15), at(sd, theta, 200, 15), at(sd, theta, 200, -60),
                               at(sd, theta, 0, -60)};
        Pixels expected;
        if (FNT_QuadIsPolygon(theta)) {
            expected = quadOracle(q);
        } else {
            int y0 = 1 << 30, y1 = 0, x0 = 1 << 30, x1 = 0;
            for (const FntPoint& p : q) {
                y0 = std::min(y0, int(std::trunc(p.y + 0.5))), y1 = std::max(y1, int(std::trunc(p.y + 0.5)));
                x0 = std::min(x0, int(std::trunc(p.x))), x1 = std::max(x1, int(std::trunc(p.x)));
            }
            expected = block(x0, y0, x1, y1 - 1);
        }
        EXPECT_EQ(difference(end(), expected), "") << theta;
        startPage();
        const PmDrawAttribute attribute{1, kText, nullptr, 7};
        ASSERT_EQ(FNT_StartDrawing(engine_, &attribute), 0);
    }
    EXPECT_FALSE(FNT_QuadIsPolygon(0.0));
    EXPECT_FALSE(FNT_QuadIsPolygon(270.00000001));
    EXPECT_TRUE(FNT_QuadIsPolygon(0.001));
}

TEST_F(FntTextDecorTest, DecorationsAreLinesUpToTwentyPixelsAndBandsAbove)
{
    struct Row {
        int32_t height;
        bool strike;
        Pixels expected;
    };
    // Sd (100.3, 200.2), ascent 16, descent 5, width 300.
    // Height 20: T = 1, lines. Underline at down 4: y 204.2, ends rounded by + 0.5 to row 204.
    // Strike-out at down 5 - 8 = -3: y 197.2, row 197.
    // Height 21: T = 1.05, bands. Underline from down 1.975 to 3.025: y 202.175..203.225, rows
    // trunc(202.675) = 202 to trunc(203.725) - 1 = 202. Strike-out from -3 to -1.95: rows 197..197.
    const Row rows[] = {
        {20, false, block(100, 204, 400, 204)},
        {20, true, block(100, 197, 400, 197)},
        {21, false, block(100, 202, 400, 202)},
        {21, true, block(100, 197, 400, 197)},
    };
    for (const Row& r : rows) {
        const FntTextExtents extents{r.height, 16, 5, 0, 300};
        const FntPoint sd{100.3, 200.2};
        ASSERT_EQ(r.strike ? FNT_DrawStrikeOut(state(), sd, extents) : FNT_DrawUnderline(state(), sd, extents), 0);
        EXPECT_EQ(difference(end(), r.expected), "") << r.height << (r.strike ? " strike-out" : " underline");
        startPage();
        const PmDrawAttribute attribute{1, kText, nullptr, 7};
        ASSERT_EQ(FNT_StartDrawing(engine_, &attribute), 0);
    }
}

TEST_F(FntTextDecorTest, TheTextClipHoldsOnAPlainPageAndOutsideItNothingPrints)
{
    // The page's clip is the page itself: the rectangle's box is inside it (result 1).
    const double rectangle[4] = {100, 100, 200, 150};
    bool pushed = false;
    ASSERT_EQ(FNT_PrepareTextClip(state(), rectangle, &pushed), 0);
    EXPECT_TRUE(pushed);
    fill(0, 120, 599, 120);
    ASSERT_EQ(PM_RestoreClip(pm_), 0);
    fill(0, 300, 599, 300);
    Pixels expected = block(100, 120, 200, 120);
    const Pixels after = block(0, 300, 599, 300);
    expected.insert(after.begin(), after.end());
    EXPECT_EQ(difference(end(), expected), "");

    // A rectangle off the page (result 0): nothing of the run prints.
    startPage();
    const PmDrawAttribute attribute{1, kText, nullptr, 7};
    ASSERT_EQ(FNT_StartDrawing(engine_, &attribute), 0);
    const double away[4] = {1000, 1000, 1100, 1100};
    ASSERT_EQ(FNT_PrepareTextClip(state(), away, &pushed), 0);
    EXPECT_TRUE(pushed);
    fill(0, 0, 599, 599);
    ASSERT_EQ(PM_RestoreClip(pm_), 0);
    EXPECT_TRUE(end().empty());
}

TEST_F(FntTextDecorTest, TheTextClipFollowsAComplexClipWithinTheRectangle)
{
    // A clip of two separate bands; the rectangle spans both.
    ASSERT_EQ(FNT_EndDrawing(engine_), 0);
    ASSERT_EQ(PM_StartClip(pm_, 1), 0);
    const PmRect a{10, 19, 0, 599};
    const PmRect b{40, 49, 300, 599};
    ASSERT_EQ(PM_FillRectangleInclusive(pm_, &a), 0);
    ASSERT_EQ(PM_FillRectangleInclusive(pm_, &b), 0);
    ASSERT_EQ(PM_EndClip(pm_), 0);
    const PmDrawAttribute attribute{1, kText, nullptr, 7};
    ASSERT_EQ(FNT_StartDrawing(engine_, &attribute), 0);
    const double rectangle[4] = {100, 0, 400, 100};
    bool pushed = false;
    ASSERT_EQ(FNT_PrepareTextClip(state(), rectangle, &pushed), 0);
    EXPECT_TRUE(pushed);
    fill(0, 0, 599, 99);
    ASSERT_EQ(PM_RestoreClip(pm_), 0);
    Pixels expected = block(100, 10, 400, 19);
    const Pixels lower = block(300, 40, 400, 49);
    expected.insert(lower.begin(), lower.end());
    EXPECT_EQ(difference(end(), expected), "");
}

TEST_F(FntTextDecorTest, CoordinatesBeyondTheInt32RangeAreHeldAtItsEnds)
{
    // A rectangle and boxes far off the page: the corners saturate and nothing prints.
    const double far[4] = {1e12, -1e12, 3e12, 1e300};
    bool pushed = false;
    ASSERT_EQ(FNT_PrepareTextClip(state(), far, &pushed), 0);
    fill(0, 0, 10, 10);
    ASSERT_EQ(PM_RestoreClip(pm_), 0);
    const FntTextExtents extents{100, 80, 20, 0, 300};
    ASSERT_EQ(FNT_DrawBackgroundBox(state(), FntPoint{1e15, -1e15}, extents, kBackground), 0);
    state()->rotation = 30.0;
    ASSERT_EQ(FNT_DrawBackgroundBox(state(), FntPoint{-1e15, 1e15}, extents, kBackground), 0);
    EXPECT_TRUE(end().empty());
}

TEST_F(FntTextDecorTest, TheOpaqueRectangleIsTheTransformedRectangle)
{
    const double scaled[6] = {2, 0, 0, 2, 10, 20};
    std::copy(scaled, scaled + 6, state()->matrix);
    const double rectangle[4] = {5, 5, 20, 10};
    ASSERT_EQ(FNT_FillOpaqueRect(state(), rectangle, kBackground), 0);
    // Corners (20, 30) and (50, 40): rows 30..39, columns 20..50.
    EXPECT_EQ(difference(end(), block(20, 30, 50, 39)), "");
}

} // namespace
