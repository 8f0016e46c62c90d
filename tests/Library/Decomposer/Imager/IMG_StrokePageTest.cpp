// Strokes and circles through the HB calls and the real chain, painted back from the display
// list by the test reader and held against the geometry they stand for: a round-joined
// polyline under XOR painted exactly once, a path of curves, a stroked rectangle, widths
// under a horizontal stretch, and circles filled and stroked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "IMG_Bezier.h"
#include "IMG_Imager.h"
#include "IMG_Page.h"
#include "IMG_Path.h"
#include "ImagerFixture.h"
#include "ImgPmiSpy.h"

namespace {

using Strings = std::vector<std::string>;

double segmentDistance(double px, double py, IMG_Point a, IMG_Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

struct Tally {
    int32_t inside = 0;      // pixels that had to be painted
    int32_t missed = 0;      // of those, not painted
    int32_t spilled = 0;     // painted well outside
    int32_t twice = 0;       // painted more than once
};

// The distance of every pixel centre from the figure, where it is below `reach`.
using Field = std::vector<double>;

Field emptyField(const DlCanvas& canvas)
{
    return Field(size_t(canvas.width) * size_t(canvas.height), 1e300);
}

Field polylineField(const DlCanvas& canvas, const std::vector<IMG_Point>& line, double reach)
{
    Field field = emptyField(canvas);
    for (size_t i = 1; i < line.size(); ++i) {
        const IMG_Point a = line[i - 1], b = line[i];
        const auto x0 = std::max(0, static_cast<int32_t>(std::floor(std::min(a.x, b.x) - reach)));
        const auto x1 = std::min(canvas.width - 1, static_cast<int32_t>(std::ceil(std::max(a.x, b.x) + reach)));
        const auto y0 = std::max(0, static_cast<int32_t>(std::floor(std::min(a.y, b.y) - reach)));
        const auto y1 = std::min(canvas.height - 1, static_cast<int32_t>(std::ceil(std::max(a.y, b.y) + reach)));
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                double& d = field[size_t(y) * size_t(canvas.width) + size_t(x)];
                d = std::min(d, segmentDistance(x + 0.5, y + 0.5, a, b));
            }
        }
    }
    return field;
}

// The distance function over the box; everything outside it is far.
Field boxField(const DlCanvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
               const std::function<double(double, double)>& distance)
{
    Field field = emptyField(canvas);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            field[size_t(y) * size_t(canvas.width) + size_t(x)] = distance(x + 0.5, y + 0.5);
    return field;
}

// Holds every pixel of the canvas against the distance of its centre from the figure:
// within `in` it must be painted, beyond `out` it must not.
Tally tally(const DlCanvas& canvas, const Field& field, double in, double out)
{
    Tally t;
    for (int32_t y = 0; y < canvas.height; ++y) {
        for (int32_t x = 0; x < canvas.width; ++x) {
            const double d = field[size_t(y) * size_t(canvas.width) + size_t(x)];
            const bool painted = canvas.painted(x, y);
            if (canvas.hitsAt(x, y) > 1)
                ++t.twice;
            if (d <= in) {
                ++t.inside;
                t.missed += painted ? 0 : 1;
            } else if (d > out && painted) {
                ++t.spilled;
            }
        }
    }
    return t;
}

