// Imposition geometry: the matrix products worked by hand, the traversal of the cells, a property
// over every N-up layout (the pages land in cells the test computes itself), gutters, booklet
// halves, poster tiles and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "imp_Geometry.h"
#include "support/A4Layout.h"

namespace {

constexpr float kDots = 600.0f / 254.0f; // pixels per tenth of a millimetre at 600 dpi

void expectMatrix(const ImpMatrix& m, const ImpMatrix& e, float eps = 1e-3f)
{
    EXPECT_NEAR(m.a, e.a, eps);
    EXPECT_NEAR(m.b, e.b, eps);
    EXPECT_NEAR(m.c, e.c, eps);
    EXPECT_NEAR(m.d, e.d, eps);
    EXPECT_NEAR(m.tx, e.tx, eps);
    EXPECT_NEAR(m.ty, e.ty, eps);
}

struct Box {
    float left, top, right, bottom;
};

// The rectangle [0, w] x [0, h] through m, as its bounding box.
Box through(const ImpMatrix& m, float w, float h)
{
    Box b{1e30f, 1e30f, -1e30f, -1e30f};
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}}) {
        const float px = x * m.a + y * m.c + m.tx, py = x * m.b + y * m.d + m.ty;
        b.left = std::min(b.left, px);
        b.right = std::max(b.right, px);
        b.top = std::min(b.top, py);
        b.bottom = std::max(b.bottom, py);
    }
    return b;
}


// The layout reader's grid for pages per sheet and orientation.
void nUp(LayoutRecord& l, WORD pages, DWORD landscape, DWORD order)
{
    static const std::pair<WORD, std::pair<WORD, WORD>> kGrid[] = {
        {1, {1, 1}}, {2, {1, 2}}, {4, {2, 2}}, {8, {2, 4}}, {16, {4, 4}}, {32, {4, 8}}};
    for (const auto& [n, grid] : kGrid)
        if (n == pages) {
            l.gridColumns = grid.first;
            l.gridRows = grid.second;
        }
    l.pagesPerSheet = pages;
    l.turnedCells = pages == 2 || pages == 8 || pages == 32 ? 1 : 0;
    l.landscape = landscape;
    l.landscapeOrientation = landscape;
    l.landscapeSheet = landscape ^ l.turnedCells;
    l.item264Mode = order;
}

// The page's drawing area: its printable size, crosswise for a landscape page.
std::pair<float, float> drawingArea(const LayoutRecord& l)
{
    const float w = l.physical.printableWidth * kDots, h = l.physical.printableHeight * kDots;
    return l.landscape ? std::pair{h, w} : std::pair{w, h};
}

}

