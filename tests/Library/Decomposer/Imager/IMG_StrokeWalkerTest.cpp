// The stroke walkers against a stroker that writes down what it is asked: segments, joins
// and caps of open, closed and single-point subpaths, and the dash pattern with its offset,
// its short entries and the patterns that must not stall the pen.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "IMG_Path.h"
#include "IMG_PathStorage.h"
#include "IMG_Stroker.h"
#include "ImgShapeFixture.h"

namespace {

// Writes down every request with its points; lengths convert by a factor.
struct TextStroker {
    IMG_Stroker stroker{};
    Strings calls;
    float lengthFactor = 1;
    bool byDirection = false;  // lengths grow with the segment's slope, up to twice when upright
    int32_t conversions = 0;
    int32_t failAt = -1;  // the call that fails, counting from 0; -1 for none

    TextStroker()
    {
        stroker.deviceWidth = 3;
        stroker.segment = [](IMG_Stroker* s, IMG_Point p0, IMG_Point p1) {
            return of(s)->note("segment " + pointText(p0) + " " + pointText(p1));
        };
        stroker.join = [](IMG_Stroker* s, IMG_Point a, IMG_Point v, IMG_Point b) {
            return of(s)->note("join " + pointText(a) + " " + pointText(v) + " " + pointText(b));
        };
        stroker.cap = [](IMG_Stroker* s, IMG_Point q, IMG_Point p) {
            return of(s)->note("cap " + pointText(q) + " " + pointText(p));
        };
        stroker.convertLength = [](IMG_Stroker* s, IMG_Point p0, IMG_Point p1, float* length) {
            TextStroker* t = of(s);
            ++t->conversions;
            const double dx = double(p1.x) - p0.x, dy = double(p1.y) - p0.y;
            const double slope = t->byDirection ? std::fabs(dy) / std::hypot(dx, dy) : 0;
            *length = static_cast<float>(*length * t->lengthFactor * (1 + slope));
            return 0;
        };
    }
    int32_t note(const std::string& text)
    {
        calls.push_back(text);
        return static_cast<int32_t>(calls.size()) - 1 == failAt ? -7 : 0;
    }
    static TextStroker* of(IMG_Stroker* s) { return reinterpret_cast<TextStroker*>(s); }
};

class StrokeWalkerTest : public ImgShapeFixture {
protected:
    void SetUp() override
    {
        ImgShapeFixture::SetUp();
        path = IMG_Path_New(&context, &gc);
        ASSERT_NE(path, nullptr);
    }
    void TearDown() override
    {
        if (path != nullptr) {
            EXPECT_EQ(IMG_Path_Delete(path), 0);
        }
        ImgShapeFixture::TearDown();
    }
    // A subpath of the points, closed, ended or left open.
    void subpath(std::initializer_list<IMG_Point> points, char how)
    {
        ASSERT_EQ(IMG_PathStorage_StartSubpath(path->storage, points.begin(), static_cast<int32_t>(points.size())), 0);
        if (how == 'c') {
            ASSERT_EQ(IMG_PathStorage_CloseSubpath(path->storage), 0);
        } else if (how == 'e') {
            ASSERT_EQ(IMG_PathStorage_EndSubpath(path->storage), 0);
        }
    }
    // Walks the path with the solid or the dashed walker; the result of the walk.
    int32_t walk(bool dashed = false)
    {
        IMG_StrokeWalker* walker =
            dashed ? IMG_StrokeWalker_CreateDashed(&context, &recorder.pmi, &gc, path, &text.stroker)
                   : IMG_StrokeWalker_CreateSolid(&context, &recorder.pmi, &gc, path, &text.stroker);
        EXPECT_NE(walker, nullptr);
        if (walker == nullptr)
            return -100;
        const int32_t result = IMG_StrokeWalker_Walk(walker, path->storage);
        EXPECT_EQ(IMG_StrokeWalker_Destroy(walker), 0);
        return result;
    }
    void dashes(int32_t style, std::vector<float> entries, float offset = 0)
    {
        pattern = std::move(entries);
        gc.lineStyle = style;
        gc.dashArray = pattern.data();
        gc.dashCount = static_cast<uint16_t>(pattern.size());
        gc.dashOffset = offset;
    }
    // The segments drawn, as "x0-x1" along a horizontal line.
    Strings spans() const
    {
        Strings out;
        for (const std::string& call : text.calls) {
            float x0, y0, x1, y1;
            if (std::sscanf(call.c_str(), "segment (%f,%f) (%f,%f)", &x0, &y0, &x1, &y1) == 4) {
                char t[64];
                std::snprintf(t, sizeof t, "%g-%g", x0, x1);
                out.push_back(t);
            }
        }
        return out;
    }

