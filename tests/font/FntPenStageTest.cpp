// The pen stages: emboldening grows the outline by the pen, the hairline pen draws only the
// outline, degenerate and near-straight segments.
#include <gtest/gtest.h>

#include <vector>

#include "FNT_PenStages.h"
#include "FntTestKit.h"

namespace {

constexpr int32_t kGlyphMode = FNT_MODE_GLYPH_SPANS;
// The same with the 1 x 1 hairline pen.
constexpr int32_t kHairlineMode = 0x3196;

class PenStageTest : public FntDriverTest {
protected:
    GlyphImage runPoints(const std::vector<FntPointEntry>& points, int32_t flags, int32_t embolden)
    {
        FntRasterResult result{};
        EXPECT_EQ(runPointList(driver_, points, flags, embolden, result), 0);
        GlyphImage image = decodeOutput(result);
        FNT_OutlineDriver_Release(driver_, &result);
        return image;
    }
};

TEST_F(PenStageTest, EmboldenedSquareGrowsByThePenOnEverySideAndStaysFilled)
{
    // A pen of 4 px: the outline moves by 2 and each band reaches 2 either side of it, so the
    // square 10..30 covers 10..34.
    OutlineBuilder outline;
    outline.rect(10, 10, 30, 30);
    int32_t status = -1;
    GlyphImage image = rasterize(driver_, outline, kGlyphMode, &status, 13, 12.0f, 4, true);
    ASSERT_EQ(status, 0);
    for (int y = 12; y < 32; ++y) {
        for (int x = 9; x <= 34; ++x)
            ASSERT_EQ(image.at(x, y) != 0, x >= 10 && x <= 33) << x << "," << y << "\n" << image.picture();
        for (int x = 9; x <= 34; ++x)
            ASSERT_EQ(image.at(y, x) != 0, x >= 10 && x <= 33) << y << "," << x << "\n" << image.picture();
    }
    // The pen is round: the outermost corner pixels stay empty.
    EXPECT_EQ(image.at(10, 10), 0);
    EXPECT_EQ(image.at(33, 33), 0);

    OutlineBuilder plain;
    plain.rect(10, 10, 30, 30);
    EXPECT_EQ(rasterize(driver_, plain, kGlyphMode).inked(), 400);
}

TEST_F(PenStageTest, EmboldenedCurvesGrowAllAround)
{
    // A circle of radius 20 from four quadratics, and the same at a pen of 4 px.
    auto circle = [](OutlineBuilder& b) {
        b.move(70, 50).quad(70, 70, 50, 70).quad(30, 70, 30, 50).quad(30, 30, 50, 30).quad(70, 30, 70, 50).close();
    };
    OutlineBuilder plainOutline;
    circle(plainOutline);
    OutlineBuilder boldOutline;
    circle(boldOutline);
    GlyphImage plain = rasterize(driver_, plainOutline, kGlyphMode);
    GlyphImage bold = rasterize(driver_, boldOutline, kGlyphMode, nullptr, 13, 12.0f, 4, true);
    ASSERT_GT(plain.inked(), 1000);
    // The bold glyph holds the plain one moved by half the pen, and a ring of about 2 px more.
    for (int y = 25; y < 80; ++y)
        for (int x = 25; x < 80; ++x)
            if (plain.at(x, y) != 0) {
                ASSERT_NE(bold.at(x + 2, y + 2), 0) << x << "," << y << "\n" << bold.picture();
            }
    EXPECT_GT(bold.inked(), plain.inked() + 2 * 100);
    // Along both axes the bold circle reaches 2 px beyond the moved outline: 30..74.
    const int inside[][2] = {{52, 30}, {30, 52}, {73, 52}, {52, 73}};
    const int outside[][2] = {{52, 28}, {28, 52}, {75, 52}, {52, 75}};
    for (const auto& p : inside)
        EXPECT_NE(bold.at(p[0], p[1]), 0) << p[0] << "," << p[1] << "\n" << bold.picture();
    for (const auto& p : outside)
        EXPECT_EQ(bold.at(p[0], p[1]), 0) << p[0] << "," << p[1] << "\n" << bold.picture();
}

TEST_F(PenStageTest, HairlinePenDrawsTheOutlineOnePixelWideWithoutInterior)
{
    OutlineBuilder outline;
    outline.rect(10, 10, 20, 20);
    GlyphImage image = rasterize(driver_, outline, kHairlineMode);
    for (int x = 5; x < 25; ++x) {
        EXPECT_EQ(image.at(x, 15) != 0, x == 10 || x == 20) << x << "\n" << image.picture();
        EXPECT_EQ(image.at(15, x) != 0, x == 10 || x == 20) << x << "\n" << image.picture();
    }
    for (int y = 11; y < 20; ++y)
        for (int x = 11; x < 20; ++x)
            ASSERT_EQ(image.at(x, y), 0) << x << "," << y << "\n" << image.picture();
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 25; ++x)
            if (x < 10 || x > 20 || y < 10 || y > 20) {
                ASSERT_EQ(image.at(x, y), 0) << x << "," << y << "\n" << image.picture();
            }
}