// Products worked by hand, A x B with A applied first:
//   I x T(3, 4)                 = (1, 0, 0, 1, 3, 4)
//   T(1, 2) x T(3, 4)           = (1, 0, 0, 1, 1 + 3, 2 + 4) = (1, 0, 0, 1, 4, 6)
//   F(10) x F(10)               : a = 1, d = (-1)(-1) = 1, tx = 0, ty = 10 x (-1) + 10 = 0: I
//   R180(10, 20) x R180(10, 20) : tx = 10 x (-1) + 10 = 0, ty = 20 x (-1) + 20 = 0: I
//   T(1, 2) x R180(10, 20)      : tx = 1 x (-1) + 10 = 9, ty = 2 x (-1) + 20 = 18
//   R180(10, 20) x T(1, 2)      : tx = 10 + 1 = 11, ty = 20 + 2 = 22, a = d = -1
//   F(10) x T(3, 4)             : tx = 0 + 3, ty = 10 x 1 + 4 = 14, d = -1
//   T(3, 4) x F(10)             : tx = 3, ty = 4 x (-1) + 10 = 6, d = -1
//   Q x Q with Q = (0, 1, -1, 0, 0, 0): a = 0 x 0 + 1 x (-1) = -1, b = 0, c = 0, d = -1 x 1 = -1
TEST(ImpositionTest, ProductsWithIdentityTranslationMirrorAndHalfTurnWorkedByHand)
{
    const ImpMatrix q{0, 1, -1, 0, 0, 0};
    struct Row {
        const char* what;
        ImpMatrix a, b, product;
    };
    const Row rows[] = {
        {"I x T", imp_Identity(), imp_Translate(3, 4), {1, 0, 0, 1, 3, 4}},
        {"T x T", imp_Translate(1, 2), imp_Translate(3, 4), {1, 0, 0, 1, 4, 6}},
        {"F x F", imp_FlipY(10), imp_FlipY(10), {1, 0, 0, 1, 0, 0}},
        {"R180 x R180", imp_HalfTurn(10, 20), imp_HalfTurn(10, 20), {1, 0, 0, 1, 0, 0}},
        {"T x R180", imp_Translate(1, 2), imp_HalfTurn(10, 20), {-1, 0, 0, -1, 9, 18}},
        {"R180 x T", imp_HalfTurn(10, 20), imp_Translate(1, 2), {-1, 0, 0, -1, 11, 22}},
        {"F x T", imp_FlipY(10), imp_Translate(3, 4), {1, 0, 0, -1, 3, 14}},
        {"T x F", imp_Translate(3, 4), imp_FlipY(10), {1, 0, 0, -1, 3, 6}},
        {"quarter turn twice", q, q, {-1, 0, 0, -1, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        expectMatrix(imp_Compose(r.a, r.b), r.product);
    }
}

// One pixel comes off each axis that runs backwards; a quarter turn with both b and c negative
// runs none backwards alone and is left as it is.
TEST(ImpositionTest, PixelAdjustTakesAPixelOffEachMirroredAxis)
{
    struct Row {
        ImpMatrix m;
        float tx, ty;
    };
    const Row rows[] = {
        {{1, 0, 0, 1, 10, 20}, 10, 20},   {{-1, 0, 0, -1, 10, 20}, 9, 19}, {{1, 0, 0, -1, 10, 20}, 9, 20},
        {{-1, 0, 0, 1, 10, 20}, 10, 19},  {{0, 1, -1, 0, 10, 20}, 9, 20},  {{0, -1, 1, 0, 10, 20}, 10, 19},
        {{0, 1, 1, 0, 10, 20}, 9, 19},    {{0, -1, -1, 0, 10, 20}, 10, 20},
    };
    for (const Row& r : rows) {
        const ImpMatrix m = imp_PixelAdjust(r.m);
        EXPECT_EQ(m.tx, r.tx) << r.m.a << " " << r.m.b << " " << r.m.c << " " << r.m.d;
        EXPECT_EQ(m.ty, r.ty) << r.m.a << " " << r.m.b << " " << r.m.c << " " << r.m.d;
    }
}

// The cells of a 2 x 2 sheet (printable 200 x 400 from the corner, so each cell is 100 x 200),
// in the sheet's pixels: the cell's left over 100 is its column, its top over 200 its row from
// the top of the paper. The traversals count rows up from the bottom, so order 3's (traversal 4)
// reads left to right from the top row, order 5's (traversal 6) right to left; orders 0 to 2
// (traversal 0) fill the rows from the bottom left.
TEST(ImpositionTest, TheTraversalFillsTheCellsInTheWorkedOrder)
{
    ImpositionInput in{};
    in.pageWidth = in.sheetWidth = 200;
    in.pageHeight = in.sheetHeight = 400;
    in.pageRight = in.sheetRight = 200;
    in.pageBottom = in.sheetBottom = 400;
    in.zoomPercent = 100;
    const auto cells = [&](int count) {
        std::vector<std::pair<int, int>> out;
        for (int n = 1; n <= count; ++n) {
            ImpRect cell{};
            imp_PlacePage(in, n, 1, &cell);
            const float w = in.sheetWidth / in.columns, h = in.sheetHeight / in.rows;
            out.emplace_back(static_cast<int>(std::lround(cell.left / w)), static_cast<int>(std::lround(cell.top / h)));
        }
        return out;
    };
    in.pagesPerSheet = 4;
    in.columns = in.rows = 2;
    for (LONG order : {0, 1, 2}) {
        in.order = order;
        EXPECT_EQ(cells(4), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {0, 0}, {1, 0}})) << order;
    }
    in.order = 3;
    EXPECT_EQ(cells(4), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    in.order = 5; // grid rotation clear: traversal 6
    EXPECT_EQ(cells(4), (std::vector<std::pair<int, int>>{{1, 0}, {0, 0}, {1, 1}, {0, 1}}));
    // Two pages (one column, two rows): traversal 1 puts page 1 in the bottom row, traversal 5 in
    // the top one. Traversal 1 when (rotation and order 1, 3 or 4) or (no rotation and any other
    // order).
    in.pagesPerSheet = 2;
    in.columns = 1;
    in.rows = 2;
    for (LONG rotation : {0, 1})
        for (LONG order = 0; order <= 6; ++order) {
            in.gridRotation = rotation;
            in.order = order;
            const bool listed = order == 1 || order == 3 || order == 4;
            const int first = (rotation != 0) == listed ? 1 : 0;
            EXPECT_EQ(cells(2), (std::vector<std::pair<int, int>>{{0, first}, {0, 1 - first}}))
                << "rotation " << rotation << " order " << order;
        }
}

// The cell (column, row from the paper's top-left) of slot u as the sheet is read: a sheet of
// turned cells is read turned a quarter clockwise, so its reading columns run up the paper and its
// reading rows across. Order 3 reads left to right then down, 4 down then left to right, 5 right
// to left then down, 6 down then right to left; orders 0 to 2 fill the paper's rows from its
// bottom left whichever way it is read; two pages read forwards under orders 1, 3 and 4 and
// backwards under the others.
namespace {

std::pair<int, int> readingCell(const LayoutRecord& l, int u)
{
    const int C = l.gridColumns, R = l.gridRows;
    const bool turned = l.landscapeSheet != 0;
    const int across = turned ? R : C, down = turned ? C : R;
    int column = 0, row = 0;
    if (l.pagesPerSheet == 2) {
        const DWORD o = l.item264Mode;
        const int i = o == 1 || o == 3 || o == 4 ? u : 1 - u;
        (across == 2 ? column : row) = i;
    } else {
        switch (l.item264Mode) {
        case 4: column = u / down, row = u % down; break;
        case 5: column = across - 1 - u % across, row = u / across; break;
        case 6: column = across - 1 - u / down, row = u % down; break;
        case 3: column = u % across, row = u / across; break;
        default: return std::pair{u % C, R - 1 - u / C}; // on paper, rows from the bottom left
        }
    }
    return turned ? std::pair{row, R - 1 - column} : std::pair{column, row};
}

}

// Every N-up layout, both orientations, every order: the test cuts the sheet's printable
// rectangle into columns x rows cells; each page's drawing area, through its slot's device
// matrix, lies inside the cell its order reads it in, and the page fills its cell along the axis
// that limits it. A back side of binding 2 on an unturned sheet is its front turned round.
TEST(ImpositionTest, EveryNupLayoutPutsEachPageInsideItsOwnCell)
{
    for (WORD pages : {1, 2, 4, 8, 16, 32})
        for (DWORD landscape : {0u, 1u})
            for (DWORD order = 0; order <= 6; ++order) {
                SCOPED_TRACE(testing::Message() << pages << " pages, landscape " << landscape << ", order " << order);
                LayoutRecord l = A4_Layout();
                nUp(l, pages, landscape, order);
                const float left = 40 * kDots, top = 40 * kDots, width = 2020 * kDots, height = 2890 * kDots;
                const float cw = width / l.gridColumns, ch = height / l.gridRows;
                const auto [pw, ph] = drawingArea(l);
                std::set<std::pair<int, int>> used;
                for (int slot = 0; slot < pages; ++slot) {
                    ImpMatrix d{};
                    ASSERT_EQ(imp_SlotDeviceMatrix(&l, slot, 0, false, &d), 0);
                    const Box b = through(d, pw, ph);
                    const int x = static_cast<int>((((b.left + b.right) / 2) - left) / cw);
                    const int y = static_cast<int>((((b.top + b.bottom) / 2) - top) / ch);
                    ASSERT_TRUE(x >= 0 && x < l.gridColumns && y >= 0 && y < l.gridRows) << slot;
                    EXPECT_EQ(std::pair(x, y), readingCell(l, slot)) << "slot " << slot;
                    EXPECT_TRUE(used.insert({x, y}).second) << "slot " << slot << " shares a cell";
                    const Box cell{left + x * cw, top + y * ch, left + (x + 1) * cw, top + (y + 1) * ch};
                    constexpr float eps = 1.5f; // the pixel taken off a mirrored axis
                    EXPECT_GE(b.left, cell.left - eps);
                    EXPECT_LE(b.right, cell.right + eps);
                    EXPECT_GE(b.top, cell.top - eps);
                    EXPECT_LE(b.bottom, cell.bottom + eps);
                    const bool acrossFills = std::abs(b.left - cell.left) < eps && std::abs(b.right - cell.right) < eps;
                    const bool downFills = std::abs(b.top - cell.top) < eps && std::abs(b.bottom - cell.bottom) < eps;
                    EXPECT_TRUE(acrossFills || downFills) << "slot " << slot;
                }
                l.duplexSideMode = 2;
                l.item382Mode = 4;
                for (int slot = 0; slot < pages; ++slot) {
                    ImpMatrix front{}, back{};
                    ASSERT_EQ(imp_SlotDeviceMatrix(&l, slot, 0, false, &front), 0);
                    ASSERT_EQ(imp_SlotDeviceMatrix(&l, slot, 1, false, &back), 0);
                    expectMatrix(back, imp_Compose(front, imp_HalfTurn(2100 * kDots, 2970 * kDots)), 1e-2f);
                }
            }
}

// A one-up page of the sheet's own paper: each gutter edge pushes the page that far from its
// sheet edge, on fronts with gutter 1 and on backs with gutter 2 at the edge the binding mirrors;
// without keeps-size the page keeps its size (the area moves), with it the page shrinks. Looked
// at in the sheet's pixels (y downwards) before a back side's turn, where the edges carry their
// names: a top gutter keeps the page from the paper's top edge.
TEST(ImpositionTest, GutterEdgesPushThePageFromTheirSheetEdge)
{
    const float g1 = 300 * kDots, g2 = 500 * kDots, W = 2100 * kDots, H = 2970 * kDots;
    const float pw = 2020 * kDots, ph = 2890 * kDots;
    enum Edge { Left, Bottom, Top, Right };
    struct Row {
        DWORD gutterSide, binding;
        int side; // 1 front, 2 back
        Edge edge;
    };
    const Row rows[] = {
        {1, 0, 1, Left},  {2, 0, 1, Right},  {3, 0, 1, Bottom}, {4, 0, 1, Top},
        // Backs with binding 2 mirror left and right, with binding 1 bottom and top.
        {1, 2, 2, Right}, {2, 2, 2, Left},   {3, 2, 2, Bottom}, {4, 2, 2, Top},
        {1, 1, 2, Left},  {2, 1, 2, Right},  {3, 1, 2, Top},    {4, 1, 2, Bottom},
    };
    for (const Row& r : rows)
        for (DWORD keeps : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "gutter " << r.gutterSide << " binding " << r.binding << " side "
                                            << r.side << " keeps " << keeps);
            LayoutRecord l = A4_Layout();
            l.item267Mode = r.gutterSide;
            l.item267Values[0] = 300;
            l.item267Values[1] = 500;
            l.item1283Flag = keeps;
            l.duplexSideMode = r.binding;
            ImpositionInput in;
            imp_BuildInput(&l, &in);
            const Box b = through(imp_ToDeviceMatrix(in, imp_PlacePage(in, 1, r.side)), pw, ph);
            const float g = r.side == 2 && r.binding != 0 ? g2 : g1;
            switch (r.edge) {
            case Left: EXPECT_NEAR(b.left, g, 0.5f); break;
            case Right: EXPECT_NEAR(b.right, W - g, 0.5f); break;
            case Top: EXPECT_NEAR(b.top, g, 0.5f); break;
            case Bottom: EXPECT_NEAR(b.bottom, H - g, 0.5f); break;
            }
            if (keeps)
                EXPECT_TRUE(b.right - b.left < pw - 1 || b.bottom - b.top < ph - 1);
            else {
                EXPECT_NEAR(b.right - b.left, pw, 0.01f);
                EXPECT_NEAR(b.bottom - b.top, ph, 0.01f);
            }
        }
}

