// What the common controls share beyond ControlDraw.h: their paint context, text lines, parent
// notifications and one procedure shape.
#pragma once
#include <string_view>

#include "ControlDraw.h"
#include "Controls.h"
#include "Dialog.h"
#include "Paint.h"

// A control's paint: BeginPaint's context with the client rectangle; the control's font and the
// face colour behind its text.
struct UiCommonPaint {
    explicit UiCommonPaint(HWND window);
    ~UiCommonPaint();
    UiCommonPaint(const UiCommonPaint&) = delete;
    UiCommonPaint& operator=(const UiCommonPaint&) = delete;
    HWND w;
    PAINTSTRUCT ps;
    HDC dc;
    RECT r;
    HGDIOBJ oldFont = nullptr;
};

// One line of text: align 0 left, 1 centred; centred down in the rectangle.
void UI_TextLine(HDC dc, const RECT& r, std::u16string_view text, int align);
SIZE UI_TextSize(HWND window, std::u16string_view text);

// The common controls' procedures, one file each; UI_RegisterCommonControls registers them.
WNDPROC UI_TabControlProc();
WNDPROC UI_UpDownProc();
WNDPROC UI_TrackbarProc();
WNDPROC UI_ToolTipProc();
WNDPROC UI_TreeViewProc();

// The input layer tells the tool tips of the thread what the user does: WM_MOUSEMOVE,
// WM_LBUTTONDOWN or WM_RBUTTONDOWN over the window under the mouse (null over none) at the
// screen point, or WM_KEYDOWN for any key (the tips hide).
void UI_ToolTipsSeeInput(UINT message, HWND under, POINT screen);

// What every common control does with the messages it leaves: no erasing (it paints its whole
// client), a repaint when it is enabled or disabled, the default for the rest.
LRESULT UI_ControlDefault(HWND w, UINT message, WPARAM wParam, LPARAM lParam);

// The extra long after the state record that holds the font WM_SETFONT gave a common control.
constexpr int UI_COMMON_FONT_LONG = UI_CONTROL_EXTRA;

// A common control's procedure: its state record made at WM_NCCREATE and freed after
// WM_NCDESTROY, WM_PAINT to paint, the font kept for the paint, every other message handed to
// handle with the state.
template <typename State, LRESULT (*Handle)(HWND, State&, UINT, WPARAM, LPARAM), void (*Paint)(HWND, State&)>
LRESULT UI_ControlProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        UI_SetControlState(w, new State);
        return DefWindowProcW(w, message, wParam, lParam);
    }
    if (LRESULT answer = 0; UI_FontMessage(w, UI_COMMON_FONT_LONG, message, wParam, lParam, &answer))
        return answer;
    State* s = UI_ControlState<State>(w);
    if (s == nullptr)
        return DefWindowProcW(w, message, wParam, lParam);
    if (message == WM_PAINT) {
        Paint(w, *s);
        return 0;
    }
    const LRESULT answer = Handle(w, *s, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        UI_DropControlState<State>(w);
    return answer;
}
