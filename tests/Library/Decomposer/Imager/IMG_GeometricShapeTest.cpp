// The geometric shapes on their own, against a page-manager interface that writes down what
// it is asked: the polyline's stroke through the stroker's pieces and its closing rule, scanline
// sets as rectangles or paths, rectangle sets under the graphics tag, ellipse outlines and
// their degenerate fills, Bezier curves beyond 65,535 points, and the round rectangle's outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "IMG_ArcOutline.h"
#include "IMG_BezierShape.h"
#include "IMG_EllipseShape.h"
#include "IMG_LineShape.h"
#include "IMG_Path.h"
#include "IMG_PathStorage.h"
#include "IMG_RoundRectangleShape.h"
#include "IMG_ShapeCommon.h"
#include "ImgShapeFixture.h"
#include "MEM_Manager.h"

namespace {

// Owns the shapes and paths of a test and destroys them while the heap they came from still
// exists. Tests set gc, enable the tag filter, call a shape's method and compare what the
// recorder, the fake stroker or the path storage wrote down.
class GeometricShapeTest : public ImgShapeFixture {
protected:
    void TearDown() override
    {
        // Shapes and paths go before the base fixture's TearDown. Each destroy must return 0, so a
        // failing clean-up fails the test as well.
        for (IMG_Shape* shape : shapes)
            EXPECT_EQ(shape->destroy(shape), 0);
        for (IMG_Path* path : paths)
            EXPECT_EQ(IMG_Path_Delete(path), 0);
        ImgShapeFixture::TearDown();
    }
    // Registers the shape for TearDown and returns it, so a constructor call can be wrapped in
    // place. A shape that a test destroys itself must not pass through here, or it would be
    // destroyed twice.
    IMG_Shape* keep(IMG_Shape* shape)
    {
        EXPECT_NE(shape, nullptr);
        shapes.push_back(shape);
        return shape;
    }
    IMG_Path* newPath()
    {
        IMG_Path* path = IMG_Path_New(&context, &gc);
        EXPECT_NE(path, nullptr);
        paths.push_back(path);
        return path;
    }
    // An array from the heap, as the command processor hands them over.
    template <class T>
    T* heapArray(std::initializer_list<T> values)
    {
        // The tests hand the array to a shape and do not free it themselves.
        auto* array = static_cast<T*>(MEM_Alloc(heap.memory(), static_cast<uint32_t>(values.size() * sizeof(T))));
        EXPECT_NE(array, nullptr);
        size_t i = 0;
        for (const T& v : values)
            array[i++] = v;
        return array;
    }
    IMG_Shape* line(std::initializer_list<IMG_Point> points)
    {
        return keep(IMG_LineShape_New(&context, static_cast<uint16_t>(points.size()), heapArray(points)));
    }

    std::vector<IMG_Shape*> shapes;
    std::vector<IMG_Path*> paths;
};

// Writes down the stroker's pieces with their points.
struct PieceStroker : FakeStroker {
    // Replaces the cap callback. Its first point is the neighbour the line comes from and its
    // second the end that gets the cap, so the text names them the other way round: "cap (5,1)
    // from (1,1)".
    PieceStroker()
    {
        stroker.cap = [](IMG_Stroker* s, IMG_Point q, IMG_Point p) {
            fake(s)->calls.push_back("cap " + pointText(p) + " from " + pointText(q));
            return 0;
        };
    }
};

}  // namespace

