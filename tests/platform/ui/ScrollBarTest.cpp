#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "View.h"
#include "platform/ui/ControlsDialog.h"
#include "platform/ui/UiPicture.h"

using namespace uitest;

namespace {

struct ScrollBarTest : ControlsTest {};

void setBar(ControlsSession& c, int id, int min, int max, int pos)
{
    const HWND bar = c.s.control(id);
    c.s.ui([=] {
        SetScrollRange(bar, SB_CTL, min, max, FALSE);
        SetScrollPos(bar, SB_CTL, pos, TRUE);
    });
}

} // namespace

// A user's clicks and keys on a bar that runs 0 to 20 and stands at 10: each gives its code and
// then SB_ENDSCROLL; the bar itself does not move, the parent does that.
TEST_F(ScrollBarTest, ClicksAndKeysGiveTheirScrollCodes)
{
    ControlsSession c(module());
    setBar(c, kVerticalBar, 0, 20, 10);
    const RECT r = c.client(kVerticalBar);
    const int w = r.right, h = r.bottom, arrow = w;  // square arrows at the ends
    ASSERT_GT(h, 4 * arrow);
    struct Click {
        POINT at;  // in the bar's client
        std::vector<std::string> trace;
        const char* what;
    };
    const Click clicks[] = {
        {{w / 2, 2}, {"WM_VSCROLL 0 0", "WM_VSCROLL 8 0"}, "the upper arrow"},
        {{w / 2, h - 3}, {"WM_VSCROLL 1 0", "WM_VSCROLL 8 0"}, "the lower arrow"},
        {{w / 2, arrow + 2}, {"WM_VSCROLL 2 0", "WM_VSCROLL 8 0"}, "above the thumb"},
        {{w / 2, h - arrow - 3}, {"WM_VSCROLL 3 0", "WM_VSCROLL 8 0"}, "below the thumb"},
        {{w / 2, h / 2}, {"WM_VSCROLL 4 10", "WM_VSCROLL 8 0"}, "the thumb, not moved"},
    };
    for (const Click& k : clicks) {
        c.run.trace.clear();
        c.s.clickAt(c.screen(kVerticalBar, k.at.x, k.at.y));
        EXPECT_EQ(traceOf(c.run, kVerticalBar), k.trace) << k.what;
    }
    EXPECT_EQ(c.s.focus(), c.s.control(kVerticalBar));  // a tab stop takes the focus
    EXPECT_EQ(c.s.ui([&] { return GetScrollPos(c.dialog, SB_HORZ); }), 0);

    // The thumb dragged past the end tracks to the maximum, then is let go there.
    c.run.trace.clear();
    c.s.drag(c.screen(kVerticalBar, w / 2, h / 2), c.screen(kVerticalBar, w / 2, h + 40));
    EXPECT_EQ(traceOf(c.run, kVerticalBar),
              (std::vector<std::string>{"WM_VSCROLL 5 20", "WM_VSCROLL 4 20", "WM_VSCROLL 8 0"}));
    c.run.trace.clear();
    c.s.drag(c.screen(kVerticalBar, w / 2, h / 2), c.screen(kVerticalBar, w / 2, -40));
    EXPECT_EQ(traceOf(c.run, kVerticalBar),
              (std::vector<std::string>{"WM_VSCROLL 5 0", "WM_VSCROLL 4 0", "WM_VSCROLL 8 0"}));

    struct Key {
        UINT key;
        int code;
    };
    const Key keys[] = {{VK_UP, SB_LINEUP},     {VK_LEFT, SB_LINEUP},   {VK_DOWN, SB_LINEDOWN}, {VK_RIGHT, SB_LINEDOWN},
                        {VK_PRIOR, SB_PAGEUP},  {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},      {VK_END, SB_BOTTOM}};
    for (const Key& k : keys) {
        c.run.trace.clear();
        c.s.key(k.key);
        EXPECT_EQ(traceOf(c.run, kVerticalBar),
                  (std::vector<std::string>{"WM_VSCROLL " + std::to_string(k.code) + " 0", "WM_VSCROLL 8 0"}))
            << "key " << k.key;
    }
    const HWND bar = c.s.control(kVerticalBar);
    EXPECT_EQ(c.s.ui([bar] { return GetScrollPos(bar, SB_CTL); }), 10);

    // A horizontal bar tells WM_HSCROLL.
    setBar(c, kHorizontalBar, 0, 5, 0);
    const RECT hr = c.client(kHorizontalBar);
    c.run.trace.clear();
    c.s.clickAt(c.screen(kHorizontalBar, 2, hr.bottom / 2));
    c.s.clickAt(c.screen(kHorizontalBar, hr.right - 3, hr.bottom / 2));
    EXPECT_EQ(traceOf(c.run, kHorizontalBar),
              (std::vector<std::string>{"WM_HSCROLL 0 0", "WM_HSCROLL 8 0", "WM_HSCROLL 1 0", "WM_HSCROLL 8 0"}));
}

