// Who opened a document sheet: the printer folder's preferences window (by its title, in any of
// the languages the system ships) or an application; and the HTML Help control, bound once per
// process on first use.
#pragma once
#include "WinTypes.h"

// Answers of ui_MatchSheetTitle.
enum : int {
    kUiTitleNoMatch = 0,
    kUiTitleApplication = 1,
    kUiTitleResource = 2,
    kUiTitleBuiltIn = 3,
    kUiTitleSystem = 4,
};

// The answers that name the printer folder's preferences window (an application's sheet is not it).
constexpr bool ui_IsPreferencesMatch(int match)
{
    return match == kUiTitleResource || match == kUiTitleBuiltIn || match == kUiTitleSystem;
}

// The resource title, and the system's title in its preferences library.
constexpr UINT kUiStringPreferencesTitle = 751;
constexpr UINT kUiStringSystemPreferencesTitle = 15380;
constexpr int kUiBuiltInTitleCount = 45;
constexpr int kUiSystemTitleChars = 260;

// The title of the outermost window below the top one, matched (case-sensitively) against the
// resource title, the built-in titles in order and the system's title. Before version 5.1 the
// top window must belong to a module named "SHELL32" or "Explorer"; from 5.1 on only the user's
// default settings (sheet-mode bit 0x10) are looked at; otherwise 1.
int ui_MatchSheetTitle(HWND window, LPCWSTR printerName, SHORT sheetMode);
// 1 when the title holds the pattern, twice when the printer name holds it too.
int ui_TitleContains(LPCWSTR title, LPCWSTR pattern, LPCWSTR printerName);
// The system's localized preferences title, cut to capacity - 1 characters and terminated. 1, or
// 0 when it cannot be loaded.
int ui_LoadMuiPreferencesTitle(LPWSTR buffer, size_t capacity);
// The built-in title of index 0-44; null outside.
LPCWSTR ui_BuiltInPreferencesTitle(int index);

// HtmlHelpW of the control registered under its class id (else "hhctrl.ocx"), bound on the first
// call; after a failed binding nothing is tried again and null is answered.
HWND ui_HtmlHelp(HWND window, LPCWSTR file, UINT command, DWORD_PTR data);
// Lets the bound control go as the library unloads; the next call binds it again.
void ui_ReleaseHtmlHelp();
