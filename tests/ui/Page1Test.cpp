// Document page 1 on the driver's own templates and tables: which variant a model gets, each
// variant's tables against its templates, and a user at the page: the job-type button, the
// copies field, the summary boxes and the bidirectional-link indicator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Controls.h"
#include "Edit.h"
#include "GdiDraw.h"
#include "Launcher.h"
#include "MonitorFixture.h"
#include "Paint.h"
#include "Page1Fixture.h"
#include "PageFixture.h"
#include "PropertySheet.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "dlg_JobEntry.h"
#include "pg_Page1.h"
#include "pg_Pages.h"
#include "support/ui/ControlTableCheck.h"
#include "support/ui/UiSession.h"
#include "ui_InfoTips.h"
#include "ui_PageList.h"
#include "ui_SheetAccess.h"
#include "ui_Text.h"
#include "util_Module.h"

using namespace page1_fixture;

namespace {

constexpr DWORD kApplyButton = 12321;
// The tests set this item through `setCurrent` as the printer-wide kind that the choice of a page
// 1 variant depends on.
constexpr WORD kItemDeviceKind = 0x1107;

std::vector<LONG> subPageIds(const PageRecord* page)
{
    // The ids keep the order of the page's own table, so a comparison with a fixed list also
    // catches sub-pages that changed places. A page with a null `info` gives an empty list.
    std::vector<LONG> ids;
    for (LONG i = 0; page->info != nullptr && i < page->info->subPageCount; ++i)
        ids.push_back(page->info->subPages[i].pageId);
    return ids;
}

// Starts of the status monitor asked for by a button or picture (with its " -u").
size_t launches()
{
    // The log is read as a running total, not as the starts of one test, so a caller takes the
    // count before its click and compares with it afterwards. Entries of another kind, or whose
    // parameters do not end in " -u", are left out.
    const std::vector<PltLaunch> log = PLT_LauncherLog();
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const PltLaunch& l) {
        return l.kind == PltLaunch::Shell && l.parameters.ends_with(u" -u");
    }));
}

bool timerPending(UiSession& s)
{
    // The question is put on the session's UI thread, where the page runs. It tells only that some
    // timer is pending, not which one, and the due time is thrown away.
    return s.ui([] {
        DWORD due = 0;
        return PLT_NextTimerDue(&due) ? 1 : 0;
    }) != 0;
}

}  // namespace

TEST(Page1TablesTest, EveryVariantAndItsSubDialogsFitTheirTemplates)
{
    // The templates are checked against the parsed models, so the test stops here if those could
    // not be read.
    ASSERT_TRUE(DddModels::get().ok());
    HMODULE module = resources();
    for (int variant : {1, 2, 3}) {
        const PageRecord* page = variantRecord(variant);
        // The page is checked as a list of one and its sub-pages as a second list. The problems of
        // both are merged, so one expectation per variant covers the page and its sub-dialogs.
        std::vector<std::string> problems = control_table_check::checkPages(module, page, 1, pg_GetPageInfo);
        for (std::string& p : control_table_check::checkPages(module, page->info->subPages, page->info->subPageCount,
                                                               pg_GetPageInfo))
            problems.push_back(std::move(p));
        // `problems.front()` is evaluated only when the expectation fails, and then the list has
        // an entry, so it is never called on an empty vector. Only the first problem is printed.
        EXPECT_TRUE(problems.empty()) << "variant " << variant << ": " << problems.front();
    }
    // These are the sizes of the three control tables. Adding or removing a control in one of them
    // means changing its number here too.
    EXPECT_EQ(pg_Page1Controls.count, 32);
    EXPECT_EQ(pg_Page1Variant2Controls.count, 25);
    EXPECT_EQ(pg_Page1Variant3Controls.count, 37);
}

