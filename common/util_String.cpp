/*
 * Measures, appends, copies and compares texts with explicit handling of null pointers, and finds
 * the size of global memory blocks. The append and the copy both rely on util_WcsnLen to stay
 * within their limits.
 */
#include "util_String.h"

#include <cstring>

#include "Memory.h"

size_t util_WcsnLen(LPCWSTR text, size_t n)
{
    size_t i = 0;
    while (text != nullptr && i < n && text[i] != 0)
        ++i;
    return i;
}

size_t util_StrnLen(const char* text, size_t n)
{
    size_t i = 0;
    while (text != nullptr && i < n && text[i] != 0)
        ++i;
    return i;
}

void util_WcsnCat(LPWSTR buffer, size_t n, LPCWSTR text)
{
    if (buffer == nullptr || n == 0)
        return;
    const size_t used = util_WcsnLen(buffer, n);
    if (used == n) {
        buffer[n - 1] = 0;
        return;
    }
    size_t i = 0;
    // The + 1 reserves the terminator's place: with n = 6, "abc" plus "defg" becomes "abcde".
    for (; text != nullptr && used + i + 1 < n && text[i] != 0; ++i)
        buffer[used + i] = text[i];
    buffer[used + i] = 0;
}

SIZE_T util_GlobalSizeOf(LPCVOID pointer)
{
    HGLOBAL block = pointer != nullptr ? GlobalHandle(pointer) : nullptr;
    // The size can be larger than what was asked for, since the heap may round it up.
    return block != nullptr ? GlobalSize(block) : 0;
}

LPWSTR util_GlobalWcsnDup(LPCWSTR text, size_t n)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = util_WcsnLen(text, n);
    // GPTR zeroes the block, so the copy is already terminated.
    auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
    if (copy != nullptr)
        std::memcpy(copy, text, length * sizeof(WCHAR));
    return copy;
}

bool util_WcsEqual(LPCWSTR a, LPCWSTR b)
{
    if (a == nullptr || b == nullptr)
        return false;
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    // Equal here only when both texts ended together; "ab" and "abc" stop at 0 against c.
    return *a == *b;
}
