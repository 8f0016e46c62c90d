// The shapes through the HB calls and the real chain, painted back from the display list by
// the test reader: every drawing call draws under its draw class, a filled circle holds to
// its disc, curves added to the path stroke along the curve, the rectangle set that no export
// reaches draws when called directly, glyph bitmaps land where the ctm puts them, a large
// image goes to the image spool file, and only images in memory are offered for enhancement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "IMG_Imager.h"
#include "ImagerFixture.h"
#include "SpyLog.h"
#include "support/ScratchDir.h"

namespace {

using Strings = std::vector<std::string>;

// The glyph record of DrawFont: an 18-byte header, then the rows.
std::vector<uint8_t> glyphRecord(float dx, float dy, uint16_t width, uint16_t height, uint8_t rowBytes,
                                 std::initializer_list<uint8_t> bits)
{
    std::vector<uint8_t> record(18 + bits.size());
    std::memcpy(&record[4], &dx, 4);
    std::memcpy(&record[8], &dy, 4);
    std::memcpy(&record[12], &height, 2);
    std::memcpy(&record[14], &width, 2);
    record[16] = rowBytes;
    std::copy(bits.begin(), bits.end(), record.begin() + 18);
    return record;
}

// The images the page hands the interface, and where their pixels went.
struct ImageWatch {
    static inline IMG_PageManagerInterface* pmi = nullptr;
    static inline int32_t (*original)(IMG_PageManagerInterface*, IMG_ImageRequest*, uint8_t, uint8_t) = nullptr;
    static inline std::vector<IMG_ImageRequest> seen;
    static int32_t startImage(IMG_PageManagerInterface* p, IMG_ImageRequest* image, uint8_t x, uint8_t y)
    {
        const int32_t result = original(p, image, x, y);
        seen.push_back(*image);
        return result;
    }
    explicit ImageWatch(IMG_PageManagerInterface* target)
    {
        pmi = target;
        original = target->startImage;
        target->startImage = startImage;
        seen.clear();
    }
    ~ImageWatch() { pmi->startImage = original; }
};

class ShapePageTest : public imgtest::ImagerTest {
public:
    void SetUp() override
    {
        ImagerTest::SetUp();
        ASSERT_EQ(startPage(), 0);
    }
    // The draw classes of the records that start on rows y0..y1, in row and list order.
    Strings classesAt(int32_t y0, int32_t y1 = -1)
    {
        PmPageRecord* page = nullptr;
        EXPECT_EQ(PM_GetPageDisplayList(job_->context.pageManager, &page), 0);
        Strings classes;
        for (int32_t y = y0; page != nullptr && y <= (y1 < 0 ? y0 : y1); ++y)
            for (const PmDlObject* o : DlReader_Row(*page, y))
                classes.push_back(std::to_string(o->word & PM_OBJECT_CLASS_MASK));
        return classes;
    }
    static int32_t paintedIn(const DlCanvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        int32_t n = 0;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                n += canvas.painted(x, y) ? 1 : 0;
        return n;
    }
    int32_t drawRgbImage(float x, float y, float a, float d, uint16_t width, uint16_t height,
                         const std::vector<uint8_t>& pixels, const char* file, uint16_t colorSpace = 4)
    {
        return HB_DrawImage(handle_, x, y, a, 0, 0, d, 0, 0, width, height, 0, 0, 0, 1, colorSpace, 0, 0, 0, nullptr,
                            1, 8, 1, static_cast<uint32_t>(pixels.size()), nullptr,
                            file != nullptr ? nullptr : pixels.data(), file);
    }
};

}  // namespace