TEST(Page1TablesTest, TheModelAndThePrinterWideKindChooseTheVariant)
{
    // No session runs in this test: the sheet only supplies the settings and feature bits that the
    // choice is made from.
    page_fixture::OpenSheet open(false, "page1variant", page1Model("page1variant"));
    const std::vector<LONG> subPages1{20, 35, 36, 53, 40, 21, 37, 48, 10, 41, 22, 42, 44, 43, 55};
    std::vector<LONG> subPages2 = subPages1;
    // Variant 2 has the sub-pages of variant 1 with 54 put in just before the last, so the list
    // ends 43, 54, 55.
    subPages2.insert(subPages2.end() - 1, 54);
    // Variant 3 has no 20, 53 or 40, and adds 56, 57 and 58 after 55.
    const std::vector<LONG> subPages3{35, 36, 21, 37, 48, 10, 41, 22, 42, 44, 43, 55, 56, 57, 58};
    struct Case {
        bool feature47;
        LONG kind;
        LONG templateId;
        std::vector<LONG> subPages;
    };
    const Case cases[] = {
        {true, 3, 580, subPages3},    // feature 47 wins over the printer-wide kind
        {true, 0, 580, subPages3},
        {false, 3, 3856, subPages2},
        {false, 4, 3856, subPages2},
        {false, 2, 518, subPages1},
        {false, 5, 518, subPages1},
        {false, 0, 518, subPages1},
    };
    for (const Case& c : cases) {
        // Feature n is bit n % 32 of word n / 32, so 47 is bit 15 of word 1. The whole word is
        // assigned, not or-ed, so that the bit of one case does not last into the next.
        open.sheet.capabilities[1] = c.feature47 ? bit(47) : 0;
        open.setCurrent(kItemDeviceKind, c.kind);
        // The choice starts from the standard page 1 record and reads both the kind and the
        // feature bits, which is why both are set anew for each case.
        const PageRecord* chosen =
            ui_ChoosePageAlternative(pg_GetTopPage(1), open.ui->current.devmode, open.ui->current.printerData, &open.sheet);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->info->templateId, c.templateId) << c.feature47 << " " << c.kind;
        EXPECT_EQ(subPageIds(chosen), c.subPages) << c.feature47 << " " << c.kind;
    }
}

TEST(Page1JobTypeTest, AClickOpensTheDialogOfTheJobType)
{
    // Job types 1 to 4 each have a dialog of their own. Types 0 and 5 have none, and a click on
    // the button must then leave the sheet's frame as the active window.
    struct Case {
        LONG jobType;
        int templateId;  // 0: nothing opens
    };
    // The entry is optional (feature 46): Cancel leaves the job type as it is.
    for (const Case c : {Case{0, 0}, Case{1, 533}, Case{2, 3340}, Case{3, 3400}, Case{4, 3377}, Case{5, 0}}) {
        Page1Sheet open(1, "page1jobclick", {46});
        open.setCurrent(334, c.jobType);
        // The session is declared after the sheet because `run` hands it a lambda that uses the
        // sheet. Locals are destroyed in reverse order, so the session goes first.
        UiSession s;
        open.run(s);
        HWND frame = s.active();
        s.click(s.control(3833));
        if (c.templateId == 0) {
            EXPECT_EQ(s.active(), frame) << c.jobType;
            s.cancel();
            continue;
        }
        // The text of the last message box goes into the failure message, to show what came up if
        // it was not the expected dialog. The conversion to `std::string` cuts each character to
        // one byte, which is enough for a message.
        const std::u16string box = s.lastBox().text;
        EXPECT_EQ(s.dialogId(), c.templateId) << c.jobType << " " << std::string(box.begin(), box.end());
        s.answer(1091);
        EXPECT_EQ(s.active(), frame) << c.jobType;
        EXPECT_TRUE(s.boxes().empty()) << c.jobType;
        s.cancel();
    }
}

