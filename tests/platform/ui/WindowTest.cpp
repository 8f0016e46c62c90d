/*
 * Checks the window services from a single thread: how long handles live, subclassing, the order
 * of destruction, relations and placement, hit testing, mirrored layout, focus and activation, and
 * calls from a foreign thread. A test calls begin() first, since that registers the class the
 * helpers create windows from, then swaps in procedures that write to the shared log or to static
 * variables. Those variables outlive a test, so each is set again before it is used. The fixture
 * closes what is left and demands a count of zero, so a leaked window fails the test that made it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Controls.h"
#include "LastError.h"
#include "User.h"
#include "platform/ui/UiTestWindows.h"

using namespace uitest;

namespace {

struct WindowTest : ::testing::Test {
    void TearDown() override
    {
        closeAll();
        EXPECT_EQ(PLT_LiveWindows(), 0);
    }
};

TEST_F(WindowTest, CallsOnLiveDestroyedAndStaleHandles)
{
    begin({});
    struct Call {
        const char* name;
        std::function<bool(HWND)> run;  // true: the call did its work
    };
    // Every entry must succeed on a fresh, visible window whose text is "live": the first expects
    // the text length 4, and ShowWindow answers nonzero only because the window was visible before
    // the call.
    const std::vector<Call> calls = {
        {"SendMessageW", [](HWND w) { return SendMessageW(w, WM_GETTEXTLENGTH, 0, 0) == 4; }},
        {"PostMessageW", [](HWND w) { return PostMessageW(w, WM_USER, 0, 0) != 0; }},
        {"SetWindowTextW", [](HWND w) { return SetWindowTextW(w, u"live") != 0; }},
        {"GetWindowLongPtrW", [](HWND w) { return GetWindowLongPtrW(w, GWL_STYLE) != 0; }},
        {"SetPropW", [](HWND w) { return SetPropW(w, u"VRN_BITMAPTBL", w) != 0; }},
        {"ShowWindow", [](HWND w) { return ShowWindow(w, SW_HIDE) != 0; }},
        {"GetClientRect", [](HWND w) { RECT r; return GetClientRect(w, &r) != 0; }},
        {"InvalidateRect", [](HWND w) { return InvalidateRect(w, nullptr, TRUE) != 0; }},
        {"SetTimer", [](HWND w) { return SetTimer(w, 7, 100, nullptr) != 0; }},
        {"DestroyWindow", [](HWND w) { return DestroyWindow(w) != 0; }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        HWND live = topWindow(u"live", {0, 0, 100, 80});
        ASSERT_TRUE(IsWindow(live));
        EXPECT_TRUE(call.run(live));
        // The DestroyWindow entry has already removed the window; after the other calls it is
        // still there.
        if (IsWindow(live))
            DestroyWindow(live);
        // Destroyed: the same handle is refused.
        SetLastError(0);
        EXPECT_FALSE(IsWindow(live));
        EXPECT_FALSE(call.run(live));
        // The error was set to 0 after the destruction, so this code cannot be left over from an
        // earlier pass of the loop.
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        // Stale: its slot now holds another window, which the old handle never reaches.
        HWND next = topWindow(u"next", {0, 0, 100, 80});
        EXPECT_NE(next, live);
        EXPECT_FALSE(call.run(live));
        WCHAR text[8];
        // The length of "next" shows that the new window is still there, even after DestroyWindow
        // was run on the stale handle.
        EXPECT_EQ(GetWindowTextW(next, text, 8), 4);
        DestroyWindow(next);
    }
}

// Three procedures subclass a window in turn, each passing on to the one it replaced.
struct Chain {
    // A window procedure has no object to keep state in, so each instance of proc finds its
    // predecessor in slot N. The slots are shared, so the chain serves one window at a time.
    static inline WNDPROC previous[3] = {};
    template <int N>
    static LRESULT proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        if (m == WM_USER + 1)
            log().push_back("sub" + std::to_string(N));
        const LRESULT r = CallWindowProcW(previous[N], w, m, wp, lp);
        // Each procedure appends its digit on the way back: base answers 9, proc<0> makes it 90,
        // proc<1> 901 and proc<2> 9012. The number therefore proves the order of return, as the
        // log proves the order of entry.
        return m == WM_USER + 1 ? r * 10 + N : r;
    }
};

LRESULT chainBase(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER + 1) {
        log().push_back("base");
        return 9;
    }
    return recordingProc(w, m, wp, lp);
}

TEST_F(WindowTest, ThreeSubclassProceduresPassEveryMessageAndUnwind)
{
    begin({});
    HWND w = topWindow(u"chained", {0, 0, 50, 50}, 0);
    // Installing a procedure returns the one it replaces, here the class's own.
    const WNDPROC own = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chainBase)));
    EXPECT_EQ(own, recordingProc);
    const WNDPROC subs[3] = {Chain::proc<0>, Chain::proc<1>, Chain::proc<2>};
    for (int i = 0; i < 3; ++i)
        Chain::previous[i] =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subs[i])));
    EXPECT_EQ(Chain::previous[0], chainBase);
    EXPECT_EQ(Chain::previous[2], subs[1]);

    // The last one in runs first; each answer passes back up through every procedure.
    EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 9012);
    EXPECT_EQ(log(), (std::vector<std::string>{"sub2", "sub1", "sub0", "base"}));
    // Messages the chain does not know reach the default: the text.
    EXPECT_TRUE(SetWindowTextW(w, u"renamed"));
    EXPECT_EQ(nameOf(w), "renamed");

    // Unwinding in reverse order leaves the procedure each one replaced.
    for (int i = 2; i >= 0; --i) {
        // The order matters: taking out subs[0] first would put chainBase on the window and drop
        // the two later procedures along with it.
        const auto removed = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Chain::previous[i])));
        EXPECT_EQ(removed, subs[i]);
    }
    log().clear();
    EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 9);
    EXPECT_EQ(log(), (std::vector<std::string>{"base"}));
    // Zero is the refusal here, not a former procedure; the next check shows that chainBase stayed
    // in place.
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_WNDPROC, 0), 0) << "a null procedure is refused";
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(chainBase));
}

std::vector<std::string> aliveAtDestroy;

LRESULT destroyWatcher(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DESTROY || m == WM_NCDESTROY) {
        std::string entry = nameOf(w) + (m == WM_DESTROY ? ":DESTROY" : ":NCDESTROY");
        // Everything below a window is still there when it hears WM_DESTROY.
        HWND first = GetWindow(w, GW_CHILD);
        entry += IsWindow(w) ? " live" : " dead";
        // By WM_NCDESTROY the children are gone, so this part appears only in the WM_DESTROY
        // entries of "top" and "a".
        if (first != nullptr)
            entry += " child:" + nameOf(first);
        log().push_back(entry);
    }
    return recordingProc(w, m, wp, lp);
}

TEST_F(WindowTest, DestroyReachesEveryWindowBeforeItsHandleDiesAndChildrenDieFirst)
{
    begin({});
    const int32_t before = PLT_LiveWindows();
    // The tree: "top" holds "a" and "b", "a" holds "a1", and "owned" is a separate top-level
    // window that belongs to "top".
    HWND top = topWindow(u"top", {10, 10, 300, 200});
    HWND a = child(top, u"a", 1, {0, 0, 50, 20});
    HWND a1 = child(a, u"a1", 11, {0, 0, 10, 10});
    HWND b = child(top, u"b", 2, {0, 30, 50, 50});
    HWND owned = topWindow(u"owned", {50, 50, 100, 100}, WS_VISIBLE, top);
    // The watcher goes in once all five windows exist, so the log holds nothing from their
    // creation.
    for (HWND w : {top, a, a1, b, owned})
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(destroyWatcher));
    EXPECT_EQ(PLT_LiveWindows(), before + 5);

    EXPECT_TRUE(DestroyWindow(top));
    // Owned windows first; then each window hears WM_DESTROY before its children, and its
    // WM_NCDESTROY after theirs, alive at both.
    EXPECT_EQ(log(), (std::vector<std::string>{"owned:DESTROY live", "owned:NCDESTROY live", "top:DESTROY live child:a",
                                               "a:DESTROY live child:a1", "a1:DESTROY live", "a1:NCDESTROY live",
                                               "a:NCDESTROY live", "b:DESTROY live", "b:NCDESTROY live",
                                               "top:NCDESTROY live"}));
    for (HWND w : {top, a, a1, b, owned})
        EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(PLT_LiveWindows(), before);
}

LRESULT destroysItselfInside(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER) {
        DestroyWindow(w);
        // The record outlives the procedure that destroyed it; the handle is already gone.
        return IsWindow(w) ? 1 : 2;
    }
    return DefWindowProcW(w, m, wp, lp);
}

TEST_F(WindowTest, AWindowDestroyedInsideItsOwnProcedureFinishesTheCall)
{
    begin({});
    HWND w = topWindow(u"self", {0, 0, 40, 40});
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(destroysItselfInside));
    // The answer still comes back through SendMessageW although the window is gone; 2 says that
    // the handle was already refused inside the procedure.
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 2);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTest, RelationsLongsPropertiesAndPlacement)
{
    begin({});
    // Only the address matters: it stands in for a module handle and is compared again below.
    int instance = 0;
    HWND top = CreateWindowExW(0, kClass, u"Printing Preferences", WS_CAPTION | WS_VISIBLE, 100, 50, 300, 200, nullptr,
                               nullptr, &instance, nullptr);
    HWND page = child(top, u"page", 0, {0, 0, 280, 160});
    HWND first = child(page, u"first", 101, {5, 5, 50, 25});
    HWND second = child(page, u"second", 102, {5, 30, 50, 50});
    // The owner given is a control deep inside the window; the checks below expect the top-level
    // window above it to be recorded instead.
    HWND sub = topWindow(u"sub-dialog", {120, 80, 200, 160}, WS_VISIBLE, first);

    EXPECT_EQ(GetParent(first), page);
    EXPECT_EQ(GetParent(page), top);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetParent(sub), top) << "an owned window's parent is its owner, the root of the window it was given";
    EXPECT_EQ(GetAncestor(first, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(first, GA_PARENT), page);
    EXPECT_EQ(GetAncestor(sub, GA_ROOTOWNER), top);
    EXPECT_EQ(GetWindow(page, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(sub, GW_OWNER), top);
    EXPECT_EQ(GetDlgItem(page, 102), second);
    EXPECT_EQ(GetDlgCtrlID(second), 102);
    EXPECT_TRUE(IsChild(top, second));
    // Ownership is not parenthood: "sub" belongs to "top" but does not lie within it.
    EXPECT_FALSE(IsChild(top, sub));

    EXPECT_EQ(GetWindowLongPtrW(top, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(&instance));
    // The answer is the former value, 0 in a new window, so it does not signal a failure here.
    EXPECT_EQ(SetWindowLongPtrW(page, DWLP_USER, 0x1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(page, DWLP_USER), 0x1234);
    SetLastError(0);
    // The class reserves DLGWINDOWEXTRA bytes, so this is the first offset beyond them. Zero could
    // also be a stored value, which is why the error is cleared before and checked after.
    EXPECT_EQ(GetWindowLongPtrW(page, DLGWINDOWEXTRA), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    WCHAR cls[32];
    EXPECT_EQ(GetClassNameW(first, cls, 32), 12);
    EXPECT_EQ(std::u16string(cls), u"UiTestWindow");

    int table = 0, palette = 0;
    EXPECT_TRUE(SetPropW(page, u"VRN_BITMAPTBL", &table));
    EXPECT_TRUE(SetPropW(page, u"PROP_LOGOBMP_PALHNDL", &palette));
    EXPECT_EQ(GetPropW(page, u"vrn_bitmaptbl"), &table) << "names compare without case, as atoms do";
    EXPECT_EQ(RemovePropW(page, u"PROP_LOGOBMP_PALHNDL"), &palette);
    EXPECT_EQ(GetPropW(page, u"PROP_LOGOBMP_PALHNDL"), nullptr);

    WCHAR title[64];
    EXPECT_EQ(GetWindowTextW(top, title, 64), 20);
    // A buffer of 9 holds 8 characters and the terminator, which leaves "Printing".
    EXPECT_EQ(GetWindowTextW(top, title, 9), 8) << "cut to the buffer, terminated";
    EXPECT_EQ(std::u16string(title), u"Printing");
    EXPECT_EQ(GetWindowTextLengthW(top), 20);

    // The client sits inside the frame (3) and the caption (18).
    RECT r;
    EXPECT_TRUE(GetWindowRect(second, &r));
    // The page sits at (0, 0) in the client and adds nothing: 108 across, and 50 + 3 + 18 + 30 =
    // 101 down.
    EXPECT_EQ(r.left, 100 + 3 + 5);
    EXPECT_EQ(r.top, 50 + 3 + 18 + 30);
    EXPECT_TRUE(GetClientRect(top, &r));
    // The frame is taken off both sides and the caption once: 300 - 2 * 3 = 294 wide, 200 - 2 * 3
    // - 18 = 176 high.
    EXPECT_EQ(r.right, 294);
    EXPECT_EQ(r.bottom, 176);
    WINDOWPLACEMENT placement{};
    EXPECT_TRUE(GetWindowPlacement(second, &placement));
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    // A child's placement is measured in its parent's client, so this is 30 and not the screen's
    // 101.
    EXPECT_EQ(placement.rcNormalPosition.top, 30);
    // SWP_NOMOVE keeps the place, the size changes; HWND_TOP puts the window first.
    EXPECT_TRUE(SetWindowPos(second, HWND_TOP, 0, 0, 70, 40, SWP_NOMOVE));
    EXPECT_EQ(GetWindow(page, GW_CHILD), second);
    EXPECT_TRUE(GetWindowRect(second, &r));
    EXPECT_EQ(r.right - r.left, 70);
    // The zeros passed as position were ignored; the window would otherwise have moved to 103.
    EXPECT_EQ(r.left, 100 + 3 + 5);

    // The answer tells whether the window was disabled before the call; zero means it was enabled.
    EXPECT_TRUE(EnableWindow(second, FALSE) == 0);
    EXPECT_FALSE(IsWindowEnabled(second));
    EXPECT_TRUE(ShowWindow(page, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(first)) << "a child of a hidden window is not visible";
    // Hiding the page leaves the child's own style bit alone, so the child shows again together
    // with its parent.
    EXPECT_NE(GetWindowLongPtrW(first, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_NE(LoadCursorW(nullptr, IDC_HAND), nullptr);
    EXPECT_NE(LoadCursorW(nullptr, IDC_HAND), LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(WindowTest, TheChildUnderAPointSkipsInvisibleAndTransparentChildren)
{
    begin({});
    HWND top = topWindow(u"top", {0, 0, 200, 200}, WS_VISIBLE);
    // Three children stacked at the same place: the first one created is on top.
    HWND hidden = child(top, u"hidden", 1, {10, 10, 60, 60}, 0);
    HWND glass = child(top, u"glass", 2, {10, 10, 60, 60}, WS_VISIBLE, WS_EX_TRANSPARENT);
    HWND solid = child(top, u"solid", 3, {10, 10, 60, 60});
    struct Case {
        UINT flags;
        POINT at;
        HWND expected;
    } cases[] = {
        {CWP_ALL, {20, 20}, hidden},
        {CWP_SKIPINVISIBLE, {20, 20}, glass},
        {CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT, {20, 20}, solid},
        {CWP_SKIPINVISIBLE, {100, 100}, top},
        {CWP_ALL, {500, 500}, nullptr},
    };
    // At (20, 20) each added flag removes one more layer: "hidden", then "glass", then "solid"
    // answers. A point clear of the children gives the parent itself, and one outside the parent
    // gives null.
    for (const Case& c : cases)
        EXPECT_EQ(ChildWindowFromPointEx(top, c.at, c.flags), c.expected) << c.flags << " " << c.at.x;
    // With "solid" disabled, the three flags pass over all the children, and the parent is what
    // remains.
    EnableWindow(solid, FALSE);
    EXPECT_EQ(ChildWindowFromPointEx(top, {20, 20}, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT | CWP_SKIPDISABLED), top);
}

TEST_F(WindowTest, AMirroredWindowsClientRunsFromTheRightAndItsChildrenInherit)
{
    begin({});
    // Without a caption the client fills the whole window, so it spans 100 to 300 on the screen
    // and client x counts leftwards from 300.
    HWND top = CreateWindowExW(WS_EX_LAYOUTRTL, kClass, u"rtl", WS_VISIBLE, 100, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    HWND c = child(top, u"c", 1, {10, 10, 40, 30});
    HWND keep = CreateWindowExW(WS_EX_LAYOUTRTL | WS_EX_NOINHERITLAYOUT, kClass, u"keep", WS_VISIBLE, 0, 0, 50, 50,
                                nullptr, nullptr, nullptr, nullptr);
    HWND plain = child(keep, u"plain", 2, {0, 0, 10, 10});
    EXPECT_NE(GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
    // The parent is mirrored itself, but WS_EX_NOINHERITLAYOUT keeps the layout from its children.
    EXPECT_EQ(GetWindowLongPtrW(plain, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
    // Client x 10..40 of a 200-wide mirrored client is screen 100 + 160..190.
    RECT r;
    GetWindowRect(c, &r);
    // Edges mirror as 300 - x, and left and right trade places: 300 - 40 = 260 and 300 - 10 = 290.
    EXPECT_EQ(r.left, 260);
    EXPECT_EQ(r.right, 290);
    POINT p{289, 15};
    ScreenToClient(top, &p);
    // A point names a pixel, not an edge, so one more is taken off: 200 - 1 - (289 - 100) = 10.
    // Client x 10 is thus screen 289, although the rectangle's edge at 10 lies at 290.
    EXPECT_EQ(p.x, 10);
    ClientToScreen(top, &p);
    EXPECT_EQ(p.x, 289);
    EXPECT_EQ(WindowFromPoint({280, 15}), c);
    EXPECT_EQ(WindowFromPoint({110, 15}), top);
}

TEST_F(WindowTest, TheFocusMovesKillBeforeSetAndTheLoserSeesTheWinner)
{
    begin({});
    HWND top = topWindow(u"top", {0, 0, 200, 200});
    HWND a = child(top, u"a", 1, {0, 0, 20, 20});
    HWND b = child(top, u"b", 2, {0, 30, 20, 50});
    // The focus is placed before the procedure is swapped and the messages are watched, so the log
    // holds only the move from "a" to "b".
    SetFocus(a);
    static HWND seenByLoser;
    seenByLoser = nullptr;
    // The plus turns the lambda into a plain function pointer, which only a lambda without
    // captures allows; that is why its result goes to a static variable.
    SetWindowLongPtrW(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                          if (m == WM_KILLFOCUS)
                              seenByLoser = GetFocus();
                          return recordingProc(w, m, wp, lp);
                      }));
    watched() = {WM_SETFOCUS, WM_KILLFOCUS};
    log().clear();
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(log(), (std::vector<std::string>{"a:KILLFOCUS", "b:SETFOCUS"}));
    EXPECT_EQ(seenByLoser, b);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(GetActiveWindow(), top);
    DestroyWindow(b);
    // Destroying the focus window leaves no focus at all; it does not fall back to "top" or "a".
    EXPECT_EQ(GetFocus(), nullptr);
}

// The focus asked for a window under a disabled top-level (the owner of a modal box) is refused
// and the box keeps the activation; a window the activation's messages destroy is not taken.
TEST_F(WindowTest, TheFocusRefusesADisabledTopLevelAndAWindowDestroyedOnTheWay)
{
    begin({});
    HWND owner = topWindow(u"owner", {0, 0, 200, 200});
    HWND field = child(owner, u"field", 1, {0, 0, 20, 20});
    HWND box = topWindow(u"box", {50, 50, 150, 150}, WS_VISIBLE | WS_CAPTION, owner);
    HWND button = child(box, u"button", 2, {0, 0, 20, 20});
    SetFocus(button);
    EnableWindow(owner, FALSE);
    EXPECT_EQ(SetFocus(field), nullptr);
    EXPECT_EQ(GetFocus(), button);
    EXPECT_EQ(GetActiveWindow(), box);
    // The owner has to accept activation again, because the second half makes it the active
    // window.
    EnableWindow(owner, TRUE);

    // The other top-level destroys the window when it is activated.
    static HWND doomed;
    HWND other = topWindow(u"other", {0, 0, 50, 50});
    doomed = child(other, u"doomed", 3, {0, 0, 10, 10});
    SetWindowLongPtrW(other, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                          // wp is 0 when the window is being deactivated, so the child is
                          // destroyed only on the way in.
                          if (m == WM_ACTIVATE && wp != 0 && IsWindow(doomed))
                              DestroyWindow(doomed);
                          return recordingProc(w, m, wp, lp);
                      }));
    // Makes sure that "other" is not active. SetFocus then has to activate it first, and the
    // WM_ACTIVATE this sends destroys "doomed" before the focus can reach it.
    SetActiveWindow(owner);
    ASSERT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(SetFocus(doomed), nullptr);
    EXPECT_FALSE(IsWindow(doomed));
    EXPECT_NE(GetFocus(), doomed) << "a destroyed window never holds the focus";
}

// A window of no owner closed while active (a help window the user clicked into) gives the
// keyboard back to the window the user was in before it, passing over windows since hidden,
// disabled or gone.
TEST_F(WindowTest, ClosingTheActiveWindowOfNoOwnerActivatesTheOneActiveBefore)
{
    begin({});
    HWND sheet = topWindow(u"sheet", {0, 0, 200, 200});
    HWND field = child(sheet, u"field", 1, {0, 0, 20, 20});
    HWND hidden = topWindow(u"hidden", {0, 0, 50, 50});
    HWND help = topWindow(u"help", {300, 0, 400, 100});
    HWND list = child(help, u"list", 2, {0, 0, 20, 20});
    SetFocus(field);
    ASSERT_EQ(GetActiveWindow(), sheet);
    SetActiveWindow(hidden);
    SetActiveWindow(sheet);
    ShowWindow(hidden, SW_HIDE);
    // Focusing a child activates its top-level window, which is how "help" becomes active.
    SetFocus(list);
    ASSERT_EQ(GetActiveWindow(), help);
    DestroyWindow(help);
    EXPECT_EQ(GetActiveWindow(), sheet);
    // Which window inside the sheet gets the focus is left open; either the sheet or one of its
    // descendants will do.
    EXPECT_TRUE(GetFocus() == sheet || IsChild(sheet, GetFocus())) << "the keys reach the sheet";
    // With nothing left to go back to, nothing is active.
    HWND lone = topWindow(u"lone", {0, 0, 50, 50});
    SetActiveWindow(lone);
    // The two inactive windows go first, so closing "lone" finds no earlier window to activate.
    DestroyWindow(sheet);
    DestroyWindow(hidden);
    DestroyWindow(lone);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

// A box brought up between a button's press and its release (the focus the press takes makes
// a field refuse its text) ends the press: the release clicks nothing, and no capture is left.
TEST_F(WindowTest, ABoxShownWhileAButtonTakesTheFocusEndsThePress)
{
    begin({});
    HWND top = topWindow(u"top", {0, 0, 200, 200});
    static HWND refusal;
    refusal = nullptr;
    HWND field = child(top, u"field", 1, {0, 0, 50, 20});
    HWND button = CreateWindowExW(0, u"Button", u"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 40, 50, 20, top,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(IDOK)), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    SetFocus(field);
    SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                          // The null check lets the box come up once only; the variable keeps its
                          // old handle after the box is destroyed, so the second press below
                          // brings up no box.
                          if (m == WM_KILLFOCUS && refusal == nullptr) {
                              refusal = topWindow(u"refusal", {20, 20, 120, 80}, WS_VISIBLE | WS_CAPTION,
                                                  GetParent(w));
                              // Runs in the middle of the button's press, while the field is still
                              // handling its loss of focus; this is the interruption the test
                              // needs.
                              SetActiveWindow(refusal);
                          }
                          return recordingProc(w, m, wp, lp);
                      }));
    static int clicks;
    clicks = 0;
    SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                          // A click reaches the parent as WM_COMMAND with the button's id in the
                          // low word and the notification code in the high word.
                          if (m == WM_COMMAND && LOWORD(wp) == IDOK && HIWORD(wp) == BN_CLICKED)
                              ++clicks;
                          return recordingProc(w, m, wp, lp);
                      }));
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(GetCapture(), nullptr) << "the box ended the capture";
    // The release lies inside the button, just like the press, so the missing click is due to the
    // box and not to the position.
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(clicks, 0);
    // Without a box in between the press clicks.
    DestroyWindow(refusal);
    SetActiveWindow(top);
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // An undisturbed press holds the capture until the release, which gives it up below.
    EXPECT_EQ(GetCapture(), button);
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(GetCapture(), nullptr);
}

// The diagnostic hook is set from a lambda without captures, so the texts it receives are gathered
// in a variable outside the test.
std::vector<std::string> diagnostics;

TEST_F(WindowTest, ACallFromAnotherThreadIsRefusedWithADiagnostic)
{
    begin({});
    HWND w = topWindow(u"mine", {0, 0, 50, 50});
    diagnostics.clear();
    PLT_SetUiDiagnosticHook([](const char* text) { diagnostics.emplace_back(text); });
    // The starting values differ from the expected answers, so a refusal's 0 cannot be confused
    // with a call that never ran.
    LRESULT sent = -1;
    BOOL destroyed = -1;
    DWORD error = 0;
    std::thread other([&] {
        sent = SendMessageW(w, WM_GETTEXTLENGTH, 0, 0);
        destroyed = DestroyWindow(w);
        // The last error is kept per thread, so it has to be read on the thread whose call was
        // refused.
        error = GetLastError();
    });
    // The other thread writes these variables and, through the hook, the diagnostics; only after
    // the join may they be read here.
    other.join();
    PLT_SetUiDiagnosticHook(nullptr);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(destroyed, FALSE);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    // One text for each refused call; reading the last error adds none.
    ASSERT_EQ(diagnostics.size(), 2u);
    EXPECT_NE(diagnostics[0].find("SendMessageW"), std::string::npos);
    EXPECT_NE(diagnostics[1].find("DestroyWindow"), std::string::npos);
    EXPECT_TRUE(IsWindow(w));
    // The owning thread still reaches the window, whose text "mine" has 4 characters.
    EXPECT_EQ(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0), 4);
}

} // namespace
