// Path fills drawn through a job's page-manager interface into its display list and painted
// back by the test reader. The random test holds the fill to the band oracle
// (ImgBandOracle.h), written from the band rules alone.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_PathFill.h"
#include "IMG_PathStorage.h"
#include "ImagerFixture.h"
#include "ImgBandOracle.h"

namespace {

constexpr int32_t kCell = 96;

// A row's painted runs moved right by dx.
std::string shifted(const std::string& runs, int32_t dx)
{
    std::istringstream in(runs);
    std::string out, run;
    while (in >> run) {
        const size_t dash = run.find('-');
        std::string moved = std::to_string(std::stoi(run.substr(0, dash)) + dx);
        if (dash != std::string::npos)
            moved += "-" + std::to_string(std::stoi(run.substr(dash + 1)) + dx);
        out += (out.empty() ? "" : " ") + moved;
    }
    return out;
}

std::string describe(const std::vector<IMG_Point>& polygon, int32_t rule)
{
    std::ostringstream text;
    text << (rule == IMG_FILL_NONZERO ? "nonzero" : "even-odd");
    for (const IMG_Point& p : polygon)
        text << " (" << p.x << "," << p.y << ")";
    return text.str();
}

// A job's page of 1000 x 800 holds 10 x 8 cells of 96 x 96 pixels; each polygon is drawn as
// one object in a cell of its own, through the job's page-manager interface.
class PathFillPageTest : public imgtest::ImagerTest {
protected:
    static constexpr int32_t kColumns = kWidth / kCell;
    static constexpr int32_t kCells = kColumns * (kHeight / kCell);

    void SetUp() override
    {
        ImagerTest::SetUp();
        storage = IMG_PathStorage_Create(&job_->context);
        ASSERT_NE(storage, nullptr);
        IMG_GraphicsContext_Init(&gc);
        ASSERT_EQ(startPage(), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(IMG_PathStorage_Destroy(storage), 0);
        ImagerTest::TearDown();
    }

    struct Drawn {
        std::vector<IMG_Point> polygon;  // in page coordinates
        int32_t rule;
        int32_t x, y;                    // the cell
        bool rowByRow;                   // too tangled to split: sampled between vertex levels
    };

    // Fills the closed polygon, moved into the next free cell, as one graphics object.
    void draw(const std::vector<IMG_Point>& polygon, int32_t rule, bool rowByRow = false)
    {
        const auto cell = static_cast<int32_t>(drawn.size());
        Drawn d{polygon, rule, cell % kColumns * kCell, cell / kColumns * kCell, rowByRow};
        for (IMG_Point& p : d.polygon)
            p = IMG_Point{p.x + static_cast<float>(d.x), p.y + static_cast<float>(d.y)};
        gc.fillRule = rule;
        EXPECT_EQ(IMG_PathStorage_Clear(storage), 0);
        EXPECT_EQ(IMG_PathStorage_StartSubpath(storage, d.polygon.data(), static_cast<int32_t>(d.polygon.size())), 0);
        EXPECT_EQ(IMG_PathStorage_CloseSubpath(storage), 0);
        EXPECT_EQ(pmi()->startDrawing(pmi(), IMG_DRAW_GRAPHICS), 0);
        EXPECT_EQ(IMG_Path_FillStorage(0, storage, &job_->context, pmi(), &gc), 0);
        EXPECT_EQ(pmi()->endDrawing(pmi()), 0);
        drawn.push_back(d);
    }
    bool pageFull() const { return static_cast<int32_t>(drawn.size()) == kCells; }

    // Paints the page, compares every cell with the oracle and starts a new page; returns the
    // pixels compared.
    int64_t checkPage()
    {
        const DlCanvas canvas = paint();
        int64_t checked = 0;
        for (const Drawn& d : drawn) {
            if (HasFailure())
                break;
            checked += check(canvas, d);
        }
        drawn.clear();
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        EXPECT_EQ(startPage(), 0);
        return checked;
    }

    int64_t check(const DlCanvas& canvas, const Drawn& d)
    {
        return imgoracle::check(canvas, d.polygon, d.rule, describe(d.polygon, d.rule),
                                imgoracle::Region{d.x, d.y, kCell, kCell}, !d.rowByRow);
    }

    IMG_PathStorage* storage = nullptr;
    IMG_GraphicsContext gc{};
    std::vector<Drawn> drawn;
};

}  // namespace

TEST_F(PathFillPageTest, TheBowTiePaintsTwoTrianglesMeetingAtItsCrossing)
{
    const std::vector<std::string> rows = {"", "10 19", "10-11 18-19", "10-12 17-19", "10-13 16-19",
                                           "10-19", "10-13 16-19", "10-12 17-19", "10-11 18-19", "10 19", ""};
    for (int32_t rule : {IMG_FILL_EVEN_ODD, IMG_FILL_NONZERO})
        draw({{10, 10}, {20, 20}, {20, 10}, {10, 20}}, rule);
    const DlCanvas canvas = paint();
    for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y) {
        EXPECT_EQ(canvas.rowText(10 + y), rows[y] + (rows[y].empty() ? "" : " ") + shifted(rows[y], kCell))
            << "row " << 10 + y;
    }
}

