// Curve flattening: quarter circles and mirrors, arcs split at the quarter boundaries in both
// turns, ellipse angles, and the subdivision into path points, held against the analytic
// curves and against a heap that runs out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "IMG_Bezier.h"
#include "IMG_PathStorage.h"
#include "ImgPathFixture.h"
#include "ImgStorageText.h"
#include "MEM_Manager.h"

namespace {

using Strings = std::vector<std::string>;

constexpr double kPi = 3.14159265358979323846;
// Control distance of a quarter of the unit circle, 4/3 * (sqrt(2) - 1); with it the middle of the
// cubic falls on the circle.
constexpr float kKappa = 0.5522847498309199f;

// Both end points come before the two controls. The brace initialisers and the four-point arrays
// in these tests use the same order, p0, p3, p1, p2, so the expected strings read like the input.
std::string bezierText(const IMG_Bezier& b)
{
    return pointText(b.p0) + pointText(b.p3) + pointText(b.p1) + pointText(b.p2);
}

// The point of the cubic at t, in double precision.
IMG_Point at(const IMG_Bezier& b, double t)
{
    const double s = 1 - t;
    const double w0 = s * s * s, w1 = 3 * s * s * t, w2 = 3 * s * t * t, w3 = t * t * t;
    return IMG_Point{static_cast<float>(w0 * b.p0.x + w1 * b.p1.x + w2 * b.p2.x + w3 * b.p3.x),
                     static_cast<float>(w0 * b.p0.y + w1 * b.p1.y + w2 * b.p2.y + w3 * b.p3.y)};
}

double radiusOf(IMG_Point p, IMG_Point centre = {0, 0})
{
    return std::hypot(static_cast<double>(p.x) - centre.x, static_cast<double>(p.y) - centre.y);
}

std::vector<IMG_Point> allPoints(IMG_PathStorage* storage)
{
    // Joins the points of every record into one list, losing where records begin and end. The
    // rewind makes the result independent of how far an earlier reader got.
    std::vector<IMG_Point> points;
    (void)IMG_PathStorage_Rewind(storage);
    const IMG_Point* p = nullptr;
    while (const IMG_PathRecord* r = IMG_PathStorage_Next(storage, &p))
        points.insert(points.end(), p, p + r->count);
    return points;
}

// Supplies the storage and the heap behind it. The shape tests need neither and use plain TEST.
class BezierTest : public ImgPathFixture {};

}  // namespace

