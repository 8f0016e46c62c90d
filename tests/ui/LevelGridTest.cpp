// The colour-level grid of page 26 read back from the page surface: each cell's one-pixel black
// frame and its colour, per channel and row mask; the channel field that follows the channel.
#include <gtest/gtest.h>

#include <array>

#include "ActionsFixture.h"
#include "GdiPicture.h"
#include "Paint.h"
#include "support/ui/UiSession.h"

using namespace actions_fixture;

namespace {

using Colours = std::array<std::array<COLORREF, kLevelGridCells>, kLevelGridRows>;

struct CellPixels {
    COLORREF frame;   // the cell's leftmost column
    COLORREF inside;  // its centre
};

// Reads two pixels at half the cell's height from the page's own device context. The window
// rectangle is in screen coordinates, so both corners are first converted to the page's client
// coordinates. With corners at x 10 and 22 the frame is read at 10 and the inside at 16.
CellPixels cellPixels(UiSession& s, HWND page, LONG id)
{
    return s.ui([page, id] {
        RECT box{};
        GetWindowRect(GetDlgItem(page, id), &box);
        POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
        ScreenToClient(page, &corners[0]);
        ScreenToClient(page, &corners[1]);
        HDC dc = GetDC(page);
        const int middle = (corners[0].y + corners[1].y) / 2;
        const CellPixels pixels{GetPixel(dc, corners[0].x, middle), GetPixel(dc, (corners[0].x + corners[1].x) / 2, middle)};
        ReleaseDC(page, dc);
        return pixels;
    });
}

// The colours the Part's table gives each row of a channel; white where the level stops.
Colours expected(const std::array<COLORREF, 3>& rowColours, const std::array<int, 3>& levels)
{
    // A level is a count of coloured cells from cell 0 on: level 2 colours cells 0 and 1 and
    // leaves the rest white, and level 0 leaves the whole row white.
    Colours c{};
    for (LONG r = 0; r < kLevelGridRows; ++r)
        for (LONG k = 0; k < kLevelGridCells; ++k)
            c[r][k] = k < levels[r] ? rowColours[r] : RGB(255, 255, 255);
    return c;
}

// The frame is expected to be black for empty cells too, so a cell that was not painted at all
// fails even where white is wanted inside.
void expectGrid(UiSession& s, HWND page, const Colours& want, const char* what)
{
    for (LONG r = 0; r < kLevelGridRows; ++r) {
        for (LONG k = 0; k < kLevelGridCells; ++k) {
            const CellPixels pixels = cellPixels(s, page, ctl_LevelGridCellIds(r)[k]);
            EXPECT_EQ(pixels.inside, want[r][k]) << what << ": row " << r << " cell " << k;
            EXPECT_EQ(pixels.frame, RGB(0, 0, 0)) << what << ": the frame of row " << r << " cell " << k;
        }
    }
}

// A COLORREF holds blue, green and red from the high byte down, so 0xFFFF00 is cyan and 0x00FFFF
// is yellow. Each array runs from row 0 to row 2.
constexpr std::array<COLORREF, 3> kBlackRows = {0x787878, 0x464646, 0x000000};
constexpr std::array<COLORREF, 3> kCyanRows = {0xF9F9A4, 0xFFFF00, 0xCDCD30};
constexpr std::array<COLORREF, 3> kMagentaRows = {0xF9A4F9, 0xFF00FF, 0xCD1ECD};
constexpr std::array<COLORREF, 3> kYellowRows = {0xA4F9F9, 0x00FFFF, 0x30CDCD};

}  // namespace

TEST(LevelGridTest, EachRowIsColouredUpToItsLevelInTheChannelsColours)
{
    struct Row {
        const char* what;
        LONG channel;
        LONG inUse;
        WORD item;   // the channel's row-0 item; rows 1 and 2 follow, each holding its byte of the word
        // Row r takes byte r of the word, and its lowest set bit n colours n + 1 cells; a zero
        // byte colours none. In 0x400201 the bytes are 0x01, 0x02 and 0x40 with lowest bits 0, 1
        // and 6, which gives the levels 1, 2 and 7.
        LONG word;
        std::array<COLORREF, 3> colours;
        std::array<int, 3> levels;
    } rows[] = {
        {"mask 0x0000 colours nothing", 0, 1, 401, 0x000000, kBlackRows, {0, 0, 0}},
        {"bits 8 and 10 colour one cell of row 1", 0, 1, 401, 0x000500, kBlackRows, {0, 1, 0}},
        {"cyan by the lowest bit of each row", 1, 1, 392, 0x400201, kCyanRows, {1, 2, 7}},
        {"magenta", 2, 1, 395, 0x044020, kMagentaRows, {6, 7, 3}},
        {"yellow", 3, 1, 398, 0x000008, kYellowRows, {4, 0, 0}},
        {"a grid not in use is white", 1, 0, 392, 0x400201, kCyanRows, {0, 0, 0}},
        {"channel 7 paints as channel 0", 7, 1, 401, 0x400201, kBlackRows, {1, 2, 7}},
    };
    for (const Row& r : rows) {
        // Each case gets a new sheet and session, so no item set for one channel carries over into
        // the next case.
        ActionsSheet open("levelgrid");
        Templates templates;
        open.setCurrent(1315, r.inUse);
        open.setCurrent(391, r.channel);
        // The whole word goes into all three items, not just the row's byte, so a row that read
        // another row's byte would show a wrong level wherever the bytes differ.
        for (WORD row = 0; row < 3; ++row)
            open.setCurrent(static_cast<WORD>(r.item + row), r.word);
        UiSession s;
        s.start([&] { runGrid(open, templates.module); });
        HWND page = currentPage(s);
        expectGrid(s, page, expected(r.colours, r.levels), r.what);
        // The case of a grid not in use also has channel 1; without the second condition its white
        // grid would overwrite the cyan picture.
        if (r.channel == 1 && r.inUse == 1) {
            EXPECT_TRUE(s.png(page_fixture::outFolder() + "levels-cyan.png"));
        }
        s.cancel();
    }
}

