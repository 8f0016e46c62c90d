/*
 * Expands a wide format string into the caller's buffer in one left-to-right pass. wvsprintfW
 * parses a directive, takes its argument with va_arg and hands the value to number or text, which
 * work out the padding and send each character through Output::put. The Output carries the buffer
 * and the count so far and drops what passes the limit. No buffer size is passed in, so the caller
 * must leave room for 1025 characters unless it knows its result is shorter.
 */
#include "Format.h"

#include <cstdint>

#include "CodePage.h"

namespace {

// used never passes kWsprintfLimit, which keeps out[used] free for the terminator. Callers ignore
// put's result: once the buffer is full, further characters are dropped.
struct Output {
    LPWSTR out;
    int used;
    bool put(WCHAR c)
    {
        if (used >= kWsprintfLimit)
            return false;
        out[used++] = c;
        return true;
    }
};

void pad(Output& o, int count, WCHAR c)
{
    for (int i = 0; i < count; ++i)
        o.put(c);
}

// Digits of value in the base, least significant first.
int digitsOf(uint64_t value, unsigned base, bool upper, WCHAR* digits)
{
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int n = 0;
    // A do loop, so that zero still yields one digit.
    do {
        digits[n++] = static_cast<WCHAR>(set[value % base]);
        value /= base;
    } while (value != 0);
    return n;
}

void number(Output& o, uint64_t magnitude, bool negative, unsigned base, bool upper, bool left, bool zero, bool alternate,
            int width, int precision)
{
    WCHAR digits[24];
    int n = digitsOf(magnitude, base, upper, digits);
    // As in C, a zero printed with precision 0 has no digits.
    if (precision == 0 && magnitude == 0)
        n = 0;
    const int precisionZeros = precision > n ? precision - n : 0;
    const char* prefix = negative ? "-" : (alternate && base == 16 && magnitude != 0) ? (upper ? "0X" : "0x") : "";
    int prefixLength = 0;
    while (prefix[prefixLength] != 0)
        ++prefixLength;
    const int length = prefixLength + precisionZeros + n;
    const int fill = width > length ? width - length : 0;
    // A given precision turns the zero flag off: 5 under %08.3d has two precision zeros and length
    // 3, so five spaces come before 005.
    if (!left && !(zero && precision < 0))
        pad(o, fill, u' ');
    for (int i = 0; i < prefixLength; ++i)
        o.put(static_cast<WCHAR>(prefix[i]));
    // Zero fill goes between prefix and digits: 255 under %#06x has length 4, so a fill of 2 gives
    // 0x00ff.
    if (!left && zero && precision < 0)
        pad(o, fill, u'0');
    pad(o, precisionZeros, u'0');
    while (n > 0)
        o.put(digits[--n]);
    if (left)
        pad(o, fill, u' ');
}

void text(Output& o, LPCWSTR wide, LPCSTR ansi, bool left, int width, int precision)
{
    static const WCHAR nullText[] = u"(null)";
    WCHAR converted[kWsprintfLimit + 1];
    if (wide == nullptr && ansi != nullptr) {
        int n = 0;
        while (ansi[n] != 0 && n < kWsprintfLimit)
            ++n;
        // An empty text skips the call, because MultiByteToWideChar takes a zero length as an
        // error. A failed conversion ends as an empty text, not as "(null)".
        const int got = n == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, ansi, n, converted, kWsprintfLimit);
        converted[got > 0 ? got : 0] = 0;
        wide = converted;
    }
    if (wide == nullptr)
        wide = nullText;
    int length = 0;
    // Precision counts WCHARs after conversion and cuts the null text too: null under %.3s prints
    // "(nu".
    while (wide[length] != 0 && (precision < 0 || length < precision) && length <= kWsprintfLimit)
        ++length;
    const int fill = width > length ? width - length : 0;
    if (!left)
        pad(o, fill, u' ');
    for (int i = 0; i < length; ++i)
        o.put(wide[i]);
    if (left)
        pad(o, fill, u' ');
}

}