TEST_F(PathFillPageTest, EdgesThatCrossedUnsplitStillMergeInOrder)
{
    // The edge (59.125, 8.25)-(28.5, 12) and the short edge (46.375, 9.25)-(64.875, 9.5) cross
    // within a row, where no level is made; at 9.375, where two edges start, the active edges
    // are out of order and each must find its place from the left.
    const std::vector<IMG_Point> polygon = {{46.375f, 9.25f}, {64.875f, 9.5f}, {70.5f, 9.375f}, {53.375f, 9.375f},
                                            {52.375f, 11},    {43.125f, 15},   {60.75f, 12.75f}, {47, 10.375f},
                                            {69.5f, 14.75f},  {28.5f, 12},     {59.125f, 8.25f}};
    for (int32_t rule : {IMG_FILL_EVEN_ODD, IMG_FILL_NONZERO})
        draw(polygon, rule);
    EXPECT_GT(checkPage(), 0);
}

TEST_F(PathFillPageTest, RandomPolygonsMatchTheBandOracle)
{
    std::mt19937 random(7);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int64_t checked = 0;
    for (int round = 0; round < 4000 && !HasFailure(); ++round) {
        // Vertices on a 1/8-pixel grid, or on whole pixels to make coincidences likely,
        // within 64 rows.
        const int step = pick(0, 3) == 0 ? 8 : 1;
        const int span = pick(1, 64) * 8;
        std::vector<IMG_Point> polygon(static_cast<size_t>(pick(3, 12)));
        for (IMG_Point& p : polygon)
            p = {8 + pick(0, 512 / step) * step / 8.0f, 8 + pick(0, span / step) * step / 8.0f};
        draw(polygon, round % 2 == 0 ? IMG_FILL_EVEN_ODD : IMG_FILL_NONZERO);
        if (pageFull())
            checked += checkPage();
    }
    checked += checkPage();
    EXPECT_GT(checked, 3000000);
}

// Paths tangled past the crossing budget are filled row by row: each row samples the edges where
// its band between vertex levels does and pairs them by the rule, so the painting equals the band
// oracle without crossing levels. Teeth that cross nothing give the same bands either way.
TEST_F(PathFillPageTest, TangledPathsFilledRowByRowMatchTheVertexBandOracle)
{
    std::mt19937 random(11);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int64_t checked = 0;
    for (int round = 0; round < 40 && !HasFailure(); ++round) {
        std::vector<IMG_Point> polygon(static_cast<size_t>(pick(150, 300)));
        for (IMG_Point& p : polygon)
            p = {4 + pick(0, 88 * 8) / 8.0f, 4 + pick(0, 88 * 8) / 8.0f};
        draw(polygon, round % 2 == 0 ? IMG_FILL_EVEN_ODD : IMG_FILL_NONZERO, true);
        if (pageFull())
            checked += checkPage();
    }
    for (int32_t rule : {IMG_FILL_EVEN_ODD, IMG_FILL_NONZERO}) {
        // 300 teeth over the whole cell: every pair of edges overlaps in y, none crosses, so the
        // exact bands are the vertex bands.
        std::vector<IMG_Point> comb;
        for (int32_t i = 0; i < 300; ++i) {
            const float x = 4 + float(i) * 0.29f;
            comb.push_back({x, 4});
            comb.push_back({x + 0.125f, 90.5f});
        }
        comb.push_back({comb.back().x + 1, 91});
        comb.push_back({2, 91});
        draw(comb, rule);
    }
    checked += checkPage();
    EXPECT_GT(checked, 100000);
}

