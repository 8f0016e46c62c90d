// Where the pages of a sheet land on paper, seen through the real decomposer: a document printed
// through libzephren.so's DDI entries (the engine harness) comes out of libzephdec.so, jbigkit
// decodes each sheet, and every page's mark is found on it. A page p draws one black bar, p units
// wide and one unit high, near its top-left corner: the bar's length tells the page, the cell it
// lies in tells the slot, and the cell corner it lies nearest and the way its long side runs tell
// which way up the page stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DDC_Compiler.h"
#include "DdiJob.h"
#include "HostPath.h"
#include "PdevModel.h"
#include "StreamInspector.h"
#include "ZephrenFolder.h"
#include "pdev_Pdev.h"
#include "support/ScratchDir.h"

namespace {

// The harness's A4 at 600 dpi: 4 mm of printable offset (94.49 pixels), printable 2020 x 2890
// tenths (4771.65 x 6826.77 pixels), the sheet 4960.63 x 7015.75 pixels.
constexpr double kDots = 600.0 / 254.0;
constexpr double kOffset = 40 * kDots;
constexpr double kPrintableWidth = 2020 * kDots, kPrintableHeight = 2890 * kDots;
constexpr LONG kUnit = 300; // surface pixels
constexpr LONG kInset = 200;

// DDM ids of the settings the rows write.
constexpr WORD kIdPagesPerSheet = 295, kIdOrder = 264, kIdLayout = 321, kIdPosterGrid = 296,
               kIdBookletKind = 446, kIdReverseOrder = 1312;

struct Ink {
    long left, top, right, bottom; // inclusive
    long count;
};

bool black(const SiImage& image, long x, long y)
{
    const size_t row = (image.width + 7) / 8;
    return ((image.bitmap[size_t(y) * row + size_t(x) / 8] >> (7 - x % 8)) & 1) != 0;
}

// The connected pieces of ink on a sheet (four neighbours).
std::vector<Ink> inkOf(const SiImage& image)
{
    const long w = long(image.width), h = long(image.height);
    std::vector<bool> seen(size_t(w) * size_t(h));
    std::vector<std::pair<long, long>> stack;
    std::vector<Ink> out;
    const size_t rowBytes = (image.width + 7) / 8;
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
            // White bytes are passed over whole: the marks cover little of the sheet.
            if (x % 8 == 0 && image.bitmap[size_t(y) * rowBytes + size_t(x) / 8] == 0) {
                x += 7;
                continue;
            }
            if (seen[size_t(y * w + x)] || !black(image, x, y))
                continue;
            Ink ink{x, y, x, y, 0};
            seen[size_t(y * w + x)] = true;
            stack.push_back({x, y});
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++ink.count;
                ink.left = std::min(ink.left, px);
                ink.right = std::max(ink.right, px);
                ink.top = std::min(ink.top, py);
                ink.bottom = std::max(ink.bottom, py);
                for (const auto& [nx, ny] : {std::pair{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}})
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h && !seen[size_t(ny * w + nx)] && black(image, nx, ny)) {
                        seen[size_t(ny * w + nx)] = true;
                        stack.push_back({nx, ny});
                    }
            }
            out.push_back(ink);
        }
    return out;
}

// Page p's mark: a bar p units wide and one high, kInset from the surface's top-left corner.
DjRect markOf(int page)
{
    return {kInset, kInset, kInset + page * kUnit, kInset + kUnit};
}

// A printed sheet's page attributes by item: the first byte of each item's value.
using Attributes = std::map<int, int>;

Attributes attributesOf(const SiPage& page)
{
    Attributes out;
    const std::vector<uint8_t>& a = page.attributes;
    for (size_t i = 0; i + 2 < a.size();) {
        size_t length = 0;
        switch (a[i + 1]) {
        case 0xA1: length = 1; break;
        case 0xA2: length = 2; break;
        case 0xA4: case 0xC2: case 0xC3: length = 4; break;
        case 0xC4: length = 8; break;
        default: return out;
        }
        out[a[i]] = a[i + 2];
        i += 2 + length;
    }
    return out;
}

struct Printed {
    bool ok = false;
    std::vector<SiImage> sheets;
    std::vector<Attributes> attributes; // of each sheet
    std::string log;
};

