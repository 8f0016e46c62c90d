// The "Edit" control: one line, or many with ES_MULTILINE (lines end at CR LF and wrap at blanks
// unless ES_AUTOHSCROLL). The user types at the caret, replacing the selection; Backspace and
// Delete remove; the arrows, Home and End move the caret (with Shift they extend the selection).
// EM_LIMITTEXT limits what the user types and EM_REPLACESEL, never WM_SETTEXT. WM_GETTEXT always
// answers the text in clear, also with a password character. The parent hears EN_SETFOCUS,
// EN_KILLFOCUS, EN_CHANGE (after every change of the text: typing, EM_REPLACESEL, EM_UNDO and
// WM_SETTEXT), and EN_MAXTEXT when typing stops at the limit. Colours come from the parent with
// WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC for a read-only or disabled edit. A multi-line edit keeps
// its vertical scroll range in lines (0 .. lines - 1, the page the lines that fit, the position
// the first line shown) and draws that bar in its client while it has WS_VSCROLL.
#pragma once
#include "Message.h"
#include "Window.h"

constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_GETRECT = 0x00B2;
constexpr UINT EM_SCROLL = 0x00B5;
constexpr UINT EM_LINESCROLL = 0x00B6;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_GETLINE = 0x00C4;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_SETMARGINS = 0x00D3;
constexpr UINT EM_GETMARGINS = 0x00D4;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT EM_CHARFROMPOS = 0x00D7;
constexpr UINT WM_UNDO = 0x0304;

constexpr WPARAM EC_LEFTMARGIN = 0x0001;
constexpr WPARAM EC_RIGHTMARGIN = 0x0002;
constexpr WPARAM EC_USEFONTINFO = 0xFFFF;

constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_MAXTEXT = 0x0501;

// The limit of an edit nobody limited, and of EM_LIMITTEXT 0.
constexpr int UI_EDIT_DEFAULT_LIMIT = 30000;
constexpr int UI_EDIT_MAX_LIMIT = 0x7FFFFFFE;

LRESULT UI_EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
