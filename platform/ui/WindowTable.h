// The window record behind a handle, shared by the window, message, paint and view modules of
// the platform. A record is touched only on its owner thread; the table's lock guards the slots.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Window.h"

struct UiClass {
    std::u16string name;
    UINT style;
    WNDPROC proc;
    int wndExtra;
    HINSTANCE instance;
    HCURSOR cursor;
    HBRUSH background;
};

// A scroll bar's range, page and position: a window's own two (SB_HORZ, SB_VERT; shown while
// the window has WS_HSCROLL or WS_VSCROLL), or the one a scroll-bar control is.
struct UiScrollBar {
    int min;
    int max;
    UINT page;
    int pos;
    int track;  // where a dragged thumb is now
};

struct UiWindow {
    HWND handle;
    DWORD thread;
    const UiClass* cls;
    WNDPROC proc;
    HWND parent;                 // a child's parent
    HWND owner;                  // a top-level window's owner
    std::vector<HWND> children;  // top of the Z order first
    DWORD style;
    DWORD exStyle;
    RECT rect;  // the window's rectangle: screen points for top-level windows, else parent client points
    LONG_PTR id;
    HINSTANCE instance;
    LONG_PTR userData;
    std::vector<BYTE> extra;
    std::u16string text;
    std::vector<std::pair<std::u16string, HANDLE>> props;
    // Paint state, in client points; an empty update is nothing to paint.
    RECT update;
    bool erase;
    bool frame;  // the frame and caption need drawing
    bool redraw;
    HBITMAP surface;  // top-level windows: the 32-bit picture of the whole window
    int busy;         // procedures of this window running now; the record outlives them
    bool dying;       // destruction began: no new messages
    bool dead;        // the handle is gone
    UiScrollBar bars[3];  // SB_HORZ, SB_VERT, and SB_CTL for a scroll-bar control
};

// Keeps a record alive across messages that may destroy its window.
void UI_Release(UiWindow* w);
struct UiHold {
    explicit UiHold(UiWindow* window) : w(window) { ++w->busy; }
    ~UiHold() { UI_Release(w); }
    UiHold(const UiHold&) = delete;
    UiHold& operator=(const UiHold&) = delete;
    bool alive() const { return !w->dead; }
    UiWindow* w;
};

// The live record of a handle on the calling thread, or null: stale handles answer
// ERROR_INVALID_WINDOW_HANDLE, another thread's ERROR_ACCESS_DENIED with a diagnostic naming
// the call.
UiWindow* UI_Window(HWND window, const char* call);
// The record without the thread check (the table's own walks and views).
UiWindow* UI_WindowAnyThread(HWND window);
void UI_Diagnostic(const char* format, ...);
// Client rectangle in the window's own rectangle's frame (left and top are the frame widths).
RECT UI_ClientInWindow(const UiWindow& w);
// The top-level window a window draws into, and where its client origin sits in that surface.
UiWindow* UI_TopLevel(UiWindow* w);
POINT UI_ClientOriginInSurface(const UiWindow& w);
// The window's client rectangle in surface points, cut by every ancestor's client.
RECT UI_VisibleClientInSurface(const UiWindow& w);
// The screen rectangle of a window.
RECT UI_ScreenRect(const UiWindow& w);
// True when the window is mirrored (its client x runs from the right).
bool UI_Mirrored(const UiWindow& w);
// The window and its ancestors all visible.
bool UI_ReallyVisible(const UiWindow& w);
// Rectangle helpers.
bool UI_Empty(const RECT& r);
RECT UI_Intersect(const RECT& a, const RECT& b);
RECT UI_Union(const RECT& a, const RECT& b);
// Colour of a brush handle (a brush, or a system colour index + 1); false when it is neither.
bool UI_BrushColour(HBRUSH brush, COLORREF* colour);
// Paint hooks the window module calls.
void UI_InvalidateWhole(UiWindow& w, bool erase);
void UI_CreateSurface(UiWindow& w);
// Draws the frame and caption (the default WM_NCPAINT).
void UI_DrawFrame(UiWindow& w);
void UI_DropSurface(UiWindow& w);
// Thread-wide removal of a dying window's timers and posted messages.
void UI_ForgetWindow(HWND window);
// The calling thread's windows in tree order, parent before child (top-level ones bottom first).
void UI_ThreadWindows(std::vector<HWND>* out);
// Send with the trace, used by every module.
LRESULT UI_Send(UiWindow* w, UINT message, WPARAM wParam, LPARAM lParam);
