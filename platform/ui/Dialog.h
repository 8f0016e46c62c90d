// Dialogs: windows of the dialog class made from a template (DialogTemplate.h) found by id in a
// module's resources, with a dialog procedure. A modal dialog (DialogBoxParamW) disables its
// owner, remembers the focus, runs its own loop until EndDialog and gives both back; a modeless
// one (CreateDialogParamW) lives until it is destroyed. The keyboard moves as a user expects
// (IsDialogMessageW): Tab and shift-Tab over WS_TABSTOP controls, the arrows within a group,
// Enter to the default button, Esc to IDCANCEL. The message loops of the platform pass keys
// through it for every dialog.
#pragma once
#include <string>

#include "DialogTemplate.h"
#include "Message.h"
#include "User.h"
#include "Window.h"

using INT_PTR = LONG_PTR;
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#define MAKEINTRESOURCEW(id) (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))))

constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CONTROL = 0x400;
constexpr DWORD DS_CENTER = 0x800;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_VKEYTOASCII = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;

// What a control answers to WM_GETDLGCODE.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// The dialog window class, as the system names it.
#define PLT_DIALOG_CLASS u"#32770"

extern "C" {
// The dialog's EndDialog value; -1 when the template is missing or the dialog cannot be made, 0
// when it is destroyed without EndDialog.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
// The dialog window's procedure: the dialog procedure first; its non-zero answer stands for
// DWLP_MSGRESULT (or for itself, for the messages that answer a value of their own).
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessageW(HWND dialog, MSG* msg);
BOOL MapDialogRect(HWND dialog, RECT* rect);
LONG GetDialogBaseUnits(void);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL signedValue);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL signedValue);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
SHORT GetKeyState(int virtualKey);
}

// Dialogs made from a template in memory (the message boxes' own).
INT_PTR PLT_DialogBoxIndirect(HINSTANCE instance, const DlgTemplate& t, HWND owner, DLGPROC proc, LPARAM param);
HWND PLT_CreateDialogIndirect(HINSTANCE instance, const DlgTemplate& t, HWND owner, DLGPROC proc, LPARAM param);
// The template id a dialog was made from: -1 for a window that is no dialog, 0 for one made from
// a template in memory.
int PLT_DialogTemplateId(HWND dialog);
// A property page: the template's dialog made as a hidden control-parent child of parent at 0, 0,
// whatever frame the template names; it keeps its template id. The template's size in pixels
// and its title.
HWND UI_CreateChildDialog(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
bool UI_DialogTemplateInfo(HINSTANCE instance, LPCWSTR templateName, SIZE* size, std::u16string* title);
// What looks at a dialog's keys before the dialog manager (a property sheet's page keys); it
// answers true for a message it took.
using UiDialogKeys = bool (*)(HWND dialog, const MSG* msg);
void UI_SetDialogKeys(HWND dialog, UiDialogKeys keys);
// Holds a key down (only VK_SHIFT and VK_CONTROL are kept) for GetKeyState, as a user would.
void PLT_SetKeyDown(UINT virtualKey, bool down);
// The dialog under a message's window that wants the keyboard moved for it; the loops of the
// platform pass every message through it. True when it took the message.
bool UI_DialogKeyboard(MSG* msg);
