/*
 * Drives the combo boxes of a test dialog with messages, clicks and keys, and checks their
 * answers, the text and selection they show, their pictures and the notifications their parent
 * receives. Each test opens its own ControlsSession, whose run member gathers notifications in
 * trace, owner-draw requests in draws and colour questions in colourAsks. Tests clear these
 * records just before a step, so what they compare afterwards belongs to that step alone. Within a
 * test the steps share one box and build on each other: the selection, focus and open state left
 * by one are the starting point of the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "View.h"
#include "platform/ui/ControlsDialog.h"
#include "platform/ui/UiPicture.h"

using namespace uitest;

namespace {

struct ComboBoxTest : ControlsTest {};

// Entries go in by CB_ADDSTRING, so a sorted box places them itself: pear, Apple, banana in
// kDropEdit become 0 Apple, 1 banana, 2 pear. Indexes used after a fill are the box's, not
// positions in this argument list.
void fill(ControlsSession& c, int id, std::initializer_list<const char16_t*> texts)
{
    for (const char16_t* t : texts)
        c.sendText(id, CB_ADDSTRING, 0, t);
}

bool dropped(ControlsSession& c, int id)
{
    return c.send(id, CB_GETDROPPEDSTATE) != 0;
}

// Gives the centre of the drop-down button in screen coordinates, which clickAt takes.
// GetComboBoxInfo answers in the box's client coordinates, hence the ClientToScreen; a button from
// 80 to 96 gives x = 88 before that shift. The structure's size has to be filled in before the
// call.
POINT buttonOf(ControlsSession& c, int id)
{
    const HWND combo = c.s.control(id);
    return c.s.ui([combo] {
        COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
        GetComboBoxInfo(combo, &info);
        POINT p{(info.rcButton.left + info.rcButton.right) / 2, (info.rcButton.top + info.rcButton.bottom) / 2};
        ClientToScreen(combo, &p);
        return p;
    });
}

// The drop-down list is a window of its own, so its visibility and rectangle are asked of this
// handle and not of the box.
HWND listOf(ControlsSession& c, int id)
{
    const HWND combo = c.s.control(id);
    return c.s.ui([combo] {
        COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
        GetComboBoxInfo(combo, &info);
        return info.hwndList;
    });
}

} // namespace

TEST_F(ComboBoxTest, MessageTable)
{
    ControlsSession c(module());
    // One message and the answer it must give. Where text is set, its address is sent as the
    // lParam and the lParam column is ignored.
    struct Row {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char16_t* text;
        LRESULT answer;
        const char* what;
    };
    // Wide enough to need the whole pointer: on a 64-bit build, storing only the low half would
    // give back 0x87654321 and fail the comparison.
    const LPARAM data = static_cast<LPARAM>(sizeof(void*) == 8 ? 0x0FEDCBA987654321ll : 0x7654321);
    // The rows run in order on one box, so moving or adding one changes the answers after it. The
    // inserts leave Letter, Legal, A4; the prefix "le" then finds Letter first, at 0, and deleting
    // entry 1 leaves two, which puts index 2 past the end.
    const Row rows[] = {
        {CB_GETCURSEL, 0, 0, nullptr, CB_ERR, "no selection"},
        {CB_ADDSTRING, 0, 0, u"Letter", 0, "unsorted: at the end"},
        {CB_ADDSTRING, 0, 0, u"A4", 1, "at the end"},
        {CB_INSERTSTRING, 1, 0, u"Legal", 1, "where it is told"},
        {CB_INSERTSTRING, 9, 0, u"x", CB_ERR, "past the end"},
        {CB_GETCOUNT, 0, 0, nullptr, 3, "three"},
        {CB_SETITEMDATA, 2, data, nullptr, TRUE, "pointer-sized data"},
        {CB_GETITEMDATA, 2, 0, nullptr, data, "read back whole"},
        {CB_GETITEMDATA, 3, 0, nullptr, CB_ERR, "no such entry"},
        {CB_GETLBTEXTLEN, 1, 0, nullptr, 5, "Legal"},
        {CB_GETLBTEXTLEN, 3, 0, nullptr, CB_ERR, "no such entry"},
        {CB_SETCURSEL, 2, 0, nullptr, 2, "select"},
        {CB_GETCURSEL, 0, 0, nullptr, 2, "selected"},
        {CB_SETCURSEL, 5, 0, nullptr, CB_ERR, "past the end"},
        {CB_SELECTSTRING, static_cast<WPARAM>(-1), 0, u"le", 0, "by prefix"},
        {CB_SELECTSTRING, static_cast<WPARAM>(-1), 0, u"B5", CB_ERR, "no match"},
        {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 0, u"a4", 2, "whole text, no case"},
        {CB_DELETESTRING, 1, 0, nullptr, 2, "the count left"},
        {CB_DELETESTRING, 2, 0, nullptr, CB_ERR, "past the end"},
        {CB_SETEDITSEL, 0, MAKELPARAM(0, -1), nullptr, CB_ERR, "a drop-down list has no edit part"},
        {CB_GETEDITSEL, 0, 0, nullptr, CB_ERR, "nor a selection in it"},
        {CB_LIMITTEXT, 10, 0, nullptr, TRUE, "a limit it does not need"},
        {CB_GETMINVISIBLE, 0, 0, nullptr, UI_COMBO_DEFAULT_VISIBLE, "the default"},
        {CB_SETMINVISIBLE, 0, 0, nullptr, FALSE, "none is refused"},
        {CB_SETMINVISIBLE, 14, 0, nullptr, TRUE, "fourteen"},
        {CB_GETMINVISIBLE, 0, 0, nullptr, 14, "kept"},
        {CB_GETDROPPEDSTATE, 0, 0, nullptr, FALSE, "closed"},
        {CB_SETCURSEL, static_cast<WPARAM>(-1), 0, nullptr, CB_ERR, "-1 clears and answers CB_ERR"},
        {CB_GETCURSEL, 0, 0, nullptr, CB_ERR, "cleared"},
        {CB_RESETCONTENT, 0, 0, nullptr, CB_OKAY, "emptied"},
        {CB_GETCOUNT, 0, 0, nullptr, 0, "nothing left"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(c.send(kDropList, r.message, r.wParam, r.text != nullptr ? reinterpret_cast<LPARAM>(r.text) : r.lParam),
                  r.answer)
            << r.what;
    // The field shows the selection; WM_SETTEXT picks the entry of that text.
    fill(c, kDropList, {u"One", u"Two"});
    c.send(kDropList, CB_SETCURSEL, 1);
    EXPECT_EQ(c.text(kDropList), u"Two");
    // The match ignores case, so "one" selects "One" and the field shows the entry's own spelling.
    // A text that no entry has answers CB_ERR and leaves selection and field as they were.
    EXPECT_EQ(c.sendText(kDropList, WM_SETTEXT, 0, u"one"), TRUE);
    EXPECT_EQ(c.send(kDropList, CB_GETCURSEL), 0);
    EXPECT_EQ(c.sendText(kDropList, WM_SETTEXT, 0, u"Three"), CB_ERR);
    EXPECT_EQ(c.text(kDropList), u"One");
    // None of it was a user's doing.
    EXPECT_TRUE(traceOf(c.run, kDropList).empty());
    // A full list answers CB_ERRSPACE, as its list does.
    const HWND combo = c.s.control(kDropList);
    // Counting starts at 2 because "One" and "Two" are already in the box, so the loop brings it
    // to exactly UI_LIST_CAPACITY entries.
    c.s.ui([combo] {
        for (int i = 2; i < UI_LIST_CAPACITY; ++i)
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
    });
    EXPECT_EQ(c.sendText(kDropList, CB_ADDSTRING, 0, u"one more"), CB_ERRSPACE);
}

TEST_F(ComboBoxTest, AChoiceInTheOpenListSendsSelChangeSelEndOkAndCloseUp)
{
    ControlsSession c(module());
    fill(c, kDropList, {u"One", u"Two", u"Three"});
    c.send(kDropList, CB_SETCURSEL, 0);
    // -2 is neither an index nor CB_ERR, so it would remain visible if CBN_SELENDOK never came.
    // The handler asks for the selection while the notification is being delivered; asking after
    // select returns would not show which came first.
    int selAtEndOk = -2;
    c.run.onCommand = [&](HWND d, int id, WORD code) {
        if (id == kDropList && code == CBN_SELENDOK)
            selAtEndOk = static_cast<int>(SendDlgItemMessageW(d, id, CB_GETCURSEL, 0, 0));
    };
    c.run.trace.clear();
    c.s.select(kDropList, u"Two");
    // CBN_SETFOCUS appears only in this first trace: the box keeps the focus from here on, so
    // later openings start with CBN_DROPDOWN.
    EXPECT_EQ(traceOf(c.run, kDropList), (std::vector<std::string>{"CBN_SETFOCUS", "CBN_DROPDOWN", "CBN_SELCHANGE",
                                                                    "CBN_SELENDOK", "CBN_CLOSEUP"}));
    EXPECT_EQ(selAtEndOk, 1);  // the choice is made before the parent hears of it
    EXPECT_EQ(c.s.selection(kDropList), 1);
    EXPECT_EQ(c.text(kDropList), u"Two");
    EXPECT_FALSE(dropped(c, kDropList));
    EXPECT_FALSE(c.s.visible(listOf(c, kDropList)));
    EXPECT_EQ(c.s.focus(), c.s.control(kDropList));

    // Choosing the entry already selected ends without a change.
    c.run.trace.clear();
    c.s.select(kDropList, u"Two");
    EXPECT_EQ(traceOf(c.run, kDropList), (std::vector<std::string>{"CBN_DROPDOWN", "CBN_SELENDOK", "CBN_CLOSEUP"}));

    // Esc cancels: the arrows moved the selection while open, and it goes back.
    c.run.trace.clear();
    c.s.clickAt(buttonOf(c, kDropList));
    EXPECT_TRUE(dropped(c, kDropList));
    EXPECT_TRUE(c.s.visible(listOf(c, kDropList)));
    // Moves the selection from 1 to 2 while the list is open, and the parent gets CBN_SELCHANGE at
    // once. Esc puts 1 back without a second CBN_SELCHANGE, so a parent learns of the return from
    // CBN_SELENDCANCEL.
    c.s.key(VK_DOWN);
    EXPECT_EQ(c.s.selection(kDropList), 2);
    c.s.key(VK_ESCAPE);
    EXPECT_EQ(traceOf(c.run, kDropList), (std::vector<std::string>{"CBN_DROPDOWN", "CBN_SELCHANGE", "CBN_SELENDCANCEL",
                                                                    "CBN_CLOSEUP"}));
    EXPECT_EQ(c.s.selection(kDropList), 1);
    EXPECT_EQ(c.text(kDropList), u"Two");
    EXPECT_TRUE(c.s.active() == c.dialog);  // Esc closed the list, not the dialog

    // A click outside the open list cancels it too.
    c.run.trace.clear();
    // No arrow is pressed between opening and cancelling, so this trace has no CBN_SELCHANGE.
    c.s.clickAt(buttonOf(c, kDropList));
    c.s.clickAt(c.screen(kVerticalBar, 2, 40));
    EXPECT_EQ(traceOf(c.run, kDropList), (std::vector<std::string>{"CBN_DROPDOWN", "CBN_SELENDCANCEL", "CBN_CLOSEUP"}));
    EXPECT_TRUE(traceOf(c.run, kVerticalBar).empty());  // the click went to the list, not under it
    EXPECT_FALSE(dropped(c, kDropList));

    // F4 opens, the arrows move, Enter chooses.
    c.run.trace.clear();
    // The arrow causes the CBN_SELCHANGE, from 1 to 0, and Enter the CBN_SELENDOK and CBN_CLOSEUP.
    c.s.key(VK_F4);
    c.s.key(VK_UP);
    c.s.key(VK_RETURN);
    EXPECT_EQ(traceOf(c.run, kDropList), (std::vector<std::string>{"CBN_DROPDOWN", "CBN_SELCHANGE", "CBN_SELENDOK",
                                                                    "CBN_CLOSEUP"}));
    EXPECT_EQ(c.s.selection(kDropList), 0);

    // Arrows on the closed box choose at once.
    c.run.trace.clear();
    // From 0, Down goes to 1 and End to 2, each giving a CBN_SELCHANGE and CBN_SELENDOK pair. The
    // list never opens, so neither CBN_DROPDOWN nor CBN_CLOSEUP is sent.
    c.s.key(VK_DOWN);
    c.s.key(VK_END);
    c.s.key(VK_DOWN);  // at the end: nothing
    EXPECT_EQ(traceOf(c.run, kDropList), (std::vector<std::string>{"CBN_SELCHANGE", "CBN_SELENDOK", "CBN_SELCHANGE",
                                                                    "CBN_SELENDOK"}));
    EXPECT_EQ(c.s.selection(kDropList), 2);
    // So do letters.
    c.s.type(u"o");
    EXPECT_EQ(c.s.selection(kDropList), 0);

    // Leaving the box is told.
    c.run.trace.clear();
    c.s.tab();
    EXPECT_EQ(traceOf(c.run, kDropList), std::vector<std::string>{"CBN_KILLFOCUS"});
}

// Favourites: the page applies the choice on CBN_SELENDOK and puts the box back on CBN_CLOSEUP.
TEST_F(ComboBoxTest, APageThatResetsTheBoxOnCloseUpKeepsItsReset)
{
    ControlsSession c(module());
    fill(c, kDropList, {u"Standard", u"Draft", u"Booklet"});
    c.send(kDropList, CB_SETCURSEL, 0);
    std::vector<int> applied;
    // Plays the page: it reads the choice on CBN_SELENDOK and selects entry 0 again on
    // CBN_CLOSEUP, which comes later. The box must not write the user's choice back after
    // CBN_CLOSEUP, or the reset would be lost.
    c.run.onCommand = [&](HWND d, int id, WORD code) {
        if (id != kDropList)
            return;
        if (code == CBN_SELENDOK)
            applied.push_back(static_cast<int>(SendDlgItemMessageW(d, id, CB_GETCURSEL, 0, 0)));
        if (code == CBN_CLOSEUP)
            SendDlgItemMessageW(d, id, CB_SETCURSEL, 0, 0);
    };
    c.s.select(kDropList, u"Booklet");
    // Exactly one choice is applied: the CB_SETCURSEL sent from inside the handler raises no
    // CBN_SELENDOK of its own.
    EXPECT_EQ(applied, std::vector<int>{2});
    EXPECT_EQ(c.s.selection(kDropList), 0);
    EXPECT_EQ(c.text(kDropList), u"Standard");
}

TEST_F(ComboBoxTest, TheEditPartTellsTypingButNotTheBoxsOwnText)
{
    ControlsSession c(module());
    fill(c, kDropEdit, {u"pear", u"Apple", u"banana"});
    EXPECT_EQ(c.s.items(kDropEdit), (std::vector<std::u16string>{u"Apple", u"banana", u"pear"}));  // CBS_SORT
    EXPECT_FALSE(c.s.readOnly(kDropEdit));
    const HWND combo = c.s.control(kDropEdit);
    // Focus given to the box passes on to its edit part, a child window with the id
    // UI_COMBO_EDIT_ID. The handle found here is used again below to read the text directly and to
    // check where the focus returns.
    c.s.ui([combo] { SetFocus(combo); });
    const HWND edit = c.s.focus();
    EXPECT_NE(edit, combo);
    EXPECT_EQ(c.s.ui([edit] { return GetDlgCtrlID(edit); }), UI_COMBO_EDIT_ID);
    EXPECT_EQ(c.s.ui([edit] { return GetParent(edit); }), combo);

    c.run.trace.clear();
    // Five letters are typed against a limit of four: the "s" is refused and sends nothing, which
    // leaves four CBN_EDITCHANGE for "kiwi".
    c.send(kDropEdit, CB_LIMITTEXT, 4);
    c.s.type(u"kiwis");
    EXPECT_EQ(c.text(kDropEdit), u"kiwi");
    EXPECT_EQ(traceOf(c.run, kDropEdit), (std::vector<std::string>(4, "CBN_EDITCHANGE")));
    // The selection's text and WM_SETTEXT reach the edit part without CBN_EDITCHANGE.
    c.run.trace.clear();
    c.send(kDropEdit, CB_SETCURSEL, 1);
    EXPECT_EQ(c.text(kDropEdit), u"banana");  // a limit never cuts what is set
    c.sendText(kDropEdit, WM_SETTEXT, 0, u"cherry");
    EXPECT_EQ(c.text(kDropEdit), u"cherry");
    EXPECT_EQ(c.s.text(edit), u"cherry");
    EXPECT_TRUE(traceOf(c.run, kDropEdit).empty());
    // The edit part's selection through the box.
    EXPECT_EQ(c.send(kDropEdit, CB_SETEDITSEL, 0, MAKELPARAM(2, 4)), TRUE);
    EXPECT_EQ(c.send(kDropEdit, CB_GETEDITSEL), MAKELPARAM(2, 4));
    // The low word is the start and the high word the end, and an end of -1 means the end of the
    // text. Read back, it is the real position: 6 for "cherry".
    EXPECT_EQ(c.send(kDropEdit, CB_SETEDITSEL, 0, MAKELPARAM(0, -1)), TRUE);
    EXPECT_EQ(c.send(kDropEdit, CB_GETEDITSEL), MAKELPARAM(0, 6));
    // A choice from the open list sets the edit part's text.
    c.run.trace.clear();
    c.s.select(kDropEdit, u"pear");
    EXPECT_EQ(c.text(kDropEdit), u"pear");
    // The edit part already has the focus, so no CBN_SETFOCUS comes first, and the text placed by
    // the choice sends no CBN_EDITCHANGE.
    EXPECT_EQ(traceOf(c.run, kDropEdit), (std::vector<std::string>{"CBN_DROPDOWN", "CBN_SELCHANGE", "CBN_SELENDOK",
                                                                    "CBN_CLOSEUP"}));
    // The arrows in the edit part move the box's selection.
    c.s.key(VK_UP);
    EXPECT_EQ(c.text(kDropEdit), u"banana");
    // Focus: in and out of the box as a whole.
    c.run.trace.clear();
    // The box speaks for its edit part: leaving and returning give one CBN_KILLFOCUS and one
    // CBN_SETFOCUS, and the edit part itself has the focus again.
    c.s.tab();
    c.s.shiftTab();
    EXPECT_EQ(traceOf(c.run, kDropEdit), (std::vector<std::string>{"CBN_KILLFOCUS", "CBN_SETFOCUS"}));
    EXPECT_EQ(c.s.focus(), edit);
}

TEST_F(ComboBoxTest, AnOwnerDrawnBoxDrawsItsFieldWithComboBoxEdit)
{
    // The heights the owner answers, by control and item: -1 is the field and 0 an entry of the
    // list. They differ so that a mix-up of the two shows.
    ControlsSession c(module(), [](ControlsRun& run) {
        run.heights[{kDrawnCombo, -1}] = 22;
        run.heights[{kDrawnCombo, 0}] = 18;
    });
    EXPECT_EQ(c.send(kDrawnCombo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)), 22);
    EXPECT_EQ(c.send(kDrawnCombo, CB_GETITEMHEIGHT, 0), 18);
    // The client area is six pixels higher than the field's own 22, so 28 in all.
    EXPECT_EQ(c.client(kDrawnCombo).bottom, 22 + 6);
    fill(c, kDrawnCombo, {u"first", u"second"});
    // A value on entry 1 alone, so the draw record shows that the field passes on the data of the
    // selected entry.
    c.send(kDrawnCombo, CB_SETITEMDATA, 1, 77);
    c.send(kDrawnCombo, CB_SETCURSEL, 1);
    const HWND combo = c.s.control(kDrawnCombo);
    c.run.draws.clear();
    c.s.ui([combo] { InvalidateRect(combo, nullptr, TRUE); });
    ASSERT_EQ(c.run.draws.size(), 1u);
    DrawRecord field = c.run.draws[0];
    EXPECT_EQ(field.type, ODT_COMBOBOX);
    EXPECT_EQ(field.id, static_cast<UINT>(kDrawnCombo));
    EXPECT_EQ(field.window, combo);
    EXPECT_EQ(field.item, 1u);
    EXPECT_EQ(field.action, ODA_DRAWENTIRE);
    // Without the focus the field is not marked ODS_SELECTED, although entry 1 is the box's
    // selection.
    EXPECT_EQ(field.state, ODS_COMBOBOXEDIT);
    EXPECT_EQ(field.data, 77u);
    // Focused, the field is drawn selected; the open list draws its entries as the box's.
    c.run.draws.clear();
    c.s.clickAt(buttonOf(c, kDrawnCombo));
    // Both flags must end up true; otherwise the checks in the loop could pass without the field
    // or the entries having been drawn.
    bool sawField = false, sawEntries = false;
    for (const DrawRecord& d : c.run.draws) {
        EXPECT_EQ(d.type, ODT_COMBOBOX);
        EXPECT_EQ(d.window, combo);
        // ODS_COMBOBOXEDIT tells the field from the entries. Control type and window are the box's
        // for both, although the entries appear in the list's window.
        if (d.state & ODS_COMBOBOXEDIT) {
            sawField = true;
        } else {
            sawEntries = true;
            EXPECT_EQ(d.rect.bottom - d.rect.top, 18);
            // Entry 1 alone is marked selected, and each entry's rectangle has the entry height
            // 18, not the field's 22.
            EXPECT_EQ(d.state & ODS_SELECTED, d.item == 1 ? ODS_SELECTED : 0u);
        }
    }
    EXPECT_TRUE(sawField);
    EXPECT_TRUE(sawEntries);
    // Esc closes the list but leaves the focus on the box, so the field drawn next carries
    // ODS_SELECTED and ODS_FOCUS, which the first drawing did not.
    c.s.key(VK_ESCAPE);
    c.run.draws.clear();
    c.s.ui([combo] { InvalidateRect(combo, nullptr, TRUE); });
    ASSERT_EQ(c.run.draws.size(), 1u);
    EXPECT_EQ(c.run.draws[0].state, ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS);
}

// What the owner draws for the field stays in the field: an entry far wider than the box leaves
// the arrow beside it as a short entry does.
TEST_F(ComboBoxTest, AnOwnerDrawnFieldLeavesTheArrowAlone)
{
    ControlsSession c(module());
    fill(c, kDrawnCombo, {u"ab", u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"});
    const HWND combo = c.s.control(kDrawnCombo);
    // Selects an entry, paints the box into a picture and returns the pixels of its button, row by
    // row. UpdateWindow paints at once, so the new entry is on the box before the picture is
    // written.
    const auto arrow = [&](int entry) {
        c.send(kDrawnCombo, CB_SETCURSEL, static_cast<WPARAM>(entry));
        const std::string png = fixture.dir.path("arrow.png");
        EXPECT_TRUE(c.s.ui([&] {
            InvalidateRect(combo, nullptr, TRUE);
            UpdateWindow(combo);
            return PLT_WriteWindowPng(combo, png.c_str(), false);
        }));
        const Picture p = readPng(fixture.dir, png);
        const RECT button = c.s.ui([combo] {
            COMBOBOXINFO info{sizeof(COMBOBOXINFO), {}, {}, 0, nullptr, nullptr, nullptr};
            GetComboBoxInfo(combo, &info);
            return info.rcButton;
        });
        std::vector<COLORREF> pixels;
        // The button's rectangle is used directly as picture coordinates, and the loops also stop
        // at the picture's edges so that no pixel outside it is read.
        for (int y = button.top; y < button.bottom && y < p.height; ++y)
            for (int x = button.left; x < button.right && x < p.width; ++x)
                pixels.push_back(p.at(x, y));
        return pixels;
    };
    const std::vector<COLORREF> shortEntry = arrow(0);
    // Two empty lists would compare equal, so the button must have given some pixels before the
    // comparison means anything.
    ASSERT_FALSE(shortEntry.empty());
    EXPECT_EQ(arrow(1), shortEntry);
}

TEST_F(ComboBoxTest, TheOpenListIsAsHighAsItsVisibleEntries)
{
    ControlsSession c(module());
    const LRESULT h = c.send(kDropList, CB_GETITEMHEIGHT, 0);
    // Asks for the height the list has or would have when open, so it can be checked with the list
    // still closed.
    const auto height = [&] {
        RECT r{};
        c.send(kDropList, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
        return static_cast<LRESULT>(r.bottom - r.top);
    };
    EXPECT_EQ(height(), h + 2);  // an empty list still shows one row
    fill(c, kDropList, {u"1", u"2", u"3"});
    EXPECT_EQ(height(), 3 * h + 2);
    // Brings the box to 20 entries, more than either limit set below, so that the limit and not
    // the entry count decides the height.
    for (int i = 4; i <= 20; ++i)
        c.sendText(kDropList, CB_ADDSTRING, 0, u"more");
    // With 20 entries and a limit of 14 the height is 14 rows plus the same two pixels as before.
    c.send(kDropList, CB_SETMINVISIBLE, 14);
    EXPECT_EQ(height(), 14 * h + 2);
    c.send(kDropList, CB_SETMINVISIBLE, 10);
    EXPECT_EQ(height(), 10 * h + 2);
    // Open, the list sits right under the box, as wide as it.
    c.s.clickAt(buttonOf(c, kDropList));
    const HWND combo = c.s.control(kDropList), list = listOf(c, kDropList);
    // Both rectangles are in screen coordinates, so the edges of the two windows can be compared
    // directly.
    const auto rects = c.s.ui([combo, list] {
        RECT a, b;
        GetWindowRect(combo, &a);
        GetWindowRect(list, &b);
        return std::make_pair(a, b);
    });
    EXPECT_EQ(rects.second.top, rects.first.bottom);
    EXPECT_EQ(rects.second.left, rects.first.left);
    EXPECT_EQ(rects.second.right, rects.first.right);
    EXPECT_EQ(rects.second.bottom - rects.second.top, 10 * h + 2);
    // An entry beyond the ten shown is scrolled to and chosen as a user would.
    c.run.trace.clear();
    // Index 17 lies outside the first ten rows. The list was opened before the trace was cleared,
    // which is why CBN_DROPDOWN is not expected.
    c.s.select(kDropList, 17);
    EXPECT_EQ(c.s.selection(kDropList), 17);
    EXPECT_EQ(traceOf(c.run, kDropList), (std::vector<std::string>{"CBN_SELCHANGE", "CBN_SELENDOK", "CBN_CLOSEUP"}));
}

TEST_F(ComboBoxTest, ADisabledDropDownShowsItsFieldGreyAsADisabledEditDoes)
{
    ControlsSession c(module());
    fill(c, kDropList, {u"first"});
    c.send(kDropList, CB_SETCURSEL, 0);
    const HWND combo = c.s.control(kDropList);
    // Ties the box's state to the colour message it sends its parent and the field colour that
    // must result: an enabled field asks as a list box does, a disabled one as static text does.
    struct Case {
        bool enabled;
        UINT asked;
        COLORREF field;
    };
    const Case cases[] = {{true, WM_CTLCOLORLISTBOX, GetSysColor(COLOR_WINDOW)},
                          {false, WM_CTLCOLORSTATIC, GetSysColor(COLOR_BTNFACE)}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.enabled ? "enabled" : "disabled");
        c.s.ui([&] { EnableWindow(combo, k.enabled ? TRUE : FALSE); });
        // Cleared for each case, or the enabled box's question could stand in for the disabled
        // one's.
        c.run.colourAsks.clear();
        const std::string path = fixture.dir.path(k.enabled ? "enabled.png" : "disabled.png");
        EXPECT_TRUE(c.s.ui([&] {
            InvalidateRect(combo, nullptr, TRUE);
            UpdateWindow(combo);
            return PLT_WriteWindowPng(combo, path.c_str(), false);
        }));
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(c.run.colourAsks.empty());
        EXPECT_EQ(c.run.colourAsks.back(), k.asked);
        const Picture p = readPng(fixture.dir, path);
        ASSERT_GT(p.width, 20);
        // Right of the text, left of the button: the field's own colour.
        EXPECT_EQ(p.at(p.width - 24, p.height / 2), k.field);
    }
}

TEST_F(ComboBoxTest, LettersTypedCloseTogetherChooseTheEntryTheyBegin)
{
    ControlsSession c(module());
    fill(c, kDropList, {u"A4", u"A5", u"Letter", u"Legal", u"Ledger"});
    // Each row is a pause, the text typed after it and the index expected. With no pause the
    // letters join: "l" and "le" stay on Letter (2), "leg" moves to Legal (3). After 1500 a new
    // word begins: "l" goes on from 3 to Ledger (4), and a second "l" wraps round to Letter.
    expectTypedSelections(c, kDropList,
                          {
                              {0, u"l", 2}, {0, u"e", 2}, {0, u"g", 3},  // "leg"
                              {1500, u"l", 4}, {0, u"l", 2},            // the same letter: on, round the end
                              {1500, u"a5", 1},
                          });
}
