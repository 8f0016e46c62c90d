// The captured backgrounds of picture controls: a copy of what the screen shows under a control
// before it first paints, kept in the sheet's bitmap list, so that transparent pictures can be
// drawn over a themed dialog background.
#pragma once
#include "Window.h"

// Copies the control's client area from the screen into a new node of the sheet's list, unless
// the control has one or the system is older than version 5.1. 1 when a node was made.
int bmp_CaptureBackground(HWND control);
// Drops the control's node and captures anew. With keepMark the new node's pending-erase mark is
// set when the old node existed and had not been erased. 1 when a node was made.
int bmp_RefreshBackground(HWND control, BOOL keepMark);
// A node with the pending-erase mark has it moved to erased and the control's rectangle
// invalidated in the dialog with erase; otherwise the control's client is invalidated without.
// 0, or 6 when the dialog or the control is missing.
int bmp_InvalidateControl(HWND dialog, LONG controlId);