TEST_F(ShapePageTest, EveryDrawingCallDrawsUnderItsDrawClass)
{
    ASSERT_EQ(HB_SetDrawMode(handle_, 3), 0);  // fill and stroke
    const HB_ShortPoint triangle[4] = {{10, 10}, {60, 10}, {35, 50}, {10, 10}};  // three segments
    const HB_ShortPoint runs[2] = {{100, 20}, {100, 30}};
    const uint16_t lengths[2] = {40, 40};
    const HB_FloatPoint curve[3] = {{220, 10}, {260, 60}, {290, 10}};
    const uint8_t mask[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<uint8_t> pixels(4 * 4 * 3, 0x40);
    const std::vector<uint8_t> glyph = glyphRecord(0, 0, 8, 2, 1, {0xFF, 0xFF});
    const HB_IntPoint glyphAt{900, 700};
    struct Case {
        const char* what;
        std::function<int32_t()> draw;
        int32_t x0, y0, x1, y1;
        const char* drawClass;
    };
    const Case cases[] = {
        {"line", [&] { return HB_DrawLine(handle_, 3, triangle); }, 10, 10, 60, 50, "0"},
        {"scanline set",
         [&] {
             (void)HB_SetDrawMode(handle_, 2);  // a scanline set cannot be stroked
             const int32_t result = HB_DrawScanline(handle_, 2, runs, lengths);
             (void)HB_SetDrawMode(handle_, 3);
             return result;
         },
         100, 20, 139, 30, "0"},
        {"ellipse arc", [&] { return HB_DrawEllipseArc(handle_, 350, 40, 30, 20, 0, 180); }, 320, 20, 380, 60, "0"},
        {"ellipse chord", [&] { return HB_DrawEllipseChord(handle_, 450, 40, 30, 20, 0, 180); }, 420, 20, 480, 60,
         "0"},
        {"ellipse pie", [&] { return HB_DrawEllipsePie(handle_, 550, 40, 30, 20, 0, 90); }, 520, 20, 580, 60, "0"},
        {"circle arc", [&] { return HB_DrawCircleArc(handle_, 650, 40, 20, 0, 270); }, 630, 20, 670, 60, "0"},
        {"circle pie", [&] { return HB_DrawCirclePie(handle_, 750, 40, 20, 0, 360); }, 730, 20, 770, 60, "0"},
        {"bezier", [&] { return HB_DrawBezier(handle_, 1, 200, 10, curve); }, 200, 10, 290, 60, "0"},
        {"round rectangle", [&] { return HB_DrawRoundRectangle(handle_, 10, 200, 90, 260, 10, 5); }, 10, 200, 90,
         260, "0"},
        {"image mask",
         [&] { return HB_DrawImageMask(handle_, 200, 200, 0.25f, 0, 0, 0.25f, 0, 0, 8, 8, 0, 8, mask); }, 200, 200,
         231, 231, "2"},
        {"image", [&] { return drawRgbImage(300, 200, 0.25f, 0.25f, 4, 4, pixels, nullptr); }, 300, 200, 315, 215,
         "2"},
        {"glyph bitmap", [&] { return HB_DrawFont(handle_, &glyphAt, glyph.data(), 0); }, 900, 700, 907, 701, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.draw(), 0);
    }
    const DlCanvas canvas = paint();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GT(paintedIn(canvas, c.x0, c.y0, c.x1, c.y1), 0);
        const Strings classes = classesAt(c.y0, c.y1);
        EXPECT_NE(std::find(classes.begin(), classes.end(), c.drawClass), classes.end());
    }
    // Both raster objects start on row 200, beside the round rectangle's fill and stroke.
    const Strings row200 = classesAt(200);
    EXPECT_EQ(std::count(row200.begin(), row200.end(), "2"), 2);
}

TEST_F(ShapePageTest, AFilledCircleOfRadius100LiesWithinAPixelOfItsDisc)
{
    ASSERT_EQ(HB_SetDrawMode(handle_, 2), 0);  // fill
    ASSERT_EQ(HB_DrawCirclePie(handle_, 400, 400, 100, 0, 360), 0);
    const DlCanvas canvas = paint();
    int32_t inside = 0, missed = 0, spilled = 0;
    for (int32_t y = 280; y < 520; ++y) {
        for (int32_t x = 280; x < 520; ++x) {
            const double d = std::hypot(x + 0.5 - 400, y + 0.5 - 400) - 100;
            if (d <= -1) {
                ++inside;
                missed += canvas.painted(x, y) ? 0 : 1;
            } else if (d > 1 && canvas.painted(x, y)) {
                ++spilled;
            }
        }
    }
    EXPECT_GT(inside, 30000);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(spilled, 0);
    EXPECT_EQ(paintedIn(canvas, 0, 0, 999, 279) + paintedIn(canvas, 0, 520, 999, 799), 0);
}

