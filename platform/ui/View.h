// Views of the windows for a person or a test to read: a PNG of one window (its part of its
// top-level window's surface) or of the desktop (every visible top-level window of the thread,
// bottom first, on the desktop colour), optionally with each control's id over it; and the
// window tree as text.
#pragma once
#include <string>

#include "Window.h"

// window null: the desktop. ids: outline every visible child and write its id at its corner.
bool PLT_WriteWindowPng(HWND window, const char* path, bool ids);
// One line a window, children indented under their parent: class, id, text, rectangle (screen
// points for top-level windows, else the parent's client points), styles, state, focus. A null
// window lists every top-level window of the thread, bottom first.
std::string PLT_WindowTree(HWND window);
// The screen's context (GetDC of no window): a copy of the desktop as it is now, every visible
// top-level window of the thread composed over the desktop colour, bottom first.
HDC UI_ScreenContext();
// A control that shows rows of its own (a tree view's items, a check box's mark) lists them under
// its line, indented from depth on.
using PltRowsDescriber = void (*)(HWND window, int depth, std::string* out);
void UI_SetRowsDescriber(const char16_t* className, PltRowsDescriber describer);