TEST_F(ScrollBarTest, PositionsStayInTheRangeLessThePage)
{
    ControlsSession c(module());
    const HWND bar = c.s.control(kVerticalBar);
    c.s.ui([bar] {
        int min = -1, max = -1;
        EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &min, &max));
        EXPECT_EQ(min, 0);
        EXPECT_EQ(max, 0);
        EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 0, 20, FALSE));
        EXPECT_EQ(SetScrollPos(bar, SB_CTL, 10, TRUE), 0);  // the previous position
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
        EXPECT_EQ(SetScrollPos(bar, SB_CTL, 25, TRUE), 10);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);
        EXPECT_EQ(SetScrollPos(bar, SB_CTL, -5, TRUE), 20);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_PAGE | SIF_POS, 0, 0, 5, 18, 0};
        EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 16);  // 20 - (5 - 1)
        si = {sizeof(SCROLLINFO), SIF_ALL, -1, -1, 0, -1, -1};
        EXPECT_TRUE(GetScrollInfo(bar, SB_CTL, &si));
        EXPECT_EQ(si.nMin, 0);
        EXPECT_EQ(si.nMax, 20);
        EXPECT_EQ(si.nPage, 5u);
        EXPECT_EQ(si.nPos, 16);
        // A page larger than the range is cut to it.
        si = {sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 99, 0, 0};
        SetScrollInfo(bar, SB_CTL, &si, FALSE);
        si.fMask = SIF_PAGE | SIF_POS;
        GetScrollInfo(bar, SB_CTL, &si);
        EXPECT_EQ(si.nPage, 21u);
        EXPECT_EQ(si.nPos, 0);
        // A range below zero: positions run in it.
        si = {sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 0, 0, 0};
        SetScrollInfo(bar, SB_CTL, &si, FALSE);
        EXPECT_TRUE(SetScrollRange(bar, SB_CTL, -10, 10, FALSE));
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
        SetScrollPos(bar, SB_CTL, -25, FALSE);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), -10);
        // No such bar.
        EXPECT_FALSE(GetScrollRange(bar, 7, &min, &max));
        EXPECT_EQ(SetScrollPos(bar, 7, 1, FALSE), 0);
        // Without redraw, a move asks for no paint; with it, the bar is painted again.
        UpdateWindow(bar);
        RECT update;
        SetScrollPos(bar, SB_CTL, 5, FALSE);
        EXPECT_FALSE(GetUpdateRect(bar, &update, FALSE));
        SetScrollPos(bar, SB_CTL, 6, TRUE);
        EXPECT_TRUE(GetUpdateRect(bar, &update, FALSE));
    });
    // SB_CTL goes through the control's messages, so a subclass sees them.
    EXPECT_EQ(c.send(kVerticalBar, SBM_GETPOS), 6);
    EXPECT_EQ(c.send(kVerticalBar, SBM_SETPOS, 3, FALSE), 6);
    EXPECT_EQ(c.s.ui([bar] { return GetScrollPos(bar, SB_CTL); }), 3);
}