TEST_F(GeometricShapeTest, ASolidCopyPolylineGoesStraightToTheStrokersPieces)
{
    struct Case {
        const char* what;
        std::initializer_list<IMG_Point> points;
        Strings pieces;
    };
    // The order of the pieces is part of the expectation. Two points give both caps and then the
    // segment. Longer lines give each join after the segment that leaves its corner, and the caps
    // come last, the end's before the start's.
    const Case cases[] = {
        {"two points: two caps and a segment",
         {{1, 1}, {5, 1}},
         {"cap (5,1) from (1,1)", "cap (1,1) from (5,1)", "segment (1,1) (5,1)"}},
        {"two equal points are not skipped",
         {{2, 2}, {2, 2}},
         {"cap (2,2) from (2,2)", "cap (2,2) from (2,2)", "segment (2,2) (2,2)"}},
        {"three distinct points: two segments, a join, two caps",
         {{0, 0}, {4, 0}, {4, 4}},
         {"segment (0,0) (4,0)", "segment (4,0) (4,4)", "join (0,0) (4,0) (4,4)", "cap (4,4) from (4,0)",
          "cap (0,0) from (4,0)"}},
        {"repeated points are skipped",
         {{0, 0}, {0, 0}, {4, 0}, {4, 0}, {4, 4}},
         {"segment (0,0) (4,0)", "segment (4,0) (4,4)", "join (0,0) (4,0) (4,4)", "cap (4,4) from (4,0)",
          "cap (0,0) from (4,0)"}},
        {"back at the first point: three segments, three joins, no caps",
         {{0, 0}, {4, 0}, {4, 4}, {0, 0}},
         {"segment (0,0) (4,0)", "segment (4,0) (4,4)", "join (0,0) (4,0) (4,4)", "segment (4,4) (0,0)",
          "join (4,0) (4,4) (0,0)", "join (4,4) (0,0) (4,0)"}},
        {"there and back: no join at the first point",
         {{0, 0}, {4, 0}, {0, 0}},
         {"segment (0,0) (4,0)", "segment (4,0) (0,0)", "join (0,0) (4,0) (0,0)"}},
    };
    gc.ctm = IMG_Matrix{1, 0, 0, 1, 10, 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake for each case, so its list of calls starts empty.
        PieceStroker fake;
        StrokerSpy_State().stroker = &fake.stroker;
        gc.ctm = IMG_Matrix{1, 0, 0, 1, 0, 0};
        IMG_Shape* shape = line(c.points);
        // Enabled again before each fill or stroke, whose output then stands between "start 1" and
        // "end".
        ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
        EXPECT_EQ(shape->stroke(shape, &recorder.pmi, tagFilter, &gc), 0);
        EXPECT_EQ(fake.calls, c.pieces);
        // The recorder sees only the tag's start and end, because the fake stroker keeps the
        // pieces to itself.
        EXPECT_EQ(taken(), (Strings{"start 1", "end"}));
        // Every stroker a stroke creates must be destroyed by the time it returns.
        EXPECT_EQ(StrokerSpy_State().destroyed, StrokerSpy_State().created);
    }
    // Points are taken in device space, on the k + 0.25 lattice with strokeAdjust.
    PieceStroker fake;
    StrokerSpy_State().stroker = &fake.stroker;
    gc.ctm = IMG_Matrix{2, 0, 0, 2, 10, 20};
    gc.strokeAdjust = 1;
    IMG_Shape* shape = line({{1.1f, 1.4f}, {3, 3}});
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    ASSERT_EQ(shape->stroke(shape, &recorder.pmi, tagFilter, &gc), 0);
    // Traced: (1.1,1.4) doubled and moved by (10,20) is (12.2,22.8), and the nearest lattice point
    // is (12.25,23.25); (3,3) becomes (16,26) and then (16.25,26.25). The segment is the last call
    // because a two-point line places its caps first.
    EXPECT_EQ(fake.calls.back(), "segment (12.25,23.25) (16.25,26.25)");
}