// Without feature 46 the entry is required: Cancel of the dialog with it empty (the user id; the
// count holds its default) tells that the job type goes back to its first (value 0), unless the
// configuration enforces the job type.
TEST(Page1JobTypeTest, CancelWithoutTheEntryFallsBackToJobTypeZeroUnlessEnforced)
{
    struct Case {
        LONG jobType;
        int templateId;
        bool enforced;
        bool fallback;
    };
    // Only job types 1 and 2 fall back here; 3 and 4 close without a message and keep their value.
    // In the last row the message still comes, but the enforced job type 1 stays.
    for (const Case c : {Case{1, 533, false, true}, Case{2, 3340, false, true}, Case{3, 3400, false, false},
                         Case{4, 3377, false, false}, Case{1, 533, true, true}}) {
        // The empty feature list leaves feature 46 off, which makes the entry required. 999 is the
        // default maximum of copies, written out only to reach the argument for the extra records.
        Page1Sheet open(1, c.enforced ? "page1jobfallbackenforced" : "page1jobfallback", {}, 999, countRecords());
        // The enforcement replaces a part of the printer's context, so it is put in before the
        // session starts and the page reads it.
        if (c.enforced)
            open.enforceJobType();
        open.setCurrent(334, c.jobType);
        UiSession s;
        open.run(s);
        // An enforced job type without its entry opens its dialog on activation. The button is
        // clicked only if the dialog is not there yet.
        if (s.dialogId() != c.templateId)
            s.click(s.control(3833));
        ASSERT_EQ(s.dialogId(), c.templateId) << c.jobType;
        s.answer(1091);
        if (c.fallback) {
            // A message box has no template id, so 0 here means that a box, not a dialog, is on
            // top.
            ASSERT_EQ(s.dialogId(), 0) << c.jobType << ": the fallback is told";
            s.ok();
            ASSERT_EQ(s.boxes().size(), 1u) << c.jobType;
            // The box names the job type fallen back to: "Normal" is the model's text for value 0.
            // Only the first 20 characters of string 711 are compared, and only at the start of
            // the message.
            const std::u16string told = s.lastBox().text;
            EXPECT_NE(told.find(u"Normal"), std::u16string::npos) << c.jobType;
            EXPECT_EQ(told.rfind(ui_ResourceText(711).substr(0, 20), 0), 0u) << c.jobType;
        } else {
            EXPECT_TRUE(s.boxes().empty()) << c.jobType;
        }
        EXPECT_NE(s.dialogId(), c.templateId) << c.jobType;
        // The condition groups as (fallback and not enforced) ? 0 : job type. Job type 2 ends at
        // 0, job type 3 stays 3, and the enforced 1 stays 1.
        EXPECT_EQ(open.current(334), c.fallback && !c.enforced ? 0 : c.jobType) << c.jobType;
        s.cancel();
    }
}

TEST(Page1JobTypeTest, LeavingWithoutTheEntryWarnsOpensTheDialogAndKeepsThePage)
{
    struct Case {
        LONG jobType;
        UINT text;        // the warning
        int templateId;   // the dialog that opens after it
    };
    // Feature 46 makes the entry optional for Cancel, yet leaving the page with the entry empty
    // still warns.
    for (const Case c : {Case{1, 4727, 533}, Case{2, 4728, 3340}, Case{3, 4726, 3400}}) {
        Page1Sheet open(1, "page1jobleave", {46});
        open.setCurrent(334, c.jobType);
        UiSession s;
        open.run(s);
        HWND frame = s.active();
        // The page window is kept so that the end of the test can tell that the tab change was
        // refused, not merely that the frame is active again.
        HWND page = currentPage(s);
        // Tab 1 is page 6, which the fixture adds after page 1. The order checked from here is the
        // warning, its OK, the dialog of the job type, and its Cancel.
        s.tabPage(1);
        EXPECT_EQ(s.dialogId(), 0) << "a message box, job type " << c.jobType;
        s.ok();
        EXPECT_EQ(s.lastBox().text, resourceText(c.text)) << c.jobType;
        EXPECT_EQ(s.dialogId(), c.templateId) << c.jobType;
        s.answer(1091);
        EXPECT_EQ(s.active(), frame) << c.jobType;
        EXPECT_EQ(currentPage(s), page) << "the tab stays, job type " << c.jobType;
        s.cancel();
    }
}

