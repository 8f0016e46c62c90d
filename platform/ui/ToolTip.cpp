// Tool tips: a popup that shows a tool's text once the mouse has rested on the tool for the
// initial delay (a timer on the test clock), below the mouse, as wide as the text or the
// maximum tip width (the text then wraps). With TTF_SUBCLASS the tool tip sees the mouse over
// the tool's window by taking that window's procedure and calling the one it replaced; one
// window may carry the tools of several tool tips. The tip shows whether or not its owner is
// active, as TTS_ALWAYSTIP asks: nothing here tracks activation.
#include <algorithm>
#include <string>
#include <vector>

#include "CommonControls.h"
#include "CommonControlDraw.h"
#include "Loader.h"

namespace {

constexpr UINT_PTR kShowTimer = 1;

struct Tool {
    UINT flags;
    HWND window;
    UINT_PTR id;
    RECT rect;
    std::u16string text;
    LPARAM param;
};

struct TipState {
    std::vector<Tool> tools;
    int maxWidth = -1;
    DWORD delay = PLT_TOOLTIP_INITIAL_DELAY;
    bool active = true;
    int waiting = -1;  // the tool the mouse rests on, its timer running
    int shown = -1;
    POINT mouse{0, 0};  // screen point of the last mouse move over a tool
};

// The windows whose procedure a tool tip took: the procedure it replaced and who watches.
struct Watched {
    HWND window;
    WNDPROC previous;
    std::vector<HWND> tips;
};

std::vector<Watched>& watched()
{
    thread_local std::vector<Watched> list;
    return list;
}

Watched* watchOf(HWND window)
{
    for (Watched& w : watched())
        if (w.window == window)
            return &w;
    return nullptr;
}

LRESULT CALLBACK_watched(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    Watched* entry = watchOf(w);
    if (entry == nullptr)
        return UI_ControlDefault(w, message, wParam, lParam);
    const WNDPROC previous = entry->previous;
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
        const std::vector<HWND> tips = entry->tips;
        MSG msg{w, message, wParam, lParam, 0, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}};
        for (HWND tip : tips)
            if (IsWindow(tip))
                SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    if (message == WM_NCDESTROY) {
        auto& list = watched();
        list.erase(std::remove_if(list.begin(), list.end(), [w](const Watched& x) { return x.window == w; }), list.end());
    }
    return CallWindowProcW(previous, w, message, wParam, lParam);
}

void watch(HWND tip, HWND window)
{
    if (window == nullptr || !IsWindow(window))
        return;
    if (Watched* entry = watchOf(window)) {
        if (std::find(entry->tips.begin(), entry->tips.end(), tip) == entry->tips.end())
            entry->tips.push_back(tip);
        return;
    }
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    watched().push_back({window, previous, {tip}});
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CALLBACK_watched));
}

void unwatchAll(HWND tip)
{
    for (Watched& entry : watched())
        entry.tips.erase(std::remove(entry.tips.begin(), entry.tips.end(), tip), entry.tips.end());
}

