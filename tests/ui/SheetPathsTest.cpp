// A sheet of three pages as a user drives it through the common property-sheet UI: a page whose
// control refuses to let go keeps the focus and its unit, OK applies the sheet once (the absent
// optional module switched off, the user paper's fields set) and reports OK once, a module that
// opens is offered the settings in its order and its answer decides, an enforced setting stays
// through a change that forced it, Apply followed by Cancel reports OK and goes back to the applied settings, Cancel alone
// goes back to the opening ones, an applied page rebuilds its states when it is shown again, and
// a page that answers the page-id query with -4 hears nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ChangeFixture.h"
#include "Memory.h"
#include "ui_List.h"
#include "ui_OutputModule.h"
#include "ui_PagePaths.h"
#include "support/ui/UiSession.h"

using namespace change_fixture;

namespace {

HWND currentPage(UiSession& s)
{
    HWND sheet = s.active();
    return s.ui([sheet] { return PLT_SheetCurrentPage(sheet); });
}

HWND onPage(UiSession& s, int id)
{
    HWND page = currentPage(s);
    return s.ui([page, id] { return GetDlgItem(page, id); });
}

LONG states(const ChangeSheet& open)
{
    return open.ui->stateMaps[kUiControlStateMap]->count;
}

bool heard(LONG control, int code)
{
    const auto& n = script().notices;
    return std::find(n.begin(), n.end(), std::make_pair(control, code)) != n.end();
}

}  // namespace

TEST(SheetPathsTest, OkOnThreePagesAppliesTheSheetOnceAndFixesTheUserPaper)
{
    TestTemplates templates;
    ChangeSheet open("pathok");
    open.setCurrent(8, 256);
    open.setCurrent(1863, 1500);
    open.setCurrent(1864, 2500);
    open.setCurrent(6, open.current(6) & ~0xCL);
    open.setCurrent(1339, 1);  // offered to the optional module, which this system does not have
    UiSession s;
    LONG answer = -99;
    s.start([&] { answer = runChangeSheet(open, templates.module); });
    s.tabPage(1);
    s.tabPage(2);
    s.ok();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(answer, CPSUI_OK);
    EXPECT_EQ(host().results, std::vector<LRESULT>{CPSUI_OK}) << "three pages applied, the sheet reported once";
    EXPECT_EQ(open.sheet.resultOk, 1u);
    EXPECT_EQ(open.current(6) & 0xC, 0xC) << "the user paper's width and length fields are set";
    EXPECT_EQ(open.current(1339), 0) << "a module that did not take the settings is switched off";
    EXPECT_EQ(open.ui->snapshot, nullptr) << "OK takes no snapshot";
    for (LONG page : {kFirst, kSecond, kThird})
        EXPECT_EQ(open.sheet.pageData->directory.slots[page]->reinit, 1) << page;
}

TEST(SheetPathsTest, ApplyThenCancelReportsOkAndGoesBackToTheAppliedSettings)
{
    TestTemplates templates;
    ChangeSheet open("pathapply");
    UiSession s;
    LONG answer = -99;
    s.start([&] { answer = runChangeSheet(open, templates.module); });
    HWND first = currentPage(s);
    auto sourceState = [&] { return s.ui([&] { return ui_GetControlState(first, &kRows[1]); }); };
    script().proposals[105] = 2;
    s.click(onPage(s, 105));
    ASSERT_EQ(open.current(7), 2);
    EXPECT_TRUE(s.enabled(s.control(PLT_SHEET_APPLY))) << "the change offered Apply";
    const int held = states(open);
    s.apply();
    EXPECT_EQ(host().results, std::vector<LRESULT>{CPSUI_OK});
    ASSERT_NE(open.ui->snapshot, nullptr);
    // The page the user stays on released its states at the apply and, active again, was
    // initialised anew: its mark is taken and its states are back.
    EXPECT_EQ(open.sheet.pageData->directory.slots[kFirst]->reinit, 0);
    EXPECT_EQ(states(open), held);
    EXPECT_NE(sourceState(), nullptr);

    // Shown again, the page rebuilds its states, and the user changes the orientation back.
    s.tabPage(1);
    s.tabPage(0);
    EXPECT_EQ(open.sheet.pageData->directory.slots[kFirst]->reinit, 0);
    EXPECT_NE(sourceState(), nullptr);
    script().proposals[105] = 1;
    s.click(onPage(s, 105));
    ASSERT_EQ(open.current(7), 1);
    s.cancel();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(open.current(7), 2) << "the snapshot of the Apply, not the opening settings";
    EXPECT_EQ(host().results, (std::vector<LRESULT>{CPSUI_OK, CPSUI_OK}));
    EXPECT_EQ(answer, CPSUI_OK);
}