    IMG_Path* path = nullptr;
    TextStroker text;
    std::vector<float> pattern;
};

}  // namespace

TEST_F(StrokeWalkerTest, AClosedSquareJoinsAtEveryCornerAndAnOpenOneCapsAtItsStart)
{
    subpath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 'c');
    ASSERT_EQ(walk(), 0);
    EXPECT_EQ(text.calls, (Strings{"segment (0,0) (10,0)", "join (0,0) (10,0) (10,10)", "segment (10,0) (10,10)",
                                   "join (10,0) (10,10) (0,10)", "segment (10,10) (0,10)",
                                   "join (10,10) (0,10) (0,0)", "segment (0,10) (0,0)",
                                   "join (0,10) (0,0) (10,0)"}));
    // Five points ending on the start, without a close record: three joins, two caps.
    text.calls.clear();
    ASSERT_EQ(IMG_PathStorage_Clear(path->storage), 0);
    subpath({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 'o');
    ASSERT_EQ(walk(), 0);
    EXPECT_EQ(text.calls, (Strings{"segment (0,0) (10,0)", "join (0,0) (10,0) (10,10)", "segment (10,0) (10,10)",
                                   "join (10,0) (10,10) (0,10)", "segment (10,10) (0,10)",
                                   "join (10,10) (0,10) (0,0)", "segment (0,10) (0,0)", "cap (0,10) (0,0)",
                                   "cap (10,0) (0,0)"}));
    // A close record after a last point on the start joins there once.
    text.calls.clear();
    ASSERT_EQ(IMG_PathStorage_Clear(path->storage), 0);
    subpath({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 'c');
    ASSERT_EQ(walk(), 0);
    EXPECT_EQ(text.calls.back(), "join (10,10) (0,0) (10,0)");
    EXPECT_EQ(text.calls.size(), 6u);
}

TEST_F(StrokeWalkerTest, RepeatedPointsAreSkippedAndASinglePointIsCappedOnlyWhenEnded)
{
    subpath({{5, 5}, {5, 5}, {9, 5}, {9, 5}}, 'e');
    const IMG_Point lone{20, 20};
    ASSERT_EQ(IMG_PathStorage_MovePoint(path->storage, &lone), 0);
    ASSERT_EQ(IMG_PathStorage_EndSubpath(path->storage), 0);
    const IMG_Point never{40, 40};
    ASSERT_EQ(IMG_PathStorage_MovePoint(path->storage, &never), 0);
    ASSERT_EQ(walk(), 0);
    EXPECT_EQ(text.calls, (Strings{"segment (5,5) (9,5)", "cap (5,5) (9,5)", "cap (9,5) (5,5)", "cap (10,20) (20,20)",
                                   "cap (10,20) (20,20)"}));
}

TEST_F(StrokeWalkerTest, TheFirstFailureStopsTheWalkWithItsResult)
{
    subpath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 'e');
    text.failAt = 2;
    EXPECT_EQ(walk(), -7);
    EXPECT_EQ(text.calls.size(), 3u);
    // A record of an unknown kind fails the walk.
    text.failAt = -1;
    IMG_PathStorage_Rewind(path->storage);
    const IMG_Point* points = nullptr;
    auto* record = const_cast<IMG_PathRecord*>(IMG_PathStorage_Next(path->storage, &points));
    ASSERT_NE(record, nullptr);
    record->kind = 7;
    EXPECT_EQ(walk(), -1);
}

