#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "View.h"
#include "platform/ui/ControlsDialog.h"
#include "platform/ui/UiPicture.h"

using namespace uitest;

namespace {

struct EditTest : ControlsTest {};

DWORD selection(ControlsSession& c, int id)
{
    return static_cast<DWORD>(c.send(id, EM_GETSEL));
}

void holdShift(UiSession& s, bool down)
{
    s.ui([down] { PLT_SetKeyDown(VK_SHIFT, down); });
}

} // namespace

TEST_F(EditTest, TypingStopsAtTheLimitWhileSetTextDoesNot)
{
    ControlsSession c(module());
    EXPECT_EQ(c.s.focus(), c.s.control(kPlainEdit));  // the first tab stop
    EXPECT_EQ(c.send(kPlainEdit, EM_GETLIMITTEXT), UI_EDIT_DEFAULT_LIMIT);
    c.send(kPlainEdit, EM_LIMITTEXT, 5);
    c.run.trace.clear();
    c.s.type(u"abcdefg");
    EXPECT_EQ(c.text(kPlainEdit), u"abcde");
    const std::vector<std::string> trace = traceOf(c.run, kPlainEdit);
    EXPECT_EQ(count(trace, "EN_CHANGE"), 5);
    EXPECT_EQ(count(trace, "EN_MAXTEXT"), 2);
    EXPECT_EQ(selection(c, kPlainEdit), static_cast<DWORD>(MAKELPARAM(5, 5)));

    // WM_SETTEXT is not limited, tells the parent, and leaves nothing to undo.
    c.run.trace.clear();
    EXPECT_TRUE(c.sendText(kPlainEdit, WM_SETTEXT, 0, u"longer than five"));
    EXPECT_EQ(c.text(kPlainEdit), u"longer than five");
    EXPECT_EQ(traceOf(c.run, kPlainEdit), std::vector<std::string>{"EN_CHANGE"});
    EXPECT_EQ(c.send(kPlainEdit, EM_CANUNDO), FALSE);
    // Over the limit already: typing changes nothing unless the result fits.
    c.s.type(u"x");
    EXPECT_EQ(c.text(kPlainEdit), u"longer than five");
    c.send(kPlainEdit, EM_SETSEL, 0, 6);
    c.s.type(u"s");
    EXPECT_EQ(c.text(kPlainEdit), u"longer than five");
    c.send(kPlainEdit, EM_SETSEL, 0, 12);
    c.s.type(u"s");
    EXPECT_EQ(c.text(kPlainEdit), u"sfive");
    // EM_REPLACESEL stops at the limit too.
    c.sendText(kPlainEdit, WM_SETTEXT, 0, u"ab");
    c.send(kPlainEdit, EM_SETSEL, 2, 2);
    c.sendText(kPlainEdit, EM_REPLACESEL, TRUE, u"cdefgh");
    EXPECT_EQ(c.text(kPlainEdit), u"abcde");
}

TEST_F(EditTest, UndoTakesBackTheTypingAndASecondUndoRestoresIt)
{
    ControlsSession c(module());
    c.sendText(kPlainEdit, WM_SETTEXT, 0, u"ab");
    c.send(kPlainEdit, EM_SETSEL, 2, 2);
    EXPECT_EQ(c.send(kPlainEdit, EM_CANUNDO), FALSE);
    EXPECT_EQ(c.send(kPlainEdit, EM_UNDO), FALSE);
    c.s.type(u"cde");
    EXPECT_EQ(c.send(kPlainEdit, EM_CANUNDO), TRUE);
    c.run.trace.clear();
    EXPECT_EQ(c.send(kPlainEdit, EM_UNDO), TRUE);
    EXPECT_EQ(c.text(kPlainEdit), u"ab");  // the run of typing is one step
    EXPECT_EQ(traceOf(c.run, kPlainEdit), std::vector<std::string>{"EN_CHANGE"});
    EXPECT_EQ(c.send(kPlainEdit, EM_UNDO), TRUE);
    EXPECT_EQ(c.text(kPlainEdit), u"abcde");
    // A deletion is a step of its own; the buffer emptied leaves nothing to undo.
    c.s.key(VK_BACK);
    EXPECT_EQ(c.text(kPlainEdit), u"abcd");
    c.send(kPlainEdit, EM_UNDO);
    EXPECT_EQ(c.text(kPlainEdit), u"abcde");
    c.send(kPlainEdit, EM_EMPTYUNDOBUFFER);
    EXPECT_EQ(c.send(kPlainEdit, EM_CANUNDO), FALSE);
    EXPECT_EQ(c.send(kPlainEdit, EM_UNDO), FALSE);
    EXPECT_EQ(c.text(kPlainEdit), u"abcde");
}

