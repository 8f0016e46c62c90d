// The page through the HB calls and the real chain: paths and rectangles filled into the
// display list, object brackets, brushes and their matrix, clips, and the page's failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "IMG_Brush.h"
#include "IMG_Imager.h"
#include "IMG_Page.h"
#include "IMG_Path.h"
#include "IMG_PathFill.h"
#include "IMG_PathStorage.h"
#include "IMG_SolidBrush.h"
#include "ImagerFixture.h"
#include "ImgBandOracle.h"
#include "ImgFillDoubles.h"
#include "ImgHeapUnits.h"
#include "ImgPmiSpy.h"
#include "ImgStorageText.h"
#include "Library/Decomposer/PageManager/DlReader.h"
#include "Library/Decomposer/PageManager/PmTestHeap.h"
#include "PageManager/PM_Generator.h"
#include "PageManager/PM_PageManager.h"
#include "WinTypes.h"

using imgtest::Reports;
using imgtest::withoutLine;

namespace {

using Strings = std::vector<std::string>;

constexpr char kPageUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\src\\IMG_Page";

std::string failedText(const std::string& expression)
{
    return expression + " failed\n file = " + kPageUnit + "\n";
}

// The rows of a canvas that have painted pixels, as "row: pixels".
Strings paintedRows(const DlCanvas& canvas)
{
    Strings rows;
    for (int32_t y = 0; y < canvas.height; ++y) {
        std::string text = canvas.rowText(y);
        if (!text.empty())
            rows.push_back(std::to_string(y) + ": " + text);
    }
    return rows;
}

// One closed polygon filled straight into a generator of its own, as the geometry's own
// tests fill it.
DlCanvas oracle(std::initializer_list<IMG_Point> points, const IMG_Matrix& ctm, int32_t width, int32_t height)
{
    DlCanvas canvas;
    PmTestHeap heap;
    PM_Generator* generator = PM_CreateGenerator(heap.memory(), PmTestHeap::renderer(), nullptr, width, height, 0);
    EXPECT_NE(generator, nullptr);
    if (generator == nullptr)
        return canvas;
    int32_t colourKind = 2;
    EXPECT_EQ(PM_Generator_StartPage(generator, width, height, 0, &colourKind), 0);
    IMG_JobContext context{};
    context.memoryManager = heap.memory();
    IMG_PathStorage* storage = IMG_PathStorage_Create(&context);
    EXPECT_EQ(IMG_PathStorage_StartSubpath(storage, points.begin(), static_cast<int32_t>(points.size())), 0);
    EXPECT_EQ(IMG_PathStorage_CloseSubpath(storage), 0);
    IMG_GraphicsContext gc;
    IMG_GraphicsContext_Init(&gc);
    gc.ctm = ctm;
    FillToGenerator fill(generator);
    EXPECT_EQ(PM_Generator_SetAttribute(generator, 0, 0, nullptr, PM_ROP_COPY), 0);
    EXPECT_EQ(IMG_Path_FillStorage(1, storage, &context, &fill.pmi, &gc), 0);
    EXPECT_EQ(PM_Generator_EndDrawing(generator), 0);
    PmPageRecord* page = nullptr;
    EXPECT_EQ(PM_Generator_GetDisplayList(generator, &page), 0);
    EXPECT_EQ(DlReader_Paint(*page, canvas), "");
    (void)IMG_PathStorage_Destroy(storage);
    (void)PM_DestroyGenerator(generator);
    return canvas;
}

class PageTest : public imgtest::ImagerTest {
public:
    void SetUp() override
    {
        ImagerTest::SetUp();
        ASSERT_EQ(startPage(), 0);
    }
    IMG_Page* page() const { return processor()->page; }
    IMG_GraphicsContext& gc() const { return page()->graphicsContext; }
    void fillMode() { ASSERT_EQ(HB_SetDrawMode(handle_, 2), 0); }
    // The page's display list as the Renderer would receive it; nothing is drawn after this.
    DlCanvas paint()
    {
        DlCanvas canvas;
        PmPageRecord* record = nullptr;
        EXPECT_EQ(PM_GetPageDisplayList(job_->context.pageManager, &record), 0);
        if (record != nullptr) {
            EXPECT_EQ(DlReader_Paint(*record, canvas), "");
        }
        return canvas;
    }
};

uint32_t colourAt(const DlCanvas& canvas, int32_t x, int32_t y)
{
    return static_cast<uint32_t>(canvas.sourceAt(x, y) & 0xFFFFFF);
}

}  // namespace