TEST_F(StrokeWalkerTest, DashesOfWidthMultiplesLeaveRoomForTheirCaps)
{
    // {2, 1} of line style 2 are 6 and 3 widths of 3: dashes of 18 and gaps of 9 with flat
    // caps; round caps take half a width off each end of a dash and give it to the gaps.
    struct Case {
        const char* what;
        int32_t capStyle;
        Strings spans;
    };
    const Case cases[] = {
        {"flat", 0, {"0-18", "27-45", "54-72", "81-99"}},
        {"round", 1, {"0-15", "27-42", "54-69", "81-96"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        text.calls.clear();
        ASSERT_EQ(IMG_PathStorage_Clear(path->storage), 0);
        gc.lineWidth = 3;
        gc.capStyle = c.capStyle;
        dashes(2, {2, 1});
        subpath({{0, 10}, {100, 10}}, 'e');
        ASSERT_EQ(walk(true), 0);
        EXPECT_EQ(spans(), c.spans);
        // Every dash starts with a cap facing back and ends with one facing on.
        EXPECT_EQ(text.calls[0], "cap (2,10) (0,10)");
        EXPECT_EQ(text.calls[2], c.capStyle == 0 ? "cap (0,10) (18,10)" : "cap (0,10) (15,10)");
    }
}

TEST_F(StrokeWalkerTest, ShortEntriesBecomeDotsAndTwoUnitGaps)
{
    // User lengths of 0.5: each dash is a dot of one unit, each gap two units.
    dashes(6, {0.5f, 0.5f});
    subpath({{0, 0}, {10, 0}}, 'o');
    text.stroker.deviceWidth = 1.5f;
    ASSERT_EQ(walk(true), 0);
    EXPECT_EQ(spans(), (Strings{"-1-0", "2-3", "5-6", "8-9"}));
    EXPECT_EQ(text.calls[1], "cap (-1,0) (0,0)");
}

TEST_F(StrokeWalkerTest, TheOffsetShiftsThePatternAndAnEntryUsedUpAtAVertexEndsThere)
{
    // {10, 5} offset by 12: the first gap has 3 left, then a dash from 3 to 13.
    dashes(6, {10, 5}, 12);
    subpath({{0, 0}, {30, 0}}, 'o');
    ASSERT_EQ(walk(true), 0);
    EXPECT_EQ(spans(), (Strings{"3-13", "18-28"}));
    // A dash that ends exactly on a vertex is joined there and the pattern goes on unshifted.
    text.calls.clear();
    ASSERT_EQ(IMG_PathStorage_Clear(path->storage), 0);
    dashes(6, {10, 5});
    subpath({{0, 0}, {10, 0}, {10, 30}}, 'o');
    ASSERT_EQ(walk(true), 0);
    EXPECT_EQ(text.calls, (Strings{"cap (2,0) (0,0)", "segment (0,0) (10,0)", "join (0,0) (10,0) (10,30)",
                                   "cap (10,7) (10,5)", "segment (10,5) (10,15)", "cap (10,5) (10,15)",
                                   "cap (10,22) (10,20)", "segment (10,20) (10,30)", "cap (10,0) (10,30)",
                                   "cap (10,0) (0,0)"}));
    // A huge offset costs one period.
    text.calls.clear();
    ASSERT_EQ(IMG_PathStorage_Clear(path->storage), 0);
    dashes(6, {10, 5}, 1e30f);
    subpath({{0, 0}, {30, 0}}, 'o');
    ASSERT_EQ(walk(true), 0);
    EXPECT_FALSE(text.calls.empty());
}

// User lengths converted along each segment: a turn from level to upright doubles them here,
// and the entries worked out on the level segment are not used on the upright one.
TEST_F(StrokeWalkerTest, LengthsThatFollowTheDirectionAreWorkedOutForEachSegment)
{
    text.byDirection = true;
    dashes(6, {10, 5});
    subpath({{0, 0}, {30, 0}, {30, 60}}, 'o');
    ASSERT_EQ(walk(true), 0);
    Strings segments;
    for (const std::string& call : text.calls)
        if (call.rfind("segment", 0) == 0)
            segments.push_back(call);
    EXPECT_EQ(segments, (Strings{"segment (0,0) (10,0)", "segment (15,0) (25,0)", "segment (30,0) (30,20)",
                                 "segment (30,30) (30,50)"}));
}

TEST_F(StrokeWalkerTest, PatternsThatCannotMoveThePenDrawNothingAndEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<float> entries;
        float lengthFactor;
        size_t most;  // calls at most
    };
    const Case cases[] = {
        {"all zero", {0, 0}, 1, 0},
        {"negative", {-1e-20f, -1e-20f}, 1, 0},
        {"no numbers", {nan, nan}, 1, 0},
        {"lengths that convert to nothing still step on", {1, 1}, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        text.calls.clear();
        text.lengthFactor = c.lengthFactor;
        ASSERT_EQ(IMG_PathStorage_Clear(path->storage), 0);
        dashes(6, c.entries);
        subpath({{0, 0}, {50, 0}, {50, 50}}, 'e');
        ASSERT_EQ(walk(true), 0);
        EXPECT_LE(text.calls.size(), c.most);
    }
    // A no-number entry counts as 0: a dot that does not move, then the gap.
    text.calls.clear();
    text.lengthFactor = 1;
    ASSERT_EQ(IMG_PathStorage_Clear(path->storage), 0);
    dashes(6, {nan, 5});
    subpath({{0, 0}, {12, 0}}, 'o');
    ASSERT_EQ(walk(true), 0);
    EXPECT_EQ(text.calls, (Strings{"cap (2,0) (0,0)", "cap (-1,0) (0,0)", "cap (7,0) (5,0)", "cap (4,0) (5,0)",
                                   "cap (12,0) (10,0)", "cap (9,0) (10,0)"}));
}

namespace {

// A segment or cap the walker asked for, read back from its text.
struct Piece {
    bool cap;
    double ax, ay, bx, by;
};

std::vector<Piece> piecesOf(const Strings& calls)
{
    std::vector<Piece> out;
    for (const std::string& call : calls) {
        float v[4];
        if (std::sscanf(call.c_str(), "segment (%f,%f) (%f,%f)", &v[0], &v[1], &v[2], &v[3]) == 4)
            out.push_back({false, v[0], v[1], v[2], v[3]});
        else if (std::sscanf(call.c_str(), "cap (%f,%f) (%f,%f)", &v[0], &v[1], &v[2], &v[3]) == 4)
            out.push_back({true, v[0], v[1], v[2], v[3]});
    }
    return out;
}

struct Box {
    double x0, y0, x1, y1;
    bool holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The pieces whose bounds meet the box grown by `grow`.
std::vector<Piece> meeting(const std::vector<Piece>& pieces, const Box& box, double grow)
{
    std::vector<Piece> out;
    for (const Piece& p : pieces) {
        if (std::max(p.ax, p.bx) >= box.x0 - grow && std::min(p.ax, p.bx) <= box.x1 + grow &&
            std::max(p.ay, p.by) >= box.y0 - grow && std::min(p.ay, p.by) <= box.y1 + grow)
            out.push_back(p);
    }
    return out;
}

// Whether (x, y) lies on one of the segments, and whether it lies within `near` of an end of
// one (where two walks may differ by their rounding).
void onSegments(const std::vector<Piece>& pieces, double x, double y, double near, bool* on, bool* atEnd)
{
    for (const Piece& p : pieces) {
        if (p.cap)
            continue;
        if (std::hypot(x - p.ax, y - p.ay) < near || std::hypot(x - p.bx, y - p.by) < near)
            *atEnd = true;
        const double dx = p.bx - p.ax, dy = p.by - p.ay, length = std::hypot(dx, dy);
        if (length == 0)
            continue;
        const double t = ((x - p.ax) * dx + (y - p.ay) * dy) / length;
        const double off = std::fabs((x - p.ax) * dy - (y - p.ay) * dx) / length;
        if (t >= 0 && t <= length && off < near)
            *on = true;
    }
}

// Every cap of `from` whose point lies in the box has one of `in` at that point, facing the same way.
void expectCapsMatched(const std::vector<Piece>& from, const std::vector<Piece>& in, const Box& box, double near,
                       const char* what)
{
    for (const Piece& c : from) {
        if (!c.cap || !box.holds(c.bx, c.by))
            continue;
        bool found = false;
        for (const Piece& d : in) {
            const double facing = (c.ax - c.bx) * (d.ax - d.bx) + (c.ay - c.by) * (d.ay - d.by);
            found = found || (d.cap && std::hypot(c.bx - d.bx, c.by - d.by) < near && facing > 0);
        }
        EXPECT_TRUE(found) << what << " cap at (" << c.bx << "," << c.by << ")";
    }
}

}  // namespace

// With a page, the walker draws only near it and carries the pattern over the rest unseen:
// what lies on the page must be what the walk without a page draws there, the dashes, their
// caps and the phase a far stretch leaves for the next segment alike, at a cost set by the page.
// Lengths that follow each segment's direction are converted once a segment, and once a walk
// when the stroker says they are the same on every segment.
TEST_F(StrokeWalkerTest, DashesClippedToThePageDrawOnItWhatTheWholeWalkDraws)
{
    constexpr int32_t kWidth = 200, kHeight = 100;
    struct Case {
        const char* what;
        int32_t style;
        std::vector<float> entries;
        float offset;
        int32_t capStyle;
        std::vector<IMG_Point> points;
    };
    const Case cases[] = {
        {"across, flat caps", 2, {2, 1}, 0, 0, {{-10000, 50}, {10000, 50}}},
        {"across backwards, round caps, offset", 2, {2, 1}, 7, 1, {{12001, 40}, {-8000, 40}}},
        {"up through the page, odd pattern", 3, {3, 1, 2}, 2.5f, 0, {{150, 60000}, {150, -60000}}},
        {"user lengths, slanted", 6, {10, 5}, 3, 0, {{-3000, -1500}, {3000, 1500}}},
        {"dots and two-unit gaps", 6, {0.5f, 0.5f}, 0, 0, {{-5000, 30}, {5000, 30}}},
        {"a far run, then in over the corner", 6, {7, 4, 1, 4}, 0, 1,
         {{-40000, -500}, {300, -500}, {150, 50}, {150, 20000}}},
        {"in from far away and out again past a vertex", 2, {4, 2}, 0, 0,
         {{-20000, 60}, {120, 60}, {120, -20000}}},
        {"out, along far away and back", 6, {5, 3}, 0, 0, {{100, 50}, {100, 30000}, {110, 30000}, {110, 50}}},
    };
    // Where the two walks are compared: the page and a little around it, well within what the
    // walker draws around the page.
    const Box box{-1, -1, kWidth + 1, kHeight + 1};
    constexpr double kNear = 0.05;
    enum class Lengths { same, byDirection, fixed };
    for (const Lengths lengths : {Lengths::same, Lengths::byDirection, Lengths::fixed})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(static_cast<int>(lengths));
        text.byDirection = lengths == Lengths::byDirection;
        text.stroker.lengthsFixed = lengths == Lengths::fixed ? 1 : 0;
        auto walkOver = [&](int32_t width, int32_t height) {
            text.calls.clear();
            recorder.pmi.pageWidth = width;
            recorder.pmi.pageHeight = height;
            EXPECT_EQ(IMG_PathStorage_Clear(path->storage), 0);
            gc.lineWidth = 1;
            gc.capStyle = c.capStyle;
            dashes(c.style, c.entries, c.offset);
            EXPECT_EQ(IMG_PathStorage_StartSubpath(path->storage, c.points.data(), int32_t(c.points.size())), 0);
            EXPECT_EQ(IMG_PathStorage_EndSubpath(path->storage), 0);
            EXPECT_EQ(walk(true), 0);
            return piecesOf(text.calls);
        };
        const std::vector<Piece> wholeWalk = walkOver(0, 0);
        text.conversions = 0;
        const std::vector<Piece> clippedWalk = walkOver(kWidth, kHeight);
        EXPECT_LT(clippedWalk.size(), 1000u) << "the far stretches cost nothing";
        if (c.style == 6) {
            // Each entry once a segment (once a walk when fixed), and the offset once.
            const auto entries = static_cast<int32_t>(c.entries.size());
            const auto segments = static_cast<int32_t>(c.points.size()) - 1;
            EXPECT_LE(text.conversions, (lengths == Lengths::fixed ? 1 : segments) * entries + 1);
        }
        EXPECT_GT(wholeWalk.size(), 10 * clippedWalk.size());
        const std::vector<Piece> whole = meeting(wholeWalk, box, 1), clipped = meeting(clippedWalk, box, 1);
        // Along each segment of the path, every sample in the box is drawn by both or by neither.
        int32_t drawn = 0;
        for (size_t k = 0; k + 1 < c.points.size(); ++k) {
            const IMG_Point a = c.points[k], b = c.points[k + 1];
            const double length = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
            for (double t = 0; t <= length; t += 0.37) {
                const double x = a.x + (b.x - a.x) * (t / length), y = a.y + (b.y - a.y) * (t / length);
                if (!box.holds(x, y))
                    continue;
                bool inWhole = false, inClipped = false, atEnd = false;
                onSegments(whole, x, y, kNear, &inWhole, &atEnd);
                onSegments(clipped, x, y, kNear, &inClipped, &atEnd);
                if (!atEnd) {
                    EXPECT_EQ(inWhole, inClipped) << "at (" << x << "," << y << ")";
                }
                drawn += inClipped;
            }
        }
        for (const Piece& p : clipped)
            drawn += p.cap && box.holds(p.bx, p.by);
        EXPECT_GT(drawn, 20) << "the page shows dashes or dots";
        expectCapsMatched(whole, clipped, box, kNear, "whole");
        expectCapsMatched(clipped, whole, box, kNear, "clipped");
    }
}

// A segment from one end of float to the other still meets the page where it crosses it: the
// dashes there are drawn, within the page and its margin, and the walk ends at once.
TEST_F(StrokeWalkerTest, ASegmentAcrossAllOfFloatIsDashedWhereItCrossesThePage)
{
    recorder.pmi.pageWidth = 200;
    recorder.pmi.pageHeight = 100;
    dashes(6, {10, 5});
    subpath({{150, -3e38f}, {150, 3e38f}}, 'e');
    ASSERT_EQ(walk(true), 0);
    double onPage = 0;
    for (const Piece& p : piecesOf(text.calls)) {
        EXPECT_EQ(p.ax, 150);
        EXPECT_EQ(p.bx, 150);
        if (p.cap)
            continue;
        EXPECT_TRUE(p.ay >= -20 && p.by <= 120) << p.ay << " " << p.by;
        onPage += std::max(0.0, std::min(p.by, 100.0) - std::max(p.ay, 0.0));
    }
    // Two thirds of the page's height, give or take a dash.
    EXPECT_NEAR(onPage, 100 * 10 / 15.0, 10);

    // Slanted in from far out in float, where the point it meets the page's margin at cannot
    // be told from p0 to within 1e22: every dash lies about the page, and there are few.
    for (const IMG_Point far : {IMG_Point{1.43e38f, 1.27e38f}, IMG_Point{-3e38f, 2e37f}, IMG_Point{4.37e20f, -1e20f}}) {
        SCOPED_TRACE(std::to_string(far.x) + ", " + std::to_string(far.y));
        text.calls.clear();
        ASSERT_EQ(IMG_PathStorage_Clear(path->storage), 0);
        gc.lineWidth = 0;
        dashes(4, {3, 1, 1, 1});
        subpath({far, {120, 40}}, 'e');
        ASSERT_EQ(walk(true), 0);
        const std::vector<Piece> pieces = piecesOf(text.calls);
        EXPECT_LT(pieces.size(), 2000u);
        EXPECT_FALSE(pieces.empty());
        for (const Piece& p : pieces) {
            if (p.cap && float(p.bx) == far.x && float(p.by) == far.y)
                continue;  // the subpath's own cap at its far end
            EXPECT_TRUE(p.bx >= -20 && p.bx <= 220 && p.by >= -20 && p.by <= 120) << p.bx << " " << p.by;
        }
    }
}
