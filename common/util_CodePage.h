// Text conversion between UTF-16 and 8-bit code pages. Every *Alloc result is a zeroed
// GlobalAlloc block the caller frees with GlobalFree; null when out of memory or on bad input.
#pragma once
#include "WinTypes.h"

// 65001 unchanged; the code page itself when it is not 0 and installed; else the ANSI code page.
UINT util_ResolveCodePage(UINT codePage);
// The text in a new wide text; *count its characters (without the terminator).
LPWSTR util_CodePageToWideAlloc(UINT codePage, LPCSTR text, int* count);
// Counts the text's characters (a lead byte and its trail byte are one; code page 0 is ANSI).
// With size > 0 converts into out (size characters) and terminates it; a text that does not fit
// is cut at a whole character. The count of characters, or of those converted.
int util_MultiByteToWideCp(UINT codePage, LPWSTR out, LPCSTR text, int size);
// Size 0: the bytes needed with the terminator, counting one or two bytes per character. With
// a buffer: converts, terminates and answers the bytes written with the terminator. 0 for a
// negative size, a missing buffer or a text that does not fit.
int util_WideToCodePage(UINT codePage, LPCWSTR text, LPSTR out, int size);
LPSTR util_WideToCodePageAlloc(UINT codePage, LPCWSTR text);
// The same for UTF-8, the needed size summed character by character.
int util_WideToUtf8(LPCWSTR text, LPSTR out, int size);
// *bytes: the length of the UTF-8 text without its terminator.
LPSTR util_WideToUtf8Alloc(LPCWSTR text, int* bytes);
LPSTR util_AnsiToUtf8Alloc(LPCSTR text, int* bytes);

// The wide text in the code page of util_ResolveCodePage(selector) (0: ANSI); *length without
// the terminator. 1, or 0 for a missing argument or a failed conversion (nothing left allocated).
[[nodiscard]] int util_WideToMultiByte(LPCWSTR text, LPSTR* out, LONG* length, UINT selector);
// The reverse; *count with the terminator.
[[nodiscard]] int util_MultiByteToWide(LPCSTR text, LPWSTR* out, LONG* count, UINT selector);
