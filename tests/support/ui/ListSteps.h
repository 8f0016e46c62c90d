// A user's double-click on an entry of a list box: the entry chosen, then double-clicked in its
// middle.
#pragma once
#include "ListBox.h"
#include "support/ui/UiSession.h"

inline void doubleClickEntry(UiSession& s, int id, int index)
{
    s.select(id, index);
    HWND list = s.control(id);
    s.ui([list, index] {
        RECT r{};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        PLT_MouseInput(PltMouse::DoubleClick, p);
    });
}
