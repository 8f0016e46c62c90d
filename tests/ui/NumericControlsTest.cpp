// Radio groups, scroll bars, spins beside their edits and sliders on the actions page, driven by
// a user at the screen; the scroll codes as a table of what the bar sends.
#include <gtest/gtest.h>

#include "ActionsFixture.h"
#include "CommonControls.h"
#include "ScrollBar.h"
#include "support/ui/UiSession.h"
#include "ui_Refresh.h"

using namespace actions_fixture;

namespace {

// The page reads the settings again (after a test wrote them past the change path).
void reread(UiSession& s, HWND page)
{
    // The context is filled, used and cleared within one call, so no filled context outlives the
    // refresh. A value written by setCurrent reaches an open page's bar and field through this.
    s.ui([page] {
        MessageContext context{};
        ui_FillMessageContext(&context, page, kUiMsgRefresh, kPage, kUiProcPage);
        ui_RefreshPage(&context, nullptr);
        ui_ClearMessageContext(&context);
    });
}

// Clicks the field to give it the focus, then selects all of it, so the typed characters replace
// the old text: 12 typed into a field that shows 10 leaves 12.
void typeInto(UiSession& s, int id, const std::u16string& text)
{
    HWND field = s.control(id);
    s.click(field);
    // Selected after the click, because a click sets the caret and would drop a selection made
    // before it.
    s.ui([field] { return SendMessageW(field, EM_SETSEL, 0, -1); });
    s.type(text);
}

// A click on the spin's upper or lower arrow.
void pressArrow(UiSession& s, int id, bool up)
{
    HWND spin = s.control(id);
    const RECT r = s.ui([spin] {
        RECT box{};
        GetWindowRect(spin, &box);
        return box;
    });
    // The box is in screen coordinates and its bottom lies one past the last pixel row, so top + 2
    // and bottom - 3 are both the third row in from their edge.
    s.clickAt({(r.left + r.right) / 2, up ? r.top + 2 : r.bottom - 3});
}

// A row's kind default as the engine calls it, for its answer (a dialog's SendMessage answers its
// message result instead).
LONG_PTR answerOf(UiSession& s, HWND page, const ControlRecord* row, UINT message, WPARAM wParam, LPARAM lParam)
{
    return s.ui([=] {
        MessageContext context{};
        ui_FillMessageContext(&context, page, message, kPage, kUiProcPage);
        // The handler is chosen by the row's kind and gets the row's own args. Its answer is held
        // in a local so that the context can be cleared before the return.
        const LONG_PTR result = ctl_GetKindDefaultHandler(row->kind)(&context, message, wParam, lParam, row, row->args);
        ui_ClearMessageContext(&context);
        return result;
    });
}

// Gives the first row of kRows with this id, or null. answerOf reads row->kind straight away, so
// an id passed on to it has to be in the table.
const ControlRecord* rowOf(LONG id)
{
    for (const ControlRecord& r : kRows)
        if (r.controlId == id)
            return &r;
    return nullptr;
}

}  // namespace