// The pages, each its rectangles, printed with the settings; before each page, when given, the
// test may reach into the PDEV.
// The host's model compiled into the folder in place of its own, when a text is given.
bool placeModel(const std::string& folder, const std::string& model, std::string& log)
{
    std::vector<DdcOutput> outputs;
    std::string message;
    if (!DDC_Compile(model, outputs, message)) {
        log += "the model does not compile: " + message + "\n";
        return false;
    }
    for (const DdcOutput& o : outputs) {
        std::ofstream file(folder + o.name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(o.bytes.data()), std::streamsize(o.bytes.size()));
        if (!file) {
            log += "cannot write " + o.name + "\n";
            return false;
        }
    }
    return true;
}

// A page drawn in place of its rectangles: between StartPage and SendPage.
using PageDrawing = std::function<bool(DjDocument&, size_t)>;

Printed print(const std::vector<std::vector<DjRect>>& pages, const std::vector<DjSetting>& settings,
              const std::function<void(PdevState*, size_t)>& beforePage = {}, const std::string& model = {},
              const PageDrawing& drawing = {})
{
    Printed out;
    ScratchDir dir;
    if (!dir.ok())
        return out;
    const std::string folder = dir.path("driver") + "/";
    if (!DJ_PrepareFolder(folder, builtLibraries(), out.log) || (!model.empty() && !placeModel(folder, model, out.log)))
        return out;
    DjDocument d;
    bool ok = DJ_OpenDocument(d, folder, out.log, settings);
    for (size_t i = 0; ok && i < pages.size(); ++i) {
        if (beforePage)
            beforePage(static_cast<PdevState*>(d.pdev), i);
        ok = drawing ? drawing(d, i) : DJ_PrintPageRects(d, pages[i], out.log);
    }
    std::vector<uint8_t> bytes;
    ok = DJ_CloseDocument(d, &bytes) && ok;
    const SiJob job = SI_InspectJob(bytes.data(), bytes.size());
    if (!ok || job.error != "") {
        out.log += job.error;
        return out;
    }
    for (const SiPage& page : job.pages) {
        out.attributes.push_back(attributesOf(page));
        out.sheets.push_back(SI_DecodePage(page));
        if (out.sheets.back().error != "") {
            out.log += out.sheets.back().error;
            return out;
        }
    }
    out.ok = true;
    return out;
}

enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };

const char* nameOf(Corner c)
{
    static const char* const kNames[] = {"top-left", "top-right", "bottom-left", "bottom-right"};
    return kNames[c];
}

// Where a mark lies on a sheet: its page (its long side over its short one), the cell of the
// printable area's columns x rows grid holding its centre (column, row from the top-left), the
// cell corner it lies nearest, whether its long side runs across and whether it is solid black.
struct Found {
    int page;
    int column, row;
    Corner corner;
    bool across;
    bool solid;
};

std::vector<Found> marksOn(const SiImage& sheet, int columns, int rows)
{
    const double cw = kPrintableWidth / columns, ch = kPrintableHeight / rows;
    std::vector<Found> out;
    for (const Ink& ink : inkOf(sheet)) {
        const long w = ink.right + 1 - ink.left, h = ink.bottom + 1 - ink.top;
        const double cx = (ink.left + ink.right + 1) / 2.0 - kOffset, cy = (ink.top + ink.bottom + 1) / 2.0 - kOffset;
        const int column = int(std::floor(cx / cw)), row = int(std::floor(cy / ch));
        const bool left = cx - column * cw < cw / 2, top = cy - row * ch < ch / 2;
        out.push_back({int(std::lround(double(std::max(w, h)) / double(std::min(w, h)))), column, row,
                       top ? (left ? TopLeft : TopRight) : (left ? BottomLeft : BottomRight), w > h,
                       ink.count == w * h});
    }
    std::sort(out.begin(), out.end(), [](const Found& a, const Found& b) { return a.page < b.page; });
    return out;
}

std::string describe(const std::vector<Found>& found)
{
    std::string s;
    for (const Found& f : found)
        s += "page " + std::to_string(f.page) + " in (" + std::to_string(f.column) + ", " + std::to_string(f.row) +
             ") " + nameOf(f.corner) + (f.across ? " across" : " upright") + (f.solid ? "" : " not solid") + "; ";
    return s;
}

} // namespace

