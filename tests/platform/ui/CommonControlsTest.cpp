#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CommonControlDraw.h"
#include "CommonControls.h"
#include "GdiPicture.h"
#include "PropertySheet.h"
#include "View.h"
#include "platform/ui/DialogFixture.h"
#include "platform/ui/UiPicture.h"
#include "platform/ui/UiTestWindows.h"
#include "support/ui/UiSession.h"

using namespace uitest;

namespace {

// The parent of the controls: writes what they tell it ("V 4 6": WM_VSCROLL, code 4, position
// 6; "H ..." WM_HSCROLL; "N -722" a notification) and answers UDN_DELTAPOS with refuseDelta.
std::vector<std::string> told;
LRESULT refuseDelta = 0;

LRESULT parentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_VSCROLL || m == WM_HSCROLL) {
        told.push_back(std::string(m == WM_VSCROLL ? "V " : "H ") + std::to_string(LOWORD(wp)) + " " +
                       std::to_string(static_cast<SHORT>(HIWORD(wp))));
        return 0;
    }
    if (m == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lp);
        told.push_back("N " + std::to_string(static_cast<int>(header->code)));
        return static_cast<int>(header->code) == UDN_DELTAPOS ? refuseDelta : 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

std::vector<std::string> takeTold()
{
    std::vector<std::string> t = std::move(told);
    told.clear();
    return t;
}

using Lines = std::vector<std::string>;

struct CommonControlsTest : ::testing::Test {
    void SetUp() override
    {
        begin({});
        told.clear();
        refuseDelta = 0;
        top = topWindow(u"controls", {50, 50, 450, 350});
        SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(parentProc));
    }
    void TearDown() override
    {
        closeAll();
        PLT_PumpMessages();
        EXPECT_EQ(PLT_LiveWindows(), 0);
    }
    HWND make(const char16_t* cls, int id, RECT r, DWORD style = WS_VISIBLE)
    {
        return child(top, u"", id, r, style, 0, cls);
    }
    HWND top = nullptr;
};

void press(HWND w, POINT at)
{
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// A row of text at the end of parent's rows.
HTREEITEM addTreeItem(HWND tree, HTREEITEM parent, const char16_t* text)
{
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPWSTR>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
}

} // namespace

TEST_F(CommonControlsTest, UpDownStepsTowardItsUpperEndAndTellsItsParent)
{
    // Arrows 12 x 20: the up arrow is the top half.
    struct Case {
        SHORT upper, lower;
        int set, held;  // the position asked for and the one kept
        bool up;
        int stepped;
    };
    const Case cases[] = {
        {10, 0, 5, 5, true, 6},
        {10, 0, 5, 5, false, 4},
        {0, 10, 5, 5, true, 4},  // the upper end below the lower one: up counts down
        {0, 10, 5, 5, false, 6},
        {10, 0, 20, 10, true, 10},  // clamped to the range, and held at its end
        {10, 0, -5, 0, false, 0},
        {0, 10, -5, 0, true, 0},
        {-20, -10, 0, -10, true, -11},
    };
    for (const Case& c : cases) {
        const std::string row = std::to_string(c.upper) + "," + std::to_string(c.lower) + " set " + std::to_string(c.set);
        HWND buddy = make(u"Static", 30, {10, 10, 60, 30});
        HWND arrows = make(UPDOWN_CLASSW, 31, {60, 10, 72, 30}, WS_VISIBLE | UDS_SETBUDDYINT);
        SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
        SendMessageW(arrows, UDM_SETRANGE, 0, MAKELPARAM(c.upper, c.lower));
        SendMessageW(arrows, UDM_SETPOS, 0, MAKELPARAM(c.set, 0));
        EXPECT_EQ(static_cast<SHORT>(LOWORD(SendMessageW(arrows, UDM_GETPOS, 0, 0))), c.held) << row;
        EXPECT_EQ(UI_WindowText(buddy), std::u16string(u"") + [&] {
            const std::string t = std::to_string(c.held);
            return std::u16string(t.begin(), t.end());
        }()) << row;
        takeTold();
        press(arrows, {6, c.up ? 4 : 16});
        EXPECT_EQ(static_cast<SHORT>(LOWORD(SendMessageW(arrows, UDM_GETPOS, 0, 0))), c.stepped) << row;
        EXPECT_EQ(takeTold(), (Lines{"N -722", "V 4 " + std::to_string(c.stepped), "V 8 " + std::to_string(c.stepped)}))
            << row;
        DestroyWindow(arrows);
        DestroyWindow(buddy);
    }
}

