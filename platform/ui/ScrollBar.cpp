/*
 * Keeps the range, page and position of scroll bars, draws them, and turns mouse and key input
 * into messages to the parent. One function, layout, works out where the parts lie for drawing,
 * hit testing and dragging, so the three agree. The exported calls find a bar through barOf; for
 * SB_CTL they send SBM_ messages to the control's procedure, while a window's own two bars are
 * read or changed in place. A drag changes only the track value: the position, and with it the
 * drawn thumb, waits for the parent to set it.
 */
#include "ScrollBar.h"


#include "ControlDraw.h"
#include "Controls.h"
#include "Dialog.h"
#include "LastError.h"
#include "WindowTable.h"

namespace {

constexpr int kMinThumb = 8;

// Where the parts of a bar lie along its length.
struct BarLayout {
    int start, end;            // the whole bar
    int arrow;                 // the length of each arrow button
    int thumbStart, thumbEnd;  // empty when the bar cannot move
};

// How far the position can move: 0..99 with a page of 10 gives 99 - 9 - 0 = 90. Pages of 0 and 1
// both leave the full range. Zero or less means that the bar cannot move.
int span(const UiScrollBar& bar)
{
    const int page = bar.page > 0 ? static_cast<int>(bar.page) - 1 : 0;
    return bar.max - page - bar.min;
}

// Example: a vertical bar 16 wide and 200 long, range 0..99, page 10, position 45. The arrows take
// 16 each, the track runs from 16 to 184 (168 long), the thumb is 168 * 10 / 100 = 16 long, its
// offset is (168 - 16) * 45 / 90 = 76, so it lies at 92..108.
BarLayout layout(const RECT& r, bool vertical, const UiScrollBar& bar)
{
    BarLayout l;
    l.start = vertical ? r.top : r.left;
    l.end = vertical ? r.bottom : r.right;
    const int across = vertical ? r.right - r.left : r.bottom - r.top;
    const int length = l.end - l.start;
    // Arrows are square until the bar is too short for two of them; then each gets half the
    // length.
    l.arrow = across < length / 2 ? across : length / 2;
    const int trackStart = l.start + l.arrow, trackLength = length - 2 * l.arrow;
    const int range = bar.max - bar.min + 1;
    // Equal ends mean no thumb. The early returns below rely on this, and callers test for it.
    l.thumbStart = l.thumbEnd = trackStart;
    if (span(bar) <= 0 || trackLength <= 0)
        return l;
    // With no page size the thumb is square. The product is taken in 64 bits, since a long track
    // times a large page can pass the int range.
    int thumb = bar.page > 0 ? static_cast<int>(static_cast<long long>(trackLength) * bar.page / range) : across;
    if (thumb < kMinThumb)
        thumb = kMinThumb;
    // A track shorter than the smallest thumb shows none, though the bar still has positions to
    // move through.
    if (thumb > trackLength)
        return l;
    const long long offset = static_cast<long long>(trackLength - thumb) * (bar.pos - bar.min) / span(bar);
    l.thumbStart = trackStart + static_cast<int>(offset);
    l.thumbEnd = l.thumbStart + thumb;
    return l;
}

int clampPos(const UiScrollBar& bar, int pos)
{
    // A bar that cannot move has min as its only position.
    const int top = bar.min + (span(bar) > 0 ? span(bar) : 0);
    return pos < bar.min ? bar.min : pos > top ? top : pos;
}

// The bar of a window: its own two, or the control's.
UiScrollBar* barOf(HWND window, int bar, const char* call, UiWindow** record)
{
    UiWindow* w = UI_Window(window, call);
    if (w == nullptr)
        return nullptr;
    // SB_BOTH is refused too: the value indexes the three bars of the record.
    if (bar < SB_HORZ || bar > SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *record = w;
    return &w->bars[bar];
}

// Range, page and position go in this order because each is limited by the ones before it. The
// position is clamped even when only the range or page changed: position 95 in 0..99 becomes 90
// once the page is 10.
int apply(UiScrollBar& bar, const SCROLLINFO& info)
{
    if (info.fMask & SIF_RANGE) {
        bar.min = info.nMin;
        // An inverted range collapses to the single value nMin.
        bar.max = info.nMax < info.nMin ? info.nMin : info.nMax;
    }
    if (info.fMask & SIF_PAGE) {
        const long long room = static_cast<long long>(bar.max) - bar.min + 1;
        // A page is cut to the number of values in the range: 50 over 0..9 becomes 10.
        bar.page = static_cast<long long>(info.nPage) > room ? static_cast<UINT>(room) : info.nPage;
    }
    if (info.fMask & SIF_POS)
        bar.pos = info.nPos;
    bar.pos = clampPos(bar, bar.pos);
    return bar.pos;
}

// Fields whose mask bit is not set keep what the caller had in them.
void read(const UiScrollBar& bar, SCROLLINFO* info)
{
    if (info->fMask & SIF_RANGE) {
        info->nMin = bar.min;
        info->nMax = bar.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = bar.page;
    if (info->fMask & SIF_POS)
        info->nPos = bar.pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = bar.track;
}

// The control's own drag: the part pressed and, for the thumb, where in it the mouse took it.
struct ScrollState {
    // The SB_ code of the part held down. None is -1, because 0 is SB_LINEUP.
    int pressed = -1;
    // Distance in pixels from the thumb's leading edge to the mouse.
    int grip = 0;
};

bool verticalControl(HWND w)
{
    return (GetWindowLongW(w, GWL_STYLE) & SBS_VERT) != 0;
}

// The message carries only the low 16 bits of pos; a parent with a larger range can read the full
// value through SIF_TRACKPOS.
void tellParent(HWND w, WORD code, int pos)
{
    if (HWND parent = GetParent(w))
        SendMessageW(parent, verticalControl(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                     reinterpret_cast<LPARAM>(w));
}

int along(HWND w, LPARAM lParam)
{
    // The coordinates are signed: while the mouse is captured they go negative left of or above
    // the control.
    return verticalControl(w) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
}

// The thumb's position when its leading edge is at the point less the grip.
int posAt(HWND w, const UiScrollBar& bar, int at, int grip)
{
    RECT r;
    GetClientRect(w, &r);
    const BarLayout l = layout(r, verticalControl(w), bar);
    // The pixels the thumb can travel, which makes this the reverse of the offset in layout.
    const int room = (l.end - l.arrow) - (l.start + l.arrow) - (l.thumbEnd - l.thumbStart);
    if (room <= 0 || span(bar) <= 0)
        return bar.pos;
    const long long moved = static_cast<long long>(at - grip - (l.start + l.arrow)) * span(bar);
    // Rounds to the nearest position, halves away from zero. With 152 pixels of room and a span of
    // 90, a leading edge 77 pixels into the track gives (6930 + 76) / 152 = 46, where plain
    // division would give 45.
    return clampPos(bar, bar.min + static_cast<int>((moved + (moved >= 0 ? room / 2 : -room / 2)) / room));
}

void paint(HWND w, UiScrollBar& bar)
{
    UiControlPaint paint(w, nullptr);
    if (paint.dc == nullptr)
        return;
    const HBRUSH brush = UI_ControlColours(w, paint.dc, WM_CTLCOLORSCROLLBAR, COLOR_SCROLLBAR, COLOR_BTNTEXT);
    FillRect(paint.dc, &paint.client, brush);
    UI_DrawScrollBar(paint.dc, paint.client, verticalControl(w), bar, paint.enabled);
}

} // namespace

void UI_DrawScrollBar(HDC dc, const RECT& r, bool vertical, const UiScrollBar& bar, bool enabled)
{
    const BarLayout l = layout(r, vertical, bar);
    // A disabled bar is drawn like one that cannot move: no thumb, and the arrows are told so.
    const bool moves = enabled && l.thumbEnd > l.thumbStart;
    auto part = [&](int from, int to) {
        return vertical ? RECT{r.left, from, r.right, to} : RECT{from, r.top, to, r.bottom};
    };
    UI_FillSys(dc, part(l.start + l.arrow, l.end - l.arrow), COLOR_SCROLLBAR);
    UI_ArrowButton(dc, part(l.start, l.start + l.arrow), vertical ? 0 : 2, false, moves);
    UI_ArrowButton(dc, part(l.end - l.arrow, l.end), vertical ? 1 : 3, false, moves);
    if (moves) {
        const RECT thumb = part(l.thumbStart, l.thumbEnd);
        UI_FillSys(dc, thumb, COLOR_BTNFACE);
        UI_Edge(dc, thumb, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    }
}

int UI_ScrollBarHit(const RECT& r, bool vertical, const UiScrollBar& bar, POINT p)
{
    // The right and bottom edges lie outside, as usual for a RECT.
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom)
        return -1;
    const BarLayout l = layout(r, vertical, bar);
    const int at = vertical ? p.y : p.x;
    if (at < l.start + l.arrow)
        return SB_LINEUP;
    if (at >= l.end - l.arrow)
        return SB_LINEDOWN;
    // Without a thumb the track answers nothing, but the arrows above still do.
    if (l.thumbEnd <= l.thumbStart)
        return -1;
    if (at < l.thumbStart)
        return SB_PAGEUP;
    if (at >= l.thumbEnd)
        return SB_PAGEDOWN;
    return SB_THUMBTRACK;
}

LRESULT UI_ScrollBarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    UiWindow* record = UI_Window(w, "ScrollBar");
    if (record == nullptr)
        return 0;
    UiScrollBar& bar = record->bars[SB_CTL];
    // Null until WM_NCCREATE has made the state, so the mouse cases test it.
    auto* state = UI_ControlState<ScrollState>(w);
    switch (message) {
    case WM_NCCREATE:
        if (UI_MakeControlState<ScrollState>(w) == nullptr)
            return FALSE;
        bar = UiScrollBar{0, 0, 0, 0, 0};
        return DefWindowProcW(w, message, wParam, lParam);
    case WM_NCDESTROY:
        UI_DropControlState<ScrollState>(w);
        return DefWindowProcW(w, message, wParam, lParam);
    case WM_GETDLGCODE:
        // Keeps a dialog from using the arrow keys to move the focus, so that they reach
        // WM_KEYDOWN.
        return DLGC_WANTARROWS;
    case SBM_SETPOS: {
        const int old = bar.pos;
        bar.pos = clampPos(bar, static_cast<int>(wParam));
        if (lParam && bar.pos != old)
            InvalidateRect(w, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS:
        return bar.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        const int old = bar.pos;
        // A narrower range can move the position too; the value returned is the one from before.
        apply(bar, {sizeof(SCROLLINFO), SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0});
        if (message == SBM_SETRANGEREDRAW)
            InvalidateRect(w, nullptr, TRUE);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam != 0)
            *reinterpret_cast<int*>(wParam) = bar.min;
        if (lParam != 0)
            *reinterpret_cast<int*>(lParam) = bar.max;
        return 0;
    case SBM_SETSCROLLINFO: {
        const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (info == nullptr)
            return bar.pos;
        const int pos = apply(bar, *info);
        if (wParam)
            InvalidateRect(w, nullptr, TRUE);
        return pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (info == nullptr)
            return FALSE;
        read(bar, info);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    // A double click counts as a second press, so quick clicks on an arrow each scroll.
    case WM_LBUTTONDBLCLK: {
        if (GetWindowLongW(w, GWL_STYLE) & WS_TABSTOP)
            SetFocus(w);
        RECT r;
        GetClientRect(w, &r);
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int hit = UI_ScrollBarHit(r, verticalControl(w), bar, p);
        if (hit < 0 || state == nullptr)
            return 0;
        // With the capture, moves and the release arrive even when the mouse has left the control.
        SetCapture(w);
        state->pressed = hit;
        if (hit == SB_THUMBTRACK) {
            const BarLayout l = layout(r, verticalControl(w), bar);
            // Remembering the grip keeps the thumb from jumping its edge to the mouse on the first
            // move.
            state->grip = along(w, lParam) - l.thumbStart;
            // A release without any move then reports the current position.
            bar.track = bar.pos;
            return 0;
        }
        tellParent(w, static_cast<WORD>(hit), 0);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (state != nullptr && state->pressed == SB_THUMBTRACK) {
            const int pos = posAt(w, bar, along(w, lParam), state->grip);
            // The parent hears only of changed positions, and track is stored first so that it can
            // read the new value while handling the message.
            if (pos != bar.track) {
                bar.track = pos;
                tellParent(w, SB_THUMBTRACK, pos);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        if (state == nullptr || state->pressed < 0)
            return 0;
        const bool thumb = state->pressed == SB_THUMBTRACK;
        // Cleared before the capture is released and the parent told, so messages arriving
        // meanwhile find no drag in progress.
        state->pressed = -1;
        if (GetCapture() == w)
            ReleaseCapture();
        if (thumb)
            tellParent(w, SB_THUMBPOSITION, bar.track);
        tellParent(w, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: {
        WORD code;
        switch (wParam) {
        // Both arrow pairs work whichever way the bar lies.
        case VK_UP:
        case VK_LEFT:
            code = SB_LINEUP;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            code = SB_LINEDOWN;
            break;
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        default:
            return DefWindowProcW(w, message, wParam, lParam);
        }
        tellParent(w, message == WM_KEYDOWN ? code : SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_ENABLE:
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        paint(w, bar);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, since paint fills the whole client area itself.
        return 1;
    default:
        return DefWindowProcW(w, message, wParam, lParam);
    }
}

extern "C" {

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw)
{
    UiWindow* w = nullptr;
    UiScrollBar* b = barOf(window, bar, "SetScrollInfo", &w);
    if (b == nullptr || info == nullptr)
        return 0;
    // Going through the window procedure lets a subclass of the control see the request.
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageW(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    const int pos = apply(*b, *info);
    if (redraw)
        InvalidateRect(window, nullptr, TRUE);
    return pos;
}

BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info)
{
    UiWindow* w = nullptr;
    UiScrollBar* b = barOf(window, bar, "GetScrollInfo", &w);
    if (b == nullptr || info == nullptr)
        return FALSE;
    if (bar == SB_CTL)
        return static_cast<BOOL>(SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    read(*b, info);
    return TRUE;
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw)
{
    UiWindow* w = nullptr;
    UiScrollBar* b = barOf(window, bar, "SetScrollPos", &w);
    // Failure gives 0, which can also be a real position.
    if (b == nullptr)
        return 0;
    if (bar == SB_CTL)
        return static_cast<int>(SendMessageW(window, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
    const int old = b->pos;
    b->pos = clampPos(*b, pos);
    if (redraw && b->pos != old)
        InvalidateRect(window, nullptr, TRUE);
    return old;
}

int GetScrollPos(HWND window, int bar)
{
    UiWindow* w = nullptr;
    UiScrollBar* b = barOf(window, bar, "GetScrollPos", &w);
    if (b == nullptr)
        return 0;
    return bar == SB_CTL ? static_cast<int>(SendMessageW(window, SBM_GETPOS, 0, 0)) : b->pos;
}

BOOL SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw)
{
    UiWindow* w = nullptr;
    UiScrollBar* b = barOf(window, bar, "SetScrollRange", &w);
    if (b == nullptr)
        return FALSE;
    // Subtracted in 64 bits, as the int difference could overflow: -1 to 0x7FFFFFFF is one too
    // wide and is refused, leaving the bar as it was.
    if (static_cast<long long>(max) - min > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bar == SB_CTL) {
        SendMessageW(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(min), max);
        return TRUE;
    }
    apply(*b, {sizeof(SCROLLINFO), SIF_RANGE, min, max, 0, 0, 0});
    if (redraw)
        InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* min, int* max)
{
    UiWindow* w = nullptr;
    UiScrollBar* b = barOf(window, bar, "GetScrollRange", &w);
    if (b == nullptr || min == nullptr || max == nullptr)
        return FALSE;
    if (bar == SB_CTL) {
        SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(min), reinterpret_cast<LPARAM>(max));
        return TRUE;
    }
    *min = b->min;
    *max = b->max;
    return TRUE;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show)
{
    UiWindow* w = UI_Window(window, "ShowScrollBar");
    if (w == nullptr)
        return FALSE;
    // For the control this shows or hides the window itself; for the others only style bits
    // change, and range and position stay.
    if (bar == SB_CTL) {
        ShowWindow(window, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    const DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL : 0;
    if (bits == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const DWORD changed = show ? style | bits : style & ~bits;
    // No repaint when the bars already are as asked.
    if (changed != style) {
        SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(changed));
        InvalidateRect(window, nullptr, TRUE);
    }
    return TRUE;
}

}
