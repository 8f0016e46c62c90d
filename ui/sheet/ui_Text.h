// Texts of the pages: decimal numbers as shown, numbers as typed, the character classes of the
// edit fields, resource strings with positional inserts, and message boxes under a resource
// caption.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "WinTypes.h"

// Flags of ui_FormatDecimal.
constexpr DWORD kUiDecimalRequired = 0x40;
constexpr DWORD kUiDecimalDropZeroFraction = 0x100;
// The decimal separator: resource string 9241.
constexpr UINT kUiStringDecimalSeparator = 9241;

// A new GlobalAlloc text of value with digits fraction digits (sign "-" and the magnitude when
// isSigned and negative). flags must hold kUiDecimalRequired. 1, or 0.
int ui_FormatDecimal(LPWSTR* out, int digits, int isSigned, DWORD flags, LONG value);
// An optional "-" or "+", then 1 to 10 decimal digits and nothing else; ten digits only up to
// 4294967295 (-2147483648 with "-"). 1 and the 32-bit value, or 0.
int ui_ParseNumber(const char* text, LONG* value);
// The strings of the zero-terminated id list, each followed by ",", then "0,0,0,0", read as
// comma-separated hexadecimal bytes: a new GlobalAlloc byte list (ending with four zero bytes),
// *count its bytes. Null when a string is missing or a number is no hexadecimal byte.
BYTE* ui_LoadCharClassSet(const UINT* ids, DWORD* count);
// String id (loaded into capacity characters; below 1: 256) with the positional inserts (%1 to
// %9, S texts, D numbers) as a new GlobalAlloc text. 1, or 0 (no text) when the string is
// missing or the result does not fit the capacity.
int ui_LoadFormattedString(HMODULE resources, LPWSTR* out, int capacity, UINT id, ...);
int ui_LoadFormattedStringV(HMODULE resources, LPWSTR* out, int capacity, UINT id, va_list arguments);
// Resource string id of the resource module, up to 511 characters; empty when missing.
std::u16string ui_ResourceText(UINT id);
// Caption (128 characters) and text (256) from the resources unless their id is kUiNoString,
// then the given texts are used; right to left for Hebrew and Arabic. The box's answer; -1 when
// the caption string is missing.
constexpr UINT kUiNoString = static_cast<UINT>(-3);
int ui_ShowResourceMessage(HWND window, UINT captionId, LPCWSTR caption, UINT style, UINT textId, LPCWSTR text);
