// Help of a page: its help button, F1 over a control and the context menu's help, in the
// driver's help file (".chm" through HTML Help, ".hlp" through WinHelp, any other kind of file
// nothing); and closing the help windows when a property page goes.
#pragma once
#include "WinTypes.h"
#include "ui_PageTypes.h"

// HTML Help commands and the window type the driver's help uses.
constexpr UINT kUiHtmlHelpGetWindow = 6;
constexpr UINT kUiHtmlHelpContext = 15;
constexpr UINT kUiHtmlHelpCloseAll = 18;

INT_PTR ui_OnHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);
INT_PTR ui_OnCloseHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call);

// The child under a context menu's screen point (lParam): visible, not transparent; when that
// answers the window itself or nothing, any visible child.
HWND ui_HelpChildAt(HWND window, LPARAM lParam);
// Help of a dialog outside the sheets, in the help file of the printer's driver: ".chm" asks
// HTML Help (HH_HELP_CONTEXT, on the desktop window) for helpId, or for data with HELP_CONTEXT;
// ".hlp" hands command and data (the help map or the context) to WinHelpW. 1 when asked.
int ui_ShowHelp(HWND window, UINT command, ULONG_PTR data, HANDLE printer, DWORD helpId);
