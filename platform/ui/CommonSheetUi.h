// The common property-sheet UI that the printer sheets are shown by: CommonPropertySheetUIW
// calls a sheet function with the reasons of PROPSHEETUI_INFO (INIT, during which the function
// adds its pages through the UI's callback; GET_INFO_HEADER, which reads the sheet's title,
// flags and icon; SET_RESULT; DESTROY), shows the pages in one PropertySheetW and answers the
// last result (CPSUI_OK or CPSUI_CANCEL) in result out. The library "compstui.dll"
// (platform/compstui) exports the entry point and hands it to the platform.
//
// The order of the calls:
// - INIT: an answer of 0 or less ends with no sheet (the pages it added are destroyed, no
//   DESTROY follows) and -1. Pages are added until the callback answers 0: a null page, or more
//   than PLT_CPSUI_MAX_PAGES pages.
// - GET_INFO_HEADER: an answer of 0 or less ends with DESTROY and -1.
// - while the sheet is up, CPSFUNC_SET_RESULT from a page (the handle ADD_HPROPSHEETPAGE
//   answered, the result) calls the function with SET_RESULT at once;
// - when the sheet closes and no page reported a result, one SET_RESULT with CPSUI_CANCEL;
// - DESTROY; the last result reported goes to result out and is the answer.
#pragma once
#include "DevMode.h"
#include "PropertySheet.h"

using ULONG_PTR = uintptr_t;
using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE comPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

struct PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData;
    ULONG_PTR Result;
};
static_assert(sizeof(PROPSHEETUI_INFO) == (sizeof(void*) == 8 ? 48 : 28));

using PFNPROPSHEETUI = LONG (*)(PROPSHEETUI_INFO* info, LPARAM lParam);

constexpr WORD PROPSHEETUI_REASON_INIT = 0;
constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;
constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;

constexpr UINT CPSFUNC_ADD_HPROPSHEETPAGE = 0;
constexpr UINT CPSFUNC_SET_RESULT = 9;
constexpr LONG CPSUI_CANCEL = 0;
constexpr LONG CPSUI_OK = 1;
constexpr LONG ERR_CPSUI_GETLASTERROR = -1;
constexpr int PLT_CPSUI_MAX_PAGES = 64;

constexpr WORD PSUIHDRF_NOAPPLYNOW = 0x0002;
constexpr WORD PSUIHDRF_PROPTITLE = 0x0004;
constexpr WORD PSUIHDRF_USEHICON = 0x0008;
constexpr WORD PSUIHDRF_EXACT_PTITLE = 0x0020;  // the title as given, with no " Properties"

struct PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    LPWSTR pTitle;
    HWND hWndParent;
    HINSTANCE hInst;
    union {
        HICON hIcon;
        ULONG_PTR IconID;
    };
};
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == (sizeof(void*) == 8 ? 40 : 20));

struct SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
};
static_assert(sizeof(SETRESULT_INFO) == (sizeof(void*) == 8 ? 24 : 12));

// What the printer sheets are started with (lParam of CommonPropertySheetUIW).
struct DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    DEVMODEW* pdmIn;
    DEVMODEW* pdmOut;
    DWORD cbOut;
    DWORD fMode;
};
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == (sizeof(void*) == 8 ? 48 : 28));
static_assert(offsetof(DOCUMENTPROPERTYHEADER, fMode) == (sizeof(void*) == 8 ? 44 : 24));

// fMode of the document-property calls.
constexpr DWORD DM_UPDATE = 0x01;
constexpr DWORD DM_COPY = 0x02;
constexpr DWORD DM_PROMPT = 0x04;
constexpr DWORD DM_MODIFY = 0x08;
constexpr DWORD DM_ADVANCED = 0x10;
constexpr DWORD DM_USER_DEFAULT = 0x40;
constexpr DWORD DM_NOPERMISSION = 0x80;

constexpr WORD DPS_NOPERMISSION = 0x0001;
struct DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
};
static_assert(sizeof(DEVICEPROPERTYHEADER) == (sizeof(void*) == 8 ? 24 : 12));

using CommonPropertySheetUIWProc = LONG (*)(HWND owner, PFNPROPSHEETUI sheetFunction, LPARAM lParam, DWORD* result);

// The body of the library's entry point.
LONG PLT_CommonPropertySheetUI(HWND owner, PFNPROPSHEETUI sheetFunction, LPARAM lParam, DWORD* result);
// The header the last sheet was shown with (its title as the frame shows it, flags and icon
// id), for tests.
struct PltSheetUiHeader {
    std::u16string frameTitle;
    WORD flags;
    ULONG_PTR iconId;
};
PltSheetUiHeader PLT_LastSheetUiHeader();
// ADD_HPROPSHEETPAGE answers 0 for the page of that place (counted from 1) in every sheet from
// now on, as a full UI does; 0 cancels.
void PLT_RefuseSheetPage(size_t page);