// One page per sheet: the page's drawing origin lands at its left and top margins on paper, and
// its printable area keeps its size, whatever the gaps below and beside the printable areas.
// Rows in tenths of a millimetre; the sheet is the page's paper.
TEST(ImpositionTest, MarginsPutThePageWhereTheySay)
{
    struct Row {
        const char* what;
        WORD offsetY, printableHeight; // the paper's printable area down the page
        WORD left, top, right, bottom; // the page's margins
    };
    const Row rows[] = {
        {"even gaps", 40, 2890, 40, 40, 40, 40},
        {"a deeper gap below", 40, 2830, 40, 40, 40, 100},
        {"a deeper gap above", 100, 2830, 40, 100, 40, 40},
        {"margins wider than the gaps", 40, 2890, 60, 150, 40, 70},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        LayoutRecord l = A4_Layout();
        for (PaperHead* h : {&l.physical, &l.logical}) {
            h->offsetY = r.offsetY;
            h->printableHeight = r.printableHeight;
        }
        l.physical.left = r.left;
        l.physical.top = r.top;
        l.physical.right = r.right;
        l.physical.bottom = r.bottom;
        ImpMatrix d{};
        ASSERT_EQ(imp_SlotDeviceMatrix(&l, 0, 0, false, &d), 0);
        const Box b = through(d, 2020 * kDots, r.printableHeight * kDots);
        EXPECT_NEAR(b.left, r.left * kDots, 0.01f);
        EXPECT_NEAR(b.top, r.top * kDots, 0.01f);
        EXPECT_NEAR(b.right - b.left, 2020 * kDots, 0.01f);
        EXPECT_NEAR(b.bottom - b.top, r.printableHeight * kDots, 0.01f);
    }
}

