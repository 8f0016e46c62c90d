/*
 * Exercises the list boxes of a test dialog with messages, mouse and keyboard input, then compares
 * the answers, the notifications the parent received and the pixels painted. Each test opens a
 * ControlsSession of its own, so entries and selection do not pass from one test to the next.
 * Single messages go through c.send and c.sendText, and direct window calls are wrapped in c.s.ui.
 * c.run holds both the records of what the parent was told or asked to draw and the hooks that set
 * its answers; records are cleared just before the step they are to show.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "GdiDraw.h"
#include "GdiPicture.h"
#include "View.h"
#include "platform/ui/ControlsDialog.h"
#include "platform/ui/UiPicture.h"

using namespace uitest;

namespace {

struct ListBoxTest : ControlsTest {};

// The index -1 is there for LB_INSERTSTRING, which takes it as "append"; LB_ADDSTRING takes no
// index. On a sorted list the entries end up in sort order, so callers must work out indexes from
// that and not from the order given here. The answers are not checked.
void fill(ControlsSession& c, int id, std::initializer_list<const char16_t*> texts, UINT add = LB_ADDSTRING)
{
    for (const char16_t* t : texts)
        c.sendText(id, add, static_cast<WPARAM>(-1), t);
}

// A pointer-sized value that does not fit 32 bits where pointers are 64 bits wide.
const LPARAM kWideData = static_cast<LPARAM>(sizeof(void*) == 8 ? 0x1234567890ABCDEFll : 0x12345678);

} // namespace

// One list goes through the whole table, so each row starts from the state the rows before it
// left. A row added, removed or moved changes the indexes and counts expected further down.
TEST_F(ListBoxTest, MessageTable)
{
    ControlsSession c(module());
    struct Row {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // When this is null the row sends lParam instead, so a row uses one of the two and not
        // both.
        const char16_t* text;  // lParam when set
        LRESULT answer;
        const char* what;
    };
    // Using more than 32 bits makes the "read back whole" row fail if item data is ever narrowed
    // to an int on the way in or out.
    const LPARAM data = kWideData;
    // After the seven successful adds and inserts the list is zebra, Apple, apple, banana, Banana
    // split, pear, aardvark. The data goes on apple at 2 and the selection on banana at 3;
    // deleting zebra moves them to 1 and 2. From then on the two entries beginning with "ban" are
    // at 2 and 3, which is what the searches step between.
    const Row rows[] = {
        {LB_GETCOUNT, 0, 0, nullptr, 0, "empty"},
        {LB_GETCURSEL, 0, 0, nullptr, LB_ERR, "no selection"},
        {LB_ADDSTRING, 0, 0, u"pear", 0, "the first entry"},
        {LB_ADDSTRING, 0, 0, u"Apple", 0, "sorted before pear"},
        {LB_ADDSTRING, 0, 0, u"banana", 1, "sorted without case"},
        {LB_ADDSTRING, 0, 0, u"apple", 1, "after the entry it equals"},
        {LB_ADDSTRING, 0, 0, u"Banana split", 3, "the whole text counts"},
        {LB_INSERTSTRING, 0, 0, u"zebra", 0, "an insert ignores the sort"},
        {LB_INSERTSTRING, static_cast<WPARAM>(-1), 0, u"aardvark", 6, "-1 inserts at the end"},
        {LB_INSERTSTRING, 8, 0, u"x", LB_ERR, "past the end"},
        {LB_GETCOUNT, 0, 0, nullptr, 7, "seven entries"},
        {LB_GETTEXTLEN, 4, 0, nullptr, 12, "Banana split"},
        {LB_GETTEXTLEN, 7, 0, nullptr, LB_ERR, "no such entry"},
        {LB_GETTEXTLEN, static_cast<WPARAM>(-1), 0, nullptr, LB_ERR, "-1 is no entry"},
        {LB_SETITEMDATA, 2, data, nullptr, TRUE, "pointer-sized data"},
        {LB_GETITEMDATA, 2, 0, nullptr, data, "read back whole"},
        {LB_GETITEMDATA, 3, 0, nullptr, 0, "none set"},
        {LB_SETITEMDATA, 7, 1, nullptr, LB_ERR, "no such entry"},
        {LB_GETITEMDATA, 7, 0, nullptr, LB_ERR, "no such entry"},
        {LB_SETCURSEL, 3, 0, nullptr, 3, "select"},
        {LB_GETCURSEL, 0, 0, nullptr, 3, "selected"},
        {LB_SETCURSEL, 7, 0, nullptr, LB_ERR, "past the end"},
        {LB_GETCURSEL, 0, 0, nullptr, 3, "unchanged"},
        {LB_DELETESTRING, 0, 0, nullptr, 6, "the count left"},
        {LB_GETCURSEL, 0, 0, nullptr, 2, "follows its entry"},
        {LB_GETITEMDATA, 1, 0, nullptr, data, "and so does the data"},
        {LB_DELETESTRING, 6, 0, nullptr, LB_ERR, "past the end"},
        {LB_SELECTSTRING, static_cast<WPARAM>(-1), 0, u"BAN", 2, "by prefix, no case"},
        {LB_SELECTSTRING, 2, 0, u"ban", 3, "after the start entry"},
        {LB_SELECTSTRING, 3, 0, u"ban", 2, "wrapping round"},
        {LB_SELECTSTRING, static_cast<WPARAM>(-1), 0, u"kiwi", LB_ERR, "no match"},
        {LB_GETCURSEL, 0, 0, nullptr, 2, "a failed select keeps it"},
        {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 0, u"BANANA", 2, "whole text"},
        {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 0, u"banan", LB_ERR, "not a prefix"},
        {LB_SETCURSEL, static_cast<WPARAM>(-1), 0, nullptr, LB_ERR, "-1 clears and answers LB_ERR"},
        {LB_GETCURSEL, 0, 0, nullptr, LB_ERR, "cleared"},
        {LB_GETTOPINDEX, 0, 0, nullptr, 0, "the top"},
        {LB_SETTOPINDEX, 9, 0, nullptr, LB_ERR, "past the end"},
        {LB_SETTABSTOPS, 0, 0, nullptr, TRUE, "the default stops"},
        {LB_RESETCONTENT, 0, 0, nullptr, 0, "cleared"},
        {LB_GETCOUNT, 0, 0, nullptr, 0, "nothing left"},
        {LB_GETTEXTLEN, 0, 0, nullptr, LB_ERR, "nothing to read"},
    };
    // These are expectations and not assertions, so a failed row does not stop the loop; look at
    // the first failure, as later ones may only follow from it.
    for (const Row& r : rows)
        EXPECT_EQ(c.send(kSortedList, r.message, r.wParam, r.text != nullptr ? reinterpret_cast<LPARAM>(r.text) : r.lParam),
                  r.answer)
            << r.what;
    // The table ended with LB_RESETCONTENT, so these three are the whole list. A sort by character
    // code would put "C" first.
    fill(c, kSortedList, {u"b", u"C", u"a"});
    EXPECT_EQ(c.s.items(kSortedList), (std::vector<std::u16string>{u"a", u"b", u"C"}));
    WCHAR text[8] = {};
    // LB_GETTEXT carries no buffer size, so the buffer must have room for the text and its
    // terminator. The answer, 1, leaves the terminator out.
    EXPECT_EQ(c.send(kSortedList, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), 1);
    EXPECT_EQ(std::u16string(text), u"C");
    EXPECT_EQ(c.send(kSortedList, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text)), LB_ERR);
    // Nothing of it was a user's doing: the parent heard nothing.
    EXPECT_TRUE(traceOf(c.run, kSortedList).empty());
}

TEST_F(ListBoxTest, AFullListAnswersErrSpace)
{
    ControlsSession c(module());
    const HWND list = c.s.control(kColumnList);
    // The loop stops at the first negative answer, so an add that fails early shows up in last as
    // an error code and not as a smaller index.
    const LRESULT last = c.s.ui([list] {
        LRESULT at = 0;
        for (int i = 0; i < UI_LIST_CAPACITY && at >= 0; ++i)
            at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
        return at;
    });
    // Indexes start at 0, so the last of UI_LIST_CAPACITY adds answers one less than the capacity.
    EXPECT_EQ(last, UI_LIST_CAPACITY - 1);
    EXPECT_EQ(c.sendText(kColumnList, LB_ADDSTRING, 0, u"one more"), LB_ERRSPACE);
    EXPECT_EQ(c.sendText(kColumnList, LB_INSERTSTRING, 0, u"one more"), LB_ERRSPACE);
    EXPECT_EQ(c.send(kColumnList, LB_GETCOUNT), UI_LIST_CAPACITY);
    // The same number means two things here: LB_DELETESTRING answers the count left, and the
    // LB_ADDSTRING after it answers the index of the new last entry.
    EXPECT_EQ(c.send(kColumnList, LB_DELETESTRING, 0), UI_LIST_CAPACITY - 1);
    EXPECT_EQ(c.sendText(kColumnList, LB_ADDSTRING, 0, u"fits again"), UI_LIST_CAPACITY - 1);
}

TEST_F(ListBoxTest, AClickSelectsAndADoubleClickFollowsTheSelectionChange)
{
    ControlsSession c(module());
    // Sorted, the entries are four 0, one 1, three 2, two 3; the indexes below rest on that order.
    fill(c, kSortedList, {u"one", u"two", u"three", u"four"});
    c.run.trace.clear();
    c.s.select(kSortedList, u"three");
    EXPECT_EQ(c.s.selection(kSortedList), 2);
    EXPECT_EQ(c.s.focus(), c.s.control(kSortedList));
    EXPECT_EQ(traceOf(c.run, kSortedList), (std::vector<std::string>{"LBN_SETFOCUS", "LBN_SELCHANGE"}));
    // Clicking the selected entry again changes nothing.
    c.run.trace.clear();
    c.s.select(kSortedList, 2);
    EXPECT_TRUE(traceOf(c.run, kSortedList).empty());

    const HWND list = c.s.control(kSortedList);
    // The middle of entry 0, turned into screen coordinates because that is how the mouse input
    // below is given.
    const POINT first = c.s.ui([list] {
        RECT r;
        SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        return p;
    });
    c.run.trace.clear();
    // The double click lands on entry 0 while entry 2 is selected, so a selection change has to be
    // reported, and it must come before LBN_DBLCLK for a parent that reads the selection when it
    // hears the double click.
    c.s.ui([first] { PLT_MouseInput(PltMouse::DoubleClick, first); });
    EXPECT_EQ(traceOf(c.run, kSortedList), (std::vector<std::string>{"LBN_SELCHANGE", "LBN_DBLCLK"}));
    EXPECT_EQ(c.s.selection(kSortedList), 0);
    // Keys move the selection and say so.
    c.run.trace.clear();
    // End goes from 0 to 3, Down has nowhere to go, Up goes to 2: three keys but two
    // notifications, since a key that moves nothing stays silent.
    c.s.key(VK_END);
    c.s.key(VK_DOWN);  // at the end: nothing moves
    c.s.key(VK_UP);
    EXPECT_EQ(c.s.selection(kSortedList), 2);
    EXPECT_EQ(traceOf(c.run, kSortedList), (std::vector<std::string>{"LBN_SELCHANGE", "LBN_SELCHANGE"}));
    // A character selects the next entry that begins with it.
    c.s.type(u"o");
    EXPECT_EQ(c.s.selection(kSortedList), 1);
}

TEST_F(ListBoxTest, KeysGoToTheParentFirstWithWantKeyboardInput)
{
    ControlsSession c(module());
    fill(c, kDrawnList, {u"a", u"b", u"c", u"d", u"e"});
    c.send(kDrawnList, LB_SETCURSEL, 2);
    c.s.click(c.s.control(kDrawnList));  // focus; the click selects the entry under it
    // The click may have moved the selection, so it is put back to 2, the entry the first row
    // starts from.
    c.send(kDrawnList, LB_SETCURSEL, 2);
    // The parent answers -2 (handled) for space, and for Up on the first entry 4 ("do it from
    // entry 4"); -1 (the default move) for the rest.
    c.run.vkey = [](UINT key, int caret) -> LRESULT { return key == VK_SPACE ? -2 : key == VK_UP && caret == 0 ? 4 : -1; };
    struct Row {
        UINT key;
        int selection;  // afterwards
        // The numbers after WM_VKEYTOITEM are the key code and the entry the caret was on before
        // the key acted, so "40 2" is Down pressed on entry 2.
        std::vector<std::string> trace;
    };
    // Each row starts at the selection the row before it ended on. The second VK_UP is pressed on
    // entry 0, where the parent answers 4: the default move is then made from entry 4 and ends on
    // 3. The last VK_DOWN shows that the parent is asked even when the key cannot move anything,
    // and that no LBN_SELCHANGE follows.
    const Row rows[] = {
        {VK_SPACE, 2, {"WM_VKEYTOITEM 32 2"}},
        {VK_DOWN, 3, {"WM_VKEYTOITEM 40 2", "LBN_SELCHANGE"}},
        {VK_UP, 2, {"WM_VKEYTOITEM 38 3", "LBN_SELCHANGE"}},
        {VK_RIGHT, 3, {"WM_VKEYTOITEM 39 2", "LBN_SELCHANGE"}},
        {VK_LEFT, 2, {"WM_VKEYTOITEM 37 3", "LBN_SELCHANGE"}},
        {VK_HOME, 0, {"WM_VKEYTOITEM 36 2", "LBN_SELCHANGE"}},
        {VK_UP, 3, {"WM_VKEYTOITEM 38 0", "LBN_SELCHANGE"}},
        {VK_NEXT, 4, {"WM_VKEYTOITEM 34 3", "LBN_SELCHANGE"}},
        {VK_PRIOR, 0, {"WM_VKEYTOITEM 33 4", "LBN_SELCHANGE"}},
        {VK_END, 4, {"WM_VKEYTOITEM 35 0", "LBN_SELCHANGE"}},
        {VK_DOWN, 4, {"WM_VKEYTOITEM 40 4"}},
    };
    for (const Row& r : rows) {
        c.run.trace.clear();
        c.s.key(r.key);
        EXPECT_EQ(c.s.selection(kDrawnList), r.selection) << "key " << r.key;
        EXPECT_EQ(traceOf(c.run, kDrawnList), r.trace) << "key " << r.key;
    }
}

TEST_F(ListBoxTest, AnOwnerDrawnListDrawsEachShownEntryOncePerPaint)
{
    // The height is set in the setup callback so that it is already there when the list asks its
    // owner to measure an entry.
    ControlsSession c(module(), [](ControlsRun& run) { run.heights[{kDrawnList, 0}] = 20; });
    EXPECT_EQ(c.send(kDrawnList, LB_GETITEMHEIGHT), 20);
    const RECT client = c.client(kDrawnList);
    // Adding 19 before dividing rounds up: a client height of 60 gives 3 rows, 65 gives 4.
    const int rows = (client.bottom - client.top + 19) / 20;  // a part-shown last row is drawn too
    for (int i = 0; i < 12; ++i) {
        const std::u16string text = u"entry " + std::u16string(1, static_cast<char16_t>(u'a' + i));
        c.sendText(kDrawnList, LB_ADDSTRING, 0, text.c_str());
        // The data is 100 plus the index, so the check on each draw record can tell whether an
        // entry was handed over with the data of another.
        c.send(kDrawnList, LB_SETITEMDATA, static_cast<WPARAM>(i), 100 + i);
    }
    // Selecting entry 1 and scrolling it to the top happens before the records are cleared, so any
    // drawing these two cause is not counted below.
    c.send(kDrawnList, LB_SETCURSEL, 1);
    c.send(kDrawnList, LB_SETTOPINDEX, 1);
    const HWND list = c.s.control(kDrawnList);
    c.run.draws.clear();
    c.s.ui([list] { InvalidateRect(list, nullptr, TRUE); });
    ASSERT_EQ(static_cast<int>(c.run.draws.size()), rows);
    std::set<UINT> drawn;
    for (const DrawRecord& d : c.run.draws) {
        drawn.insert(d.item);
        EXPECT_EQ(d.type, ODT_LISTBOX);
        EXPECT_EQ(d.id, static_cast<UINT>(kDrawnList));
        EXPECT_EQ(d.window, list);
        EXPECT_EQ(d.action, ODA_DRAWENTIRE);
        // Exactly ODS_SELECTED is expected, with no focus flag beside it, since the test never
        // gives the list the focus.
        EXPECT_EQ(d.state, d.item == 1 ? ODS_SELECTED : 0u) << d.item;
        EXPECT_EQ(d.data, 100 + d.item);
        EXPECT_EQ(d.dc, c.run.draws.front().dc);  // one paint's context
        // Entry 1 is the top one, so its rectangle starts at 0, that of entry 2 at 20, and so on.
        EXPECT_EQ(d.rect.top, static_cast<LONG>(d.item - 1) * 20);
        EXPECT_EQ(d.rect.bottom - d.rect.top, 20);
    }
    // The set drops repeats, so equal sizes mean that no entry was drawn twice in the paint.
    EXPECT_EQ(drawn.size(), c.run.draws.size());
    EXPECT_EQ(*drawn.begin(), 1u);

    // A selection that moves draws the two entries at once, on the list's own context.
    c.run.draws.clear();
    // Nothing is invalidated here; the message alone causes the two draws. The entry losing the
    // selection comes first, with its state already cleared, then the one gaining it.
    c.send(kDrawnList, LB_SETCURSEL, 3);
    ASSERT_EQ(c.run.draws.size(), 2u);
    EXPECT_EQ(c.run.draws[0].item, 1u);
    EXPECT_EQ(c.run.draws[0].action, ODA_SELECT);
    EXPECT_EQ(c.run.draws[0].state, 0u);
    EXPECT_EQ(c.run.draws[1].item, 3u);
    EXPECT_EQ(c.run.draws[1].action, ODA_SELECT);
    EXPECT_EQ(c.run.draws[1].state, ODS_SELECTED);
    // What the owner drew is in the window's picture: the selected entry in the highlight.
    const std::string png = fixture.dir.path("drawn.png");
    ASSERT_TRUE(c.s.ui([&] { return PLT_WriteWindowPng(list, png.c_str(), false); }));
    const Picture p = readPng(fixture.dir, png);
    ASSERT_GT(p.height, 0);
    // Entry 3 is the third row shown, so its middle is at 2 * 20 + 10 = 50; entry 1, in the first
    // row, must be back to the window colour. The sample is taken near the right end, away from
    // the short text.
    EXPECT_EQ(p.at(p.width - 10, 2 * 20 + 10), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(p.at(p.width - 10, 0 * 20 + 10), GetSysColor(COLOR_WINDOW));
}

TEST_F(ListBoxTest, TabStopsPlaceTheSecondColumnInQuartersOfTheAverageWidth)
{
    ControlsSession c(module());
    c.sendText(kColumnList, LB_ADDSTRING, 0, u"A\tB");
    const HWND list = c.s.control(kColumnList);
    // The left edge of the second column: where the second letter's first dark column is.
    const auto secondColumn = [&](int stop) {
        int stops[1] = {stop};
        c.send(kColumnList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
        const std::string png = fixture.dir.path("tabs.png");
        EXPECT_TRUE(c.s.ui([&] { return PLT_WriteWindowPng(list, png.c_str(), false); }));
        const Picture p = readPng(fixture.dir, png);
        int seen = 0;
        // A letter starts where a dark column follows a light one, so a letter several columns
        // wide counts once. The "A" is the first start and the "B" the second.
        bool inLetter = false;
        for (int x = 1; x + 1 < p.width; ++x) {  // inside the border
            bool dark = false;
            for (int y = 1; y < 16 && y + 1 < p.height; ++y)
                dark = dark || (p.at(x, y) & 0xFF) + (p.at(x, y) >> 8 & 0xFF) + (p.at(x, y) >> 16 & 0xFF) < 384;
            // The order of the conditions matters: seen goes up only on entering a letter, not on
            // each dark column.
            if (dark && !inLetter && ++seen == 2)
                return x;
            inLetter = dark;
        }
        // With no second letter found the answer is -1, which the assertion on near turns into a
        // failure.
        return -1;
    };
    const int near = secondColumn(20), far = secondColumn(40);
    ASSERT_GT(near, 0);
    // The average width of the list's font, the one its dialog gave it.
    const auto font = reinterpret_cast<HGDIOBJ>(c.send(kColumnList, WM_GETFONT));
    ASSERT_NE(font, nullptr);
    const int average = c.s.ui([font] {
        HDC dc = CreateCompatibleDC(nullptr);
        // Without this the metrics would be those of the context's default font and not of the
        // list's.
        SelectObject(dc, font);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        DeleteDC(dc);
        return static_cast<int>(tm.tmAveCharWidth);
    });
    // Only the distance between two stops is compared, so the border, the text's inset and the
    // blank at the left of the "B" cancel out. The stops lie 20 units apart, each a quarter of the
    // average width: with an average of 6 that is 30 pixels.
    EXPECT_EQ(far - near, 20 * average / 4);
    // The measure of an entry's end follows the drawn column: it lies past where the second
    // letter is drawn, and moves with it.
    const auto extent = [&](int stop) {
        int stops[1] = {stop};
        c.send(kColumnList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
        int right = 0, area = 0;
        EXPECT_TRUE(c.s.ui([&] { return PLT_ListEntryExtent(list, 0, &right, &area); }));
        EXPECT_GT(area, right) << "a short entry ends inside the list";
        return right;
    };
    EXPECT_GT(extent(20), near);
    // Each call sets its own tab stop before measuring, so it does not matter which of the two is
    // evaluated first.
    EXPECT_EQ(extent(40) - extent(20), far - near);
    int right = 0, area = 0;
    EXPECT_FALSE(c.s.ui([&] { return PLT_ListEntryExtent(list, 1, &right, &area); })) << "no such entry";
}

TEST_F(ListBoxTest, TheParentsBrushPaintsTheList)
{
    HBRUSH red = nullptr;
    // The brush is made in the setup callback, so it is in place before the test asks for any
    // painting.
    ControlsSession c(module(), [&](ControlsRun& run) {
        red = CreateSolidBrush(RGB(200, 0, 0));
        run.listBrush = red;
    });
    const HWND list = c.s.control(kColumnList);
    const std::string png = fixture.dir.path("red.png");
    c.s.ui([list] { InvalidateRect(list, nullptr, TRUE); });
    ASSERT_TRUE(c.s.ui([&] { return PLT_WriteWindowPng(list, png.c_str(), false); }));
    const Picture p = readPng(fixture.dir, png);
    ASSERT_GT(p.width, 0);
    // The list has no entries, so this point near the bottom shows nothing but background.
    EXPECT_EQ(p.at(p.width / 2, p.height - 3), RGB(200, 0, 0));
    c.s.ui([red] { DeleteObject(red); });
}

TEST_F(ListBoxTest, SetFontSetsTheEntryHeightOfATextList)
{
    ControlsSession c(module());
    const LRESULT before = c.send(kColumnList, LB_GETITEMHEIGHT);
    const HFONT big = c.s.ui([] {
        LOGFONTW lf{};
        // A negative height asks for the height of the characters without the internal leading.
        // The line height includes that leading, so the entries must be at least 30 high.
        lf.lfHeight = -30;
        return CreateFontIndirectW(&lf);
    });
    ASSERT_NE(big, nullptr);
    c.send(kColumnList, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    EXPECT_EQ(c.send(kColumnList, WM_GETFONT), reinterpret_cast<LRESULT>(big));
    EXPECT_GT(c.send(kColumnList, LB_GETITEMHEIGHT), before);
    EXPECT_GE(c.send(kColumnList, LB_GETITEMHEIGHT), 30);
    // The list is taken off the font before the font is deleted; otherwise it would be left
    // holding a handle to a deleted object.
    c.send(kColumnList, WM_SETFONT, 0, FALSE);
    c.s.ui([big] { DeleteObject(big); });
}

TEST_F(ListBoxTest, AListShowsWholeEntriesUnlessToldNotTo)
{
    ControlsSession c(module());
    const HWND list = c.s.control(kColumnList);
    const HWND dialog = c.dialog;
    // The client height of the list when its window is made height pixels high.
    const auto clientAt = [&](int height) {
        return c.s.ui([=] {
            RECT w;
            GetWindowRect(list, &w);
            SetWindowPos(list, nullptr, 0, 0, w.right - w.left, height, SWP_NOMOVE | SWP_NOZORDER);
            RECT r;
            GetClientRect(list, &r);
            return static_cast<int>(r.bottom);
        });
    };
    const int entry = static_cast<int>(c.send(kColumnList, LB_GETITEMHEIGHT));
    ASSERT_GT(entry, 0);
    // Made from the template: 30 units high less the one-pixel border above and below, cut to
    // whole entries of the dialog font's line.
    const int asked = c.s.ui([dialog] {
        RECT r{0, 0, 0, 30};
        MapDialogRect(dialog, &r);
        return static_cast<int>(r.bottom) - 2;
    });
    // Integer division drops the part entry: with 46 pixels and entries of 13, 46 / 13 * 13 is 39.
    EXPECT_EQ(c.client(kColumnList).bottom, asked / entry * entry);
    // Sized by its parent: 100 pixels, 98 of client, hold this many whole entries.
    EXPECT_EQ(clientAt(100), 98 / entry * entry);
    // A bigger font fits the same 98 pixels, and the dialog's font again fits them, not the
    // fewer the big font left.
    const HFONT font = reinterpret_cast<HFONT>(c.send(kColumnList, WM_GETFONT));
    const HFONT big = c.s.ui([] {
        LOGFONTW lf{};
        lf.lfHeight = -30;
        return CreateFontIndirectW(&lf);
    });
    c.send(kColumnList, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    const int bigEntry = static_cast<int>(c.send(kColumnList, LB_GETITEMHEIGHT));
    EXPECT_EQ(c.client(kColumnList).bottom, 98 / bigEntry * bigEntry);
    c.send(kColumnList, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The height given must be remembered apart from the rounded one. With entries of 36 the big
    // font leaves 72 of the 98 pixels; going back to entries of 13 must give 91, while rounding
    // the 72 again would give 65.
    EXPECT_EQ(c.client(kColumnList).bottom, 98 / entry * entry);
    c.s.ui([big] { DeleteObject(big); });
    // Less than one entry grows to one; LBS_NOINTEGRALHEIGHT keeps the height it is given.
    EXPECT_EQ(clientAt(entry / 2 + 2), entry);
    // The style is changed on the living window, and the resize in the next call is what shows its
    // effect.
    c.s.ui([list] {
        SetWindowLongW(list, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE)) | LBS_NOINTEGRALHEIGHT));
    });
    EXPECT_EQ(clientAt(100), 98);
}

TEST_F(ListBoxTest, AClientEdgeIsDrawnAndTheEntriesFitInsideIt)
{
    ControlsSession c(module());
    const HWND dialog = c.dialog;
    const int entry = static_cast<int>(c.send(kColumnList, LB_GETITEMHEIGHT));
    // Asked for three entries and a half inside its two-pixel edge: three whole ones it shows.
    const HWND list = c.s.ui([=] {
        // The 4 is the edge, two pixels above and two below. The half entry on top must be cut off
        // again, leaving 4 + 3 * entry.
        HWND made = CreateWindowExW(WS_EX_CLIENTEDGE, u"ListBox", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 120,
                                    4 + 3 * entry + entry / 2, dialog, nullptr, nullptr, nullptr);
        // The list must have the dialog's font, because entry was measured on a list using that
        // font and the expected sizes are built from it.
        SendMessageW(made, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
        SendMessageW(made, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
        return made;
    });
    ASSERT_NE(list, nullptr);
    const auto probe = c.s.ui([list] {
        RECT client, first;
        GetClientRect(list, &client);
        SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        // Pending painting is done first, so that the pixels read below are those of the finished
        // list.
        UpdateWindow(list);
        HDC dc = GetDC(list);
        // In order: the outer and inner line at the top left, the outer line at the right, the
        // inner line at the bottom, and a point where a scroll bar would be. The client area here
        // includes the edge, which is why these coordinates reach it and why the first entry
        // starts at 2, 2.
        const std::vector<COLORREF> edge{GetPixel(dc, 0, 0), GetPixel(dc, 1, 1), GetPixel(dc, client.right - 1, 5),
                                         GetPixel(dc, 5, client.bottom - 2), GetPixel(dc, client.right - 5, 5)};
        ReleaseDC(list, dc);
        return std::make_tuple(client, first, edge);
    });
    const auto& [client, first, edge] = probe;
    EXPECT_EQ(client.bottom, 4 + 3 * entry);
    // One entry fits: it spans the whole width inside the edge, and no bar is drawn where one would be.
    EXPECT_EQ(first.right, client.right - 2);
    EXPECT_EQ(first.left, 2);
    EXPECT_EQ(first.top, 2);
    EXPECT_EQ(first.bottom, 2 + entry);
    EXPECT_EQ(edge, (std::vector<COLORREF>{GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DDKSHADOW),
                                           GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DLIGHT),
                                           GetSysColor(COLOR_WINDOW)}));
    c.s.ui([list] { DestroyWindow(list); });
}

// Letters typed without a pause build up a prefix, and a step with 1500 starts a new one.
// Repeating the same letter does not make the prefix longer: after "b", "b" the "r" is looked up
// as "br" and finds Bread. A single letter searches from after the selection, so the "b" typed on
// Blueberry goes to Bread, and the next one wraps round to Banana.
TEST_F(ListBoxTest, LettersTypedCloseTogetherFindTheEntryTheyBegin)
{
    ControlsSession c(module());
    fill(c, kSortedList, {u"Cherry", u"Bread", u"Apple", u"Blueberry", u"Banana"});
    // Apple 0, Banana 1, Blueberry 2, Bread 3, Cherry 4.
    expectTypedSelections(c, kSortedList,
                          {
                              {0, u"b", 1}, {0, u"l", 2},  // "bl"
                              {1500, u"b", 3},             // after a pause a new start, after the selection
                              {0, u"b", 1},                // the same letter again: the next it begins, round the end
                              {0, u"r", 3},                // "br"
                              {1500, u"C", 4}, {0, u"x", 4},  // "cx" begins nothing: the selection stays
                          });
}
