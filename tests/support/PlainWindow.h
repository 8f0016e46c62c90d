// A plain window of the platform's window layer, for code that only needs a live handle with a
// parent, a top-level ancestor and an instance: top-level with the given instance, or a child of
// parent. Destroy it with DestroyWindow.
#pragma once
#include "Window.h"

inline HWND PlainWindow(HWND parent, HINSTANCE instance)
{
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"PlainWindow";
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    return CreateWindowExW(0, u"PlainWindow", u"", parent != nullptr ? WS_CHILD : 0, 0, 0, 10, 10, parent, nullptr,
                           instance, nullptr);
}