// The window a tool watches: the tool itself with TTF_IDISHWND, else its window.
HWND toolWindow(const Tool& t)
{
    return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.window;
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

// A tool's text: characters, or a string of the instance named by an integer resource.
std::u16string textOf(const TOOLINFOW* info)
{
    const auto value = reinterpret_cast<uintptr_t>(info->lpszText);
    if (value == 0)
        return u"";
    if (value < 0x10000) {
        WCHAR buffer[1024] = {};
        LoadStringW(info->hinst, static_cast<UINT>(value), buffer, 1024);
        return buffer;
    }
    return info->lpszText;
}

void hide(HWND tip, TipState& s)
{
    KillTimer(tip, kShowTimer);
    s.waiting = -1;
    if (s.shown >= 0) {
        s.shown = -1;
        ShowWindow(tip, SW_HIDE);
    }
}

// Sizes the tip to its text (wrapped at the maximum width) and puts it below the mouse.
void place(HWND tip, TipState& s)
{
    const Tool& t = s.tools[static_cast<size_t>(s.shown)];
    SetWindowTextW(tip, t.text.c_str());
    HDC dc = GetDC(tip);
    RECT r{0, 0, s.maxWidth > 0 ? s.maxWidth - 8 : 10000, 0};
    if (dc != nullptr) {
        DrawTextW(dc, t.text.c_str(), static_cast<int>(t.text.size()), &r,
                  DT_CALCRECT | DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
        ReleaseDC(tip, dc);
    }
    SetWindowPos(tip, HWND_TOP, s.mouse.x, s.mouse.y + 20, r.right - r.left + 8, r.bottom - r.top + 6, SWP_NOACTIVATE);
}

void relay(HWND tip, TipState& s, const MSG& msg)
{
    if (!s.active)
        return;
    if (msg.message != WM_MOUSEMOVE) {
        hide(tip, s);
        return;
    }
    int hit = -1;
    for (size_t i = 0; i < s.tools.size() && hit < 0; ++i) {
        const Tool& t = s.tools[i];
        if (toolWindow(t) != msg.hwnd)
            continue;
        if (t.flags & TTF_IDISHWND)
            hit = static_cast<int>(i);
        else if (msg.pt.x >= t.rect.left && msg.pt.x < t.rect.right && msg.pt.y >= t.rect.top && msg.pt.y < t.rect.bottom)
            hit = static_cast<int>(i);
    }
    POINT screen = msg.pt;
    ClientToScreen(msg.hwnd, &screen);
    if (hit >= 0 && (hit == s.shown || hit == s.waiting))
        return;
    hide(tip, s);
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
    RECT inner{p.r.left + 4, p.r.top + 3, p.r.right - 4, p.r.bottom - 3};
    DrawTextW(p.dc, text.c_str(), static_cast<int>(text.size()), &inner, DT_NOPREFIX | DT_WORDBREAK);
}

LRESULT CALLBACK_tooltip(HWND w, TipState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    TipState* s = &state;
    switch (message) {
    case WM_NCDESTROY:
        unwatchAll(w);
        return UI_ControlDefault(w, message, wParam, lParam);
    case TTM_ADDTOOLW: {
        const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        if (!validInfo(info) || findTool(*s, info) >= 0)
            return FALSE;
        s->tools.push_back({info->uFlags, info->hwnd, info->uId, info->rect, textOf(info),
                            info->cbSize >= sizeof(TOOLINFOW) ? info->lParam : 0});
        if (info->uFlags & TTF_SUBCLASS)
            watch(w, toolWindow(s->tools.back()));
        return TRUE;
    }
    case TTM_DELTOOLW: {
        const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        const int at = validInfo(info) ? findTool(*s, info) : -1;
        if (at >= 0) {
            hide(w, *s);
            s->tools.erase(s->tools.begin() + at);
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
        t.text = textOf(info);
        if (s->shown == at)
            place(w, *s);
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
    case TTM_SETDELAYTIME:
        if (wParam == TTDT_INITIAL)
            s->delay = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam))) >= 0 ? LOWORD(static_cast<uintptr_t>(lParam))
                                                                                       : PLT_TOOLTIP_INITIAL_DELAY;
        return 0;
    case TTM_ACTIVATE:
        s->active = wParam != 0;
        if (!s->active)
            hide(w, *s);
        return 0;
    case TTM_POP:
        hide(w, *s);
        return 0;
    case TTM_RELAYEVENT:
        if (lParam != 0)
            relay(w, *s, *reinterpret_cast<const MSG*>(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == kShowTimer) {
            KillTimer(w, kShowTimer);
            if (s->waiting >= 0 && s->waiting < static_cast<int>(s->tools.size())) {
                s->shown = s->waiting;
                s->waiting = -1;
                place(w, *s);
                ShowWindow(w, SW_SHOWNA);
            }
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