TEST(Page1JobTypeTest, LeavingWithTheChangeFlagSetOnlyClearsIt)
{
    Page1Sheet open(1, "page1jobflag", {46});
    // Job type 2 without its entry would bring a warning on leaving, so the missing box below is
    // due to the flag alone.
    open.setCurrent(334, 2);
    UiSession s;
    open.run(s);
    HWND page = currentPage(s);
    // The flag is set after the page is up and on the UI thread, which is the one that reads it
    // when the tab changes.
    s.ui([&open] { open.sheet.sheetChanged = 1; });
    const size_t boxes = s.boxes().size();
    s.tabPage(1);
    EXPECT_EQ(s.boxes().size(), boxes);
    EXPECT_NE(currentPage(s), page) << "the page was left";
    // The flag works once: leaving uses it up, so a later attempt to leave is checked again.
    EXPECT_EQ(open.sheet.sheetChanged, 0u);
    s.cancel();
}

TEST(Page1JobTypeTest, AnEnforcedJobTypeWithoutEntryOpensItsDialogOnActivation)
{
    Page1Sheet open(1, "page1jobenforced");
    open.enforceJobType();
    open.setCurrent(334, 1);
    UiSession s;
    open.run(s);
    // No click comes before this: the activation of the page alone opens the dialog.
    EXPECT_EQ(s.dialogId(), 533);
    s.answer(1091);
    s.ok();  // the job type's fallback is told; the enforced job type stays
    EXPECT_EQ(s.boxes().size(), 1u);
    EXPECT_NE(s.dialogId(), 533) << "a cancelled dialog does not open again by itself";
    s.cancel();
}

TEST(Page1FinishingTest, AStapleOfNineOpensTheFinishingDialog)
{
    Page1Sheet open(1, "page1staple");
    UiSession s;
    open.run(s);
    // "Left" is the model's text for staple value 9, so the selection goes through the combo box
    // as a user's would.
    s.select(1018, u"Left");
    EXPECT_EQ(s.dialogId(), 532);
    s.answer(1091);
    s.cancel();
}

TEST(Page1FinishingTest, JobTypeFiveDisablesTheFinishingSummaryOfVariantTwo)
{
    for (LONG jobType : {0, 5}) {
        Page1Sheet open(2, "page1variant2");
        open.setCurrent(334, jobType);
        UiSession s;
        // Job type 5 must disable the three controls of the finishing summary together, and job
        // type 0 is the counter-check that they are enabled otherwise. Only then can the button be
        // clicked to open its dialog.
        open.run(s);
        for (int id : {3857, 3858, 3859})
            EXPECT_EQ(s.enabled(s.control(id)), jobType != 5) << id << " job type " << jobType;
        if (jobType != 5) {
            s.click(s.control(3859));
            EXPECT_EQ(s.dialogId(), 3771) << "the finishing dialog of the second variant";
            s.png(page_fixture::outFolder() + "finishing-54.png", true);
            s.answer(1091);
        }
        s.cancel();
    }
}

TEST(Page1SummaryTest, TheBoxesAreReadOnlyWhiteAndPassTheFocusOn)
{
    Page1Sheet open(2, "page1boxes");
    UiSession s;
    open.run(s);
    for (int id : {3854, 3858}) {
        EXPECT_TRUE(s.readOnly(id)) << id;
        HWND box = s.control(id);
        // A read-only edit control asks its parent for colours with WM_CTLCOLORSTATIC, not
        // WM_CTLCOLOREDIT. The test sends the page the same question and takes the brush it
        // answers with.
        const LRESULT brush = s.ui([box] {
            HDC dc = GetDC(box);
            const LRESULT answer = SendMessageW(GetParent(box), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                reinterpret_cast<LPARAM>(box));
            ReleaseDC(box, dc);
            return answer;
        });
        // The system keeps one brush per system colour, so comparing handles is enough to tell
        // that the box is painted in the window colour.
        EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW))) << id;
    }
    HWND summary = s.control(3854);
    // For the first box the test asks only that the focus went to some other window; for the
    // finishing box below it names the button that must get it.
    s.ui([summary] { SetFocus(summary); });
    EXPECT_NE(s.focus(), summary);
    EXPECT_NE(s.focus(), nullptr);
    HWND finishing = s.control(3858);
    s.ui([finishing] { SetFocus(finishing); });
    EXPECT_EQ(s.focus(), s.control(3859));
    s.cancel();
}

