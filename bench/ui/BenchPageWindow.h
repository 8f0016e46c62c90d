// The page window of the engine's benchmarks: a dialog that is never shown and keeps the
// UiContext as its user data, as a page does.
#pragma once
#include "Dialog.h"
#include "User.h"
#include "ui_UiContext.h"

inline HWND benchPageWindow(UiContext* ui)
{
    DlgTemplate t;
    t.style = WS_POPUP;
    t.cx = 100;
    t.cy = 100;
    HWND window =
        PLT_CreateDialogIndirect(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(ui));
    return window;
}
