// The first page's status line: the paper, the output paper when it differs, and the scale
// worked out from the papers' sizes, printable areas and margins, shown in the line and its tool.
#include <gtest/gtest.h>

#include "CommonControls.h"
#include "ControlsFixture.h"
#include "Message.h"
#include "ctl_StatusLine.h"
#include "ui_ToolTip.h"

using namespace controls_fixture;

namespace {

// Checks the scale the first page's status line works out and the text it shows. One set of items
// is written to an open sheet, then either the calculation is called directly or the page is told
// it became active and its line and tooltip are read back. Cases share one sheet, so each writes
// the full set and inherits nothing from the one before.
struct Settings {
    // The defaults describe A4 printed on itself: output 267 stands for the same paper, so
    // untouched settings give 100%. Width and height matter for the custom paper, 256.
    LONG paper = 9, output = 267, whole = 0, fixedScale = 0, zoom = 100, binding = 0, margin = 0, edge = 1,
         poster = 0, tiles = 0, fit = 1, width = 0, height = 0;
};

void apply(ControlsSheet& open, const Settings& s)
{
    open.setCurrent(8, s.paper);
    open.setCurrent(262, s.output);
    open.setCurrent(383, s.whole);
    open.setCurrent(1281, s.fixedScale);
    open.setCurrent(263, s.zoom);
    open.setCurrent(1283, s.binding);
    open.setCurrent(268, s.margin);
    open.setCurrent(267, s.edge);
    open.setCurrent(321, s.poster);
    open.setCurrent(296, s.tiles);
    open.setCurrent(295, s.fit);
    open.setCurrent(1863, s.width);
    open.setCurrent(1864, s.height);
}

}  // namespace

TEST(StatusLineTest, TheScaleComesFromThePapersAndTheLayout)
{
    ControlsSheet open("statusscale");
    Templates templates;
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    // A4: 2100 x 2970, margins 50/70 across and 40/60 down, printable 1980 x 2870. Letter:
    // 2159 x 2794, printable 2059 x 2714. Each ratio is (output x 1000 / input + 5) / 10.
    struct Case {
        const char* what;
        Settings s;
        // The smaller of the two ratios wins. A4 on Letter by printable areas gives 1039 across
        // and 945 down, and (945 + 5) / 10 is 95; whole papers give 940 down, so 94. A custom
        // paper counts in full against the output's printable area: 2870 x 1000 / 2000 is 1435, so
        // 144.
        LONG percent;  // -1: no scale
    } cases[] = {
        {"a fixed scale is the zoom", [] { Settings s; s.fixedScale = 1; s.zoom = 150; return s; }(), 150},
        {"the same paper", Settings{}, 100},
        {"A4 on Letter, printable areas", [] { Settings s; s.output = 1; return s; }(), 95},
        {"A4 on Letter, whole papers", [] { Settings s; s.output = 1; s.whole = 1; return s; }(), 94},
        {"the user's size", [] { Settings s; s.paper = 256; s.width = 1000; s.height = 2000; return s; }(), 100},
        {"the user's size on A4", [] { Settings s; s.paper = 256; s.output = 9; s.width = 1000; s.height = 2000; return s; }(), 144},
        {"a user's size of no width", [] { Settings s; s.paper = 256; s.width = 0; s.height = 2000; return s; }(), -1},
        {"binding edge 1", [] { Settings s; s.binding = 1; s.margin = 100; s.edge = 1; return s; }(), 98},
        {"binding edge 3", [] { Settings s; s.binding = 1; s.margin = 100; s.edge = 3; return s; }(), 98},
        {"binding edge 2", [] { Settings s; s.binding = 1; s.margin = 100; s.edge = 2; return s; }(), 97},
        {"binding edge 7", [] { Settings s; s.binding = 1; s.margin = 100; s.edge = 7; return s; }(), 97},
        {"binding edge 4", [] { Settings s; s.binding = 1; s.margin = 100; s.edge = 4; return s; }(), 99},
        {"binding edge 8", [] { Settings s; s.binding = 1; s.margin = 100; s.edge = 8; return s; }(), 99},
        {"binding edge 5", [] { Settings s; s.binding = 1; s.margin = 100; s.edge = 5; return s; }(), 98},
        {"binding edge 6", [] { Settings s; s.binding = 1; s.margin = 100; s.edge = 6; return s; }(), 98},
        {"a binding within the margin", [] { Settings s; s.binding = 1; s.margin = 50; s.edge = 1; return s; }(), 100},
        {"binding switched off", [] { Settings s; s.margin = 100; s.edge = 1; return s; }(), 100},
        {"poster 0x102", [] { Settings s; s.poster = 1; s.tiles = 0x102; return s; }(), 138},
        {"poster 2 across, 3 down", [] { Settings s; s.poster = 1; s.tiles = 0x0203; return s; }(), 200},
    };
    // A binding margin takes only what exceeds the paper's own margin. With 100, the 50 margin
    // loses 50 more: 1930 / 1980 gives 97. The 60 margin loses 40: 2830 / 2870 gives 99. The 40
    // and 70 margins both come to 98.
    for (const Case& c : cases) {
        apply(open, c.s);
        LONG percent = -1;
        // For a poster the area is multiplied by the tiles. 0x0203 gives 2000 across and 3000
        // down, so 200. 0x102 fits the 138 with the sheets turned: 2870 / 1980 is 1449 across, 2 x
        // 1980 / 2870 is 1379 down.
        const int made = ctl_ComputeScale(&page.context, &percent);
        EXPECT_EQ(made, c.percent >= 0 ? 1 : 0) << c.what;
        if (made) {
            EXPECT_EQ(percent, c.percent) << c.what;
        }
    }
}

