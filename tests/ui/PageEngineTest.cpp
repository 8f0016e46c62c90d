// The page engine on test pages, as a user drives them: a property page and a modal dialog are
// initialised (states, lists, the WM_INITDIALOG broadcast, the tool tips of their kind), clicks
// and scrolls reach the rows they concern, a change refreshes every row, a read-only sheet shows
// its controls disabled, and the warnings of an opening sheet come once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Memory.h"
#include "PageFixture.h"
#include "PropertySheet.h"
#include "User.h"
#include "DMA_Context.h"
#include "Registry.h"
#include "reg_PaperMargins.h"
#include "reg_UserRegistry.h"
#include "support/ui/UiSession.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_List.h"
#include "ui_PageData.h"
#include "ui_Services.h"
#include "ui_Slots.h"
#include "ui_UiContext.h"

using namespace page_fixture;

namespace {

const std::vector<LONG> kAllRows = {kUiNone, 101, 102, 104, 105, 110, 2};

std::vector<LONG> controlsOf(const std::vector<Call>& calls)
{
    std::vector<LONG> ids;
    for (const Call& c : calls)
        ids.push_back(c.control);
    return ids;
}

HWND currentPage(UiSession& s)
{
    HWND sheet = s.active();
    return s.ui([sheet] { return PLT_SheetCurrentPage(sheet); });
}

std::string pngPath(const std::string& name)
{
    return std::string(ZEPH_RESOURCE_FILE).substr(0, std::string(ZEPH_RESOURCE_FILE).rfind('/') + 1) + name;
}

}  // namespace

TEST(PageEngineTest, APropertyPageIsInitialisedAndItsControlsHearWhatConcernsThem)
{
    OpenSheet open;
    TestTemplates templates;
    UiSession s;
    INT_PTR result = -99;
    s.start([&] { result = runSheet(&open.sheet, open.ui, templates.module); });
    EXPECT_EQ(s.title(), u"Engine sheet");
    HWND page = currentPage(s);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(s.ui([&] { return GetWindowLongPtrW(page, DWLP_USER); }), reinterpret_cast<LONG_PTR>(open.ui));
    EXPECT_EQ(open.ui->owner, s.ui([&] { return GetParent(page); })) << "the sheet frame owns the pages";
    // Every row heard WM_INITDIALOG, then the activation.
    EXPECT_EQ(controlsOf(recorder().of(WM_INITDIALOG)), kAllRows);
    EXPECT_EQ(controlsOf(recorder().of(WM_NOTIFY)), kAllRows);
    EXPECT_EQ(recorder().of(WM_NOTIFY)[0].code, PSN_SETACTIVE);
    EXPECT_NE(open.sheet.toolTips[0], nullptr);
    EXPECT_EQ(open.sheet.toolTips[1], nullptr);
    EXPECT_EQ(open.ui->stateMaps[kUiControlStateMap]->count, kPageRowCount);
    EXPECT_EQ(open.ui->stateMaps[kUiItemStateMap]->count, 2) << "items 8 and 7";

    // A click goes to its own row; the page's own Cancel (id 2) is no control's business.
    recorder().calls.clear();
    s.click(s.control(101));
    s.ui([&] { return SendMessageW(page, WM_COMMAND, IDCANCEL, 0); });
    ASSERT_EQ(controlsOf(recorder().of(WM_COMMAND)), std::vector<LONG>{101});
    EXPECT_EQ(LOWORD(recorder().of(WM_COMMAND)[0].wParam), 101);
    // A scroll bar is found by its window.
    recorder().calls.clear();
    HWND scrollBar = s.control(110);
    const RECT bar = s.ui([scrollBar] {
        RECT r{};
        GetWindowRect(scrollBar, &r);
        return r;
    });
    s.clickAt(POINT{bar.left + 3, (bar.top + bar.bottom) / 2});  // its left arrow
    const std::vector<Call> scrolls = recorder().of(WM_HSCROLL);
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(controlsOf(scrolls), std::vector<LONG>(scrolls.size(), 110));
    EXPECT_EQ(reinterpret_cast<HWND>(scrolls[0].lParam), s.control(110));

    // A change reported by a row refreshes every row with the changed ids, and the page tells
    // its sheet that it changed: Apply is offered.
    EXPECT_FALSE(s.enabled(s.control(PLT_SHEET_APPLY)));
    recorder().calls.clear();
    recorder().changes[104] = {8, 7};
    s.click(s.control(104));
    EXPECT_EQ(controlsOf(recorder().of(kUiMsgRefresh)), kAllRows);
    ASSERT_EQ(recorder().refreshed.size(), kAllRows.size());
    EXPECT_EQ(recorder().refreshed[0], (std::vector<WORD>{8, 7}));
    EXPECT_TRUE(s.enabled(s.control(PLT_SHEET_APPLY)));

    // OK: the page lets go and applies; its states go until its next activation.
    recorder().calls.clear();
    s.ok();
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(recorder().of(WM_NOTIFY).size(), 2 * kAllRows.size()) << "kill-active and apply";
    EXPECT_EQ(open.ui->stateMaps[kUiControlStateMap]->count, 0);
    EXPECT_EQ(open.ui->stateMaps[kUiItemStateMap]->count, 0);
    EXPECT_EQ(open.sheet.pageData->optionLists->count, 0);
    EXPECT_EQ(open.sheet.pageData->directory.slots[kPage]->reinit, 1);
    EXPECT_EQ(open.sheet.activeTopPage, static_cast<DWORD>(kPage));
}

