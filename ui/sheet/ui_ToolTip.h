// The sheet's tool-tip windows: one for property pages, one for dialogs.
#pragma once
#include "WinTypes.h"

// A "tooltips_class32" window (TTS_ALWAYSTIP, default place and size) owned by the page, of the
// resource module; a non-zero width is its maximum tip width. Null when it cannot be made.
HWND ui_CreateToolTipWindow(HWND page, LONG maximumWidth);
