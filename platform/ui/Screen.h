// What a user at the screen finds and leaves: the control of an id (below the active window, else
// below any top-level window of the thread, topmost first) and every window closed at the end of
// a session, a tour or a viewer.
#pragma once
#include "Window.h"

HWND PLT_FindControl(int id);
void PLT_CloseAllWindows();