// A change the user accepts may force other settings; one the configuration enforces is put back
// at once and stays so through OK.
TEST(SheetPathsTest, AnEnforcedSettingForcedByAnAcceptedChangeIsPutBack)
{
    TestTemplates templates;
    ChangeSheet open("pathenforced");
    const Special1Item enforced{16, 0, kCfgFlagEnforced};  // the configuration's 0 is one-sided
    cfg_FreeSpecial1(open.printer->context->special1);
    open.printer->context->special1 = cfg_BuildSpecial1Settings(&enforced, 1, nullptr, 0);
    UiSession s;
    LONG answer = -99;
    s.start([&] { answer = runChangeSheet(open, templates.module); });
    // The manual feed while portrait asks whether to change five settings, two-sided among them.
    script().proposals[102] = 4;
    s.click(onPage(s, 102));
    EXPECT_EQ(s.dialogId(), 0) << "the rule's question";
    s.ok();
    const std::vector<int>& results = script().results;
    EXPECT_EQ(std::count(results.begin(), results.end(), kUiChangeWritten), 1) << testing::PrintToString(results);
    EXPECT_EQ(open.current(13), 4) << "the manual feed is taken";
    EXPECT_EQ(open.current(17), 3) << "a forced setting the configuration leaves free";
    EXPECT_EQ(open.current(16), 1) << "two-sided stays as the configuration enforces it";
    s.key(VK_ESCAPE);  // the combo box's list the click opened
    s.ok();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(answer, CPSUI_OK);
    EXPECT_EQ(open.current(16), 1);
    EXPECT_EQ(open.current(13), 4);
}

TEST(SheetPathsTest, CancelAloneGoesBackToTheOpeningSettings)
{
    TestTemplates templates;
    ChangeSheet open("pathcancel");
    UiSession s;
    LONG answer = -99;
    s.start([&] { answer = runChangeSheet(open, templates.module); });
    script().proposals[105] = 2;
    s.click(onPage(s, 105));
    ASSERT_EQ(open.current(7), 2);
    s.cancel();
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(open.current(7), 1);
    EXPECT_EQ(host().results, std::vector<LRESULT>{CPSUI_CANCEL});
    EXPECT_EQ(answer, CPSUI_CANCEL);
    EXPECT_EQ(states(open), 0);
    EXPECT_TRUE(heard(105, PSN_RESET));
}

TEST(SheetPathsTest, APageWhoseControlRefusesKeepsTheFocusAndItsUnit)
{
    TestTemplates templates;
    ChangeSheet open("pathkeep");
    UiSession s;
    s.start([&] { runChangeSheet(open, templates.module); });
    HWND first = currentPage(s);
    s.ui([&] { open.sheet.unit = kSheetUnitUs; });
    script().killActive[105] = 1;
    script().notices.clear();
    s.tabPage(1);
    EXPECT_EQ(currentPage(s), first) << "the page stays";
    EXPECT_EQ(open.sheet.unit, kSheetUnitUs) << "the activation after a refusal keeps the unit";
    EXPECT_TRUE(heard(105, PSN_KILLACTIVE));
    EXPECT_TRUE(heard(105, PSN_SETACTIVE)) << "activated again";
    script().killActive.clear();
    s.tabPage(1);
    EXPECT_NE(currentPage(s), first);
    EXPECT_EQ(open.sheet.unit, kSheetUnitMetric) << "a new page shows the measurement system";
    EXPECT_EQ(open.sheet.activeTopPage, static_cast<DWORD>(kSecond));
    s.cancel();
    EXPECT_TRUE(s.finished());
}