// Outlines reaching far past every side of the page, zigzagging between far left and far right
// so that their edges cross past the crossing budget: the edges off the page in a row count only
// in its winding, so the rows on the page are painted as the band oracle says, through the left
// and right sides, above and below the page alike.
TEST_F(PathFillPageTest, OutlinesMostlyOffThePageFillItsRowsAsTheOracleSays)
{
    std::mt19937 random(120);
    struct Case {
        float left, right;  // the points alternate between [-right, -left] and [left, right] + the page
        float top, bottom;
        int32_t rule;
    };
    const Case cases[] = {
        {500, 3000, -3000, 3800, IMG_FILL_NONZERO},
        {500, 3000, -3000, 3800, IMG_FILL_EVEN_ODD},
        {5e5f, 1e6f, -1e6f, 1e6f, IMG_FILL_NONZERO},  // the page is a speck between the sides
    };
    int64_t checked = 0;
    for (const Case& c : cases) {
        std::uniform_real_distribution<float> side(c.left, c.right), y(c.top, c.bottom);
        std::vector<IMG_Point> polygon(140);
        for (size_t i = 0; i < polygon.size(); ++i)
            polygon[i] = {i % 2 == 0 ? -side(random) : kWidth + side(random), y(random)};
        draw(polygon, c.rule, true);
        const DlCanvas canvas = paint();
        checked += imgoracle::check(canvas, polygon, c.rule, describe(polygon, c.rule), {}, false);
        drawn.clear();
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        ASSERT_EQ(startPage(), 0);
    }
    EXPECT_GT(checked, 2000000);
}

// Lines through the page's corner from points 1e12 to 3e19 away on either side, as a pen
// 1e20 wide leaves them: at those magnitudes a line's column holds for 16 to thousands of
// rows and then jumps, and hundreds of lines share a few columns. Far enough apart that the
// crossing search gives up, they are filled row by row, and each row still comes out as the
// band oracle samples it, wherever the columns hold, jump or move every few rows.
TEST_F(PathFillPageTest, FarLinesWhoseColumnsHoldForManyRowsFillEachRowAsTheOracleSays)
{
    std::mt19937 random(29);
    const float magnitudes[] = {1e12f, 3e14f, 1e17f, 6e17f, 1e19f, 3e19f};
    std::uniform_real_distribution<float> run(0.02f, 1.6f);
    for (int32_t rule : {IMG_FILL_NONZERO, IMG_FILL_EVEN_ODD}) {
        // A vertex just above the page starts a band there, so the oracle samples the rows
        // without drifting; the others lie in pairs opposite each other about the corner.
        std::vector<IMG_Point> polygon = {{-5e5f, -1}};
        for (int32_t i = 0; i < 400; ++i) {
            const float k = magnitudes[std::uniform_int_distribution<size_t>(0, std::size(magnitudes) - 1)(random)];
            const float a = k * run(random), b = k;
            polygon.push_back({-a, -b});
            polygon.push_back({a, b});
        }
        draw(polygon, rule, true);
        const DlCanvas canvas = paint();
        int64_t checked = 0;
        for (const imgoracle::Region region : {imgoracle::Region{0, 0, 128, 64}, imgoracle::Region{0, 700, kWidth, 4}})
            checked += imgoracle::check(canvas, polygon, rule, describe(polygon, rule).substr(0, 200), region, false);
        EXPECT_GT(checked, 10000) << rule;
        drawn.clear();
        EXPECT_EQ(HB_EndPage(handle_, 0), 0);
        ASSERT_EQ(startPage(), 0);
    }
}