TEST(Page1CopiesTest, TheFieldTakesTheDigitsOfTheMaximum)
{
    // The limit is the number of digits in the maximum: 999 lets "123" of "12345" in, and 9 lets
    // one digit in.
    for (const auto& [maximum, digits] : {std::pair{999, 3u}, std::pair{9, 1u}}) {
        Page1Sheet open(1, "page1copies" + std::to_string(maximum), {}, maximum);
        UiSession s;
        open.run(s);
        HWND copies = s.control(1011);
        s.ui([copies] { SendMessageW(copies, EM_SETSEL, 0, -1); });
        s.click(copies);
        // The click puts the caret in the field and drops the selection made before it. Selecting
        // again makes the typed digits replace the old number instead of being added to it.
        s.ui([copies] { SendMessageW(copies, EM_SETSEL, 0, -1); });
        s.type(u"12345");
        const std::u16string typed = s.text(copies);
        EXPECT_EQ(typed.size(), digits) << maximum;
        s.cancel();
    }
}

TEST(Page1CopiesTest, TypingAnotherNumberEnablesApply)
{
    Page1Sheet open(1, "page1apply");
    UiSession s;
    open.run(s);
    HWND apply = s.control(kApplyButton);
    ASSERT_NE(apply, nullptr);
    // Apply has to start disabled, or the check after typing would prove nothing.
    EXPECT_FALSE(s.enabled(apply));
    HWND copies = s.control(1011);
    s.click(copies);
    s.ui([copies] { SendMessageW(copies, EM_SETSEL, 0, -1); });
    s.type(u"5");
    EXPECT_TRUE(s.enabled(apply));
    s.cancel();
}

TEST(Page1IndicatorTest, TheIndicatorFollowsTheLinkOnItsTimer)
{
    Page1Sheet open(1, "page1link");
    // The flag is set directly because no UI thread runs yet; once the session has started,
    // changes go through `setMonitor`. The fixture has already removed the "BidiLink" value.
    monitor_fixture::setMonitorFlag(open.ui, true);
    UiSession s;
    open.run(s);
    HWND indicator = s.control(3856);
    EXPECT_FALSE(s.visible(indicator)) << "no BidiLink value";
    open.setMonitor(s, true, 1);
    // The page looks at the link only when its timer fires, every 5000 ms. At 4999 the new value
    // is not yet seen, and one more millisecond shows the indicator.
    s.advance(4999);
    EXPECT_FALSE(s.visible(indicator));
    s.advance(1);
    EXPECT_TRUE(s.visible(indicator));
    open.setMonitor(s, true, 0);
    // The last step ended exactly on a tick, so one full period brings the next look at the link.
    s.advance(5000);
    EXPECT_FALSE(s.visible(indicator));
    s.cancel();
}

TEST(Page1IndicatorTest, FeatureFiftyStartsNoTimer)
{
    Page1Sheet open(1, "page1link50", {50});
    monitor_fixture::setMonitorFlag(open.ui, true);
    UiSession s;
    open.run(s);
    HWND indicator = s.control(3856);
    open.setMonitor(s, true, 1);
    // Two periods of the usual timer pass although the link is up, so an indicator that still
    // followed it would show by now.
    s.advance(10000);
    EXPECT_FALSE(s.visible(indicator));
    EXPECT_FALSE(timerPending(s));
    s.cancel();
}

TEST(Page1IndicatorTest, LeavingThePageAndClosingTheSheetKillTheTimer)
{
    {
        Page1Sheet open(1, "page1linkleave");
        monitor_fixture::setMonitorFlag(open.ui, true);
        // The link is up before the page opens, and the timer must run all the same, since the
        // link can go down later.
        monitor_fixture::setMonitorNumber(Page1Sheet::keyName(), u"BidiLink", 1);
        UiSession s;
        open.run(s);
        EXPECT_TRUE(timerPending(s));
        s.tabPage(1);
        EXPECT_FALSE(timerPending(s));
        s.tabPage(0);
        EXPECT_TRUE(timerPending(s)) << "activation starts it again";
        // Cancel closes the sheet without the notification that a tab change sends, so this checks
        // a second way of ending the timer.
        s.cancel();
        EXPECT_TRUE(s.finished());
        EXPECT_FALSE(timerPending(s)) << "Cancel sends no PSN_KILLACTIVE";
    }
}

