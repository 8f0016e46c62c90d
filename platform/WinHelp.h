// WinHelpW, as the old help engine takes it: nothing is shown, every call goes to the platform's
// help log (the help window lists it) so that a test reads which topic the driver asked for. The
// id pairs of HELP_WM_HELP and HELP_CONTEXTMENU (control id, help id, ended by control id 0) are
// copied at the call.
#pragma once
#include <string>
#include <vector>

#include "HelpLog.h"
#include "WinTypes.h"

extern "C" BOOL WinHelpW(HWND window, LPCWSTR file, UINT command, ULONG_PTR data);

struct WinHelpCall {
    HWND window;
    std::u16string file;
    UINT command;
    ULONG_PTR data;
    std::vector<DWORD> pairs;  // HELP_WM_HELP and HELP_CONTEXTMENU: the id pairs, without the end
};

// WinHelpW's calls in the help log since it was last cleared, oldest first.
std::vector<WinHelpCall> WinHelp_Log();
// Clears the whole help log, HTML Help's calls too.
void WinHelp_ClearLog();