TEST(PageEngineTest, AChangeReportedDuringTheRefreshLeavesTheRefreshItsListAndIsClearedWithIt)
{
    OpenSheet open;
    TestTemplates templates;
    UiSession s;
    s.start([&] { runSheet(&open.sheet, open.ui, templates.module); });
    ASSERT_NE(currentPage(s), nullptr);
    // Row 102 follows the change up with one of its own while it hears the refresh (as a scale
    // follows its fit switch): the rows after it and the labels still read the refresh's list,
    // and the follow-up is cleared with it rather than refreshed again.
    recorder().calls.clear();
    recorder().changes[104] = {8, 7};
    recorder().refreshChanges[102] = {7};
    const long blocks = PLT_LiveGlobalBlocks();
    s.click(s.control(104));
    EXPECT_EQ(controlsOf(recorder().of(kUiMsgRefresh)), kAllRows);
    EXPECT_EQ(recorder().refreshed, std::vector<std::vector<WORD>>(kAllRows.size(), {8, 7}));
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks) << "both lists freed";
    recorder().calls.clear();
    s.click(s.control(101));
    EXPECT_TRUE(recorder().of(kUiMsgRefresh).empty()) << "nothing left pending";
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(PageEngineTest, AModalDialogActivatesItselfAndRoutesItsButtonTwo)
{
    OpenSheet open;
    TestTemplates templates;
    UiSession s;
    s.start([&] {
        DialogBoxParamW(templates.module, MAKEINTRESOURCEW(kDialogTemplate), nullptr,
                        testProcedure<kDialog, kUiProcDialog>, reinterpret_cast<LPARAM>(open.ui));
    });
    EXPECT_EQ(s.dialogId(), kDialogTemplate);
    EXPECT_EQ(controlsOf(recorder().of(WM_INITDIALOG)), (std::vector<LONG>{121, 2}));
    // No PSN_SETACTIVE comes to a modal dialog: it made its own.
    const std::vector<Call> activations = recorder().of(WM_NOTIFY);
    ASSERT_EQ(controlsOf(activations), (std::vector<LONG>{121, 2}));
    EXPECT_EQ(activations[0].code, PSN_SETACTIVE);
    EXPECT_EQ(open.sheet.toolTips[0], nullptr);
    EXPECT_NE(open.sheet.toolTips[1], nullptr) << "the dialogs' tool tips";
    EXPECT_EQ(open.ui->owner, nullptr) << "a dialog leaves the owner alone";
    recorder().calls.clear();
    s.click(s.control(2));
    EXPECT_EQ(controlsOf(recorder().of(WM_COMMAND)), std::vector<LONG>{2});
    recorder().calls.clear();
    s.click(s.control(1092));  // a shared row: found, no handler of its kind yet
    EXPECT_TRUE(recorder().of(WM_COMMAND).empty());
}

