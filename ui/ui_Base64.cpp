/*
 * Decodes Base64 text into a caller's buffer, taking four characters at a time to make three
 * bytes. Room is checked once before the loop, so the loop writes without further tests.
 */
#include "ui_Base64.h"

namespace {

// The six bits of an alphabet character, or -1.
int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool isSpace(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

}  // namespace

LONG b64_Decode(const char* text, LONG length, BYTE* output, LONG* count, LONG capacity)
{
    if (text == nullptr || output == nullptr || count == nullptr)
        return -1;
    if (length <= 0 || capacity <= 0)
        return -2;
    // Computed in 64 bits so that a length near the LONG limit cannot overflow. A length of 5
    // counts as 2 groups and needs 6 bytes.
    const LONGLONG groups = (LONGLONG(length) + 3) / 4;
    if (capacity < 3 * groups)
        return -3;

    LONG position = 0;
    // The next character's six bits; -1 at the end of the text, at "=" or any other
    // character outside the alphabet.
    auto next = [&]() -> int {
        while (position < length && isSpace(text[position]))
            ++position;
        if (position >= length || text[position] == 0)
            return -1;
        return sextet(text[position++]);
    };
    LONG written = 0;
    for (;;) {
        const int a = next();
        if (a < 0)
            break;
        const int b = next();
        if (b < 0)
            break;
        // "TWFu" gives 19, 22, 5 and 46, which become the bytes 77, 97 and 110. A group cut after
        // two characters leaves one byte, after three two bytes, and a single character leaves
        // none.
        output[written++] = BYTE(a << 2 | b >> 4);
        const int c = next();
        if (c < 0)
            break;
        output[written++] = BYTE((b & 15) << 4 | c >> 2);
        const int d = next();
        if (d < 0)
            break;
        output[written++] = BYTE((c & 3) << 6 | d);
    }
    *count = written;
    return 0;
}
