// Tool tips: a popup that shows a tool's text once the mouse has rested on the tool for the
// initial delay (a timer on the test clock), below the mouse and inside the screen, as wide as the
// text or the maximum tip width (the text then wraps). With TTF_SUBCLASS the tool tip follows the
// mouse over the tool's window itself: the input layer tells every tool tip of the thread where
// the mouse is and which window it is over (UI_ToolTipsSeeInput). A disabled or transparent tool
// window passes the mouse to its parent, so a tool is hit when the window under the mouse is its
// window, inside it or one of its ancestors: the tip also shows over a greyed control, as
// TTS_ALWAYSTIP asks. The tip shows whether or not its owner is active: nothing here tracks
// activation.
#include <algorithm>
#include <string>
#include <vector>

#include "CommonControls.h"
#include "CommonControlDraw.h"
#include "Loader.h"

namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
// The tip's place below the mouse, clear of the pointer's arrow, and its margins round the text.
constexpr int kBelowPointer = 20;
constexpr int kMarginX = 4;
constexpr int kMarginY = 3;
// wParam of TTM_RELAYEVENT when the input layer relays: only tools of TTF_SUBCLASS follow it.
constexpr WPARAM kFromInput = 0x5A50;

struct Tool {
    UINT flags;
    HWND window;
    UINT_PTR id;
    RECT rect;
    std::u16string text;
    bool callback;  // the text is asked of the tool's window each time
    LPARAM param;
};

struct TipState {
    std::vector<Tool> tools;
    int maxWidth = -1;
    DWORD delay = PLT_TOOLTIP_INITIAL_DELAY;
    DWORD popDelay = PLT_TOOLTIP_AUTOPOP_DELAY;
    bool active = true;
    int waiting = -1;  // the tool the mouse rests on, its timer running
    int shown = -1;
    int quiet = -1;    // the tool under the mouse that shows nothing until the mouse leaves it
    POINT mouse{0, 0}; // screen point of the last mouse move over a tool
    std::u16string showing;
};

// The tool tips of the thread that have tools, for the input layer to tell.
std::vector<HWND>& liveTips()
{
    thread_local std::vector<HWND> list;
    return list;
}

// The window a tool looks at: the tool itself with TTF_IDISHWND, else its window.
HWND toolWindow(const Tool& t)
{
    return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.window;
}