// The layout's edge cases: alignment 4 centres a zoomed page; binding 1 turns only the backs of
// sheets fed turned, binding 2 only those of sheets not turned.
TEST(ImpositionTest, AlignmentAndTheBackSideTurnFollowTheLayout)
{
    LayoutRecord l = A4_Layout();
    l.zoomOn = 1;
    l.zoom = 50;
    l.item382Mode = 4;
    ImpMatrix m{};
    ASSERT_EQ(imp_SlotDeviceMatrix(&l, 0, 0, false, &m), 0);
    const Box b = through(m, 2020 * kDots, 2890 * kDots);
    // Half the size, centred in the printable area: centres meet.
    EXPECT_NEAR((b.left + b.right) / 2, (40 + 1010) * kDots, 1.0f);
    EXPECT_NEAR((b.top + b.bottom) / 2, (40 + 1445) * kDots, 1.0f);
    EXPECT_NEAR(b.right - b.left, 1010 * kDots, 0.01f);
    l = A4_Layout();
    struct Row {
        DWORD binding;
        bool turned;
        bool turnsBack;
    };
    for (const Row& r : {Row{1, false, false}, Row{1, true, true}, Row{2, false, true}, Row{2, true, false}}) {
        l.duplexSideMode = r.binding;
        ImpMatrix front{}, back{};
        ASSERT_EQ(imp_SlotDeviceMatrix(&l, 0, 0, r.turned, &front), 0);
        ASSERT_EQ(imp_SlotDeviceMatrix(&l, 0, 1, r.turned, &back), 0);
        EXPECT_EQ(back.a < 0, r.turnsBack) << r.binding << " " << r.turned;
        EXPECT_EQ(front.a > 0, true);
    }
    EXPECT_EQ(imp_SlotDeviceMatrix(&l, 32, 0, false, &m), -1);
    EXPECT_EQ(imp_SlotDeviceMatrix(&l, -1, 0, false, &m), -1);
    EXPECT_EQ(imp_SlotDeviceMatrix(&l, 0, 2, false, &m), -1);
    EXPECT_EQ(imp_SlotDeviceMatrix(nullptr, 0, 0, false, &m), -1);
}