TEST(SheetPathsTest, APageOfIdMinusFourHearsNoNotification)
{
    TestTemplates templates;
    ChangeSheet open("pathnone");
    OpenPage page(open, templates.module);
    ASSERT_TRUE(page.ok);
    page.context.pageId = kUiNoPage;
    script().notices.clear();
    PSHNOTIFY notice{{page.window, 0, static_cast<UINT>(PSN_SETACTIVE)}, 0};
    const LPARAM lParam = reinterpret_cast<LPARAM>(&notice);
    EXPECT_EQ(ui_ActivatePage(&page.context, page.window, WM_NOTIFY, 0, lParam, kRows, kRowCount, kUiProcPage, 0), 0);
    notice.hdr.code = static_cast<UINT>(PSN_KILLACTIVE);
    EXPECT_EQ(ui_KillActivePage(&page.context, page.window, WM_NOTIFY, 0, lParam, kRows, kRowCount, kUiProcPage), 0);
    notice.hdr.code = static_cast<UINT>(PSN_APPLY);
    notice.lParam = 1;
    EXPECT_EQ(ui_ApplyPage(&page.context, page.window, WM_NOTIFY, 0, lParam, kRows, kRowCount, kUiProcPage), 0);
    EXPECT_EQ(open.sheet.applyDone, 1u) << "the sheet-wide part still ran";
    notice.hdr.code = static_cast<UINT>(PSN_RESET);
    EXPECT_EQ(ui_ResetPage(&page.context, page.window, WM_NOTIFY, 0, lParam, kRows, kRowCount, kUiProcPage), 0);
    EXPECT_TRUE(script().notices.empty());
    EXPECT_GT(states(open), 0) << "nothing released";
    EXPECT_EQ(open.sheet.activeTopPage, 0u) << "no activation";
}

namespace {

// A module that opens: each call recorded with what it was given, each answer scripted.
struct ModuleScript {
    int open = 1, submit = 1, complete = 1;
    std::vector<std::string> calls;
    std::u16string printer;
    BYTE* devmode = nullptr;
    BYTE* printerData = nullptr;
    HWND window = nullptr;
    std::vector<BYTE> extension;  // the block complete was given, its first 16 bytes
    bool sameModule = true, sameSubmission = true;
};
ModuleScript g_module;
OptmHandle g_moduleHandle{}, g_submissionHandle{};

constexpr OutputModuleOps kRecordingModule{
    [](LPCWSTR printer, DWORD, OptmHandle** module) {
        g_module.calls.push_back("open");
        g_module.printer = printer;
        *module = &g_moduleHandle;
        return g_module.open;
    },
    [](OptmHandle* module, BYTE* devmode, BYTE* printerData, OptmHandle** submission) {
        g_module.calls.push_back("submit");
        g_module.sameModule &= module == &g_moduleHandle;
        g_module.devmode = devmode;
        g_module.printerData = printerData;
        *submission = &g_submissionHandle;
        return g_module.submit;
    },
    [](HWND window, OptmHandle* module, OptmHandle* submission, BYTE* extension) {
        g_module.calls.push_back("complete");
        g_module.sameModule &= module == &g_moduleHandle;
        g_module.sameSubmission &= submission == &g_submissionHandle;
        g_module.window = window;
        if (extension != nullptr)
            g_module.extension.assign(extension, extension + 16);
        return g_module.complete;
    },
    [](OptmHandle* submission) {
        g_module.calls.push_back("free");
        g_module.sameSubmission &= submission == &g_submissionHandle;
        return 1;
    },
    [](OptmHandle* module) {
        g_module.calls.push_back("close");
        g_module.sameModule &= module == &g_moduleHandle;
        return 1;
    },
};

// An extension block of n bytes of the value.
BYTE* extensionOf(DWORD n, BYTE value)
{
    auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, n));
    std::memset(block, value, n);
    return block;
}

}  // namespace

