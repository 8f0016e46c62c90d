// What was asked of help: the HTML Help control's calls (our "hhctrl.ocx", platform/htmlhelp) and
// WinHelpW's, each recorded here by whoever answers it, and the help window that shows them. A
// WinHelpW recorder hands every call to PLT_RecordHelpCall with source WinHelp; the help window,
// while open, lists the whole log.
#pragma once
#include <string>
#include <vector>

#include "WinTypes.h"

constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
constexpr UINT HH_GET_WIN_HANDLE = 0x0006;
constexpr UINT HH_HELP_CONTEXT = 0x000F;
constexpr UINT HH_CLOSE_ALL = 0x0012;
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTEXTMENU = 0x000A;
constexpr UINT HELP_WM_HELP = 0x000C;

struct PltHelpCall {
    enum Source { HtmlHelp, WinHelp } source;
    HWND window;
    std::u16string file;
    UINT command;
    DWORD_PTR data;
    // What data points at, where the command says: a window type name (HH_GET_WIN_HANDLE), or a
    // help map's pairs of control and context ids up to its ending zero (HELP_WM_HELP,
    // HELP_CONTEXTMENU).
    std::u16string text;
    std::vector<DWORD> map;
};

void PLT_RecordHelpCall(const PltHelpCall& call);
std::vector<PltHelpCall> PLT_HelpLog();
void PLT_ClearHelpLog();
// One line of the log as the help window shows it ("HH_HELP_CONTEXT 9999 help.chm").
std::u16string PLT_DescribeHelpCall(const PltHelpCall& call);

// The help window of a file: made on the calling thread when missing, its list refilled from the
// log, brought to the top. Its title is "Help - " and the file's name.
HWND PLT_ShowHelpWindow(std::u16string_view file);
// The open help window (of any file), or null.
HWND PLT_HelpWindow();
// Closes it; false when none was open.
bool PLT_CloseHelpWindows();
// The id of the help window's list.
constexpr int PLT_HELP_LIST = 100;