// Booklet halves: the two halves of a side hold their pages on either side of the fold without
// overlap; the mirror flag turns a page round about the sheet's centre; the creep moves each page
// that much further from the fold.
TEST(ImpositionTest, BookletHalvesSitEitherSideOfTheFoldMovedByTheCreep)
{
    LayoutRecord l = A4_Layout();
    // A5 pages on an A4 sheet.
    l.physical.width = 1480;
    l.physical.height = 2100;
    l.physical.printableWidth = 1400;
    l.physical.printableHeight = 2020;
    const float pw = 1400 * kDots, ph = 2020 * kDots, H = 2970 * kDots;
    const auto box = [&](int half, bool mirror, WORD creep) {
        l.item324Value = creep;
        ImpMatrix m{};
        EXPECT_EQ(imp_BookletHalfMatrix(&l, half, mirror, 0, &m), 0);
        return std::pair{through(m, pw, ph), m};
    };
    for (DWORD binding : {1u, 2u})
        for (bool turned : {false, true}) {
            SCOPED_TRACE(testing::Message() << "binding " << binding << (turned ? " turned" : ""));
            l.item322Mode = binding;
            // The engine's mirror flag: set for binding 2, inverted on a back fed turned.
            const bool mirror = (binding == 2) != turned;
            const auto [first, m0] = box(0, mirror, 0);
            const auto [second, m1] = box(1, mirror, 0);
            // Either side of the fold, one above and one below.
            EXPECT_TRUE((first.bottom <= H / 2 + 1 && second.top >= H / 2 - 1) ||
                        (second.bottom <= H / 2 + 1 && first.top >= H / 2 - 1));
            // The mirror flag turns the page a half round about the sheet's centre.
            const auto [turnedFirst, mt] = box(0, !mirror, 0);
            EXPECT_NEAR(turnedFirst.top, H - first.bottom, 1.5f);
            EXPECT_NEAR(turnedFirst.left, 2100 * kDots - first.right, 1.5f);
            EXPECT_NEAR(mt.a, -m0.a, 1e-4f);
            EXPECT_NEAR(mt.b, -m0.b, 1e-4f);
            // 100 tenths of creep: each page 236.2 pixels further from the fold.
            const float creep = 100 * kDots;
            for (int half : {0, 1}) {
                const Box plain = box(half, mirror, 0).first, crept = box(half, mirror, 100).first;
                const float before = std::min(std::abs(plain.top - H / 2), std::abs(plain.bottom - H / 2));
                const float after = std::min(std::abs(crept.top - H / 2), std::abs(crept.bottom - H / 2));
                EXPECT_NEAR(after - before, creep, 0.5f) << "half " << half;
            }
        }
    ImpMatrix m{};
    EXPECT_EQ(imp_BookletHalfMatrix(&l, 2, false, 0, &m), -1);
}

