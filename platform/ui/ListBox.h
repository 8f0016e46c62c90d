// The "ListBox" control: one selection at most, entries of text and a pointer-sized item data.
// LBS_SORT inserts by a case-free comparison of the whole text (LB_INSERTSTRING places where it
// is told); a list holds at most UI_LIST_CAPACITY entries, the next answers LB_ERRSPACE, since
// entry numbers travel in 16-bit words (WM_VKEYTOITEM, LB_ITEMFROMPOINT). Clicks and keys select
// and, with LBS_NOTIFY, tell the parent LBN_SELCHANGE and LBN_DBLCLK; with LBS_WANTKEYBOARDINPUT
// every key goes to the parent first as WM_VKEYTOITEM (-1 the default move, -2 nothing more, an
// entry number the default move from there). LBS_OWNERDRAWFIXED lists ask their parent for the
// entry height with WM_MEASUREITEM when made and draw every shown entry through WM_DRAWITEM in
// their paint (ODA_DRAWENTIRE); a selection that moves outside a paint redraws the two entries
// at once with ODA_SELECT on the list's own context. Colours come from WM_CTLCOLORLISTBOX.
// Tab characters in an entry move to the tab stops (LB_SETTABSTOPS, in quarters of the average
// character width; every 32 without any). A list with WS_VSCROLL keeps its range in entries and
// draws its bar in the client while some entries do not fit. WS_EX_CLIENTEDGE draws the sunken
// edge of an edit inside the client, the entries and the bar within it. Without
// LBS_NOINTEGRALHEIGHT a list is as high as the whole entries that fit the height it was given.
#pragma once
#include "Message.h"
#include "Window.h"

constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_SETTABSTOPS = 0x0192;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;

constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;

constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

constexpr int32_t UI_LIST_CAPACITY = 32767;

// Owner drawing.
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
static_assert(sizeof(DRAWITEMSTRUCT) == (sizeof(void*) == 8 ? 64 : 48));

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
static_assert(sizeof(MEASUREITEMSTRUCT) == (sizeof(void*) == 8 ? 32 : 24));

LRESULT UI_ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Where entry index's text ends as the list draws it (its tabs at their stops) and the right edge
// of the entries' area, in client points; false for an owner-drawn list or no such entry.
bool PLT_ListEntryExtent(HWND list, int index, int* textRight, int* areaRight);
