#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/UiTestWindows.h"

using namespace uitest;

namespace {

struct MessageTest : ::testing::Test {
    void TearDown() override
    {
        closeAll();
        PLT_PumpMessages();
        EXPECT_EQ(PLT_LiveWindows(), 0);
    }
};

constexpr UINT kOuter = WM_USER + 10, kInner = WM_USER + 11, kLater = WM_USER + 12;

LRESULT traceProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Named only for the messages it logs: reading the text is a message too.
    const auto name = [w] { return nameOf(w); };
    switch (m) {
    case kOuter:
        log().push_back(name() + ":outer{");
        SendMessageW(reinterpret_cast<HWND>(wp), kInner, 0, 0);
        PostMessageW(reinterpret_cast<HWND>(wp), kLater, 0, 0);
        log().push_back(name() + ":}outer");
        return 0;
    case kInner:
        log().push_back(name() + ":inner");
        return 0;
    case kLater:
        log().push_back(name() + ":later");
        return 0;
    case WM_ERASEBKGND:
        log().push_back(name() + ":erase");
        return DefWindowProcW(w, m, wp, lp);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        log().push_back(name() + ":paint");
        EndPaint(w, &ps);
        return 0;
    }
    case WM_SETFOCUS:
        log().push_back(name() + ":setfocus");
        return 0;
    case WM_KILLFOCUS:
        log().push_back(name() + ":killfocus");
        return 0;
    default:
        return DefWindowProcW(w, m, wp, lp);
    }
}

TEST_F(MessageTest, OneTraceOfSendsPostsPaintsAndFocus)
{
    begin({});
    HWND parent = topWindow(u"P", {0, 0, 200, 150}, WS_VISIBLE);
    HWND kid = child(parent, u"C", 1, {10, 10, 60, 40});
    for (HWND w : {parent, kid})
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(traceProc));
    PLT_PumpMessages();  // the first paints
    log().clear();

    // A send inside a send runs at once; the post waits for the loop.
    SendMessageW(parent, kOuter, reinterpret_cast<WPARAM>(kid), 0);
    log().push_back("loop");
    PLT_PumpMessages();
    // No paint while redraw is off; once on, erase comes before the drawing, parent before child.
    SendMessageW(parent, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(parent, nullptr, TRUE);
    PLT_PumpMessages();
    log().push_back("redraw");
    SendMessageW(parent, WM_SETREDRAW, TRUE, 0);
    PLT_PumpMessages();
    // The focus: the loser hears of it before the winner.
    SetFocus(kid);
    SetFocus(parent);
    EXPECT_EQ(log(), (std::vector<std::string>{"P:outer{", "C:inner", "P:}outer", "loop", "C:later", "redraw", "P:erase",
                                               "P:paint", "C:erase", "C:paint", "P:killfocus", "C:setfocus",
                                               "C:killfocus", "P:setfocus"}));
    // Invalidated without erase: no erase; a rectangle outside the child leaves it alone.
    log().clear();
    RECT corner{150, 100, 160, 110};
    InvalidateRect(parent, &corner, FALSE);
    PLT_PumpMessages();
    EXPECT_EQ(log(), (std::vector<std::string>{"P:paint"}));
    // Two rectangles on either side of the child: the parent repaints the bounds of both, over the
    // child, so the child repaints too.
    log().clear();
    RECT before{0, 0, 5, 5};
    InvalidateRect(parent, &before, FALSE);
    InvalidateRect(parent, &corner, FALSE);
    PLT_PumpMessages();
    EXPECT_EQ(log(), (std::vector<std::string>{"P:paint", "C:paint"}));
    // UpdateWindow paints at once, without the loop.
    log().clear();
    InvalidateRect(kid, nullptr, TRUE);
    UpdateWindow(parent);
    EXPECT_EQ(log(), (std::vector<std::string>{"C:erase", "C:paint"}));
}

TEST_F(MessageTest, TimersFallDueOnTheTestClockOnly)
{
    begin({WM_TIMER});
    HWND w = topWindow(u"t", {0, 0, 50, 50}, 0);
    EXPECT_EQ(SetTimer(w, 1, 5000, nullptr), 1u);
    PLT_AdvanceClock(4999);
    PLT_PumpMessages();
    EXPECT_TRUE(log().empty());
    PLT_AdvanceClock(1);
    PLT_PumpMessages();
    EXPECT_EQ(log(), (std::vector<std::string>{"t:TIMER"}));
    PLT_PumpMessages();
    EXPECT_EQ(log().size(), 1u) << "a timer fires once per period";
    EXPECT_TRUE(KillTimer(w, 1));
    PLT_AdvanceClock(60000);
    PLT_PumpMessages();
    EXPECT_EQ(log().size(), 1u);
    EXPECT_FALSE(KillTimer(w, 1));
    // A dying window takes its timers along.
    SetTimer(w, 2, 10, nullptr);
    DestroyWindow(w);
    DWORD due;
    EXPECT_FALSE(PLT_NextTimerDue(&due));
}

// A viewer's double click comes as two presses: the second is WM_LBUTTONDBLCLK to a window whose
// class asks for double clicks, a plain press to one whose class does not.
TEST_F(MessageTest, TheSecondPressOfADoubleClickIsADoubleClickWhereTheClassAsksForIt)
{
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = u"UiTestNoDoubleClicks";
        return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    const struct {
        const char16_t* cls;
        const char* second;
    } kCases[] = {{kClass, "w:LBUTTONDBLCLK"}, {u"UiTestNoDoubleClicks", "w:LBUTTONDOWN"}};
    for (const auto& c : kCases) {
        begin({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
        HWND w = CreateWindowExW(0, c.cls, u"w", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        for (PltMouse kind : {PltMouse::Press, PltMouse::Release, PltMouse::SecondPress, PltMouse::Release})
            PLT_MouseInput(kind, {10, 10});
        PLT_PumpMessages();
        EXPECT_EQ(log(), (std::vector<std::string>{"w:LBUTTONDOWN", "w:LBUTTONUP", c.second, "w:LBUTTONUP"}));
        DestroyWindow(w);
    }
}

TEST_F(MessageTest, ALoopWithNothingToWaitForFailsInsteadOfHanging)
{
    begin({});
    std::vector<std::string> said;
    static std::vector<std::string>* sink;
    sink = &said;
    PLT_SetUiDiagnosticHook([](const char* text) { sink->emplace_back(text); });
    HWND w = topWindow(u"modal", {0, 0, 50, 50}, WS_VISIBLE);
    PLT_RunModalLoop(w);  // paints, then finds nothing: returns
    PLT_SetUiDiagnosticHook(nullptr);
    EXPECT_TRUE(IsWindow(w));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("idles"), std::string::npos);
}

TEST_F(MessageTest, AQuitEndsTheModalLoopAndStaysForTheOuterOne)
{
    begin({});
    HWND w = topWindow(u"modal", {0, 0, 50, 50}, 0);
    PostQuitMessage(3);
    PLT_RunModalLoop(w);
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 3u);
}

} // namespace
