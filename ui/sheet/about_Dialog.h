// The About dialog (procedure kind 4): the model's logo behind the title and the body texts,
// the information line under them, the dialog grown around the logo, the logo's palette
// realised with the dialog's. The title and text fonts are the process's while a dialog lives.
#pragma once
#include "ui_PageTypes.h"

constexpr LONG kAboutLogo = 1221;
constexpr LONG kAboutTitle = 1219;
constexpr LONG kAboutBody = 1220;
constexpr LONG kAboutInfoLine = 1761;
constexpr LONG kAboutPlainTitle = 1215;
constexpr LONG kAboutPlainBody = 1213;
constexpr LONG kAboutPlaceholder = 3280;
constexpr LONG kAboutOk = 1353;
constexpr LONG kAboutClose = 1092;
constexpr LONG kAboutPageId = 8;
inline constexpr WCHAR kAboutPaletteProperty[] = u"PROP_LOGOBMP_PALHNDL";

INT_PTR about_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog's rows: OK (1353) and Close (1092), each ending the dialog; it edits nothing.
extern const ControlSet about_Controls;

// A font description from the template: the dialog's character set unless it is one of the
// four East Asian sets (the template's stays), the height in points, the weight, then the
// resource strings' face (faceId), points (pointsId) and a character set of string 1790 other
// than 128.
LOGFONTW about_MakeLogFont(const LOGFONTW& pattern, BYTE dialogCharSet, int points, LONG weight, UINT faceId,
                           UINT pointsId, int logPixelsY, HMODULE resources);
// The process's fonts (null when none is made).
HFONT about_GetTitleFont();
HFONT about_GetTextFont();
// 1 while a dialog with a logo control is open.
int about_GetPaletteFlag();
