// The "ComboBox" control: a drop-down list (CBS_DROPDOWNLIST), or a drop-down with an edit part
// (CBS_DROPDOWN, an "Edit" child of id 1001). Its entries live in a "ComboLBox" list, a popup
// window over the dialog while the box is open (CB_SETMINVISIBLE entries high, at least one).
// The CB_ messages are the list's LB_ twins with the same answers (CB_ERR -1, CB_ERRSPACE -2).
// The parent hears:
//   opening (a click, F4, CB_SHOWDROPDOWN): CBN_DROPDOWN before the list shows;
//   a choice in the open list (a click, Enter): CBN_SELCHANGE when the choice differs, then
//     CBN_SELENDOK and CBN_CLOSEUP;
//   Esc, or a click outside the open list: CBN_SELENDCANCEL and CBN_CLOSEUP, with the selection
//     it had when it opened;
//   the arrows, Home, End and the page keys move the selection with CBN_SELCHANGE, and while the
//     box is closed CBN_SELENDOK after it;
//   CBN_EDITCHANGE when the user types in the edit part (not when a selection or WM_SETTEXT sets
//     its text); CBN_SETFOCUS and CBN_KILLFOCUS as the focus enters and leaves the box.
// CBS_OWNERDRAWFIXED boxes ask their parent with WM_MEASUREITEM (entry -1 the closed field, 0 the
// entries) and draw the closed field through WM_DRAWITEM with ODS_COMBOBOXEDIT and the entries of
// the list as a list box does, both as ODT_COMBOBOX with the box's id and handle. Colours come from
// WM_CTLCOLORLISTBOX.
#pragma once
#include "Message.h"
#include "Window.h"

constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;

constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_GETTOPINDEX = 0x015B;
constexpr UINT CB_SETTOPINDEX = 0x015C;
constexpr UINT CB_SETMINVISIBLE = 0x1701;
constexpr UINT CB_GETMINVISIBLE = 0x1702;

constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

constexpr WORD CBN_ERRSPACE = static_cast<WORD>(-1);
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

// The edit part's id, as the system gives it.
constexpr int UI_COMBO_EDIT_ID = 1001;
// Entries an open list shows before it scrolls, unless CB_SETMINVISIBLE says otherwise.
constexpr int UI_COMBO_DEFAULT_VISIBLE = 30;

struct COMBOBOXINFO {
    DWORD cbSize;
    RECT rcItem;
    RECT rcButton;
    DWORD stateButton;
    HWND hwndCombo;
    HWND hwndItem;
    HWND hwndList;
};
static_assert(sizeof(COMBOBOXINFO) == (sizeof(void*) == 8 ? 64 : 52));

extern "C" {
BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info);
}

LRESULT UI_ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The open list's click: the entry chosen, or -1 for a press outside the list.
void UI_ComboListClicked(HWND combo, int index);
