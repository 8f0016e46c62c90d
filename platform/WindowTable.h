// A table of windows that tests fill: what the driver asks of a window it did not make (does it
// still exist, its parent, its top-level window, its instance handle). The real windows of the
// user-interface layer replace this file.
#pragma once
#include "WinTypes.h"

constexpr int GWLP_HINSTANCE = -6;
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;

extern "C" {
BOOL IsWindow(HWND window);
// The parent of a child window; null for a top-level window or one that does not exist.
HWND GetParent(HWND window);
// GA_PARENT the parent, GA_ROOT the top-level window above it (itself when top-level).
HWND GetAncestor(HWND window, UINT flags);
// Only GWLP_HINSTANCE; 0 for another index or a window that does not exist.
LONG_PTR GetWindowLongPtrW(HWND window, int index);
}

// A window under parent (null: top-level) with its instance handle. Handles are never reused.
HWND PLT_CreateTestWindow(HWND parent, HINSTANCE instance);
// The window and its children are gone.
void PLT_DestroyTestWindow(HWND window);
