// A costly glyph drawn again: the rasteriser takes the span table it kept instead of scanning the
// same points once more, and anything that changes the spans (a point, a contour's start, the
// rule, dropout control, the pen, grey output, another glyph in between) scans afresh. Every
// image is checked against the same glyph on a driver of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "FNT_OutlineDriver.h"
#include "FNT_ScanConverter.h"
#include "FntTestKit.h"
#include "support/ScatteredGlyph.h"

namespace {

// The scan converter's spans depend on the mode without its output form: 0x3156 with dropout off,
// the even-odd rule, or grey output.
constexpr int32_t kNoDropout = 0x3155;
constexpr int32_t kEvenOdd = 0x3166;
constexpr int32_t kGreySpans = 0x3256;

// A contour through 200 points scattered over 600 x 300 pixels (about 20,000 crossings): costly
// enough to be kept. split starts a second contour halfway, through the same points; nudge moves
// one point by a 64th of a pixel.
OutlineBuilder scattered(bool split = false, float nudge = 0.0f)
{
    const ScatteredGlyph shape{200, 600, 300};
    OutlineBuilder b;
    int32_t i = 0;
    scatteredGlyphPoints(shape, [&](float x, float y) {
        if (i == 7)
            x += nudge;
        if (i == 0)
            b.move(x, y);
        else if (split && i == shape.points / 2)
            b.close().move(x, y);
        else
            b.line(x, y);
        ++i;
    });
    b.close();
    return b;
}

struct Drawn {
    GlyphImage image;
    int32_t status = -1;
};

Drawn draw(FntOutlineDriver* driver, OutlineBuilder outline, int32_t mode, int16_t emboldening = 0)
{
    Drawn d;
    d.image = rasterize(driver, outline, mode, &d.status, emboldening, 12.0f);
    // The driver reports a glyph it could not draw with 0 and no output: here that is a failure.
    if (d.status == 0 && d.image.rows == 0)
        d.status = -1;
    return d;
}

// The same glyph through a driver of its own, on a pool of its own, that never drew anything else.
Drawn drawAlone(OutlineBuilder outline, int32_t mode, int16_t emboldening = 0)
{
    FntTestPool own;
    FntOutlineDriver* fresh = FNT_OutlineDriver_Create(own.memory(), 600, 600);
    Drawn d = fresh != nullptr ? draw(fresh, outline, mode, emboldening) : Drawn{};
    FNT_OutlineDriver_Destroy(fresh);
    return d;
}

void expectSameImage(const GlyphImage& got, const GlyphImage& want)
{
    EXPECT_EQ(got.originX, want.originX);
    EXPECT_EQ(got.originY, want.originY);
    ASSERT_EQ(got.cols, want.cols);
    ASSERT_EQ(got.rows, want.rows);
    EXPECT_TRUE(got.pixels == want.pixels) << "the image differs from the glyph drawn alone";
}

class KeptScanTest : public FntDriverTest {};

TEST_F(KeptScanTest, TheSameCostlyGlyphAgainTakesItsSpansInEitherFormWithoutScanningAgain)
{
    const Drawn first = draw(driver_, scattered(), FNT_MODE_GLYPH_SPANS);
    ASSERT_EQ(first.status, 0);
    ASSERT_GT(first.image.inked(), 10000);
    const uint32_t scanned = scan().serial;
    const Drawn alone = drawAlone(scattered(), FNT_MODE_GLYPH_SPANS);
    ASSERT_EQ(alone.status, 0);
    expectSameImage(first.image, alone.image);

    for (int again = 0; again < 2; ++again) {
        const Drawn spans = draw(driver_, scattered(), FNT_MODE_GLYPH_SPANS);
        ASSERT_EQ(spans.status, 0);
        EXPECT_EQ(scan().serial, scanned) << "drawn again, the glyph was scan-converted again";
        expectSameImage(spans.image, alone.image);
    }
    // The bitmap form is rendered from the same span table.
    const Drawn bitmap = draw(driver_, scattered(), FNT_MODE_GLYPH_BITMAP);
    ASSERT_EQ(bitmap.status, 0);
    EXPECT_EQ(scan().serial, scanned);
    expectSameImage(bitmap.image, drawAlone(scattered(), FNT_MODE_GLYPH_BITMAP).image);
}

TEST_F(KeptScanTest, AGlyphThatDiffersFromTheKeptOneInAnythingTheSpansHangOnIsScannedAfresh)
{
    struct Case {
        const char* name;
        std::function<OutlineBuilder()> outline;
        int32_t mode;
        int16_t emboldening;
    };
    const Case cases[] = {
        {"one point a 64th of a pixel over", [] { return scattered(false, 1.0f / 64.0f); }, FNT_MODE_GLYPH_SPANS, 0},
        {"the same points as two contours", [] { return scattered(true); }, FNT_MODE_GLYPH_SPANS, 0},
        {"dropout control off", [] { return scattered(); }, kNoDropout, 0},
        {"the even-odd rule", [] { return scattered(); }, kEvenOdd, 0},
        {"grey spans", [] { return scattered(); }, kGreySpans, 0},
        {"emboldened", [] { return scattered(); }, FNT_MODE_GLYPH_SPANS, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(draw(driver_, scattered(), FNT_MODE_GLYPH_SPANS).status, 0);
        const uint32_t kept = scan().serial;
        const Drawn got = draw(driver_, c.outline(), c.mode, c.emboldening);
        ASSERT_EQ(got.status, 0);
        EXPECT_NE(scan().serial, kept) << "the kept spans were taken for another glyph";
        const Drawn alone = drawAlone(c.outline(), c.mode, c.emboldening);
        ASSERT_EQ(alone.status, 0);
        expectSameImage(got.image, alone.image);
    }
}

TEST_F(KeptScanTest, WhateverUsedTheScanConverterInBetweenLeavesNothingOfTheKeptGlyphBehind)
{
    // A small glyph, or the scan converter driven directly, replaces the span table: the costly
    // glyph drawn after it is scanned again. One refused before it reaches the scan converter
    // leaves the kept spans as they were.
    OutlineBuilder square;
    square.rect(10, 10, 30, 30);
    OutlineBuilder tooWide;
    tooWide.rect(0, 0, 40000, 10);
    struct Case {
        const char* name;
        std::function<void()> between;
        bool scans;
    };
    const Case cases[] = {
        {"a small glyph", [&] { EXPECT_EQ(draw(driver_, square, FNT_MODE_GLYPH_SPANS).status, 0); }, true},
        {"a glyph refused", [&] { EXPECT_NE(draw(driver_, tooWide, FNT_MODE_GLYPH_SPANS).status, 0); }, false},
        {"the scan converter driven directly",
         [&] {
             FntScan& s = scan();
             ASSERT_EQ(FNT_ScanStartGlyph(&s, 0.0, 0.0, 40.0, 40.0), 0);
             ASSERT_EQ(FNT_ScanInsertEdge(&s, {5, 5}, {5, 30}, 1, false), 0);
             ASSERT_EQ(FNT_ScanInsertEdge(&s, {20, 30}, {20, 5}, 1, false), 0);
             ASSERT_EQ(FNT_ScanBuildSpans(&s, driver_->rasterizer->rasterizer->nonzero), 0);
         },
         true},
    };
    const Drawn alone = drawAlone(scattered(), FNT_MODE_GLYPH_SPANS);
    ASSERT_EQ(alone.status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(draw(driver_, scattered(), FNT_MODE_GLYPH_SPANS).status, 0);
        const uint32_t kept = scan().serial;
        c.between();
        EXPECT_EQ(scan().serial != kept, c.scans);
        const Drawn again = draw(driver_, scattered(), FNT_MODE_GLYPH_SPANS);
        ASSERT_EQ(again.status, 0);
        expectSameImage(again.image, alone.image);
    }
    // A small glyph keeps nothing: the same small glyph twice is scanned twice.
    ASSERT_EQ(draw(driver_, square, FNT_MODE_GLYPH_SPANS).status, 0);
    const uint32_t small = scan().serial;
    ASSERT_EQ(draw(driver_, square, FNT_MODE_GLYPH_SPANS).status, 0);
    EXPECT_NE(scan().serial, small);
}

} // namespace
