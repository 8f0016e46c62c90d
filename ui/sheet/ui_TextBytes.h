// Texts as the ANSI code page counts them: byte lengths, cuts and removals that never split a
// double-byte character; name suffixes trimmed for display; numbers and ranges formatted as the
// fields show them; the engine's list lookup.
#pragma once
#include <string>

#include "WinTypes.h"

struct UiList;

// The range text "(minimum - maximum unit)" and the unit names.
constexpr UINT kUiStringRangeText = 730;
constexpr UINT kUiStringMillimetres = 460;
constexpr UINT kUiStringInches = 461;
// The one character a trimmed paper name may end with.
constexpr UINT kUiStringNameTail = 2009;

// The text's bytes in the ANSI code page (empty when it has no form).
std::string ui_ToAnsiBytes(LPCWSTR text);
// The data of the newest node with the key whose sub-key matches (0xFFFF matches any); null.
void* ui_FindListEntry(const UiList* list, uint64_t key, uint64_t subKey);
// Bytes of the text's ANSI form (a double-byte character counts 2); 0 for none.
WORD ui_GetAnsiByteLength(LPCWSTR text);
// Removes every single-byte character of remove from text (in place), stepping over double-byte
// characters whose trail byte looks like one. 1, or 0 when a conversion fails (text unchanged).
int ui_RemoveChars(LPWSTR text, LPCWSTR remove);
// Cuts text (in place) before the first character whose bytes would pass limit; *cut 1 when
// something went. 1, or 0 without text.
int ui_TruncateToBytes(int limit, LPWSTR text, int* cut);
// Mode 0: cut at the last "(" and then at the last "["; mode 1: the same, and when something was
// cut and the rest ends with string 2009's character, that goes too; mode 2: the part from the
// last "(" to the last ")" removed.
void ui_StripNameSuffix(LPWSTR text, int mode, HMODULE resources);
// A new GlobalAlloc text of value: with digits as a decimal (ui_FormatDecimal), else "%d" for
// types 1, 2, 3, 8, 10, "%ld" for 4, 5, the text for 6. value: the number's bytes, or for type 6
// the text. 1, or 0.
int ui_FormatValue(LPWSTR* out, int digits, int isSigned, WORD type, const void* value);
// String 730 with minimum, maximum (decimals with digits, whole numbers otherwise) and the unit
// name (460 millimetres, 461 inches for unit 1), as a new GlobalAlloc text. 1, or 0.
int ctl_FormatRangeString(HMODULE resources, LONG minimum, LONG maximum, int digits, int unit, LPWSTR* out);