TEST_F(EditTest, KeysMoveTheCaretAndShiftExtendsTheSelection)
{
    ControlsSession c(module());
    c.s.type(u"hello world");
    c.s.key(VK_HOME);
    EXPECT_EQ(selection(c, kPlainEdit), static_cast<DWORD>(MAKELPARAM(0, 0)));
    c.s.key(VK_RIGHT);
    holdShift(c.s, true);
    c.s.key(VK_RIGHT);
    c.s.key(VK_RIGHT);
    holdShift(c.s, false);
    EXPECT_EQ(selection(c, kPlainEdit), static_cast<DWORD>(MAKELPARAM(1, 3)));
    c.s.type(u"E");  // typing replaces the selection
    EXPECT_EQ(c.text(kPlainEdit), u"hElo world");
    c.s.key(VK_DELETE);
    EXPECT_EQ(c.text(kPlainEdit), u"hEo world");
    holdShift(c.s, true);
    c.s.key(VK_END);
    holdShift(c.s, false);
    c.s.key(VK_BACK);
    EXPECT_EQ(c.text(kPlainEdit), u"hE");
    // Tab into a field selects it whole, so that typing replaces what it held.
    c.sendText(kPasswordEdit, WM_SETTEXT, 0, u"old");
    c.s.tab();
    EXPECT_EQ(c.s.focus(), c.s.control(kPasswordEdit));
    EXPECT_EQ(selection(c, kPasswordEdit), static_cast<DWORD>(MAKELPARAM(0, 3)));
    c.s.type(u"new");
    EXPECT_EQ(c.text(kPasswordEdit), u"new");
}

// A double click selects the word under it with the blank after it, so typing replaces the word;
// a second press alone (a viewer's double click) does the same.
TEST_F(EditTest, ADoubleClickSelectsTheWordUnderIt)
{
    for (const PltMouse second : {PltMouse::DoubleClick, PltMouse::SecondPress}) {
        ControlsSession c(module());
        c.s.type(u"hello big world");
        const HWND edit = c.s.control(kPlainEdit);
        // A point over the "i" of "big", found by asking the edit which character lies where.
        const POINT at = c.s.ui([edit] {
            RECT r{};
            GetClientRect(edit, &r);
            POINT p{-1, (r.top + r.bottom) / 2};
            for (int x = 0; x < r.right && p.x < 0; ++x)
                if (LOWORD(SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(x, p.y))) == 7)
                    p.x = x + 1;
            ClientToScreen(edit, &p);
            return p;
        });
        c.s.ui([at, second] {
            if (second == PltMouse::SecondPress) {
                PLT_MouseInput(PltMouse::Press, at);
                PLT_MouseInput(PltMouse::Release, at);
            }
            PLT_MouseInput(second, at);
            if (second == PltMouse::SecondPress)
                PLT_MouseInput(PltMouse::Release, at);
        });
        EXPECT_EQ(selection(c, kPlainEdit), static_cast<DWORD>(MAKELPARAM(6, 10)));
        c.s.type(u"new ");
        EXPECT_EQ(c.text(kPlainEdit), u"hello new world");
    }
}

