// The up-down control: two arrows that step a position between its two ends. The upper end is
// where the up arrow goes: with the upper end below the lower one the up arrow counts down. A
// step reads the buddy's text first (a user may have typed there), asks the parent
// (UDN_DELTAPOS, a non-zero answer drops the step), writes the buddy's text with
// UDS_SETBUDDYINT, and tells the parent with WM_VSCROLL (WM_HSCROLL for UDS_HORZ) and
// SB_THUMBPOSITION with the position in the high word, also when an end held the position;
// SB_ENDSCROLL follows when the mouse button comes up, or the arrow key (the buddy's too, with
// UDS_ARROWKEYS).
#include <algorithm>
#include <string>

#include "CommonControls.h"
#include "CommonControlDraw.h"

namespace {

struct UpDownState {
    int lower = 100;  // the system's defaults: the up arrow counts down from 100 to 0
    int upper = 0;
    int pos = 0;
    HWND buddy = nullptr;
    bool pressed = false;
};

DWORD styleOf(HWND w)
{
    return static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
}

int low(const UpDownState& s)
{
    return std::min(s.lower, s.upper);
}

int high(const UpDownState& s)
{
    return std::max(s.lower, s.upper);
}

int clampPos(const UpDownState& s, int pos)
{
    return std::clamp(pos, low(s), high(s));
}

std::u16string numberText(int value, bool thousands)
{
    std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value));
    if (thousands)
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
            digits.insert(static_cast<size_t>(at), 1, ',');
    std::u16string text = value < 0 ? u"-" : u"";
    text.append(digits.begin(), digits.end());
    return text;
}

// The buddy's number; false for text that is no number.
bool buddyNumber(HWND buddy, int* value)
{
    const std::u16string text = UI_WindowText(buddy);
    long long n = 0;
    size_t at = 0;
    while (at < text.size() && text[at] == u' ')
        ++at;
    const bool negative = at < text.size() && text[at] == u'-';
    at += negative ? 1 : 0;
    bool digits = false;
    for (; at < text.size(); ++at) {
        if (text[at] == u',')
            continue;
        if (text[at] < u'0' || text[at] > u'9')
            break;
        n = n * 10 + (text[at] - u'0');
        digits = true;
        if (n > 0x7FFFFFFF)
            return false;
    }
    while (at < text.size() && text[at] == u' ')
        ++at;
    if (!digits || at != text.size())
        return false;
    *value = static_cast<int>(negative ? -n : n);
    return true;
}

void showPos(HWND w, const UpDownState& s)
{
    const DWORD style = styleOf(w);
    if (s.buddy != nullptr && IsWindow(s.buddy) && (style & UDS_SETBUDDYINT))
        SetWindowTextW(s.buddy, numberText(s.pos, !(style & UDS_NOTHOUSANDS)).c_str());
}

// The position as the buddy shows it; false when the buddy's text is no number.
bool readBuddy(HWND w, UpDownState& s)
{
    if (s.buddy == nullptr || !IsWindow(s.buddy) || !(styleOf(w) & UDS_SETBUDDYINT))
        return true;
    int value = 0;
    if (!buddyNumber(s.buddy, &value))
        return false;
    s.pos = clampPos(s, value);
    return true;
}

void scrollParent(HWND w, WORD code, int pos)
{
    if (HWND parent = GetParent(w))
        SendMessageW(parent, (styleOf(w) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, pos),
                     reinterpret_cast<LPARAM>(w));
}

void step(HWND w, UpDownState& s, bool up)
{
    readBuddy(w, s);
    const int delta = (up == (s.upper >= s.lower)) ? 1 : -1;
    int target = s.pos + delta;
    if (target < low(s) || target > high(s))
        target = (styleOf(w) & UDS_WRAP) ? (delta > 0 ? low(s) : high(s)) : s.pos;
    NMUPDOWN note{{}, s.pos, target - s.pos};
    if (UI_SendNotify(w, UDN_DELTAPOS, &note.hdr) != 0 || !IsWindow(w))
        return;
    s.pos = clampPos(s, s.pos + note.iDelta);
    showPos(w, s);
    InvalidateRect(w, nullptr, TRUE);
    scrollParent(w, SB_THUMBPOSITION, s.pos);
}

// With UDS_ARROWKEYS the buddy's up and down arrow keys step the control: the buddy's procedure
// is wrapped, its own kept in a property, and the control it steps in another.
constexpr char16_t kBuddyProc[] = u"ZephUpDownBuddyProc";
constexpr char16_t kBuddySpin[] = u"ZephUpDownBuddySpin";

LRESULT buddyKeys(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto own = reinterpret_cast<WNDPROC>(GetPropW(buddy, kBuddyProc));
    HWND spin = static_cast<HWND>(GetPropW(buddy, kBuddySpin));
    const bool arrow = wParam == VK_UP || wParam == VK_DOWN;
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && arrow && spin != nullptr && IsWindow(spin) &&
        IsWindowEnabled(spin))
        return SendMessageW(spin, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        RemovePropW(buddy, kBuddyProc);
        RemovePropW(buddy, kBuddySpin);
    }
    return own != nullptr ? CallWindowProcW(own, buddy, message, wParam, lParam) : 0;
}

void release(HWND w, HWND buddy)
{
    if (buddy == nullptr || !IsWindow(buddy) || GetPropW(buddy, kBuddySpin) != w)
        return;
    SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropW(buddy, kBuddyProc)));
    RemovePropW(buddy, kBuddyProc);
    RemovePropW(buddy, kBuddySpin);
}

