// Base64 decoding of the user-interface framework; the common library decodes its stored texts
// with it too.
#pragma once
#include "WinTypes.h"

// Standard alphabet, white space skipped, decoding ends at "=", at any other character outside
// the alphabet, at a terminating zero and at length: nothing at or past length is read.
// 0 and *count; -1 a null text, output or count; -2 length or capacity not above 0; -3 a
// capacity below 3 * ((length + 3) / 4).
[[nodiscard]] LONG b64_Decode(const char* text, LONG length, BYTE* output, LONG* count, LONG capacity);