class StrokePageTest : public imgtest::ImagerTest {
public:
    void SetUp() override
    {
        ImagerTest::SetUp();
        ASSERT_EQ(startPage(), 0);
    }
    IMG_Page* page() const { return processor()->page; }
    void polyline(const std::vector<IMG_Point>& points)
    {
        ASSERT_EQ(HB_InitPath(handle_), 0);
        ASSERT_EQ(HB_MovePoint(handle_, points[0].x, points[0].y), 0);
        std::vector<HB_FloatPoint> rest;
        for (size_t i = 1; i < points.size(); ++i)
            rest.push_back(HB_FloatPoint{points[i].x, points[i].y});
        ASSERT_EQ(HB_AddLinePath(handle_, static_cast<uint16_t>(rest.size()), rest.data()), 0);
    }
    // Ends the page and starts one three times as large each way.
    void startLargerPage()
    {
        ASSERT_EQ(HB_EndPage(handle_, 0), 0);
        page_ = HB_PageDescriptor{0, 2, 3 * kWidth, 3 * kHeight, 1, 3 * kWidth, 3 * kHeight};
        ASSERT_EQ(HB_StartPage(handle_, &page_, &blocks_->spool, &parameter_), 0);
    }
    // What the page shows in the first page's area from (dx, dy), a row of '#' and '.' each.
    Strings shownArea(int32_t dx, int32_t dy)
    {
        const DlCanvas canvas = paint();
        Strings rows;
        for (int32_t y = 0; y < kHeight; ++y) {
            std::string row;
            for (int32_t x = 0; x < kWidth; ++x)
                row += canvas.painted(x + dx, y + dy) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    // The two pages' areas show the same, with more than `atLeast` pixels painted; the page is
    // ended and a first-size one started for the next case.
    void expectSameArea(const Strings& first, const Strings& larger, size_t atLeast)
    {
        size_t painted = 0;
        for (const std::string& row : first)
            painted += size_t(std::count(row.begin(), row.end(), '#'));
        EXPECT_GT(painted, atLeast);
        for (int32_t y = 0; y < kHeight; ++y)
            ASSERT_EQ(first[size_t(y)], larger[size_t(y)]) << "row " << y;
        ASSERT_EQ(HB_EndPage(handle_, 0), 0);
        ASSERT_EQ(startPage(), 0);
    }
};

}  // namespace

TEST_F(StrokePageTest, ARoundJoinedPolylineUnderXorPaintsEveryPixelOfItsStrokeExactlyOnce)
{
    // Down-right and down-left segments alternate, so that the pieces of the outline would
    // turn both ways; the nonzero fill of the collected outline must paint their union once.
    ASSERT_EQ(HB_SetRopMode(handle_, 2, 0x66), 0);
    ASSERT_EQ(HB_SetLineWidth(handle_, 9), 0);
    ASSERT_EQ(HB_SetLineJoin(handle_, 2), 0);
    ASSERT_EQ(HB_SetLineCap(handle_, 2), 0);
    const std::vector<IMG_Point> line = {{100, 100}, {200, 180}, {120, 300}, {260, 380}, {180, 500}, {190, 620}};
    polyline(line);
    ASSERT_EQ(HB_DrawPath(handle_, 0), 0);
    const DlCanvas canvas = paint();
    // The stroke is every point within half a width of the polyline; the flattened discs of
    // the joins and caps lie up to a pixel inside their circles.
    const Tally t = tally(canvas, polylineField(canvas, line, 8), 4.5 - 1.5, 4.5 + 1);
    EXPECT_GT(t.inside, 3000);
    EXPECT_EQ(t.missed, 0);
    EXPECT_EQ(t.spilled, 0);
    EXPECT_EQ(t.twice, 0);
}

TEST_F(StrokePageTest, APathOfCurvesStrokesAlongTheCurve)
{
    // An S of two curves added to the page's current path, stroked 5 wide with round joins
    // and caps.
    ASSERT_EQ(HB_SetLineWidth(handle_, 5), 0);
    ASSERT_EQ(HB_SetLineJoin(handle_, 2), 0);
    ASSERT_EQ(HB_SetLineCap(handle_, 2), 0);
    ASSERT_EQ(HB_InitPath(handle_), 0);
    ASSERT_EQ(HB_MovePoint(handle_, 100, 400), 0);
    const IMG_Point controls[6] = {{100, 100}, {400, 100}, {400, 400}, {400, 700}, {700, 700}, {700, 400}};
    ASSERT_EQ(IMG_Path_AddBeziers(page()->currentPath, controls, 6, 1), 0);
    ASSERT_EQ(HB_DrawPath(handle_, 0), 0);
    const DlCanvas canvas = paint();
    std::vector<IMG_Point> curve;
    const IMG_Bezier pieces[2] = {{{100, 400}, {400, 400}, {100, 100}, {400, 100}},
                                  {{400, 400}, {700, 400}, {400, 700}, {700, 700}}};
    for (const IMG_Bezier& b : pieces) {
        for (int i = 0; i <= 100; ++i) {
            const double t = i / 100.0, s = 1 - t;
            curve.push_back(IMG_Point{
                static_cast<float>(s * s * s * b.p0.x + 3 * s * s * t * b.p1.x + 3 * s * t * t * b.p2.x + t * t * t * b.p3.x),
                static_cast<float>(s * s * s * b.p0.y + 3 * s * s * t * b.p1.y + 3 * s * t * t * b.p2.y +
                                   t * t * t * b.p3.y)});
        }
    }
    const Tally t = tally(canvas, polylineField(canvas, curve, 6), 2.5 - 1.5, 2.5 + 1.5);
    EXPECT_GT(t.inside, 1000);
    EXPECT_EQ(t.missed, 0);
    EXPECT_EQ(t.spilled, 0);
}

TEST_F(StrokePageTest, AStrokedRectangleLiesInsideItsEdgesWithMiteredCorners)
{
    // Width 4 about the corners moved in by 2: a frame 4 pixels thick inside 10..60 x 10..40,
    // its corners filled by the miters.
    ASSERT_EQ(HB_SetLineWidth(handle_, 4), 0);
    ASSERT_EQ(HB_SetMiterLimit(handle_, 10), 0);
    ASSERT_EQ(HB_DrawRectangle(handle_, 10, 10, 60, 40, 1), 0);
    const DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(9), "");
    for (int32_t y : {10, 13, 36, 39})
        EXPECT_EQ(canvas.rowText(y), "10-59") << y;
    for (int32_t y : {14, 25, 35})
        EXPECT_EQ(canvas.rowText(y), "10-13 56-59") << y;
    EXPECT_EQ(canvas.rowText(40), "");
}