TEST_F(CommonControlsTest, UpDownReadsWhatWasTypedInItsBuddyAndWritesThousands)
{
    HWND buddy = make(u"Static", 30, {10, 10, 60, 30});
    HWND arrows = make(UPDOWN_CLASSW, 31, {60, 10, 72, 30}, WS_VISIBLE | UDS_SETBUDDYINT | UDS_WRAP);
    SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    SendMessageW(arrows, UDM_SETRANGE, 0, MAKELPARAM(5000, 0));
    SendMessageW(arrows, UDM_SETPOS, 0, MAKELPARAM(1234, 0));
    EXPECT_EQ(UI_WindowText(buddy), u"1,234");
    SetWindowTextW(buddy, u"12");
    press(arrows, {6, 4});
    EXPECT_EQ(UI_WindowText(buddy), u"13");
    // Text that is no number: the high word of UDM_GETPOS says so and the position stays.
    SetWindowTextW(buddy, u"twelve");
    const LRESULT got = SendMessageW(arrows, UDM_GETPOS, 0, 0);
    EXPECT_NE(HIWORD(static_cast<uintptr_t>(got)), 0);
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(got)), 13);
    // UDS_WRAP: past the upper end to the lower one.
    SendMessageW(arrows, UDM_SETPOS, 0, MAKELPARAM(5000, 0));
    press(arrows, {6, 4});
    EXPECT_EQ(UI_WindowText(buddy), u"0");
    // A parent that refuses the step keeps the position and hears no scroll.
    refuseDelta = 1;
    takeTold();
    press(arrows, {6, 4});
    EXPECT_EQ(UI_WindowText(buddy), u"0");
    EXPECT_EQ(takeTold(), (Lines{"N -722", "V 8 0"}));
}

TEST_F(CommonControlsTest, TrackbarEndsArePutInOrderAndPositionsClamped)
{
    HWND bar = make(TRACKBAR_CLASSW, 40, {10, 10, 218, 40});
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(50, 10));
    EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0), 10);
    EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0), 50);
    const std::pair<int, int> positions[] = {{99, 50}, {-3, 10}, {25, 25}};
    for (auto [asked, kept] : positions) {
        SendMessageW(bar, TBM_SETPOS, TRUE, asked);
        EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), kept) << asked;
    }
    // A narrower range pulls the position in.
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 20));
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 20);
}

// A greyed trackbar is drawn flat: its groove takes the face colour instead of the window's.
TEST_F(CommonControlsTest, AGreyedTrackbarIsDrawnFlat)
{
    ShowWindow(top, SW_SHOW);
    HWND bar = make(TRACKBAR_CLASSW, 40, {10, 10, 218, 40});
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageW(bar, TBM_SETPOS, TRUE, 0);  // the thumb at the left end, clear of the groove's middle
    const auto grooveMiddle = [bar] {
        InvalidateRect(bar, nullptr, TRUE);
        PLT_PumpMessages();
        RECT r{};
        GetWindowRect(bar, &r);
        HDC screen = GetDC(nullptr);
        const COLORREF colour = GetPixel(screen, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ReleaseDC(nullptr, screen);
        return colour;
    };
    EXPECT_EQ(grooveMiddle(), GetSysColor(COLOR_WINDOW));
    EnableWindow(bar, FALSE);
    EXPECT_EQ(grooveMiddle(), GetSysColor(COLOR_BTNFACE));
}

TEST_F(CommonControlsTest, TrackbarKeysSendTheirCodesThenEndTrack)
{
    HWND bar = make(TRACKBAR_CLASSW, 40, {10, 10, 218, 40}, WS_VISIBLE | WS_TABSTOP);
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageW(bar, TBM_SETPAGESIZE, 0, 10);
    SendMessageW(bar, TBM_SETPOS, TRUE, 20);
    struct Case {
        UINT key;
        int code, pos;
    };
    const Case cases[] = {
        {VK_RIGHT, TB_LINEDOWN, 21}, {VK_LEFT, TB_LINEUP, 20}, {VK_DOWN, TB_LINEDOWN, 21}, {VK_UP, TB_LINEUP, 20},
        {VK_NEXT, TB_PAGEDOWN, 30},  {VK_PRIOR, TB_PAGEUP, 20}, {VK_END, TB_BOTTOM, 100},  {VK_HOME, TB_TOP, 0},
        {VK_LEFT, TB_LINEUP, 0},  // at the minimum: the code comes, the position stays
    };
    SetFocus(bar);
    for (const Case& c : cases) {
        takeTold();
        PLT_KeyInput(c.key);  // down and up
        PLT_PumpMessages();
        EXPECT_EQ(takeTold(), (Lines{"H " + std::to_string(c.code) + " 0", "H 8 0"})) << c.key;
        EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), c.pos) << c.key;
    }
}

