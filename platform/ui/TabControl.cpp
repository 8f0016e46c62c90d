// The tab control: a row of tabs over a framed display area. A click on another tab asks the
// parent first (TCN_SELCHANGING, a non-zero answer keeps the tab and the focus where it was),
// selects it, takes the focus and tells the parent (TCN_SELCHANGE); a click on the current tab
// takes the focus; TCM_SETCURSEL selects without asking or telling. With the focus, the current
// tab's text has a dotted frame.
#include <string>
#include <vector>

#include "CommonControls.h"
#include "CommonControlDraw.h"

namespace {

constexpr int kTabHeight = 20;
constexpr int kTabPad = 12;

struct Tab {
    std::u16string text;
    LPARAM param;
};

struct TabState {
    std::vector<Tab> tabs;
    int current = -1;
};

RECT tabRect(HWND w, const TabState& s, int index)
{
    int x = 2;
    for (int i = 0; i < index; ++i)
        x += UI_TextSize(w, s.tabs[static_cast<size_t>(i)].text).cx + kTabPad;
    const int width = UI_TextSize(w, s.tabs[static_cast<size_t>(index)].text).cx + kTabPad;
    return {x, 2, x + width, 2 + kTabHeight};
}

void select(HWND w, TabState& s, int index, bool ask)
{
    if (index == s.current || index < 0 || index >= static_cast<int>(s.tabs.size()))
        return;
    NMHDR header{};
    if (ask && UI_SendNotify(w, TCN_SELCHANGING, &header) != 0)
        return;
    if (!IsWindow(w))
        return;
    s.current = index;
    InvalidateRect(w, nullptr, TRUE);
    if (!ask)
        return;
    // The user's choice: the tabs take the keyboard (the arrows go on from there) before the
    // parent hears of it; a refused one left the focus where it was.
    SetFocus(w);
    if (IsWindow(w))
        UI_SendNotify(w, TCN_SELCHANGE, &header);
}

void paint(HWND w, TabState& s)
{
    UiCommonPaint p(w);
    if (p.dc == nullptr)
        return;
    // Only the strip of tabs and the frame: a page over the display area paints itself, and
    // sibling windows are not clipped from each other.
    UI_FillSys(p.dc, {p.r.left, p.r.top, p.r.right, p.r.top + 2 + kTabHeight}, COLOR_BTNFACE);
    UI_Edge(p.dc, {p.r.left, p.r.top + 2 + kTabHeight, p.r.right, p.r.bottom}, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    for (int i = 0; i < static_cast<int>(s.tabs.size()); ++i) {
        RECT t = tabRect(w, s, i);
        if (i == s.current)
            t = {t.left - 2, t.top - 2, t.right + 2, t.bottom + 1};
        UI_FillSys(p.dc, t, COLOR_BTNFACE);
        UI_Edge(p.dc, {t.left, t.top, t.right, t.bottom + 1}, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
        if (i == s.current)
            UI_FillSys(p.dc, {t.left + 1, t.bottom - 1, t.right - 1, t.bottom + 1}, COLOR_BTNFACE);
        UI_TextLine(p.dc, t, s.tabs[static_cast<size_t>(i)].text, 1);
        if (i == s.current && GetFocus() == w) {
            const RECT focus{t.left + 3, t.top + 3, t.right - 3, t.bottom - 2};
            DrawFocusRect(p.dc, &focus);
        }
    }
}

LRESULT CALLBACK_tabs(HWND w, TabState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    TabState* s = &state;
    switch (message) {
    case TCM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (item == nullptr)
            return -1;
        const size_t at = std::min(static_cast<size_t>(wParam), s->tabs.size());
        Tab tab{(item->mask & TCIF_TEXT) && item->pszText != nullptr ? std::u16string(item->pszText) : std::u16string(),
                (item->mask & TCIF_PARAM) ? item->lParam : 0};
        s->tabs.insert(s->tabs.begin() + static_cast<std::ptrdiff_t>(at), tab);
        if (s->current < 0)
            s->current = 0;
        else if (static_cast<int>(at) <= s->current)
            ++s->current;
        InvalidateRect(w, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(s->tabs.size());
    case TCM_DELETEALLITEMS:
        s->tabs.clear();
        s->current = -1;
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    case TCM_GETCURSEL:
        return s->current;
    case TCM_SETCURSEL: {
        const int before = s->current;
        if (static_cast<size_t>(wParam) >= s->tabs.size())
            return -1;
        select(w, *s, static_cast<int>(wParam), false);
        return before;
    }
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r == nullptr || static_cast<size_t>(wParam) >= s->tabs.size())
            return FALSE;
        *r = tabRect(w, *s, static_cast<int>(wParam));
        return TRUE;
    }
    case TCM_GETITEMW:
    case TCM_SETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        if (item == nullptr || static_cast<size_t>(wParam) >= s->tabs.size())
            return FALSE;
        Tab& tab = s->tabs[wParam];
        if (message == TCM_SETITEMW) {
            if ((item->mask & TCIF_TEXT) && item->pszText != nullptr)
                tab.text = item->pszText;
            if (item->mask & TCIF_PARAM)
                tab.param = item->lParam;
            InvalidateRect(w, nullptr, TRUE);
            return TRUE;
        }
        if ((item->mask & TCIF_TEXT) && item->pszText != nullptr && item->cchTextMax > 0) {
            const size_t n = std::min(tab.text.size(), static_cast<size_t>(item->cchTextMax - 1));
            tab.text.copy(item->pszText, n);
            item->pszText[n] = 0;
        }
        if (item->mask & TCIF_PARAM)
            item->lParam = tab.param;
        return TRUE;
    }
    case TCM_ADJUSTRECT: {
        // wParam FALSE: the display area of a window rectangle; TRUE: the reverse.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r == nullptr)
            return 0;
        const int sign = wParam ? -1 : 1;
        r->left += sign * 4;
        r->right -= sign * 4;
        r->top += sign * (kTabHeight + 6);
        r->bottom -= sign * 4;
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        for (int i = 0; i < static_cast<int>(s->tabs.size()); ++i) {
            const RECT t = tabRect(w, *s, i);
            if (at.x >= t.left && at.x < t.right && at.y >= t.top && at.y < t.bottom) {
                if (i == s->current)
                    SetFocus(w);
                else
                    select(w, *s, i, true);
                break;
            }
        }
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_NCHITTEST: {
        // Only the tabs take the mouse: the page under the display area (after the tabs in tab
        // order, so below them) takes its own.
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(w, &at);
        for (int i = 0; i < static_cast<int>(s->tabs.size()); ++i) {
            const RECT t = tabRect(w, *s, i);
            if (at.x >= t.left && at.x < t.right && at.y >= t.top && at.y < t.bottom)
                return HTCLIENT;
        }
        return HTTRANSPARENT;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_LEFT || wParam == VK_RIGHT) {
            select(w, *s, s->current + (wParam == VK_LEFT ? -1 : 1), true);
            return 0;
        }
        return UI_ControlDefault(w, message, wParam, lParam);
    default:
        return UI_ControlDefault(w, message, wParam, lParam);
    }
}

} // namespace

WNDPROC UI_TabControlProc()
{
    return UI_ControlProc<TabState, CALLBACK_tabs, paint>;
}
