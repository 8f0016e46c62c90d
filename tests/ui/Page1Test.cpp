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
#include "PageFixture.h"
#include "PropertySheet.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "dlg_JobEntry.h"
#include "dlg_Wizard.h"
#include "pg_Page1.h"
#include "pg_Pages.h"
#include "support/ui/ControlTableCheck.h"
#include "support/ui/UiSession.h"
#include "ui_InfoTips.h"
#include "ui_PageList.h"
#include "ui_SheetAccess.h"
#include "ui_Text.h"
#include "util_Module.h"

namespace {

constexpr DWORD kApplyButton = 12321;
constexpr WORD kItemDeviceKind = 0x1107;

DWORD bit(int n)
{
    return 1u << (n % 32);
}

// Page 1's items on the paper model: the job type 0-5, copies up to `maxCopies`, staple with
// values 9 and 10, punch with value 5, and the texts of the job types' entries.
std::string page1Model(const std::string& stem, int maxCopies = 999)
{
    // The copies' maximum is the model's field 4.
    std::string text = paperModelNamed(stem,
                           "  record 4 334 { name \"Job type\" control 1 default 1 options [901 902 903 904 905 906] }\n"
                           "  record 14 901 { name \"Normal\" value value 8 0 }\n"
                           "  record 14 902 { name \"Secure\" value value 8 1 }\n"
                           "  record 14 903 { name \"Stored\" value value 8 2 }\n"
                           "  record 14 904 { name \"Held\" value value 8 3 }\n"
                           "  record 14 905 { name \"Proof\" value value 8 4 }\n"
                           "  record 14 906 { name \"Fax\" value value 8 5 }\n"
                           "  record 4 12 { name \"Copies\" control 4 default 1 options [911 912] }\n"
                           "  record 14 911 { name \"min\" value value 2 1 }\n"
                           "  record 14 912 { name \"max\" value value 2 " +
                               std::to_string(maxCopies) +
                               " }\n"
                               "  record 4 320 { name \"Staple\" control 1 default 1 options [921 922 923] }\n"
                               "  record 14 921 { name \"Off\" value value 8 0 }\n"
                               "  record 14 922 { name \"Left\" value value 8 9 }\n"
                               "  record 14 923 { name \"Two\" value value 8 10 }\n"
                               "  record 4 341 { name \"Punch\" control 1 default 1 options [931 932] }\n"
                               "  record 14 931 { name \"Off\" value value 8 0 }\n"
                               "  record 14 932 { name \"Four holes\" value value 8 5 }\n");
    const size_t at = text.find("field 4 99\n");
    if (at != std::string::npos)
        text.replace(at, 10, "field 4 " + std::to_string(maxCopies));
    return text;
}

std::string withRecords(std::string text, const std::string& records)
{
    const std::string at = "  record 4 7 {";
    const size_t where = text.find(at);
    if (where != std::string::npos)
        text.insert(where, records);
    return text;
}

// The resource file of the build, where the templates are.
HMODULE resources()
{
    placeSheetResources();
    return util_GetResourceModule();
}

const PageRecord* variantRecord(int variant)
{
    switch (variant) {
    case 2:
        return pg_GetAlternative(PgAlternative::Page1Variant2);
    case 3:
        return pg_GetAlternative(PgAlternative::Page1Variant3);
    default:
        return pg_GetTopPage(1);
    }
}

// Page 1 of the variant with its sub-pages, then page 6 as a second tab to leave to.
std::vector<PageRecord> sheetPages(int variant)
{
    const PageRecord* page = variantRecord(variant);
    std::vector<PageRecord> pages{*page};
    for (LONG i = 0; i < page->info->subPageCount; ++i)
        pages.push_back(page->info->subPages[i]);
    pages.push_back(*pg_GetTopPage(6));
    return pages;
}

std::vector<LONG> subPageIds(const PageRecord* page)
{
    std::vector<LONG> ids;
    for (LONG i = 0; page->info != nullptr && i < page->info->subPageCount; ++i)
        ids.push_back(page->info->subPages[i].pageId);
    return ids;
}

// The text of a resource string.
std::u16string resourceText(UINT id)
{
    WCHAR text[512] = {};
    LoadStringW(resources(), id, text, 512);
    return text;
}

struct PageList {
    std::vector<PageRecord> pages;
};

// An open sheet of page 1 in a variant on the page-1 model, with model feature bits as given.
class Page1Sheet : private PageList, public page_fixture::OpenSheet {
public:
    // records: more of the model's records, before its orientation.
    Page1Sheet(int variant, const std::string& stem, std::initializer_list<int> features = {}, int maxCopies = 999,
               const std::string& records = std::string())
        : PageList{sheetPages(variant)},
          OpenSheet(false, stem, withRecords(page1Model(stem, maxCopies), records), pages.data(),
                    static_cast<LONG>(pages.size()))
    {
        for (int n : features)
            sheet.capabilities[n / 32] |= bit(n);
        monitor_fixture::storeKeyName(sheet.printer, keyName());
        monitor_fixture::setMonitorNumber(keyName(), u"BidiLink", -1);
    }
    // What the sheet host frees when its sheet ends.
    ~Page1Sheet()
    {
        ui_FreeInfoRecord(&sheet);
        ui_FreeBitmapChain(&sheet);
        monitor_fixture::setMonitorNumber(keyName(), u"BidiLink", -1);
    }
    static std::u16string keyName() { return u"Page1Printer"; }
    // The monitor's flag item and its "BidiLink" value (-1: none), set on the UI thread.
    void setMonitor(UiSession& s, bool available, LONG bidiLink)
    {
        s.ui([&] {
            monitor_fixture::setMonitorFlag(ui, available);
            monitor_fixture::setMonitorNumber(keyName(), u"BidiLink", bidiLink);
            return 0;
        });
    }
    void enforceJobType()
    {
        const Special1Item enforced{334, 0, kCfgFlagEnforced};
        cfg_FreeSpecial1(printer->context->special1);
        printer->context->special1 = cfg_BuildSpecial1Settings(&enforced, 1, nullptr, 0);
    }
    void run(UiSession& s)
    {
        s.start([this] {
            page_fixture::runPages(pages.data(), static_cast<LONG>(pages.size()), &sheet, ui, resources(),
                                   u"Page 1");
        });
    }
};

HWND currentPage(UiSession& s)
{
    HWND frame = s.active();
    return s.ui([frame] { return PLT_SheetCurrentPage(frame); });
}

// Starts of the status monitor asked for by a button or picture (with its " -u").
size_t launches()
{
    const std::vector<PltLaunch> log = PLT_LauncherLog();
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const PltLaunch& l) {
        return l.kind == PltLaunch::Shell && l.parameters.ends_with(u" -u");
    }));
}