TEST_F(CommonControlsTest, TrackbarDragsTrackTheThumbAndClicksBesideItPage)
{
    // A channel from x 8 to 200 over 0..96: two pixels a step.
    HWND bar = make(TRACKBAR_CLASSW, 40, {10, 10, 218, 40});
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 96));
    SendMessageW(bar, TBM_SETPOS, TRUE, 10);
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(28, 15));
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(48, 15));
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(48, 15));  // the same position: nothing
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 15));
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(300, 15));
    EXPECT_EQ(takeTold(), (Lines{"H 5 20", "H 5 96", "H 4 96", "H 8 0"}));
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 96);
    SendMessageW(bar, TBM_SETPAGESIZE, 0, 30);
    press(bar, {20, 15});
    EXPECT_EQ(takeTold(), (Lines{"H 2 0", "H 8 0"}));
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 66);
}

TEST_F(CommonControlsTest, TreeRowsAndExpansionShowInTheWindowTree)
{
    HWND tree = make(WC_TREEVIEWW, 50, {10, 10, 210, 210}, WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
    auto add = [&](HTREEITEM parent, const char16_t* text) { return addTreeItem(tree, parent, text); };
    auto rows = [&] {
        const std::string all = PLT_WindowTree(tree);
        return all.substr(all.find('\n') + 1);
    };
    HTREEITEM paper = add(TVI_ROOT, u"Paper");
    add(paper, u" Size : A4");
    HTREEITEM source = add(paper, u"*Source : Tray 2");
    HTREEITEM finishing = add(TVI_ROOT, u"Finishing");
    HTREEITEM staple = add(finishing, u"Staple");
    add(staple, u" Position : Top left");
    HTREEITEM empty = add(TVI_ROOT, u"Fax");
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 7);
    EXPECT_EQ(rows(), "  + Paper\n  + Finishing\n    Fax\n");
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(staple));  // inside a closed branch
    EXPECT_EQ(rows(), "  - Paper\n       Size : A4\n      *Source : Tray 2\n  + Finishing\n    Fax\n");
    // The empty heading is dropped; the first child of a heading; a first visible row.
    EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(empty)));
    EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(empty)));
    EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(finishing)),
              reinterpret_cast<LRESULT>(staple));
    EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(source)),
              reinterpret_cast<LRESULT>(paper));
    EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(staple)));
    EXPECT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(source)));
    EXPECT_EQ(rows(), "      *Source : Tray 2\n  + Finishing\n");
    // A click on the first row's +/- box opens Finishing (rows are 16 high, the box left of the text).
    SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(paper));
    press(tree, {10, 3 * 16 + 8});
    EXPECT_EQ(rows(), "  - Paper\n       Size : A4\n      *Source : Tray 2\n  - Finishing\n    - Staple\n         Position : Top left\n");
    press(tree, {60, 8});
    EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), reinterpret_cast<LRESULT>(paper));
    EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
    EXPECT_EQ(rows(), "");
}

