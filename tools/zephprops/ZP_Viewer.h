// The optional viewer: an X window showing the platform's desktop (every top-level window of the
// thread), repainted whenever the user interface idles, whose mouse and keys go to the same
// input the tours and tests use (PLT_MouseInput, a second quick press as a double click's;
// PLT_KeyInput, PLT_CharInput; Shift, Ctrl and Alt through PLT_SetKeyDown). It is titled as the active sheet or dialog, takes the keyboard
// when it is shown, and runs the platform's clock at the wall clock's pace so that timers fall
// due. Built only where libx11-dev is found; elsewhere no viewer is available.
#pragma once
#include <functional>

#include "ZP_Host.h"

// Runs the sheet with a person at the viewer into *result; closing the viewer's window closes the
// sheet. False, the sheet not run, when no display can be opened: a sheet never runs without
// the person, where its loop would find no one to wait for.
bool ZP_RunWithViewer(const std::function<ZpResult()>& sheet, ZpResult* result);
