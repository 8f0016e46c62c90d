// Bounded string routines.
#pragma once
#include "WinTypes.h"

// The length up to the terminator, at most n.
[[nodiscard]] size_t util_WcsnLen(LPCWSTR text, size_t n);
[[nodiscard]] size_t util_StrnLen(const char* text, size_t n);
// Appends text after the buffer's content within n characters, always terminated; a buffer
// without a terminator in its n characters gets one in its last and nothing appended.
void util_WcsnCat(LPWSTR buffer, size_t n, LPCWSTR text);
// A GlobalAlloc copy of at most n characters of text, terminated; null for null text or no memory.
[[nodiscard]] LPWSTR util_GlobalWcsnDup(LPCWSTR text, size_t n);
// Equal to the terminator, character by character; false when either is null.
[[nodiscard]] bool util_WcsEqual(LPCWSTR a, LPCWSTR b);
// The size of the GlobalAlloc block that starts at the pointer; 0 when it is none.
[[nodiscard]] SIZE_T util_GlobalSizeOf(LPCVOID pointer);
