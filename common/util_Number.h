// Number parsing and unit conversions shared by the settings code.
#pragma once
#include "WinTypes.h"

[[nodiscard]] int util_IsAtLeast(DWORD a, DWORD b);
// Leading white space, an optional sign, then decimal digits (wrapping on overflow).
[[nodiscard]] LONG util_Wtoi(LPCWSTR text);
// "0x"/"0X" and at least one hexadecimal digit, or only decimal digits (at least one). 1 and
// the value (no overflow check), or 0.
[[nodiscard]] int util_ParseNumber(LPCWSTR text, DWORD* value);
// Nearest, halves away from zero.
[[nodiscard]] LONG util_TenthMmToHundredthInch(LONG value);
[[nodiscard]] LONG util_HundredthInchToTenthMm(LONG value);
// whole = value / 100; fraction = value % 100, or its tens digit alone with the one-decimal
// flag. 0 when an out pointer is null, else 1.
int util_SplitHundredths(int oneDecimal, SHORT value, LONG* whole, LONG* fraction);