TEST_F(CommonControlsTest, TheKeysMoveThroughATreeAndOpenAndCloseItsBranches)
{
    // Three rows high: the rows a user moves to are kept in sight.
    HWND tree = make(WC_TREEVIEWW, 50, {10, 10, 210, 10 + 3 * 16}, WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
    auto add = [&](HTREEITEM parent, const char16_t* text) { return addTreeItem(tree, parent, text); };
    HTREEITEM paper = add(TVI_ROOT, u"Paper");
    add(paper, u"Size");
    add(paper, u"Source");
    HTREEITEM finishing = add(TVI_ROOT, u"Finishing");
    add(finishing, u"Staple");
    add(TVI_ROOT, u"Fax");
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(paper));
    struct Step {
        UINT key;
        const char* rows;  // the rows from the first in sight down after the key, the selected starred
    };
    const Step steps[] = {
        {VK_RIGHT, "  - Paper *\n      Size\n      Source\n  + Finishing\n    Fax\n"},  // opens the branch
        {VK_RIGHT, "  - Paper\n      Size *\n      Source\n  + Finishing\n    Fax\n"},  // goes into it
        {VK_DOWN, "  - Paper\n      Size\n      Source *\n  + Finishing\n    Fax\n"},
        {VK_DOWN, "      Size\n      Source\n  + Finishing *\n    Fax\n"},  // the first row follows
        {VK_ADD, "      Size\n      Source\n  - Finishing *\n      Staple\n    Fax\n"},
        {VK_END, "  - Finishing\n      Staple\n    Fax *\n"},
        {VK_UP, "  - Finishing\n      Staple *\n    Fax\n"},
        {VK_LEFT, "  - Finishing *\n      Staple\n    Fax\n"},  // to the parent
        {VK_LEFT, "  + Finishing *\n    Fax\n"},                // closes it
        {VK_HOME, "  - Paper *\n      Size\n      Source\n  + Finishing\n    Fax\n"},
        {VK_SUBTRACT, "  + Paper *\n  + Finishing\n    Fax\n"},
        {VK_UP, "  + Paper *\n  + Finishing\n    Fax\n"},  // at the top: nothing
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        SendMessageW(tree, WM_KEYDOWN, step.key, 0);
        const std::string all = PLT_WindowTree(tree);
        EXPECT_EQ(all.substr(all.find('\n') + 1), step.rows);
    }
    EXPECT_EQ(SendMessageW(tree, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
}

TEST_F(CommonControlsTest, TabsAskBeforeChangingAndTellAfter)
{
    HWND tabs = make(WC_TABCONTROLW, 60, {10, 10, 300, 200});
    for (const char16_t* text : {u"One", u"Two", u"Three"}) {
        TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(text), 0, 0, 0};
        SendMessageW(tabs, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
    }
    RECT second;
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
    press(tabs, {(second.left + second.right) / 2, (second.top + second.bottom) / 2});
    EXPECT_EQ(takeTold(), (Lines{"N -552", "N -551"}));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    // TCM_SETCURSEL neither asks nor tells.
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 2, 0), 1);
    EXPECT_EQ(takeTold(), Lines{});
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 3, 0), -1);
}

TEST_F(CommonControlsTest, AToolTipShowsAfterTheMouseRestsAndFollowsItsText)
{
    DialogModule strings("sheets.zrc");
    UiSession s;
    HWND tip = nullptr, target = nullptr, other = nullptr, owner = nullptr;
    s.start([&] {
        owner = topWindow(u"tips", {0, 0, 300, 200});
        SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(parentProc));
        target = child(owner, u"target", 70, {10, 10, 110, 40});
        other = child(owner, u"other", 71, {10, 60, 110, 90});
        tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
        SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 256);
        TOOLINFOW info{sizeof(TOOLINFOW), TTF_SUBCLASS | TTF_IDISHWND, owner, reinterpret_cast<UINT_PTR>(target), {},
                       nullptr, const_cast<LPWSTR>(u"Paper size"), 0};
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        // A tool of a rectangle, its text a string id; its rectangle is empty until it is set.
        TOOLINFOW rect{sizeof(TOOLINFOW), TTF_SUBCLASS, other, 5, {}, strings.module,
                       const_cast<LPWSTR>(MAKEINTRESOURCEW(401)), 0};
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&rect));
    });
    EXPECT_FALSE(s.visible(tip));
    s.hover(70);
    EXPECT_TRUE(s.visible(tip));
    EXPECT_EQ(s.text(tip), u"Paper size");
    s.ui([&] {
        TOOLINFOW info{sizeof(TOOLINFOW), 0, owner, reinterpret_cast<UINT_PTR>(target), {}, nullptr,
                       const_cast<LPWSTR>(u"Paper size: A4"), 0};
        SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    });
    EXPECT_EQ(s.text(tip), u"Paper size: A4");
    s.hover(71);
    EXPECT_FALSE(s.visible(tip));
    s.ui([&] {
        TOOLINFOW info{sizeof(TOOLINFOW), 0, other, 5, {0, 0, 100, 30}, nullptr, nullptr, 0};
        SendMessageW(tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
        RECT r;
        GetWindowRect(other, &r);
        PLT_MouseInput(PltMouse::Move, {r.left + 30, r.top + 10});
    });
    // Resting for less than the delay shows nothing yet.
    s.advance(PLT_TOOLTIP_INITIAL_DELAY - 1);
    EXPECT_FALSE(s.visible(tip));
    s.advance(1);
    EXPECT_TRUE(s.visible(tip));
    EXPECT_EQ(s.text(tip), u"Tip from the strings");
}

