// Property sheets: a modal frame (a dialog) that holds property pages, one shown at a time under
// a tab control, or a wizard that steps through them with Back, Next and Finish. A page is a
// child dialog made from its template the first time it is shown; the sheet talks to its pages
// with WM_NOTIFY (a PSHNOTIFY from the frame) and they talk back with the PSM_ messages sent to
// the frame (their parent). PropertySheetW answers 1 for OK (or Finish) and 0 for Cancel.
//
// The order of the notifications:
// - a page change (a tab click, Next, Back): PSN_KILLACTIVE to the current page, which refuses
//   with a non-zero answer (the page stays and keeps the focus); else PSN_SETACTIVE to the new
//   page. Next and Back ask the page first (PSN_WIZNEXT, PSN_WIZBACK: -1 stays, 0 the next or
//   previous page, any other answer the page of that template id).
// - OK: PSN_KILLACTIVE to the current page, then PSN_APPLY (lParam 1) to every page that has a
//   window, in page order; a page that refuses is shown and the sheet stays.
// - Apply (12321, enabled by PSM_CHANGED): the same with lParam 0; the sheet stays, the
//   button is disabled again and the current page, which let go, has PSN_SETACTIVE again.
// - Cancel: PSN_QUERYCANCEL to the current page (non-zero: the sheet stays), then PSN_RESET to
//   every page that has a window.
// - Finish: PSN_WIZFINISH to the current page (non-zero: the wizard stays).
#pragma once
#include "CommonControls.h"
#include "Dialog.h"

struct PltSheetPage;
using HPROPSHEETPAGE = PltSheetPage*;
struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND window, UINT message, PROPSHEETPAGEW* page);

constexpr DWORD PSP_DEFAULT = 0x0000;
constexpr DWORD PSP_USETITLE = 0x0008;
constexpr DWORD PSP_HASHELP = 0x0020;
constexpr DWORD PSP_USECALLBACK = 0x0080;
constexpr UINT PSPCB_ADDREF = 0;
constexpr UINT PSPCB_RELEASE = 1;
constexpr UINT PSPCB_CREATE = 2;  // a zero answer: the page is not made

struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCWSTR pszTemplate;  // a template id as an integer resource
    HICON hIcon;
    LPCWSTR pszTitle;  // text, or a string id of hInstance as an integer resource
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
    HANDLE hActCtx;
};
static_assert(sizeof(PROPSHEETPAGEW) == (sizeof(void*) == 8 ? 96 : 52));
// The smallest page record accepted: up to pcRefParent.
constexpr DWORD PLT_PROPSHEETPAGEW_V1_SIZE = static_cast<DWORD>(offsetof(PROPSHEETPAGEW, pszHeaderTitle));

constexpr DWORD PSH_DEFAULT = 0x0000;
constexpr DWORD PSH_PROPTITLE = 0x0001;
constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
constexpr DWORD PSH_WIZARD = 0x0020;
constexpr DWORD PSH_USEPSTARTPAGE = 0x0040;
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
constexpr DWORD PSH_HASHELP = 0x0200;

struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    HICON hIcon;
    LPCWSTR pszCaption;  // text, or a string id of hInstance as an integer resource
    UINT nPages;
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;  // with PSH_USEPSTARTPAGE: the start page's template
    };
    union {
        const PROPSHEETPAGEW* ppsp;  // with PSH_PROPSHEETPAGE: records one after another, each dwSize long
        HPROPSHEETPAGE* phpage;
    };
    void* pfnCallback;
    HBITMAP hbmWatermark;
    void* hplWatermark;
    HBITMAP hbmHeader;
};
static_assert(sizeof(PROPSHEETHEADERW) == (sizeof(void*) == 8 ? 96 : 52));
constexpr DWORD PLT_PROPSHEETHEADERW_V1_SIZE = static_cast<DWORD>(offsetof(PROPSHEETHEADERW, hbmWatermark));

// Notifications to a page (WM_NOTIFY, a PSHNOTIFY from the frame).
constexpr int PSN_SETACTIVE = -200;
constexpr int PSN_KILLACTIVE = -201;
constexpr int PSN_APPLY = -202;
constexpr int PSN_RESET = -203;
constexpr int PSN_HELP = -205;
constexpr int PSN_WIZBACK = -206;
constexpr int PSN_WIZNEXT = -207;
constexpr int PSN_WIZFINISH = -208;
constexpr int PSN_QUERYCANCEL = -209;
struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};

// Messages to the frame.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;  // wParam: index, or lParam: the page handle
constexpr UINT PSM_CHANGED = WM_USER + 104;    // wParam: the page window
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;  // lParam: PSWIZB_ flags
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr UINT PSM_SETTITLEW = WM_USER + 120;
constexpr LPARAM PSWIZB_BACK = 0x1;
constexpr LPARAM PSWIZB_NEXT = 0x2;
constexpr LPARAM PSWIZB_FINISH = 0x4;
constexpr LPARAM PSWIZB_DISABLEDFINISH = 0x8;
constexpr WPARAM PSBTN_BACK = 0;
constexpr WPARAM PSBTN_NEXT = 1;
constexpr WPARAM PSBTN_FINISH = 2;
constexpr WPARAM PSBTN_OK = 3;
constexpr WPARAM PSBTN_APPLYNOW = 4;
constexpr WPARAM PSBTN_CANCEL = 5;
constexpr WPARAM PSBTN_HELP = 6;

// The frame's controls.
constexpr int IDHELP = 9;
constexpr int PLT_SHEET_TABS = 12320;
constexpr int PLT_SHEET_APPLY = 12321;
constexpr int PLT_SHEET_BACK = 12323;
constexpr int PLT_SHEET_NEXT = 12324;
constexpr int PLT_SHEET_FINISH = 12325;

extern "C" {
// Copies the record (dwSize bytes; the page's WM_INITDIALOG gets a pointer to the copy); null
// for a record shorter than the first version's.
HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Runs the sheet modally; the sheet destroys every page it was given. -1 when it cannot be
// shown (no pages, a bad header or page, a page template that is missing).
INT_PTR PropertySheetW(const PROPSHEETHEADERW* header);
}

// The sheet frame a page belongs to is its parent; the frame's current page window.
HWND PLT_SheetCurrentPage(HWND sheet);
// Page handles made and not yet destroyed, for tests that check none is left.
int32_t PLT_LiveSheetPages();
