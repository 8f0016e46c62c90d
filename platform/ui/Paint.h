// The paint cycle: a window's update rectangle (the bounds of what was invalidated, in client
// points) grows with InvalidateRect; GetMessageW hands out WM_PAINT for it when nothing is
// posted, parent before child; BeginPaint draws the frame (WM_NCPAINT), erases (WM_ERASEBKGND)
// and answers a context clipped to the client and the update rectangle. While a window's
// WM_SETREDRAW is off, its updates wait. Contexts of windows draw into the top-level window's
// 32-bit surface (blue, green, red, unused: cairo's RGB24), which the views write out.
#pragma once
#include "GdiDraw.h"
#include "Window.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
static_assert(sizeof(PAINTSTRUCT) == (sizeof(void*) == 8 ? 72 : 64));

extern "C" {
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// The desktop: no window of its own here, so its handle is null and GetDC of it is the screen's.
HWND GetDesktopWindow();
// The client's context (GetDC) or the whole window's (GetWindowDC); ReleaseDC gives it back.
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// A null rectangle is the whole client; children under the rectangle are invalidated too.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Paints the window and then its children now, if they have anything to paint.
BOOL UpdateWindow(HWND window);
// The dotted frame of the control that has the focus: every other pixel of the rectangle's edge
// inverted, so that it shows on any colour and a second call takes it away.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
}

// The window that needs painting first on this thread (parent before child), or null.
HWND PLT_NextPaint(HWND filter);