// The parent of a tool whose text is asked for: answers TTN_GETDISPINFOW with askedText.
std::u16string askedText;
int asked = 0;

LRESULT askedProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NOTIFY && static_cast<int>(reinterpret_cast<const NMHDR*>(lp)->code) == TTN_GETDISPINFOW) {
        ++asked;
        reinterpret_cast<NMTTDISPINFOW*>(lp)->lpszText = askedText.data();
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// A tip over a greyed control (which gets no mouse of its own: the mouse reaches its window), and
// each way it goes again: the mouse leaving the tool, a click, a key, its time. After a click, a
// key or its time it stays away while the mouse rests on the same tool.
TEST_F(CommonControlsTest, ATipShowsOverAGreyedControlAndGoesOnLeavingAClickAKeyAndItsTime)
{
    UiSession s;
    HWND tip = nullptr, greyed = nullptr;
    s.start([&] {
        HWND owner = topWindow(u"tips", {0, 0, 300, 200});
        greyed = child(owner, u"greyed", 70, {10, 10, 110, 40});
        child(owner, u"other", 71, {10, 60, 110, 90});
        EnableWindow(greyed, FALSE);
        tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
        TOOLINFOW info{sizeof(TOOLINFOW), TTF_SUBCLASS | TTF_IDISHWND, owner, reinterpret_cast<UINT_PTR>(greyed), {},
                       nullptr, const_cast<LPWSTR>(u"Not available while Duplex is Off."), 0};
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    });
    const POINT middle = s.ui([&] {
        RECT r;
        GetWindowRect(greyed, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    });
    const struct {
        const char* way;
        std::function<void()> act;
        bool staysAway;  // while the mouse rests on the tool
    } ways[] = {
        {"leaving", [&] { s.hover(71); }, false},
        {"click", [&] { s.clickAt(middle); }, true},
        {"key", [&] { s.type(u"x"); }, true},
        {"time", [&] { s.advance(PLT_TOOLTIP_AUTOPOP_DELAY); }, true},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        s.hover(71);
        s.hover(70);
        ASSERT_TRUE(s.visible(tip));
        EXPECT_EQ(s.text(tip), u"Not available while Duplex is Off.");
        // The tip lies below the pointer, clear of it.
        const RECT at = s.ui([&] {
            RECT r;
            GetWindowRect(tip, &r);
            return r;
        });
        EXPECT_GT(at.top, middle.y);
        w.act();
        EXPECT_FALSE(s.visible(tip));
        s.ui([&] { PLT_MouseInput(PltMouse::Move, {middle.x + 1, middle.y}); });
        s.advance(PLT_TOOLTIP_INITIAL_DELAY);
        EXPECT_EQ(s.visible(tip), !w.staysAway);
    }
}

// A tool's rectangle over a window inside the tool's window (a picture that takes the mouse
// itself) still shows the tip when the mouse rests there.
TEST_F(CommonControlsTest, ARectangleToolShowsOverAWindowInsideIt)
{
    UiSession s;
    HWND tip = nullptr;
    s.start([&] {
        HWND owner = topWindow(u"tips", {0, 0, 300, 200});
        child(owner, u"picture", 70, {10, 10, 110, 90});
        tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
        TOOLINFOW info{sizeof(TOOLINFOW), TTF_SUBCLASS, owner, 7000, {20, 20, 100, 80}, nullptr,
                       const_cast<LPWSTR>(u"Orientation: Portrait"), 0};
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    });
    s.hover(70);
    EXPECT_TRUE(s.visible(tip));
    EXPECT_EQ(s.text(tip), u"Orientation: Portrait");
}

// A tool whose text its window gives: asked each time it shows, nothing shown for an empty
// answer; a long text wraps at the maximum width, and a tip near the screen's corner stays on it.
TEST_F(CommonControlsTest, ATipAsksItsTextWrapsItAndStaysOnTheScreen)
{
    UiSession s;
    HWND tip = nullptr;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    asked = 0;
    s.start([&] {
        HWND owner = topWindow(u"tips", {screenWidth - 200, screenHeight - 100, screenWidth, screenHeight});
        SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(askedProc));
        child(owner, u"target", 70, {100, 40, 190, 90});
        tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
        SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 200);
        TOOLINFOW info{sizeof(TOOLINFOW), TTF_SUBCLASS | TTF_IDISHWND, owner,
                       reinterpret_cast<UINT_PTR>(GetDlgItem(owner, 70)), {}, nullptr, LPSTR_TEXTCALLBACKW, 0};
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    });
    askedText = u"";
    s.hover(70);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(s.visible(tip));
    // Resting on, the tool is not asked again until the mouse comes back to it.
    s.advance(PLT_TOOLTIP_INITIAL_DELAY);
    EXPECT_EQ(asked, 1);
    askedText = u"Not available while Fit to the output paper is On.\nThe page is fitted to the output paper";
    s.ui([&] { PLT_MouseInput(PltMouse::Move, {0, 0}); });
    s.hover(70);
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(s.visible(tip));
    EXPECT_EQ(s.text(tip), askedText);
    const RECT r = s.ui([&] {
        RECT at;
        GetWindowRect(tip, &at);
        return at;
    });
    EXPECT_LE(r.right - r.left, 200);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, screenWidth);
    EXPECT_LE(r.bottom, screenHeight);
    // Three lines at least: the first sentence is wider than the tip.
    const SIZE line = s.ui([&] { return UI_TextSize(tip, u"Xy"); });
    EXPECT_GE(r.bottom - r.top, 3 * line.cy);
}

