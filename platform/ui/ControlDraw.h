// What the common controls share: their paint context, the system-colour fills and edges they
// draw with, and a per-window state record behind the first extra long.
#pragma once
#include <string_view>

#include "Controls.h"
#include "Dialog.h"
#include "Paint.h"

// A control's paint: BeginPaint's context with the client rectangle; the control's font and the
// face colour behind its text.
struct UiControlPaint {
    explicit UiControlPaint(HWND window);
    ~UiControlPaint();
    UiControlPaint(const UiControlPaint&) = delete;
    UiControlPaint& operator=(const UiControlPaint&) = delete;
    HWND w;
    PAINTSTRUCT ps;
    HDC dc;
    RECT r;
};

void UI_FillSys(HDC dc, RECT r, int colourIndex);
// The two-colour edge of a raised or sunken rectangle.
void UI_SysEdge(HDC dc, const RECT& r, int topLeft, int bottomRight);
// One line of text: align 0 left, 1 centred; centred down in the rectangle.
void UI_TextLine(HDC dc, const RECT& r, std::u16string_view text, int align);
SIZE UI_TextSize(HWND window, std::u16string_view text);

// A control's state record: made at WM_NCCREATE, freed at WM_NCDESTROY; the classes keep it in
// their first extra long.
template <typename State>
State* UI_ControlState(HWND w)
{
    return reinterpret_cast<State*>(GetWindowLongPtrW(w, 0));
}
template <typename State>
void UI_AttachState(HWND w, State* state)
{
    SetWindowLongPtrW(w, 0, reinterpret_cast<LONG_PTR>(state));
}
template <typename State>
void UI_DropState(HWND w)
{
    delete UI_ControlState<State>(w);
    SetWindowLongPtrW(w, 0, 0);
}

// The common controls' procedures, one file each; UI_RegisterCommonControls registers them.
WNDPROC UI_TabControlProc();
WNDPROC UI_UpDownProc();
WNDPROC UI_TrackbarProc();
WNDPROC UI_ToolTipProc();
WNDPROC UI_TreeViewProc();

// What every common control does with the messages it leaves: no erasing (it paints its whole
// client), a repaint when it is enabled or disabled, the default for the rest.
LRESULT UI_ControlDefault(HWND w, UINT message, WPARAM wParam, LPARAM lParam);

// A common control's procedure: its state record made at WM_NCCREATE and freed after
// WM_NCDESTROY, WM_PAINT to paint, every other message handed to handle with the state.
template <typename State, LRESULT (*Handle)(HWND, State&, UINT, WPARAM, LPARAM), void (*Paint)(HWND, State&)>
LRESULT UI_ControlProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        UI_AttachState(w, new State);
        return DefWindowProcW(w, message, wParam, lParam);
    }
    State* s = UI_ControlState<State>(w);
    if (s == nullptr)
        return DefWindowProcW(w, message, wParam, lParam);
    if (message == WM_PAINT) {
        Paint(w, *s);
        return 0;
    }
    const LRESULT answer = Handle(w, *s, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        UI_DropState<State>(w);
    return answer;
}