TEST_F(GeometricShapeTest, ADashedOrNonCopyPolylineIsStrokedAsAPath)
{
    // The path's walk joins each corner before its next segment, where the direct stroke
    // joins after it; dashes cut the segments into pieces.
    PieceStroker fake;
    StrokerSpy_State().stroker = &fake.stroker;
    // This pair is no copy, and that alone sends the line through a path; there are no dashes yet.
    gc.ropKind = 1, gc.ropValue = 0x66;
    IMG_Shape* shape = line({{0, 0}, {4, 0}, {4, 4}});
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    EXPECT_EQ(shape->stroke(shape, &recorder.pmi, tagFilter, &gc), 0);
    EXPECT_EQ(fake.calls, (Strings{"segment (0,0) (4,0)", "join (0,0) (4,0) (4,4)", "segment (4,0) (4,4)",
                                   "cap (4,4) from (4,0)", "cap (0,0) from (4,0)"}));
    EXPECT_EQ(taken(), (Strings{"start 1", "end"}));

    PieceStroker dashed;
    StrokerSpy_State().stroker = &dashed.stroker;
    // Back to a copy operation, so the dashes are now the only reason for the path.
    gc.ropKind = 0, gc.ropValue = 13;
    float dashes[2] = {1, 1};
    gc.lineStyle = 2, gc.dashCount = 2, gc.dashArray = dashes;
    IMG_Shape* second = line({{0, 0}, {4, 0}});
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    EXPECT_EQ(second->stroke(second, &recorder.pmi, tagFilter, &gc), 0);
    // The array is local to this test while gc belongs to the fixture, so the pointer is cleared
    // before the array goes away.
    gc.dashCount = 0, gc.dashArray = nullptr;
    // Dashes of 1 on and 1 off over a length of 4 draw from 0 to 1 and from 2 to 3: two segments.
    // The whole line must not appear as one.
    EXPECT_EQ(std::count_if(dashed.calls.begin(), dashed.calls.end(),
                            [](const std::string& c) { return c.rfind("segment", 0) == 0; }),
              2);
    EXPECT_EQ(std::find(dashed.calls.begin(), dashed.calls.end(), "segment (0,0) (4,0)"), dashed.calls.end());
}

TEST_F(GeometricShapeTest, ASubpathClosesOnlyWhenMoreThanThreePointsComeBackToTheFirst)
{
    struct Case {
        std::initializer_list<IMG_Point> points;
        bool closed;
    };
    // Four points that return to the first are enough and three are not. The comparison is exact:
    // ending at (0,0.5) leaves the subpath open.
    const Case cases[] = {
        {{{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}}, true},
        {{{0, 0}, {9, 0}, {9, 9}, {0, 0}}, true},
        {{{0, 0}, {9, 0}, {0, 0}}, false},
        {{{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0.5f}}, false},
    };
    for (const Case& c : cases) {
        const std::vector<IMG_Point> points(c.points);
        SCOPED_TRACE(points.size());
        IMG_Path* path = newPath();
        ASSERT_EQ(IMG_Path_StartLines(path, points.data(), static_cast<int32_t>(points.size()), 1), 0);
        // Starting the lines stores the points; this second step decides about closing and needs
        // the same points and count to do so.
        ASSERT_EQ(IMG_Shape_FinishSubpath(path, points.data(), static_cast<int32_t>(points.size())), 0);
        const Strings records = ImgStorageRecords(path->storage);
        // A record that reads just "3" is the close, so it must be last exactly when the case says
        // closed.
        EXPECT_EQ(records.back() == "3", c.closed) << records.back();
    }
}

TEST_F(GeometricShapeTest, AFilledPolylineIsOnePolygonUnderTheCtm)
{
    gc.ctm = IMG_Matrix{2, 0, 0, 2, 0, 0};
    IMG_Shape* shape = line({{1, 1}, {6, 1}, {6, 4}, {1, 4}, {1, 1}});
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    ASSERT_EQ(shape->fill(shape, &recorder.pmi, tagFilter, &gc), 0);
    // The rows come first in the text. The corners (1,1) and (6,4) double to (2,2) and (12,8),
    // which covers rows 2 to 7, since the bottom edge at 8 is left out, and x from 2 to 12.
    EXPECT_EQ(taken(), (Strings{"start 1", "rect 2..7 x 2..12 +x+y", "end"}));
}

