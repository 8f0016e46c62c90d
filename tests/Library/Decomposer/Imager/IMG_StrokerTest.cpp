// The stroker's pieces as requests to the page-manager interface: the thin-line rule, miter
// limits, the round join threshold, caps, widths under a non-conformal matrix, the
// collected outline of a non-copy stroke, all of whose pieces turn one way, and discs over
// columns the stroke has already painted from the page's top to its bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "IMG_Path.h"
#include "IMG_PathStorage.h"
#include "IMG_Stroker.h"
#include "ImgShapeFixture.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PixelRules.h"

namespace {

class StrokerTest : public ImgShapeFixture {
protected:
    IMG_Stroker* make()
    {
        IMG_Stroker* s = IMG_Stroker_Create(&context, &recorder.pmi, tagFilter, &gc);
        EXPECT_NE(s, nullptr);
        if (s != nullptr)
            strokers.push_back(s);
        return s;
    }
    void TearDown() override
    {
        for (IMG_Stroker* s : strokers)
            EXPECT_EQ(IMG_Stroker_Destroy(s), 0);
        ImgShapeFixture::TearDown();
    }

    std::vector<IMG_Stroker*> strokers;
};

// Shoelace sums of each closed subpath of a storage.
std::vector<double> areas(IMG_PathStorage* storage)
{
    std::vector<double> out;
    std::vector<IMG_Point> ring;
    (void)IMG_PathStorage_Rewind(storage);
    const IMG_Point* points = nullptr;
    while (const IMG_PathRecord* r = IMG_PathStorage_Next(storage, &points)) {
        if (r->kind == IMG_RECORD_START)
            ring.clear();
        ring.insert(ring.end(), points, points + r->count);
        if (r->kind == IMG_RECORD_CLOSE) {
            double sum = 0;
            for (size_t i = 0; i < ring.size(); ++i) {
                const IMG_Point a = ring[i], b = ring[(i + 1) % ring.size()];
                sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
            }
            out.push_back(sum);
        }
    }
    return out;
}

// One piece of a stroke, to be drawn by a stroker made for the case.
using StrokerPiece = std::function<int32_t(IMG_Stroker*)>;

StrokerPiece segmentPiece(IMG_Point a, IMG_Point b)
{
    return [=](IMG_Stroker* s) { return s->segment(s, a, b); };
}

StrokerPiece joinPiece(IMG_Point a, IMG_Point v, IMG_Point b)
{
    return [=](IMG_Stroker* s) { return s->join(s, a, v, b); };
}

StrokerPiece capPiece(IMG_Point q, IMG_Point p)
{
    return [=](IMG_Stroker* s) { return s->cap(s, q, p); };
}

}  // namespace

TEST_F(StrokerTest, ThinLinesAreOnePixelLinesAndHaveNeitherJoinsNorCaps)
{
    // A width of 0.5 with the thin-line flag is drawn 2 wide: a body, but no round caps or
    // joins (they need more than 2); a width of 1 without it is a one-pixel line.
    gc.capStyle = 1;
    gc.joinStyle = 1;
    gc.lineWidth = 0.5f;
    gc.thinLine = 1;
    IMG_Stroker* s = make();
    EXPECT_EQ(s->deviceWidth, 2.0f);
    ASSERT_EQ(s->segment(s, {10, 10}, {50, 10}), 0);
    EXPECT_EQ(taken(), (Strings{"rect 9..10 x 10..50 +x+y"}));
    ASSERT_EQ(s->cap(s, {10, 10}, {50, 10}), 0);
    ASSERT_EQ(s->join(s, {10, 10}, {50, 10}, {50, 50}), 0);
    EXPECT_TRUE(taken().empty());

    gc.lineWidth = 1;
    gc.thinLine = 0;
    s = make();
    ASSERT_EQ(s->segment(s, {10, 10}, {50, 30}), 0);
    ASSERT_EQ(s->cap(s, {10, 10}, {50, 30}), 0);
    ASSERT_EQ(s->join(s, {10, 10}, {50, 30}, {50, 60}), 0);
    EXPECT_EQ(taken(), (Strings{"line 10,10 50,30"}));
}