TEST_F(ShapePageTest, CurvesAddedToThePathAreStrokedAlongTheCurve)
{
    ASSERT_EQ(HB_SetLineWidth(handle_, 5), 0);
    ASSERT_EQ(HB_SetLineJoin(handle_, 2), 0);
    ASSERT_EQ(HB_SetLineCap(handle_, 2), 0);
    ASSERT_EQ(HB_InitPath(handle_), 0);
    ASSERT_EQ(HB_MovePoint(handle_, 100, 400), 0);
    const HB_FloatPoint controls[6] = {{100, 100}, {400, 100}, {400, 400}, {400, 700}, {700, 700}, {700, 400}};
    ASSERT_EQ(HB_AddBezierPath(handle_, 2, controls), 0);
    ASSERT_EQ(HB_DrawPath(handle_, 0), 0);
    const DlCanvas canvas = paint();
    std::vector<std::pair<double, double>> curve;
    const double p[2][4][2] = {{{100, 400}, {100, 100}, {400, 100}, {400, 400}},
                               {{400, 400}, {400, 700}, {700, 700}, {700, 400}}};
    for (const auto& b : p) {
        for (int i = 0; i <= 400; ++i) {
            const double t = i / 400.0, s = 1 - t;
            curve.emplace_back(s * s * s * b[0][0] + 3 * s * s * t * b[1][0] + 3 * s * t * t * b[2][0] + t * t * t * b[3][0],
                               s * s * s * b[0][1] + 3 * s * s * t * b[1][1] + 3 * s * t * t * b[2][1] + t * t * t * b[3][1]);
        }
    }
    auto distance = [&](double x, double y) {
        double best = 1e300;
        for (const auto& [cx, cy] : curve)
            best = std::min(best, std::hypot(x - cx, y - cy));
        return best;
    };
    int32_t painted = 0, far = 0;
    for (int32_t y = 150; y < 700; y += 3) {
        for (int32_t x = 90; x < 710; ++x) {
            if (!canvas.painted(x, y))
                continue;
            ++painted;
            far += distance(x + 0.5, y + 0.5) > 2.5 + 1.5 ? 1 : 0;
        }
    }
    EXPECT_GT(painted, 300);
    EXPECT_EQ(far, 0);
    // The stroke passes through the curve's points.
    for (const size_t i : {size_t{100}, size_t{200}, size_t{300}, size_t{500}, size_t{700}}) {
        const auto [cx, cy] = curve[i];
        EXPECT_TRUE(canvas.painted(int32_t(cx), int32_t(cy))) << cx << "," << cy;
    }
}

TEST_F(ShapePageTest, ARectangleSetCalledDirectlyDrawsAsGraphics)
{
    // Two rows of two 10-high rectangles from y 100, then one row of one 5 high; each covers
    // the pixels whose centres it holds.
    uint16_t lines[2] = {2, 1};
    uint16_t columns[2] = {2, 1};
    float height[2] = {10, 5};
    float x[5] = {10, 40, 10, 40, 70};
    float width[5] = {20, 10, 20, 10, 5};
    ASSERT_EQ(HB_SetDrawMode(handle_, 2), 0);  // fill
    ASSERT_EQ(IMG_DrawRectangleSet(job_, 5, 2, 100, lines, columns, height, x, width), 0);
    const DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(99), "");
    for (int32_t y : {100, 109, 110, 119})
        EXPECT_EQ(canvas.rowText(y), "10-29 40-49") << y;
    for (int32_t y : {120, 124})
        EXPECT_EQ(canvas.rowText(y), "70-74") << y;
    EXPECT_EQ(canvas.rowText(125), "");
    EXPECT_EQ(classesAt(100), (Strings{"0", "0"}));
}