TEST_F(StrokePageTest, UnderAHorizontalStretchAHorizontalLineIsTwoRowsAndAVerticalOneSixColumns)
{
    ASSERT_EQ(IMG_SetMatrix(job_, 3, 0, 0, 1, 0, 0), 0);
    ASSERT_EQ(HB_SetLineWidth(handle_, 2), 0);
    polyline({{10, 100}, {60, 100}});
    ASSERT_EQ(HB_DrawPath(handle_, 0), 0);
    polyline({{100, 200}, {100, 260}});
    ASSERT_EQ(HB_DrawPath(handle_, 0), 0);
    const DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(98), "");
    EXPECT_EQ(canvas.rowText(99), "30-179");
    EXPECT_EQ(canvas.rowText(100), "30-179");
    EXPECT_EQ(canvas.rowText(101), "");
    EXPECT_EQ(canvas.rowText(230), "297-302");
}

TEST_F(StrokePageTest, CirclePiesFillTheirDiscAndArcsStrokeAlongTheCircle)
{
    ASSERT_EQ(HB_SetDrawMode(handle_, 2), 0);
    EXPECT_EQ(HB_DrawCirclePie(handle_, 300, 300, 50, 0, 360), 0);
    DlCanvas canvas = paint();
    // Within a pixel of the circle: the fill's bands meet the flat bottom rows a little wide.
    Tally t = tally(canvas, boxField(canvas, 240, 240, 360, 360, [](double x, double y) { return std::hypot(x - 300, y - 300) - 50; }),
              -1, 1);
    EXPECT_GT(t.inside, 7000);
    EXPECT_EQ(t.missed, 0);
    EXPECT_EQ(t.spilled, 0);

    // A quarter arc stroked 3 wide, from (650, 300) to (600, 350).
    TearDown();
    SetUp();
    ASSERT_EQ(HB_SetLineWidth(handle_, 3), 0);
    EXPECT_EQ(HB_DrawCircleArc(handle_, 600, 300, 50, 0, 90), 0);
    canvas = paint();
    auto arcDistance = [](double x, double y) {
        const double angle = std::atan2(y - 300, x - 600);
        if (angle >= 0 && angle <= M_PI / 2)
            return std::fabs(std::hypot(x - 600, y - 300) - 50);
        return std::min(std::hypot(x - 650, y - 300), std::hypot(x - 600, y - 350));
    };
    t = tally(canvas, boxField(canvas, 590, 290, 660, 360, arcDistance), 0.5, 1.5 + 1.5);
    EXPECT_GT(t.inside, 60);
    EXPECT_EQ(t.missed, 0);
    EXPECT_EQ(t.spilled, 0);
}

