// What a user sees left blank on the window they work in (the enabled top-level windows up on the
// screen): a picture or preview control shown whose drawn area is all one colour. A picture
// control is a static drawing a bitmap or icon, a control the page engine draws a picture into
// (the window property that ties it to its control record), or one of the previews that draw
// themselves. One line each, named by the window's caption, the control's class and id.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "Controls.h"
#include "Gdi.h"
#include "GdiPicture.h"
#include "Paint.h"
#include "Path.h"
#include "User.h"
#include "Window.h"

namespace picture_check {

// The previews that draw themselves without the property: the model's picture, the colour sample,
// the installed options, the overlay previews and the finishing preview.
inline bool isSelfDrawnPreview(int id)
{
    static const std::set<int> ids = {1217, 1282, 1310, 1451, 1453, 1470, 1527};
    return ids.count(id) != 0;
}

inline bool isPicture(HWND c)
{
    WCHAR cls[32] = {};
    GetClassNameW(c, cls, 32);
    if (std::u16string(cls) != u"Static")
        return false;
    const DWORD kind = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE)) & SS_TYPEMASK;
    return kind == SS_BITMAP || kind == SS_ICON || GetPropW(c, u"VRN_BITMAPTBL") != nullptr ||
           isSelfDrawnPreview(GetDlgCtrlID(c));
}

// Whether every pixel of the control's client area, as the screen shows it, has one colour.
inline bool drawnInOneColour(HDC screen, HWND c)
{
    RECT r{};
    GetClientRect(c, &r);
    POINT origin{0, 0};
    ClientToScreen(c, &origin);
    if (r.right <= 0 || r.bottom <= 0)
        return false;
    const COLORREF first = GetPixel(screen, origin.x, origin.y);
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            if (GetPixel(screen, origin.x + x, origin.y + y) != first)
                return false;
    return true;
}

inline void checkChildren(HDC screen, HWND parent, const std::string& caption, std::vector<std::string>* out)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c))
            continue;
        if (isPicture(c) && drawnInOneColour(screen, c))
            out->push_back("\"" + caption + "\": the picture #" + std::to_string(GetDlgCtrlID(c)) + " is blank");
        checkChildren(screen, c, caption, out);
    }
}

// The blank pictures of the enabled windows up on the screen (a modal dialog's owner, disabled
// under it, is covered and not looked at).
inline std::vector<std::string> blankPictures()
{
    std::vector<std::string> out;
    HDC screen = GetDC(nullptr);
    HWND any = GetActiveWindow();
    for (HWND top = any != nullptr ? GetWindow(any, GW_HWNDFIRST) : nullptr; top != nullptr;
         top = GetWindow(top, GW_HWNDNEXT)) {
        if (!IsWindowVisible(top) || !IsWindowEnabled(top))
            continue;
        WCHAR caption[256] = {};
        GetWindowTextW(top, caption, 256);
        checkChildren(screen, top, PLT_WideToUtf8(caption), &out);
    }
    ReleaseDC(nullptr, screen);
    return out;
}

}  // namespace picture_check