// OK with item 1339 set offers the settings to the module in its order: open, submit, complete,
// free, close, stopping where a step fails. Its answer 1 keeps the module and the settings, 4
// refuses the apply, any other drops item 1339 and takes the opening extension block back.
TEST(SheetPathsTest, TheOptionalModuleIsOfferedTheSettingsInItsOrderAndItsAnswerDecides)
{
    const std::vector<std::string> all = {"open", "submit", "complete", "free", "close"};
    struct Case {
        const char* what;
        int open, submit, complete;
        std::vector<std::string> calls;
        bool refused;
        LONG module;     // item 1339 afterwards
        BYTE extension;  // the current extension block's bytes afterwards
    } cases[] = {
        {"the module takes the settings", 1, 1, 1, all, false, 1, 0xC3},
        {"the module refuses the apply", 1, 1, 4, all, true, 1, 0xC3},
        {"the module fails to complete", 1, 1, 0, all, false, 0, 0x5A},
        {"the submission fails", 1, -5, 1, {"open", "submit", "close"}, false, 0, 0x5A},
        {"the module does not open", -100, 1, 1, {"open"}, false, 0, 0x5A},
    };
    const OutputModuleOps* shipped = ui_SetOutputModule(&kRecordingModule);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_module = ModuleScript{};
        g_module.open = c.open;
        g_module.submit = c.submit;
        g_module.complete = c.complete;
        TestTemplates templates;
        ChangeSheet open("pathmodule");
        open.setCurrent(1339, 1);
        // The opening block differs from the one the pages edit.
        GlobalFree(open.ui->saved.ext);
        open.ui->saved.ext = extensionOf(24, 0x5A);
        open.ui->saved.extSize = 24;
        GlobalFree(open.ui->current.ext);
        open.ui->current.ext = extensionOf(16, 0xC3);
        open.ui->current.extSize = 16;
        UiSession s;
        LONG answer = -99;
        s.start([&] { answer = runChangeSheet(open, templates.module); });
        s.ok();
        EXPECT_EQ(g_module.calls, c.calls);
        EXPECT_EQ(g_module.printer, u"Engine printer");
        EXPECT_TRUE(g_module.sameModule) << "every call after the open names the module it opened";
        EXPECT_TRUE(g_module.sameSubmission) << "complete and free name the submission made";
        if (c.submit == 1 && c.open == 1) {
            EXPECT_EQ(g_module.devmode, open.ui->current.devmode) << "the settings the pages edit";
            EXPECT_EQ(g_module.printerData, open.ui->current.printerData);
            EXPECT_NE(g_module.window, nullptr);
        }
        if (c.submit == 1 && c.open == 1) {
            EXPECT_EQ(g_module.extension, std::vector<BYTE>(16, 0xC3)) << "the extension block the pages edit";
        } else {
            EXPECT_TRUE(g_module.extension.empty()) << "no complete";
        }
        if (c.refused) {
            ASSERT_FALSE(s.finished()) << "a refused apply keeps the sheet";
            EXPECT_TRUE(host().results.empty()) << "nothing reported to the host";
            EXPECT_EQ(open.current(1339), c.module);
            s.cancel();
        }
        ASSERT_TRUE(s.finished());
        if (!c.refused) {
            EXPECT_EQ(answer, CPSUI_OK);
            EXPECT_EQ(open.current(1339), c.module);
            const DWORD size = c.extension == 0xC3 ? 16 : 24;
            ASSERT_EQ(open.ui->current.extSize, size);
            ASSERT_NE(open.ui->current.ext, nullptr);
            EXPECT_EQ(std::vector<BYTE>(open.ui->current.ext, open.ui->current.ext + size),
                      std::vector<BYTE>(size, c.extension));
        }
    }
    ui_SetOutputModule(shipped);
}
