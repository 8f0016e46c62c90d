// Pattern brushes through the HB calls and the real chain: the realised cell reaches the
// display list as the pattern of the objects drawn with it, and a brush serving both roles
// is destroyed once.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "IMG_Page.h"
#include "IMG_PatternBrush.h"
#include "ImagerFixture.h"
#include "Library/Decomposer/PageManager/DlReader.h"
#include "PageManager/PM_DisplayList.h"
#include "WinTypes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Starts a page before each test, so that a current page exists when the tests look at its
// brushes.
class PatternPageTest : public imgtest::ImagerTest {
public:
    void SetUp() override
    {
        ImagerTest::SetUp();
        ASSERT_EQ(startPage(), 0);
    }
    IMG_Page* page() const { return processor()->page; }
};

int32_t g_destroys;
int32_t (*g_destroy)(IMG_Brush*);

// Put in place of a brush's destroy to count the calls. It forwards to the saved function, so the
// brush is still freed; g_destroy must therefore be set before the pointer is swapped.
int32_t countedDestroy(IMG_Brush* brush)
{
    ++g_destroys;
    return g_destroy(brush);
}

}  // namespace

TEST_F(PatternPageTest, AHatchedRectangleCarriesTheRealisedCellIntoTheDisplayList)
{
    const HB_IntPoint start{0, 0};
    const uint8_t red[3] = {0xFF, 0, 0}, blue[3] = {0, 0, 0xFF};
    // Fill (2), RGB colours, polarity TRUE, opaque (2), hatch 2: the horizontal line.
    ASSERT_EQ(HB_SetHatchPattern(handle_, &start, 2, 4, 4, TRUE, red, blue, 2, 2), 0);
    ASSERT_EQ(HB_SetDrawMode(handle_, 2), 0);
    // The right edge is exclusive: a rectangle from x = 10 to 40 paints pixels 10 to 39, as the
    // row text below expects.
    ASSERT_EQ(HB_DrawRectangle(handle_, 10, 10, 40, 30, 1), 0);

    const auto* brush = reinterpret_cast<const IMG_HatchBrush*>(page()->currentFillBrush);
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->head.kind, IMG_BRUSH_HATCH);
    const DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(20), "10-39");
    // The pixel at (20, 20) lies inside the rectangle, so its source in the display list is the
    // pattern raster.
    const auto* raster = reinterpret_cast<const PmPatternRaster*>(canvas.sourceAt(20, 20));
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->head.rasterKind, PM_RASTER_PATTERN);
    ASSERT_EQ(raster->head.width, brush->width);
    ASSERT_EQ(raster->head.height, brush->height);
    // At equal pattern and output resolution the cell is 8 x 8 device pixels.
    ASSERT_EQ(brush->width, 8);
    Bytes want(64, 0xFF);
    // Row 3 of the cell is the line: bytes 3 * 8 = 24 up to 32 are 0x00 and the rest are gaps at
    // 0xFF.
    std::fill(want.begin() + 24, want.begin() + 32, 0x00);
    EXPECT_EQ(Bytes(brush->raster, brush->raster + 64), want);
    // Comparing both rasters with the same bytes shows that the cell reached the display list
    // unchanged.
    EXPECT_EQ(Bytes(raster->pixels, raster->pixels + 64), want);
    EXPECT_EQ(Bytes(raster->foreground, raster->foreground + 3), (Bytes{0xFF, 0, 0}));
    EXPECT_EQ(Bytes(raster->background, raster->background + 3), (Bytes{0, 0, 0xFF}));
}

// Both roles hold the same pointer, so the page may destroy the brush only when the last role lets
// go of it. Destroying too early would leave the other role dangling, and destroying per role
// would free it twice.
TEST_F(PatternPageTest, APatternBrushForBothRolesIsDestroyedOnceWhenReplaced)
{
    IMG_HatchPattern hatch{};
    hatch.hatchIndex = 5;
    ASSERT_EQ(IMG_Page_SetHatchPattern(page(), IMG_METHOD_BOTH, &hatch), 0);
    IMG_Brush* brush = page()->currentFillBrush;
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(page()->currentStrokeBrush, brush);
    g_destroys = 0;
    g_destroy = brush->destroy;
    brush->destroy = countedDestroy;
    // Replacing only the fill keeps the brush for the stroke.
    const uint8_t blue[3] = {0, 0, 0xFF};
    // The second argument selects the role: 2 is the fill, 1 the stroke and 3 both.
    ASSERT_EQ(HB_SetSolidColor(handle_, 2, 4, blue), 0);
    EXPECT_EQ(g_destroys, 0);
    EXPECT_EQ(page()->currentStrokeBrush, brush);
    ASSERT_EQ(HB_SetSolidColor(handle_, 1, 4, blue), 0);
    EXPECT_EQ(g_destroys, 1);

    // Both roles at once.
    ASSERT_EQ(IMG_Page_SetHatchPattern(page(), IMG_METHOD_BOTH, &hatch), 0);
    brush = page()->currentFillBrush;
    g_destroys = 0;
    g_destroy = brush->destroy;
    // This is a new brush with its own destroy pointer, so the counter has to be installed again.
    brush->destroy = countedDestroy;
    // One call now releases both roles. Destroying the old brush once for each role would count 2.
    ASSERT_EQ(HB_SetSolidColor(handle_, 3, 4, blue), 0);
    EXPECT_EQ(g_destroys, 1);
}

TEST_F(PatternPageTest, MaskAndRasterPatternsThroughTheHostCallsInstallRealisedBrushes)
{
    const HB_IntPoint start{3, 2};
    const uint8_t black[3] = {0, 0, 0}, white[3] = {0xFF, 0xFF, 0xFF};
    const uint8_t mask[2] = {0xF0, 0x0F};
    // Eight pixels a row fit one byte, so the two mask bytes are the two rows.
    ASSERT_EQ(HB_SetMaskPattern(handle_, &start, 2, 4, 4, TRUE, black, white, 1, 8, 2, mask), 0);
    const auto* m = reinterpret_cast<const IMG_MaskBrush*>(page()->currentFillBrush);
    ASSERT_EQ(m->head.kind, IMG_BRUSH_MASK);
    EXPECT_EQ(m->width, 8);
    EXPECT_EQ(m->height, 2);
    // An owned raster shows that the host call has already realised the brush; the caller's mask
    // array is not what it points at.
    EXPECT_EQ(m->owned, 1);

    const uint8_t gray[4] = {0x00, 0x40, 0x80, 0xFF};
    // Role 1 installs this brush for the stroke, which leaves the mask brush in the fill.
    ASSERT_EQ(HB_SetRasterPattern(handle_, &start, 1, 3, 8, 2, 2, 1, sizeof gray, gray), 0);
    const auto* r = reinterpret_cast<const IMG_RasterBrush*>(page()->currentStrokeBrush);
    ASSERT_EQ(r->head.kind, IMG_BRUSH_RASTER);
    // Each gray byte is complemented into three channels and a zero fourth byte: 0x40 becomes
    // 0xBF, 0xBF, 0xBF, 0. Four pixels make 16 bytes.
    EXPECT_EQ(Bytes(r->raster, r->raster + 16),
              (Bytes{0xFF, 0xFF, 0xFF, 0, 0xBF, 0xBF, 0xBF, 0, 0x7F, 0x7F, 0x7F, 0, 0, 0, 0, 0}));
    // A raster smaller than its rows is refused.
    EXPECT_EQ(HB_SetRasterPattern(handle_, &start, 1, 4, 8, 2, 2, 1, sizeof gray, gray), -1);
}