// A row sets a start value, sends one code through the page and then looks in three places that
// must agree: the stored item 274, the field 332 and the bar's own position.
TEST(NumericControlsTest, ScrollCodesMoveTheValueByTheBarsOrientationWithinItsRange)
{
    ActionsSheet open("scrollcodes");
    Templates templates;
    UiSession s;
    // The callable refers to open and templates, which are declared before the session and so are
    // destroyed after it. Keep that order.
    s.start([&] { runActions(open, templates.module); });
    HWND page = currentPage(s);
    HWND bar = s.control(331);
    // The range -10..10 is set as 0..20.
    const auto range = s.ui([bar] {
        // Both start at -1, which is neither expected bound, so a call that left them alone could
        // not pass.
        int low = -1, high = -1;
        GetScrollRange(bar, SB_CTL, &low, &high);
        return std::make_pair(low, high);
    });
    EXPECT_EQ(range, std::make_pair(0, 20));
    // The thumb travels in the high word of wParam and counts for the two thumb codes; the other
    // rows leave it 0.
    struct Row {
        const char* what;
        LONG orientation;
        WORD code;
        WORD thumb;
        LONG start;
        LONG expected;
    } rows[] = {
        {"a thumb position counts from the minimum", 0, SB_THUMBPOSITION, 5, 0, -5},
        {"a tracked thumb too", 0, SB_THUMBTRACK, 17, 0, 7},
        {"top is the minimum in the usual direction", 0, SB_TOP, 0, 3, -10},
        {"top is the maximum with orientation 1", 1, SB_TOP, 0, 3, 10},
        {"bottom is the maximum in the usual direction", 0, SB_BOTTOM, 0, 3, 10},
        {"bottom is the minimum with orientation 1", 1, SB_BOTTOM, 0, 3, -10},
        {"line down adds one", 0, SB_LINEDOWN, 0, 3, 4},
        {"line down takes one with orientation 1", 1, SB_LINEDOWN, 0, 3, 2},
        {"page up takes the page step", 0, SB_PAGEUP, 0, 3, -2},
        {"page up adds it with orientation 1", 1, SB_PAGEUP, 0, 3, 8},
        {"a page past the end stops at the end", 0, SB_PAGEDOWN, 0, 8, 10},
    };
    for (const Row& r : rows) {
        // The handler reads this shared object when the message arrives, so the orientation is set
        // first. It outlives the loop and is put back to 0 afterwards.
        offsetScroll.orientation = r.orientation;
        open.setCurrent(274, r.start);
        reread(s, page);
        s.ui([&] { SendMessageW(page, WM_HSCROLL, MAKEWPARAM(r.code, r.thumb), reinterpret_cast<LPARAM>(bar)); });
        // The bar counts from 0 and the value from -10, so thumb 5 gives -10 + 5 = -5. The page
        // step is 5: page up from 3 gives -2, and page down from 8 would reach 13 and is held at
        // 10.
        EXPECT_EQ(open.current(274), r.expected) << r.what;
        const std::string digits = std::to_string(r.expected);
        EXPECT_EQ(s.text(s.control(332)), std::u16string(digits.begin(), digits.end())) << r.what;
        // The position is the value less the minimum: -5 stands at 5 and 10 stands at 20, the end
        // of the bar.
        EXPECT_EQ(s.ui([bar] { return GetScrollPos(bar, SB_CTL); }), r.expected + 10) << r.what;
    }
    offsetScroll.orientation = 0;
    // The end of a scroll changes nothing and is not taken.
    open.setCurrent(274, 1);
    reread(s, page);
    // An answer of 1 means the code was left alone and 0 that it was taken, as the line down below
    // shows by moving 1 to 2.
    EXPECT_EQ(answerOf(s, page, rowOf(331), WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(bar)), 1);
    EXPECT_EQ(open.current(274), 1);
    EXPECT_EQ(answerOf(s, page, rowOf(331), WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(bar)), 0);
    EXPECT_EQ(open.current(274), 2);
    // A bar whose item is the placeholder 0xFFFF takes no code.
    const LONG_PTR placeholder = s.ui([&] {
        static constexpr BoundItem none[] = {{0xFFFF, 0}};
        const ControlRecord row{331, 1, none, 8, nullptr, &offsetScroll, kUiNone, kUiNone, nullptr};
        MessageContext context{};
        ui_FillMessageContext(&context, page, WM_HSCROLL, kPage, kUiProcPage);
        // Called directly, because this row is built here and is not in kRows. The answer is 1, as
        // for the end of a scroll, and item 274 keeps its 2.
        const LONG_PTR result = ctl_ScrollBarHandler(&context, WM_HSCROLL, MAKEWPARAM(SB_TOP, 0),
                                                     reinterpret_cast<LPARAM>(bar), &row, &offsetScroll);
        ui_ClearMessageContext(&context);
        return result;
    });
    EXPECT_EQ(placeholder, 1);
    EXPECT_EQ(open.current(274), 2);
    // The keyboard on the bar: Home sends the top.
    s.ui([bar] { SetFocus(bar); });
    // With the orientation back at 0 the top is the minimum, so 2 becomes -10; orientation 1 would
    // make it 10.
    s.key(VK_HOME);
    EXPECT_EQ(open.current(274), -10);
    s.cancel();
}

TEST(NumericControlsTest, ASpinStepsFromWhatTheUserTypedInItsBuddy)
{
    struct Row {
        const char* what;
        LONG stored;
        const char16_t* before;  // the field at opening
        const char16_t* typed;   // null: nothing typed
        bool up;
        LONG expected;
        const char16_t* shown;
    } rows[] = {
        {"up from a typed 12 over a stored 10", 10, u"10", u"12", true, 13, u"13"},
        {"down from a typed 12 over a stored 10", 10, u"10", u"12", false, 11, u"11"},
        {"up from the stored value", 10, u"10", nullptr, true, 11, u"11"},
        {"at the maximum a different typed value takes the step", 20, u"20", u"15", true, 16, u"16"},
        {"at the maximum a typed value past the range is clamped", 20, u"20", u"25", true, 20, u"20"},
        {"at the minimum the step goes down from the typed value", 5, u"5", u"8", false, 7, u"7"},
    };
    for (const Row& r : rows) {
        ActionsSheet open("spinsteps");
        Templates templates;
        // Stored before the page opens, so the field shows it from the start and no refresh is
        // needed.
        open.setCurrent(263, r.stored);
        UiSession s;
        s.start([&] { runActions(open, templates.module); });
        EXPECT_EQ(s.text(s.control(341)), r.before) << r.what;
        if (r.typed != nullptr)
            typeInto(s, 341, r.typed);
        pressArrow(s, 342, r.up);
        // The step counts from the field's text, not from the stored value: 12 typed over 10 goes
        // up to 13, where a step from the store would give 11. A typed 25 is past the maximum and
        // ends at 20.
        EXPECT_EQ(open.current(263), r.expected) << r.what;
        EXPECT_EQ(s.text(s.control(341)), r.shown) << r.what;
        // The dialog is closed in each round, so typed text and focus do not carry over into the
        // next row.
        s.cancel();
    }
}