// A negative line width strokes what its magnitude strokes: outlines, joins and caps of every
// kind, dashes measured in widths, stroked rectangles and arcs.
TEST_F(StrokePageTest, ANegativeWidthStrokesAsItsMagnitude)
{
    const float dashes[2] = {3, 2};
    const struct {
        const char* what;
        float width;
        uint16_t join, cap;
        bool dashed;
    } cases[] = {
        {"round joins and caps", 9, 2, 2, false},
        {"miter joins, square caps", 12, 1, 3, false},
        {"bevel joins, flat caps, dashed", 7, 3, 1, true},
        {"round caps, dashed", 5, 2, 2, true},
        {"thin", 1, 1, 1, false},
    };
    const std::vector<IMG_Point> line = {{100, 100}, {300, 160}, {140, 320}, {380, 420}, {200, 600}};
    auto strokePage = [&](const auto& c, float width) {
        std::vector<std::string> rows;
        EXPECT_EQ(HB_SetLineWidth(handle_, width), 0);
        EXPECT_EQ(HB_SetLineJoin(handle_, c.join), 0);
        EXPECT_EQ(HB_SetLineCap(handle_, c.cap), 0);
        EXPECT_EQ(HB_SetMiterLimit(handle_, 10), 0);
        EXPECT_EQ(HB_SetLineType(handle_, c.dashed ? 6 : 1, 0, c.dashed ? 2 : 0, c.dashed ? dashes : nullptr), 0);
        polyline(line);
        EXPECT_EQ(HB_DrawPath(handle_, 0), 0);
        EXPECT_EQ(HB_DrawRectangle(handle_, 500, 100, 800, 300, 1), 0);
        EXPECT_EQ(HB_DrawCircleArc(handle_, 650, 550, 120, 30, 300), 0);
        const DlCanvas canvas = paint();
        for (int32_t y = 0; y < canvas.height; ++y)
            rows.push_back(canvas.rowText(y));
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        EXPECT_EQ(startPage(), 0);
        return rows;
    };
    for (const auto& c : cases) {
        const std::vector<std::string> positive = strokePage(c, c.width);
        const std::vector<std::string> negative = strokePage(c, -c.width);
        size_t painted = 0;
        for (size_t y = 0; y < positive.size(); ++y) {
            painted += !positive[y].empty();
            ASSERT_EQ(negative[y], positive[y]) << c.what << ", row " << y;
        }
        EXPECT_GT(painted, 400u) << c.what;
    }
}

