/*
 * Drives modal windows through UiSession the way a user would and checks what the windows then
 * saw. start() hands over a function that opens a window and runs its modal loop; the test goes on
 * while that loop waits, sends clicks, keys or time, and reads the window state back through ui().
 * dialogProc leaves its findings in globals or in the shared log. begin() has to run first, since
 * it registers the window class and empties that log.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UiTestWindows.h"
#include "support/ui/UiSession.h"

using namespace uitest;

namespace {

// The failures a step reports, taken instead of failing this test.
std::vector<std::string> failuresOf(const std::function<void()>& step)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        step();
    }
    // The interception ended with the block above, so a failure reported from here on counts
    // against the running test again.
    std::vector<std::string> texts;
    for (int i = 0; i < results.size(); ++i)
        texts.emplace_back(results.GetTestPartResult(i).message());
    return texts;
}

// A dialog of the code under test: OK (1) ends it when clicked, "hidden" (2) is invisible,
// "off" (3) is disabled, "glass" (4) is an invisible window over "under" (5).
int answer;
HELPINFO lastHelp;
POINT lastMenuPoint;
HWND lastMenuWindow;

LRESULT dialogProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Destroying the parent takes this button with it and ends the modal loop, so the procedure
    // returns at once and does not pass the dead handle on.
    if (m == WM_LBUTTONUP && GetDlgCtrlID(w) == 1) {
        answer = 1;
        DestroyWindow(GetParent(w));
        return 0;
    }
    // Only the window without a parent records, so a value stored here shows that the request
    // climbed from the child to the dialog. The structure is copied because the pointer belongs to
    // the message.
    if (m == WM_HELP && GetParent(w) == nullptr)
        lastHelp = *reinterpret_cast<const HELPINFO*>(lp);
    if (m == WM_CONTEXTMENU && GetParent(w) == nullptr) {
        lastMenuWindow = reinterpret_cast<HWND>(wp);
        lastMenuPoint = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    }
    // Logged whatever watched() holds: begin({}) watches nothing, so each firing adds exactly one
    // entry.
    if (m == WM_TIMER)
        log().push_back("timer");
    return recordingProc(w, m, wp, lp);
}

void runDialog()
{
    HWND dlg = topWindow(u"dialog", {100, 100, 300, 250});
    HWND ok = child(dlg, u"OK", 1, {10, 10, 80, 30});
    child(dlg, u"hidden", 2, {10, 40, 80, 60}, 0);
    child(dlg, u"off", 3, {10, 70, 80, 90}, WS_VISIBLE | WS_DISABLED);
    // Created before "under" at the same place, so it lies on top; style 0 leaves out WS_VISIBLE.
    child(dlg, u"glass", 4, {100, 10, 180, 60}, 0);
    child(dlg, u"under", 5, {100, 10, 180, 60});
    // Starts at the dialog, steps down to its first child and then along the siblings, so all six
    // windows get dialogProc.
    for (HWND c = dlg; c != nullptr; c = c == dlg ? GetWindow(dlg, GW_CHILD) : GetWindow(c, GW_HWNDNEXT))
        SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dialogProc));
    // The focus is set before the loop starts; the F1 test relies on OK holding it.
    SetFocus(ok);
    PLT_RunModalLoop(dlg);
}

struct UiSessionTest : ::testing::Test {
    void SetUp() override
    {
        // These globals outlive a test, so a value left by an earlier one could pass for this
        // one's result.
        answer = 0;
        lastHelp = {};
        lastMenuWindow = nullptr;
    }
};

TEST_F(UiSessionTest, AModalLoopIsScriptedLinearly)
{
    UiSession s;
    s.ui([] { begin({}); });
    s.start(runDialog);
    EXPECT_FALSE(s.finished()) << "the dialog waits for the user";
    const HWND ok = s.control(1);
    EXPECT_EQ(s.text(ok), u"OK");
    EXPECT_EQ(s.focus(), ok);
    EXPECT_TRUE(s.visible(ok));
    EXPECT_FALSE(s.enabled(s.control(3)));
    s.click(ok);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(answer, 1);
    EXPECT_FALSE(s.ui([ok] { return IsWindow(ok) != 0; }));
}

TEST_F(UiSessionTest, ClickingAHiddenOrDisabledControlFailsTheTest)
{
    UiSession s;
    s.ui([] { begin({WM_LBUTTONDOWN}); });
    s.start(runDialog);
    const HWND hidden = s.control(2), off = s.control(3);
    const auto hiddenFailures = failuresOf([&] { s.click(hidden); });
    ASSERT_EQ(hiddenFailures.size(), 1u);
    EXPECT_NE(hiddenFailures[0].find("click on hidden control #2"), std::string::npos);
    const auto offFailures = failuresOf([&] { s.click(off); });
    ASSERT_EQ(offFailures.size(), 1u);
    EXPECT_NE(offFailures[0].find("click on disabled control #3"), std::string::npos);
    EXPECT_TRUE(s.ui([] { return log(); }).empty()) << "neither control saw a button";
    EXPECT_FALSE(s.finished());
}

TEST_F(UiSessionTest, TheWindowUnderAPointSkipsInvisibleChildrenAndARightClickAsksForTheMenu)
{
    UiSession s;
    s.ui([] { begin({WM_SETCURSOR, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU, WM_LBUTTONDOWN}); });
    s.start(runDialog);
    // Over "glass" (invisible, on top) lies "under": the click goes to "under".
    s.ui([] { log().clear(); });
    // The click is expected at the centre of "under", so its screen rectangle is read for
    // comparison with the point the menu request carries.
    RECT r = s.ui([&] {
        RECT rect;
        GetWindowRect(GetDlgItem(GetActiveWindow(), 5), &rect);
        return rect;
    });
    s.rightClick(s.control(5));
    // The default handling passes WM_SETCURSOR and WM_CONTEXTMENU on to the parent, so these show
    // up twice; the button messages stay with the child.
    EXPECT_EQ(s.ui([] { return log(); }),
              (std::vector<std::string>{"under:SETCURSOR", "dialog:SETCURSOR", "under:RBUTTONDOWN", "under:RBUTTONUP",
                                        "under:CONTEXTMENU", "dialog:CONTEXTMENU"}));
    EXPECT_EQ(lastMenuWindow, s.control(5));
    EXPECT_EQ(lastMenuPoint.x, (r.left + r.right) / 2);
    EXPECT_EQ(lastMenuPoint.y, (r.top + r.bottom) / 2);
    // Neither procedure sets a cursor, so the hand comes from the window class by way of the
    // default handling.
    EXPECT_EQ(s.ui([] { return GetCursor(); }), s.ui([] { return LoadCursorW(nullptr, IDC_HAND); }));
}

TEST_F(UiSessionTest, F1AsksForHelpNamingTheFocusControl)
{
    UiSession s;
    s.ui([] { begin({}); });
    s.start(runDialog);
    s.key(VK_F1);
    EXPECT_EQ(lastHelp.cbSize, sizeof(HELPINFO));
    EXPECT_EQ(lastHelp.iContextType, HELPINFO_WINDOW);
    EXPECT_EQ(lastHelp.iCtrlId, 1);
    EXPECT_EQ(lastHelp.hItemHandle, s.control(1));
}

TEST_F(UiSessionTest, AFiveSecondTimerFiresAtFiveSecondsNotBefore)
{
    UiSession s;
    s.ui([] { begin({}); });
    s.start([] {
        HWND w = topWindow(u"timed", {0, 0, 100, 100});
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dialogProc));
        SetTimer(w, 1, 5000, nullptr);
        PLT_RunModalLoop(w);
    });
    s.advance(4999);
    EXPECT_TRUE(s.ui([] { return log(); }).empty());
    s.advance(1);
    EXPECT_EQ(s.ui([] { return log().size(); }), 1u);
    // Ten seconds more: it fires at each due time on the way.
    s.advance(10000);
    // The clock stands at 15000: the firing at 5000 plus those at 10000 and 15000 make three.
    EXPECT_EQ(s.ui([] { return log().size(); }), 3u);
}

LRESULT selfPosting(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER + 5) {
        // Each message handled posts the next, so the queue is never empty and the loop never gets
        // to wait.
        PostMessageW(w, WM_USER + 5, 0, 0);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

TEST_F(UiSessionTest, ALoopThatNeverIdlesFailsWithItsLastMessages)
{
    UiSession s;
    s.ui([] { begin({}); });
    const auto failures = failuresOf([&] {
        s.start([] {
            HWND w = topWindow(u"spinner", {0, 0, 50, 50});
            SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(selfPosting));
            PostMessageW(w, WM_USER + 5, 0, 0);
            PLT_RunModalLoop(w);
        });
    });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("never idles"), std::string::npos);
    size_t lines = 0;
    // 0x0405 is WM_USER (0x0400) + 5, the message selfPosting keeps sending itself.
    for (size_t at = failures[0].find("post UiTestWindow #0 0x0405"); at != std::string::npos;
         at = failures[0].find("post UiTestWindow #0 0x0405", at + 1))
        ++lines;
    // The spinning has pushed every older entry out of the trace, so its full length shows this
    // one message.
    EXPECT_EQ(lines, static_cast<size_t>(PLT_TRACE_LENGTH));
    EXPECT_TRUE(s.finished()) << "the session closed the spinning window, which ended its loop";
}

TEST_F(UiSessionTest, TeardownClosesTheModalWindowsLeftOpen)
{
    const int32_t before = PLT_LiveWindows();
    {
        UiSession s;
        s.ui([] { begin({}); });
        s.start(runDialog);
        // The dialog and its five children.
        EXPECT_EQ(PLT_LiveWindows(), before + 6);
    }
    // The session was destroyed at the brace above, so the count is taken after its teardown.
    EXPECT_EQ(PLT_LiveWindows(), before);
}

} // namespace
