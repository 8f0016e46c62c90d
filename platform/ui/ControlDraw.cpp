/*
 * Shared drawing and messaging helpers for hand-drawn controls. Edges, fields and arrow buttons
 * are built from solid rectangles in system colours, so those shapes all end in UI_FillSys. A
 * control's paint constructs a UiControlPaint, draws through its context and lets the destructor
 * put the font back and end the paint. The other helpers keep a font in a window long, ask the
 * parent for colours, measure text and collect typed prefixes; what they remember lives in the
 * window or in the caller's record.
 */
#include "ControlDraw.h"

#include "DeviceContext.h"
#include "Controls.h"
#include "Dialog.h"
#include "GdiDraw.h"

// FillRect takes a system colour index plus one in place of a brush handle; the offset keeps index
// 0 from looking like null. No object is created, so there is none to delete.
HBRUSH UI_SysBrush(int index)
{
    return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1));
}

void UI_FillSys(HDC dc, const RECT& r, int colourIndex)
{
    FillRect(dc, &r, UI_SysBrush(colourIndex));
}

// The bottom and right strips come last, so the top-right and bottom-left corner pixels take
// bottomRight.
void UI_Edge(HDC dc, const RECT& r, int topLeft, int bottomRight)
{
    UI_FillSys(dc, {r.left, r.top, r.right, r.top + 1}, topLeft);
    UI_FillSys(dc, {r.left, r.top, r.left + 1, r.bottom}, topLeft);
    UI_FillSys(dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    UI_FillSys(dc, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT UI_SunkenField(HDC dc, const RECT& r)
{
    UI_Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    UI_Edge(dc, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    return {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
}

void UI_ArrowButton(HDC dc, const RECT& r, int direction, bool pushed, bool enabled)
{
    UI_FillSys(dc, r, COLOR_BTNFACE);
    if (pushed)
        UI_Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    else
        UI_Edge(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    const int cx = (r.left + r.right) / 2 + (pushed ? 1 : 0), cy = (r.top + r.bottom) / 2 + (pushed ? 1 : 0);
    // A quarter of the shorter side: a 16 by 16 button gives 4, and one under 4 pixels gives 0 and
    // no arrow.
    const int side = (r.right - r.left < r.bottom - r.top ? r.right - r.left : r.bottom - r.top) / 4;
    if (side <= 0)
        return;
    // A triangle drawn as rows of one-pixel lines: the same pixels on every machine.
    const int colour = enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    // Line i is 2 * i + 1 pixels long, counted from the tip. With side 4 pointing up, along runs
    // -2, -1, 0, 1 with lengths 1, 3, 5, 7; pointing down it runs 2, 1, 0, -1.
    for (int i = 0; i < side; ++i) {
        const int along = direction == 0 || direction == 2 ? -side / 2 + i : side / 2 - i;
        if (direction <= 1)
            UI_FillSys(dc, {cx - i, cy + along, cx + i + 1, cy + along + 1}, colour);
        else
            UI_FillSys(dc, {cx + along, cy - i, cx + along + 1, cy + i + 1}, colour);
    }
}

HBRUSH UI_ControlColours(HWND w, HDC dc, UINT message, int backgroundIndex, int textIndex)
{
    // The defaults go in before the message, so whatever the parent sets on dc while answering
    // wins.
    SetTextColor(dc, GetSysColor(textIndex));
    SetBkColor(dc, GetSysColor(backgroundIndex));
    HWND parent = GetParent(w);
    const LRESULT answer = parent != nullptr ? SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc),
                                                            reinterpret_cast<LPARAM>(w))
                                             : 0;
    return answer != 0 ? reinterpret_cast<HBRUSH>(answer) : UI_SysBrush(backgroundIndex);
}

HGDIOBJ UI_SelectControlFont(HDC dc, HFONT font)
{
    return SelectObject(dc, font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
}

bool UI_FontMessage(HWND w, int slot, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer)
{
    if (message == WM_SETFONT) {
        SetWindowLongPtrW(w, slot, static_cast<LONG_PTR>(wParam));
        // WM_SETFONT's lParam says whether to redraw at once.
        if (lParam)
            InvalidateRect(w, nullptr, TRUE);
        *answer = 0;
        return true;
    }
    if (message == WM_GETFONT) {
        *answer = GetWindowLongPtrW(w, slot);
        return true;
    }
    return false;
}

// Measured on a temporary memory context, so no window is needed; 16 stands in when the context or
// the metrics fail.
int UI_LineHeight(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return 16;
    UI_SelectControlFont(dc, font);
    TEXTMETRICW tm{};
    const bool got = GetTextMetricsW(dc, &tm) != 0;
    DeleteDC(dc);
    return got && tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight) : 16;
}

int UI_TextWidth(HDC dc, std::u16string_view text)
{
    SIZE size{0, 0};
    if (!text.empty())
        GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
}

void UI_Notify(HWND w, WORD code)
{
    if (HWND parent = GetParent(w))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code), reinterpret_cast<LPARAM>(w));
}

// Members are initialised in declaration order, so ps is cleared before BeginPaint fills it.
UiControlPaint::UiControlPaint(HWND window, HFONT font)
    : w(window), ps{}, dc(BeginPaint(window, &ps)), client{0, 0, 0, 0}, enabled(IsWindowEnabled(window) != 0),
      oldFont(nullptr)
{
    GetClientRect(w, &client);
    if (dc != nullptr)
        oldFont = UI_SelectControlFont(dc, font);
}

UiControlPaint::~UiControlPaint()
{
    if (dc == nullptr)
        return;
    SelectObject(dc, oldFont);
    EndPaint(w, &ps);
}

std::u16string UI_TypeAhead(UiTypeAhead& t, char16_t c, bool* fromCurrent)
{
    constexpr DWORD kPause = 1000;
    const DWORD now = GetTickCount();
    const auto upper = [](char16_t x) { return x >= u'a' && x <= u'z' ? static_cast<char16_t>(x - 32) : x; };
    // Unsigned subtraction keeps the interval right when the tick count wraps to 0.
    const bool fresh = t.typed.empty() || now - t.last > kPause;
    // "s" then "S" is a repeat and searches on for "S"; "s" then "t" makes "st". Once two
    // characters are held, a repeated letter just lengthens the prefix.
    const bool again = !fresh && t.typed.size() == 1 && upper(t.typed[0]) == upper(c);
    t.last = now;
    if (fresh || again) {
        t.typed.assign(1, c);
        *fromCurrent = false;
    } else {
        t.typed.push_back(c);
        *fromCurrent = true;
    }
    return t.typed;
}
