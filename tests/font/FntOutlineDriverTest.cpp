// The outline driver and the rasteriser's job: emboldening strength, mode defaults, the output
// record, contour reading, and the refusal of outlines that do not fit the grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "FNT_RasterAlloc.h"
#include "FntTestKit.h"

namespace {

class OutlineDriverTest : public FntDriverTest {
protected:
    // Inked columns of one row.
    static int rowWidth(const GlyphImage& image, int y)
    {
        int n = 0;
        // Columns are absolute pixel coordinates, as y is. A pixel counts as one whatever its
        // value, so the result is a width even for grey output.
        for (int x = image.originX; x < image.originX + image.cols; ++x)
            n += image.at(x, y) != 0 ? 1 : 0;
        return n;
    }
};

TEST(EmboldenStrengthTest, StrengthFollowsCodeAndPointSize)
{
    struct Case {
        int16_t code;
        float size;
        // Used only when given is true, and then it is the strength itself, whatever the point
        // size; code 0 still yields no pen.
        int32_t width;
        bool given;
        int32_t strength;
        // Kept apart from the strength because the two can disagree: code 5 at 16 points has a pen
        // of strength 0.
        bool pen;
    };
    const Case cases[] = {
        {0, 12.0f, 0, false, 0, false},
        {0, 12.0f, 5, true, 0, false},
        {3, 12.0f, 0, false, 0, false},
        {3, 80.0f, 0, false, 0, false},
        {2, 12.0f, 3, true, 3, true},
        {13, 12.0f, 5, true, 5, true},
        {7, 12.0f, 0, false, 2, true},  // k = 2, 3 x 2 = 6 > 3: 2 x 1
        {7, 6.0f, 0, false, 1, true},   // k = 1, 3 <= 3
        {7, 6.5f, 0, false, 1, true},
        {7, 15.0f, 0, false, 2, true},
        {7, 15.5f, 0, false, 4, true},
        {7, 21.5f, 0, false, 5, true},
        {7, 25.0f, 0, false, 5, true},
        {7, 29.0f, 0, false, 6, true},
        {7, 29.5f, 0, false, 7, true},  // trunc(0.5 / 6 + 7)
        {7, 41.0f, 0, false, 9, true},  // trunc(12 / 6 + 7)
        {10, 20.0f, 0, false, 8, true}, // k = 4, 4 x 2
        {5, 12.0f, 0, false, 1, true},  // 1 x 2 <= 3
        {5, 16.0f, 0, false, 0, true},  // 1 x 4 > 3, 4 x (1 / 3)
        {7, std::numeric_limits<float>::quiet_NaN(), 0, false, 1, true},
        {32767, 1.0e30f, 0, false, std::numeric_limits<int32_t>::max(), true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves pen unwritten fails
        // the check below.
        bool pen = !c.pen;
        EXPECT_EQ(FNT_EmboldenStrength(c.code, c.size, c.width, c.given, &pen), c.strength)
            << c.code << " at " << c.size;
        EXPECT_EQ(pen, c.pen) << c.code << " at " << c.size;
    }
}

TEST(ModeDefaultsTest, EmptyGroupsTakeTheirDefaults)
{
    struct Case {
        int32_t mode;
        int32_t filled;
    };
    // A default is filled in per group of bits, not per hex digit: 0x20 replaces 0x10 but keeps
    // the default 0x40, ending in 0x66, while 0x80 replaces 0x40 and keeps 0x10, ending in 0x96.
    // The last two modes have every group set and come back unchanged.
    const Case cases[] = {
        {0, 0x3156}, {0x1000, 0x1156}, {0x20, 0x3166}, {0x200, 0x3256},
        {0x1, 0x3155}, {0x80, 0x3196}, {0x3156, 0x3156}, {0x1CE7, 0x1CE7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FNT_ModeWithDefaults(c.mode), c.filled) << std::hex << c.mode;
}

TEST_F(OutlineDriverTest, EmboldeningCodeWidensTheGlyphByPointSize)
{
    struct Case {
        int16_t code;
        float size;
        int32_t resolution;
        int width;  // of a 20 px square
        int32_t penGroup;
    };
    // The strength counts pixels at 600 dpi and is scaled to the driver's resolution. Code 7 at 12
    // points has strength 2, which widens 20 to 22 at 600 dpi and to 21 at 300; half pixels are
    // cut off, so 4.5 becomes 4.
    const Case cases[] = {
        {0, 12.0f, 600, 20, FNT_FLAG_NO_PEN},
        {3, 12.0f, 600, 20, FNT_FLAG_NO_PEN},
        {7, 12.0f, 600, 22, FNT_FLAG_EMBOLDEN},
        {7, 41.0f, 600, 29, FNT_FLAG_EMBOLDEN},
        {7, 41.0f, 300, 24, FNT_FLAG_EMBOLDEN}, // 9 x 300 / 600 = 4 px
        {7, 12.0f, 300, 21, FNT_FLAG_EMBOLDEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " at " << c.size << " pt, " << c.resolution << " dpi");
        // The resolution is fixed when a driver is created, so each case needs its own instead of
        // the fixture's.
        FntOutlineDriver* driver = FNT_OutlineDriver_Create(pool_.memory(), c.resolution, c.resolution);
        ASSERT_NE(driver, nullptr);
        OutlineBuilder outline;
        outline.rect(10, 10, 30, 30);
        FntOutlinePath path = outline.path();
        FntRasterResult result{};
        ASSERT_EQ(FNT_OutlineDriver_Run(driver, &result, FNT_MODE_GLYPH_SPANS, &path, c.code, c.size, 0, false), 0);
        // The mode passed in says nothing about a pen; the driver writes its decision into the
        // result's mode.
        EXPECT_EQ(result.mode & FNT_FLAG_PEN_MASK, c.penGroup);
        GlyphImage image = decodeOutput(result);
        // Row 20 runs through the middle of the square, away from its corners, so it shows the
        // full widening of both sides together.
        EXPECT_EQ(rowWidth(image, 20), c.width) << image.picture();
        // The output is released through the driver that made it, so this has to come before the
        // driver is destroyed.
        FNT_OutlineDriver_Release(driver, &result);
        FNT_OutlineDriver_Destroy(driver);
    }
}

TEST_F(OutlineDriverTest, EmptyPathGivesTheEmptyRecord)
{
    // The last mode names no output form and has to come back as spans.
    for (int32_t mode : {FNT_MODE_GLYPH_SPANS, FNT_MODE_GLYPH_BITMAP, 0x0256}) {
        SCOPED_TRACE(testing::Message() << std::hex << mode);
        const bool bitmap = (mode & FNT_FLAG_FORM_MASK) == FNT_FLAG_BITMAP;
        FntOutlinePath path{};
        FntRasterResult result{};
        // A stale value that the run must overwrite, since the box of an empty path is expected to
        // be all zeros.
        result.box[0] = 99.0;
        ASSERT_EQ(FNT_OutlineDriver_Run(driver_, &result, mode, &path, 0, 12.0f, 0, false), 0);
        ASSERT_NE(result.output, nullptr);
        EXPECT_EQ(result.outputSize, 112);
        EXPECT_EQ(result.mode & FNT_FLAG_FORM_MASK, bitmap ? FNT_FLAG_BITMAP : FNT_FLAG_SPANS);
        EXPECT_EQ(result.ownerMark, FNT_OWNER_MARK);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(result.box[i], 0.0);
            EXPECT_EQ(result.drawnBox[i], 0.0);
        }
        // The whole record is compared, so the single nonzero byte is the 1 at offset 100 for
        // spans or 103 for a bitmap. It is 1 for the 0x0256 mode too, unlike the rasteriser's own
        // empty header, which has 8 there for grey.
        std::vector<uint8_t> expected(112, 0);
        expected[bitmap ? 103 : 100] = 1;
        EXPECT_EQ(std::vector<uint8_t>(result.output, result.output + 112), expected);
        // Release also clears the pointer and the owner mark, so the record no longer claims an
        // output.
        EXPECT_EQ(FNT_OutlineDriver_Release(driver_, &result), 0);
        EXPECT_EQ(result.output, nullptr);
        EXPECT_EQ(result.ownerMark, 0);
    }
}

TEST_F(OutlineDriverTest, PathWithCodesButNoPointsGivesTheRasterisersEmptyHeader)
{
    struct Case {
        int32_t mode;
        int byteOffset;
        int bitsPerPixel;
    };
    // Here the depth follows the mode: 1 bit per pixel for the 0x100 modes, 8 for the 0x200 ones.
    // Its offset follows the form, 100 for spans and 103 for a bitmap.
    const Case cases[] = {{0x3156, 100, 1}, {0x3256, 100, 8}, {0x1156, 103, 1}, {0x1256, 103, 8}};
    for (const Case& c : cases) {
        OutlineBuilder outline;
        // Close and end take no points, so the path has codes and is not treated as the empty
        // path, yet leaves nothing to draw.
        outline.close().end();
        FntOutlinePath path = outline.path();
        FntRasterResult result{};
        ASSERT_EQ(FNT_OutlineDriver_Run(driver_, &result, c.mode, &path, 0, 12.0f, 0, false), 0);
        ASSERT_NE(result.output, nullptr);
        EXPECT_EQ(result.outputSize, 112);
        EXPECT_EQ(result.output[c.byteOffset], c.bitsPerPixel) << std::hex << c.mode;
        // Words 96 and 98 hold the rows and columns, both 0 for a glyph without points.
        EXPECT_EQ(headerWord(result.output, 96), 0);
        EXPECT_EQ(headerWord(result.output, 98), 0);
        FNT_OutlineDriver_Release(driver_, &result);
    }
}

TEST_F(OutlineDriverTest, RecordCarriesHeaderFieldsAndBoundingBox)
{
    OutlineBuilder outline;
    outline.rect(10.25f, 5.5f, 29.75f, 15.5f);
    FntOutlinePath path = outline.path();
    FntRasterResult result{};
    // Set beforehand to show that the driver does not pass on what the caller left in the record.
    result.field0 = 77;
    ASSERT_EQ(FNT_OutlineDriver_Run(driver_, &result, FNT_MODE_GLYPH_SPANS, &path, 0, 12.0f, 0, false), 0);
    ASSERT_NE(result.output, nullptr);
    // The box keeps the outline's exact fractions; only the grid is rounded to whole pixels. With
    // no pen the drawn box is the same.
    const double box[4] = {10.25, 5.5, 29.75, 15.5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(result.box[i], box[i]);
        EXPECT_EQ(result.drawnBox[i], box[i]);
        EXPECT_EQ(headerBox(result.output, i), box[i]);
    }
    EXPECT_EQ(result.field0, 0); // cleared by the driver
    EXPECT_EQ(result.mode, FNT_MODE_GLYPH_SPANS);
    EXPECT_EQ(result.ownerMark, FNT_OWNER_MARK);
    // Grid: origin 10, 5; columns ceil(31.75) - 10 = 22, rows ceil(17.5) - 5 = 13. The edges
    // cross the centres of rows 6..15 (grid rows 1..10), each in columns 0..19.
    const uint8_t* out = result.output;
    EXPECT_EQ(headerWord(out, 0), 0);
    EXPECT_EQ(headerWord(out, 96), 13);
    EXPECT_EQ(headerWord(out, 98), 22);
    EXPECT_EQ(headerWord(out, 100), 1);
    EXPECT_EQ(headerWord(out, 102), 13);
    EXPECT_EQ(headerWord(out, 104), 10);
    EXPECT_EQ(result.columns, 22);
    EXPECT_EQ(result.rows, 13);
    // Ten spans of 4 bytes, thirteen row counts of 2 bytes and a fixed 110 make 176.
    EXPECT_EQ(result.outputSize, 4 * 10 + 2 * 13 + 110);
    for (int r = 0; r < 13; ++r)
        EXPECT_EQ(headerWord(out, FNT_OUTPUT_SPAN_COUNTS + 2 * r), r >= 1 && r <= 10 ? 1 : 0) << r;
    // The spans follow directly after the counts, one count for each of the 13 rows, so a reader
    // must know the row count to find them.
    const int spans = FNT_OUTPUT_SPAN_COUNTS + 2 * 13;
    for (int s = 0; s < 10; ++s) {
        // A span is a pair of first and last column, both inclusive and relative to the grid's
        // origin: 0 to 19 are 20 pixels, at x 10 to 29.
        EXPECT_EQ(headerWord(out, spans + 4 * s), 0);
        EXPECT_EQ(headerWord(out, spans + 4 * s + 2), 19);
    }
    FNT_OutlineDriver_Release(driver_, &result);
}

TEST_F(OutlineDriverTest, RasteriserCopiesTheGlyphRecordsLeadingFieldsIntoTheHeader)
{
    // The list and the job are used directly, without the driver, which would clear field0 before
    // the rasteriser could copy it.
    FntPointList* list = FNT_PointListCreate(driver_->alloc, 1);
    const FntPointEntry square[] = {{0, 0, 1, 0}, {8, 0, 1, 0}, {8, 8, 1, 0}, {0, 8, 1, 0}};
    for (const FntPointEntry& p : square)
        FNT_PointListAppend(list, &p); // grows past its capacity of one
    EXPECT_EQ(list->count, 4);
    EXPECT_EQ(list->error, 0);
    FntRasterResult result{};
    result.field0 = 0x11223344;
    result.field1 = -5;
    result.mode = 0x3155;
    // The job takes the glyph's box from the record instead of measuring the points, so the caller
    // fills it in; the other two sides stay 0.
    result.box[2] = 8;
    result.box[3] = 8;
    FntRasterJob* job = FNT_RasterJobCreate(driver_->alloc, FNT_JOB_SPANS, 600, 600);
    // The configured mode is the same as the one stored in the record above.
    ASSERT_EQ(FNT_RasterJobConfigure(job, 0x3155, driver_->rasterizer, nullptr), 0);
    ASSERT_EQ(FNT_RasterJobRun(job, &result, list), 0);
    ASSERT_NE(result.output, nullptr);
    int32_t fields[2];
    // The output is a plain byte buffer, so the fields are copied out rather than read through a
    // cast pointer.
    std::memcpy(fields, result.output, 8);
    EXPECT_EQ(fields[0], 0x11223344);
    EXPECT_EQ(fields[1], -5);
    // Bytes 8 to 79 of the record must appear unchanged at the same offsets of the header.
    // Changing the layout of the record's leading fields therefore changes the output format.
    EXPECT_EQ(std::memcmp(result.output + 8, reinterpret_cast<const uint8_t*>(&result) + 8, 72), 0);
    EXPECT_EQ(decodeOutput(result).inked(), 64);
    FNT_RasterJobDestroy(job);
    FNT_PointListDestroy(list);
    FNT_OutlineDriver_Release(driver_, &result);
}

TEST_F(OutlineDriverTest, ShortContoursAndRepeatedLinePointsAreLeftOut)
{
    constexpr int32_t kHairline = 0x3196; // draws any contour it is given
    struct Case {
        const char* name;
        std::vector<float> line; // points after the move from (10, 10)
        // The flat contour from x 10 to x 30 inks both end columns: 30 - 10 + 1 = 21.
        int inked;
    };
    const Case cases[] = {
        // Move, a line to the same point, a line on: two points, skipped.
        {"repeated point then a line", {10, 10, 30, 10}, 0},
        {"one line", {30, 10}, 0},
        // Three distinct points make a contour, even a flat one: its hairline shows.
        {"two lines", {20, 10, 30, 10}, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineBuilder outline;
        // The move supplies the contour's first point, so one line makes two points, and a line
        // back to (10, 10) adds none.
        outline.move(10, 10);
        for (size_t i = 0; i < c.line.size(); i += 2)
            outline.line(c.line[i], c.line[i + 1]);
        outline.close();
        int32_t status = -1;
        GlyphImage image = rasterize(driver_, outline, kHairline, &status);
        // A contour left out is no error: the run succeeds with a blank image.
        EXPECT_EQ(status, 0);
        EXPECT_EQ(image.inked(), c.inked) << image.picture();
    }
}

TEST_F(OutlineDriverTest, ContourStartsAtTheFirstOnCurvePointOfItsEnds)
{
    struct Case {
        const char* name;
        // The third field of an entry is 1 for a point on the curve and 0 for a control point.
        std::vector<FntPointEntry> points;
    };
    const Case cases[] = {
        // Off, on, off: starts at the midpoint of the last and first, (20, 20).
        {"all but one off", {{10, 10, 0, 0}, {30, 10, 1, 0}, {30, 30, 0, 0}}},
        // Off, on, on: starts at the last point.
        {"first off", {{10, 10, 0, 0}, {30, 10, 1, 0}, {20, 30, 1, 0}}},
    };
    // The same shapes written as paths with an explicit start. If the reader began at another
    // point, the controls would pair with the wrong ends and the images would differ.
    OutlineBuilder midpointStart;
    midpointStart.move(20, 20).quad(10, 10, 30, 10).quad(30, 30, 20, 20).close();
    OutlineBuilder lastStart;
    // The close draws the straight side from (30, 10) back to (20, 30), both of which lie on the
    // curve.
    lastStart.move(20, 30).quad(10, 10, 30, 10).close();
    OutlineBuilder* equivalents[] = {&midpointStart, &lastStart};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(cases[k].name);
        FntRasterResult result{};
        // The points go in as a list, because a path always begins its contours with a move to a
        // point on the curve.
        ASSERT_EQ(runPointList(driver_, cases[k].points, FNT_MODE_GLYPH_SPANS, 0, result), 0);
        GlyphImage read = decodeOutput(result);
        FNT_OutlineDriver_Release(driver_, &result);
        GlyphImage expected = rasterize(driver_, *equivalents[k], FNT_MODE_GLYPH_SPANS);
        // Keeps the comparison from passing on two blank images.
        ASSERT_GT(expected.inked(), 20);
        // The points lie between 10 and 30, so 8 to 33 covers the shape with a margin in which
        // stray ink would show.
        for (int y = 8; y < 34; ++y)
            for (int x = 8; x < 34; ++x)
                ASSERT_EQ(read.at(x, y), expected.at(x, y)) << x << "," << y << "\n"
                                                            << read.picture() << expected.picture();
    }
}

TEST_F(OutlineDriverTest, CubicSegmentDrawsLikeItsQuadraticTwin)
{
    // A quadratic raised to a cubic: controls at two thirds of the way to the quadratic's control.
    OutlineBuilder quadratic;
    quadratic.move(10, 50).quad(40, -10, 70, 50).close();
    // The controls come out at (30, 10) and (50, 10), which describe exactly the same curve as the
    // single control (40, -10).
    const float c1x = 10 + 2.0f / 3 * 30, c1y = 50 + 2.0f / 3 * -60;
    const float c2x = 70 - 2.0f / 3 * 30, c2y = 50 + 2.0f / 3 * -60;
    OutlineBuilder cubic;
    cubic.move(10, 50).cubic(c1x, c1y, c2x, c2y, 70, 50).close();
    GlyphImage a = rasterize(driver_, quadratic, FNT_MODE_GLYPH_SPANS);
    GlyphImage b = rasterize(driver_, cubic, FNT_MODE_GLYPH_SPANS);
    // The shape covers about 1200 pixels, two thirds of the 1800 in its control triangle. The
    // floor of 800 also keeps the tolerance below from shrinking to nothing.
    ASSERT_GT(a.inked(), 800);
    int differ = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            differ += (a.at(x, y) != 0) != (b.at(x, y) != 0) ? 1 : 0;
    // Both are flattened to within a pixel: only edge pixels may differ.
    EXPECT_LT(differ, a.inked() / 50) << a.picture() << b.picture();
}

TEST_F(OutlineDriverTest, OutlinesThatDoNotFitTheGridAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        int32_t mode;
        float x0, y0, x1, y1;
        int32_t width; // given emboldening width, 0 for none
        int32_t status;
    };
    // The limit applies to the extent plus 2, and each limit is tried on both sides: 32766 + 2 =
    // 32768 is refused and 32765 + 2 = 32767 fits. Grey output has the lower limit 16383, so 16381
    // is the widest. A pen counts too: 32700 + 100 + 2 is over the limit although the outline
    // alone fits.
    const Case cases[] = {
        {"not a number", 0x3156, 0, 0, nan, 10, 0, 2},
        {"infinite", 0x3156, -inf, 0, 10, 10, 0, 2},
        {"wider than 32767 with the +2", 0x3156, 0, 0, 32766, 10, 0, 2},
        {"exactly 32767 wide with the +2", 0x3156, 0, 0, 32765, 10, 0, 0},
        {"40000 tall", 0x3156, 0, 0, 10, 40000, 0, 2},
        {"35000 wide in negative coordinates", 0x3156, -40000, 0, -5000, 10, 0, 2},
        {"grey wider than 16383", 0x3256, 0, 0, 16382, 10, 0, 2},
        {"grey exactly 16383", 0x3256, 0, 0, 16381, 10, 0, 0},
        {"the pen makes it too wide", 0x3156, 0, 0, 32700, 10, 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineBuilder outline;
        outline.rect(c.x0, c.y0, c.x1, c.y1);
        FntOutlinePath path = outline.path();
        FntRasterResult result{};
        // A case with a width passes code 13 with the width marked as given; the others pass code
        // 0 and get no pen.
        const int32_t status = FNT_OutlineDriver_Run(driver_, &result, c.mode, &path, c.width != 0 ? 13 : 0,
                                                     12.0f, c.width, c.width != 0);
        EXPECT_EQ(status, c.status);
        // The driver keeps the status of its last run, and a later success replaces an earlier
        // refusal, since all cases share one driver.
        EXPECT_EQ(driver_->status, c.status);
        EXPECT_EQ(result.output != nullptr, c.status == 0);
        // Called after refusals as well, when the record has no output.
        FNT_OutlineDriver_Release(driver_, &result);
    }
    // The rasteriser refuses such a box itself.
    FntPointList* list = FNT_PointListCreate(driver_->alloc, 4);
    // Going straight to the job bypasses the driver's own check, so this shows that the rasteriser
    // has one too. It reports FNT_RASTER_FAILED where the driver returns 2.
    const FntPointEntry wide[] = {{0, 0, 1, 0}, {40000, 0, 1, 0}, {40000, 8, 1, 0}};
    for (const FntPointEntry& p : wide)
        FNT_PointListAppend(list, &p);
    FntRasterResult result{};
    // The box is what gets refused, so it has to state the same 40000 x 8 extent as the points.
    result.box[2] = 40000;
    result.box[3] = 8;
    FntRasterJob* job = FNT_RasterJobCreate(driver_->alloc, FNT_JOB_BITMAP, 600, 600);
    ASSERT_EQ(FNT_RasterJobConfigure(job, 0x1156, driver_->rasterizer, nullptr), 0);
    EXPECT_EQ(FNT_RasterJobRun(job, &result, list), FNT_RASTER_FAILED);
    EXPECT_EQ(result.output, nullptr);
    FNT_RasterJobDestroy(job);
    FNT_PointListDestroy(list);
}

TEST_F(OutlineDriverTest, SmallGlyphFarFromTheOriginIsDrawnWhereItIs)
{
    OutlineBuilder outline;
    // The coordinates are far beyond 32767 but the box is only 10 x 10: the limit concerns the
    // size, as the grid counts from its own origin.
    outline.rect(100000, -70000, 100010, -69990);
    int32_t status = -1;
    GlyphImage image = rasterize(driver_, outline, FNT_MODE_GLYPH_SPANS, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(image.inked(), 100);
    EXPECT_NE(image.at(100000, -70000), 0);
    // The far corner of the square: its right and upper edges are exclusive, so x ends at 100009
    // and y at -69991.
    EXPECT_NE(image.at(100009, -69991), 0);
}

TEST_F(OutlineDriverTest, CodesAskingForMissingPointsAreRefused)
{
    OutlineBuilder outline;
    outline.move(0, 0).line(10, 0).line(10, 10);
    FntOutlinePath path = outline.path();
    // The codes still ask for three points. The run has to notice this before reading past the two
    // it was promised.
    path.pointCount = 2; // the last line's point is missing
    FntRasterResult result{};
    EXPECT_EQ(FNT_OutlineDriver_Run(driver_, &result, FNT_MODE_GLYPH_SPANS, &path, 0, 12.0f, 0, false), 2);
    EXPECT_EQ(result.output, nullptr);
}

TEST_F(OutlineDriverTest, JobCallsReportTheirOwnFailures)
{
    // 5 is not a job type the rasteriser knows, and creation answers with null rather than a job
    // that fails later.
    EXPECT_EQ(FNT_RasterJobCreate(driver_->alloc, 5, 600, 600), nullptr);
    FntRasterJob* job = FNT_RasterJobCreate(driver_->alloc, FNT_JOB_SPANS, 600, 600);
    ASSERT_NE(job, nullptr);
    // A failed configuration does not spoil the job: the next call configures the same one
    // successfully.
    EXPECT_EQ(FNT_RasterJobConfigure(job, 0x3156, nullptr, nullptr), FNT_RASTER_NO_HANDLE);
    ASSERT_EQ(FNT_RasterJobConfigure(job, 0x3156, driver_->rasterizer, nullptr), 0);
    FntRasterResult result{};
    // A null list is an error with a status of its own, which the job also keeps. A list that
    // merely has no points is accepted further down.
    EXPECT_EQ(FNT_RasterJobRun(job, &result, nullptr), FNT_RASTER_NO_POINTS);
    EXPECT_EQ(job->status, FNT_RASTER_NO_POINTS);
    FNT_RasterJobDestroy(job);

    // A job without a builder renders nothing and succeeds.
    FntRasterJob* bare = FNT_RasterJobCreate(driver_->alloc, FNT_JOB_NONE, 600, 600);
    FntPointList* list = FNT_PointListCreate(driver_->alloc, 1);
    ASSERT_EQ(FNT_RasterJobConfigure(bare, 0x3156, driver_->rasterizer, nullptr), 0);
    EXPECT_EQ(FNT_RasterJobRun(bare, &result, list), 0);
    EXPECT_EQ(result.output, nullptr);
    FNT_PointListDestroy(list);
    FNT_RasterJobDestroy(bare);

    // A negative pen would thin the glyph, which is not built: the run refuses it.
    OutlineBuilder outline;
    outline.rect(0, 0, 10, 10);
    int32_t status = -1;
    GlyphImage image = rasterize(driver_, outline, FNT_MODE_GLYPH_SPANS, &status, 13, 12.0f, -4, true);
    // The refusal does not show in the status, which is 0 as for a drawn glyph. A caller has to
    // look for the missing output to tell the two apart.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(image.inked(), 0);
    EXPECT_TRUE(image.pixels.empty());
}

} // namespace