TEST(NumericControlsTest, ASpinInInchesStepsHundredthsOfAnInchAndAReadOnlyBuddyStopsIt)
{
    ActionsSheet open("spininch");
    Templates templates;
    // The item is kept in tenths of a millimetre: 254 is 25.4 mm, one inch. The sheet's unit
    // settings are also written before the page opens, which then shows 1.00.
    open.setCurrent(460, 254);
    open.sheet.unit = 1;
    open.sheet.measurement = 1;
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    EXPECT_EQ(s.text(s.control(351)), u"1.00");
    pressArrow(s, 352, true);
    // 1.01 in is 25.654 mm, kept as 257 tenths.
    EXPECT_EQ(open.current(460), 257);
    EXPECT_EQ(s.text(s.control(351)), u"1.01");
    pressArrow(s, 352, false);
    pressArrow(s, 352, false);
    // Two steps down lead from 1.01 over 1.00 to 0.99. That is 25.146 mm, or 251.46 tenths, kept
    // as 251; with 256.54 kept as 257 above, the value is rounded to the nearest tenth.
    EXPECT_EQ(open.current(460), 251) << "0.99 in";
    EXPECT_EQ(s.text(s.control(351)), u"0.99");

    HWND field = s.control(351);
    s.ui([field] { SendMessageW(field, EM_SETREADONLY, TRUE, 0); });
    // On a writable field this press would lead back to 1.00 and store 254.
    pressArrow(s, 352, true);
    EXPECT_EQ(open.current(460), 251) << "a read-only buddy: the spin does nothing";
    s.cancel();
}

TEST(NumericControlsTest, TheBuddysLeavingDoesNotCommitWhileTheSpinSteps)
{
    ActionsSheet open("spinbusy");
    Templates templates;
    open.setCurrent(263, 10);
    // The step's check moves the focus on, so the buddy is left in the middle of the step; every
    // commit of the buddy's own is recorded.
    static std::vector<LONG> committed;
    // The lambda below captures nothing, so it can reach the list only because the list is static.
    // A static list also survives the test, hence the clearing.
    committed.clear();
    // Installed before the page opens. A WM_VSCROLL is the spin's step and moves the focus to
    // field 351; a call for another message is recorded as a commit, its value read as a SHORT.
    zoomEdit.validate = [](MessageContext* context, UINT message, const ControlRecord*, const EditParams*,
                           void* value) {
        if (message == WM_VSCROLL)
            SetFocus(GetDlgItem(context->window, 351));
        else
            committed.push_back(*static_cast<const SHORT*>(value));
        // The answer 1 lets the step go on, which is why 13 is stored below.
        return 1;
    };
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    typeInto(s, 341, u"12");
    pressArrow(s, 342, true);
    EXPECT_EQ(open.current(263), 13);
    // Field 341 loses the focus while it still holds 12. A commit at that moment would show up
    // here as a single 12.
    EXPECT_EQ(committed, std::vector<LONG>{}) << "the typed 12 is not committed on its own";
    // zoomEdit outlives the test, so the hook is taken out again; otherwise later pages would go
    // on calling it.
    zoomEdit.validate = nullptr;
    s.cancel();
}

TEST(NumericControlsTest, ASliderTakesPageKeysOnlyAtTheEndOfTheGesture)
{
    ActionsSheet open("sliderpages");
    Templates templates;
    open.setCurrent(268, 10);
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    HWND page = currentPage(s);
    HWND slider = s.control(361);
    EXPECT_EQ(s.ui([slider] { return SendMessageW(slider, TBM_GETRANGEMAX, 0, 0); }), 30);
    EXPECT_EQ(s.ui([slider] { return SendMessageW(slider, TBM_GETPOS, 0, 0); }), 10);
    // What the trackbar sends for a page key: the page code, then the end of the gesture.
    s.ui([slider] { SendMessageW(slider, TBM_SETPOS, TRUE, 15); });
    // The slider already stands at 15, yet the page code is answered with 1, not taken, and the
    // item keeps its 10.
    EXPECT_EQ(answerOf(s, page, rowOf(361), WM_HSCROLL, MAKEWPARAM(TB_PAGEDOWN, 0), reinterpret_cast<LPARAM>(slider)), 1);
    EXPECT_EQ(open.current(268), 10) << "not at the page code";
    // The message carries no position, its high word being 0, so the 15 stored next comes from the
    // slider itself.
    s.ui([&] { SendMessageW(page, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider)); });
    EXPECT_EQ(open.current(268), 15);
    EXPECT_EQ(s.text(s.control(362)), u"15") << "the margin's field follows";
    // The user's page key and arrow.
    s.ui([slider] { SetFocus(slider); });
    s.key(VK_NEXT);
    // Page Down moves the slider by 5, from 15 to 20, and the left arrow then takes one off.
    EXPECT_EQ(open.current(268), 20);
    s.key(VK_LEFT);
    EXPECT_EQ(open.current(268), 19);
    s.cancel();
}

