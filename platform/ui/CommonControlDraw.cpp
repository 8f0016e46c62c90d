/*
 * Gives the common controls their shared paint setup, text output, parent notifications and class
 * registration. A paint object lives for one WM_PAINT: its constructor begins the paint and
 * selects the font kept in the window's extra bytes, and its destructor undoes both. Text is
 * measured with that same font outside painting, so layout and drawing agree. Messages a control
 * leaves end in the default handler, whose repaint on WM_ENABLE makes the next paint pick the
 * other text colour.
 */
#include "CommonControlDraw.h"

#include "CommonControls.h"

UiCommonPaint::UiCommonPaint(HWND window) : w(window), dc(BeginPaint(window, &ps))
{
    GetClientRect(w, &r);
    if (dc != nullptr) {
        SetTextColor(dc, GetSysColor(IsWindowEnabled(w) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        SetBkMode(dc, TRANSPARENT);
        oldFont = UI_SelectControlFont(dc, reinterpret_cast<HFONT>(GetWindowLongPtrW(w, UI_COMMON_FONT_LONG)));
    }
}

UiCommonPaint::~UiCommonPaint()
{
    if (dc == nullptr)
        return;
    // The old font goes back first, since EndPaint ends the use of dc.
    SelectObject(dc, oldFont);
    EndPaint(w, &ps);
}

void UI_TextLine(HDC dc, const RECT& r, std::u16string_view text, int align)
{
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    // With left 10, right 110 and a text 40 wide, x is (120 - 40) / 2 = 40; a text wider than r
    // starts left of it.
    const int x = align == 1 ? (r.left + r.right - size.cx) / 2 : r.left;
    TextOutW(dc, x, (r.top + r.bottom - size.cy) / 2, text.data(), static_cast<int>(text.size()));
}

SIZE UI_TextSize(HWND window, std::u16string_view text)
{
    SIZE size{0, 0};
    HDC dc = GetDC(window);
    if (dc != nullptr) {
        HGDIOBJ old = UI_SelectControlFont(dc, reinterpret_cast<HFONT>(GetWindowLongPtrW(window, UI_COMMON_FONT_LONG)));
        GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    return size;
}

// SendMessageW returns only after the parent has answered, so header may be a local, or the first
// member of a larger record such as NMUPDOWN.
LRESULT UI_SendNotify(HWND control, int code, NMHDR* header)
{
    HWND parent = GetParent(control);
    if (parent == nullptr)
        return 0;
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header->code = static_cast<UINT>(code);
    return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

std::u16string UI_WindowText(HWND window)
{
    const int n = GetWindowTextLengthW(window);
    // One extra unit holds the terminator, which the resize drops again.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    const int got = GetWindowTextW(window, text.data(), n + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

void UI_RegisterCommonControls()
{
    // Each control keeps its state record in its first extra long, its font in the second.
    static const struct {
        const char16_t* name;
        WNDPROC (*proc)();
        UINT style;
    } kControls[] = {
        {WC_TABCONTROLW, UI_TabControlProc, 0},
        {UPDOWN_CLASSW, UI_UpDownProc, 0},
        {TRACKBAR_CLASSW, UI_TrackbarProc, 0},
        {TOOLTIPS_CLASSW, UI_ToolTipProc, 0},
        {WC_TREEVIEWW, UI_TreeViewProc, CS_DBLCLKS},
    };
    for (const auto& c : kControls) {
        const WNDCLASSEXW wc{sizeof(WNDCLASSEXW), c.style, c.proc(), 0, UI_COMMON_FONT_LONG + UI_CONTROL_EXTRA, nullptr,
                             nullptr, nullptr, nullptr, nullptr, c.name, nullptr};
        RegisterClassExW(&wc);
    }
}

LRESULT UI_ControlDefault(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_ENABLE:
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    default:
        return DefWindowProcW(w, message, wParam, lParam);
    }
}