void attach(HWND w, UpDownState& s, HWND buddy)
{
    release(w, s.buddy);
    s.buddy = buddy;
    const DWORD style = styleOf(w);
    if (buddy != nullptr && (style & UDS_ARROWKEYS) && GetPropW(buddy, kBuddySpin) == nullptr) {
        SetPropW(buddy, kBuddySpin, w);
        SetPropW(buddy, kBuddyProc, reinterpret_cast<HANDLE>(GetWindowLongPtrW(buddy, GWLP_WNDPROC)));
        SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buddyKeys));
    }
    if (buddy == nullptr || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    // Aligned: the arrows sit on the buddy's side, and the buddy gives up their width.
    RECT b, mine;
    GetWindowRect(buddy, &b);
    GetWindowRect(w, &mine);
    POINT origin{b.left, b.top};
    ScreenToClient(GetParent(buddy), &origin);
    const int width = mine.right - mine.left, height = b.bottom - b.top, buddyWidth = b.right - b.left - width;
    const int x = (style & UDS_ALIGNRIGHT) ? origin.x + buddyWidth : origin.x;
    MoveWindow(buddy, (style & UDS_ALIGNRIGHT) ? origin.x : origin.x + width, origin.y, buddyWidth, height, TRUE);
    MoveWindow(w, x, origin.y, width, height, TRUE);
}

void paint(HWND w, UpDownState& s)
{
    UiCommonPaint p(w);
    if (p.dc == nullptr)
        return;
    const bool horz = (styleOf(w) & UDS_HORZ) != 0;
    const RECT r = p.r;
    const RECT first = horz ? RECT{r.left, r.top, (r.left + r.right) / 2, r.bottom} : RECT{r.left, r.top, r.right, (r.top + r.bottom) / 2};
    const RECT second = horz ? RECT{first.right, r.top, r.right, r.bottom} : RECT{r.left, first.bottom, r.right, r.bottom};
    for (const RECT& b : {first, second}) {
        UI_FillSys(p.dc, b, COLOR_BTNFACE);
        UI_Edge(p.dc, b, s.pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    }
    // The arrows: small triangles of lines, up (or left) in the first half.
    const int colour = IsWindowEnabled(w) ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    for (int half = 0; half < 2; ++half) {
        const RECT& b = half == 0 ? first : second;
        const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        for (int i = 0; i < 3; ++i) {
            const int along = half == 0 ? cy - 1 + i : cy + 1 - i;
            if (horz)
                UI_FillSys(p.dc, {half == 0 ? cx - 1 + i : cx + 1 - i, cy - i, (half == 0 ? cx - 1 + i : cx + 1 - i) + 1, cy + i + 1}, colour);
            else
                UI_FillSys(p.dc, {cx - i, along, cx + i + 1, along + 1}, colour);
        }
    }
}

LRESULT CALLBACK_updown(HWND w, UpDownState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    UpDownState* s = &state;
    switch (message) {
    case WM_CREATE:
        if (styleOf(w) & UDS_AUTOBUDDY)
            attach(w, *s, GetWindow(w, GW_HWNDPREV));
        return 0;
    case WM_DESTROY:
        release(w, s->buddy);
        return UI_ControlDefault(w, message, wParam, lParam);
    case UDM_SETRANGE:
        s->upper = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam)));
        s->lower = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lParam)));
        return 0;
    case UDM_SETRANGE32:
        s->lower = static_cast<int>(wParam);
        s->upper = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE:
        return static_cast<LRESULT>(MAKELPARAM(s->upper, s->lower));
    case UDM_GETRANGE32:
        if (wParam != 0)
            *reinterpret_cast<int*>(wParam) = s->lower;
        if (lParam != 0)
            *reinterpret_cast<int*>(lParam) = s->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int before = s->pos;
        s->pos = clampPos(*s, message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam)))
                                                    : static_cast<int>(lParam));
        showPos(w, *s);
        InvalidateRect(w, nullptr, TRUE);
        return before;
    }
    case UDM_GETPOS: {
        const bool ok = readBuddy(w, *s);
        return static_cast<LRESULT>(MAKELPARAM(s->pos, ok ? 0 : 1));
    }
    case UDM_GETPOS32: {
        const bool ok = readBuddy(w, *s);
        if (lParam != 0)
            *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
        return s->pos;
    }
    case UDM_SETBUDDY: {
        HWND before = s->buddy;
        attach(w, *s, reinterpret_cast<HWND>(wParam));
        return reinterpret_cast<LRESULT>(before);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(s->buddy);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        RECT r;
        GetClientRect(w, &r);
        const bool up = (styleOf(w) & UDS_HORZ) ? GET_X_LPARAM(lParam) >= (r.left + r.right) / 2
                                                : GET_Y_LPARAM(lParam) < (r.top + r.bottom) / 2;
        SetCapture(w);
        s->pressed = true;
        step(w, *s, up);
        return 0;
    }
    case WM_LBUTTONUP:
        if (!s->pressed)
            return 0;
        s->pressed = false;
        if (GetCapture() == w)
            ReleaseCapture();
        InvalidateRect(w, nullptr, TRUE);
        scrollParent(w, SB_ENDSCROLL, s->pos);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT) {
            step(w, *s, wParam == VK_UP || wParam == VK_RIGHT);
            return 0;
        }
        return UI_ControlDefault(w, message, wParam, lParam);
    case WM_KEYUP:
        if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT)
            scrollParent(w, SB_ENDSCROLL, s->pos);
        return 0;
    default:
        return UI_ControlDefault(w, message, wParam, lParam);
    }
}

} // namespace

WNDPROC UI_UpDownProc()
{
    return UI_ControlProc<UpDownState, CALLBACK_updown, paint>;
}