TEST_F(StrokePageTest, AStrokeReachingFarBeyondThePageShowsOnItWhatALargerPageShows)
{
    // A zigzag of round-joined, round-capped segments crossing the page and going thousands of
    // pixels beyond it on every side. The pieces wholly off the page are left out; on a page
    // three times as large fewer are, and the first page's area must show the same there.
    // Under the identity the stroke moves into the larger page's middle, so that its left and
    // top sides are held too; pieces built in user space (the other ctms) do not round alike
    // when moved, and stay where they are.
    // It starts just left of the page going away from it, so that only its round cap reaches
    // the page there, and turns just off the page's other sides.
    std::vector<IMG_Point> line = {{-3, 100}, {-3000, 100}, {300, -4}, {1003.5f, 300}, {700, 803}, {-6, 700}};
    for (int32_t i = 0; i < 40; ++i)
        line.push_back(IMG_Point{float(i % 2 == 0 ? -4000 + 37 * i : 5000 - 41 * i), float(-600 + 53 * i)});
    const IMG_Matrix ctms[] = {{1, 0, 0, 1, 0, 0}, {2, 0, 0, 1, -1500, 0}, {1, 0.25f, 0, 1, 0, -200}};
    for (const IMG_Matrix& m : ctms) {
        SCOPED_TRACE(::testing::Message() << "ctm " << m.a << " " << m.b << " " << m.c << " " << m.d);
        Strings shown[2];
        for (int32_t big = 0; big < 2; ++big) {
            if (big == 1) {
                ASSERT_NO_FATAL_FAILURE(startLargerPage());
            }
            const bool moved = big == 1 && m.a == 1 && m.b == 0;
            const float dx = moved ? kWidth : 0, dy = moved ? kHeight : 0;
            ASSERT_EQ(IMG_SetMatrix(job_, m.a, m.b, m.c, m.d, m.tx + dx, m.ty + dy), 0);
            ASSERT_EQ(HB_SetLineWidth(handle_, 9), 0);
            ASSERT_EQ(HB_SetLineJoin(handle_, 2), 0);
            ASSERT_EQ(HB_SetLineCap(handle_, 2), 0);
            polyline(line);
            ASSERT_EQ(HB_DrawPath(handle_, 0), 0);
            shown[big] = shownArea(int32_t(dx), int32_t(dy));
        }
        ASSERT_NO_FATAL_FAILURE(expectSameArea(shown[0], shown[1], 5000));
    }
}