TEST_F(EditTest, FocusChangesAreToldToTheParent)
{
    ControlsSession c(module());
    c.run.trace.clear();
    c.s.tab();
    EXPECT_EQ(c.run.trace, (std::vector<std::string>{"30 EN_KILLFOCUS", "31 EN_SETFOCUS"}));
    // When EN_KILLFOCUS is heard, the focus is already where it went.
    HWND focusSeen = nullptr;
    c.run.onCommand = [&](HWND, int id, WORD code) {
        if (id == kPasswordEdit && code == EN_KILLFOCUS)
            focusSeen = GetFocus();
    };
    c.s.click(c.s.control(kPlainEdit));
    EXPECT_EQ(focusSeen, c.s.control(kPlainEdit));
}

// A field the dialog focuses at opening is selected whole, as one tabbed into is: typing replaces
// the text the application put there.
TEST_F(EditTest, TheFieldFocusedAtOpeningIsSelectedWhole)
{
    ControlsSession c(module(), [](ControlsRun& run) {
        run.onInit = [](HWND d) { SetDlgItemTextW(d, kPlainEdit, reinterpret_cast<LPCWSTR>(u"Hello")); };
    });
    ASSERT_EQ(c.s.ui([] { return GetFocus(); }), c.s.control(kPlainEdit));
    EXPECT_EQ(selection(c, kPlainEdit), static_cast<DWORD>(5u << 16));
    c.s.type(u"Bye");
    EXPECT_EQ(c.text(kPlainEdit), u"Bye");
}

TEST_F(EditTest, PasswordTextReadsBackInClearAndShowsStars)
{
    ControlsSession c(module());
    c.s.tab();
    c.s.type(u"secret");
    EXPECT_EQ(c.text(kPasswordEdit), u"secret");
    EXPECT_EQ(c.send(kPasswordEdit, WM_GETTEXTLENGTH), 6);
    EXPECT_EQ(c.send(kPasswordEdit, EM_GETPASSWORDCHAR), u'*');
    const HWND password = c.s.control(kPasswordEdit);
    EXPECT_NE(c.s.ui([&] { return GetWindowLongW(password, GWL_STYLE); }) & ES_PASSWORD, 0);

    // What shows is six stars: the same picture as a clear edit holding "******".
    const auto picture = [&](const std::string& name) {
        c.s.tab();  // the focus, and its caret, go elsewhere
        const std::string path = fixture.dir.path(name);
        const HWND edit = c.s.control(kPasswordEdit);
        EXPECT_TRUE(c.s.ui([&] { return PLT_WriteWindowPng(edit, path.c_str(), false); }));
        return readPng(fixture.dir, path);
    };
    const Picture stars = picture("stars.png");
    c.send(kPasswordEdit, EM_SETPASSWORDCHAR, 0);
    const Picture clear = picture("clear.png");
    c.sendText(kPasswordEdit, WM_SETTEXT, 0, u"******");
    const Picture typed = picture("typed.png");
    ASSERT_GT(stars.width, 0);
    EXPECT_EQ(stars.rgb, typed.rgb);
    EXPECT_NE(stars.rgb, clear.rgb);
}

TEST_F(EditTest, ReadOnlyEditTakesNoTypingButItsOwnerMayChangeIt)
{
    ControlsSession c(module());
    EXPECT_TRUE(c.s.readOnly(kReadOnlyEdit));
    EXPECT_FALSE(c.s.readOnly(kPlainEdit));
    c.s.click(c.s.control(kReadOnlyEdit));
    EXPECT_EQ(c.s.focus(), c.s.control(kReadOnlyEdit));
    c.run.trace.clear();
    c.s.type(u"xy");
    c.s.key(VK_BACK);
    c.s.key(VK_DELETE);
    EXPECT_EQ(c.text(kReadOnlyEdit), u"Fixed");
    EXPECT_TRUE(traceOf(c.run, kReadOnlyEdit).empty());
    // The read-only edit is painted in the static colours.
    c.run.colourAsks.clear();
    const HWND fixed = c.s.control(kReadOnlyEdit);
    c.s.ui([&] { InvalidateRect(fixed, nullptr, TRUE); });
    ASSERT_FALSE(c.run.colourAsks.empty());
    EXPECT_EQ(c.run.colourAsks.back(), WM_CTLCOLORSTATIC);
    c.sendText(kReadOnlyEdit, WM_SETTEXT, 0, u"Set");
    EXPECT_EQ(c.text(kReadOnlyEdit), u"Set");
    EXPECT_EQ(c.send(kReadOnlyEdit, EM_SETREADONLY, FALSE), TRUE);
    EXPECT_FALSE(c.s.readOnly(kReadOnlyEdit));
    c.send(kReadOnlyEdit, EM_SETSEL, 3, 3);
    c.s.type(u"!");
    EXPECT_EQ(c.text(kReadOnlyEdit), u"Set!");
}