// Every page order of 4 pages per sheet, both orientations, and 2 pages per sheet: each order
// fills the cells in its reading direction (as the
// sheet is read: a portrait document's 4-up sheet as it comes out, a landscape document's turned
// a quarter clockwise so that its pages stand upright). Orders 3 to 6 read left to right then
// down, down then left to right, right to left then down, down then right to left; orders 0 to 2,
// which have no traversal of their own, fill the rows from the bottom left on more than two pages. The cells are (column, row) on paper from the top-left.
TEST(ImpositionRefereeTest, NUpPagesLandInTheirOrdersCellsOnPaper)
{
    ASSERT_TRUE(pdevModels());
    using Cells = std::vector<std::pair<int, int>>;
    // A portrait document's 4-up sheet read as it comes out.
    const Cells rowsFromTopLeft = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const Cells rowsFromBottomLeft = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    const Cells columnsFromTopLeft = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    const Cells rowsFromTopRight = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
    const Cells columnsFromTopRight = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
    // A landscape document's: read turned a quarter clockwise, its top-left is the paper's
    // bottom-left and its rows run up the paper.
    const Cells turnedRows = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    const Cells turnedColumns = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    const Cells turnedRowsFromRight = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    const Cells turnedColumnsFromRight = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    struct Row {
        int pages, orientation, order;
        int columns, rows; // on paper
        Cells cells;       // of pages 1, 2, ...
        Corner corner;     // where a page's top-left corner lies in its cell on paper
        bool across;       // whether a page's width runs across the paper
    };
    const Row table[] = {
        {4, 1, 0, 2, 2, rowsFromBottomLeft, TopLeft, true},
        {4, 1, 1, 2, 2, rowsFromBottomLeft, TopLeft, true},
        {4, 1, 2, 2, 2, rowsFromBottomLeft, TopLeft, true},
        {4, 1, 3, 2, 2, rowsFromTopLeft, TopLeft, true},
        {4, 1, 4, 2, 2, columnsFromTopLeft, TopLeft, true},
        {4, 1, 5, 2, 2, rowsFromTopRight, TopLeft, true},
        {4, 1, 6, 2, 2, columnsFromTopRight, TopLeft, true},
        {4, 2, 0, 2, 2, rowsFromBottomLeft, BottomLeft, false},
        {4, 2, 3, 2, 2, turnedRows, BottomLeft, false},
        {4, 2, 4, 2, 2, turnedColumns, BottomLeft, false},
        {4, 2, 5, 2, 2, turnedRowsFromRight, BottomLeft, false},
        {4, 2, 6, 2, 2, turnedColumnsFromRight, BottomLeft, false},
        // Two portrait pages turned side by side (read turned, page 1 on the left: the paper's
        // bottom); two landscape pages one above the other.
        {2, 1, 1, 1, 2, {{0, 1}, {0, 0}}, BottomLeft, false},
        {2, 2, 1, 1, 2, {{0, 0}, {0, 1}}, TopLeft, true},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(testing::Message() << r.pages << " up, orientation " << r.orientation << ", order " << r.order);
        std::vector<std::vector<DjRect>> pages;
        for (int p = 1; p <= r.pages; ++p)
            pages.push_back({markOf(p)});
        const Printed printed = print(pages, {{kIdOrientation, r.orientation},
                                              {kIdPagesPerSheet, r.pages},
                                              {kIdOrder, r.order}});
        ASSERT_TRUE(printed.ok) << printed.log;
        ASSERT_EQ(printed.sheets.size(), 1u);
        const std::vector<Found> found = marksOn(printed.sheets[0], r.columns, r.rows);
        ASSERT_EQ(found.size(), size_t(r.pages)) << describe(found);
        for (int p = 1; p <= r.pages; ++p) {
            const Found& f = found[size_t(p - 1)];
            ASSERT_EQ(f.page, p) << describe(found);
            EXPECT_EQ(std::pair(f.column, f.row), r.cells[size_t(p - 1)]) << describe(found);
            EXPECT_EQ(f.corner, r.corner) << describe(found);
            EXPECT_TRUE(f.solid) << describe(found);
            if (p > 1) {
                EXPECT_EQ(f.across, r.across) << describe(found);
            }
        }
    }
}