TEST_F(StrokePageTest, APenWiderThanThePageShowsOnItWhatALargerPageShows)
{
    // Pens about as wide as the page and far wider, solid and dashed, every cap, under a clip
    // of four rectangles. Once a piece holds the page the rest of a copy stroke is not drawn;
    // on a page three times as large (the same points, so that they round alike) fewer pieces
    // hold it, and the first page's area must show the same. Pieces that hold all but a
    // corner or an edge of the small page come up often at these widths; two are built: a
    // segment that stops 10 short of the right edge and goes on after, and a round join
    // whose disc misses the corners by 5 before a segment over the top left one.
    std::vector<IMG_Point> zigzag;
    for (int32_t i = 0; i < 24; ++i)
        zigzag.push_back(IMG_Point{float((i * 677) % 2300 - 700), float((i * 419) % 1900 - 600)});
    const std::vector<IMG_Point> shortOfTheEdge = {{-600, 400}, {990, 400}, {1600, 400}};
    const std::vector<IMG_Point> shortOfTheCorners = {{500, 400}, {500, 401}, {-300, -300}};
    const float dashes[4] = {40, 25, 3, 60};
    const struct {
        const char* what;
        IMG_Matrix ctm;
        float width;
        uint16_t join, cap;
        bool dashed;
        const std::vector<IMG_Point>& line;
    } cases[] = {
        {"600, round", {1, 0, 0, 1, 0, 0}, 600, 2, 2, false, zigzag},
        {"900, square caps, miters, dashed", {1, 0, 0, 1, 0, 0}, 900, 1, 3, true, zigzag},
        {"1300, round, dashed", {1, 0, 0, 1, 0, 0}, 1300, 2, 2, true, zigzag},
        {"1300, flat caps, bevels", {1, 0, 0, 1, 0, 0}, 1300, 3, 1, false, zigzag},
        {"2600, square caps, dashed", {1, 0, 0, 1, 0, 0}, 2600, 1, 3, true, zigzag},
        {"1e6, square caps, dashed", {1, 0, 0, 1, 0, 0}, 1e6f, 1, 3, true, zigzag},
        {"400 under a stretch, square caps, dashed", {2, 0, 0, 1, 0, 0}, 400, 1, 3, true, zigzag},
        {"700 under a shear, round", {1, 0.25f, 0, 1, 0, -200}, 700, 2, 2, true, zigzag},
        {"a segment 10 short of the right edge", {1, 0, 0, 1, 0, 0}, 1000, 2, 1, false, shortOfTheEdge},
        {"the same under a stretch", {2, 0, 0, 1, 0, 0}, 1000, 2, 1, false, shortOfTheEdge},
        {"a round join 5 short of the corners", {1, 0, 0, 1, 0, 0}, 1270, 2, 1, false, shortOfTheCorners},
    };
    // Bands of the page, a strip down its left side and one down its right.
    const float clip[16] = {30, 20, 640, 300, 100, 350, 980, 420, 0, 0, 30, 800, 985, 500, 1000, 800};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Strings shown[2];
        for (int32_t big = 0; big < 2; ++big) {
            if (big == 1) {
                ASSERT_NO_FATAL_FAILURE(startLargerPage());
            }
            ASSERT_EQ(IMG_SetClipRegion(job_, 2, 16, clip), 0);
            ASSERT_EQ(IMG_SetMatrix(job_, c.ctm.a, c.ctm.b, c.ctm.c, c.ctm.d, c.ctm.tx, c.ctm.ty), 0);
            ASSERT_EQ(HB_SetLineWidth(handle_, c.width), 0);
            ASSERT_EQ(HB_SetLineJoin(handle_, c.join), 0);
            ASSERT_EQ(HB_SetLineCap(handle_, c.cap), 0);
            ASSERT_EQ(HB_SetMiterLimit(handle_, 10), 0);
            ASSERT_EQ(HB_SetLineType(handle_, c.dashed ? 6 : 1, 0, c.dashed ? 4 : 0, c.dashed ? dashes : nullptr), 0);
            polyline(c.line);
            ASSERT_EQ(HB_DrawPath(handle_, 0), 0);
            shown[big] = shownArea(0, 0);
        }
        ASSERT_NO_FATAL_FAILURE(expectSameArea(shown[0], shown[1], 20000));
    }
}

TEST_F(StrokePageTest, APenThatHoldsThePageDrawsItOnceWhateverItsDashes)
{
    // A pen a million wide dashed every few pixels along a path crossing the page 400 times:
    // every dash's end cap would hold the page. The first dash's start cap (which reaches back,
    // away from the page), body and end cap are drawn; the end cap paints the clip's every
    // pixel, and nothing after it reaches the page manager.
    ASSERT_EQ(HB_SetLineWidth(handle_, 1e6f), 0);
    ASSERT_EQ(HB_SetLineCap(handle_, 3), 0);
    const float dashes[2] = {2, 3};
    ASSERT_EQ(HB_SetLineType(handle_, 6, 0, 2, dashes), 0);
    const HB_IntPoint a{100, 100}, b{700, 500};
    ASSERT_EQ(HB_SetRectangleClip(handle_, 2, &a, &b), 0);
    std::vector<IMG_Point> line;
    for (int32_t i = 0; i < 400; ++i)
        line.push_back(IMG_Point{float(i % 2 == 0 ? -50 : kWidth + 50), float(2 * i)});
    ImgPmiSpy spy(pmi());
    polyline(line);
    ASSERT_EQ(HB_DrawPath(handle_, 0), 0);
    size_t fills = 0;
    for (const std::string& call : spy.calls)
        fills += call.rfind("rect", 0) == 0 || call.rfind("trap", 0) == 0 ? 1 : 0;
    EXPECT_GE(fills, 1u);
    EXPECT_LE(fills, 7u);
    const DlCanvas canvas = paint();
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            ASSERT_EQ(canvas.painted(x, y), x >= 100 && x < 700 && y >= 100 && y < 500) << x << ", " << y;
}