TEST_F(StrokerTest, AMiterPastItsLimitBecomesABevelAndCollinearSegmentsHaveNoJoin)
{
    // A right angle of width 10 at (50, 50): the miter square 50..55 x 45..50 with limit 10,
    // the bevel triangle with limit 1 (its diagonal 14.1 is over 10).
    gc.lineWidth = 10;
    struct Case {
        float limit;
        const char* piece;
    };
    const Case cases[] = {
        {10, "trap 45..49 x 50..55 dx 0,0"},
        {1, "trap 45..49 x 50..50.5 dx 0,1"},
    };
    for (const Case& c : cases) {
        gc.miterLimit = c.limit;
        IMG_Stroker* s = make();
        ASSERT_EQ(s->join(s, {0, 50}, {50, 50}, {50, 100}), 0);
        EXPECT_EQ(taken(), (Strings{c.piece})) << c.limit;
        ASSERT_EQ(s->join(s, {0, 50}, {50, 50}, {100, 50}), 0);
        EXPECT_TRUE(taken().empty());
    }
}

TEST_F(StrokerTest, ARoundJoinIsADiscOnlyWhenItsCornersAreFivePixelsApart)
{
    // At a right angle the outer corners lie w / sqrt(2) apart: 3.96 for 5.6, 5.09 for 7.2.
    gc.joinStyle = 1;
    gc.lineWidth = 5.6f;
    IMG_Stroker* s = make();
    ASSERT_EQ(s->join(s, {0, 50}, {50, 50}, {50, 100}), 0);
    EXPECT_EQ(taken().size(), 1u);
    gc.lineWidth = 7.2f;
    s = make();
    ASSERT_EQ(s->join(s, {0, 50}, {50, 50}, {50, 100}), 0);
    const Strings disc = taken();
    ASSERT_GT(disc.size(), 3u);
    // The disc's bands are centred on the vertex and lie within its radius.
    for (const std::string& band : disc) {
        int y0 = 0, y1 = 0;
        float x0 = 0, x1 = 0;
        ASSERT_GE(std::sscanf(band.c_str(), "%*s %d", &y0), 1) << band;
        if (std::sscanf(band.c_str(), "trap %d..%d x %f..%f", &y0, &y1, &x0, &x1) == 4 ||
            std::sscanf(band.c_str(), "span %d x %f..%f", &y0, &x0, &x1) == 3) {
            EXPECT_NEAR(x0 + x1, 100, 1e-3) << band;
            EXPECT_GE(y0, 46);
        }
    }
}

TEST_F(StrokerTest, SquareCapsReachHalfAWidthBeyondTheEndInEveryStrategy)
{
    // A cap of width 6 at (20, 10) arriving from the left ends at x 23; a neighbour closer
    // than 1e-4 counts as none, and the cap faces +x.
    gc.capStyle = 2;
    gc.lineWidth = 6;
    IMG_Stroker* s = make();
    ASSERT_EQ(s->cap(s, {0, 10}, {20, 10}), 0);
    ASSERT_EQ(s->cap(s, {20.00005f, 10}, {20, 10}), 0);
    EXPECT_EQ(taken(), (Strings{"rect 7..12 x 20..23 +x+y", "rect 7..12 x 20..23 +x+y"}));
    // Under (2, 0, 0, 1) the user end is at 10 and the cap reaches user 13, device 26.
    gc.ctm = IMG_Matrix{2, 0, 0, 1, 0, 0};
    s = make();
    ASSERT_EQ(s->cap(s, {0, 10}, {20, 10}), 0);
    EXPECT_EQ(taken(), (Strings{"trap 7..12 x 19.95..26.05 dx 0,0"}));
    // Flat caps draw nothing; round ones a disc about the end.
    gc.ctm = IMG_Matrix{1, 0, 0, 1, 0, 0};
    gc.capStyle = 0;
    s = make();
    ASSERT_EQ(s->cap(s, {0, 10}, {20, 10}), 0);
    EXPECT_TRUE(taken().empty());
    gc.capStyle = 1;
    s = make();
    ASSERT_EQ(s->cap(s, {0, 10}, {20, 10}), 0);
    EXPECT_GT(taken().size(), 2u);
}

