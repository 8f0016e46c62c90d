// Label texts of the pages: a name with the mnemonic of a resource text marked in it (or the
// mnemonic text appended when its letter is not in the name), an extra text and a suffix.
#pragma once
#include "WinTypes.h"

struct DdmContext;

// The suffix of a label (":"), of a push button's label ("...").
constexpr LONG kUiStringLabelSuffix = 466;
constexpr LONG kUiStringButtonSuffix = 477;
// The marker before a mnemonic letter in a mnemonic text.
constexpr UINT kUiStringMnemonicMarker = 5188;
// Resource texts of a label are at most this long.
constexpr int kUiLabelPartChars = 16;
constexpr int kUiLabelNameChars = 128;

// A new GlobalAlloc label: name marked with the mnemonic letter of string mnemonicId, extra, the
// mnemonic text when its letter is not in the name, string suffixId (each id -3: none). 1, or 0.
int ui_BuildLabelText(HMODULE resources, LPWSTR* out, LPCWSTR name, LONG mnemonicId, LONG suffixId, LPCWSTR extra);
// The same with the name from string nameId (-3 fails).
int ui_LoadLabelText(HMODULE resources, LPWSTR* out, LONG nameId, LONG mnemonicId, LONG suffixId, LPCWSTR extra);
// The same with the model's name of the item.
int ui_BuildItemLabel(HMODULE resources, LPWSTR* out, DdmContext* context, WORD id, LONG mnemonicId, LONG suffixId,
                      LPCWSTR extra);