TEST_F(StrokePageTest, DashesUnderAHugeUpDownStretchPaintTheColumnsTheirBodiesAndCapsCover)
{
    // Under (1, 0, 0, 1e20) a dash of width 1 is a column band taller than the page between
    // its ends' x, and each round cap a disc a pixel wide and as tall: every column whose
    // centre lies within half a pixel of a dash's run across is painted on every row, every
    // other column on none. The user lengths of the dashes are their runs across. Near-upright
    // segments lay dozens of caps on each column, and turn back over columns painted before
    // (discs over columns painted on every row are not filled again); the sloped line leaves
    // columns between its dashes.
    ASSERT_EQ(IMG_SetMatrix(job_, 1, 0, 0, 1e20f, 0, 0), 0);
    ASSERT_EQ(HB_SetLineWidth(handle_, 1), 0);
    ASSERT_EQ(HB_SetLineJoin(handle_, 2), 0);
    ASSERT_EQ(HB_SetLineCap(handle_, 2), 0);
    struct Line {
        std::vector<IMG_Point> device;
        float on, off;
    };
    const Line lines[] = {
        {{{50.3f, 10}, {53.7f, 790}, {51.1f, 30}, {55.9f, 700}}, 0.02f, 0.03f},
        {{{100.2f, 40}, {160.7f, 760}, {130.4f, 100}}, 0.4f, 2.1f},
    };
    // The dashes' runs across, each widened by the caps' radius.
    std::vector<std::pair<double, double>> runs;
    for (const Line& l : lines) {
        std::vector<IMG_Point> user;
        for (const IMG_Point& p : l.device)
            user.push_back(IMG_Point{p.x, p.y * 1e-20f});
        polyline(user);
        const float dashes[2] = {l.on, l.off};
        ASSERT_EQ(HB_SetLineType(handle_, 6, 0, 2, dashes), 0);
        ASSERT_EQ(HB_DrawPath(handle_, 0), 0);
        const double on = l.on, period = on + double(l.off);
        double phase = 0;  // along the pattern's period
        for (size_t i = 1; i < l.device.size(); ++i) {
            const double x0 = l.device[i - 1].x, x1 = l.device[i].x;
            const double length = std::fabs(x1 - x0), direction = x1 > x0 ? 1 : -1;
            for (double at = 0; at < length;) {
                const bool down = phase < on;
                const double step = std::min(length - at, (down ? on : period) - phase);
                if (down) {
                    const double a = x0 + direction * at, b = x0 + direction * (at + step);
                    runs.emplace_back(std::min(a, b) - 0.5, std::max(a, b) + 0.5);
                }
                at += step;
                phase = std::fmod(phase + step, period);
            }
        }
    }
    const DlCanvas canvas = paint();
    constexpr double kTolerance = 0.05;
    int32_t painted = 0, empty = 0;
    for (int32_t x = 0; x < canvas.width; ++x) {
        const double centre = x + 0.5;
        bool inside = false, near = false;
        for (const auto& [low, high] : runs) {
            inside = inside || (low + kTolerance <= centre && centre <= high - kTolerance);
            near = near || (low - kTolerance <= centre && centre <= high + kTolerance);
        }
        if (!inside && near)
            continue;
        painted += inside ? 1 : 0;
        empty += inside ? 0 : 1;
        for (int32_t y = 0; y < canvas.height; ++y)
            ASSERT_EQ(canvas.painted(x, y), inside) << "column " << x << ", row " << y;
    }
    EXPECT_GT(painted, 20);
    EXPECT_GT(empty, 900);
}