TEST_F(StrokerTest, UnderAHorizontalStretchWidthsFollowTheUserSpace)
{
    // (3, 0, 0, 1): a horizontal line of user width 2 is 2 rows tall, a vertical one 6
    // pixels wide.
    gc.ctm = IMG_Matrix{3, 0, 0, 1, 0, 0};
    gc.lineWidth = 2;
    IMG_Stroker* s = make();
    ASSERT_EQ(s->segment(s, {30, 10}, {90, 10}), 0);
    ASSERT_EQ(s->segment(s, {30, 10}, {30, 30}), 0);
    EXPECT_EQ(taken(), (Strings{"trap 9..10 x 29.95..90.05 dx 0,0", "trap 10..29 x 26.95..33.05 dx 0,0"}));
    float length = 4;
    ASSERT_EQ(s->convertLength(s, {0, 0}, {30, 0}, &length), 0);
    EXPECT_FLOAT_EQ(length, 12);
    length = 4;
    ASSERT_EQ(s->convertLength(s, {0, 0}, {0, 30}, &length), 0);
    EXPECT_FLOAT_EQ(length, 4);
}

// Under a non-conformal ctm a segment is a one-pixel line exactly where its width across is
// under 1.5 pixels, whether or not the pen can reach that width in some other direction.
TEST_F(StrokerTest, UnderAMappedPenASegmentIsThinExactlyWhereItsWidthIsUnderAPixelAndAHalf)
{
    struct Case {
        const char* what;
        IMG_Matrix ctm;
        IMG_Point p0, p1;
        bool thin;
    };
    const Case cases[] = {
        {"narrow every way, upright", {1.45f, 0, 0, 0.2f, 0, 0}, {10, 10}, {10, 50}, true},
        {"narrow every way, level", {1.45f, 0, 0, 0.2f, 0, 0}, {10, 10}, {50, 10}, true},
        {"wide across an upright segment", {1.6f, 0, 0, 0.2f, 0, 0}, {10, 10}, {10, 50}, false},
        {"narrow across a level one", {1.6f, 0, 0, 0.2f, 0, 0}, {10, 10}, {50, 10}, true},
        {"sheared, wide across the falling diagonal", {1, 0.9f, 0.9f, 1, 0, 0}, {100, 100}, {110, 90}, false},
        {"sheared, narrow across the rising one", {1, 0.9f, 0.9f, 1, 0, 0}, {100, 100}, {119, 119}, true},
    };
    gc.lineWidth = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gc.ctm = c.ctm;
        IMG_Stroker* s = make();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->segment(s, c.p0, c.p1), 0);
        const Strings pieces = taken();
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces.size() == 1 && pieces[0].rfind("line ", 0) == 0, c.thin) << pieces[0];
    }
}

TEST_F(StrokerTest, ANonCopyStrokeCollectsEveryPieceTurningOneWay)
{
    // Under a y mirror, segments going down-left and down-right, a miter, a bevel, a round
    // join and square and round caps all land in the private path with positive area.
    gc.ropKind = 1;
    gc.ropValue = 0x66;
    gc.ctm = IMG_Matrix{1, 0, 0, -1, 0, 200};
    gc.lineWidth = 12;
    gc.capStyle = 2;
    IMG_Stroker* s = make();
    ASSERT_NE(s->path, nullptr);
    const IMG_Point a{20, 20}, b{80, 90}, c{20, 160}, d{100, 170};
    ASSERT_EQ(s->segment(s, a, b), 0);
    ASSERT_EQ(s->segment(s, b, c), 0);
    ASSERT_EQ(s->segment(s, c, d), 0);
    for (int32_t style : {0, 1, 2}) {
        gc.joinStyle = style;
        ASSERT_EQ(s->join(s, a, b, c), 0);
        ASSERT_EQ(s->join(s, b, c, d), 0);
    }
    ASSERT_EQ(s->cap(s, b, a), 0);
    gc.capStyle = 1;
    ASSERT_EQ(s->cap(s, c, d), 0);
    EXPECT_TRUE(taken().empty());
    const std::vector<double> sums = areas(s->path->storage);
    ASSERT_EQ(sums.size(), 11u);
    for (size_t i = 0; i < sums.size(); ++i)
        EXPECT_GT(sums[i], 0) << i;
}