TEST_F(GeometricShapeTest, AnEllipseOutlineIsAnArcChordOrPieAndItsAnglesFollowTheCircleRule)
{
    struct Case {
        const char* what;
        float rx, ry, start, end;
        int32_t kind;
        int32_t result;
        Strings records;  // "" for: not checked
    };
    // The centre is (50,50), so 0 degrees lies at (50 + 20, 50) and 90 degrees at (50, 50 + 10).
    // The flat ellipse runs its full height, 45 to 55, although the angles span a quarter. From
    // -200 to 200 is 400 degrees, which fails although neither angle alone passes a full turn.
    const Case cases[] = {
        {"pie of a quarter: a curve, lines to the centre and back", 20, 10, 0, 90, 2, 0,
         {"0 (70,50)", "curve to (50,60)", "1 (50,50) (70,50)"}},
        {"chord: a line back to the start", 20, 10, 0, 90, 1, 0, {"0 (70,50)", "curve to (50,60)", "1 (70,50)"}},
        {"arc: the curve only", 20, 10, 0, 90, 0, 0, {"0 (70,50)", "curve to (50,60)"}},
        {"equal angles make a point of the pie", 20, 10, 90, 90, 2, 0, {"0 (50,60)", "1 (50,50) (50,60)"}},
        {"a flat ellipse is a line across", 0, 5, 0, 90, 0, 0, {"0 (50,45)", "1 (50,55)"}},
        {"a point is a line to itself", 0, 0, 0, 90, 0, 0, {"0 (50,50)", "1 (50,50)"}},
        {"400 degrees fail", 20, 10, 0, 400, 0, -1, {}},
        {"more than a turn apart fails", 20, 10, -200, 200, 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IMG_Shape* shape = keep(IMG_EllipseShape_New(&context, c.rx, c.ry, {50, 50}, c.start, c.end, c.kind));
        IMG_Path* path = newPath();
        // A refused outline has no records to compare, so those cases end after this check.
        ASSERT_EQ(shape->toPath(shape, path, &gc, 1), c.result);
        if (c.result != 0)
            continue;
        // Records with more than three points are shortened to their last point. The pie's closing
        // lines have two and keep both.
        Strings records = ImgStorageRecords(path->storage);
        // A flattened curve is a run of lines: only where it ends matters here.
        for (std::string& r : records)
            if (std::count(r.begin(), r.end(), '(') > 3)
                r = "curve to " + r.substr(r.rfind('('));
        EXPECT_EQ(records, c.records);
    }
    // A whole turn is the same outline from -90 to 270 as from 0 to 360; to a negative end it
    // runs the other way round.
    auto outline = [&](float start, float end) {
        // The kind is always 0, so the records hold nothing but the curve and its start.
        IMG_Shape* shape = keep(IMG_EllipseShape_New(&context, 20, 10, {50, 50}, start, end, 0));
        IMG_Path* path = newPath();
        EXPECT_EQ(shape->toPath(shape, path, &gc, 1), 0);
        return ImgStorageRecords(path->storage);
    };
    const Strings whole = outline(0, 360);
    const Strings fromBelow = outline(-90, 270);
    ASSERT_FALSE(fromBelow.empty());
    // At -90 degrees the point is (50, 50 - 10).
    EXPECT_EQ(fromBelow.front(), "0 (50,40)");
    EXPECT_EQ(whole.size(), fromBelow.size());
    const Strings clockwise = outline(0, -360);
    ASSERT_EQ(clockwise.size(), whole.size());
    EXPECT_EQ(clockwise.front(), "0 (70,50)");
    // Both directions start at (70,50), so the difference has to show in the record after the
    // start.
    EXPECT_NE(clockwise[1], whole[1]);
    double s = 0, e = 0;
    // The direction survives in the order of the two angles: a negative turn leaves the start
    // above the end.
    ASSERT_TRUE(IMG_Arc_Angles(0, -360, &s, &e));
    EXPECT_GT(s, e);
}

TEST_F(GeometricShapeTest, DegenerateEllipsesFillAThinLineOrOnePixel)
{
    struct Case {
        float rx, ry;
        Strings filled;
    };
    // With one radius zero the fill is a line along the other axis, 5 to either side of 50. With
    // both zero it is one span on row 50, from 50 to 51.
    const Case cases[] = {
        {0, 5, {"start 1", "line 50,45 50,55", "end"}},
        {5, 0, {"start 1", "line 45,50 55,50", "end"}},
        {0, 0, {"start 1", "span 50 x 50..51", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << "x" << c.ry);
        IMG_Shape* shape = keep(IMG_EllipseShape_New(&context, c.rx, c.ry, {50, 50}, 0, 360, 2));
        ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
        ASSERT_EQ(shape->fill(shape, &recorder.pmi, tagFilter, &gc), 0);
        EXPECT_EQ(taken(), c.filled);
    }
    // The fill body takes the points as device points.
    gc.ctm = IMG_Matrix{2, 0, 0, 2, 0, 0};
    IMG_Shape* flat = keep(IMG_EllipseShape_New(&context, 0, 5, {50, 50}, 0, 360, 2));
    // The body neither applies the matrix nor touches the tag, so its line keeps its coordinates
    // and has no start or end around it. The full fill below doubles (50,45) to (100,90).
    ASSERT_EQ(flat->fillBody(flat, &recorder.pmi, &gc), 0);
    EXPECT_EQ(taken(), (Strings{"line 50,45 50,55"}));
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    ASSERT_EQ(flat->fill(flat, &recorder.pmi, tagFilter, &gc), 0);
    EXPECT_EQ(taken(), (Strings{"start 1", "line 100,90 100,110", "end"}));
}

TEST_F(GeometricShapeTest, AnEllipseFillsInsideItsCurveAndOutOfRangeAnglesFail)
{
    IMG_Shape* shape = keep(IMG_EllipseShape_New(&context, 40, 20, {100, 100}, 0, 360, 0));
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    ASSERT_EQ(shape->fill(shape, &recorder.pmi, tagFilter, &gc), 0);
    const Strings filled = taken();
    // At least three pieces between start and end, so the curve cannot have shrunk to a single
    // rectangle.
    ASSERT_GT(filled.size(), 4u);
    EXPECT_EQ(filled.front(), "start 1");
    EXPECT_EQ(filled.back(), "end");
    // Skips the start and end entries.
    for (size_t i = 1; i + 1 < filled.size(); ++i) {
        int y0 = 0, y1 = 0;
        float x0 = 0, x1 = 0;
        // Two numbers must be read, the first and last row. A one-row span, written with a single
        // number, would read only one and fail here; the x values are not checked.
        ASSERT_GE(std::sscanf(filled[i].c_str(), "%*s %d..%d x %f..%f", &y0, &y1, &x0, &x1), 2) << filled[i];
        EXPECT_GE(y0, 80);
        // The ellipse reaches from 80 to 120, and the bottom edge is left out, so 119 is the last
        // row.
        EXPECT_LE(y1, 119);
    }
    // Each angle is within a turn but they lie 400 degrees apart, so both fill and stroke must
    // fail.
    IMG_Shape* bad = keep(IMG_EllipseShape_New(&context, 40, 20, {100, 100}, -200, 200, 0));
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    EXPECT_EQ(bad->fill(bad, &recorder.pmi, tagFilter, &gc), -1);
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    EXPECT_EQ(bad->stroke(bad, &recorder.pmi, tagFilter, &gc), -1);
}

TEST_F(GeometricShapeTest, ABezierShapeKeepsMoreThan65535PointsAndNeedsItsStartToPaint)
{
    // 22,000 curves are 66,000 points: more than 16 bits hold.
    PmTestHeap big{16u << 20};
    // A context of its own over the larger heap. The path and the curve made with it are released
    // by hand before that heap ends with the test, which is why neither is registered with the
    // fixture.
    IMG_JobContext bigContext{};
    bigContext.memoryManager = big.memory();
    constexpr uint16_t kSegments = 22000;
    auto* points = static_cast<IMG_Point*>(MEM_Alloc(big.memory(), 3u * kSegments * sizeof(IMG_Point)));
    ASSERT_NE(points, nullptr);
    // The points run in rows of 1,000, so the last one, number 65,999, is (999,65). A count cut to
    // 16 bits would be 464 and end at (463,0).
    for (int32_t i = 0; i < 3 * kSegments; ++i)
        points[i] = IMG_Point{static_cast<float>(i % 1000), static_cast<float>(i / 1000)};
    // Copied out before the array passes to the shape.
    const IMG_Point last = points[3 * kSegments - 1];
    IMG_Shape* curves = IMG_BezierShape_New(&bigContext, kSegments, nullptr, points);
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(reinterpret_cast<IMG_BezierShape*>(curves)->pointCount, 66000);
    IMG_Path* path = IMG_Path_New(&bigContext, &gc);
    ASSERT_NE(path, nullptr);
    const IMG_Point start{0, 0};
    // A curve without a start continues from the path's current point, so the path needs one
    // first.
    ASSERT_EQ(IMG_Path_StartLines(path, &start, 1, 1), 0);
    ASSERT_EQ(curves->toPath(curves, path, &gc, 1), 0);
    IMG_Point current{};
    ASSERT_EQ(IMG_Path_GetCurrentPoint(path, &current, 1), 0);
    EXPECT_EQ(pointText(current), pointText(last));
    EXPECT_EQ(IMG_Path_Delete(path), 0);
    // A curve made for a path has no start of its own and cannot be painted; one with a
    // start cannot join a path.
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    EXPECT_EQ(curves->fill(curves, &recorder.pmi, tagFilter, &gc), -1);
    EXPECT_EQ(curves->destroy(curves), 0);
    // This curve has its start at (0,0), so it can be painted alone, and the next check shows that
    // a path refuses it.
    IMG_Shape* own = keep(IMG_BezierShape_New(&context, 1, &start, heapArray<IMG_Point>({{0, 10}, {10, 10}, {10, 0}})));
    EXPECT_EQ(own->toPath(own, newPath(), &gc, 1), -1);
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    ASSERT_EQ(own->fill(own, &recorder.pmi, tagFilter, &gc), 0);
    const Strings filled = taken();
    EXPECT_EQ(filled.front(), "start 1");
    EXPECT_EQ(filled.back(), "end");
    EXPECT_GT(filled.size(), 2u);
}

TEST_F(GeometricShapeTest, ARoundRectangleOutlineEndsAtItsStartWithoutClosing)
{
    struct Case {
        float rx, ry;
    };
    // Equal radii, then each of the two as the larger one, so that swapped radii would show.
    for (const Case& c : {Case{5, 5}, Case{8, 4}, Case{3, 6}}) {
        SCOPED_TRACE(testing::Message() << c.rx << "," << c.ry);
        IMG_Shape* shape = keep(IMG_RoundRectangleShape_New(&context, {10, 20}, {60, 50}, c.rx, c.ry));
        IMG_Path* path = newPath();
        ASSERT_EQ(shape->toPath(shape, path, &gc, 1), 0);
        const Strings records = ImgStorageRecords(path->storage);
        ASSERT_FALSE(records.empty());
        // The outline starts on the top edge just past the left corner: a radius of 5 gives "0
        // (15,20)". The cast to int is exact because the radii are whole numbers.
        const std::string first = "0 (" + std::to_string(int(10 + c.rx)) + ",20)";
        EXPECT_EQ(records.front().substr(0, first.size()), first);
        EXPECT_NE(records.back(), "3");
        IMG_Point current{};
        ASSERT_EQ(IMG_Path_GetCurrentPoint(path, &current, 1), 0);
        // The outline gets back to its start by drawing, so the current point equals it without a
        // close record.
        EXPECT_EQ(pointText(current), "(" + std::to_string(int(10 + c.rx)) + ",20)");
        // Every corner stays inside the rectangle.
        (void)IMG_PathStorage_Rewind(path->storage);
        const IMG_Point* points = nullptr;
        while (const IMG_PathRecord* r = IMG_PathStorage_Next(path->storage, &points)) {
            for (int i = 0; i < r->count; ++i) {
                // The small margin allows for float rounding in the curve points.
                EXPECT_GE(points[i].x, 10 - 1e-4f);
                EXPECT_LE(points[i].x, 60 + 1e-4f);
                EXPECT_GE(points[i].y, 20 - 1e-4f);
                EXPECT_LE(points[i].y, 50 + 1e-4f);
            }
        }
    }
    // On a path with a current point a line leads to it.
    IMG_Shape* shape = keep(IMG_RoundRectangleShape_New(&context, {10, 20}, {60, 50}, 5, 5));
    IMG_Path* path = newPath();
    const IMG_Point from{0, 0};
    ASSERT_EQ(IMG_Path_StartLines(path, &from, 1, 1), 0);
    ASSERT_EQ(shape->toPath(shape, path, &gc, 1), 0);
    const Strings joined = ImgStorageRecords(path->storage);
    ASSERT_GE(joined.size(), 2u);
    EXPECT_EQ(joined[0], "0 (0,0)");
    // The code 1 marks a line from (0,0) to the outline's start, where a path without a current
    // point gets a 0 record. Nine characters cover exactly that first point.
    EXPECT_EQ(joined[1].substr(0, 9), "1 (15,20)");
}