// A 2 x 2 poster of one page: the page is cut into quarters, one on each sheet, enlarged twice.
// The page marks each quarter at its top-left with a bar of its own (top-left 1 unit, top-right 2,
// bottom-left 3, bottom-right 4): sheet 1 is the page's top-left quarter, then top-right,
// bottom-left, bottom-right, each the right way up.
TEST(ImpositionRefereeTest, PosterTilesAreThePagesQuartersInReadingOrder)
{
    ASSERT_TRUE(pdevModels());
    const LONG halfWidth = LONG(kPrintableWidth / 2), halfHeight = LONG(kPrintableHeight / 2);
    std::vector<DjRect> marks;
    for (int q = 0; q < 4; ++q) {
        DjRect r = markOf(q + 1);
        const LONG dx = (q % 2) * halfWidth, dy = (q / 2) * halfHeight;
        marks.push_back({r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
    }
    const Printed printed = print({marks}, {{kIdLayout, 1}, {kIdPosterGrid, 514}});
    ASSERT_TRUE(printed.ok) << printed.log;
    ASSERT_EQ(printed.sheets.size(), 4u);
    std::vector<Ink> pieces;
    for (const SiImage& sheet : printed.sheets) {
        const std::vector<Ink> ink = inkOf(sheet);
        ASSERT_EQ(ink.size(), 1u);
        pieces.push_back(ink[0]);
    }
    for (size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(testing::Message() << "sheet " << n + 1);
        const Ink& ink = pieces[n];
        EXPECT_EQ(ink.count, (ink.right + 1 - ink.left) * (ink.bottom + 1 - ink.top)) << "solid";
        // The bar twice its size, from twice its inset inside the sheet's printable corner.
        EXPECT_NEAR(ink.left, kOffset + 2 * kInset, 2.0);
        EXPECT_NEAR(ink.top, kOffset + 2 * kInset, 2.0);
        EXPECT_NEAR(ink.right + 1 - ink.left, 2 * kUnit * long(n + 1), 2.0);
        EXPECT_NEAR(ink.bottom + 1 - ink.top, 2 * kUnit, 2.0);
    }
}

// A booklet of four pages on one sheet: its outside holds page 4 and page 1, its inside pages 2
// and 3, each side's two pages standing the same way in the two halves of the paper, the earlier
// page of the inside and the later of the outside on the same half.
TEST(ImpositionRefereeTest, BookletSidesHoldTheirPagesInTheHalvesOfThePaper)
{
    ASSERT_TRUE(pdevModels());
    std::vector<std::vector<DjRect>> pages;
    for (int p = 1; p <= 4; ++p)
        pages.push_back({markOf(p)});
    const Printed printed = print(pages, {{kIdLayout, 2}, {kIdBookletKind, 0}});
    ASSERT_TRUE(printed.ok) << printed.log;
    ASSERT_EQ(printed.sheets.size(), 2u);
    const std::vector<Found> outside = marksOn(printed.sheets[0], 1, 2);
    const std::vector<Found> inside = marksOn(printed.sheets[1], 1, 2);
    ASSERT_EQ(outside.size(), 2u) << describe(outside);
    ASSERT_EQ(inside.size(), 2u) << describe(inside);
    EXPECT_EQ(outside[0].page, 1) << describe(outside);
    EXPECT_EQ(outside[1].page, 4) << describe(outside);
    EXPECT_EQ(inside[0].page, 2) << describe(inside);
    EXPECT_EQ(inside[1].page, 3) << describe(inside);
    EXPECT_NE(outside[0].row, outside[1].row) << describe(outside);
    EXPECT_NE(inside[0].row, inside[1].row) << describe(inside);
    EXPECT_EQ(outside[1].row, inside[0].row) << describe(outside) << describe(inside);
    for (const std::vector<Found>* side : {&outside, &inside}) {
        EXPECT_EQ((*side)[0].corner, (*side)[1].corner) << describe(*side);
        EXPECT_TRUE((*side)[0].solid && (*side)[1].solid) << describe(*side);
    }
}

// Booklets of 8 and 6 pages, bound on either side: every printed side, in the order the sheets
// come out, holds the pages of the booklet's page order in its halves (slot 0 | slot 1: 8 pages
// [8|1], [2|7], [6|3], [4|5]; the other binding [1|8], [7|2], [3|6], [5|4]; 6 pages [-|1],
// [2|-], [6|3], [4|5] and [1|-], [-|2], [3|6], [5|4]). Read turned a quarter clockwise, a
// binding-1 side holds slot 0 on the left: the paper's bottom half, each page's top-left corner
// at the bottom left of its half and its width running up the paper. The other binding turns
// every side half round: slot 0 on top, the corners at the top right.
TEST(ImpositionRefereeTest, BookletPagesLandOnTheirHalfOfEachSideAndStandTheRightWay)
{
    ASSERT_TRUE(pdevModels());
    constexpr WORD kIdBinding = 322;
    struct Side {
        int slot0, slot1; // pages from 1; 0: the half is blank
    };
    struct Row {
        int pages;
        LONG binding;
        std::vector<Side> sides;
        int slot0Row;  // the paper's half (row from the top) slot 0 lands in
        Corner corner; // where a page's top-left corner lies in its half
    };
    const Row table[] = {
        {8, 0, {{8, 1}, {2, 7}, {6, 3}, {4, 5}}, 1, BottomLeft},
        {8, 1, {{1, 8}, {7, 2}, {3, 6}, {5, 4}}, 0, TopRight},
        {6, 0, {{0, 1}, {2, 0}, {6, 3}, {4, 5}}, 1, BottomLeft},
        {6, 1, {{1, 0}, {0, 2}, {3, 6}, {5, 4}}, 0, TopRight},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(testing::Message() << r.pages << " pages, binding setting " << r.binding);
        std::vector<std::vector<DjRect>> pages;
        for (int p = 1; p <= r.pages; ++p)
            pages.push_back({markOf(p)});
        const Printed printed = print(pages, {{kIdLayout, 2}, {kIdBookletKind, 0}, {kIdBinding, r.binding}});
        ASSERT_TRUE(printed.ok) << printed.log;
        ASSERT_EQ(printed.sheets.size(), r.sides.size());
        for (size_t n = 0; n < r.sides.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "side " << n + 1);
            const Side& side = r.sides[n];
            const std::vector<Found> found = marksOn(printed.sheets[n], 1, 2);
            std::vector<std::pair<int, int>> expected; // (page, row)
            for (const auto& [page, row] : {std::pair{side.slot0, r.slot0Row}, {side.slot1, 1 - r.slot0Row}})
                if (page != 0)
                    expected.push_back({page, row});
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(found.size(), expected.size()) << describe(found);
            for (size_t k = 0; k < found.size(); ++k) {
                EXPECT_EQ(found[k].page, expected[k].first) << describe(found);
                EXPECT_EQ(found[k].column, 0) << describe(found);
                EXPECT_EQ(found[k].row, expected[k].second) << describe(found);
                EXPECT_EQ(found[k].corner, r.corner) << describe(found);
                EXPECT_FALSE(found[k].across) << describe(found);
                EXPECT_TRUE(found[k].solid) << describe(found);
            }
        }
    }
}

// Pages stored and sent back in another order keep their place and their colour: each carries the
// page transform and the black it draws with, although the page stored before it set the same.
TEST(ImpositionRefereeTest, StoredPagesSentInReverseOrderKeepTheirPlaceAndColour)
{
    ASSERT_TRUE(pdevModels());
    std::vector<std::vector<DjRect>> pages;
    for (int p = 1; p <= 3; ++p)
        pages.push_back({markOf(p)});
    const Printed printed = print(pages, {{kIdReverseOrder, 1}});
    ASSERT_TRUE(printed.ok) << printed.log;
    ASSERT_EQ(printed.sheets.size(), 3u);
    for (size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(testing::Message() << "sheet " << n + 1);
        const std::vector<Ink> ink = inkOf(printed.sheets[n]);
        ASSERT_EQ(ink.size(), 1u);
        const DjRect mark = markOf(int(3 - n));
        EXPECT_NEAR(ink[0].left, mark.left + kOffset, 1.0);
        EXPECT_NEAR(ink[0].top, mark.top + kOffset, 1.0);
        EXPECT_NEAR(ink[0].right + 1, mark.right + kOffset, 1.0);
        EXPECT_NEAR(ink[0].bottom + 1, mark.bottom + kOffset, 1.0);
        EXPECT_EQ(ink[0].count, (ink[0].right + 1 - ink[0].left) * (ink[0].bottom + 1 - ink[0].top)) << "solid";
    }
}

// One page per sheet with the page margins the margins escape writes into the layout record (here
// between the pages, after the first has read the paper): the second page's printable area moves
// from the printer's offsets (4 mm all round) to the margins, 3 mm at the left and 6 mm at the
// top, its corners with it, although the margin at the bottom (2 mm) differs from the top one.
TEST(ImpositionRefereeTest, APageLandsAtItsMarginsOnPaper)
{
    ASSERT_TRUE(pdevModels());
    const LONG right = LONG(kPrintableWidth), bottom = LONG(kPrintableHeight);
    const std::vector<DjRect> page = {markOf(1), {right - 300, bottom - 300, right - 100, bottom - 100}};
    const Printed printed = print({page, page}, {}, [](PdevState* pdev, size_t n) {
        if (n == 1) {
            PaperHead& head = pdev->layout.physical;
            head.left = 30;
            head.top = 60;
            head.right = 50;
            head.bottom = 20;
        }
    });
    ASSERT_TRUE(printed.ok) << printed.log;
    ASSERT_EQ(printed.sheets.size(), 2u);
    struct Origin {
        double x, y;
    };
    for (const auto& [n, origin] : {std::pair{0, Origin{kOffset, kOffset}}, {1, Origin{30 * kDots, 60 * kDots}}}) {
        SCOPED_TRACE(testing::Message() << "page " << n + 1);
        std::vector<Ink> ink = inkOf(printed.sheets[size_t(n)]);
        ASSERT_EQ(ink.size(), 2u);
        std::sort(ink.begin(), ink.end(), [](const Ink& a, const Ink& b) { return a.top < b.top; });
        EXPECT_NEAR(ink[0].left, origin.x + kInset, 1.0);
        EXPECT_NEAR(ink[0].top, origin.y + kInset, 1.0);
        EXPECT_NEAR(ink[1].right + 1, origin.x + right - 100, 1.0);
        EXPECT_NEAR(ink[1].bottom + 1, origin.y + bottom - 100, 1.0);
    }
}

namespace {

// The host's model with feed records: trays 1 and 2 feed A4 turned, tray 2 prints one side only,
// tray 3 has no record.
std::string feedModelText()
{
    std::string text = DJ_ModelText();
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return at != std::string::npos;
    };
    const bool ok = replace("  record 15 1 {",
                            "  record 5 1 { name \"Turned tray\" size 1700 value 0 ddmids [] ids [9] byte 1 second \"2\" }\n"
                            "  record 5 2 { name \"One-sided tray\" size 1700 value 0 ddmids [] ids [9] byte 0 second \"2\" }\n"
                            "  record 15 1 {");
    return ok ? text : std::string();
}

constexpr WORD kIdSource = 265, kIdCoverMode = 332, kIdCoverSource = 333, kIdRotate180 = 437;
constexpr int kTurnItem = 0x91;

// Black PATCOPY blits of the rectangles on the open page.
bool blits(DjDocument& d, const std::vector<DjRect>& rects)
{
    for (const DjRect& r : rects) {
        RECTL rect = {r.left, r.top, r.right, r.bottom};
        BRUSHOBJ black{0x000000, nullptr, 0};
        POINTL origin{0, 0};
        if (DDI_Call<PFN_DrvBitBlt>(&d.driver, INDEX_DrvBitBlt, &d.surface, nullptr, nullptr, nullptr, nullptr, &rect,
                                    nullptr, nullptr, &black, &origin, ROP4{0xF0F0}) != TRUE)
            return false;
    }
    return true;
}

} // namespace

