// The sheet's tool-tip windows (one for property pages, one for dialogs) and the tools the pages
// put on them.
#pragma once
#include "Window.h"

// A "tooltips_class32" window (TTS_ALWAYSTIP, default place and size) owned by the page, of the
// resource module, drawing with the page's font; a non-zero width is its maximum tip width. Null
// when it cannot be made.
HWND ui_CreateToolTipWindow(HWND page, LONG maximumWidth);
// A tool of the page (TTF_SUBCLASS added to flags) with an empty rectangle and the text. The
// window's answer, or 0 without text or window.
LRESULT ui_AddToolTip(HWND page, HWND tip, UINT_PTR toolId, UINT flags, LPCWSTR text);
// The tool's new text. 0 without text or window.
LRESULT ui_UpdateToolTipText(HWND page, HWND tip, UINT_PTR toolId, UINT flags, LPCWSTR text);
// The tool's new rectangle in the page's client coordinates. 0 without window or rectangle.
LRESULT ui_SetToolRect(HWND page, HWND tip, UINT_PTR toolId, UINT flags, const RECT* rect);