// A dash after a gap of nothing starts where the last one's round cap was drawn, and a dot
// draws its disc where its start cap is: under a copy the same disc again paints nothing new.
// Collected pieces keep every disc.
TEST_F(StrokerTest, UnderACopyADiscWhereTheLastOneWasIsNotDrawnAgain)
{
    gc.capStyle = 1;
    gc.joinStyle = 1;
    gc.lineWidth = 10;
    const IMG_Point p{40, 40}, q{40, 70};
    for (const IMG_Matrix ctm : {IMG_Matrix{1, 0, 0, 1, 0, 0}, IMG_Matrix{2, 0, 0, 1, 0, 0}}) {
        SCOPED_TRACE(ctm.a);
        gc.ctm = ctm;
        IMG_Stroker* s = make();
        ASSERT_EQ(s->cap(s, {0, 40}, p), 0);
        ASSERT_FALSE(taken().empty());
        // Facing the other way, and as a round join: the same disc.
        ASSERT_EQ(s->cap(s, {80, 40}, p), 0);
        ASSERT_EQ(s->join(s, {40, 0}, p, {0, 40}), 0);
        EXPECT_TRUE(taken().empty());
        // Elsewhere and back: both drawn.
        ASSERT_EQ(s->cap(s, {0, 70}, q), 0);
        EXPECT_FALSE(taken().empty());
        ASSERT_EQ(s->cap(s, {0, 40}, p), 0);
        EXPECT_FALSE(taken().empty());
        // A fresh stroker draws it.
        s = make();
        ASSERT_EQ(s->cap(s, {80, 40}, p), 0);
        EXPECT_FALSE(taken().empty());
    }
    gc.ropKind = 1;
    gc.ropValue = 0x66;
    gc.ctm = IMG_Matrix{1, 0, 0, 1, 0, 0};
    IMG_Stroker* s = make();
    ASSERT_NE(s->path, nullptr);
    ASSERT_EQ(s->cap(s, {0, 40}, p), 0);
    ASSERT_EQ(s->cap(s, {80, 40}, p), 0);
    EXPECT_EQ(areas(s->path->storage).size(), 2u);
}

TEST_F(StrokerTest, AStrokerIsNotMadeWhenMemoryIsShort)
{
    std::vector<void*> blocks;
    while (void* block = MEM_Alloc(heap.memory(), 64))
        blocks.push_back(block);
    // Give back room for the stroker record only: its pens cannot be made.
    MEM_Free(heap.memory(), blocks.back());
    blocks.pop_back();
    MEM_Free(heap.memory(), blocks.back());
    blocks.pop_back();
    MEM_Free(heap.memory(), blocks.back());
    blocks.pop_back();
    EXPECT_EQ(IMG_Stroker_Create(&context, &recorder.pmi, tagFilter, &gc), nullptr);
    for (void* block : blocks)
        MEM_Free(heap.memory(), block);
    EXPECT_EQ(IMG_Stroker_Create(nullptr, &recorder.pmi, tagFilter, &gc), nullptr);
    EXPECT_EQ(IMG_Stroker_Create(&context, &recorder.pmi, tagFilter, nullptr), nullptr);
}