// Two-sided jobs of four pages through the whole road on a model that describes its trays: each
// printed side's turn flag as the printer receives it tells the tray it came from. A cover tray
// that prints one side only gives the cover sheet no back: only the first page comes from it.
TEST(ImpositionRefereeTest, FeedRecordsDecideTurnedSidesAndCovers)
{
    ASSERT_TRUE(pdevModels());
    const std::string model = feedModelText();
    ASSERT_FALSE(model.empty());
    struct Row {
        const char* what;
        std::vector<DjSetting> settings;
        std::vector<int> turned; // of each printed side
    };
    const Row table[] = {
        {"A4 from the turned tray", {{kIdDuplex, 2}, {kIdSource, 1}}, {1, 1, 1, 1}},
        {"A4 from a tray without a record", {{kIdDuplex, 2}, {kIdSource, 3}}, {0, 0, 0, 0}},
        {"a cover from a two-sided tray", {{kIdDuplex, 2}, {kIdSource, 3}, {kIdCoverMode, 1}, {kIdCoverSource, 1}},
         {1, 1, 0, 0}},
        {"a cover from a one-sided tray", {{kIdDuplex, 2}, {kIdSource, 3}, {kIdCoverMode, 1}, {kIdCoverSource, 2}},
         {1, 0, 0, 0}},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::vector<DjRect>> pages;
        for (int p = 1; p <= 4; ++p)
            pages.push_back({markOf(p)});
        const Printed printed = print(pages, r.settings, {}, model);
        ASSERT_TRUE(printed.ok) << printed.log;
        std::vector<int> turned;
        for (size_t n = 0; n < printed.sheets.size(); ++n) {
            const Attributes& a = printed.attributes[n];
            turned.push_back(a.count(kTurnItem) != 0 ? a.at(kTurnItem) : -1);
            EXPECT_FALSE(inkOf(printed.sheets[n]).empty()) << "side " << n + 1;
        }
        EXPECT_EQ(turned, r.turned);
    }
}