TEST(NumericControlsTest, AtActivationTheRadioOfTheStoredOptionIsMarked)
{
    // The last two columns are the expected states of button 320, which stands for option 1, and
    // button 321, which stands for option 2.
    struct Case {
        const char* what;
        LONG stored;
        UINT portrait;
        UINT landscape;
    } cases[] = {
        {"the first option", 1, BST_CHECKED, BST_UNCHECKED},
        {"the second option", 2, BST_UNCHECKED, BST_CHECKED},
        {"a value that is no option marks none", 3, BST_UNCHECKED, BST_UNCHECKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionsSheet open("radioshown");
        Templates templates;
        open.setCurrent(7, c.stored);
        UiSession s;
        s.start([&] { runActions(open, templates.module); });
        HWND page = currentPage(s);
        EXPECT_EQ(s.ui([page] { return IsDlgButtonChecked(page, 320); }), c.portrait);
        EXPECT_EQ(s.ui([page] { return IsDlgButtonChecked(page, 321); }), c.landscape);
        // This matters most for the stored 3: no button matches it, and opening the page must not
        // replace it with a valid option.
        EXPECT_EQ(open.current(7), c.stored) << "showing writes nothing";
        s.cancel();
    }
}

TEST(NumericControlsTest, ARadioButtonWritesItsOptionAndTheGroupFollows)
{
    ActionsSheet open("radiopair");
    Templates templates;
    open.setCurrent(7, 1);
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    HWND page = currentPage(s);
    EXPECT_EQ(s.ui([page] { return IsDlgButtonChecked(page, 320); }), BST_CHECKED);
    EXPECT_EQ(s.ui([page] { return IsDlgButtonChecked(page, 321); }), BST_UNCHECKED);
    // One click has to do three things: store 2, mark 321 and clear 320. The click back on 320
    // checks the same path in the other direction.
    s.click(s.control(321));
    EXPECT_EQ(open.current(7), 2);
    EXPECT_EQ(s.ui([page] { return IsDlgButtonChecked(page, 320); }), BST_UNCHECKED);
    EXPECT_EQ(s.ui([page] { return IsDlgButtonChecked(page, 321); }), BST_CHECKED);
    s.click(s.control(320));
    EXPECT_EQ(open.current(7), 1);
    // The picture is taken while the page is still open; the check is that it could be made, not
    // what it shows.
    EXPECT_TRUE(s.png(page_fixture::outFolder() + "actions.png"));
    s.cancel();
}

// The item offers only its first option: a click on the second radio cannot be held, so the
// group shows the held option again and nothing is written.
TEST(NumericControlsTest, ARadioWhoseOptionTheItemLacksShowsTheHeldOptionAgain)
{
    std::string model = actionsModel("radiolack");
    const std::string both = "record 4 7 { name \"Orientation\" control 2 default 1 options [811 812] }";
    // The record must match the model's text to the letter. Without this stop, replace would be
    // given npos as its position and throw.
    ASSERT_NE(model.find(both), std::string::npos);
    model.replace(model.find(both), both.size(),
                  "record 4 7 { name \"Orientation\" control 2 default 1 options [811] }");
    ActionsSheet open("radiolack", model);
    Templates templates;
    open.setCurrent(7, 1);
    UiSession s;
    s.start([&] { runActions(open, templates.module); });
    HWND page = currentPage(s);
    // The test stops here if the first radio is not marked, since the checks after the click would
    // then prove nothing about marking it again.
    ASSERT_EQ(s.ui([page] { return IsDlgButtonChecked(page, 320); }), BST_CHECKED);
    s.click(s.control(321));
    EXPECT_EQ(open.current(7), 1);
    EXPECT_EQ(s.ui([page] { return IsDlgButtonChecked(page, 320); }), BST_CHECKED);
    EXPECT_EQ(s.ui([page] { return IsDlgButtonChecked(page, 321); }), BST_UNCHECKED);
    s.cancel();
}
