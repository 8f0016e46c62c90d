// The trackbar: a thumb on a channel between a minimum and a maximum. Every move tells the
// parent with WM_HSCROLL (WM_VSCROLL for TBS_VERT), lParam the trackbar: arrows step a line
// (TB_LINEUP, TB_LINEDOWN), Page Up and Down and a click beside the thumb a page (TB_PAGEUP,
// TB_PAGEDOWN), Home and End the ends (TB_TOP, TB_BOTTOM); a drag of the thumb sends
// TB_THUMBTRACK for each new position and TB_THUMBPOSITION where it is let go, both with the
// position in the high word. Each gesture ends with TB_ENDTRACK (the key or button coming up).
// Ends given the wrong way round are put in order.
#include <algorithm>

#include "CommonControls.h"
#include "CommonControlDraw.h"

namespace {

// With kThumbHalf at 5, the margin keeps the whole thumb inside the client at both ends: at the
// minimum it spans 3 to 13. A longer thumb needs a larger margin.
constexpr int kMargin = 8;     // channel ends from the client's edges
constexpr int kThumbHalf = 5;  // half the thumb's length along the channel

// dragging is true from a press on the thumb until the button comes up. pos is kept between
// minimum and maximum by setPos and setRange, and the drawing code relies on that.
struct TrackState {
    int minimum = 0;
    int maximum = 100;
    int pos = 0;
    int page = 20;
    int line = 1;
    int ticFrequency = 1;
    bool dragging = false;
};

bool vertical(HWND w)
{
    return (GetWindowLongW(w, GWL_STYLE) & TBS_VERT) != 0;
}

// The channel's first and last client points along its axis.
void channel(HWND w, int* first, int* last)
{
    RECT r;
    GetClientRect(w, &r);
    // The max below keeps last from falling before first. A client shorter than two margins gives
    // a channel of no length, which posAt has to check for.
    const int length = vertical(w) ? r.bottom : r.right;
    *first = kMargin;
    *last = std::max(kMargin, length - kMargin);
}

// The inverse of posAt. With a client 216 long the channel runs from 8 to 208, so position 25 of 0
// to 100 lies at 8 + 25 * 200 / 100 = 58. The product is taken in 64 bits because a wide range
// times the channel length can pass an int. An empty range puts the thumb at the channel's start.
int pointOf(HWND w, const TrackState& s, int pos)
{
    int first, last;
    channel(w, &first, &last);
    const int span = s.maximum - s.minimum;
    return span <= 0 ? first : first + static_cast<int>(static_cast<long long>(pos - s.minimum) * (last - first) / span);
}

int posAt(HWND w, const TrackState& s, int point)
{
    int first, last;
    channel(w, &first, &last);
    // A channel of no length would divide by zero below.
    if (last <= first)
        return s.minimum;
    const long long span = s.maximum - s.minimum;
    const long long offset = std::clamp(point, first, last) - first;
    // Adding half the channel's length rounds to the nearest position instead of down. On a
    // channel from 8 to 208 with a range of 0 to 100, point 58 gives (50 * 100 + 100) / 200 = 25
    // and point 59 gives 5200 / 200 = 26.
    return s.minimum + static_cast<int>((offset * span + (last - first) / 2) / (last - first));
}

// Changes and redraws but does not tell the parent; the callers that handle a user's gesture do
// that. TBM_SETPOS therefore moves the thumb silently.
void setPos(HWND w, TrackState& s, int pos)
{
    const int clamped = std::clamp(pos, s.minimum, s.maximum);
    if (clamped != s.pos) {
        s.pos = clamped;
        InvalidateRect(w, nullptr, TRUE);
    }
}

// MAKEWPARAM keeps only the low 16 bits of pos. A parent that needs a larger position has to ask
// with TBM_GETPOS.
void tell(HWND w, WORD code, int pos)
{
    if (HWND parent = GetParent(w))
        SendMessageW(parent, vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(w));
}

void move(HWND w, TrackState& s, WORD code)
{
    switch (code) {
    case TB_LINEUP: setPos(w, s, s.pos - s.line); break;
    case TB_LINEDOWN: setPos(w, s, s.pos + s.line); break;
    case TB_PAGEUP: setPos(w, s, s.pos - s.page); break;
    case TB_PAGEDOWN: setPos(w, s, s.pos + s.page); break;
    case TB_TOP: setPos(w, s, s.minimum); break;
    case TB_BOTTOM: setPos(w, s, s.maximum); break;
    default: break;
    }
    // The position is stored before the parent hears of it, so a TBM_GETPOS sent from the parent's
    // handler reads the new one. The message goes out even when the thumb was already at the end
    // and did not move.
    tell(w, code, 0);
}

void setRange(HWND w, TrackState& s, int a, int b)
{
    s.minimum = std::min(a, b);
    s.maximum = std::max(a, b);
    // A narrower range pulls the position in with it: position 80 under new ends 50 and 10 becomes
    // 50 in a range of 10 to 50. The redraw is unconditional because the ticks and the thumb shift
    // even when pos stays the same.
    s.pos = std::clamp(s.pos, s.minimum, s.maximum);
    InvalidateRect(w, nullptr, TRUE);
}

// Both paint and the button handler use this rectangle, so the thumb is hit exactly where it is
// drawn.
RECT thumbRect(HWND w, const TrackState& s)
{
    RECT r;
    GetClientRect(w, &r);
    const int at = pointOf(w, s, s.pos);
    return vertical(w) ? RECT{r.left + 2, at - kThumbHalf, r.right - 2, at + kThumbHalf}
                       : RECT{at - kThumbHalf, r.top + 2, at + kThumbHalf, r.bottom - 2};
}

void paint(HWND w, TrackState& s)
{
    UiCommonPaint p(w);
    if (p.dc == nullptr)
        return;
    const bool vert = vertical(w);
    // A greyed trackbar is drawn flat and its ticks grey, as the field beside it is.
    const bool enabled = IsWindowEnabled(w) != FALSE;
    UI_FillSys(p.dc, p.r, COLOR_BTNFACE);
    int first, last;
    channel(w, &first, &last);
    const int middle = vert ? (p.r.left + p.r.right) / 2 : (p.r.top + p.r.bottom) / 2;
    const RECT groove = vert ? RECT{middle - 2, first, middle + 2, last} : RECT{first, middle - 2, last, middle + 2};
    UI_FillSys(p.dc, groove, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    UI_Edge(p.dc, groove, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    if (!(GetWindowLongW(w, GWL_STYLE) & TBS_NOTICKS) && s.ticFrequency > 0 && s.maximum > s.minimum) {
        // The counter is 64 bits wide so that the step past a maximum near the int limit still
        // ends the loop. The maximum gets a tick only when the frequency divides the range: 0 to
        // 100 by 30 draws 0, 30, 60 and 90.
        for (long long v = s.minimum; v <= s.maximum; v += s.ticFrequency) {
            const int at = pointOf(w, s, static_cast<int>(v));
            UI_FillSys(p.dc, vert ? RECT{p.r.right - 4, at, p.r.right - 1, at + 1} : RECT{at, p.r.bottom - 4, at + 1, p.r.bottom - 1},
                       enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
        }
    }
    // The thumb is drawn after the groove and the ticks so that it covers them.
    const RECT thumb = thumbRect(w, s);
    UI_FillSys(p.dc, thumb, GetFocus() == w ? COLOR_3DLIGHT : COLOR_BTNFACE);
    UI_Edge(p.dc, thumb, COLOR_BTNHIGHLIGHT, enabled ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
    if (GetFocus() == w)
        DrawFocusRect(p.dc, &p.r);
}

// These must stay the keys that WM_KEYDOWN turns into moves; a key in only one of the two lists
// would lose its TB_ENDTRACK or send one with no move before it.
bool isMoveKey(WPARAM key)
{
    return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
           key == VK_HOME || key == VK_END;
}

LRESULT CALLBACK_trackbar(HWND w, TrackState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    TrackState* s = &state;
    switch (message) {
    case TBM_GETPOS:
        return s->pos;
    case TBM_GETRANGEMIN:
        return s->minimum;
    case TBM_GETRANGEMAX:
        return s->maximum;
    case TBM_SETPOS:
        setPos(w, *s, static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGE:
        // The two ends come packed as 16-bit halves. The cast to SHORT restores the sign: 0xFFF6
        // is -10, not 65526.
        setRange(w, *s, static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lParam))));
        return 0;
    case TBM_SETRANGEMIN:
        // The other end is passed on as it is and setRange sorts the pair, so a minimum of 150
        // against a maximum of 100 gives 100 to 150.
        setRange(w, *s, static_cast<int>(lParam), s->maximum);
        return 0;
    case TBM_SETRANGEMAX:
        setRange(w, *s, s->minimum, static_cast<int>(lParam));
        return 0;
    case TBM_SETTICFREQ:
        // Zero or less is stored as given; paint tests for it, since its tick loop would not
        // advance.
        s->ticFrequency = static_cast<int>(wParam);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case TBM_GETNUMTICS:
        return s->ticFrequency > 0 ? (s->maximum - s->minimum) / s->ticFrequency + 1 : 2;
    case TBM_SETPAGESIZE: {
        const int before = s->page;
        s->page = static_cast<int>(lParam);
        return before;
    }
    case TBM_GETPAGESIZE:
        return s->page;
    case TBM_SETLINESIZE: {
        const int before = s->line;
        s->line = static_cast<int>(lParam);
        return before;
    }
    case TBM_GETLINESIZE:
        return s->line;
    case WM_GETDLGCODE:
        // Without this a dialog would take the arrow keys to move the focus between controls.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT:
        case VK_UP: move(w, *s, TB_LINEUP); return 0;
        case VK_RIGHT:
        case VK_DOWN: move(w, *s, TB_LINEDOWN); return 0;
        case VK_PRIOR: move(w, *s, TB_PAGEUP); return 0;
        case VK_NEXT: move(w, *s, TB_PAGEDOWN); return 0;
        case VK_HOME: move(w, *s, TB_TOP); return 0;
        case VK_END: move(w, *s, TB_BOTTOM); return 0;
        default: return UI_ControlDefault(w, message, wParam, lParam);
        }
    case WM_KEYUP:
        if (isMoveKey(wParam))
            tell(w, TB_ENDTRACK, 0);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(w);
        // Capture keeps the moves and the button's release coming here when the pointer leaves the
        // window.
        SetCapture(w);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const RECT thumb = thumbRect(w, *s);
        if (at.x >= thumb.left && at.x < thumb.right && at.y >= thumb.top && at.y < thumb.bottom) {
            s->dragging = true;
            return 0;
        }
        const int along = vertical(w) ? at.y : at.x;
        // The side is judged from the thumb's middle, and one press moves one page.
        move(w, *s, along < pointOf(w, *s, s->pos) ? TB_PAGEUP : TB_PAGEDOWN);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->dragging) {
            // Captured points can lie outside the client, even at negative coordinates; posAt
            // clamps them to the channel.
            const int pos = posAt(w, *s, vertical(w) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam));
            // Several pixels can map to one position, so the parent hears only of real changes.
            if (pos != s->pos) {
                setPos(w, *s, pos);
                tell(w, TB_THUMBTRACK, s->pos);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == w)
            ReleaseCapture();
        if (s->dragging) {
            // The drag is over before the parent is told, so a mouse move handled during that call
            // no longer shifts the thumb. TB_THUMBPOSITION goes first because TB_ENDTRACK closes
            // the gesture.
            s->dragging = false;
            tell(w, TB_THUMBPOSITION, s->pos);
        }
        tell(w, TB_ENDTRACK, 0);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    default:
        return UI_ControlDefault(w, message, wParam, lParam);
    }
}

} // namespace

WNDPROC UI_TrackbarProc()
{
    // The message handler has no WM_PAINT case; paint is handed to the template separately, and
    // both work on the same TrackState type.
    return UI_ControlProc<TrackState, CALLBACK_trackbar, paint>;
}
