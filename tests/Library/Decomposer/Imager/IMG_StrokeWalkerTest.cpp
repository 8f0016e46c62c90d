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
        stroker.convertLength = [](IMG_Stroker* s, IMG_Point, IMG_Point, float* length) {
            *length *= of(s)->lengthFactor;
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
