// The sheets of the sample printers at the keyboard, as a Windows user works them: Esc closes every
// dialog as its Cancel does (the tours' Cancel presses played as Esc), Ctrl+Tab and the Ctrl page
// keys turn the pages, the clicked tab has the focus, and the sheet has the keyboard again after
// the help window the user clicked into is closed.
#include "HostFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "CommonControls.h"
#include "Dialog.h"
#include "DvqlDevice.h"
#include "HelpLog.h"
#include "Message.h"
#include "Path.h"
#include "PropertySheet.h"
#include "Registry.h"
#include "Window.h"
#include "ZP_Tour.h"
#include "support/FreshProcess.h"

namespace {

// The buttons the tours press to leave a dialog without keeping what it shows: the driver's
// Cancel, the forms' and the font table's own, and About's (which keeps nothing).
bool leavesADialog(const ZpStep& step)
{
    static const char* kCancels[] = {"1091", "1305", "1308", "1353"};
    if (step.verb != "answer")
        return false;
    for (const char* id : kCancels)
        if (step.args[0] == id)
            return true;
    return false;
}

// The tour with Esc in place of each of those presses, a stop before and after it.
std::vector<ZpStep> withEsc(const std::vector<ZpStep>& steps, int* replaced)
{
    std::vector<ZpStep> out;
    *replaced = 0;
    for (const ZpStep& step : steps) {
        if (!leavesADialog(step)) {
            out.push_back(step);
            continue;
        }
        const std::string n = std::to_string(++*replaced);
        out.push_back({"stop", {"esc-before-" + n}, step.line});
        out.push_back({"key", {"Esc"}, step.line});
        out.push_back({"stop", {"esc-after-" + n}, step.line});
    }
    return out;
}

std::string windowName(HWND w)
{
    return w != nullptr ? PLT_WideToUtf8(UI_WindowText(w)) : std::string("(none)");
}

class SheetKeyboardTest : public HostTest, public testing::WithParamInterface<const char*> {};

} // namespace

// The tours that cancel a dialog (class4fax's and devicequery's close theirs with OK).
TEST_P(SheetKeyboardTest, EveryDialogTheTourCancelsClosesOnEsc)
{
    const std::string model = GetParam();
    EXPECT_IN_FRESH_PROCESS([this, model] {
        Problems problems;
        problems.check(addTourPrinters(), "the device script reads");
        std::vector<ZpStep> steps;
        std::string error;
        problems.check(ZP_ReadTour(fileText(std::string(ZEPH_TOURS_DIR "/") + model + ".txt"), &steps, &error),
                       ("the tour reads: " + error).c_str());
        int replaced = 0;
        steps = withEsc(steps, &replaced);
        problems.check(replaced > 0, "the tour cancels a dialog");
        // At each Esc: the dialog that had the keyboard is gone, or something it brought up (the
        // box a cancelled job type answers with) has the keyboard over it until the next stop.
        HWND pending = nullptr;
        std::string pendingName;
        int closed = 0;
        const auto atStop = [&](const std::string& stop) {
            HWND active = GetActiveWindow();
            if (pending != nullptr) {
                if (!IsWindow(pending)) {
                    ++closed;
                    pending = nullptr;
                } else if (active == pending) {
                    problems.check(false, (stop + ": Esc left \"" + pendingName + "\" open").c_str());
                    pending = nullptr;
                }
            }
            if (stop.rfind("esc-before-", 0) == 0) {
                pending = active;
                pendingName = windowName(active);
            }
        };
        ZpTourResult r;
        // Without pictures the tour makes no folder; its DEVMODE files still go there.
        std::filesystem::create_directories(dir.path(model));
        session.start([&] { r = ZP_PlayTour(steps, dir.path(model), {false, false}, atStop); });
        problems.check(session.finished(), "the tour ends");
        problems.check(r.ok, ("the tour plays with Esc: " + r.error).c_str());
        problems.check(pending == nullptr, ("the last Esc closed \"" + pendingName + "\"").c_str());
        problems.equal(closed, replaced, "dialogs closed by Esc");
        std::cout << model << ": " << closed << " dialogs closed by Esc\n";
        return problems.text();
    });
}

INSTANTIATE_TEST_SUITE_P(SampleModels, SheetKeyboardTest,
                         testing::Values("class1", "class3", "class4", "variant2", "variant3", "colour2", "deviceoptions"));