TEST(StatusLineTest, TheLineNamesThePapersAndTheScaleAndKeepsItsTextWhenAPaperHasNoSize)
{
    ControlsSheet open("statustext");
    Templates templates;
    OpenControls page(open, templates.module);
    ASSERT_TRUE(page.ok);
    HWND tip = ui_CreateToolTipWindow(page.window, 256);
    ASSERT_NE(tip, nullptr);
    // The tooltip has to be in the sheet before WM_INITDIALOG is sent, because the loop below
    // expects the line's tool to be registered in it.
    open.sheet.toolTips[0] = tip;
    page.send(218, WM_INITDIALOG, 0, 0);
    struct Case {
        const char* what;
        Settings s;
        const char16_t* text;
    } cases[] = {
        {"same paper", Settings{}, u"A4, 100%"},
        {"output paper, its size cut off", [] { Settings s; s.output = 1; return s; }(), u"A4 on Letter, 95%"},
        {"scale not fitted", [] { Settings s; s.output = 1; s.fit = 0; return s; }(), u"A4 on Letter, scale as set"},
        {"poster kind 2", [] { Settings s; s.poster = 2; return s; }(), u"A4, scale as set"},
        {"a fixed scale", [] { Settings s; s.fixedScale = 1; s.zoom = 150; return s; }(), u"A4, 150%"},
    };
    for (const Case& c : cases) {
        apply(open, c.s);
        // Writing the items does not refresh the page by itself; the test relies on this
        // notification to rebuild the text.
        page.notify(218, PSN_SETACTIVE);
        EXPECT_EQ(page.text(218), c.text) << c.what;
        // Cleared for each case, so a lookup that finds no tool compares as empty text and not as
        // the previous case's.
        WCHAR shown[256] = {};
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // A tool is found by its window and id together, so both must match what the page
        // registered.
        tool.hwnd = page.window;
        tool.uId = 218;
        tool.lpszText = shown;
        SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(std::u16string(shown), c.text) << c.what;
    }
    // The tool covers the line, in the page's coordinates.
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = page.window;
    tool.uId = 218;
    ASSERT_TRUE(SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
    RECT line{};
    GetWindowRect(page.control(218), &line);
    // GetWindowRect answers in screen coordinates while a tool's rectangle is relative to its
    // window's client area, hence the conversion.
    POINT corner{line.left, line.top};
    ScreenToClient(page.window, &corner);
    EXPECT_EQ(tool.rect.left, corner.x);
    EXPECT_EQ(tool.rect.top, corner.y);
    EXPECT_NE(tool.uFlags & TTF_SUBCLASS, 0u);
    // A custom paper without a size has no scale: the line keeps what it showed.
    Settings custom;
    custom.paper = 256;
    custom.width = 0;
    custom.height = 2000;
    apply(open, custom);
    page.notify(218, PSN_SETACTIVE);
    // This is the text of the last case in the table, so reordering that table changes what is
    // expected here.
    EXPECT_EQ(page.text(218), u"A4, 150%");
    // The sheet outlives the tooltip, so its handle is cleared before the window goes.
    open.sheet.toolTips[0] = nullptr;
    DestroyWindow(tip);
}