namespace {

// The escape's bar: seven units long, drawn where the page's own bar starts and moved two units
// down by the escape's offset. The page's own bar is two units long on the first page, three on
// the second and so on (a one-unit square runs no way).
constexpr int kEscapeBar = 7;
const DjRect kEscapeMark = {kInset, kInset, kInset + kEscapeBar * kUnit, kInset + kUnit};

// Each page draws its bar, then, after the escape-driven page transform (0x5004) with its offset,
// the escape's bar, as the user-interface library draws a stamp at a page's end.
bool pageWithEscapeBar(DjDocument& d, size_t n)
{
    const LONG offset[2] = {0, 2 * kUnit};
    return DDI_Call<PFN_DrvStartPage>(&d.driver, INDEX_DrvStartPage, &d.surface) == TRUE &&
           blits(d, {markOf(int(n) + 2)}) &&
           DDI_Call<PFN_DrvEscape>(&d.driver, INDEX_DrvEscape, &d.surface, ULONG(0x5004), ULONG(sizeof offset),
                                   const_cast<LONG*>(offset), ULONG(0), static_cast<void*>(nullptr)) == 1 &&
           blits(d, {kEscapeMark}) && DDI_Call<PFN_DrvSendPage>(&d.driver, INDEX_DrvSendPage, &d.surface) == TRUE;
}

} // namespace