TEST_F(ShapePageTest, AGlyphBitmapDrawsAtItsPlaceAndNothingUnderARotation)
{
    // Origin (200, 300) moved by the offsets (2, 3): two rows of 8 pixels.
    const std::vector<uint8_t> glyph = glyphRecord(2, 3, 8, 2, 1, {0xF0, 0x0F});
    const HB_IntPoint at{200, 300};
    ASSERT_EQ(HB_DrawFont(handle_, &at, glyph.data(), 0), 0);
    // A glyph wider than 255 bytes a row takes the high part of its row bytes from the width.
    std::vector<uint8_t> wide = glyphRecord(0, 0, 2048 + 8, 1, 1, {});
    wide.resize(wide.size() + 257, 0);
    wide[18 + 256] = 0x80;
    const HB_IntPoint wideAt{0, 500};
    ASSERT_EQ(HB_DrawFont(handle_, &wideAt, wide.data(), 0), 0);
    DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(302), "");
    EXPECT_EQ(canvas.rowText(303), "202-205");
    EXPECT_EQ(canvas.rowText(304), "206-209");
    EXPECT_EQ(canvas.rowText(305), "");
    EXPECT_EQ(canvas.rowText(500), "");  // byte 256 lies past the page's 1000 pixels
    EXPECT_EQ(classesAt(303), (Strings{"1"}));

    TearDown();
    SetUp();
    const float c = std::sqrt(0.5f);
    ASSERT_EQ(IMG_SetMatrix(job_, c, c, -c, c, 500, 100), 0);
    EXPECT_EQ(HB_DrawFont(handle_, &at, glyph.data(), 0), 0);
    canvas = paint();
    EXPECT_EQ(paintedIn(canvas, 0, 0, 999, 799), 0);
}

TEST_F(ShapePageTest, ALargeImageGoesToTheImageSpoolFileRowByRow)
{
    // 100 x 100 RGB pixels are 30,000 bytes, more than an image kept in memory may have.
    std::vector<uint8_t> pixels(100 * 100 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 + i / 300);
    ImageWatch watch(pmi());
    ASSERT_EQ(drawRgbImage(50, 60, 1, 1, 100, 100, pixels, nullptr), 0);
    ASSERT_EQ(watch.seen.size(), 1u);
    const IMG_ImageRequest& stored = watch.seen[0];
    EXPECT_EQ(stored.inMemory, 0);
    ASSERT_NE(stored.spoolFile, nullptr);
    EXPECT_EQ(stored.kind, 0);
    EXPECT_EQ(stored.sourceWidth, 100);
    EXPECT_EQ(stored.destinationWidth, 100);
    // Placed one to one, the rows are the image's own.
    ASSERT_EQ(std::fflush(stored.spoolFile), 0);
    ASSERT_EQ(std::fseek(stored.spoolFile, 0, SEEK_END), 0);
    const long end = std::ftell(stored.spoolFile);
    ASSERT_GE(end, 30000);
    std::vector<uint8_t> back(30000);
    ASSERT_EQ(std::fseek(stored.spoolFile, end - 30000, SEEK_SET), 0);
    ASSERT_EQ(std::fread(back.data(), 1, back.size(), stored.spoolFile), back.size());
    EXPECT_EQ(back, pixels);
    const DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(60), "50-149");
    EXPECT_EQ(canvas.rowText(159), "50-149");
    EXPECT_EQ(canvas.rowText(160), "");
}

TEST_F(ShapePageTest, OnlyImagesInMemoryAreOfferedForEnhancementAndFileImagesAreDrawnFromTheirFile)
{
    // 4 x 4 RGB pixels drawn 5 times larger with smoothEnlarge: the enhancement's conditions.
    job_->smoothEnlarge = 1;
    std::vector<uint8_t> pixels(4 * 4 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(10 * i);
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string file = dir.path("image.rgb");
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(pixels.data(), 1, pixels.size(), out), pixels.size());
    ASSERT_EQ(std::fclose(out), 0);

    ImageWatch watch(pmi());
    EXPECT_EQ(drawRgbImage(100, 100, 0.2f, 0.2f, 4, 4, pixels, file.c_str()), 0);
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(watch.seen[0].sourceWidth, 4);
    ASSERT_EQ(watch.seen[0].inMemory, 1);
    ASSERT_NE(watch.seen[0].buffer, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(watch.seen[0].buffer, watch.seen[0].buffer + pixels.size()), pixels);
    // The same pixels in memory are doubled; four levels a channel are replicated.
    EXPECT_EQ(drawRgbImage(200, 100, 0.2f, 0.2f, 4, 4, pixels, nullptr), 0);
    ASSERT_EQ(watch.seen.size(), 2u);
    EXPECT_EQ(watch.seen[1].sourceWidth, 8);
    EXPECT_EQ(watch.seen[1].sourceHeight, 8);
    ASSERT_NE(watch.seen[1].buffer, nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(watch.seen[1].buffer[(y * 8 + x) * 3 + c], pixels[((y / 2) * 4 + x / 2) * 3 + c]);
    // Gray samples cannot be read from a file.
    const std::vector<uint8_t> gray(16, 0x80);
    EXPECT_EQ(drawRgbImage(300, 100, 0.2f, 0.2f, 4, 4, gray, file.c_str(), 3), -1);
    const DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(100), "100-119 200-219");
    EXPECT_EQ(canvas.rowText(119), "100-119 200-219");
}

