// Texts drawn from the resource module: the user-interface language, message boxes, the name of
// custom forms, folder names; and the positional message formatter.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "WinTypes.h"

// Strings of the resource module.
constexpr UINT kUtilStringCustomName = 16;
constexpr UINT kUtilStringDocumentsFolder = 9374;
constexpr UINT kUtilStringDocumentsKind1 = 9377; // kinds 2 and 3 follow

// The UI language id (resource string 5146, 17 in the graphics library, as decimal text).
// 1, or 0 when the string is missing.
int util_GetUiLanguageId(DWORD* id);
// 1 for the right-to-left languages 1037 and 1025.
int util_IsRtlUiLanguage();
// MessageBoxW, right-aligned and right-to-left in a right-to-left UI language.
int util_ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);

// The built-in name of custom form n: resource string 16 ("Custom" when missing) without its
// trailing digits, then n + 1, cut to fit capacity characters with the terminator (the
// longest name needs kUtilCustomNameSize). 0 for a null out or no room.
constexpr int kUtilCustomNameSize = 32 + 6;
int util_FormatCustomName(uint16_t n, LPWSTR out, size_t capacity);

// One piece of a positional format: literal text or a placeholder (%1S...%9d, %s, %D...).
struct UtilFormatSegment {
    uint8_t kind;    // 0 literal, 1 text argument, 2 number argument
    uint8_t index;   // argument index of a placeholder
    uint8_t printed; // a placeholder's argument is printed (s, d) or only taken (S, D)
    uint32_t start;  // in the format, in characters
    uint32_t length; // characters of the format it covers (one for a literal %%)
};
constexpr int kUtilMaxSegments = 20;
constexpr int kUtilMaxPlaceholders = 10;

// Splits format into at most kUtilMaxSegments segments; the number of segments, and the number
// of placeholders in *placeholders.
int util_ParsePositional(LPCWSTR format, UtilFormatSegment* segments, int* placeholders);
// Arguments: a wide text for S/s, an int for D/d, taken in placeholder-index order. capacity 0 is
// unbounded; else a segment that would fill it is skipped. The length of the output.
int util_FormatPositional(LPWSTR out, int capacity, LPCWSTR format, va_list arguments);
int util_FormatTextV(LPWSTR out, int capacity, LPCWSTR format, ...);

// Appends "\" and resource string id to path, whose free room is *remaining characters; 0 for id
// 0, a missing string or a string that does not fit (length + 1 reaching *remaining).
int util_AppendResourcePath(UINT id, LPWSTR path, DWORD* remaining);
// The common documents folder (CSIDL_COMMON_DOCUMENTS; "C:" when unknown) with the driver's
// folder name and, for kind 1 to 3, the kind's sub-folder; kind 0 none, other kinds fail.
// Copied out only when shorter than capacity (characters). 1 on success.
int util_GetCommonDocumentsPath(int kind, LPWSTR out, DWORD capacity);

void util_GlobalFree(HGLOBAL block);
