/*
 * Checks the pixels that painting leaves behind and the text listing of a window tree. The picture
 * tests build windows, pump messages so that WM_PAINT runs, and then read colours back from a
 * written PNG or from a device context. The tree tests compare PLT_WindowTree with literal text
 * and need no pictures. All share a fixture that closes the windows and then checks that no window
 * or device context is left over.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GdiBlit.h"
#include "Controls.h"
#include "Edit.h"
#include "GdiPicture.h"
#include "View.h"
#include "platform/ui/UiPicture.h"
#include "platform/ui/UiTestWindows.h"
#include "support/MagickReferee.h"
#include "support/ScratchDir.h"

using namespace uitest;

namespace {

// Three different channel values, so a picture with red and blue swapped does not match.
constexpr COLORREF kRed = RGB(200, 10, 30);

// Paints its whole client red, and a rectangle beyond it: the clip keeps that inside.
LRESULT redPainter(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint also validates the update region; without it the window would keep asking for
        // WM_PAINT.
        HDC dc = BeginPaint(w, &ps);
        HBRUSH red = CreateSolidBrush(kRed);
        RECT beyond{-20, -20, 500, 500};
        FillRect(dc, &beyond, red);
        EndPaint(w, &ps);
        DeleteObject(red);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// The order in TearDown matters: windows are closed first, the messages that causes are pumped,
// and only then are the counts taken. A test that forgets ReleaseDC or EndPaint fails here even if
// its own checks passed.
struct PaintViewTest : ::testing::Test {
    void TearDown() override
    {
        closeAll();
        PLT_PumpMessages();
        EXPECT_EQ(PLT_LiveWindows(), 0);
        EXPECT_EQ(GDI_OpenContexts(), 0);
    }
    ScratchDir dir;
};

TEST_F(PaintViewTest, ImageMagickReadsOurPngOfSolidFillsPixelForPixel)
{
    begin({});
    // A bordered window (1 pixel, the frame colour) with a white client; a red child at (5, 6)
    // of 12 x 7 and a hidden one that must not show.
    HWND top = topWindow(u"fills", {30, 20, 70, 50}, WS_VISIBLE | WS_BORDER);
    HWND red = child(top, u"red", 1, {5, 6, 17, 13});
    // The procedure is replaced after creation, so the child is invalidated next to make sure the
    // red painter draws all of it.
    SetWindowLongPtrW(red, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(redPainter));
    InvalidateRect(red, nullptr, TRUE);
    // Created without WS_VISIBLE but with the same painter, so if it were drawn, red would appear
    // where white is expected.
    HWND hidden = child(top, u"hidden", 2, {20, 2, 30, 25}, 0);
    SetWindowLongPtrW(hidden, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(redPainter));
    PLT_PumpMessages();

    const std::string png = dir.path("fills.png");
    ASSERT_TRUE(PLT_WriteWindowPng(top, png.c_str(), false));
    const Picture p = readPng(dir, png);
    // The whole window including its border: 70 - 30 = 40 wide and 50 - 20 = 30 high.
    ASSERT_EQ(p.width, 40);
    ASSERT_EQ(p.height, 30);
    int wrong = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool border = x == 0 || y == 0 || x == 39 || y == 29;
            // The 1 shifts from client to window coordinates, past the border. Right and bottom
            // are exclusive, so red covers x 6 to 17 and y 7 to 13.
            const bool inRed = x >= 1 + 5 && x < 1 + 17 && y >= 1 + 6 && y < 1 + 13;
            const COLORREF expected = border ? RGB(0, 0, 0) : inRed ? kRed : RGB(255, 255, 255);
            // Counted rather than expected one by one, so a bad picture gives one failure and not
            // up to 1200.
            wrong += p.at(x, y) != expected;
        }
    EXPECT_EQ(wrong, 0);

    // The desktop: the window at its place on the desktop colour.
    const std::string desktop = dir.path("desktop.png");
    ASSERT_TRUE(PLT_WriteWindowPng(nullptr, desktop.c_str(), false));
    const Picture d = readPng(dir, desktop);
    ASSERT_EQ(d.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(d.at(10, 10), GetSysColor(COLOR_DESKTOP));
    // Window origin, plus border, plus child offset gives (36, 27), the first red pixel. One pixel
    // to the left is still the white client.
    EXPECT_EQ(d.at(30 + 1 + 5, 20 + 1 + 6), kRed);
    EXPECT_EQ(d.at(30 + 1 + 4, 20 + 1 + 6), RGB(255, 255, 255));

    // The child's own picture is its part of the window.
    const std::string own = dir.path("child.png");
    ASSERT_TRUE(PLT_WriteWindowPng(red, own.c_str(), true));
    const Picture c = readPng(dir, own);
    EXPECT_EQ(c.width, 12);
    EXPECT_EQ(c.height, 7);
}

TEST_F(PaintViewTest, AMirroredWindowFillsFromTheRight)
{
    begin({});
    // There is no border, so client columns and picture columns span the same 20 pixels.
    HWND top = CreateWindowExW(WS_EX_LAYOUTRTL, kClass, u"rtl", WS_VISIBLE, 0, 0, 20, 10, nullptr, nullptr, nullptr,
                               nullptr);
    // Let the first paint finish before drawing directly, or a later erase could wipe out the red
    // strip.
    PLT_PumpMessages();
    HDC dc = GetDC(top);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT left{0, 0, 3, 10};  // the first three client columns: the rightmost three pixels
    FillRect(dc, &left, red);
    ReleaseDC(top, dc);
    DeleteObject(red);
    const std::string png = dir.path("rtl.png");
    ASSERT_TRUE(PLT_WriteWindowPng(top, png.c_str(), false));
    const Picture p = readPng(dir, png);
    ASSERT_EQ(p.width, 20);
    // Client column 0 lands on pixel 19 and column 2 on pixel 17, so red starts at x = 17.
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(p.at(x, 5), x >= 17 ? kRed : RGB(255, 255, 255)) << x;
}

TEST_F(PaintViewTest, TheWindowTreeNamesClassIdTextPlaceStylesStateAndFocus)
{
    begin({});
    HWND top = topWindow(u"Page", {10, 20, 110, 80}, WS_VISIBLE);
    HWND edit = child(top, u"42", 1001, {5, 5, 45, 25}, WS_VISIBLE | WS_TABSTOP);
    // Lacks WS_VISIBLE as well as being disabled, so the listing has to say both.
    child(top, u"off", 1002, {5, 30, 45, 50}, WS_DISABLED);
    SetFocus(edit);
    const std::string tree = PLT_WindowTree(top);
    // The top window is listed in screen coordinates and the children relative to its client. The
    // style 0x50010000 is WS_CHILD, WS_VISIBLE and WS_TABSTOP together; the child style is there
    // although the call above does not pass it.
    EXPECT_EQ(tree, "UiTestWindow #0 \"Page\" [10,20,110,80] style=0x10000000 ex=0x00000000 visible enabled\n"
                    "  UiTestWindow #1001 \"42\" [5,5,45,25] style=0x50010000 ex=0x00000000 visible enabled focus\n"
                    "  UiTestWindow #1002 \"off\" [5,30,45,50] style=0x48000000 ex=0x00000000 hidden disabled\n");
}

TEST_F(PaintViewTest, TheWindowTreeShowsTheMarkOfACheckBoxOrRadioButtonUnderIt)
{
    begin({});
    HWND top = topWindow(u"Page", {10, 20, 110, 80}, WS_VISIBLE);
    // The last two rows expect no mark line: one box is unchecked, and a push button has no mark
    // even when sent BST_CHECKED.
    const struct {
        DWORD style;
        WPARAM mark;
    } buttons[] = {{BS_AUTOCHECKBOX, BST_CHECKED},
                   {BS_AUTO3STATE, BST_INDETERMINATE},
                   {BS_AUTORADIOBUTTON, BST_CHECKED},
                   {BS_AUTOCHECKBOX, BST_UNCHECKED},
                   {BS_PUSHBUTTON, BST_CHECKED}};
    // A checked radio button takes its group's tab stop.
    int id = 1001;
    for (const auto& b : buttons) {
        // Computed before id++ below, so button 1001 sits at y = 0, 1002 at 10, and so on.
        const int y = (id - 1001) * 10;
        SendMessageW(child(top, u"Box", id++, {5, y, 95, y + 10}, WS_VISIBLE | b.style, 0, u"Button"), BM_SETCHECK,
                     b.mark, 0);
    }
    // The radio button's 0x50010009 contains WS_TABSTOP, which was not passed at creation:
    // BM_SETCHECK added it.
    EXPECT_EQ(PLT_WindowTree(top),
              "UiTestWindow #0 \"Page\" [10,20,110,80] style=0x10000000 ex=0x00000000 visible enabled focus\n"
              "  Button #1001 \"Box\" [5,0,95,10] style=0x50000003 ex=0x00000000 visible enabled\n"
              "    checked\n"
              "  Button #1002 \"Box\" [5,10,95,20] style=0x50000006 ex=0x00000000 visible enabled\n"
              "    indeterminate\n"
              "  Button #1003 \"Box\" [5,20,95,30] style=0x50010009 ex=0x00000000 visible enabled\n"
              "    checked\n"
              "  Button #1004 \"Box\" [5,30,95,40] style=0x50000003 ex=0x00000000 visible enabled\n"
              "  Button #1005 \"Box\" [5,40,95,50] style=0x50000000 ex=0x00000000 visible enabled\n");
}

// What is typed in a password edit stays out of the listing; the same style bit on another class,
// or an edit without it, shows its text.
TEST_F(PaintViewTest, TheWindowTreeShowsAPasswordEditAsItsMarks)
{
    begin({});
    HWND top = topWindow(u"Page", {10, 20, 110, 80}, WS_VISIBLE);
    child(top, u"4321", 1001, {5, 0, 95, 10}, WS_VISIBLE | ES_PASSWORD, 0, u"Edit");
    child(top, u"4321", 1002, {5, 10, 95, 20}, WS_VISIBLE, 0, u"Edit");
    child(top, u"4321", 1003, {5, 20, 95, 30}, WS_VISIBLE | ES_PASSWORD, 0, u"Button");
    const std::string tree = PLT_WindowTree(top);
    // One mark for each character, so the length of the text still shows.
    EXPECT_NE(tree.find("Edit #1001 \"****\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("Edit #1002 \"4321\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("Button #1003 \"4321\""), std::string::npos) << tree;
    EXPECT_EQ(tree.find("#1001 \"4321"), std::string::npos) << tree;
}

} // namespace

// The two windows overlap in x 60 to 69 and y 40 to 49. The later one lies on top, and the red
// child fills the whole client of the lower one, so the colour at a point tells which window is
// seen there.
TEST_F(PaintViewTest, TheScreenContextComposesTheTopLevelWindowsAndItsCopyIsTheCapturedBackground)
{
    begin({});
    HWND lower = topWindow(u"lower", {30, 20, 70, 50}, WS_VISIBLE);
    HWND red = child(lower, u"red", 1, {0, 0, 40, 30});
    SetWindowLongPtrW(red, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(redPainter));
    HWND upper = topWindow(u"upper", {60, 40, 90, 70}, WS_VISIBLE);
    InvalidateRect(red, nullptr, TRUE);
    PLT_PumpMessages();
    ASSERT_NE(upper, nullptr);
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetPixel(screen, 10, 10), GetSysColor(COLOR_DESKTOP));
    EXPECT_EQ(GetPixel(screen, 35, 25), kRed);
    EXPECT_EQ(GetPixel(screen, 65, 45), RGB(255, 255, 255)) << "the upper window covers the lower";
    // A control's background captured from the screen into a memory bitmap.
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen context, because a new memory context holds a monochrome bitmap and a
    // bitmap compatible with it would lose the colours.
    HBITMAP captured = CreateCompatibleBitmap(screen, 20, 20);
    // The old bitmap is kept to be selected back, as a bitmap must not be deleted while it is
    // selected in a context.
    HGDIOBJ old = SelectObject(memory, captured);
    ASSERT_EQ(BitBlt(memory, 0, 0, 20, 20, screen, 55, 35, SRCCOPY), TRUE);
    // The copy starts at screen (55, 35), so memory (0, 0) shows the lower window, and (10, 10) is
    // screen (65, 45), under the upper one.
    EXPECT_EQ(GetPixel(memory, 0, 0), kRed);
    EXPECT_EQ(GetPixel(memory, 10, 10), RGB(255, 255, 255));
    SelectObject(memory, old);
    EXPECT_EQ(DeleteObject(captured), TRUE);
    EXPECT_EQ(DeleteDC(memory), TRUE);
    // The screen context has to be given back too, or the open context count in TearDown is not
    // zero.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}