TEST_F(PageTest, ATrianglePathFilledThroughTheHostCallsPaintsAsTheFillOracle)
{
    struct Case {
        const char* what;
        IMG_Matrix ctm;
    };
    const Case cases[] = {
        {"identity", {1, 0, 0, 1, 0, 0}},
        {"scaled and moved", {1.5f, 0, 0, 2, 40.25f, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        fillMode();
        const IMG_Matrix& m = c.ctm;
        ASSERT_EQ(IMG_SetMatrix(job_, m.a, m.b, m.c, m.d, m.tx, m.ty), 0);
        ASSERT_EQ(HB_InitPath(handle_), 0);
        ASSERT_EQ(HB_MovePoint(handle_, 100.3f, 50.2f), 0);
        const HB_FloatPoint rest[2] = {{300.7f, 120.5f}, {150.2f, 260.9f}};
        ASSERT_EQ(HB_AddLinePath(handle_, 2, rest), 0);
        ASSERT_EQ(HB_ClosePath(handle_), 0);
        ASSERT_EQ(HB_DrawPath(handle_, 0), 0);
        EXPECT_EQ(page()->currentPath, nullptr);

        const DlCanvas got = paint();
        // The band oracle, pixel by pixel where it is sure, over the device triangle.
        std::vector<IMG_Point> device = {{100.3f, 50.2f}, {300.7f, 120.5f}, {150.2f, 260.9f}};
        ASSERT_EQ(IMG_Matrix_TransformPoints(&c.ctm, 3, device.data(), device.data()), 0);
        EXPECT_GT(imgoracle::check(got, device, IMG_FILL_EVEN_ODD, c.what), 40000);
        // And row for row what the fill itself stores without the page, the chain and the clip.
        const DlCanvas want = oracle({{100.3f, 50.2f}, {300.7f, 120.5f}, {150.2f, 260.9f}}, c.ctm, got.width,
                                     got.height);
        const Strings rows = paintedRows(got);
        EXPECT_GT(rows.size(), 150u);
        EXPECT_EQ(rows, paintedRows(want));
        // A fresh page fills in black.
        EXPECT_EQ(colourAt(got, 200, 130), 0u);
    }
}

TEST_F(PageTest, ARectangleFillsItsRowsAndColumnsByItsInclusiveFlag)
{
    // Identity, plain copy: corners (10, 10) and (20, 30). Inclusive: rows 10..29 over the
    // edges 10.0..20.0, which the pixel-centre rule paints as columns 10-19. Exclusive: the
    // second corner comes in by one pixel: rows 10..28 over 10.0..19.0, columns 10-18.
    struct Case {
        uint16_t flag;
        const char* request;
        const char* firstRow;
        int32_t lastRow;
    };
    const Case cases[] = {
        {1, "rect 10..29 x 10..20 +x+y", "10-19", 29},
        {0, "rect 10..28 x 10..19 +x+y", "10-18", 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        TearDown();
        SetUp();
        fillMode();
        ImgPmiSpy spy(pmi());
        ASSERT_EQ(HB_DrawRectangle(handle_, 10, 10, 20, 30, c.flag), 0);
        EXPECT_EQ(spy.calls, (Strings{"start 1", c.request, "end"}));
        const DlCanvas canvas = paint();
        EXPECT_EQ(canvas.rowText(9), "");
        EXPECT_EQ(canvas.rowText(10), c.firstRow);
        EXPECT_EQ(canvas.rowText(c.lastRow), c.firstRow);
        EXPECT_EQ(canvas.rowText(c.lastRow + 1), "");
    }
}

TEST_F(PageTest, ARotatedRectangleIsOneObjectOfDrawClassZero)
{
    fillMode();
    const double turn = 3.14159265358979323846 / 6;
    const float cs = static_cast<float>(std::cos(turn));
    const float sn = static_cast<float>(std::sin(turn));
    ASSERT_EQ(IMG_SetMatrix(job_, cs, sn, -sn, cs, 300, 100), 0);
    ImgPmiSpy spy(pmi());
    ASSERT_EQ(HB_DrawRectangle(handle_, 0, 0, 200, 100, 1), 0);
    // The inner path fill brackets itself too, but only the outermost bracket reaches the
    // interface: type 1 is draw class 0.
    ASSERT_GE(spy.calls.size(), 3u);
    EXPECT_EQ(spy.calls.front(), "start 1");
    EXPECT_EQ(spy.calls.back(), "end");
    EXPECT_EQ(std::count(spy.calls.begin(), spy.calls.end(), "start 1"), 1);
    EXPECT_EQ(std::count(spy.calls.begin(), spy.calls.end(), "end"), 1);
    EXPECT_EQ(std::count_if(spy.calls.begin(), spy.calls.end(),
                            [](const std::string& s) { return s.rfind("trap", 0) == 0; }),
              static_cast<long>(spy.calls.size() - 2));
    // The corner (0, 0) lands on (300, 100); the rectangle covers the device point of its centre.
    const DlCanvas canvas = paint();
    EXPECT_TRUE(canvas.painted(int32_t(300 + 100 * cs - 50 * sn), int32_t(100 + 100 * sn + 50 * cs)));
    EXPECT_FALSE(canvas.painted(290, 90));
}

TEST_F(PageTest, StrokeAdjustPutsTransformedPointsOnTheQuarterLattice)
{
    ASSERT_EQ(HB_AdjustStroke(handle_, TRUE), 0);
    ASSERT_EQ(HB_MovePoint(handle_, 10.6f, 3.0f), 0);
    const HB_FloatPoint next[1] = {{10.8f, 3.0f}};
    ASSERT_EQ(HB_AddLinePath(handle_, 1, next), 0);
    EXPECT_EQ(ImgStorageRecords(page()->currentPath->storage), (Strings{"0 (10.25,3.25)", "1 (11.25,3.25)"}));
    // The current point stays in user space.
    IMG_Point current{};
    ASSERT_EQ(IMG_Page_GetCurrentPoint(page(), &current), 0);
    EXPECT_EQ(current.x, 10.8f);

    // A rectangle's device corners snap too: (10.6, 3) and (20.6, 8) become (10.25, 3.25)
    // and (20.25, 8.25), so rows 3..7 over 10.25..20.25.
    fillMode();
    ImgPmiSpy spy(pmi());
    ASSERT_EQ(HB_DrawRectangle(handle_, 10.6f, 3, 20.6f, 8, 1), 0);
    EXPECT_EQ(spy.calls, (Strings{"start 1", "rect 3..7 x 10.25..20.25 +x+y", "end"}));
}

TEST_F(PageTest, AddRectanglePathRunsFromTheCurrentPointAndStaysOpen)
{
    ASSERT_EQ(HB_MovePoint(handle_, 10, 20), 0);
    ASSERT_EQ(HB_AddRectanglePath(handle_, 30, 40), 0);
    EXPECT_EQ(ImgStorageRecords(page()->currentPath->storage),
              (Strings{"0 (10,20)", "1 (10,20) (30,20) (30,40) (10,40)"}));
    IMG_Point current{};
    ASSERT_EQ(IMG_Page_GetCurrentPoint(page(), &current), 0);
    EXPECT_EQ(current.x, 10.0f);
    EXPECT_EQ(current.y, 40.0f);
    // Without a current point there is nothing to start from.
    ASSERT_EQ(HB_InitPath(handle_), 0);
    Reports reports;
    EXPECT_EQ(HB_AddRectanglePath(handle_, 30, 40), -1);
    ASSERT_EQ(reports.all().size(), 1u);
    EXPECT_EQ(withoutLine(reports.all()[0]), imgtest::requireText("ret == 0"));
}

TEST_F(PageTest, PaintingWithoutAPathIsNoError)
{
    Reports reports;
    EXPECT_EQ(HB_DrawPath(handle_, 0), 0);
    EXPECT_EQ(reports.all(), (Strings{"IMG_Page_PaintPath: No Current Path\n"}));
    reports.clear();
    EXPECT_EQ(HB_ClipPath(handle_, 1), 0);
    EXPECT_EQ(reports.all(), (Strings{"IMG_Page_ClipPath: No Current Path\n"}));
}

TEST_F(PageTest, AFreshPageStrokesInOnePixelBlackLines)
{
    // The default draw mode strokes, with no line width: the rectangle's edges and the path
    // are one-pixel lines in the black of the page's first brush.
    Reports reports;
    EXPECT_EQ(HB_DrawRectangle(handle_, 10, 10, 20, 30, 1), 0);
    ASSERT_NE(page()->currentStrokeBrush, nullptr);
    EXPECT_EQ(page()->currentStrokeBrush->kind, IMG_BRUSH_SOLID);
    EXPECT_EQ(page()->currentFillBrush, nullptr);
    ASSERT_EQ(HB_MovePoint(handle_, 1, 1), 0);
    const HB_FloatPoint to[1] = {{50, 1}};
    ASSERT_EQ(HB_AddLinePath(handle_, 1, to), 0);
    EXPECT_EQ(HB_DrawPath(handle_, 0), 0);
    EXPECT_EQ(page()->currentPath, nullptr);
    EXPECT_TRUE(reports.all().empty());
    const DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(1), "1-50");
    EXPECT_EQ(canvas.rowText(10), "10-20");
    EXPECT_EQ(canvas.rowText(20), "10 20");
    EXPECT_EQ(canvas.rowText(30), "10-20");
    EXPECT_EQ(colourAt(canvas, 20, 20), 0u);
}

TEST_F(PageTest, FillAndStrokeShareOneBrushThatIsDestroyedOnce)
{
    const uint8_t blue[3] = {0, 0, 0xFF};
    ASSERT_EQ(HB_SetSolidColor(handle_, 3, 4, blue), 0);
    EXPECT_EQ(page()->currentFillBrush, page()->currentStrokeBrush);
    ASSERT_EQ(HB_SetDrawMode(handle_, 3), 0);
    // The fill and the one-pixel stroke of its edges share the blue.
    EXPECT_EQ(HB_DrawRectangle(handle_, 10, 10, 20, 30, 1), 0);
    const DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(20), "10-20");
    EXPECT_EQ(colourAt(canvas, 15, 20), 0xFF0000u);  // blue is the third byte
    EXPECT_EQ(colourAt(canvas, 20, 20), 0xFF0000u);
}

TEST_F(PageTest, PatternIdsRunFromOneAndWrapPastTheLastToOne)
{
    IMG_HatchPattern hatch{};
    // Whether the brush is made or refused (an empty cell cannot be realised), the id is taken.
    EXPECT_EQ(IMG_Page_SetHatchPattern(page(), 0, &hatch), 0);
    EXPECT_EQ(hatch.patternId, 1);
    IMG_MaskPattern mask{};
    EXPECT_EQ(IMG_Page_SetMaskPattern(page(), 0, &mask, reinterpret_cast<const uint8_t*>("x")), -1);
    EXPECT_EQ(mask.patternId, 2);
    page()->patternId = 65534;
    EXPECT_EQ(IMG_Page_SetHatchPattern(page(), 1, &hatch), 0);
    EXPECT_EQ(hatch.patternId, 65535);
    IMG_RasterPattern raster{};
    EXPECT_EQ(IMG_Page_SetRasterPattern(page(), 2, &raster, reinterpret_cast<const uint8_t*>("x")), -1);
    EXPECT_EQ(raster.patternId, 1);
    // A refused draw method takes no id.
    EXPECT_EQ(IMG_Page_SetHatchPattern(page(), 3, &hatch), -1);
    EXPECT_EQ(page()->patternId, 1);
}

TEST_F(PageTest, TheBrushMatrixScalesByResolutionAndFollowsTheCtmByPatternMode)
{
    // Output 600 dpi over patterns of 300: a scale of 2. The ctm (0, -2.5, 3, 0): mode 0
    // ignores it, mode 1 takes its terms (0, -5, 6, 0), mode 2 only their signs.
    ASSERT_EQ(HB_SetPatternResolution(handle_, 300), 0);
    ASSERT_EQ(IMG_SetMatrix(job_, 0, -2.5f, 3, 0, 7, 9), 0);
    struct Case {
        int32_t mode;
        IMG_Matrix expected;
    };
    const Case cases[] = {
        {0, {2, 0, 0, 2, 0, 0}},
        {1, {0, -5, 6, 0, 0, 0}},
        {2, {0, -2, 2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        job_->patternMode = c.mode;
        IMG_Matrix m{};
        ASSERT_EQ(IMG_Page_GetBrushMatrix(page(), &m), 0);
        EXPECT_EQ(std::memcmp(&m, &c.expected, sizeof m), 0)
            << m.a << " " << m.b << " " << m.c << " " << m.d << " " << m.tx << " " << m.ty;
    }
    job_->patternMode = 3;
    IMG_Matrix m{};
    EXPECT_EQ(IMG_Page_GetBrushMatrix(page(), &m), -1);
    // Terms round half away from zero; no pattern resolution means device pixels.
    job_->patternResolution = 0;
    job_->patternMode = 1;
    ASSERT_EQ(IMG_SetMatrix(job_, 1.5f, -0.5f, -2.5f, 0.49f, 0, 0), 0);
    ASSERT_EQ(IMG_Page_GetBrushMatrix(page(), &m), 0);
    EXPECT_EQ(m.a, 2.0f);
    EXPECT_EQ(m.b, -1.0f);
    EXPECT_EQ(m.c, -3.0f);
    EXPECT_EQ(m.d, 0.0f);
}

TEST_F(PageTest, ABrushThatCannotBeRealisedLeavesNoDestroyedBrushInstalled)
{
    // A pattern mode the brush matrix does not know makes every realisation fail. What was
    // replaced is gone; roles left empty fall back to black, a shared brush stays.
    const uint8_t red[3] = {0xFF, 0, 0};
    const uint8_t yellow[3] = {0xFF, 0xFF, 0};
    const uint8_t blue[3] = {0, 0, 0xFF};
    const uint8_t green[3] = {0, 0xFF, 0};
    struct Case {
        const char* what;
        uint16_t firstMethod;    // host draw methods: 1 stroke, 2 fill, 3 both
        const uint8_t* first;
        uint16_t secondMethod;
        const uint8_t* second;
        uint16_t failedMethod;
        uint32_t fillColour;     // as the list stores it: first byte lowest
        bool strokeKept;
    };
    const Case cases[] = {
        {"fill replaced", 2, red, 1, yellow, 2, 0x000000, true},
        {"stroke replaced", 2, red, 1, yellow, 1, 0x0000FF, false},
        {"both replaced", 3, blue, 3, blue, 3, 0x000000, false},
        {"fill of a shared brush", 3, blue, 3, blue, 2, 0xFF0000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_EQ(HB_SetSolidColor(handle_, c.firstMethod, 4, c.first), 0);
        ASSERT_EQ(HB_SetSolidColor(handle_, c.secondMethod, 4, c.second), 0);
        IMG_Brush* stroke = page()->currentStrokeBrush;
        job_->patternMode = 3;
        Reports reports;
        EXPECT_EQ(HB_SetSolidColor(handle_, c.failedMethod, 4, green), -1);
        ASSERT_EQ(reports.all().size(), 2u);
        EXPECT_EQ(withoutLine(reports.all()[0]), failedText("getBrushMatrix(page, &matrix) == 0"));
        EXPECT_EQ(page()->currentStrokeBrush != nullptr && page()->currentStrokeBrush == stroke, c.strokeKept);
        job_->patternMode = 0;
        fillMode();
        ASSERT_EQ(HB_DrawRectangle(handle_, 10, 10, 20, 30, 1), 0);
        const DlCanvas canvas = paint();
        ASSERT_TRUE(canvas.painted(15, 20));
        EXPECT_EQ(colourAt(canvas, 15, 20), c.fillColour);
    }
}

TEST_F(PageTest, AFailedClipBuildEndsTheClipAndRestoresTheContext)
{
    // A path with a point that is no number cannot be filled, so the clip build fails after
    // the interface started it. The clip is ended with what was drawn of it (nothing: the
    // intersection empties the clip), and afterwards clips and drawing work as before.
    ASSERT_EQ(HB_SetFillMode(handle_, 2), 0);
    ASSERT_EQ(HB_InitPath(handle_), 0);
    ASSERT_EQ(HB_MovePoint(handle_, 0, 0), 0);
    const HB_FloatPoint rest[2] = {{100, 0}, {100, 100}};
    ASSERT_EQ(HB_AddLinePath(handle_, 2, rest), 0);
    // The gates refuse a point that is no number: it is put into the stored path behind them.
    IMG_PathStorage* storage = page()->currentPath->storage;
    (void)IMG_PathStorage_Rewind(storage);
    const IMG_Point* points = nullptr;
    ASSERT_NE(IMG_PathStorage_Next(storage, &points), nullptr);
    const_cast<IMG_Point*>(points)[0].x = std::nanf("");
    for (uint16_t mode : {1, 4}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(HB_ClipPath(handle_, mode), -1);
        EXPECT_EQ(pmi()->inclusive, 0);
        EXPECT_EQ(gc().clipDrawing, 0);
        EXPECT_EQ(gc().fillRule, IMG_FILL_NONZERO);
        EXPECT_EQ(gc().ropKind, 0);
        EXPECT_EQ(gc().ropValue, 13);
        EXPECT_NE(page()->currentPath, nullptr);
    }
    ASSERT_EQ(HB_InitPath(handle_), 0);
    const HB_IntPoint corner1{100, 100};
    const HB_IntPoint corner2{199, 149};
    EXPECT_EQ(HB_SetRectangleClip(handle_, 2, &corner1, &corner2), 0);
    fillMode();
    ASSERT_EQ(HB_DrawRectangle(handle_, 0, 0, 1000, 800, 1), 0);
    // The clip rectangle is filled by the pixel-centre rule: columns 100-198, rows 100-148.
    const DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(99), "");
    EXPECT_EQ(canvas.rowText(100), "100-198");
    EXPECT_EQ(canvas.rowText(148), "100-198");
    EXPECT_EQ(canvas.rowText(149), "");
}

TEST_F(PageTest, AnExcludingClipFillsWithItsRopAndTheEvenOddRuleAndRestoresBoth)
{
    ASSERT_EQ(HB_SetFillMode(handle_, 2), 0);
    ASSERT_EQ(HB_SetRopMode(handle_, 2, 0x66), 0);
    ASSERT_EQ(HB_MovePoint(handle_, 10, 10), 0);
    const HB_FloatPoint rest[3] = {{60, 10}, {60, 40}, {10, 40}};
    ASSERT_EQ(HB_AddLinePath(handle_, 3, rest), 0);
    std::vector<std::string> seen;
    ImgPmiSpy spy(pmi());
    spy.onFill = [&] {
        seen.push_back(std::to_string(gc().ropKind) + "/" + std::to_string(gc().ropValue) + " rule " +
                       std::to_string(gc().fillRule) + " clip " + std::to_string(gc().clipDrawing));
    };
    EXPECT_EQ(HB_ClipPath(handle_, 4), 0);
    EXPECT_EQ(seen, (Strings{"0/15 rule 0 clip 0"}));
    EXPECT_EQ(gc().ropKind, 1);
    EXPECT_EQ(gc().ropValue, 0x66);
    EXPECT_EQ(gc().fillRule, IMG_FILL_NONZERO);
    EXPECT_EQ(page()->currentPath, nullptr);
    // No object is opened while a clip is built.
    EXPECT_EQ(std::count(spy.calls.begin(), spy.calls.end(), "start 1"), 0);
}

TEST_F(PageTest, AClipRegionTakesWholeRectanglesOnly)
{
    // Ten floats: two rectangles and half of a third, which is left alone (the array ends
    // there; reading on would leave it). Each is filled by the pixel-centre rule.
    const std::vector<float> region = {100, 100, 199, 149, 300, 120, 400, 130, 500, 500};
    ASSERT_EQ(IMG_SetClipRegion(job_, 2, static_cast<uint16_t>(region.size()), region.data()), 0);
    fillMode();
    ASSERT_EQ(HB_DrawRectangle(handle_, 0, 0, 1000, 800, 1), 0);
    const DlCanvas canvas = paint();
    EXPECT_EQ(canvas.rowText(100), "100-198");
    EXPECT_EQ(canvas.rowText(120), "100-198 300-399");
    EXPECT_EQ(canvas.rowText(148), "100-198");
    EXPECT_EQ(canvas.rowText(149), "");
}

TEST_F(PageTest, TheMatrixTellsTheInterfaceWhichDeviceAxesItReverses)
{
    const double turn = 3.14159265358979323846 / 6;
    const float cs = static_cast<float>(std::cos(turn));
    const float sn = static_cast<float>(std::sin(turn));
    struct Case {
        IMG_Matrix m;
        int32_t dx, dy;
    };
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, 0, 0},   {{0, 1, -1, 0, 0, 0}, 1, 0}, {{-1, 0, 0, -1, 0, 0}, 1, 1},
        {{0, -1, 1, 0, 0, 0}, 0, 1},  {{1, 0, 0, -1, 0, 0}, 0, 1}, {{0, 1, 1, 0, 0, 0}, 1, 1},
        {{-1, 0, 0, 1, 0, 0}, 1, 0},  {{0, -1, -1, 0, 0, 0}, 0, 0}, {{cs, sn, -sn, cs, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m.a << " " << c.m.b << " " << c.m.c << " " << c.m.d);
        ASSERT_EQ(IMG_SetMatrix(job_, c.m.a, c.m.b, c.m.c, c.m.d, c.m.tx, c.m.ty), 0);
        EXPECT_EQ(pmi()->offsetX, c.dx);
        EXPECT_EQ(pmi()->offsetY, c.dy);
    }
}

TEST_F(PageTest, ALineStyleWithoutDashesIsRefusedAndKeepsThePreviousOne)
{
    auto* dashes = static_cast<float*>(MEM_Alloc(memory(), 8));
    ASSERT_NE(dashes, nullptr);
    dashes[0] = 3, dashes[1] = 1;
    ASSERT_EQ(IMG_Page_SetLineStyle(page(), 2, 0.5f, 2, dashes), 0);
    auto* refused = static_cast<float*>(MEM_Alloc(memory(), 8));
    EXPECT_EQ(IMG_Page_SetLineStyle(page(), 3, 0, 0, refused), -1);
    EXPECT_EQ(gc().lineStyle, 2);
    EXPECT_EQ(gc().dashArray, dashes);
    EXPECT_EQ(gc().dashCount, 2);
    EXPECT_EQ(IMG_Page_SetLineStyle(page(), 7, 0, 2, nullptr), -1);
    // A plain style drops the dashes.
    ASSERT_EQ(HB_SetLineType(handle_, 1, 4, 0, nullptr), 0);
    EXPECT_EQ(gc().lineStyle, 1);
    EXPECT_EQ(gc().dashArray, nullptr);
    EXPECT_EQ(gc().dashOffset, 0.0f);
    // The host's built-in dashes arrive as a page-owned array.
    ASSERT_EQ(HB_SetLineType(handle_, 4, 2, 0, nullptr), 0);
    ASSERT_EQ(gc().dashCount, 4);
    EXPECT_EQ(gc().dashArray[0], 3.0f);
    EXPECT_EQ(gc().dashOffset, 2.0f);
}

TEST_F(PageTest, AttributesOutsideTheirRangesAreRefusedByThePage)
{
    EXPECT_EQ(IMG_Page_SetDrawMode(page(), 3), -1);
    EXPECT_EQ(IMG_Page_SetFillRule(page(), 2), -1);
    EXPECT_EQ(IMG_Page_SetCapStyle(page(), 3), -1);
    EXPECT_EQ(IMG_Page_SetJoinStyle(page(), -1), -1);
    EXPECT_EQ(IMG_Page_SetGraphicMode(page(), 2, 0), -1);
    EXPECT_EQ(IMG_Page_AdjustStroke(page(), 2), -1);
    EXPECT_EQ(IMG_Page_SetRopMode(page(), 2, 13), -1);
    EXPECT_EQ(IMG_Page_SetSolidColor(page(), 3, 0, reinterpret_cast<const uint8_t*>("abc")), -1);
    EXPECT_EQ(IMG_Page_SetColorParameter(page(), nullptr), -1);
    IMG_GraphicsContext fresh;
    IMG_GraphicsContext_Init(&fresh);
    EXPECT_EQ(std::memcmp(&gc(), &fresh, sizeof fresh), 0);
    // The colour object is taken once.
    auto* first = reinterpret_cast<CstColorConverter*>(&fresh);
    EXPECT_EQ(IMG_Page_SetColorParameter(page(), first), 0);
    EXPECT_EQ(IMG_Page_SetColorParameter(page(), first), -1);
    EXPECT_EQ(IMG_Page_GetColorParameter(page()), first);
}

TEST_F(PageTest, DrawingObjectsGiveTheirArraysBackWhetherTheyDrawOrFail)
{
    // In stroke mode a line and a curve draw and a scanline set refuses; either way the arrays
    // the processor made for them go back to the heap, as does a dash array the page replaces.
    // They lie above the page; the first object drawn sets up what the display list keeps
    // for the page.
    const HB_ShortPoint points[3] = {{1, -100}, {9, -90}, {4, -97}};
    const uint16_t lengths[3] = {2, 3, 4};
    const HB_FloatPoint controls[3] = {{1, -100}, {2, -90}, {3, -95}};
    ASSERT_EQ(HB_DrawRectangle(handle_, 1, -100, 9, -90, 1), 0);
    ASSERT_EQ(HB_MovePoint(handle_, 0, 0), 0);
    const int32_t before = ImgFreeUnits(memory());
    EXPECT_EQ(HB_DrawLine(handle_, 2, points), 0);
    EXPECT_EQ(HB_DrawScanline(handle_, 3, points, lengths), -1);
    EXPECT_EQ(HB_DrawBezier(handle_, 1, 0, -100, controls), 0);
    ASSERT_EQ(HB_SetLineType(handle_, 3, 0, 0, nullptr), 0);
    EXPECT_LT(ImgFreeUnits(memory()), before);
    ASSERT_EQ(HB_SetLineType(handle_, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(ImgFreeUnits(memory()), before);
}