// What an escape draws (the user-interface library's overlays and stamps, moved by 0x5004) lands
// as the page's own drawing does: with one page on a side or in a booklet's half, each escape bar
// lies in its page's cell, in the corner its page's bar lies in and running the same way, turned
// half round by the half-turn setting (1 turns landscape pages, 2 portrait ones, 3 all), on a
// back side by the binding, and with a booklet's page into its half. Several pages on a side
// share the side's drawing: it covers the sheet as its pages read it, its top-left at the top
// left of the first page, turned a quarter with turned pages.
TEST(ImpositionRefereeTest, EscapeDrawingsLandWithTheirPage)
{
    ASSERT_TRUE(pdevModels());
    constexpr WORD kIdBinding = 322;
    struct Row {
        const char* what;
        std::vector<DjSetting> settings;
        int pages;
        int columns, rows;           // the cells of a side on paper
        std::vector<Corner> corners; // where a page's top-left corner lies in its cell, side by side
        bool sideDrawing;            // the pages of a side share one escape drawing, the first page's corner
    };
    const Row table[] = {
        {"portrait", {}, 1, 1, 1, {TopLeft}, false},
        {"landscape", {{kIdOrientation, 2}}, 1, 1, 1, {BottomLeft}, false},
        {"half-turn 1, portrait", {{kIdRotate180, 1}}, 1, 1, 1, {TopLeft}, false},
        {"half-turn 1, landscape", {{kIdRotate180, 1}, {kIdOrientation, 2}}, 1, 1, 1, {TopRight}, false},
        {"half-turn 2, portrait", {{kIdRotate180, 2}}, 1, 1, 1, {BottomRight}, false},
        {"half-turn 2, landscape", {{kIdRotate180, 2}, {kIdOrientation, 2}}, 1, 1, 1, {BottomLeft}, false},
        {"half-turn 3, portrait", {{kIdRotate180, 3}}, 1, 1, 1, {BottomRight}, false},
        {"half-turn 3, landscape", {{kIdRotate180, 3}, {kIdOrientation, 2}}, 1, 1, 1, {TopRight}, false},
        {"two-sided, long edge", {{kIdDuplex, 2}}, 2, 1, 1, {TopLeft, BottomRight}, false},
        {"two-sided, short edge", {{kIdDuplex, 3}}, 2, 1, 1, {TopLeft}, false},
        {"booklet", {{kIdLayout, 2}, {kIdBookletKind, 0}}, 4, 1, 2, {BottomLeft}, false},
        {"booklet of landscape pages", {{kIdLayout, 2}, {kIdBookletKind, 0}, {kIdOrientation, 2}}, 4, 1, 2,
         {BottomRight}, false},
        {"booklet bound on the other side", {{kIdLayout, 2}, {kIdBookletKind, 0}, {kIdBinding, 1}}, 4, 1, 2,
         {TopRight}, false},
        {"2 portrait pages a sheet", {{kIdPagesPerSheet, 2}, {kIdOrder, 1}}, 2, 1, 2, {BottomLeft}, true},
        {"2 landscape pages a sheet", {{kIdPagesPerSheet, 2}, {kIdOrder, 1}, {kIdOrientation, 2}}, 2, 1, 2, {TopLeft},
         true},
        {"4 landscape pages a sheet", {{kIdPagesPerSheet, 4}, {kIdOrder, 3}, {kIdOrientation, 2}}, 4, 2, 2,
         {BottomLeft}, true},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        const Printed printed = print(std::vector<std::vector<DjRect>>(size_t(r.pages)), r.settings, {}, {},
                                      pageWithEscapeBar);
        ASSERT_TRUE(printed.ok) << printed.log;
        int pagesSeen = 0;
        for (size_t n = 0; n < printed.sheets.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "side " << n + 1);
            std::vector<Found> pages, escapes;
            for (const Found& f : marksOn(printed.sheets[n], r.columns, r.rows))
                (f.page == kEscapeBar ? escapes : pages).push_back(f);
            EXPECT_FALSE(pages.empty()) << describe(pages);
            pagesSeen += int(pages.size());
            for (const Found& p : pages)
                EXPECT_EQ(p.corner, r.corners[n % r.corners.size()]) << describe(pages);
            // One escape drawing a page, or one a side when its pages share it.
            EXPECT_EQ(escapes.size(), r.sideDrawing ? 1u : pages.size()) << describe(escapes) << describe(pages);
            for (const Found& e : escapes) {
                const Found* owner = nullptr;
                for (const Found& p : pages)
                    if (std::pair(p.column, p.row) == std::pair(e.column, e.row) && (!r.sideDrawing || p.page == 2))
                        owner = &p;
                EXPECT_NE(owner, nullptr) << "the escape bar lies in no page's cell: " << describe(escapes)
                                          << describe(pages);
                if (owner == nullptr)
                    continue;
                EXPECT_EQ(e.corner, owner->corner) << describe(escapes) << describe(pages);
                EXPECT_EQ(e.across, owner->across) << describe(escapes) << describe(pages);
                EXPECT_TRUE(e.solid) << describe(escapes);
            }
        }
        EXPECT_EQ(pagesSeen, r.pages);
    }
}