TEST_F(StrokerTest, AnEndedSinglePointWithRoundCapsIsADiscAndWithoutItsEndNothing)
{
    gc.capStyle = 1;
    gc.lineWidth = 10;
    IMG_Stroker* s = make();
    IMG_Path* path = IMG_Path_New(&context, &gc);
    ASSERT_NE(path, nullptr);
    const IMG_Point point{40, 40};
    for (bool ended : {true, false}) {
        SCOPED_TRACE(ended ? "ended" : "left open");
        ASSERT_EQ(IMG_PathStorage_Clear(path->storage), 0);
        ASSERT_EQ(IMG_PathStorage_MovePoint(path->storage, &point), 0);
        if (ended) {
            ASSERT_EQ(IMG_PathStorage_EndSubpath(path->storage), 0);
        }
        IMG_StrokeWalker* walker = IMG_StrokeWalker_CreateSolid(&context, &recorder.pmi, &gc, path, s);
        ASSERT_NE(walker, nullptr);
        EXPECT_EQ(IMG_StrokeWalker_Walk(walker, path->storage), 0);
        EXPECT_EQ(IMG_StrokeWalker_Destroy(walker), 0);
        const Strings bands = taken();
        if (!ended) {
            EXPECT_TRUE(bands.empty());
            continue;
        }
        // Two caps facing +x: the same disc of radius 5 twice, its bands centred on x 40.
        ASSERT_GT(bands.size(), 4u);
        EXPECT_EQ(bands.size() % 2, 0u);
        for (const std::string& band : bands) {
            int y0 = 0, y1 = 0;
            float x0 = 0, x1 = 0;
            if (std::sscanf(band.c_str(), "trap %d..%d x %f..%f", &y0, &y1, &x0, &x1) != 4) {
                ASSERT_EQ(std::sscanf(band.c_str(), "span %d x %f..%f", &y0, &x0, &x1), 3) << band;
            }
            EXPECT_NEAR(x0 + x1, 80, 1e-3) << band;
            EXPECT_GE(y0, 35);
            EXPECT_LE(std::max(y0, y1), 44);
        }
    }
    EXPECT_EQ(IMG_Path_Delete(path), 0);
}

TEST_F(StrokerTest, PiecesWhollyOffThePageAreNotBuiltAndThoseThatReachItAre)
{
    // A page of 200 x 100; width 10 reaches 5 about the line, and two pixels more are kept for
    // the pixel rules and the widening of thin pieces. The same holds for the box of the clip
    // the page manager holds: on a page of 1000 x 1000 whose clip lies in columns 200..399 and
    // rows 300..399, the pieces moved by (200, 300) are built or not as on the small page.
    gc.lineWidth = 10;
    gc.joinStyle = 1;
    gc.capStyle = 1;
    struct Case {
        const char* name;
        IMG_Matrix ctm;
        StrokerPiece piece;
        bool drawn;
    };
    const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
    const IMG_Matrix stretch{2, 0, 0, 1, 0, 0};
    auto table = [&](float sx, float sy) {
        auto at = [&](float x, float y) { return IMG_Point{x + sx, y + sy}; };
        return std::vector<Case>{
            {"segment ending 8 left of the page", identity, segmentPiece(at(-50, 50), at(-8, 50)), false},
            {"segment ending 6 left of the page", identity, segmentPiece(at(-50, 50), at(-6, 50)), true},
            {"segment below the page", identity, segmentPiece(at(10, 108), at(150, 108)), false},
            {"segment reaching the bottom row", identity, segmentPiece(at(10, 106), at(150, 106)), true},
            {"segment across the page", identity, segmentPiece(at(-500, 50), at(700, 50)), true},
            {"round join 8 left of the page", identity, joinPiece(at(-8, -100), at(-8, 50), at(-100, 50)), false},
            {"round join 6 left of the page", identity, joinPiece(at(-6, -100), at(-6, 50), at(-100, 50)), true},
            {"round cap 8 right of the page", identity, capPiece(at(100, 50), at(208, 50)), false},
            {"round cap 6 right of the page", identity, capPiece(at(100, 50), at(206, 50)), true},
            // Under a stretch a vertical segment is 20 wide; the user disc of radius 5 reaches 10
            // across (its radius times the ctm's x terms) and 5 up and down (times its y terms).
            {"stretched round join above the page", stretch, joinPiece(at(100, -300), at(100, -18), at(300, -18)), false},
            {"stretched round join 8 above the page", stretch, joinPiece(at(100, -300), at(100, -8), at(300, -8)), false},
            {"stretched round join reaching the page", stretch, joinPiece(at(100, -300), at(100, -6), at(300, -6)), true},
            {"stretched round cap 13 left of the page", stretch, capPiece(at(-100, 50), at(-13, 50)), false},
            {"stretched round cap 11 left of the page", stretch, capPiece(at(-100, 50), at(-11, 50)), true},
            {"stretched round cap 8 below the page", stretch, capPiece(at(100, 50), at(100, 108)), false},
            {"stretched round cap 6 below the page", stretch, capPiece(at(100, 50), at(100, 106)), true},
            {"stretched segment right of the page", stretch, segmentPiece(at(215, 10), at(215, 90)), false},
            {"stretched segment reaching the right column", stretch, segmentPiece(at(205, 10), at(205, 90)), true},
        };
    };
    for (const bool boxed : {false, true}) {
        SCOPED_TRACE(boxed ? "under a clip's box" : "on the page");
        recorder.pmi.pageWidth = boxed ? 1000 : 200;
        recorder.pmi.pageHeight = boxed ? 1000 : 100;
        recorder.pmi.clipBoxed = boxed ? 1 : 0;
        recorder.pmi.clipX0 = 200;
        recorder.pmi.clipY0 = 300;
        recorder.pmi.clipX1 = 399;
        recorder.pmi.clipY1 = 399;
        for (const Case& c : table(boxed ? 200.0f : 0.0f, boxed ? 300.0f : 0.0f)) {
            SCOPED_TRACE(c.name);
            gc.ctm = c.ctm;
            IMG_Stroker* s = make();
            ASSERT_EQ(c.piece(s), 0);
            EXPECT_EQ(!taken().empty(), c.drawn);
        }
    }
    recorder.pmi.clipBoxed = 0;
    // A non-copy stroke fills its collected pieces once: a piece off the page is kept in them.
    gc.ctm = identity;
    gc.ropKind = 1;
    gc.ropValue = 0x66;
    IMG_Stroker* s = make();
    ASSERT_NE(s->path, nullptr);
    ASSERT_EQ(s->segment(s, {-50, 50}, {-8, 50}), 0);
    EXPECT_EQ(areas(s->path->storage).size(), 1u);
}