namespace {

// 8-bit gray (colour space 3) or RGB (4) pixels drawn scale times larger; order 1 interleaved,
// 2 one plane after another per row; rows imageSize / height bytes apart.
int32_t drawScaled(HB_Handle handle, float x, float y, float scale, uint16_t width, uint16_t height,
                   uint16_t colorSpace, uint16_t order, const std::vector<uint8_t>& pixels)
{
    return HB_DrawImage(handle, x, y, 1 / scale, 0, 0, 1 / scale, 0, 0, width, height, 0, 0, 0, 1, colorSpace, 0, 0, 0,
                        nullptr, order, 8, 1, static_cast<uint32_t>(pixels.size()), nullptr, pixels.data(), nullptr);
}

// Flat 8 x 8 blocks 5 apart with a checker on two rows of each, and 22 levels in the first row:
// the analysis finds block steps, the smoothing flattens the checker.
std::vector<uint8_t> blockyGray(int w, int h)
{
    std::vector<uint8_t> b(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v = 100 + 5 * (((x / 8) + y / 8) & 1);
            if (y % 8 == 3 || y % 8 == 4)
                v += 9 * ((x + y) & 1);
            if (y == 0)
                v += x / 8;
            b[size_t(y) * w + x] = static_cast<uint8_t>(v);
        }
    return b;
}

}  // namespace

