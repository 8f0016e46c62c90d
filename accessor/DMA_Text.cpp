/*
 * Converts text between UTF-16 and an ANSI code page, and encodes bytes with a repeating four-byte
 * XOR key or as Base64. The two conversions measure first, then allocate, convert and compare the
 * counts; the caller releases the result with GlobalFree. The byte functions fill the caller's
 * buffer and return -1 for a null pointer, -2 for a size that is not positive and -3 for too
 * little room.
 */
#include "DMA_Text.h"

#include "CodePage.h"
#include "Memory.h"

#ifndef ZEPH_SCRAMBLE_KEY
#error "ZEPH_SCRAMBLE_KEY must be set by the build"
#endif

namespace {

// Concealment of stored texts from casual reading, not protection: the key ships in every
// library that reads them.
constexpr DWORD kScrambleKey = ZEPH_SCRAMBLE_KEY;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both 0, which is CP_ACP, and a code page the system does not know fall back to the active one,
// so an odd number does not fail the conversion.
UINT pickCodePage(UINT codePage)
{
    CPINFO info;
    if (codePage != 0 && GetCPInfo(codePage, &info))
        return codePage;
    return GetACP();
}

}  // namespace

// The low byte comes first whatever the machine's byte order.
void dma_GetScrambleKey(BYTE key[4])
{
    for (int i = 0; i < 4; ++i)
        key[i] = BYTE(kScrambleKey >> (8 * i));
}

// A negative n means up to the terminator. The stored length leaves the terminator out.
int dma_WideToAnsiAllocN(LPCWSTR text, int n, LPSTR* out, LONG* length, UINT codePage)
{
    if (text == nullptr || out == nullptr || length == nullptr)
        return 0;
    *out = nullptr;
    const UINT cp = pickCodePage(codePage);
    int units = n;
    if (units < 0) {
        units = 0;
        while (text[units] != 0)
            ++units;
    }
    int bytes = 0;
    // An empty text skips the conversion call, whose result of 0 would look like a failure, and
    // still yields an allocated empty string.
    if (units > 0) {
        bytes = WideCharToMultiByte(cp, 0, text, units, nullptr, 0, nullptr, nullptr);
        if (bytes <= 0)
            return 0;
    }
    auto* result = static_cast<LPSTR>(GlobalAlloc(GPTR, SIZE_T(bytes) + 1));
    if (result == nullptr)
        return 0;
    if (units > 0 && WideCharToMultiByte(cp, 0, text, units, result, bytes, nullptr, nullptr) != bytes) {
        GlobalFree(result);
        return 0;
    }
    *out = result;
    *length = bytes;
    return 1;
}

int dma_AnsiToWideAllocN(LPCSTR text, int n, LPWSTR* out, LONG* count, UINT codePage)
{
    if (text == nullptr || out == nullptr || count == nullptr)
        return 0;
    *out = nullptr;
    const UINT cp = pickCodePage(codePage);
    int bytes = n;
    if (bytes < 0) {
        bytes = 0;
        while (text[bytes] != 0)
            ++bytes;
    }
    int chars = 0;
    if (bytes > 0) {
        chars = MultiByteToWideChar(cp, 0, text, bytes, nullptr, 0);
        if (chars <= 0)
            return 0;
    }
    // GPTR zeroes the block, so the extra character is already the terminator.
    auto* result = static_cast<LPWSTR>(GlobalAlloc(GPTR, (SIZE_T(chars) + 1) * sizeof(WCHAR)));
    if (result == nullptr)
        return 0;
    if (bytes > 0 && MultiByteToWideChar(cp, 0, text, bytes, result, chars) != chars) {
        GlobalFree(result);
        return 0;
    }
    *out = result;
    *count = chars;
    return 1;
}

extern "C" {

// Applying it twice restores the input.
LONG dma_ScrambleBytes(const BYTE* input, LONG n, BYTE* output, LONG* length, LONG capacity)
{
    if (input == nullptr || output == nullptr || length == nullptr)
        return -1;
    if (n <= 0 || capacity <= 0)
        return -2;
    BYTE key[4];
    dma_GetScrambleKey(key);
    // With n 10 and capacity 6, six bytes are written, *length is 6 and the result is -3.
    const LONG count = n < capacity ? n : capacity;
    for (LONG i = 0; i < count; ++i)
        output[i] = BYTE(input[i] ^ key[i & 3]);
    *length = count;
    return capacity < n ? -3 : 0;
}

LONG dma_Base64Encode(const BYTE* input, LONG n, char* output, LONG* length, LONG capacity)
{
    if (input == nullptr || output == nullptr || length == nullptr)
        return -1;
    if (n <= 0 || capacity <= 0)
        return -2;
    // Four input bytes give 8 characters and require a capacity of 9. The 64-bit type keeps a
    // large n from overflowing.
    const LONGLONG encoded = (LONGLONG(n) + 2) / 3 * 4;
    if (capacity < encoded + 1)
        return -3;
    char* o = output;
    LONG i = 0;
    for (; i + 3 <= n; i += 3) {
        const DWORD group = DWORD(input[i]) << 16 | DWORD(input[i + 1]) << 8 | input[i + 2];
        *o++ = kAlphabet[group >> 18];
        *o++ = kAlphabet[(group >> 12) & 63];
        *o++ = kAlphabet[(group >> 6) & 63];
        *o++ = kAlphabet[group & 63];
    }
    // One or two bytes are left over and padded to a full group: the single byte 0x4D becomes
    // "TQ==".
    if (i < n) {
        const bool two = i + 1 < n;
        const DWORD group = DWORD(input[i]) << 16 | (two ? DWORD(input[i + 1]) << 8 : 0);
        *o++ = kAlphabet[group >> 18];
        *o++ = kAlphabet[(group >> 12) & 63];
        *o++ = two ? kAlphabet[(group >> 6) & 63] : '=';
        *o++ = '=';
    }
    *length = LONG(encoded);
    return 0;
}

int dma_WideToAnsiAlloc(LPCWSTR text, LPSTR* out, LONG* length, UINT codePage)
{
    return dma_WideToAnsiAllocN(text, -1, out, length, codePage);
}

int dma_AnsiToWideAlloc(LPCSTR text, LPWSTR* out, LONG* count, UINT codePage)
{
    return dma_AnsiToWideAllocN(text, -1, out, count, codePage);
}

}  // extern "C"
