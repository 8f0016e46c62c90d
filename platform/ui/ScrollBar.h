// Scroll bars: the "ScrollBar" control (SB_CTL; SBS_VERT or horizontal) and a window's own two
// bars, which the controls that have them (a multi-line edit, a list box) draw in their client.
// A bar never moves itself: a click on an arrow, a page area or the thumb, or a key, tells the
// parent with WM_HSCROLL or WM_VSCROLL (the code in the low word, the thumb's place in the high
// word, the control in lParam), followed by SB_ENDSCROLL when the button or key is let go; the
// parent sets the new position. Positions stay within min..max - (page - 1).
#pragma once
#include "Message.h"
#include "Window.h"

struct UiScrollBar;

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

constexpr DWORD SBS_HORZ = 0x0;
constexpr DWORD SBS_VERT = 0x1;

constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
static_assert(sizeof(SCROLLINFO) == 28);

extern "C" {
// The new position; 0 for a bad window or bar.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
// The previous position.
int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* min, int* max);
// SB_HORZ, SB_VERT, SB_BOTH: adds or removes WS_HSCROLL / WS_VSCROLL; SB_CTL shows the control.
BOOL ShowScrollBar(HWND window, int bar, BOOL show);
}

LRESULT UI_ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A bar drawn by a control in r: arrows at both ends, the track, and the thumb.
void UI_DrawScrollBar(HDC dc, const RECT& r, bool vertical, const UiScrollBar& bar, bool enabled);
// The part of a bar at a point: SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK for
// the thumb, or -1 outside it.
int UI_ScrollBarHit(const RECT& r, bool vertical, const UiScrollBar& bar, POINT p);