TEST_F(ShapePageTest, SmoothEnlargeDoublesGrayImagesMagnifiedFiveTimesUnlessTheRopIsNotACopy)
{
    const std::vector<uint8_t> gray = blockyGray(176, 24);
    struct Case {
        const char* what;
        uint16_t mode;
        int32_t rop;  // three-operand
        int32_t width, height;
    };
    const Case cases[] = {
        {"mode 2", 2, 0xCC, 352, 48},
        {"mode 0", 0, 0xCC, 176, 24},
        {"mode 2 under ROP 0x66", 2, 0x66, 176, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(HB_EndPage(handle_, 0), 0);
        ASSERT_EQ(HB_SetRasterSmoothingMode(handle_, c.mode, 0), 0);
        ASSERT_EQ(startPage(), 0);
        ASSERT_EQ(HB_SetRopMode(handle_, 2, c.rop), 0);
        ImageWatch watch(pmi());
        EXPECT_EQ(drawScaled(handle_, 10, 10, 5, 176, 24, 3, 1, gray), 0);
        const DlCanvas canvas = paint();  // what the raster-operation filter holds reaches the page
        ASSERT_EQ(watch.seen.size(), 1u);
        EXPECT_EQ(watch.seen[0].sourceWidth, c.width);
        EXPECT_EQ(watch.seen[0].sourceHeight, c.height);
        EXPECT_EQ(watch.seen[0].destinationWidth, 880);
        EXPECT_EQ(watch.seen[0].kind, PM_IMAGE_INDEXED8);
        EXPECT_EQ(canvas.rowText(10), "10-889");
        EXPECT_EQ(canvas.rowText(129), "10-889");
    }
}

TEST_F(ShapePageTest, EnhancementLeavesTheCallersPixelsAloneAndReadsPaddedAndPlanarRowsAsPacked)
{
    job_->smoothEnlarge = 1;
    const int w = 176, h = 24;
    // Gray: the caller's bytes survive the smoothing; four bytes of padding change nothing.
    const std::vector<uint8_t> gray = blockyGray(w, h);
    std::vector<uint8_t> padded(size_t(w + 4) * h, 0xAB);
    for (int y = 0; y < h; ++y)
        std::copy_n(gray.begin() + y * w, w, padded.begin() + y * (w + 4));
    const std::vector<uint8_t> grayBefore = gray, paddedBefore = padded;
    // RGB: the same picture interleaved, padded, and as three planes a row.
    std::vector<uint8_t> rgb(size_t(w) * h * 3), rgbPadded(size_t(w * 3 + 6) * h, 0), planar(rgb.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const uint8_t v = static_cast<uint8_t>(gray[size_t(y) * w + x] + 40 * c);
                rgb[(size_t(y) * w + x) * 3 + c] = v;
                rgbPadded[size_t(y) * (w * 3 + 6) + size_t(x) * 3 + c] = v;
                planar[size_t(y) * w * 3 + size_t(c) * w + x] = v;
            }
    const std::vector<uint8_t> planarBefore = planar;

    // The doubled pixels of the image just stored, from memory or from the spool file's end.
    ImageWatch watch(pmi());
    auto storedLast = [&](size_t bytes) {
        const IMG_ImageRequest& r = watch.seen.back();
        EXPECT_EQ(r.sourceWidth, 2 * w);
        std::vector<uint8_t> out(bytes);
        if (r.inMemory != 0) {
            const size_t palette = r.kind == PM_IMAGE_INDEXED8 ? 768 : 0;
            std::copy_n(r.buffer + palette, bytes, out.begin());
        } else {
            EXPECT_EQ(std::fflush(r.spoolFile), 0);
            EXPECT_EQ(std::fseek(r.spoolFile, -long(bytes), SEEK_END), 0);
            EXPECT_EQ(std::fread(out.data(), 1, bytes, r.spoolFile), bytes);
        }
        return out;
    };
    const size_t grayBytes = size_t(4) * w * h, rgbBytes = 3 * grayBytes;
    ASSERT_EQ(drawScaled(handle_, 10, 10, 5, w, h, 3, 1, gray), 0);
    const std::vector<uint8_t> packedGray = storedLast(grayBytes);
    ASSERT_EQ(drawScaled(handle_, 10, 200, 5, w, h, 3, 1, padded), 0);
    EXPECT_EQ(storedLast(grayBytes), packedGray);
    ASSERT_EQ(drawScaled(handle_, 10, 400, 5, w, h, 4, 1, rgb), 0);
    const std::vector<uint8_t> packedRgb = storedLast(rgbBytes);
    ASSERT_EQ(drawScaled(handle_, 10, 550, 5, w, h, 4, 1, rgbPadded), 0);
    EXPECT_EQ(storedLast(rgbBytes), packedRgb);
    ASSERT_EQ(drawScaled(handle_, 10, 700, 5, w, h, 4, 2, planar), 0);
    EXPECT_EQ(storedLast(rgbBytes), packedRgb);
    EXPECT_EQ(watch.seen.size(), 5u);
    EXPECT_EQ(gray, grayBefore);
    EXPECT_EQ(padded, paddedBefore);
    EXPECT_EQ(planar, planarBefore);
}

TEST_F(ShapePageTest, AnImageTheEnhancementHasNoRoomForIsStoredTheOrdinaryWay)
{
    // 600 x 400 RGB four times larger: the doubled image alone (2.9 MB) does not fit the 3 MiB
    // list heap, so the enhancement declines and the image is stored at its own size.
    job_->smoothEnlarge = 1;
    std::vector<uint8_t> rgb(size_t(600) * 400 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 13 / 7);
    ImageWatch watch(pmi());
    EXPECT_EQ(drawScaled(handle_, 0, 0, 4, 600, 400, 4, 1, rgb), 0);
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(watch.seen[0].sourceWidth, 600);
    EXPECT_EQ(watch.seen[0].sourceHeight, 400);
    const DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(0), "0-999");
    EXPECT_EQ(canvas.rowText(799), "0-999");
}