TEST(BezierShapesTest, QuarterCirclesRunCounterClockwiseAndMirrorsReflectAllFourPoints)
{
    IMG_Bezier b{};
    ASSERT_EQ(IMG_Bezier_QuarterCircle(1, &b, 0), 0);
    EXPECT_EQ(bezierText(b), pointText({1, 0}) + pointText({0, 1}) + pointText({1, kKappa}) + pointText({kKappa, 1}));
    // Each quadrant starts where the one before ends.
    IMG_Bezier circle[4];
    ASSERT_EQ(IMG_Bezier_Circle(2, circle), 0);
    const char* starts[4] = {"(2,0)", "(0,2)", "(-2,0)", "(0,-2)"};
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        ASSERT_EQ(IMG_Bezier_QuarterCircle(2, &b, q), 0);
        EXPECT_EQ(bezierText(b), bezierText(circle[q]));
        EXPECT_EQ(pointText(b.p0), starts[q]);
        // The remainder brings the fourth quadrant's end back to the first one's start, (2,0).
        EXPECT_EQ(pointText(b.p3), starts[(q + 1) % 4]);
        EXPECT_NEAR(radiusOf(at(b, 0.5)), 2, 2 * 3e-4);
    }
    EXPECT_EQ(IMG_Bezier_QuarterCircle(1, &b, 4), -1);

    // The code is the angle in degrees of the line mirrored about. At 45 x and y swap, at 90 x
    // changes sign, at 180 y does, and at 135 they swap and both change sign: (1,2) becomes
    // (-2,-1). Other angles, such as 30, are refused.
    const IMG_Bezier in{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    struct Case {
        int32_t code;
        const char* out;
    };
    const Case cases[] = {
        {45, "(2,1)(4,3)(6,5)(8,7)"},
        {90, "(-1,2)(-3,4)(-5,6)(-7,8)"},
        {135, "(-2,-1)(-4,-3)(-6,-5)(-8,-7)"},
        {180, "(1,-2)(3,-4)(5,-6)(7,-8)"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(IMG_Bezier_Mirror(&in, &b, c.code), 0);
        EXPECT_EQ(bezierText(b), c.out) << c.code;
    }
    EXPECT_EQ(IMG_Bezier_Mirror(&in, &b, 30), -1);
    ASSERT_EQ(IMG_Bezier_Translate({10, 20}, &in, &b), 0);
    EXPECT_EQ(bezierText(b), "(11,22)(13,24)(15,26)(17,28)");
    // The offsets of 100 must not show in the result, since vectors have no position: (1,2) gives
    // 2*1 + 1*2 = 4 and 3*2 = 6.
    const IMG_Matrix m{2, 0, 1, 3, 100, 100};
    ASSERT_EQ(IMG_Bezier_TransformVectors(&m, &in, &b), 0);
    EXPECT_EQ(bezierText(b), "(4,6)(10,12)(16,18)(22,24)");
}

TEST(BezierShapesTest, ArcsSplitAtQuarterBoundariesIntoSegmentsOnTheCircle)
{
    struct Case {
        const char* what;
        double start, end;
        int32_t ccw;
        int32_t count;
    };
    // A piece ends at each multiple of pi/2, so a full turn begun at pi/4 takes two halves and
    // three whole quarters, 5 pieces. A start 5e-5 past pi/2 counts as lying on it and adds no
    // sliver; one 0.1 past it does add a piece. An end that lies behind the start in the direction
    // of travel is reached by going through 0.
    const Case cases[] = {
        {"a short arc", 0.1, 0.2, 1, 1},
        {"a full turn from 0", 0, 2 * kPi, 1, 4},
        {"a full turn from inside a quadrant", kPi / 4, kPi / 4 + 2 * kPi, 1, 5},
        {"no sweep", 1, 1, 1, 0},
        {"through 0 counter-clockwise", 7 * kPi / 4, kPi / 4, 1, 2},
        {"a start a sliver past a boundary, clockwise", kPi / 2 + 5e-5, 0, 0, 1},
        {"a start well past a boundary, clockwise", kPi / 2 + 0.1, 0, 0, 2},
        {"through 0 clockwise", kPi / 4, 7 * kPi / 4, 0, 2},
        {"three quarters clockwise", 3 * kPi / 2, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IMG_Bezier out[IMG_ARC_MAX_BEZIERS];
        // Starts at -1 because 0 is a valid answer, so a count that was not written cannot pass
        // for an empty sweep.
        int32_t count = -1;
        IMG_Arc_ToBeziers(3, c.start, c.end, out, &count, c.ccw);
        ASSERT_EQ(count, c.count);
        if (count == 0)
            continue;
        // The pieces chain from the start angle to the end angle and follow the circle.
        EXPECT_NEAR(out[0].p0.x, 3 * std::cos(c.start), 1e-5);
        EXPECT_NEAR(out[0].p0.y, 3 * std::sin(c.start), 1e-5);
        EXPECT_NEAR(out[count - 1].p3.x, 3 * std::cos(c.end), 1e-5);
        EXPECT_NEAR(out[count - 1].p3.y, 3 * std::sin(c.end), 1e-5);
        for (int32_t i = 0; i < count; ++i) {
            if (i > 0) {
                EXPECT_NEAR(out[i].p0.x, out[i - 1].p3.x, 1e-5);
                EXPECT_NEAR(out[i].p0.y, out[i - 1].p3.y, 1e-5);
            }
            // One cubic for a quarter strays from the circle by about 2.7e-4 of the radius at
            // most, so the bound is 3e-4 times the radius of 3.
            for (double t = 0.125; t < 1; t += 0.125)
                EXPECT_NEAR(radiusOf(at(out[i], t)), 3, 3 * 3e-4);
            // The turn of each piece: the cross product of its chord and its first control arm.
            const double cx = out[i].p3.x - out[i].p0.x, cy = out[i].p3.y - out[i].p0.y;
            const double ax = out[i].p1.x - out[i].p0.x, ay = out[i].p1.y - out[i].p0.y;
            // Positive means counter-clockwise. For the quarter from (1,0) to (0,1) the chord is
            // (-1,1) and the arm (0,k), which gives 0*1 - k*(-1) = k.
            EXPECT_EQ(ax * cy - ay * cx > 0, c.ccw != 0) << i;
        }
    }
    IMG_Bezier b{};
    // A single segment without sweep is an error, whereas IMG_Arc_ToBeziers reports it as zero
    // pieces.
    EXPECT_EQ(IMG_Arc_Segment(1, 0.5, 0.5, &b, 1), -1);
    // A quarter arc has the quarter circle's control distance.
    ASSERT_EQ(IMG_Arc_Segment(1, 0, kPi / 2, &b, 1), 0);
    EXPECT_NEAR(b.p1.y, kKappa, 1e-6);
    EXPECT_NEAR(b.p2.x, kKappa, 1e-6);
}

TEST(BezierShapesTest, EllipseAnglesBecomeParameterAnglesAndTheArcIsStretched)
{
    struct Case {
        double in, out;
    };
    // With radii 2 and 1 the parameter angle has twice the tangent of the direction angle, so pi/4
    // becomes atan(2), about 1.107. An arctangent covers just half a turn, so the quadrant has to
    // be put back: 3*pi/4 becomes pi - atan(2). Quarter boundaries map to themselves.
    const Case cases[] = {
        {kPi / 4, std::atan(2.0)},
        {kPi / 2, kPi / 2},
        {3 * kPi / 4, kPi - std::atan(2.0)},
        {5 * kPi / 4, kPi + std::atan(2.0)},
        {kPi + 5e-5, kPi + 5e-5},  // counts as the boundary
    };
    for (const Case& c : cases) {
        double start = 0, end = c.in;
        IMG_Arc_EllipseAngles(2, 1, &start, &end);
        EXPECT_EQ(start, 0);
        EXPECT_NEAR(end, c.out, 1e-9) << c.in;
    }
    // Equal radii or equal angles leave them.
    double start = 0.3, end = 0.7;
    IMG_Arc_EllipseAngles(1, 1, &start, &end);
    EXPECT_EQ(end, 0.7);

    // rx = 4, ry = 2: built on radius 2 with every x doubled.
    IMG_Bezier ellipse[IMG_ARC_MAX_BEZIERS], circle[IMG_ARC_MAX_BEZIERS];
    int32_t n = 0, m = 0;
    IMG_Arc_EllipseToBeziers(4, 2, 0, kPi, ellipse, &n, 1);
    IMG_Arc_ToBeziers(2, 0, kPi, circle, &m, 1);
    ASSERT_EQ(n, 2);
    ASSERT_EQ(m, 2);
    for (int32_t i = 0; i < n; ++i) {
        const IMG_Point e[4] = {ellipse[i].p0, ellipse[i].p3, ellipse[i].p1, ellipse[i].p2};
        const IMG_Point c[4] = {circle[i].p0, circle[i].p3, circle[i].p1, circle[i].p2};
        for (int k = 0; k < 4; ++k) {
            // Compared exactly, as doubling a float of this size loses nothing.
            EXPECT_EQ(e[k].x, c[k].x * 2);
            EXPECT_EQ(e[k].y, c[k].y);
        }
        for (double t = 0.25; t < 1; t += 0.25) {
            const IMG_Point p = at(ellipse[i], t);
            EXPECT_NEAR(p.x * p.x / 16 + p.y * p.y / 4, 1, 1e-3);
        }
    }
}

TEST_F(BezierTest, AStraightSegmentGivesItsQuarterPointsAndTheFlagsOpenOrCloseTheSubpath)
{
    // The controls sit at the thirds, so x = 12t and the quarter points are 3, 6, 9 and 12. Even a
    // straight segment is therefore cut into four. In the record text 0 starts a subpath, 1
    // continues it, 2 ends it open and 3 closes it.
    const IMG_Bezier line{{0, 0}, {12, 0}, {4, 0}, {8, 0}};
    ASSERT_EQ(IMG_Bezier_Flatten(&line, 1, storage, 0), 0);
    EXPECT_EQ(ImgStorageRecords(storage), (Strings{"0 (0,0) (3,0) (6,0) (9,0) (12,0)", "2"}));
    // Continued, kept open, then continued and closed.
    ASSERT_EQ(IMG_PathStorage_Clear(storage), 0);
    const IMG_Point start{0, 0};
    ASSERT_EQ(IMG_PathStorage_MovePoint(storage, &start), 0);
    ASSERT_EQ(IMG_Bezier_Flatten(&line, 1, storage, IMG_FLATTEN_CONTINUE | IMG_FLATTEN_KEEP_OPEN), 0);
    // A continued curve does not write its own start point, nor is that point compared with the
    // current one: this curve starts at (0,0) while the path stands at (12,0), and the records
    // simply go on with (3,0).
    ASSERT_EQ(IMG_Bezier_Flatten(&line, 1, storage, IMG_FLATTEN_CONTINUE | IMG_FLATTEN_CLOSE), 0);
    EXPECT_EQ(ImgStorageRecords(storage),
              (Strings{"0 (0,0)", "1 (3,0) (6,0) (9,0) (12,0)", "1 (3,0) (6,0) (9,0) (12,0)", "3"}));
    // The storage's curve entry point flattens into the open subpath and leaves it open.
    ASSERT_EQ(IMG_PathStorage_Clear(storage), 0);
    ASSERT_EQ(IMG_PathStorage_MovePoint(storage, &start), 0);
    const IMG_Point four[4] = {line.p0, line.p3, line.p1, line.p2};
    ASSERT_EQ(IMG_PathStorage_AddBeziers(storage, four, 1), 0);
    EXPECT_EQ(ImgStorageRecords(storage), (Strings{"0 (0,0)", "1 (3,0) (6,0) (9,0) (12,0)"}));
}

TEST_F(BezierTest, AFlattenedCircleOfRadius100ClosesWithinOnePixelOfTheCircle)
{
    IMG_Bezier quarters[4];
    ASSERT_EQ(IMG_Bezier_Circle(100, quarters), 0);
    // Four calls must produce a single subpath, so the quarters go in order round the circle and
    // the last one closes it.
    const int32_t flags[4] = {4, 5, 5, 3};
    for (int q = 0; q < 4; ++q) {
        // Source and target are the same object, so the translation has to work in place.
        ASSERT_EQ(IMG_Bezier_Translate({200, 150}, &quarters[q], &quarters[q]), 0);
        ASSERT_EQ(IMG_Bezier_Flatten(&quarters[q], 1, storage, flags[q]), 0);
    }
    const Strings records = ImgStorageRecords(storage);
    EXPECT_EQ(records.front().rfind("0 (300,150)", 0), 0u);
    EXPECT_EQ(records.back(), "3");
    const std::vector<IMG_Point> points = allPoints(storage);
    ASSERT_GT(points.size(), 32u);
    EXPECT_EQ(pointText(points.back()), "(300,150)");
    // Every point lies on the circle and every chord stays within a pixel of it.
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(radiusOf(points[i], {200, 150}), 100, 0.1) << i;
        if (i > 0) {
            // The middle of a chord is where it lies farthest inside the circle. With 32 equal
            // chords that would be 100 * (1 - cos(pi/32)), about 0.48, well within the pixel
            // allowed.
            const IMG_Point mid{(points[i].x + points[i - 1].x) / 2, (points[i].y + points[i - 1].y) / 2};
            EXPECT_GT(radiusOf(mid, {200, 150}), 99.0) << i;
        }
    }
}

TEST_F(BezierTest, AStorageThatRunsOutFailsTheFlatteningInsteadOfDroppingPoints)
{
    // A curve of some 2000 points needs further chunks; the heap has none left.
    std::vector<void*> taken;
    // Takes blocks until the heap refuses even 64 bytes. The storage already exists by then, so it
    // is its growth that fails and not its creation.
    while (void* block = MEM_Alloc(heap.memory(), 64))
        taken.push_back(block);
    IMG_Bezier big{};
    ASSERT_EQ(IMG_Bezier_QuarterCircle(1e6f, &big, 0), 0);
    EXPECT_EQ(IMG_Bezier_Flatten(&big, 1, storage, 0), -1);
    const IMG_Point four[4] = {big.p0, big.p3, big.p1, big.p2};
    EXPECT_EQ(IMG_PathStorage_AddBeziers(storage, four, 1), -1);
    // Once the blocks are back and the storage is cleared, the same curve goes through: the
    // failure came from the heap and did not spoil the storage for later use.
    for (void* block : taken)
        MEM_Free(heap.memory(), block);
    ASSERT_EQ(IMG_PathStorage_Clear(storage), 0);
    EXPECT_EQ(IMG_Bezier_Flatten(&big, 1, storage, 0), 0);
    EXPECT_GT(allPoints(storage).size(), 1000u);
}

// Control points far apart in float never bring the chord within the tolerance: halving stops
// at 16 levels, pieces wholly beyond the reach are not halved, and no numbers are refused.
TEST_F(BezierTest, CurvesFarApartInFloatEndAtTheDepthLimitAndNoNumbersAreRefused)
{
    const IMG_Bezier across{{-1e20f, 0}, {1e20f, 0}, {0, 1e20f}, {0, -1e20f}};
    ASSERT_EQ(IMG_Bezier_Flatten(&across, 1, storage, 0), 0);
    const std::vector<IMG_Point> points = allPoints(storage);
    // Sixteen levels of halving give at most 2^16 = 65536 pieces, and the start point makes 65537.
    EXPECT_LE(points.size(), 65537u);
    EXPECT_EQ(points.back().x, 1e20f);
    for (const IMG_Point& p : points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

    // Wholly beyond the reach: the two halves stand for themselves, as a straight segment does.
    ASSERT_EQ(IMG_PathStorage_Clear(storage), 0);
    const IMG_Bezier far{{2e9f, 0}, {3e9f, 0}, {2e9f, 1e9f}, {3e9f, -1e9f}};
    ASSERT_EQ(IMG_Bezier_Flatten(&far, 1, storage, 0), 0);
    // The start point and four more, the same number as for the straight segment of 12 units.
    EXPECT_EQ(allPoints(storage).size(), 5u);

    const float kInf = std::numeric_limits<float>::infinity();
    for (const float bad : {kInf, -kInf, std::nanf("")}) {
        ASSERT_EQ(IMG_PathStorage_Clear(storage), 0);
        // The bad value sits in p1, a control point, while both end points are finite, so checking
        // the ends alone would let it through.
        const IMG_Bezier curve{{0, 0}, {10, 0}, {5, bad}, {5, 5}};
        EXPECT_EQ(IMG_Bezier_Flatten(&curve, 1, storage, 0), -1) << bad;
        EXPECT_TRUE(allPoints(storage).empty()) << "nothing is written for a refused curve";
    }
}
