// WinHelpW, as the old help engine takes it: nothing is shown, every call is recorded so that a
// test reads which topic the driver asked for. The id pairs of HELP_WM_HELP and HELP_CONTEXTMENU
// (control id, help id, ended by control id 0) are copied at the call.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTEXTMENU = 0x000A;
constexpr UINT HELP_WM_HELP = 0x000C;

extern "C" BOOL WinHelpW(HWND window, LPCWSTR file, UINT command, ULONG_PTR data);

struct WinHelpCall {
    HWND window;
    std::u16string file;
    UINT command;
    ULONG_PTR data;
    std::vector<DWORD> pairs;  // HELP_WM_HELP and HELP_CONTEXTMENU: the id pairs, without the end
};

// The calls since the log was last cleared, oldest first.
std::vector<WinHelpCall> WinHelp_Log();
void WinHelp_ClearLog();
