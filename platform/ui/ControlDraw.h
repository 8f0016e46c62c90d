// What the edit, list, combo and scroll-bar controls share: their state record behind the first
// extra long, the parent's colours, the font they were given, and the few shapes they draw.
#pragma once
#include <new>
#include <string>

#include "Message.h"
#include "Paint.h"
#include "Window.h"

constexpr int UI_CONTROL_EXTRA = static_cast<int>(sizeof(LONG_PTR));

// The control's record, made at WM_NCCREATE and gone at WM_NCDESTROY.
template <typename T>
T* UI_ControlState(HWND w)
{
    return reinterpret_cast<T*>(GetWindowLongPtrW(w, 0));
}
template <typename T>
void UI_SetControlState(HWND w, T* state)
{
    SetWindowLongPtrW(w, 0, reinterpret_cast<LONG_PTR>(state));
}
// A fresh record for the control (WM_NCCREATE), null when there is no memory for it.
template <typename T>
T* UI_MakeControlState(HWND w)
{
    T* state = new (std::nothrow) T;
    if (state != nullptr)
        UI_SetControlState(w, state);
    return state;
}
// The record goes with the window (WM_NCDESTROY).
template <typename T>
void UI_DropControlState(HWND w)
{
    delete UI_ControlState<T>(w);
    UI_SetControlState<T>(w, nullptr);
}

// A control's paint: BeginPaint's context with the control's font selected, its client and
// whether it is enabled; the font goes back and the paint ends with it.
struct UiControlPaint {
    UiControlPaint(HWND window, HFONT font);
    ~UiControlPaint();
    UiControlPaint(const UiControlPaint&) = delete;
    UiControlPaint& operator=(const UiControlPaint&) = delete;
    HWND w;
    PAINTSTRUCT ps;
    HDC dc;
    RECT client;
    bool enabled;
    HGDIOBJ oldFont;
};

HBRUSH UI_SysBrush(int index);
void UI_FillSys(HDC dc, const RECT& r, int colourIndex);
// The two-colour edge of a raised or sunken rectangle, one pixel wide.
void UI_Edge(HDC dc, const RECT& r, int topLeft, int bottomRight);
// The two-pixel sunken edge of edit and list fields; answers the rectangle inside it.
RECT UI_SunkenField(HDC dc, const RECT& r);
// A raised button face with a filled triangle pointing up (0), down (1), left (2) or right (3).
void UI_ArrowButton(HDC dc, const RECT& r, int direction, bool pushed, bool enabled);
// Asks the parent (or the owner for a popup) for colours with message; the brush it answers, or
// the system colour when it answers none. The text colour and its background are set on dc.
HBRUSH UI_ControlColours(HWND w, HDC dc, UINT message, int backgroundIndex, int textIndex);
// Selects the control's font (WM_SETFONT), the stock GUI font without one; answers the old one.
HGDIOBJ UI_SelectControlFont(HDC dc, HFONT font);
// WM_SETFONT and WM_GETFONT for a control that keeps its font in the extra long at slot; false
// for other messages.
bool UI_FontMessage(HWND w, int slot, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer);
// The height of a line of the font, at least 1.
int UI_LineHeight(HFONT font);
int UI_TextWidth(HDC dc, std::u16string_view text);
// Sends a WM_COMMAND notification to the parent with the control's id.
void UI_Notify(HWND w, WORD code);

// Type-ahead of the lists: characters typed close together (a second on the thread's clock) make
// a prefix to look for; the same letter again goes on to the next entry that starts with it.
struct UiTypeAhead {
    std::u16string typed;
    DWORD last = 0;
};
// The prefix to look for after the character; fromCurrent: the search starts at the current entry
// (the longer prefix may still be it), else after it.
std::u16string UI_TypeAhead(UiTypeAhead& t, char16_t c, bool* fromCurrent);
