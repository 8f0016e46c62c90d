/*
 * Turns decimal and hexadecimal text into 32-bit numbers and converts between tenths of a
 * millimetre and hundredths of an inch in integer arithmetic. The functions share no state. The
 * conversions work on a 64-bit magnitude and put the sign back at the end, so negative values
 * round as their positive counterparts do.
 */
#include "util_Number.h"

namespace {

int hexDigit(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool isSpace(WCHAR c)
{
    return c == u' ' || (c >= 9 && c <= 13);
}

LONG withSign(LONG value, LONGLONG magnitude)
{
    return LONG(value < 0 ? -magnitude : magnitude);
}

}  // namespace

int util_IsAtLeast(DWORD a, DWORD b)
{
    return a >= b ? 1 : 0;
}

LONG util_Wtoi(LPCWSTR text)
{
    if (text == nullptr)
        return 0;
    while (isSpace(*text))
        ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-')
        negative = *text++ == u'-';
    DWORD value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text)
        value = value * 10 + DWORD(*text - u'0');
    // Negating as unsigned wraps instead of overflowing, so "-2147483648" comes out right.
    return LONG(negative ? 0u - value : value);
}

// Unlike util_Wtoi, one stray character rejects the whole text, and *value is written only on
// success. "0x1F" gives 1 * 16 + 15 = 31.
int util_ParseNumber(LPCWSTR text, DWORD* value)
{
    if (text == nullptr || value == nullptr || text[0] == 0)
        return 0;
    DWORD result = 0;
    if (text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        if (text[2] == 0)
            return 0;
        for (LPCWSTR c = text + 2; *c != 0; ++c) {
            const int digit = hexDigit(*c);
            if (digit < 0)
                return 0;
            result = result * 16 + DWORD(digit);
        }
    } else {
        for (LPCWSTR c = text; *c != 0; ++c) {
            if (*c < u'0' || *c > u'9')
                return 0;
            result = result * 10 + DWORD(*c - u'0');
        }
    }
    *value = result;
    return 1;
}

LONG util_TenthMmToHundredthInch(LONG value)
{
    const LONGLONG magnitude = value < 0 ? -LONGLONG(value) : LONGLONG(value);
    // One extra decimal digit is kept for rounding: 2100 gives 8267, plus 5 is 8272, and so 827.
    return withSign(value, (magnitude * 1000 / 254 + 5) / 10);
}

LONG util_HundredthInchToTenthMm(LONG value)
{
    const LONGLONG magnitude = value < 0 ? -LONGLONG(value) : LONGLONG(value);
    // 827 gives 21005, then 2101, so a round trip from 2100 can be off by one.
    return withSign(value, (magnitude * 254 / 10 + 5) / 10);
}

int util_SplitHundredths(int oneDecimal, SHORT value, LONG* whole, LONG* fraction)
{
    if (whole == nullptr || fraction == nullptr)
        return 0;
    *whole = value / 100;
    *fraction = oneDecimal ? value % 100 / 10 : value % 100;
    return 1;
}