// A page's byte cut: on EN_CHANGE a text over the limit is set back cut, which sends EN_CHANGE
// again from inside the first; the guard holds and the cut text stays.
TEST_F(EditTest, SetTextInsideEnChangeReentersOnceAndTheCutStays)
{
    ControlsSession c(module());
    int depth = 0, deepest = 0, changes = 0;
    c.run.onCommand = [&](HWND d, int id, WORD code) {
        if (id != kPlainEdit || code != EN_CHANGE)
            return;
        ++changes;
        ++depth;
        deepest = depth > deepest ? depth : deepest;
        WCHAR text[16] = {};
        GetDlgItemTextW(d, id, text, 16);
        if (std::u16string_view(text).size() > 4) {
            text[4] = 0;
            SetDlgItemTextW(d, id, text);
            SendDlgItemMessageW(d, id, EM_SETSEL, 4, 4);
        }
        --depth;
    };
    c.s.type(u"abcdef");
    EXPECT_EQ(c.text(kPlainEdit), u"abcd");
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(changes, 4 + 2 * 2);  // four that fit, then two cut back with a nested change each
}

TEST_F(EditTest, MessageTable)
{
    ControlsSession c(module());
    c.sendText(kPlainEdit, WM_SETTEXT, 0, u"hello world");
    struct Row {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;  // what the message answers
        DWORD selection; // EM_GETSEL afterwards
        const char* what;
    };
    const Row rows[] = {
        {EM_SETSEL, 2, 5, 0, MAKELPARAM(2, 5), "a range"},
        {EM_SETSEL, 8, 3, 0, MAKELPARAM(3, 8), "ends given backwards"},
        {EM_SETSEL, 0, -1, 0, MAKELPARAM(0, 11), "all"},
        {EM_SETSEL, 4, 99, 0, MAKELPARAM(4, 11), "an end past the text"},
        {EM_SETSEL, static_cast<WPARAM>(-1), 0, 0, MAKELPARAM(11, 11), "-1 drops the selection at the caret"},
        {EM_GETLINECOUNT, 0, 0, 1, MAKELPARAM(11, 11), "one line"},
        {EM_LINELENGTH, 3, 0, 11, MAKELPARAM(11, 11), "the line's length"},
        {EM_LIMITTEXT, 0, 0, 0, MAKELPARAM(11, 11), "0 lifts the limit"},
        {EM_GETLIMITTEXT, 0, 0, UI_EDIT_MAX_LIMIT, MAKELPARAM(11, 11), "the largest limit"},
        {EM_LIMITTEXT, 3, 0, 0, MAKELPARAM(11, 11), "a limit below the text"},
        {EM_GETLIMITTEXT, 0, 0, 3, MAKELPARAM(11, 11), "is kept"},
        {EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(3, 3), 0, MAKELPARAM(11, 11), "three pixels"},
        {EM_GETMARGINS, 0, 0, MAKELPARAM(3, 3), MAKELPARAM(11, 11), "both margins"},
        {EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(9, 5), 0, MAKELPARAM(11, 11), "the right one only"},
        {EM_GETMARGINS, 0, 0, MAKELPARAM(3, 5), MAKELPARAM(11, 11), "the left one kept"},
        {EM_GETMODIFY, 0, 0, FALSE, MAKELPARAM(11, 11), "set text is no modification"},
        {EM_GETPASSWORDCHAR, 0, 0, 0, MAKELPARAM(11, 11), "no password character"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(c.send(kPlainEdit, r.message, r.wParam, r.lParam), r.answer) << r.what;
        EXPECT_EQ(selection(c, kPlainEdit), r.selection) << r.what;
    }
    EXPECT_EQ(c.text(kPlainEdit), u"hello world");  // a limit never cuts what is there
    DWORD from = 0, to = 0;
    c.send(kPlainEdit, EM_SETSEL, 1, 4);
    c.send(kPlainEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 1u);
    EXPECT_EQ(to, 4u);
    // The margins move the text: the text rectangle starts 3 pixels in from the sunken edge.
    RECT r{};
    c.send(kPlainEdit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, 2 + 3);
    EXPECT_EQ(r.right, c.client(kPlainEdit).right - 2 - 5);
}

TEST_F(EditTest, MultiLineNoteShowsItsBarOnlyWhenTheTextDoesNotFit)
{
    ControlsSession c(module());
    const HWND note = c.s.control(kNoteEdit);
    const auto info = [&] {
        return c.s.ui([&] {
            SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
            GetScrollInfo(note, SB_VERT, &si);
            return si;
        });
    };
    // The page's rule: show the bar, hide it again when the range's maximum is below the page.
    const auto fitBar = [&] {
        c.s.ui([&] {
            ShowScrollBar(note, SB_VERT, TRUE);
            SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
            GetScrollInfo(note, SB_VERT, &si);
            if (si.nMax < static_cast<int>(si.nPage))
                ShowScrollBar(note, SB_VERT, FALSE);
        });
        return (c.s.ui([&] { return GetWindowLongW(note, GWL_STYLE); }) & WS_VSCROLL) != 0;
    };
    constexpr int kLines = 12;
    std::u16string lines;
    for (int i = 0; i < kLines - 1; ++i)
        lines += u"Line " + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u"\r\n";
    lines += u"Last";
    c.sendText(kNoteEdit, WM_SETTEXT, 0, lines.c_str());
    EXPECT_EQ(c.send(kNoteEdit, EM_GETLINECOUNT), kLines);
    SCROLLINFO si = info();
    const int page = static_cast<int>(si.nPage);  // the lines that fit
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, kLines - 1);
    EXPECT_GE(page, 2);
    EXPECT_LT(page, kLines);
    EXPECT_TRUE(fitBar());
    // Scrolling moves the first line shown, and the bar with it.
    EXPECT_EQ(c.send(kNoteEdit, EM_SCROLL, SB_PAGEDOWN), TRUE);
    EXPECT_EQ(c.send(kNoteEdit, EM_GETFIRSTVISIBLELINE), page);
    EXPECT_EQ(info().nPos, page);
    c.send(kNoteEdit, EM_SCROLL, SB_BOTTOM);
    EXPECT_EQ(c.send(kNoteEdit, EM_GETFIRSTVISIBLELINE), kLines - page);  // the last page is full
    // A click on the bar's upper arrow scrolls a line back.
    const RECT client = c.client(kNoteEdit);
    c.s.clickAt(c.screen(kNoteEdit, client.right - 5, client.top + 5));
    EXPECT_EQ(c.send(kNoteEdit, EM_GETFIRSTVISIBLELINE), kLines - page - 1);
    EXPECT_EQ(info().nPos, kLines - page - 1);

    // A text that fits: the range's maximum is below the page, and the bar goes.
    c.sendText(kNoteEdit, WM_SETTEXT, 0, u"One line.");
    si = info();
    EXPECT_EQ(si.nMax, 0);
    EXPECT_EQ(si.nPos, 0);
    EXPECT_FALSE(fitBar());

    // A line longer than the width wraps at its blanks.
    c.sendText(kNoteEdit, WM_SETTEXT, 0, u"a b c d e f g h i j k l m n o p q r s t u v w x y z");
    EXPECT_GT(c.send(kNoteEdit, EM_GETLINECOUNT), 1);
    const LRESULT second = c.send(kNoteEdit, EM_LINEINDEX, 1);
    EXPECT_GT(second, 0);
    WCHAR before = 0;
    c.s.ui([&] {
        WCHAR text[64] = {};
        GetWindowTextW(note, text, 64);
        before = text[second - 1];
    });
    EXPECT_EQ(before, u' ');
}