// The picture of the controls dialog with its drop-down list open, kept for a person to look at.
TEST_F(ScrollBarTest, ADialogOfEveryControlWithItsListOpen)
{
    ControlsSession c(module());
    c.sendText(kPlainEdit, WM_SETTEXT, 0, u"Plain");
    c.sendText(kPasswordEdit, WM_SETTEXT, 0, u"secret");
    c.sendText(kNoteEdit, WM_SETTEXT, 0, u"A note of several words that wraps over the lines of the field.");
    for (const char16_t* t : {u"Letter", u"Legal", u"A4", u"A5", u"B5", u"Executive", u"Envelope"})
        c.sendText(kSortedList, LB_ADDSTRING, 0, t);
    c.send(kSortedList, LB_SETCURSEL, 2);
    for (const char16_t* t : {u"Simplex", u"Duplex", u"Booklet"}) {
        c.sendText(kDrawnList, LB_ADDSTRING, 0, t);
        c.sendText(kDropList, CB_ADDSTRING, 0, t);
        c.sendText(kDropEdit, CB_ADDSTRING, 0, t);
        c.sendText(kDrawnCombo, CB_ADDSTRING, 0, t);
    }
    int stops[1] = {30};
    c.send(kColumnList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
    c.sendText(kColumnList, LB_ADDSTRING, 0, u"Paper\tA4");
    c.sendText(kColumnList, LB_ADDSTRING, 0, u"Copies\t2");
    c.send(kDropEdit, CB_SETCURSEL, 0);
    c.send(kDrawnCombo, CB_SETCURSEL, 1);
    setBar(c, kVerticalBar, 0, 20, 5);
    setBar(c, kHorizontalBar, 0, 10, 10);
    c.send(kDropList, CB_SETCURSEL, 1);
    c.s.clickAt([&] {
        const HWND combo = c.s.control(kDropList);
        return c.s.ui([combo] {
            COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
            GetComboBoxInfo(combo, &info);
            POINT p{info.rcButton.left + 2, info.rcButton.top + 2};
            ClientToScreen(combo, &p);
            return p;
        });
    }());
    ASSERT_TRUE(c.send(kDropList, CB_GETDROPPEDSTATE));
    const std::string png = fixture.dir.path("controls.png");
    ASSERT_TRUE(c.s.png(png, false));
    const Picture p = readPng(fixture.dir, png);
    ASSERT_GT(p.width, 0);
    const auto screenOf = [&](int id, int x, int y) { return c.screen(id, x, y); };
    // The open list, over the dialog, shows its selected entry in the highlight (read right of
    // the entries' short texts, clear of their letters).
    RECT dropped{};
    c.send(kDropList, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    const LRESULT h = c.send(kDropList, CB_GETITEMHEIGHT, 0);
    EXPECT_EQ(p.at(dropped.right - 10, dropped.top + 1 + static_cast<int>(h) + static_cast<int>(h) / 2),
              GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(p.at(dropped.right - 10, dropped.top + 1 + static_cast<int>(h) / 2), GetSysColor(COLOR_WINDOW));
    // Fields: the edits in the window colour, the read-only one in the face colour, the list's
    // selected entry in the highlight, the bars' arrows as buttons.
    POINT at = screenOf(kPlainEdit, 3, 3);
    EXPECT_EQ(p.at(at.x, at.y), GetSysColor(COLOR_WINDOW));
    at = screenOf(kReadOnlyEdit, 3, 3);
    EXPECT_EQ(p.at(at.x, at.y), GetSysColor(COLOR_BTNFACE));
    const HWND sorted = c.s.control(kSortedList);
    const RECT item = c.s.ui([sorted] {
        RECT r;
        SendMessageW(sorted, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
        return r;
    });
    at = screenOf(kSortedList, item.right - 3, item.top + 1);
    EXPECT_EQ(p.at(at.x, at.y), GetSysColor(COLOR_HIGHLIGHT));
    at = screenOf(kVerticalBar, 3, 3);
    EXPECT_EQ(p.at(at.x, at.y), GetSysColor(COLOR_BTNFACE));
}
