// Where the pages of a sheet land on paper, seen through the real decomposer: a document printed
// through libzephren.so's DDI entries (the engine harness) comes out of libzephdec.so, jbigkit
// decodes each sheet, and every page's mark is found on it. A page p draws one black bar, p units
// wide and one unit high, near its top-left corner: the bar's ink tells the page, the cell it
// lies in tells the slot, and the cell corner it lies nearest and the way its long side runs tell
// which way up the page stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DdiJob.h"
#include "PdevModel.h"
#include "StreamInspector.h"
#include "ZephrenFolder.h"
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
constexpr WORD kIdOrientation = 7, kIdPagesPerSheet = 295, kIdOrder = 264, kIdLayout = 321, kIdPosterGrid = 296;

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
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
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

struct Printed {
    bool ok = false;
    std::vector<SiImage> sheets;
    std::string log;
};

Printed print(const std::vector<std::vector<DjRect>>& pages, const std::vector<DjSetting>& settings)
{
    Printed out;
    ScratchDir dir;
    if (!dir.ok())
        return out;
    const std::string folder = dir.path("driver") + "/";
    if (!DJ_PrepareFolder(folder, builtLibraries(), out.log))
        return out;
    DjDocument d;
    bool ok = DJ_OpenDocument(d, folder, out.log, settings);
    for (size_t i = 0; ok && i < pages.size(); ++i)
        ok = DJ_PrintPageRects(d, pages[i], out.log);
    std::vector<uint8_t> bytes;
    ok = DJ_CloseDocument(d, &bytes) && ok;
    const SiJob job = SI_InspectJob(bytes.data(), bytes.size());
    if (!ok || job.error != "") {
        out.log += job.error;
        return out;
    }
    for (const SiPage& page : job.pages) {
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

// Where a mark lies on an N-up sheet: its page (by its ink against page 1's), the cell of the
// printable area's columns x rows grid holding its centre (column, row from the top-left), the
// cell corner it lies nearest and whether its long side runs across.
struct Found {
    int page;
    int column, row;
    Corner corner;
    bool across;
};

std::vector<Found> marksOn(const SiImage& sheet, int columns, int rows, long unitInk)
{
    const double cw = kPrintableWidth / columns, ch = kPrintableHeight / rows;
    std::vector<Found> out;
    for (const Ink& ink : inkOf(sheet)) {
        const double cx = (ink.left + ink.right + 1) / 2.0 - kOffset, cy = (ink.top + ink.bottom + 1) / 2.0 - kOffset;
        const int column = int(std::floor(cx / cw)), row = int(std::floor(cy / ch));
        const bool left = cx - column * cw < cw / 2, top = cy - row * ch < ch / 2;
        out.push_back({int(std::lround(double(ink.count) / double(unitInk))), column, row,
                       top ? (left ? TopLeft : TopRight) : (left ? BottomLeft : BottomRight),
                       ink.right - ink.left > ink.bottom - ink.top});
    }
    std::sort(out.begin(), out.end(), [](const Found& a, const Found& b) { return a.page < b.page; });
    return out;
}

std::string describe(const std::vector<Found>& found)
{
    std::string s;
    for (const Found& f : found)
        s += "page " + std::to_string(f.page) + " in (" + std::to_string(f.column) + ", " + std::to_string(f.row) +
             ") " + nameOf(f.corner) + (f.across ? " across" : " upright") + "; ";
    return s;
}

} // namespace

// Every page order of 4 pages per sheet, both orientations, and 2 pages per sheet: page 1 of
// order 0 is top-left on paper, and each order fills the cells in its reading direction (as the
// sheet is read: a portrait document's 4-up sheet as it comes out, a landscape document's turned
// a quarter clockwise so that its pages stand upright). Orders 3 to 6 read left to right then
// down, down then left to right, right to left then down, down then right to left; orders 0 to 2
// read as order 3 on more than two pages. The cells are (column, row) on paper from the top-left.
TEST(ImpositionRefereeTest, NUpPagesLandInTheirOrdersCellsOnPaper)
{
    ASSERT_TRUE(pdevModels());
    using Cells = std::vector<std::pair<int, int>>;
    // A portrait document's 4-up sheet read as it comes out.
    const Cells rowsFromTopLeft = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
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
        {4, 1, 0, 2, 2, rowsFromTopLeft, TopLeft, true},
        {4, 1, 1, 2, 2, rowsFromTopLeft, TopLeft, true},
        {4, 1, 2, 2, 2, rowsFromTopLeft, TopLeft, true},
        {4, 1, 3, 2, 2, rowsFromTopLeft, TopLeft, true},
        {4, 1, 4, 2, 2, columnsFromTopLeft, TopLeft, true},
        {4, 1, 5, 2, 2, rowsFromTopRight, TopLeft, true},
        {4, 1, 6, 2, 2, columnsFromTopRight, TopLeft, true},
        {4, 2, 0, 2, 2, turnedRows, BottomLeft, false},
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
        const std::vector<Ink> ink = inkOf(printed.sheets[0]);
        ASSERT_EQ(ink.size(), size_t(r.pages));
        const long unit = std::min_element(ink.begin(), ink.end(), [](const Ink& a, const Ink& b) {
                              return a.count < b.count;
                          })->count;
        const std::vector<Found> found = marksOn(printed.sheets[0], r.columns, r.rows, unit);
        for (int p = 1; p <= r.pages; ++p) {
            const Found& f = found[size_t(p - 1)];
            ASSERT_EQ(f.page, p) << describe(found);
            EXPECT_EQ(std::pair(f.column, f.row), r.cells[size_t(p - 1)]) << describe(found);
            EXPECT_EQ(f.corner, r.corner) << describe(found);
            if (p > 1) {
                EXPECT_EQ(f.across, r.across) << describe(found);
            }
        }
    }
}