TEST(PageEngineTest, AReadOnlySheetShowsItsControlsDisabledAndHidesHiddenItems)
{
    struct Look {
        int id;
        bool enabled;
        bool visible;
    };
    struct Case {
        const char* name;
        DWORD mayChange;
        std::vector<Look> looks;
    };
    const Case cases[] = {
        {"writable", 1,
         {{101, true, true}, {102, true, true}, {103, true, true}, {104, true, true}, {105, true, true},
          {106, true, true}, {110, true, true}, {1090, true, true}, {2, true, true}}},
        // Flags 1 stays enabled, flags 4 is left alone, a hidden item's control goes, the
        // always-shown edit and every other row is shown disabled, and so is the label of a row
        // without flags.
        {"read-only", 0,
         {{101, true, true}, {102, false, true}, {103, false, true}, {104, true, true}, {105, false, false},
          {106, false, true}, {110, false, true}, {1090, false, true}, {2, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSheet open(true);
        open.sheet.mayChange = c.mayChange;
        TestTemplates templates;
        UiSession s;
        s.start([&] { runSheet(&open.sheet, open.ui, templates.module); });
        // The frame has a control 2 of its own: the page's controls are taken from the page.
        HWND page = currentPage(s);
        for (const Look& look : c.looks) {
            HWND control = s.ui([&] { return GetDlgItem(page, look.id); });
            EXPECT_EQ(s.enabled(control), look.enabled) << look.id;
            EXPECT_EQ(s.visible(control), look.visible) << look.id;
        }
        EXPECT_TRUE(s.png(pngPath(std::string("engine-page-") + c.name + ".png")));
        // The user ticks the box that stays theirs.
        recorder().calls.clear();
        s.click(s.control(101));
        EXPECT_EQ(controlsOf(recorder().of(WM_COMMAND)), std::vector<LONG>{101});
        s.cancel();
        EXPECT_TRUE(s.finished());
    }
}

TEST(PageEngineTest, TheOpeningWarningsComeOnceAndAPendingTitleItemNamesTheDialog)
{
    // Custom slot 0 (paper 262) is 10 x 20 mm; its stored margins of 6 mm each side do not fit.
    std::string model = paperModelNamed("engmargin", "  field 30 \"Software\\\\Zeph\\\\EngMargin\\\\\"\n"
                                                     "  field 33 \"Software\\\\Zeph\\\\Users\\\\EngMargin\\\\\"\n");
    OpenSheet open(false, "engmargin", model);
    TestTemplates templates;
    BYTE* devmode = open.ui->current.devmode;
    BYTE* printerData = open.ui->current.printerData;
    ASSERT_EQ(ddm_SetItemNumber(5889, devmode, printerData, 100), 0);
    ASSERT_EQ(ddm_SetItemNumber(5909, devmode, printerData, 200), 0);
    const char16_t* tiny = u"Tiny";
    ASSERT_EQ(ddm_SetValue(5929, devmode, printerData, DDM_TYPE_STRING, 10, &tiny), 0);
    PaperMarginList* list = reg_LoadPaperMarginArray(open.sheet.printer);
    ASSERT_NE(list, nullptr);
    const LONG wide[4] = {60, 10, 60, 10};
    ASSERT_EQ(reg_SetPaperMarginOriented(open.sheet.printer, 262, wide, list, 1), kMarginOk);
    ASSERT_EQ(reg_SavePaperMarginArray(open.sheet.printer, list), kMarginOk);
    reg_FreePaperMarginArray(list);
    open.sheet.warningsShown = 0;
    open.sheet.sheetMode = kSheetModeApplication;
    open.sheet.pendingTitleItem = 13;
    PLT_ClearMessageBoxLog();

    HWND first = CreateDialogParamW(templates.module, MAKEINTRESOURCEW(kDialogTemplate), nullptr,
                                    testProcedure<kDialog, kUiProcDialog>, reinterpret_cast<LPARAM>(open.ui));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(open.sheet.warningsShown, 1u);
    EXPECT_EQ(open.sheet.pendingTitleItem, 0);
    WCHAR title[64] = {};
    GetWindowTextW(first, title, 64);
    EXPECT_EQ(std::u16string(title), u"Source") << "the item's name";
    EXPECT_TRUE(PLT_MessageBoxLog().empty()) << "the texts wait for the dialog to be shown";
    PLT_PumpMessages();
    const std::vector<PltBoxRecord> boxes = PLT_MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Printing Preferences") << "string 265";
    EXPECT_EQ(boxes[0].style, MB_ICONWARNING);
    EXPECT_NE(boxes[0].text.find(u"Tiny"), std::u16string::npos);
    EXPECT_EQ(open.sheet.warningTexts, nullptr);

    // A second page of the same sheet opens quietly.
    HWND second = CreateDialogParamW(templates.module, MAKEINTRESOURCEW(kDialogTemplate), nullptr,
                                     testProcedure<kDialog, kUiProcDialog>, reinterpret_cast<LPARAM>(open.ui));
    ASSERT_NE(second, nullptr);
    PLT_PumpMessages();
    EXPECT_EQ(PLT_MessageBoxLog().size(), 1u);
    GetWindowTextW(second, title, 64);
    EXPECT_EQ(std::u16string(title), u"Engine dialog") << "the template's caption";
    DestroyWindow(second);
    DestroyWindow(first);
}

TEST(PageEngineTest, TheFirstPageAppliesThePrinterWideUserSettingsWhereTheSheetAsksForThem)
{
    struct Case {
        const char* what;
        SHORT mode;
        LONG item439;
        bool applied;
    };
    // A device sheet on the printer's own block (item 439 = 0) or the user's default settings in
    // a window that is no preferences window take them; an application's document sheet (the
    // title match answers 1) and a device sheet on per-user settings do not.
    const Case cases[] = {
        {"device sheet, item 439 = 0", kSheetModeDevice, 0, true},
        {"device sheet, item 439 = 1", kSheetModeDevice, 1, false},
        {"user's default settings", kSheetModeUserDefault, 0, true},
        {"an application's settings", kSheetModeApplication, 0, false},
    };
    const std::string model = paperModelNamed("enguser", "  field 30 \"Software\\\\Zeph\\\\EngUser\\\\\"\n"
                                                       "  field 33 \"Software\\\\Zeph\\\\Users\\\\EngUser\\\\\"\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenSheet open(false, "enguser", model);
        TestTemplates templates;
        UserSettingInfo wide{};
        wide.version = 4;
        wide.sectionMask = 7;
        wide.item141A = 77;
        ASSERT_EQ(reg_WriteUserSettingInfo(open.sheet.printer, open.sheet.context, &wide,
                                           kRegUserSettingPrinterWide | 7),
                  1);
        ASSERT_EQ(ddm_SetItemNumber(0x141A, nullptr, open.ui->current.printerData, 5), 0);
        ASSERT_EQ(ddm_SetItemNumber(439, open.ui->current.devmode, open.ui->current.printerData, c.item439), 0);
        open.sheet.sheetMode = c.mode;
        open.sheet.warningsShown = 0;
        HWND dialog = CreateDialogParamW(templates.module, MAKEINTRESOURCEW(kDialogTemplate), nullptr,
                                         testProcedure<kDialog, kUiProcDialog>, reinterpret_cast<LPARAM>(open.ui));
        ASSERT_NE(dialog, nullptr);
        LONG value = 0;
        ASSERT_TRUE(ddm_ReadItemNumber(0x141A, nullptr, open.ui->current.printerData, &value));
        EXPECT_EQ(value, c.applied ? 77 : 5);
        DestroyWindow(dialog);
        PLT_ClearRegistry();
    }
}