bool timerPending(UiSession& s)
{
    return s.ui([] {
        DWORD due = 0;
        return PLT_NextTimerDue(&due) ? 1 : 0;
    }) != 0;
}

}  // namespace

TEST(Page1TablesTest, EveryVariantAndItsSubDialogsFitTheirTemplates)
{
    ASSERT_TRUE(DddModels::get().ok());
    HMODULE module = resources();
    for (int variant : {1, 2, 3}) {
        const PageRecord* page = variantRecord(variant);
        std::vector<std::string> problems = control_table_check::checkPages(module, page, 1, pg_GetPageInfo);
        for (std::string& p : control_table_check::checkPages(module, page->info->subPages, page->info->subPageCount,
                                                               pg_GetPageInfo))
            problems.push_back(std::move(p));
        EXPECT_TRUE(problems.empty()) << "variant " << variant << ": " << problems.front();
    }
    EXPECT_EQ(pg_Page1Controls.count, 32);
    EXPECT_EQ(pg_Page1Variant2Controls.count, 25);
    EXPECT_EQ(pg_Page1Variant3Controls.count, 37);
}

TEST(Page1TablesTest, TheModelAndThePrinterWideKindChooseTheVariant)
{
    page_fixture::OpenSheet open(false, "page1variant", page1Model("page1variant"));
    const std::vector<LONG> subPages1{20, 35, 36, 53, 40, 21, 37, 48, 10, 41, 22, 42, 44, 43, 55};
    std::vector<LONG> subPages2 = subPages1;
    subPages2.insert(subPages2.end() - 1, 54);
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
        open.sheet.capabilities[1] = c.feature47 ? bit(47) : 0;
        open.setCurrent(kItemDeviceKind, c.kind);
        const PageRecord* chosen =
            ui_ChoosePageAlternative(pg_GetTopPage(1), open.ui->current.devmode, open.ui->current.printerData, &open.sheet);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->info->templateId, c.templateId) << c.feature47 << " " << c.kind;
        EXPECT_EQ(subPageIds(chosen), c.subPages) << c.feature47 << " " << c.kind;
    }
}

