// Path fills drawn into a display list and painted back by the test reader. The random test
// holds the fill to the band oracle (ImgBandOracle.h), written from the band rules alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "IMG_GraphicsContext.h"
#include "IMG_Job.h"
#include "IMG_PathFill.h"
#include "IMG_PathStorage.h"
#include "ImgBandOracle.h"
#include "ImgFillDoubles.h"
#include "Library/Decomposer/PageManager/PmGeneratorFixture.h"

namespace {

constexpr int32_t kPage = 96;

std::string describe(const std::vector<IMG_Point>& polygon, int32_t rule)
{
    std::ostringstream text;
    text << (rule == IMG_FILL_NONZERO ? "nonzero" : "even-odd");
    for (const IMG_Point& p : polygon)
        text << " (" << p.x << "," << p.y << ")";
    return text.str();
}

class PathFillPageTest : public PmGeneratorTest {
protected:
    void SetUp() override
    {
        PmGeneratorTest::SetUp();
        context.memoryManager = heap.memory();
        storage = IMG_PathStorage_Create(&context);
        ASSERT_NE(storage, nullptr);
        IMG_GraphicsContext_Init(&gc);
    }
    void TearDown() override
    {
        EXPECT_EQ(IMG_PathStorage_Destroy(storage), 0);
        PmGeneratorTest::TearDown();
    }

    // Fills the closed polygon as one object on a new page and paints the page.
    DlCanvas draw(const std::vector<IMG_Point>& polygon)
    {
        open(kPage, kPage);
        EXPECT_EQ(IMG_PathStorage_Clear(storage), 0);
        EXPECT_EQ(IMG_PathStorage_StartSubpath(storage, polygon.data(), static_cast<int32_t>(polygon.size())), 0);
        EXPECT_EQ(IMG_PathStorage_CloseSubpath(storage), 0);
        FillToGenerator target(generator);
        EXPECT_EQ(begin(0x102030), 0);
        EXPECT_EQ(IMG_Path_FillStorage(0, storage, &context, &target.pmi, &gc), 0);
        EXPECT_EQ(end(), 0);
        return paint();
    }

    // Fills the polygon and compares every pixel the oracle is sure of; returns how many.
    int32_t check(const std::vector<IMG_Point>& polygon, int32_t rule)
    {
        gc.fillRule = rule;
        const DlCanvas canvas = draw(polygon);
        const std::string name = describe(polygon, rule);
        EXPECT_FALSE(HasFailure()) << name;
        return imgoracle::check(canvas, polygon, rule, name);
    }

    IMG_JobContext context{};
    IMG_PathStorage* storage = nullptr;
    IMG_GraphicsContext gc{};
};

}  // namespace

TEST_F(PathFillPageTest, TheBowTiePaintsTwoTrianglesMeetingAtItsCrossing)
{
    const std::vector<std::string> rows = {"", "10 19", "10-11 18-19", "10-12 17-19", "10-13 16-19",
                                           "10-19", "10-13 16-19", "10-12 17-19", "10-11 18-19", "10 19", ""};
    for (int32_t rule : {IMG_FILL_EVEN_ODD, IMG_FILL_NONZERO}) {
        gc.fillRule = rule;
        const DlCanvas canvas = draw({{10, 10}, {20, 20}, {20, 10}, {10, 20}});
        for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y)
            EXPECT_EQ(canvas.rowText(10 + y), rows[y]) << "rule " << rule << " row " << 10 + y;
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
        EXPECT_GT(check(polygon, rule), 0);
}

TEST_F(PathFillPageTest, RandomPolygonsMatchTheBandOracle)
{
    std::mt19937 random(7);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int64_t checked = 0;
    for (int round = 0; round < 5000 && !HasFailure(); ++round) {
        // Vertices on a 1/8-pixel grid, or on whole pixels to make coincidences likely,
        // within 64 rows.
        const int step = pick(0, 3) == 0 ? 8 : 1;
        const int span = pick(1, 64) * 8;
        std::vector<IMG_Point> polygon(static_cast<size_t>(pick(3, 12)));
        for (IMG_Point& p : polygon)
            p = {8 + pick(0, 512 / step) * step / 8.0f, 8 + pick(0, span / step) * step / 8.0f};
        checked += check(polygon, round % 2 == 0 ? IMG_FILL_EVEN_ODD : IMG_FILL_NONZERO);
    }
    EXPECT_GT(checked, 3000000);
}