TEST_F(CommonControlsTest, BadRecordsAndHandlesAreRefused)
{
    HWND tree = make(WC_TREEVIEWW, 50, {10, 10, 210, 210});
    HWND tabs = make(WC_TABCONTROLW, 60, {10, 220, 300, 290});
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    const LRESULT item = SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in));
    ASSERT_NE(item, 0);
    SendMessageW(tree, TVM_DELETEITEM, 0, item);
    // A deleted item is no parent, no item to read, expand or delete.
    in.hParent = reinterpret_cast<HTREEITEM>(item);
    TVITEMW read{};
    read.hItem = reinterpret_cast<HTREEITEM>(item);
    TOOLINFOW shortInfo{20, 0, top, 1, {}, nullptr, nullptr, 0};
    const struct {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
    } cases[] = {
        {tree, TVM_INSERTITEMW, 0, 0, 0},
        {tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in), 0},
        {tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read), FALSE},
        {tree, TVM_GETITEMW, 0, 0, FALSE},
        {tree, TVM_SETITEMW, 0, 0, FALSE},
        {tree, TVM_EXPAND, TVE_EXPAND, item, FALSE},
        {tree, TVM_DELETEITEM, 0, item, FALSE},
        {tree, TVM_GETNEXTITEM, TVGN_NEXT, item, 0},
        {tabs, TCM_INSERTITEMW, 0, 0, -1},
        {tabs, TCM_GETITEMRECT, 0, 0, FALSE},
        {tabs, TCM_GETITEMW, 5, 0, FALSE},
        {tip, TTM_ADDTOOLW, 0, 0, FALSE},
        {tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&shortInfo), FALSE},
        {tip, TTM_GETTEXTW, 0, 0, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SendMessageW(c.window, c.message, c.wParam, c.lParam), c.answer) << std::hex << c.message;
}