TEST_F(StrokerTest, UnderACopyNothingIsDrawnAfterAPieceThatHoldsThePageWithItsMargin)
{
    // A page of 200 x 100 with its centre at (100, 50): a piece must hold it four pixels (and a
    // hundred-thousandth of its largest coordinate) inside each edge, a disc a pixel and a
    // thousandth of its radius more. After one that holds it, a segment across the page is
    // not drawn; after one that falls short, it is.
    recorder.pmi.pageWidth = 200;
    recorder.pmi.pageHeight = 100;
    struct Case {
        const char* name;
        IMG_Matrix ctm;
        float width;
        int32_t cap;
        StrokerPiece piece;
        bool holds;
    };
    const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
    const IMG_Matrix stretch{2, 0, 0, 1, 0, 0};
    const IMG_Matrix turned{0.8f, 0.6f, -0.6f, 0.8f, 0, 0};
    const Case cases[] = {
        {"level segment 5 beyond the top and bottom", identity, 110, 0, segmentPiece({-500, 50}, {700, 50}), true},
        {"level segment 3 beyond them", identity, 106, 0, segmentPiece({-500, 50}, {700, 50}), false},
        {"level segment ending 5 right of the page", identity, 1000, 0, segmentPiece({-500, 50}, {205, 50}), true},
        {"level segment ending 3 right of the page", identity, 1000, 0, segmentPiece({-500, 50}, {203, 50}), false},
        {"slanted segment", identity, 1000, 0, segmentPiece({-300, -200}, {500, 300}), true},
        {"slanted segment short of the far corner", identity, 1000, 0, segmentPiece({-300, -200}, {120, 100}), false},
        {"segment far out, the rounding's margin 10", identity, 2e6f, 0, segmentPiece({-1e6f, 50}, {205, 50}), false},
        {"segment far out, 15 right of the page", identity, 2e6f, 0, segmentPiece({-1e6f, 50}, {215, 50}), true},
        {"square cap 5 beyond the page", identity, 420, 2, capPiece({-500, 50}, {-5, 50}), true},
        {"square cap 3 beyond the page", identity, 420, 2, capPiece({-500, 50}, {-3, 50}), false},
        // The corners lie 111.8 from the centre.
        {"round cap of radius 118", identity, 236, 1, capPiece({-500, 50}, {100, 50}), true},
        {"round cap of radius 116", identity, 232, 1, capPiece({-500, 50}, {100, 50}), false},
        {"slanted segment under a turn", turned, 1000, 0, segmentPiece({-300, -200}, {500, 300}), true},
        {"level segment under a stretch", stretch, 110, 0, segmentPiece({-500, 50}, {700, 50}), true},
        {"level segment 3 beyond under a stretch", stretch, 106, 0, segmentPiece({-500, 50}, {700, 50}), false},
        {"square cap under a stretch", stretch, 420, 2, capPiece({-500, 50}, {-5, 50}), true},
        // Under a stretch a disc is an ellipse, which is never taken to hold the page.
        {"round cap under a stretch", stretch, 1000, 1, capPiece({-500, 50}, {100, 50}), false},
        {"thin segment", identity, 1, 0, segmentPiece({-500, 50}, {700, 50}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gc.ctm = c.ctm;
        gc.lineWidth = c.width;
        gc.capStyle = c.cap;
        IMG_Stroker* s = make();
        ASSERT_EQ(c.piece(s), 0);
        ASSERT_FALSE(taken().empty());
        gc.capStyle = 0;
        ASSERT_EQ(s->segment(s, {-500, 40}, {700, 60}), 0);
        EXPECT_EQ(taken().empty(), c.holds);
    }
    // The page manager adds its offset: a page moved up by 50 is held by a piece about y 0.
    gc.ctm = identity;
    gc.lineWidth = 110;
    recorder.pmi.offsetY = 50;
    IMG_Stroker* s = make();
    ASSERT_EQ(s->segment(s, {-500, 0}, {700, 0}), 0);
    ASSERT_FALSE(taken().empty());
    ASSERT_EQ(s->segment(s, {-500, -10}, {700, 10}), 0);
    EXPECT_TRUE(taken().empty());
    recorder.pmi.offsetY = 0;
    // A non-copy stroke collects every piece, however wide.
    gc.lineWidth = 1000;
    gc.ropKind = 1;
    gc.ropValue = 0x66;
    s = make();
    ASSERT_EQ(s->segment(s, {-300, -200}, {500, 300}), 0);
    ASSERT_EQ(s->segment(s, {-500, 40}, {700, 60}), 0);
    EXPECT_EQ(areas(s->path->storage).size(), 2u);
}

namespace {

// A page that keeps every trapezoid and rectangle as it came (before the offset) and paints
// them, moved by the offset, by the pixel-centre rule.
struct TrapezoidPage {
    IMG_PageManagerInterface pmi{};
    std::vector<IMG_FillTrapezoid> trapezoids;
    int32_t rects = 0;
    std::vector<std::vector<bool>> painted;

    TrapezoidPage(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY)
        : painted(size_t(height), std::vector<bool>(size_t(width)))
    {
        pmi.pageWidth = width;
        pmi.pageHeight = height;
        pmi.offsetX = offsetX;
        pmi.offsetY = offsetY;
        pmi.startDrawing = [](IMG_PageManagerInterface*, int32_t) { return 0; };
        pmi.endDrawing = [](IMG_PageManagerInterface*) { return 0; };
        pmi.fillTrapezoid = [](IMG_PageManagerInterface* p, IMG_FillTrapezoid* t) {
            TrapezoidPage* page = of(p);
            page->trapezoids.push_back(*t);
            page->paint(t->y0, t->y1, *t);
            return 0;
        };
        pmi.fillRect = [](IMG_PageManagerInterface* p, IMG_FillRect* r, uint8_t addX, uint8_t addY) {
            TrapezoidPage* page = of(p);
            ++page->rects;
            const float back = addX != 0 ? 0.0f : float(p->offsetX);
            const int32_t up = addY != 0 ? 0 : p->offsetY;
            page->paint(r->y0 - up, r->y1 - up, IMG_FillTrapezoid{r->y0 - up, 0, r->x0 - back, r->x1 - back, 0, 0});
            return 0;
        };
    }
    static TrapezoidPage* of(IMG_PageManagerInterface* p) { return reinterpret_cast<TrapezoidPage*>(p); }
    void paint(int32_t y0, int32_t y1, const IMG_FillTrapezoid& t)
    {
        const int32_t height = pmi.pageHeight, width = pmi.pageWidth;
        for (int64_t y = std::max<int64_t>(int64_t{y0} + pmi.offsetY, 0);
             y <= std::min<int64_t>(int64_t{y1} + pmi.offsetY, height - 1); ++y) {
            const double k = double(y - pmi.offsetY) - y0;
            const int32_t x0 = std::max(PM_Centre(t.x0 + k * t.dx0 + pmi.offsetX), 0);
            const int32_t x1 = std::min(PM_Centre(t.x1 + k * t.dx1 + pmi.offsetX), width);
            for (int32_t x = x0; x < x1; ++x)
                painted[size_t(y)][size_t(x)] = true;
        }
    }
};
static_assert(std::is_standard_layout_v<TrapezoidPage>);

}  // namespace

TEST_F(StrokerTest, DiscsOverColumnsAlreadyPaintedOnEveryRowAreNotFilledAgain)
{
    // Under (1, 0, 0, 1e20) a round cap of width 1 is a disc a pixel wide and 1e20 tall: a
    // column of the page (of width 2.5, two or three). 600 caps sweep across 12 columns and
    // back, each filled alone by a stroker of its own (what every cap painted before) and all
    // by one stroker: the page must be the same, and the one stroker fills only the few discs
    // that reach a column it has not yet painted from top to bottom. Where the discs do not
    // cover the page's rows, or edges that step (a slant) leave nothing known, or a clip is
    // built, every disc is filled.
    gc.capStyle = 1;
    struct Case {
        const char* name;
        IMG_Matrix ctm;
        float width;
        int32_t offsetX, offsetY;
        uint8_t clipDrawing;
        bool fewer;
    };
    const Case cases[] = {
        {"columns taller than the page", {1, 0, 0, 1e20f, 0, 0}, 1, 0, 0, 0, true},
        {"the same with the page offset", {1, 0, 0, 1e20f, 0, 0}, 1, 7, -30, 0, true},
        {"discs of three columns", {1, 0, 0, 1e20f, 0, 0}, 2.5f, 0, 0, 0, true},
        {"discs 60 rows tall", {1, 0, 0, 120, 0, 0}, 1, 0, 0, 0, false},
        {"slanted columns", {1, 0, 1e18f, 1e20f, 0, 0}, 1, 0, 0, 0, false},
        {"a clip built", {1, 0, 0, 1e20f, 0, 0}, 1, 0, 0, 1, false},
    };
    std::vector<std::pair<IMG_Point, IMG_Point>> caps;
    for (int32_t i = 0; i < 600; ++i) {
        const float x = i < 300 ? 40.3f + 0.04f * float(i) : 52.3f - 0.037f * float(i - 300);
        const IMG_Point p{x, 20 + 0.1f * float(i % 300)};
        caps.emplace_back(IMG_Point{p.x - 0.5f, p.y - 10}, p);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gc.ctm = c.ctm;
        gc.lineWidth = c.width;
        gc.clipDrawing = c.clipDrawing;
        TrapezoidPage one(200, 100, c.offsetX, c.offsetY), each(200, 100, c.offsetX, c.offsetY);
        IMG_Stroker* s = IMG_Stroker_Create(&context, &one.pmi, tagFilter, &gc);
        ASSERT_NE(s, nullptr);
        for (const auto& [q, p] : caps) {
            ASSERT_EQ(s->cap(s, q, p), 0);
            IMG_Stroker* alone = IMG_Stroker_Create(&context, &each.pmi, tagFilter, &gc);
            ASSERT_NE(alone, nullptr);
            ASSERT_EQ(alone->cap(alone, q, p), 0);
            EXPECT_EQ(IMG_Stroker_Destroy(alone), 0);
        }
        EXPECT_EQ(IMG_Stroker_Destroy(s), 0);
        size_t count = 0;
        for (const auto& row : each.painted)
            count += size_t(std::count(row.begin(), row.end(), true));
        EXPECT_GT(count, 500u);
        EXPECT_TRUE(one.painted == each.painted);
        ASSERT_GE(each.trapezoids.size(), caps.size());
        if (c.fewer)
            EXPECT_LT(one.trapezoids.size(), each.trapezoids.size() / 10);
        else
            EXPECT_EQ(one.trapezoids.size(), each.trapezoids.size());
    }
}
