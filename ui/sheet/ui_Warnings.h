// The warning texts a sheet shows when it opens: what the settings check changed, the user
// papers whose stored margins no longer fit (their margins then reset to the defaults), and
// the paper-size warning; with the paper-margin fit check behind them.
#pragma once
#include <cstdint>

#include "WinTypes.h"
#include "rule_Text.h"
#include "ui_TextBytes.h"  // the unit names

struct DdmContext;
struct MessageContext;

// Either text may be null; the record exists only while one text does.
struct UiWarningTexts {
    LPWSTR texts[2];
};

// Which texts ui_BuildWarningTexts makes.
constexpr DWORD kUiWarnConstraints = 1;
constexpr DWORD kUiWarnPaperSize = 2;
// Strings of the margin warning.
constexpr UINT kUiStringMarginLine = 706;
constexpr UINT kUiStringConstraintText = 711;
constexpr UINT kUiStringCustomSuffix = 729;
constexpr UINT kUiStringSizeSeparator = 736;
// At most this many user papers are tested.
constexpr int kUiMarginPapers = 21;

// The user papers of the model (custom slots and 256) whose stored margins do not fit: ids out
// (kUiMarginPapers room), *count. 1 all fit, -1 some do not, 0 error.
int ui_FindMarginConflicts(HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData, WORD* ids,
                           int* count);
// *out the new texts, or null when there is nothing to say. With a window the fix mode is 1 when
// the sheet was opened from the preferences host or an application (the title match answers
// non-zero), else 0; without one it is item 463, and the margins are checked only when it is 1.
// messageId (kUiNoString: the list alone) frames the margin list when no constraint text exists.
// 1, or 0 on failure (nothing out).
int ui_BuildWarningTexts(HMODULE resources, HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData,
                         DWORD which, int marginCheck, UINT messageId, const RuleUnitOptions* units, HWND window,
                         UiWarningTexts** out);
// Whether a changed margin still fits the paper: mode 0 puts value on side of a copy of margins,
// mode 1 makes value the paper's new width (side 0) or height (side 1) under its stored margins.
// 1 fits, -1 does not, 0 error.
int ui_CheckMarginChange(const MessageContext* message, const LONG margins[4], WORD paper, int side, LONG value,
                         int mode);
LPCWSTR ui_GetWarningText(const UiWarningTexts* texts, int index);
void ui_FreeWarningTexts(UiWarningTexts** texts);