// Esc is the dialog's Cancel: a paper chosen in Paper and Output is not kept, and the page's
// summary still names the paper it had.
TEST_F(HostTest, EscLeavesPaperAndOutputWithoutKeepingTheChoice)
{
    addSamplePrinter(u"Zeph Class 1", "class1");
    open(ZpSheet::Preferences, u"Zeph Class 1");
    const std::u16string summary = session.text(session.control(3854));
    session.click(session.control(3855));
    ASSERT_EQ(session.dialogId(), 3731) << session.tree();
    const std::vector<std::u16string> papers = session.items(1006);
    ASSERT_GE(papers.size(), 3u);
    const std::u16string before = session.text(session.control(1006));
    const std::u16string other = papers[0] != before ? papers[0] : papers[1];
    session.select(1006, other);
    ASSERT_EQ(session.text(session.control(1006)), other);
    session.key(VK_ESCAPE);
    ASSERT_NE(session.dialogId(), 3731) << "Esc closes the dialog";
    EXPECT_EQ(session.text(session.control(3854)), summary);
    session.click(session.control(3855));
    ASSERT_EQ(session.dialogId(), 3731);
    EXPECT_EQ(session.text(session.control(1006)), before) << "the paper chosen before Esc is not kept";
    session.key(VK_ESCAPE);
    session.cancel();
    ASSERT_TRUE(session.finished());
}

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp turn the pages of the printing preferences
// from a control inside a page; a click on a tab gives the tabs the keyboard, where the arrows go
// on and Tab goes into the page.
TEST_F(HostTest, CtrlTabAndTheCtrlPageKeysTurnThePreferencesPages)
{
    open(ZpSheet::Preferences);
    const auto current = [&] {
        return session.ui([] {
            return static_cast<int>(SendDlgItemMessageW(GetActiveWindow(), PLT_SHEET_TABS, TCM_GETCURSEL, 0, 0));
        });
    };
    const int pages = session.ui(
        [] { return static_cast<int>(SendDlgItemMessageW(GetActiveWindow(), PLT_SHEET_TABS, TCM_GETITEMCOUNT, 0, 0)); });
    ASSERT_GE(pages, 3);
    const auto inPage = [&] {
        return session.ui([] {
            HWND page = PLT_SheetCurrentPage(GetActiveWindow());
            return GetFocus() != nullptr && IsChild(page, GetFocus()) != 0;
        });
    };
    // The driver's pages leave the focus to the sheet, which gives it to the tabs at opening.
    HWND tabs = session.ui([] { return GetDlgItem(GetActiveWindow(), PLT_SHEET_TABS); });
    EXPECT_EQ(session.focus(), tabs);
    session.tab();
    ASSERT_TRUE(inPage()) << session.tree();
    session.ctrl(VK_TAB);
    EXPECT_EQ(current(), 1);
    EXPECT_TRUE(inPage()) << "the focus goes on into the next page";
    session.ctrl(VK_NEXT);
    EXPECT_EQ(current(), 2);
    session.ctrl(VK_TAB, true);
    EXPECT_EQ(current(), 1);
    session.ctrl(VK_PRIOR);
    EXPECT_EQ(current(), 0);
    session.ctrl(VK_PRIOR);
    EXPECT_EQ(current(), pages - 1) << "round the first page to the last";
    session.ctrl(VK_TAB);
    EXPECT_EQ(current(), 0) << "round the last page to the first";
    session.tabPage(2);
    EXPECT_EQ(session.focus(), tabs);
    session.key(VK_LEFT);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(session.focus(), tabs);
    session.tab();
    EXPECT_TRUE(inPage()) << "Tab goes from the tabs into the page";
    session.cancel();
    ASSERT_TRUE(session.finished());
}

// The help window the user clicked into and closed gives the keyboard back to the sheet: its
// keys turn the pages again.
TEST_F(HostTest, AfterTheHelpWindowClosesTheSheetHasTheKeyboard)
{
    addHelpPrinter(u"Zeph Help", dir.path("help"));
    open(ZpSheet::Preferences, u"Zeph Help");
    const HWND sheet = session.active();
    const struct {
        const char* how;
        std::function<void()> close;
    } ways[] = {{"its Close button", [&] { session.click(session.control(IDOK)); }},
                {"Esc", [&] { session.key(VK_ESCAPE); }}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        session.click(session.control(IDHELP));
        const HWND shown = session.ui([] { return PLT_HelpWindow(); });
        ASSERT_NE(shown, nullptr) << session.tree();
        EXPECT_EQ(session.active(), sheet) << "the sheet keeps the keyboard when help opens";
        // Into its list, where the sheet does not cover it.
        session.clickAt(session.ui([&] {
            RECT r{};
            GetWindowRect(GetDlgItem(shown, PLT_HELP_LIST), &r);
            return POINT{r.right - 12, (r.top + r.bottom) / 2};
        }));
        ASSERT_EQ(session.active(), shown);
        way.close();
        EXPECT_FALSE(session.ui([&] { return IsWindow(shown) != 0; })) << session.tree();
        EXPECT_EQ(session.active(), sheet);
        const int before = session.ui(
            [] { return static_cast<int>(SendDlgItemMessageW(GetActiveWindow(), PLT_SHEET_TABS, TCM_GETCURSEL, 0, 0)); });
        session.ctrl(VK_TAB);
        EXPECT_NE(session.ui([] {
                      return static_cast<int>(SendDlgItemMessageW(GetActiveWindow(), PLT_SHEET_TABS, TCM_GETCURSEL, 0, 0));
                  }),
                  before)
            << "Ctrl+Tab reaches the sheet";
    }
    session.cancel();
    ASSERT_TRUE(session.finished());
}