// The tool's area on the screen; empty when its window is gone or hidden.
RECT screenArea(const Tool& t)
{
    HWND w = toolWindow(t);
    RECT r{};
    if (w == nullptr || !IsWindow(w) || !IsWindowVisible(w))
        return r;
    if (t.flags & TTF_IDISHWND) {
        GetWindowRect(w, &r);
        return r;
    }
    POINT a{t.rect.left, t.rect.top}, b{t.rect.right, t.rect.bottom};
    ClientToScreen(w, &a);
    ClientToScreen(w, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

bool inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The tool under the mouse: its area holds the point, and the window under the mouse is the
// tool's window, inside it, or an ancestor the mouse reached past it. The smallest area wins, so
// a control is told from the group box round it.
int hitTool(const TipState& s, HWND under, POINT screen, bool subclassOnly)
{
    int best = -1;
    long bestArea = 0;
    for (size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& t = s.tools[i];
        if (subclassOnly && (t.flags & TTF_SUBCLASS) == 0)
            continue;
        const HWND w = toolWindow(t);
        const RECT r = screenArea(t);
        if (!inside(r, screen) || under == nullptr || !(under == w || IsChild(w, under) || IsChild(under, w)))
            continue;
        const long area = static_cast<long>(r.right - r.left) * (r.bottom - r.top);
        if (best < 0 || area < bestArea) {
            best = static_cast<int>(i);
            bestArea = area;
        }
    }
    return best;
}

int findTool(const TipState& s, const TOOLINFOW* info)
{
    for (size_t i = 0; i < s.tools.size(); ++i)
        if (s.tools[i].window == info->hwnd && s.tools[i].id == info->uId)
            return static_cast<int>(i);
    return -1;
}

bool validInfo(const TOOLINFOW* info)
{
    return info != nullptr && info->cbSize >= offsetof(TOOLINFOW, lParam);
}

// A text given as characters or as a string of the instance named by an integer resource.
std::u16string textFrom(HINSTANCE instance, LPCWSTR text)
{
    const auto value = reinterpret_cast<uintptr_t>(text);
    if (value == 0)
        return u"";
    if (value < 0x10000) {
        WCHAR buffer[1024] = {};
        LoadStringW(instance, static_cast<UINT>(value), buffer, 1024);
        return buffer;
    }
    return text;
}

void setText(Tool& t, const TOOLINFOW* info)
{
    t.callback = info->lpszText == LPSTR_TEXTCALLBACKW;
    t.text = t.callback ? u"" : textFrom(info->hinst, info->lpszText);
}

// The text the tool shows now: its own, or the one its window gives.
std::u16string textNow(HWND tip, const Tool& t)
{
    if (!t.callback)
        return t.text;
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = t.id;
    info.hdr.code = static_cast<UINT>(TTN_GETDISPINFOW);
    info.uFlags = t.flags;
    info.lParam = t.param;
    if (t.window == nullptr || !IsWindow(t.window))
        return u"";
    SendMessageW(t.window, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
    if (info.lpszText != nullptr && info.lpszText != LPSTR_TEXTCALLBACKW)
        return textFrom(info.hinst, info.lpszText);
    info.szText[79] = 0;
    return info.szText;
}

void hide(HWND tip, TipState& s)
{
    KillTimer(tip, kShowTimer);
    KillTimer(tip, kPopTimer);
    s.waiting = -1;
    if (s.shown >= 0) {
        s.shown = -1;
        ShowWindow(tip, SW_HIDE);
    }
}

// Sizes the tip to its text (wrapped at the maximum width) and puts it below the mouse, or above
// it near the screen's foot, kept inside the screen.
void place(HWND tip, TipState& s)
{
    SetWindowTextW(tip, s.showing.c_str());
    HDC dc = GetDC(tip);
    RECT r{0, 0, s.maxWidth > 0 ? s.maxWidth - 2 * kMarginX : 10000, 0};
    if (dc != nullptr) {
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(tip, WM_GETFONT, 0, 0));
        HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
        DrawTextW(dc, s.showing.c_str(), static_cast<int>(s.showing.size()), &r,
                  DT_CALCRECT | DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
        if (old != nullptr)
            SelectObject(dc, old);
        ReleaseDC(tip, dc);
    }
    const int width = r.right - r.left + 2 * kMarginX;
    const int height = r.bottom - r.top + 2 * kMarginY;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int x = std::max(0, std::min(s.mouse.x, screenWidth - width));
    int y = s.mouse.y + kBelowPointer;
    if (y + height > screenHeight)
        y = std::max(0, s.mouse.y - height - 2);
    SetWindowPos(tip, HWND_TOP, x, y, width, height, SWP_NOACTIVATE);
}

void show(HWND tip, TipState& s, int at)
{
    s.showing = textNow(tip, s.tools[static_cast<size_t>(at)]);
    if (s.showing.empty()) {
        s.quiet = at;
        return;
    }
    s.shown = at;
    place(tip, s);
    ShowWindow(tip, SW_SHOWNA);
    InvalidateRect(tip, nullptr, TRUE);
    if (s.popDelay > 0)
        SetTimer(tip, kPopTimer, s.popDelay, nullptr);
}

// The mouse moved or was pressed over `under` at the screen point.
void relay(HWND tip, TipState& s, HWND under, UINT message, POINT screen, bool subclassOnly)
{
    if (!s.active)
        return;
    const int hit = hitTool(s, under, screen, subclassOnly);
    if (message != WM_MOUSEMOVE) {
        hide(tip, s);
        s.quiet = hit;
        return;
    }
    if (hit >= 0 && (hit == s.shown || hit == s.waiting || hit == s.quiet))
        return;
    hide(tip, s);
    s.quiet = -1;
    if (hit < 0)
        return;
    s.mouse = screen;
    s.waiting = hit;
    SetTimer(tip, kShowTimer, s.delay, nullptr);
}

void paint(HWND tip, TipState&)
{
    UiCommonPaint p(tip);
    if (p.dc == nullptr)
        return;
    SetTextColor(p.dc, GetSysColor(COLOR_INFOTEXT));
    UI_FillSys(p.dc, p.r, COLOR_INFOBK);
    UI_Edge(p.dc, p.r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
    const std::u16string text = UI_WindowText(tip);
    RECT inner{p.r.left + kMarginX, p.r.top + kMarginY, p.r.right - kMarginX, p.r.bottom - kMarginY};
    DrawTextW(p.dc, text.c_str(), static_cast<int>(text.size()), &inner, DT_NOPREFIX | DT_WORDBREAK);
}

// A tool's index after the one at `gone` was erased.
void forget(int& index, int gone)
{
    if (index == gone)
        index = -1;
    else if (index > gone)
        --index;
}

LRESULT CALLBACK_tooltip(HWND w, TipState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    TipState* s = &state;
    switch (message) {
    case WM_NCDESTROY: {
        auto& list = liveTips();
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
        return UI_ControlDefault(w, message, wParam, lParam);
    }
    case TTM_ADDTOOLW: {
        const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        if (!validInfo(info) || findTool(*s, info) >= 0)
            return FALSE;
        Tool t{info->uFlags, info->hwnd, info->uId, info->rect, u"", false,
               info->cbSize >= sizeof(TOOLINFOW) ? info->lParam : 0};
        setText(t, info);
        s->tools.push_back(std::move(t));
        if (std::find(liveTips().begin(), liveTips().end(), w) == liveTips().end())
            liveTips().push_back(w);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        const int at = validInfo(info) ? findTool(*s, info) : -1;
        if (at >= 0) {
            hide(w, *s);
            s->tools.erase(s->tools.begin() + at);
            forget(s->quiet, at);
        }
        return 0;
    }
    case TTM_NEWTOOLRECTW:
    case TTM_UPDATETIPTEXTW: {
        const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        const int at = validInfo(info) ? findTool(*s, info) : -1;
        if (at < 0)
            return 0;
        Tool& t = s->tools[static_cast<size_t>(at)];
        if (message == TTM_NEWTOOLRECTW) {
            t.rect = info->rect;
            return 0;
        }
        setText(t, info);
        if (s->shown == at) {
            s->showing = textNow(w, t);
            if (s->showing.empty())
                hide(w, *s);
            else
                place(w, *s);
        }
        return 0;
    }
    case TTM_GETTOOLINFOW:
    case TTM_GETTEXTW: {
        auto* info = reinterpret_cast<TOOLINFOW*>(lParam);
        const int at = validInfo(info) ? findTool(*s, info) : -1;
        if (at < 0)
            return FALSE;
        const Tool& t = s->tools[static_cast<size_t>(at)];
        if (message == TTM_GETTOOLINFOW) {
            info->uFlags = t.flags;
            info->rect = t.rect;
            return TRUE;
        }
        const size_t capacity = wParam != 0 ? static_cast<size_t>(wParam) : 80;
        if (info->lpszText != nullptr && capacity > 0) {
            const size_t n = std::min(t.text.size(), capacity - 1);
            t.text.copy(info->lpszText, n);
            info->lpszText[n] = 0;
        }
        return static_cast<LRESULT>(std::min(t.text.size(), capacity - 1));
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(s->tools.size());
    case TTM_SETMAXTIPWIDTH: {
        const int before = s->maxWidth;
        s->maxWidth = static_cast<int>(lParam);
        return before;
    }
    case TTM_GETMAXTIPWIDTH:
        return s->maxWidth;
    case TTM_SETDELAYTIME: {
        // A negative time is the default.
        const auto given = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam)));
        const DWORD initial = given >= 0 ? static_cast<DWORD>(given) : PLT_TOOLTIP_INITIAL_DELAY;
        if (wParam == TTDT_INITIAL)
            s->delay = initial;
        else if (wParam == TTDT_AUTOPOP)
            s->popDelay = given >= 0 ? static_cast<DWORD>(given) : PLT_TOOLTIP_AUTOPOP_DELAY;
        else if (wParam == TTDT_AUTOMATIC) {
            s->delay = initial;
            s->popDelay = given >= 0 ? initial * 10 : PLT_TOOLTIP_AUTOPOP_DELAY;
        }
        return 0;
    }
    case TTM_ACTIVATE:
        s->active = wParam != 0;
        if (!s->active)
            hide(w, *s);
        return 0;
    case TTM_POP:
        if (s->shown >= 0 || s->waiting >= 0)
            s->quiet = s->shown >= 0 ? s->shown : s->waiting;
        hide(w, *s);
        return 0;
    case TTM_RELAYEVENT:
        // The point of a relayed message is in its window's client coordinates.
        if (const auto* msg = reinterpret_cast<const MSG*>(lParam)) {
            POINT screen{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
            if (msg->hwnd != nullptr)
                ClientToScreen(msg->hwnd, &screen);
            if (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN ||
                msg->message == WM_LBUTTONDBLCLK)
                relay(w, *s, msg->hwnd, msg->message, screen, wParam == kFromInput);
        }
        return 0;
    case WM_TIMER:
        KillTimer(w, static_cast<UINT_PTR>(wParam));
        if (wParam == kShowTimer && s->waiting >= 0 && s->waiting < static_cast<int>(s->tools.size())) {
            const int at = s->waiting;
            s->waiting = -1;
            show(w, *s, at);
        } else if (wParam == kPopTimer && s->shown >= 0) {
            s->quiet = s->shown;
            hide(w, *s);
        }
        return 0;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    default:
        return UI_ControlDefault(w, message, wParam, lParam);
    }
}

} // namespace

WNDPROC UI_ToolTipProc()
{
    return UI_ControlProc<TipState, CALLBACK_tooltip, paint>;
}

void UI_ToolTipsSeeInput(UINT message, HWND under, POINT screen)
{
    const std::vector<HWND> tips = liveTips();
    for (HWND tip : tips) {
        if (!IsWindow(tip))
            continue;
        if (message == WM_KEYDOWN) {
            SendMessageW(tip, TTM_POP, 0, 0);
            continue;
        }
        POINT local = screen;
        if (under != nullptr)
            ScreenToClient(under, &local);
        MSG msg{under, message, 0, MAKELPARAM(local.x, local.y), 0, screen};
        SendMessageW(tip, TTM_RELAYEVENT, kFromInput, reinterpret_cast<LPARAM>(&msg));
    }
}
