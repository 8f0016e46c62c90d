/*
 * Opens property sheets and wizards through PropertySheetW, works them as a user would through
 * UiSession, and checks what the pages hear, in which order, and what the call returns. A test
 * first sets the answers its pages shall give in SheetRun, then opens a sheet whose pages share
 * pageProc; that procedure writes each notification into the trace and looks up its answer by
 * template id. taken() empties the trace, so a check compares what arrived since the one before.
 * The fixture points the global run at its own state before a page can exist and clears it after
 * the last messages are pumped. Later tests use page procedures and callbacks of their own, or
 * read pixels from a picture of the screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "LastError.h"
#include "PropertySheet.h"
#include "View.h"
#include "platform/ui/DialogFixture.h"
#include "platform/ui/UiPicture.h"
#include "platform/ui/UiTestWindows.h"
#include "support/ui/UiSession.h"

using namespace uitest;

namespace {

// What the pages see and answer. Each page writes "template:NOTIFICATION" (PSN_APPLY with its
// lParam) into the trace; KILLACTIVE, APPLY and QUERYCANCEL answer what the test sets for the
// page; a wizard step sets its buttons when it becomes active.
struct SheetRun {
    // In order of arrival. Tests compare whole lists, so a notification too many fails as surely
    // as one missing.
    std::vector<std::string> trace;
    // Keyed by template id. A page the test does not mention reads as 0, which is consent. For a
    // wizard step 0 goes on, -1 stays, and a template id names the page to go to.
    std::map<int, LRESULT> refuseKill, refuseApply, wizardAnswer;
    // One value for whichever page is asked, since the question goes to the active page; nonzero
    // keeps the sheet open.
    LRESULT refuseCancel = 0;
    // PSWIZB_ masks by template id. A page without an entry sends nothing and leaves the buttons
    // as they are.
    std::map<int, LPARAM> wizardButtons;
    // The lParam each page finds in its record at WM_INITDIALOG, in order of creation: openSheet
    // gives 1000 + template, so page 200 adds 1200.
    std::vector<LPARAM> initParams;
    // Kept here for nestedOpen, which is handed nothing but a page window.
    HMODULE module = nullptr;
    // Answers of the sheets opened from a page, added as each one closes: 1 for OK, 0 for Cancel.
    std::vector<INT_PTR> nestedResults;
};
// Dialog procedures are plain functions with no room for a test's argument, so they reach the
// running test's state through this pointer. It is null between tests.
SheetRun* run;

// A code without a name still enters the trace, as "?", so an unexpected notification makes the
// comparison fail instead of passing unseen.
const char* codeName(int code)
{
    switch (code) {
    case PSN_SETACTIVE: return "SETACTIVE";
    case PSN_KILLACTIVE: return "KILLACTIVE";
    case PSN_APPLY: return "APPLY";
    case PSN_RESET: return "RESET";
    case PSN_HELP: return "HELP";
    case PSN_WIZBACK: return "WIZBACK";
    case PSN_WIZNEXT: return "WIZNEXT";
    case PSN_WIZFINISH: return "WIZFINISH";
    case PSN_QUERYCANCEL: return "QUERYCANCEL";
    default: return "?";
    }
}

// A record with no flags: the template is taken by id and the tab's caption from that template.
// Tests that want titles, help or callbacks set dwFlags on the result.
PROPSHEETPAGEW pageRecord(HMODULE module, int templateId, DLGPROC proc, LPARAM param = 0)
{
    PROPSHEETPAGEW p{};
    // The size tells the library which form of the record it is given; one that is too small is
    // refused.
    p.dwSize = sizeof(p);
    p.hInstance = module;
    p.pszTemplate = MAKEINTRESOURCEW(templateId);
    p.pfnDlgProc = proc;
    p.lParam = param;
    return p;
}

// Declared ahead because the two need each other: pageProc opens the nested sheet, and that
// sheet's page runs pageProc.
INT_PTR nestedOpen(HWND page);

// Serves every template but 220. It notes the event first, then picks the answer from run, so a
// refused notification is in the trace as well.
INT_PTR pageProc(HWND page, UINT m, WPARAM wp, LPARAM lp)
{
    // Taken from the window, which lets one procedure tell its pages apart without data of their
    // own.
    const int id = PLT_DialogTemplateId(page);
    if (m == WM_INITDIALOG) {
        run->trace.push_back(std::to_string(id) + ":INIT");
        // For a property page the lParam of WM_INITDIALOG points to its PROPSHEETPAGEW, not to the
        // bare value a plain dialog would get.
        run->initParams.push_back(reinterpret_cast<const PROPSHEETPAGEW*>(lp)->lParam);
        // TRUE leaves the focus to the dialog manager, which gives it to the first control; the
        // tests count on 2001 having it.
        return TRUE;
    }
    // Control 2001 stands for a setting: using it tells the sheet that this page changed, which is
    // what enables Apply.
    if (m == WM_COMMAND && LOWORD(wp) == 2001) {
        SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(wp) == 2002) {
        // The call comes back when the nested sheet has closed. Until then that sheet runs its own
        // message loop inside this handler, and its page writes into the same trace.
        run->nestedResults.push_back(nestedOpen(page));
        return TRUE;
    }
    if (m != WM_NOTIFY)
        return FALSE;
    const auto* note = reinterpret_cast<const PSHNOTIFY*>(lp);
    const int code = static_cast<int>(note->hdr.code);
    std::string entry = std::to_string(id) + ":" + codeName(code);
    // The lParam separates the two ways to apply: "200:APPLY1" comes from OK, "200:APPLY0" from
    // the Apply button, which leaves the sheet open.
    if (code == PSN_APPLY)
        entry += std::to_string(note->lParam);
    run->trace.push_back(entry);
    LRESULT answer = 0;
    switch (code) {
    case PSN_KILLACTIVE: answer = run->refuseKill[id]; break;
    case PSN_APPLY: answer = run->refuseApply[id]; break;
    case PSN_QUERYCANCEL: answer = run->refuseCancel; break;
    case PSN_WIZNEXT:
    case PSN_WIZBACK: answer = run->wizardAnswer[id]; break;
    // Sent, not posted, so the buttons are set before the sheet carries on. The count() check
    // matters: operator[] alone would make an entry of 0, and a page without buttons of its own
    // would switch them off.
    case PSN_SETACTIVE:
        if (run->wizardButtons.count(id))
            SendMessageW(GetParent(page), PSM_SETWIZBUTTONS, 0, run->wizardButtons[id]);
        break;
    default: break;
    }
    // A dialog procedure's return value only says that the message was handled. The sheet gets the
    // answer itself from DWLP_MSGRESULT.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
    return TRUE;
}

// A sheet of the given templates opened from a page: its answer.
INT_PTR nestedOpen(HWND page)
{
    // A local record is enough, as PropertySheetW returns only after the nested sheet is closed.
    PROPSHEETPAGEW nested = pageRecord(run->module, 202, pageProc);
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    // The page as owner makes the sheet modal to it: the outer sheet is disabled while this one is
    // open.
    h.hwndParent = page;
    h.pszCaption = u"Nested";
    h.nPages = 1;
    h.ppsp = &nested;
    return PropertySheetW(&h);
}

// Opens a sheet with one page per template, in the given order, and returns when it closes: 1
// after OK or Finish, 0 after Cancel. The start page is an index into the templates, not a
// template id.
INT_PTR openSheet(HMODULE module, std::vector<int> templates, DWORD flags = 0, UINT start = 0)
{
    std::vector<PROPSHEETPAGEW> pages;
    for (int t : templates)
        pages.push_back(pageRecord(module, t, pageProc, 1000 + t));
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    h.dwFlags = PSH_PROPSHEETPAGE | flags;
    h.pszCaption = u"Printer";
    h.nPages = static_cast<UINT>(pages.size());
    h.nStartPage = start;
    // Taken after the last push_back, since a growing vector moves its records.
    h.ppsp = pages.data();
    return PropertySheetW(&h);
}

// The trace since the last look.
std::vector<std::string> taken()
{
    // A moved-from vector has no promised content, so it is cleared explicitly before the next
    // entries go in.
    std::vector<std::string> t = std::move(run->trace);
    run->trace.clear();
    return t;
}

using Trace = std::vector<std::string>;

// Members are built before the constructor's body runs, so run gets the address of a finished
// state. The module handle follows in SetUp, before a test opens its sheet.
struct PropertySheetTest : ::testing::Test {
    PropertySheetTest() { run = &state; }
    void SetUp() override { state.module = fixture.module; }
    void TearDown() override
    {
        // Waiting messages are dealt with before the windows and pages are counted. They may still
        // reach pageProc, which uses run, so the pointer is cleared last.
        PLT_PumpMessages();
        EXPECT_EQ(PLT_LiveWindows(), 0);
        EXPECT_EQ(PLT_LiveSheetPages(), 0);
        run = nullptr;
    }
    HMODULE module() const { return fixture.module; }
    // Reads the active window, so with a nested sheet open it would ask that one. The result is
    // the page's position: 1 for template 201 in {200, 201, 202}.
    int currentTab(UiSession& s)
    {
        return s.ui([] { return static_cast<int>(SendDlgItemMessageW(GetActiveWindow(), PLT_SHEET_TABS, TCM_GETCURSEL, 0, 0)); });
    }
    HWND currentPage(UiSession& s)
    {
        return s.ui([] { return PLT_SheetCurrentPage(GetActiveWindow()); });
    }
    // Holds the templates the tests name by number and the string 400 used as a tab title.
    DialogModule fixture{"sheets.zrc"};
    SheetRun state;
};

} // namespace

TEST_F(PropertySheetTest, PagesAreMadeOnFirstShowAndOkAppliesEveryShownPageInOrder)
{
    UiSession s;
    // No sheet answers -99, so the check at the end proves that PropertySheetW really returned and
    // wrote its result.
    INT_PTR result = -99;
    // The session carries on while the sheet is open; result is written when the sheet closes.
    s.start([&] { result = openSheet(module(), {200, 201, 202}); });
    EXPECT_EQ(s.title(), u"Printer");
    EXPECT_EQ(taken(), (Trace{"200:INIT", "200:SETACTIVE"}));
    // WM_INITDIALOG's lParam is the page's record, with the caller's lParam in it.
    EXPECT_EQ(state.initParams, (std::vector<LPARAM>{1200}));
    // The tabs carry the templates' captions; the first control of the page has the focus.
    EXPECT_EQ(s.ui([] { return SendDlgItemMessageW(GetActiveWindow(), PLT_SHEET_TABS, TCM_GETITEMCOUNT, 0, 0); }), 3);
    EXPECT_EQ(s.focus(), s.control(2001));
    s.tabPage(1);
    // The old page is asked before the new one is made, so a refusal costs no window. Page 201
    // gets its INIT now, at its first showing.
    EXPECT_EQ(taken(), (Trace{"200:KILLACTIVE", "201:INIT", "201:SETACTIVE"}));
    EXPECT_EQ(currentTab(s), 1);
    EXPECT_TRUE(s.visible(s.control(2011)));
    EXPECT_FALSE(s.visible(s.control(2001)));
    s.tabPage(0);
    // No second INIT: a page once made is hidden and shown again, and keeps its state.
    EXPECT_EQ(taken(), (Trace{"201:KILLACTIVE", "200:SETACTIVE"}));
    // Page 202 was never shown: it has no window and hears nothing of OK.
    s.ok();
    // KILLACTIVE goes to the active page alone; APPLY then goes to the pages that have been made,
    // in sheet order.
    EXPECT_EQ(taken(), (Trace{"200:KILLACTIVE", "200:APPLY1", "201:APPLY1"}));
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(result, 1);
}

TEST_F(PropertySheetTest, ARefusedKillActiveKeepsThePageAndItsFocus)
{
    UiSession s;
    INT_PTR result = -99;
    state.refuseKill[200] = 1;
    s.start([&] { result = openSheet(module(), {200, 201}); });
    taken();
    // Moves the focus off the first control. Otherwise a focus that was kept could not be told
    // from one set back to the start of the page.
    s.tab();
    const HWND focus = s.focus();
    EXPECT_EQ(focus, s.control(2002));
    s.tabPage(1);
    EXPECT_EQ(taken(), (Trace{"200:KILLACTIVE"}));
    EXPECT_EQ(currentTab(s), 0);
    EXPECT_EQ(s.focus(), focus);
    // The refusal came before page 201 was made, so its control does not exist yet.
    EXPECT_EQ(s.control(2011), nullptr);
    // OK asks the same page first: refused, nothing is applied and the sheet stays.
    s.ok();
    EXPECT_EQ(taken(), (Trace{"200:KILLACTIVE"}));
    EXPECT_FALSE(s.finished());
    state.refuseKill[200] = 0;
    s.tabPage(1);
    EXPECT_EQ(taken(), (Trace{"200:KILLACTIVE", "201:INIT", "201:SETACTIVE"}));
    s.cancel();
    // Only the active page is asked whether the sheet may close. RESET then goes to both made
    // pages, in sheet order.
    EXPECT_EQ(taken(), (Trace{"201:QUERYCANCEL", "200:RESET", "201:RESET"}));
    EXPECT_EQ(result, 0);
}

TEST_F(PropertySheetTest, ARefusingApplyShowsItsPageAndTheSheetStays)
{
    UiSession s;
    INT_PTR result = -99;
    s.start([&] { result = openSheet(module(), {200, 201, 202}); });
    s.tabPage(1);
    taken();
    state.refuseApply[200] = 1;
    s.ok();
    // The user stands on 201, but 200 comes first in the sheet and is asked first. Its refusal
    // ends the round, so 201 has no APPLY here, and the sheet turns to 200, which was made before
    // and needs no INIT.
    EXPECT_EQ(taken(), (Trace{"201:KILLACTIVE", "200:APPLY1", "200:SETACTIVE"}));
    EXPECT_EQ(currentTab(s), 0);
    EXPECT_FALSE(s.finished());
    state.refuseApply[200] = 0;
    s.ok();
    // The second OK starts over with KILLACTIVE and applies both pages; nothing is carried over
    // from the round that failed.
    EXPECT_EQ(taken(), (Trace{"200:KILLACTIVE", "200:APPLY1", "201:APPLY1"}));
    EXPECT_EQ(result, 1);
}

TEST_F(PropertySheetTest, ApplyIsEnabledByAChangeAndAppliesWithoutClosing)
{
    UiSession s;
    INT_PTR result = -99;
    s.start([&] { result = openSheet(module(), {200, 201}); });
    taken();
    const HWND applyButton = s.control(PLT_SHEET_APPLY);
    EXPECT_FALSE(s.enabled(applyButton));
    // The click reaches pageProc as WM_COMMAND from 2001, which sends PSM_CHANGED.
    s.click(s.control(2001));
    EXPECT_TRUE(s.enabled(applyButton));
    s.apply();
    // The page the user stays on let go for the apply and is active again after it.
    EXPECT_EQ(taken(), (Trace{"200:KILLACTIVE", "200:APPLY0", "200:SETACTIVE"}));
    EXPECT_FALSE(s.enabled(applyButton));
    EXPECT_FALSE(s.finished());
    // A cancel that the page refuses keeps the sheet; one it lets go resets every page.
    state.refuseCancel = 1;
    s.cancel();
    EXPECT_EQ(taken(), (Trace{"200:QUERYCANCEL"}));
    EXPECT_FALSE(s.finished());
    state.refuseCancel = 0;
    // Escape takes the same way as the Cancel button: the question first, then RESET. Page 201 was
    // never shown and hears neither.
    s.key(VK_ESCAPE);
    EXPECT_EQ(taken(), (Trace{"200:QUERYCANCEL", "200:RESET"}));
    EXPECT_EQ(result, 0);
}

TEST_F(PropertySheetTest, WithoutApplyNowThereIsNoApplyButton)
{
    UiSession s;
    // PSH_PROPTITLE is what turns the caption "Printer" into "Printer Properties".
    s.start([&] { openSheet(module(), {202}, PSH_NOAPPLYNOW | PSH_PROPTITLE); });
    EXPECT_EQ(s.control(PLT_SHEET_APPLY), nullptr);
    EXPECT_EQ(s.title(), u"Printer Properties");
    s.ok();
    EXPECT_TRUE(s.finished());
}

TEST_F(PropertySheetTest, ASheetOpenedFromAPageAnswersOkAndCancel)
{
    UiSession s;
    INT_PTR result = -99;
    s.start([&] { result = openSheet(module(), {200}); });
    // Kept now, because once the nested sheet is open s.active() no longer gives this window.
    const HWND outer = s.active();
    taken();
    s.click(s.control(2002));
    EXPECT_EQ(s.title(), u"Nested");
    EXPECT_FALSE(s.enabled(outer));
    EXPECT_EQ(taken(), (Trace{"202:INIT", "202:SETACTIVE"}));
    s.ok();
    EXPECT_EQ(taken(), (Trace{"202:KILLACTIVE", "202:APPLY1"}));
    EXPECT_TRUE(s.enabled(outer));
    s.click(s.control(2002));
    s.cancel();
    // The first nested sheet ended with OK and the second with Cancel. Neither closes the outer
    // sheet, which is active again and gives its own answer below.
    EXPECT_EQ(state.nestedResults, (std::vector<INT_PTR>{1, 0}));
    EXPECT_EQ(s.active(), outer);
    s.ok();
    EXPECT_EQ(result, 1);
}

TEST_F(PropertySheetTest, AWizardStepsThroughItsPagesWithTheButtonsEachPageSets)
{
    // Back is missing at the first step and Finish present only at the last. Each page sends its
    // mask on every SETACTIVE, so going back restores the buttons of that step.
    state.wizardButtons = {{210, PSWIZB_NEXT}, {211, PSWIZB_BACK | PSWIZB_NEXT}, {212, PSWIZB_BACK | PSWIZB_FINISH}};
    UiSession s;
    INT_PTR result = -99;
    s.start([&] { result = openSheet(module(), {210, 211, 212}, PSH_WIZARD); });
    EXPECT_EQ(s.control(PLT_SHEET_TABS), nullptr);
    struct Buttons {
        bool backOn, nextShown, nextOn, finishShown;
    };
    auto buttons = [&] {
        return Buttons{s.enabled(s.control(PLT_SHEET_BACK)), s.visible(s.control(PLT_SHEET_NEXT)),
                       s.enabled(s.control(PLT_SHEET_NEXT)), s.visible(s.control(PLT_SHEET_FINISH))};
    };
    // Takes the step's name because the same four checks run at five places; without it a failure
    // would not say which.
    auto expectButtons = [&](Buttons want, const char* where) {
        const Buttons got = buttons();
        EXPECT_EQ(got.backOn, want.backOn) << where;
        EXPECT_EQ(got.nextShown, want.nextShown) << where;
        EXPECT_EQ(got.nextOn, want.nextOn) << where;
        EXPECT_EQ(got.finishShown, want.finishShown) << where;
    };
    expectButtons({false, true, true, false}, "step 1");
    s.wizardNext();
    expectButtons({true, true, true, false}, "step 2");
    s.wizardNext();
    // With PSWIZB_FINISH, Finish takes the place of Next: the one is shown and the other hidden,
    // not merely disabled.
    expectButtons({true, false, false, true}, "step 3");
    s.wizardBack();
    expectButtons({true, true, true, false}, "back at step 2");
    // A page that answers -1 to Next stays.
    state.wizardAnswer[211] = -1;
    s.wizardNext();
    expectButtons({true, true, true, false}, "step 2 kept");
    state.wizardAnswer[211] = 0;
    s.wizardNext();
    // The two "211:WIZNEXT" in a row are the refused Next and the one let through. A refusal comes
    // before KILLACTIVE, so the page never stops being active. Page 212 has one INIT though it is
    // shown twice.
    EXPECT_EQ(taken(), (Trace{"210:INIT", "210:SETACTIVE", "210:WIZNEXT", "210:KILLACTIVE", "211:INIT", "211:SETACTIVE",
                              "211:WIZNEXT", "211:KILLACTIVE", "212:INIT", "212:SETACTIVE", "212:WIZBACK",
                              "212:KILLACTIVE", "211:SETACTIVE", "211:WIZNEXT", "211:WIZNEXT", "211:KILLACTIVE",
                              "212:SETACTIVE"}));
    s.wizardFinish();
    // Finish asks the active page with WIZFINISH and closes at its consent; no KILLACTIVE or APPLY
    // follows as with OK.
    EXPECT_EQ(taken(), (Trace{"212:WIZFINISH"}));
    EXPECT_EQ(result, 1);
}

TEST_F(PropertySheetTest, AWizardNextMayNameTheTemplateOfItsSuccessor)
{
    // An answer that is neither 0 nor -1 is read as the template of the page to show next: from
    // 210 straight to 212.
    state.wizardAnswer[210] = 212;
    UiSession s;
    INT_PTR result = -99;
    s.start([&] { result = openSheet(module(), {210, 211, 212}, PSH_WIZARD); });
    taken();
    s.wizardNext();
    EXPECT_EQ(taken(), (Trace{"210:WIZNEXT", "210:KILLACTIVE", "212:INIT", "212:SETACTIVE"}));
    s.cancel();
    // Page 211 was skipped and so never made; it gets no RESET.
    EXPECT_EQ(taken(), (Trace{"212:QUERYCANCEL", "210:RESET", "212:RESET"}));
    EXPECT_EQ(result, 0);
}

TEST_F(PropertySheetTest, TheStartPageIsChosenByIndexOrTemplate)
{
    UiSession s;
    s.start([&] { openSheet(module(), {200, 201, 202}, 0, 2); });
    EXPECT_EQ(taken(), (Trace{"202:INIT", "202:SETACTIVE"}));
    EXPECT_EQ(currentTab(s), 2);
    s.cancel();
    // An index past the last page starts at the first.
    s.start([&] { openSheet(module(), {200, 201}, 0, 9); });
    // The first two entries belong to the sheet cancelled just above, whose trace had not been
    // taken yet.
    EXPECT_EQ(taken(), (Trace{"202:QUERYCANCEL", "202:RESET", "200:INIT", "200:SETACTIVE"}));
    s.cancel();
    taken();
    s.start([&] {
        std::vector<PROPSHEETPAGEW> pages{pageRecord(module(), 200, pageProc), pageRecord(module(), 201, pageProc)};
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        // With PSH_USEPSTARTPAGE the header's start page is read as a template id instead of an
        // index, so 201 opens the second page.
        h.dwFlags = PSH_PROPSHEETPAGE | PSH_USEPSTARTPAGE;
        h.nPages = 2;
        h.pStartPage = MAKEINTRESOURCEW(201);
        h.ppsp = pages.data();
        PropertySheetW(&h);
    });
    EXPECT_EQ(taken(), (Trace{"201:INIT", "201:SETACTIVE"}));
    s.cancel();
}

// Page callbacks: ADDREF when the page is made, CREATE before its window, RELEASE when the
// sheet lets it go; a CREATE answered 0 leaves the page without a window.
std::vector<std::string> callbacks;
// Logs "message:lParam", the lParam telling the two pages apart. The page with lParam 2 refuses
// its CREATE; the other calls are answered 1.
UINT pageCallback(HWND, UINT message, PROPSHEETPAGEW* page)
{
    callbacks.push_back(std::to_string(message) + ":" + std::to_string(page->lParam));
    return page->lParam == 2 && message == PSPCB_CREATE ? 0 : 1;
}

TEST_F(PropertySheetTest, PageRecordsCarryTitlesHelpAndCallbacks)
{
    // The log is global and outlives a test, so it is emptied before use.
    callbacks.clear();
    std::vector<PROPSHEETPAGEW> records{pageRecord(module(), 200, pageProc, 1), pageRecord(module(), 201, pageProc, 2)};
    records[0].dwFlags = PSP_USETITLE | PSP_USECALLBACK | PSP_HASHELP;
    // A title may be a string's id in the page's module or, as for the second page, the text
    // itself.
    records[0].pszTitle = MAKEINTRESOURCEW(400);
    records[0].pfnCallback = pageCallback;
    records[1].dwFlags = PSP_USETITLE | PSP_USECALLBACK;
    records[1].pszTitle = u"Own title";
    records[1].pfnCallback = pageCallback;
    UiSession s;
    INT_PTR result = -99;
    s.start([&] {
        std::vector<HPROPSHEETPAGE> handles{CreatePropertySheetPageW(&records[0]), CreatePropertySheetPageW(&records[1])};
        PROPSHEETHEADERW h{};
        // Without PSH_PROPSHEETPAGE the header takes ready handles from phpage. The sheet owns
        // them from then on and destroys them, which is why the test does not.
        h.dwSize = sizeof(h);
        h.nPages = 2;
        h.phpage = handles.data();
        result = PropertySheetW(&h);
    });
    auto tabText = [&](int index) {
        return s.ui([index] {
            WCHAR text[64] = {};
            TCITEMW item{TCIF_TEXT, 0, 0, text, 64, 0, 0};
            SendDlgItemMessageW(GetActiveWindow(), PLT_SHEET_TABS, TCM_GETITEMW, static_cast<WPARAM>(index),
                                reinterpret_cast<LPARAM>(&item));
            return std::u16string(text);
        });
    };
    EXPECT_EQ(tabText(0), u"Paper");
    EXPECT_EQ(tabText(1), u"Own title");
    EXPECT_TRUE(s.enabled(s.control(IDHELP)));
    // Help is enabled because the active page has PSP_HASHELP; pressing it notifies that page and
    // closes nothing.
    s.answer(IDHELP);
    EXPECT_EQ(taken(), (Trace{"200:INIT", "200:SETACTIVE", "200:HELP"}));
    // The second page refuses to be made: the sheet stays on the first.
    s.tabPage(1);
    // The first page had already let go when the second refused its CREATE. It stays shown and
    // hears no new SETACTIVE.
    EXPECT_EQ(taken(), (Trace{"200:KILLACTIVE"}));
    EXPECT_EQ(currentTab(s), 0);
    s.ok();
    EXPECT_EQ(result, 1);
    // In numbers 0 is ADDREF, 1 RELEASE and 2 CREATE. Both pages are announced before either is
    // made; "2:2" is the refused creation, and the page is still released at the end like the
    // other.
    EXPECT_EQ(callbacks, (std::vector<std::string>{"0:1", "0:2", "2:1", "2:2", "1:1", "1:2"}));
}

TEST_F(PropertySheetTest, BadHeadersAndPagesAreRefusedAndThePagesGiven)
{
    PROPSHEETPAGEW shortRecord = pageRecord(module(), 200, pageProc);
    // Four bytes below the smallest accepted form of the record.
    shortRecord.dwSize = PLT_PROPSHEETPAGEW_V1_SIZE - 4;
    SetLastError(0);
    EXPECT_EQ(CreatePropertySheetPageW(&shortRecord), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
    EXPECT_FALSE(DestroyPropertySheetPage(nullptr));
    EXPECT_EQ(PropertySheetW(nullptr), -1);
    // A page whose template is missing: no sheet, and the pages given are destroyed.
    PROPSHEETPAGEW good = pageRecord(module(), 200, pageProc), missing = pageRecord(module(), 299, pageProc);
    // Making a page does not look for its template, so both handles exist; the missing template
    // 299 shows when the sheet is opened.
    HPROPSHEETPAGE handles[] = {CreatePropertySheetPageW(&good), CreatePropertySheetPageW(&missing)};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    h.nPages = 2;
    h.phpage = handles;
    EXPECT_EQ(PropertySheetW(&h), -1);
    // A failed PropertySheetW takes the handles over all the same; a caller must not destroy them
    // again.
    EXPECT_EQ(PLT_LiveSheetPages(), 0);
    h.nPages = 0;
    EXPECT_EQ(PropertySheetW(&h), -1);
    h.nPages = 1;
    h.dwSize = PLT_PROPSHEETHEADERW_V1_SIZE - 8;
    EXPECT_EQ(PropertySheetW(&h), -1);
}

namespace {

// The controls page: a number 5 of 0..99 with its arrows, a trackbar at 30 of 0..100, a tree
// with one open heading, and a tool tip on the label.
INT_PTR controlsPageProc(HWND page, UINT m, WPARAM, LPARAM)
{
    if (m != WM_INITDIALOG)
        return FALSE;
    // The two controls order their ranges differently: the arrows take the maximum in the low
    // word, the trackbar the minimum.
    SendDlgItemMessageW(page, 2201, UDM_SETRANGE, 0, MAKELPARAM(99, 0));
    SendDlgItemMessageW(page, 2201, UDM_SETPOS, 0, MAKELPARAM(5, 0));
    SendDlgItemMessageW(page, 2202, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendDlgItemMessageW(page, 2202, TBM_SETTICFREQ, 10, 0);
    SendDlgItemMessageW(page, 2202, TBM_SETPOS, TRUE, 30);
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPWSTR>(u"Paper");
    // The handle is kept: it is the parent of the next two lines and the item to expand at the
    // end.
    const LRESULT heading = SendDlgItemMessageW(page, 2203, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in));
    in.hParent = reinterpret_cast<HTREEITEM>(heading);
    for (const char16_t* line : {u"Size : A4", u"*Source : Tray 2"}) {
        in.item.pszText = const_cast<LPWSTR>(line);
        SendDlgItemMessageW(page, 2203, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in));
    }
    in.hParent = TVI_ROOT;
    in.item.pszText = const_cast<LPWSTR>(u"Finishing");
    // The insert runs before the assignment, so "Finishing" still goes in at the root; its handle
    // then becomes the parent for "Staple : Off".
    in.hParent = reinterpret_cast<HTREEITEM>(SendDlgItemMessageW(page, 2203, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    in.item.pszText = const_cast<LPWSTR>(u"Staple : Off");
    SendDlgItemMessageW(page, 2203, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in));
    // Expanding comes after the children are in, as an item without children has nothing to open.
    // "Finishing" stays closed.
    SendDlgItemMessageW(page, 2203, TVM_EXPAND, TVE_EXPAND, heading);
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, page, nullptr, nullptr, nullptr);
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 256);
    // TTF_IDISHWND says the tool's id is a window handle, and TTF_SUBCLASS lets the tip watch that
    // window's mouse messages itself, so the page need not pass them on.
    TOOLINFOW tool{sizeof(TOOLINFOW), TTF_SUBCLASS | TTF_IDISHWND, page, reinterpret_cast<UINT_PTR>(GetDlgItem(page, 2204)), {},
                   nullptr, const_cast<LPWSTR>(u"The paper the job is printed on"), 0};
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return TRUE;
}

} // namespace

TEST_F(PropertySheetTest, ASheetOfEveryControlDrawsThem)
{
    UiSession s;
    s.start([&] {
        std::vector<PROPSHEETPAGEW> pages{pageRecord(module(), 220, controlsPageProc), pageRecord(module(), 202, pageProc)};
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        h.dwFlags = PSH_PROPSHEETPAGE;
        h.pszCaption = u"Every control";
        h.nPages = 2;
        h.ppsp = pages.data();
        PropertySheetW(&h);
    });
    // The arrows write the number into their buddy; the arrows step it.
    EXPECT_EQ(s.text(s.control(2200)), u"5");
    // Three pixels below the top edge, in the middle: on the upper of the two arrows, which adds
    // one.
    const POINT upArrow = s.ui([&] {
        RECT r;
        GetWindowRect(GetDlgItem(PLT_SheetCurrentPage(GetActiveWindow()), 2201), &r);
        return POINT{(r.left + r.right) / 2, r.top + 3};
    });
    s.clickAt(upArrow);
    EXPECT_EQ(s.text(s.control(2200)), u"6");
    s.hover(2204);
    // The tip is a top-level window without a control id, so it is found by its text.
    const HWND tip = s.ui([] {
        HWND tops[16];
        const int n = PLT_TopLevelWindows(tops, 16);
        for (int i = 0; i < n; ++i)
            if (UI_WindowText(tops[i]) == u"The paper the job is printed on")
                return tops[i];
        return static_cast<HWND>(nullptr);
    });
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(s.visible(tip));
    const std::string png = fixture.dir.path("every-control.png");
    ASSERT_TRUE(s.png(png));
    const Picture p = readPng(fixture.dir, png);
    ASSERT_GT(p.width, 0);
    // Colour at an offset from a window's top-left corner. Window rectangles are in screen
    // coordinates, and the picture shows the screen, so the two add up directly.
    auto at = [&](HWND w, int dx, int dy) {
        RECT r = s.ui([w] {
            RECT rect;
            GetWindowRect(w, &rect);
            return rect;
        });
        return p.at(r.left + dx, r.top + dy);
    };
    // The tip on its info colour; the tree's +/- box of the open heading has its minus and no
    // plus stroke; the trackbar's groove is white at the channel's start.
    EXPECT_EQ(at(tip, 2, 2), GetSysColor(COLOR_INFOBK));
    const HWND tree = s.control(2203);
    // 19 / 2 is 9, so this looks at (11, 8), on the horizontal stroke. The next check at (9, 5)
    // lies where a plus would have its upright and must find background.
    EXPECT_EQ(at(tree, 19 / 2 + 2, 8), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(at(tree, 19 / 2, 5), GetSysColor(COLOR_WINDOW));
    const HWND bar = s.control(2202);
    const RECT barRect = s.ui([bar] {
        RECT r;
        GetClientRect(bar, &r);
        return r;
    });
    EXPECT_EQ(at(bar, 10, barRect.bottom / 2), GetSysColor(COLOR_WINDOW));
    s.ok();
    EXPECT_TRUE(s.finished());
}

TEST_F(PropertySheetTest, CtrlTabAndTheCtrlPageKeysTurnThePagesRoundTheEnds)
{
    UiSession s;
    INT_PTR result = -99;
    s.start([&] { result = openSheet(module(), {200, 201, 202}); });
    taken();
    EXPECT_EQ(s.focus(), s.control(2001));
    // From inside a page the focus goes on to the first control of the next page.
    s.ctrl(VK_TAB);
    EXPECT_EQ(taken(), (Trace{"200:KILLACTIVE", "201:INIT", "201:SETACTIVE"}));
    EXPECT_EQ(currentTab(s), 1);
    EXPECT_EQ(s.focus(), s.control(2011));
    // Starting from page 1, the steps cross both ends in both directions: 2 to 0 forwards and 0 to
    // 2 backwards, each with Tab and with a page key.
    const struct {
        UINT key;
        bool shift;
        int page;
    } steps[] = {{VK_NEXT, false, 2}, {VK_NEXT, false, 0}, {VK_TAB, true, 2}, {VK_PRIOR, false, 1}, {VK_PRIOR, false, 0},
                 {VK_PRIOR, false, 2}, {VK_TAB, false, 0}};
    for (const auto& step : steps) {
        s.ctrl(step.key, step.shift);
        EXPECT_EQ(currentTab(s), step.page) << step.key << (step.shift ? " with Shift" : "");
    }
    // Without Ctrl the keys stay in the page.
    taken();
    s.tab();
    s.key(VK_NEXT);
    EXPECT_EQ(currentTab(s), 0);
    EXPECT_EQ(taken(), Trace{});
    // A page that refuses to be left keeps the keys' turn too.
    state.refuseKill[200] = 1;
    s.ctrl(VK_TAB);
    EXPECT_EQ(taken(), (Trace{"200:KILLACTIVE"}));
    EXPECT_EQ(currentTab(s), 0);
    state.refuseKill[200] = 0;
    s.cancel();
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(result, 0);
}

namespace {

// The pixels inside a window's frame on the screen's picture that show the button face inverted,
// as the dotted focus frame draws every other pixel of its edge.
int invertedFace(UiSession& s, const Picture& p, HWND window, RECT part = {0, 0, 0, 0})
{
    // Counts over the whole window, or over part of it, measured from the window's top-left
    // corner; the default empty rectangle means the whole.
    RECT r = s.ui([&] {
        RECT rect;
        GetWindowRect(window, &rect);
        return rect;
    });
    if (part.right > part.left)
        r = {r.left + part.left, r.top + part.top, r.left + part.right, r.top + part.bottom};
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The mask drops the top byte, which a COLORREF leaves 0. A face of (212, 208, 200) inverts to
    // (43, 47, 55).
    const COLORREF inverted = ~face & 0xFFFFFF;
    int n = 0;
    // Limited to the picture, so a window reaching past the screen's edge is not read outside it.
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, p.height); ++y)
        for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, p.width); ++x)
            n += p.at(x, y) == inverted ? 1 : 0;
    return n;
}

} // namespace

TEST_F(PropertySheetTest, TheControlWithTheFocusShowsADottedFrameTheClickedTabToo)
{
    UiSession s;
    s.start([&] { openSheet(module(), {200, 201}); });
    const HWND tabs = s.ui([] { return GetDlgItem(GetActiveWindow(), PLT_SHEET_TABS); });
    // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and this lambda has to
    // return a picture. The width check after the first call catches a picture that could not be
    // read.
    const auto picture = [&](const char* name) {
        const std::string png = fixture.dir.path(name);
        EXPECT_TRUE(s.png(png));
        return readPng(fixture.dir, png);
    };
    const auto tabPart = [&](int index) {
        return s.ui([&] {
            RECT r{};
            SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
            return r;
        });
    };
    // The check box that has the focus at opening: its frame round its text; none elsewhere.
    Picture p = picture("check-box-focus.png");
    ASSERT_GT(p.width, 0);
    // A lower bound, as the length of the frame depends on the text it surrounds; where there is
    // no focus the count must be exactly 0.
    EXPECT_GT(invertedFace(s, p, s.control(2001)), 20);
    EXPECT_EQ(invertedFace(s, p, s.control(2002)), 0);
    EXPECT_EQ(invertedFace(s, p, tabs, tabPart(0)), 0);
    // Tab to a push button: the frame moves there.
    s.tab();
    p = picture("button-focus.png");
    EXPECT_EQ(invertedFace(s, p, s.control(2001)), 0);
    EXPECT_GT(invertedFace(s, p, s.control(2002)), 20);
    // A click on a tab gives the tabs the focus, and the tab its frame; the arrows turn pages
    // from there.
    s.tabPage(1);
    EXPECT_EQ(s.focus(), tabs);
    p = picture("tab-focus.png");
    EXPECT_GT(invertedFace(s, p, tabs, tabPart(1)), 20);
    EXPECT_EQ(invertedFace(s, p, tabs, tabPart(0)), 0);
    EXPECT_EQ(invertedFace(s, p, s.control(2011)), 0);
    // The arrow turns the page but leaves the focus on the tabs, unlike Ctrl+Tab from inside a
    // page, which moves it to the new page's first control.
    s.key(VK_LEFT);
    EXPECT_EQ(currentTab(s), 0);
    EXPECT_EQ(s.focus(), tabs);
    // Tab goes on into the page, which takes the frame.
    s.tab();
    EXPECT_EQ(s.focus(), s.control(2001));
    s.cancel();
    EXPECT_TRUE(s.finished());
}