TEST_F(PenStageTest, ZeroLengthSegmentAddsNothingButItsOutlineEdge)
{
    const std::vector<FntPointEntry> square = {
        {10, 10, 1, 0}, {30, 10, 1, 0}, {30, 30, 1, 0}, {10, 30, 1, 0}};
    std::vector<FntPointEntry> repeated = square;
    repeated.insert(repeated.begin() + 2, FntPointEntry{30, 10, 1, 0});
    for (int32_t flags : {kGlyphMode | FNT_FLAG_EMBOLDEN, kHairlineMode}) {
        GlyphImage once = runPoints(square, flags, 4);
        GlyphImage twice = runPoints(repeated, flags, 4);
        ASSERT_GT(once.inked(), 50);
        EXPECT_EQ(once.pixels, twice.pixels) << once.picture() << twice.picture();
    }

    // On the stage itself: a zero-length line inserts no band and no cap.
    FntScan& scan = driver_->rasterizer->rasterizer->scan;
    FntPathStage* stage = driver_->rasterizer->rasterizer->emboldenStage;
    FNT_PenStageSetUp(stage, 4, 4);
    ASSERT_EQ(FNT_Rasterizer_Configure(driver_->rasterizer->rasterizer, kGlyphMode, nullptr), 0);
    ASSERT_EQ(FNT_ScanStartGlyph(&scan, 0, 0, 40, 40), 0);
    ASSERT_EQ(stage->open(stage), 0);
    ASSERT_EQ(stage->move(stage, {10, 10}), 0);
    ASSERT_EQ(stage->line(stage, {10, 10}), 0);
    EXPECT_EQ(scan.edges.storeCount, 0);
    ASSERT_EQ(stage->line(stage, {10, 20}), 0);
    EXPECT_GT(scan.edges.storeCount, 20);
    FNT_ScanAbortGlyph(&scan);
}

TEST_F(PenStageTest, NearStraightQuadraticIsBandedLikeALine)
{
    struct Case {
        const char* name;
        float cx, cy;
    };
    // The control point on the chord's line beyond its end: the corner is too flat to offset.
    const Case cases[] = {
        {"control beyond the end", 40.0f, 10.0f},
        {"control beyond the end, 0.3 px off the line", 40.0f, 10.3f},
        {"control before the start", 2.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineBuilder curved;
        curved.move(10, 10).quad(c.cx, c.cy, 30, 10).line(30, 20).line(10, 20).close();
        OutlineBuilder straight;
        straight.move(10, 10).line(30, 10).line(30, 20).line(10, 20).close();
        GlyphImage a = rasterize(driver_, curved, kHairlineMode);
        GlyphImage b = rasterize(driver_, straight, kHairlineMode);
        ASSERT_GT(b.inked(), 40);
        for (int y = 5; y < 25; ++y)
            for (int x = 5; x < 35; ++x)
                ASSERT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y << "\n" << a.picture() << b.picture();
    }
}

} // namespace