TEST(Page1IndicatorTest, APressOnTheSettingsPictureStartsTheMonitorOnce)
{
    Page1Sheet open(1, "page1launch");
    monitor_fixture::setMonitorFlag(open.ui, true);
    monitor_fixture::setMonitorNumber(Page1Sheet::keyName(), u"BidiLink", 1);
    UiSession s;
    open.run(s);
    // Counted after the sheet is open, so that only the click can add to it.
    const size_t before = launches();
    s.click(s.control(1187));
    EXPECT_EQ(launches(), before + 1);
    // The "BidiLink" value stays 1 and only the monitor's flag goes, which shows that the flag by
    // itself prevents the start.
    open.setMonitor(s, false, 1);
    s.click(s.control(1187));
    EXPECT_EQ(launches(), before + 1) << "no monitor, no start";
    s.cancel();
}

namespace {

// The hour (0-23) and minute (0-59) of a held job.
const std::string kEntryRecords = "  record 4 451 { name \"Hour\" control 4 default 1 options [951 952] }\n"
                                  "  record 14 951 { name \"min\" value value 2 0 }\n"
                                  "  record 14 952 { name \"max\" value value 2 23 }\n"
                                  "  record 4 452 { name \"Minute\" control 4 default 1 options [953 954] }\n"
                                  "  record 14 953 { name \"min\" value value 2 0 }\n"
                                  "  record 14 954 { name \"max\" value value 2 59 }\n";

// A click on the upper or lower arrow of an up-down control.
void clickArrow(UiSession& s, int id, bool upper)
{
    HWND spin = s.control(id);
    const RECT r = s.ui([spin] {
        RECT rect{};
        GetWindowRect(spin, &rect);
        return rect;
    });
    // The bottom of a window rectangle is exclusive, so both points lie on the third pixel row
    // from their edge. For a control from 10 to 30, whose rows are 10 to 29, they are 12 and 27.
    s.clickAt(POINT{(r.left + r.right) / 2, upper ? r.top + 2 : r.bottom - 3});
}

}  // namespace

TEST(Page1EntryDialogTest, TheTimeShowsTwoDigitsAndItsSpinsWrapAtTheEnds)
{
    // The extra records give the model the hour and minute items that the dialog of job type 4
    // edits; feature 46 lets the closing Cancel pass without a message.
    Page1Sheet open(1, "page1time", {46}, 999, kEntryRecords);
    open.setCurrent(334, 4);
    open.setCurrent(451, 0);
    open.setCurrent(452, 5);
    UiSession s;
    open.run(s);
    s.click(s.control(3833));
    ASSERT_EQ(s.dialogId(), 3377);
    EXPECT_EQ(s.text(s.control(3374)), u"05");
    EXPECT_EQ(s.text(s.control(3371)), u"00");
    // Which arrow steps up depends on the spin's range order; find it, then go below 0 and above 23.
    clickArrow(s, 3372, true);
    // If the upper arrow took the hour from 00 to 01, it is the one that steps up, and a click on
    // the lower one brings the hour back to 00.
    const bool upperSteps = s.text(s.control(3371)) == u"01";
    if (upperSteps)
        clickArrow(s, 3372, false);
    EXPECT_EQ(s.text(s.control(3371)), u"00");
    // With the upper arrow stepping up, `!upperSteps` picks the lower one, which goes from 0 to
    // 23. The click further down takes the upper one from 23 back to 0.
    clickArrow(s, 3372, !upperSteps);
    EXPECT_EQ(s.text(s.control(3371)), u"23") << "the arrow that leaves 0 downwards wraps";
    // The field shows 23 at this point while the sheet's own setting is still 0.
    EXPECT_EQ(open.current(451), 0) << "the dialog holds its own settings until OK";
    clickArrow(s, 3372, upperSteps);
    EXPECT_EQ(s.text(s.control(3371)), u"00") << "and from 23 upwards";
    s.png(page_fixture::outFolder() + "time-43.png", true);
    s.answer(1091);
    s.cancel();
}
