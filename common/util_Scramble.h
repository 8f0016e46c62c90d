// Stored texts in their hidden form: bytes scrambled with the accessor's key, then base64.
// Concealment only; the key ships with the libraries.
#pragma once
#include "WinTypes.h"

// (n + 2) / 3 * 4 + 1; -10 for a negative n.
[[nodiscard]] LONG util_Base64EncodedSize(LONG n);
// 0, or the failing step's code (-10 when the temporary buffer cannot be had).
[[nodiscard]] LONG util_ScrambleEncode(const BYTE* bytes, LONG n, char* out, LONG* length, LONG capacity);
// Reads no more than n characters of the text, terminated or not.
[[nodiscard]] LONG util_DecodeUnscramble(const char* text, LONG n, BYTE* out, LONG* length, LONG capacity);
// Mode 1 hides a wide text, any other mode reveals one. 1 and a new GlobalAlloc text; 0 for a
// null or empty text, a null output or a failed step.
[[nodiscard]] int util_ScrambleText(int mode, LPCWSTR text, LPWSTR* out);