// A 2 x 2 poster on an unrotated placement sends its tiles row by row; 3 x 3 and 4 x 4 posters in
// every rotation visit each tile of the grid once, and the enlarged page covers the grid's tiles
// exactly.
TEST(ImpositionTest, PosterTilesCoverTheEnlargedPageOnce)
{
    LayoutRecord l = A4_Layout();
    l.posterColumns = l.posterRows = 2;
    ImpPosterGrid grid{};
    ASSERT_EQ(imp_PosterGrid(&l, &grid), 0);
    std::vector<std::pair<int, int>> order;
    for (int n = 0; n < 4; ++n) {
        int x = 0, y = 0;
        imp_PosterTilePosition(grid, n, &x, &y);
        order.emplace_back(x, y);
    }
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    for (WORD size : {3, 4})
        for (DWORD landscape : {0u, 1u})
            for (BYTE turn : {0, 3}) {
                SCOPED_TRACE(testing::Message() << size << " x " << size << " landscape " << landscape << " turn " << int(turn));
                l = A4_Layout();
                l.posterColumns = l.posterRows = size;
                l.landscape = l.landscapeOrientation = l.landscapeSheet = landscape;
                l.item437Mode = turn;
                ASSERT_EQ(imp_PosterGrid(&l, &grid), 0);
                std::set<std::pair<int, int>> seen;
                for (int n = 0; n < size * size; ++n) {
                    int x = 0, y = 0;
                    imp_PosterTilePosition(grid, n, &x, &y);
                    EXPECT_TRUE(x >= 0 && x < size && y >= 0 && y < size);
                    EXPECT_TRUE(seen.insert({x, y}).second);
                    ImpMatrix tile{};
                    ASSERT_EQ(imp_PosterTileMatrix(grid, n, &tile), 0);
                    EXPECT_NEAR(tile.tx, grid.base.tx - x * grid.tileWidth, 0.01f);
                    EXPECT_NEAR(tile.ty, grid.base.ty - y * grid.tileHeight, 0.01f);
                }
                EXPECT_EQ(seen.size(), size_t(size * size));
                // The enlarged page fills the enlarged printable area: size tiles each way.
                const auto [pw, ph] = drawingArea(l);
                const Box b = through(grid.base, pw, ph);
                EXPECT_NEAR(b.right - b.left, size * grid.tileWidth, 2.0f);
                EXPECT_NEAR(b.bottom - b.top, size * grid.tileHeight, 2.0f);
                ImpMatrix m{};
                EXPECT_EQ(imp_PosterTileMatrix(grid, size * size, &m), -1);
                EXPECT_EQ(imp_PosterTileMatrix(grid, -1, &m), -1);
            }
    // A skewed or degenerate base has no walk.
    grid.base = {1, 1, 0, 1, 0, 0};
    EXPECT_EQ(imp_PosterGridSetup(&grid), -1);
    grid.base = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(imp_PosterGridSetup(&grid), -1);
    l.posterColumns = 5;
    EXPECT_EQ(imp_PosterGrid(&l, &grid), -1);
}