TEST(Page1JobTypeTest, AClickOpensTheDialogOfTheJobType)
{
    struct Case {
        LONG jobType;
        int templateId;  // 0: nothing opens
    };
    // The entry is optional (feature 46): Cancel leaves the job type as it is.
    for (const Case c : {Case{0, 0}, Case{1, 533}, Case{2, 3340}, Case{3, 3400}, Case{4, 3377}, Case{5, 0}}) {
        Page1Sheet open(1, "page1jobclick", {46});
        open.setCurrent(334, c.jobType);
        UiSession s;
        open.run(s);
        HWND frame = s.active();
        s.click(s.control(3833));
        if (c.templateId == 0) {
            EXPECT_EQ(s.active(), frame) << c.jobType;
            s.cancel();
            continue;
        }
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
    for (const Case c : {Case{1, 533, false, true}, Case{2, 3340, false, true}, Case{3, 3400, false, false},
                         Case{4, 3377, false, false}, Case{1, 533, true, true}}) {
        Page1Sheet open(1, c.enforced ? "page1jobfallbackenforced" : "page1jobfallback");
        if (c.enforced)
            open.enforceJobType();
        open.setCurrent(334, c.jobType);
        UiSession s;
        open.run(s);
        if (s.dialogId() != c.templateId)
            s.click(s.control(3833));
        ASSERT_EQ(s.dialogId(), c.templateId) << c.jobType;
        s.answer(1091);
        if (c.fallback) {
            ASSERT_EQ(s.dialogId(), 0) << c.jobType << ": the fallback is told";
            s.ok();
            ASSERT_EQ(s.boxes().size(), 1u) << c.jobType;
            const std::u16string told = s.lastBox().text;
            EXPECT_NE(told.find(u"Normal"), std::u16string::npos) << c.jobType;
            EXPECT_EQ(told.rfind(ui_ResourceText(711).substr(0, 20), 0), 0u) << c.jobType;
        } else {
            EXPECT_TRUE(s.boxes().empty()) << c.jobType;
        }
        EXPECT_NE(s.dialogId(), c.templateId) << c.jobType;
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
    for (const Case c : {Case{1, 4727, 533}, Case{2, 4728, 3340}, Case{3, 4726, 3400}}) {
        Page1Sheet open(1, "page1jobleave", {46});
        open.setCurrent(334, c.jobType);
        UiSession s;
        open.run(s);
        HWND frame = s.active();
        HWND page = currentPage(s);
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
    open.setCurrent(334, 2);
    UiSession s;
    open.run(s);
    HWND page = currentPage(s);
    s.ui([&open] { open.sheet.sheetChanged = 1; });
    const size_t boxes = s.boxes().size();
    s.tabPage(1);
    EXPECT_EQ(s.boxes().size(), boxes);
    EXPECT_NE(currentPage(s), page) << "the page was left";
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
        open.run(s);
        for (int id : {3857, 3858, 3859})
            EXPECT_EQ(s.enabled(s.control(id)), jobType != 5) << id << " job type " << jobType;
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
        const LRESULT brush = s.ui([box] {
            HDC dc = GetDC(box);
            const LRESULT answer = SendMessageW(GetParent(box), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                reinterpret_cast<LPARAM>(box));
            ReleaseDC(box, dc);
            return answer;
        });
        EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW))) << id;
    }
    HWND summary = s.control(3854);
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
    for (const auto& [maximum, digits] : {std::pair{999, 3u}, std::pair{9, 1u}}) {
        Page1Sheet open(1, "page1copies" + std::to_string(maximum), {}, maximum);
        UiSession s;
        open.run(s);
        HWND copies = s.control(1011);
        s.ui([copies] { SendMessageW(copies, EM_SETSEL, 0, -1); });
        s.click(copies);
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
    monitor_fixture::setMonitorFlag(open.ui, true);
    UiSession s;
    open.run(s);
    HWND indicator = s.control(3856);
    EXPECT_FALSE(s.visible(indicator)) << "no BidiLink value";
    open.setMonitor(s, true, 1);
    s.advance(4999);
    EXPECT_FALSE(s.visible(indicator));
    s.advance(1);
    EXPECT_TRUE(s.visible(indicator));
    open.setMonitor(s, true, 0);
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
        monitor_fixture::setMonitorNumber(Page1Sheet::keyName(), u"BidiLink", 1);
        UiSession s;
        open.run(s);
        EXPECT_TRUE(timerPending(s));
        s.tabPage(1);
        EXPECT_FALSE(timerPending(s));
        s.tabPage(0);
        EXPECT_TRUE(timerPending(s)) << "activation starts it again";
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
    const size_t before = launches();
    s.click(s.control(1187));
    EXPECT_EQ(launches(), before + 1);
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
    s.clickAt(POINT{(r.left + r.right) / 2, upper ? r.top + 2 : r.bottom - 3});
}

}  // namespace

