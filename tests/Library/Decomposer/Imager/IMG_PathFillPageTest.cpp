// Path fills drawn into a display list and painted back by the test reader. The random test
// holds the fill to an oracle written from the band rules alone: bands between the levels at
// every vertex y and at each edge crossing the fill looks for; in a band [Ly, Ny) starting at
// row y0 = trunc(Ly + 0.5), row r samples the outline at y = Ly + (r - y0) and pixel x is set
// when (x + 0.5, y) is inside under the rule. Points within 1e-3 (plus 2^-16 per row stepped)
// of an edge are left alone.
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
#include "ImagerFixture.h"

namespace {

constexpr int32_t kCell = 96;
constexpr double kEpsilon = 0x1p-23;
constexpr double kTolerance = 1e-3;
constexpr double kRowDrift = 0x1p-16;

struct OracleEdge {
    double xTop, yTop, xBottom, yBottom;
    int direction;
    double slope() const { return (xBottom - xTop) / (yBottom - yTop); }
    double xAt(double y) const { return xTop + (y - yTop) * slope(); }
};

// The crossing of two edges as the fill computes it, rounding step for rounding step (a
// crossing at a row's half-way line decides the row's band): from the inverse slopes m and
// the intercepts y - x m, the mean of both lines' y at the common x; a vertical edge by the
// other line at its x.
bool crossing(const OracleEdge& a, const OracleEdge& b, double* y)
{
    if (std::min(b.xTop, b.xBottom) > std::max(a.xTop, a.xBottom) ||
        std::max(b.xTop, b.xBottom) < std::min(a.xTop, a.xBottom) || b.yBottom < a.yTop || b.yTop > a.yBottom)
        return false;
    const double sa = a.slope(), sb = b.slope();
    double c;
    if (std::fabs(sa) >= kEpsilon && std::fabs(sb) >= kEpsilon) {
        const double ma = 1 / sa, mb = 1 / sb, ca = a.yTop - a.xTop * ma, cb = b.yTop - b.xTop * mb;
        if (std::fabs(ma - mb) < kEpsilon)
            return false;
        const double x = (cb - ca) / (ma - mb);
        c = ((ma + mb) * x + ca + cb) / 2;
    } else if (std::fabs(sb) < kEpsilon) {
        if (sa == 0)
            return false;
        const double ma = 1 / sa;
        c = b.xTop * ma + (a.yTop - a.xTop * ma);
    } else {
        const double mb = 1 / sb;
        c = (b.yTop - b.xTop * mb) + a.xTop * mb;
    }
    if (!(c > a.yTop && c < a.yBottom && c > b.yTop && c < b.yBottom))
        return false;
    *y = c;
    return true;
}

struct Oracle {
    std::vector<OracleEdge> edges;
    std::set<double> levels;

    explicit Oracle(const std::vector<IMG_Point>& polygon)
    {
        for (size_t i = 0; i < polygon.size(); ++i) {
            const IMG_Point p = polygon[i], q = polygon[(i + 1) % polygon.size()];
            if (p.y == q.y)
                continue;
            if (q.y > p.y)
                edges.push_back({p.x, p.y, q.x, q.y, 1});
            else
                edges.push_back({q.x, q.y, p.x, p.y, -1});
        }
        for (const OracleEdge& e : edges) {
            levels.insert(e.yTop);
            levels.insert(e.yBottom);
        }
        // The fill meets the edges level by level, left to right, and looks for crossings of
        // each with the later ones that start before it ends and span more than a row.
        std::vector<OracleEdge> order = edges;
        std::stable_sort(order.begin(), order.end(), [](const OracleEdge& a, const OracleEdge& b) {
            if (a.yTop != b.yTop)
                return a.yTop < b.yTop;
            if (std::fabs(a.xTop - b.xTop) >= kEpsilon)
                return a.xTop < b.xTop;
            return a.slope() < b.slope();
        });
        for (size_t i = 0; i < order.size(); ++i) {
            for (size_t j = i + 1; j < order.size(); ++j) {
                const OracleEdge& e = order[i];
                const OracleEdge& f = order[j];
                double y;
                if (f.yTop < e.yBottom && f.yBottom - f.yTop > 1.0 && crossing(e, f, &y))
                    addLevel(y);
            }
        }
    }
    void addLevel(double y)
    {
        auto above = levels.lower_bound(y);
        if (above != levels.end() && *above - y < kEpsilon)
            return;
        if (above != levels.begin() && y - *std::prev(above) < kEpsilon)
            return;
        levels.insert(y);
    }

    // 1 inside, 0 outside, -1 too close to an edge to tell.
    int at(double x, double y, int32_t rowsStepped, bool nonzero) const
    {
        int winding = 0, crossings = 0;
        for (const OracleEdge& e : edges) {
            if (y < e.yTop || y > e.yBottom)
                continue;
            const double ex = e.xAt(y);
            if (std::fabs(ex - x) < kTolerance + rowsStepped * kRowDrift)
                return -1;
            if (y < e.yBottom && ex < x) {
                winding += e.direction;
                ++crossings;
            }
        }
        return nonzero ? winding != 0 : crossings % 2;
    }
};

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
    };

    // Fills the closed polygon, moved into the next free cell, as one graphics object.
    void draw(const std::vector<IMG_Point>& polygon, int32_t rule)
    {
        const auto cell = static_cast<int32_t>(drawn.size());
        Drawn d{polygon, rule, cell % kColumns * kCell, cell / kColumns * kCell};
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

    // Compares the cell with the oracle where it is sure; returns how many pixels.
    int64_t check(const DlCanvas& canvas, const Drawn& d)
    {
        const std::string name = describe(d.polygon, d.rule);
        const Oracle oracle(d.polygon);
        std::vector<bool> banded(kCell, false);
        int64_t checked = 0;
        for (auto level = oracle.levels.begin(); level != oracle.levels.end() && std::next(level) != oracle.levels.end();
             ++level) {
            const double top = *level, bottom = *std::next(level);
            const auto y0 = static_cast<int32_t>(std::trunc(top + 0.5));
            const auto y1 = static_cast<int32_t>(std::trunc(bottom + 0.5)) - 1;
            for (int32_t row = y0; row <= y1; ++row) {
                banded[row - d.y] = true;
                const double y = top + (row - y0);
                for (int32_t x = d.x; x < d.x + kCell; ++x) {
                    const int inside = oracle.at(x + 0.5, y, row - y0, d.rule == IMG_FILL_NONZERO);
                    if (inside < 0)
                        continue;
                    ++checked;
                    if (canvas.painted(x, row) != (inside == 1)) {
                        ADD_FAILURE() << name << "\npixel " << x << "," << row << " sampled at y " << y
                                      << " should be " << (inside == 1 ? "set" : "clear") << "\nrow: "
                                      << canvas.rowText(row);
                        return checked;
                    }
                }
            }
        }
        for (int32_t row = 0; row < kCell; ++row) {
            for (int32_t x = d.x; x < d.x + kCell && !banded[row]; ++x) {
                if (canvas.painted(x, d.y + row)) {
                    ADD_FAILURE() << name << "\nrow " << d.y + row << " lies in no band but has "
                                  << canvas.rowText(d.y + row);
                    return checked;
                }
            }
        }
        return checked;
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