TEST(LevelGridTest, ASwitchedOffGridIsDrawnEmptyAndTheFieldFollowsTheChannel)
{
    ActionsSheet open("levelswitch");
    Templates templates;
    open.setCurrent(1315, 1);
    open.setCurrent(391, 2);
    // Black's row 0 gets a different level from magenta's, 5 cells for 0x10 against 4 for 0x08, so
    // reading the wrong channel's item shows up both in the grid and in the field.
    open.setCurrent(401, 0x10);
    open.setCurrent(395, 0x08);
    UiSession s;
    s.start([&] { runGrid(open, templates.module); });
    HWND page = currentPage(s);
    expectGrid(s, page, expected(kMagentaRows, {4, 0, 0}), "magenta");
    EXPECT_TRUE(s.png(page_fixture::outFolder() + "levels.png"));
    // The field shows the level of magenta's row 0 (bit 3 of its lane: level 0), not black's (1).
    EXPECT_EQ(s.text(s.control(1260)), u"0");
    // The second grid row's active item has the same index as the channel, 2 for magenta.
    EXPECT_EQ(s.ui([page] { return ui_GetControlActiveItem(page, &kGridRows[1]); }), 2);

    // Only the window is disabled and item 1315 keeps its value 1, so the empty grid must come
    // from the control's state. The page is invalidated because its cells have to be painted again
    // before they are read.
    HWND gridSwitch = s.control(1227);
    s.ui([page, gridSwitch] {
        EnableWindow(gridSwitch, FALSE);
        InvalidateRect(page, nullptr, TRUE);
    });
    expectGrid(s, page, expected(kMagentaRows, {0, 0, 0}), "switched off");
    s.cancel();
}

namespace {

// Each cell's edges as the screen shows them, left to right: the pixel outside, the frame, the
// first pixel inside; then the same at the right edge from the inside out. Read through the sheet,
// which is not mirrored, so a mirrored page cannot mirror the reading with it.
std::array<COLORREF, 6> cellEdges(UiSession& s, HWND page, LONG id)
{
    HWND sheet = s.active();
    return s.ui([sheet, page, id] {
        RECT box{};
        GetWindowRect(GetDlgItem(page, id), &box);
        POINT corner{box.left, box.top};
        ScreenToClient(sheet, &corner);
        const int left = corner.x;
        // A rectangle's right edge lies one past its last pixel, hence the - 1: a cell 12 pixels
        // wide that starts at 40 ends at 51. Only the top left corner is converted and the width
        // is added to it, which holds because the sheet's x runs left to right.
        const int right = corner.x + (box.right - box.left) - 1;
        const int middle = corner.y + (box.bottom - box.top) / 2;
        HDC dc = GetDC(sheet);
        const std::array<COLORREF, 6> pixels = {GetPixel(dc, left - 1, middle),  GetPixel(dc, left, middle),
                                                GetPixel(dc, left + 1, middle),  GetPixel(dc, right - 1, middle),
                                                GetPixel(dc, right, middle),     GetPixel(dc, right + 1, middle)};
        ReleaseDC(sheet, dc);
        return pixels;
    });
}

}  // namespace

TEST(LevelGridTest, ARightToLeftPageKeepsEachCellsFrameAndFillInsideTheCell)
{
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        ActionsSheet open("levelmirror");
        Templates templates(rightToLeft);
        open.setCurrent(1315, 1);
        open.setCurrent(391, 0);
        // Items 401 to 403 are the three rows of channel 0, with the same word and so the same
        // levels 1, 2 and 7 as in the test of the channels.
        for (WORD row = 0; row < 3; ++row)
            open.setCurrent(static_cast<WORD>(401 + row), 0x400201);
        UiSession s;
        s.start([&] { runGrid(open, templates.module); });
        HWND page = currentPage(s);
        HWND grid = s.control(1226);
        // Makes sure the grid really has the layout this pass is meant to test; otherwise the
        // right-to-left pass would just repeat the first one.
        ASSERT_EQ(s.ui([grid] { return (GetWindowLongW(grid, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; }), rightToLeft);
        const Colours want = expected(kBlackRows, {1, 2, 7});
        for (LONG r = 0; r < kLevelGridRows; ++r) {
            for (LONG k = 0; k < kLevelGridCells; ++k) {
                const COLORREF fill = want[r][k];
                const COLORREF white = RGB(255, 255, 255);
                const COLORREF black = RGB(0, 0, 0);
                // The sequence reads the same from both ends, so one expectation serves both
                // directions. A frame or fill moved by a single pixel breaks it at one end or the
                // other, as the pixels just outside must stay white. In row 2 the fill is black
                // like the frame, so there the outer pixels tell the shift.
                const std::array<COLORREF, 6> edges = {white, black, fill, fill, black, white};
                EXPECT_EQ(cellEdges(s, page, ctl_LevelGridCellIds(r)[k]), edges) << "row " << r << " cell " << k;
            }
        }
        if (rightToLeft) {
            EXPECT_TRUE(s.png(page_fixture::outFolder() + "levels-rtl.png"));
        }
        s.cancel();
    }
}
