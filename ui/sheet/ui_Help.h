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