namespace {

constexpr WORD kIdSlotFrames = 1337;

// A page whose one fill the driver gives up on: a square, then a Bézier run whose points are no
// whole curves. The square and the run's move went to the decomposer before the run was found
// wanting.
bool pageWithRefusedFill(DjDocument& d, size_t)
{
    GlyphPath refused(GlyphPath::Runs{
        {PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE,
         {Fix(1000, 1000), Fix(3000, 1000), Fix(3000, 3000), Fix(1000, 3000)}},
        {PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, {Fix(100, 100), Fix(200, 200), Fix(300, 100)}},
    });
    BRUSHOBJ black{0x000000, nullptr, 0};
    POINTL origin{0, 0};
    return DDI_Call<PFN_DrvStartPage>(&d.driver, INDEX_DrvStartPage, &d.surface) == TRUE &&
           DDI_Call<PFN_DrvFillPath>(&d.driver, INDEX_DrvFillPath, &d.surface, &refused.path.po, nullptr, &black,
                                     &origin, MIX{0x0D0D}, FLONG{FP_WINDINGMODE}) == FALSE &&
           DDI_Call<PFN_DrvSendPage>(&d.driver, INDEX_DrvSendPage, &d.surface) == TRUE;
}

} // namespace

// The frame the engine draws round a page's slot goes as moves and lines onto the decomposer's
// current path: a fill the driver gave up on part way must not be left there to be stroked with
// it. The framed side of the refused fill is the framed blank side, pixel for pixel.
TEST(ImpositionRefereeTest, ARefusedFillLeavesNoTraceInTheSlotFrame)
{
    ASSERT_TRUE(pdevModels());
    const std::vector<DjSetting> framed = {{kIdSlotFrames, 1}};
    const Printed refused = print({{}}, framed, {}, {}, pageWithRefusedFill);
    const Printed blank = print({{}}, framed);
    ASSERT_TRUE(refused.ok) << refused.log;
    ASSERT_TRUE(blank.ok) << blank.log;
    ASSERT_EQ(refused.sheets.size(), 1u);
    ASSERT_EQ(blank.sheets.size(), 1u);
    EXPECT_EQ(inkOf(blank.sheets[0]).size(), 1u) << "the blank side holds its frame";
    EXPECT_EQ(inkOf(refused.sheets[0]).size(), 1u);
    EXPECT_TRUE(refused.sheets[0].bitmap == blank.sheets[0].bitmap);
}