extern "C" int wvsprintfW(LPWSTR out, LPCWSTR format, va_list arguments)
{
    if (out == nullptr)
        return 0;
    Output o{out, 0};
    if (format == nullptr) {
        out[0] = 0;
        return 0;
    }
    va_list args;
    // The copy is read from here on, so the caller's list is not advanced.
    va_copy(args, arguments);
    for (const WCHAR* f = format; *f != 0 && o.used < kWsprintfLimit; ++f) {
        if (*f != u'%') {
            o.put(*f);
            continue;
        }
        ++f;
        if (*f == 0)
            break;
        bool left = false, zero = false, alternate = false;
        for (;; ++f) {
            if (*f == u'-')
                left = true;
            else if (*f == u'0')
                zero = true;
            else if (*f == u'#')
                alternate = true;
            else
                break;
        }
        int width = 0;
        while (*f >= u'0' && *f <= u'9')
            width = width < 100000 ? width * 10 + (*f++ - u'0') : width;
        // -1 means no precision was given, which number and text treat differently from 0; a lone
        // '.' gives 0.
        int precision = -1;
        if (*f == u'.') {
            ++f;
            precision = 0;
            while (*f >= u'0' && *f <= u'9')
                precision = precision < 100000 ? precision * 10 + (*f++ - u'0') : precision;
        }
        int size = 0; // -1 h, 0 plain, 1 l, 2 I64
        if (*f == u'h') {
            size = -1;
            ++f;
        } else if (*f == u'l') {
            size = 1;
            ++f;
        } else if (f[0] == u'I' && f[1] == u'6' && f[2] == u'4') {
            size = 2;
            f += 3;
        }
        const WCHAR type = *f;
        if (type == 0)
            break;
        switch (type) {
        case u'd':
        case u'i': {
            // %ld reads an int as well, since LONG is 32-bit; a long would be 64 bits on LP64
            // systems.
            int64_t v = size == 2 ? va_arg(args, long long) : va_arg(args, int);
            // A short arrives promoted to int; cutting it back makes 65535 under %hd print -1.
            if (size == -1)
                v = static_cast<int16_t>(v);
            // Negating as unsigned keeps the lowest int64_t defined, since its magnitude does not
            // fit the signed type.
            const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            number(o, magnitude, v < 0, 10, false, left, zero, false, width, precision);
            break;
        }
        case u'u':
        case u'x':
        case u'X': {
            uint64_t v = size == 2 ? va_arg(args, unsigned long long) : va_arg(args, unsigned int);
            if (size == -1)
                v = static_cast<uint16_t>(v);
            number(o, v, false, type == u'u' ? 10 : 16, type == u'X', left, zero, alternate, width, precision);
            break;
        }
        case u'p':
            // Two digits per byte as the precision: a 64-bit pointer prints 16 digits, null
            // included.
            number(o, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, 16, true, left, false, false,
                   width, static_cast<int>(2 * sizeof(void*)));
            break;
        case u'c':
        case u'C': {
            const int v = va_arg(args, int);
            WCHAR one[2] = {0, 0};
            if ((type == u'c') == (size != -1)) {
                one[0] = static_cast<WCHAR>(v);
            } else {
                const char byte = static_cast<char>(v);
                if (MultiByteToWideChar(CP_ACP, 0, &byte, 1, one, 1) != 1)
                    one[0] = u'?';
            }
            if (one[0] != 0)
                text(o, one, nullptr, left, width, -1);
            break;
        }
        case u's':
        case u'S': {
            // Wide for %s and %ls, ANSI for %S and %hs.
            const bool wide = (type == u's') ? size != -1 : size == 1;
            if (wide)
                text(o, va_arg(args, LPCWSTR), nullptr, left, width, precision);
            else {
                LPCSTR ansi = va_arg(args, LPCSTR);
                text(o, nullptr, ansi == nullptr ? nullptr : ansi, left, width, precision);
            }
            break;
        }
        // No argument is taken here, so later directives still line up with theirs. %% also lands
        // here and prints one '%'.
        default:
            o.put(type);
            break;
        }
    }
    va_end(args);
    out[o.used] = 0;
    return o.used;
}

extern "C" int wsprintfW(LPWSTR out, LPCWSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int n = wvsprintfW(out, format, arguments);
    va_end(arguments);
    return n;
}