// The neutral transform draws the sheet as its own page; slot rectangles through it are the
// cells; the sheet's orientation follows the grid.
TEST(ImpositionTest, SlotRectanglesAreTheCellsInTheNeutralSpace)
{
    LayoutRecord l = A4_Layout();
    nUp(l, 4, 0, 0);
    ImpMatrix neutral{};
    ASSERT_EQ(imp_NeutralMatrix(&l, &neutral), 0);
    EXPECT_EQ(neutral.a, 1);
    EXPECT_EQ(neutral.d, 1);
    const float cw = 1010 * kDots, ch = 1445 * kDots;
    std::set<std::pair<LONG, LONG>> corners;
    for (int slot = 0; slot < 4; ++slot) {
        RECTL r{};
        ASSERT_EQ(imp_SlotRectangle(&l, slot, 0, false, &r), 0);
        EXPECT_NEAR(r.right - r.left, cw, 1.0f);
        EXPECT_NEAR(r.bottom - r.top, ch, 1.0f);
        corners.insert({r.left, r.top});
        // Through the neutral transform the rectangle is the slot's page place.
        ImpMatrix d{};
        ASSERT_EQ(imp_SlotDeviceMatrix(&l, slot, 0, false, &d), 0);
        const Box page = through(d, 2020 * kDots, 2890 * kDots);
        EXPECT_NEAR(r.left + neutral.tx, page.left, 1.5f);
        EXPECT_NEAR(r.top + neutral.ty, page.top, 1.5f);
    }
    EXPECT_EQ(corners.size(), 4u);
    RECTL r{};
    EXPECT_EQ(imp_SlotRectangle(&l, 32, 0, false, &r), -1);
    // 8 pages per sheet turn the cells: a portrait document gets a landscape sheet.
    nUp(l, 8, 0, 0);
    EXPECT_TRUE(imp_SheetIsLandscape(&l, false));
    nUp(l, 4, 0, 0);
    EXPECT_FALSE(imp_SheetIsLandscape(&l, false));
    EXPECT_EQ(imp_BookletSheetCount(0), 0u);
    EXPECT_EQ(imp_BookletSheetCount(5), 2u);
    EXPECT_EQ(imp_BookletSheetCount(8), 2u);
}

// The overlay's repetition offsets (escape 0x5004) move the surface by their own pixels, exactly,
// on a portrait and on a landscape sheet: a drawing at p lands where the neutral transform puts
// p + offset, also for an offset far past the printable origin or up and left of it.
TEST(ImpositionTest, RepetitionOffsetsMoveTheSurfaceByTheirOwnPixels)
{
    for (const DWORD landscape : {0u, 1u}) {
        LayoutRecord l = A4_Layout();
        nUp(l, 1, landscape, 0);
        ImpMatrix neutral{};
        ASSERT_EQ(imp_NeutralMatrix(&l, &neutral), 0);
        const std::pair<float, float> offsets[] = {{0, 0}, {1363, 0}, {4089, 6690}, {-10, -10}, {7, 349}};
        for (const auto& [dx, dy] : offsets) {
            ImpMatrix moved{};
            ASSERT_EQ(imp_PosterMarkMatrix(&l, dx, dy, &moved), 0) << dx << "," << dy;
            for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {120.0f, 35.0f}}) {
                const float mx = x * moved.a + y * moved.c + moved.tx, my = x * moved.b + y * moved.d + moved.ty;
                const float nx = (x + dx) * neutral.a + (y + dy) * neutral.c + neutral.tx;
                const float ny = (x + dx) * neutral.b + (y + dy) * neutral.d + neutral.ty;
                EXPECT_NEAR(mx, nx, 0.01f) << landscape << " " << dx << "," << dy;
                EXPECT_NEAR(my, ny, 0.01f) << landscape << " " << dx << "," << dy;
            }
        }
    }
    ImpMatrix m{};
    EXPECT_EQ(imp_PosterMarkMatrix(nullptr, 0, 0, &m), -1);
}