TEST(Page1EntryDialogTest, TheTimeShowsTwoDigitsAndItsSpinsWrapAtTheEnds)
{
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
    const bool upperSteps = s.text(s.control(3371)) == u"01";
    if (upperSteps)
        clickArrow(s, 3372, false);
    EXPECT_EQ(s.text(s.control(3371)), u"00");
    clickArrow(s, 3372, !upperSteps);
    EXPECT_EQ(s.text(s.control(3371)), u"23") << "the arrow that leaves 0 downwards wraps";
    EXPECT_EQ(open.current(451), 0) << "the dialog holds its own settings until OK";
    clickArrow(s, 3372, upperSteps);
    EXPECT_EQ(s.text(s.control(3371)), u"00") << "and from 23 upwards";
    s.png(page_fixture::outFolder() + "time-43.png", true);
    s.answer(1091);
    s.cancel();
}

namespace {

// The wizard's step item (0-3).
const std::string kWizardRecords = "  record 4 1887 { name \"Step\" control 4 default 1 options [971 972] }\n"
                                   "  record 14 971 { name \"min\" value value 3 0 }\n"
                                   "  record 14 972 { name \"max\" value value 3 3 }\n";

// The wizard page shown, its step item, and whether its wizard button of that id is on.
LONG wizardStep(UiSession& s)
{
    HWND wizard = s.active();
    return s.ui([wizard] {
        HWND page = PLT_SheetCurrentPage(wizard);
        BYTE* devmode = nullptr;
        BYTE* printerData = nullptr;
        LONG value = -1;
        return page != nullptr && ui_GetSettings(page, &devmode, &printerData) &&
                       ddm_ReadItemNumber(1887, devmode, printerData, &value)
                   ? value
                   : -1;
    });
}

bool wizardButtonOn(UiSession& s, int id)
{
    HWND button = s.ui([id] { return GetDlgItem(GetActiveWindow(), id); });
    return button != nullptr && s.visible(button) && s.enabled(button);
}

}  // namespace

TEST(Page1WizardTest, EachStepSetsItsButtonsAndProposesItsStepValue)
{
    Page1Sheet open(3, "page1wizard", {}, 999, kWizardRecords);
    UiSession s;
    open.run(s);
    HWND frame = s.active();
    s.click(s.control(6021));
    ASSERT_NE(s.active(), frame) << "the wizard is up";
    struct Step {
        const char* name;
        LONG value;
        bool back, next, finish;
    };
    const auto check = [&s](const Step& step) {
        EXPECT_EQ(wizardStep(s), step.value) << step.name;
        EXPECT_EQ(wizardButtonOn(s, PLT_SHEET_BACK), step.back) << step.name << " back";
        EXPECT_EQ(wizardButtonOn(s, PLT_SHEET_NEXT), step.next) << step.name << " next";
        EXPECT_EQ(wizardButtonOn(s, PLT_SHEET_FINISH), step.finish) << step.name << " finish";
    };
    check({"first", 1, false, true, false});
    s.png(page_fixture::outFolder() + "wizard-56.png", true);
    s.wizardNext();
    check({"second", 2, true, true, false});
    s.png(page_fixture::outFolder() + "wizard-57.png", true);
    s.wizardBack();
    check({"back to the first", 1, false, true, false});
    s.wizardNext();
    s.wizardNext();
    check({"third", 3, true, false, true});
    s.png(page_fixture::outFolder() + "wizard-58.png", true);
    s.wizardFinish();
    EXPECT_EQ(s.active(), frame) << "Finish closes the wizard";
    EXPECT_TRUE(open.sheet.wizardBrush == nullptr && open.sheet.wizardBoldFont == nullptr)
        << "the wizard's brush and font go with it";
    s.cancel();
}

TEST(Page1WizardTest, TheStepLabelSitsOnItsPictureAsTheBitmapSays)
{
    const RECT r = dlg_StepLabelRect(10, 20, 96, 24);
    EXPECT_EQ(r.left, 13);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 75);
    EXPECT_EQ(r.bottom - r.top, 24);
    const RECT narrow = dlg_StepLabelRect(0, 0, 10, 8);
    EXPECT_EQ(narrow.right - narrow.left, 0) << "a bitmap narrower than 21 pixels leaves no room";
}
