/*
 * Converts text between UTF-16 and 8-bit code pages with the Win32 calls, into a caller's buffer
 * or a new GlobalAlloc block. Most outward conversions share convertOut, which measures when the
 * size is 0 and converts otherwise; allocOut calls it once for each. The other allocating
 * functions measure with the terminator included, and when the second call gives a different
 * length they free the block and fail. No state is kept between calls.
 */
#include "util_CodePage.h"

#include "CodePage.h"
#include "Memory.h"

namespace {

// Bytes of one UTF-16 character (a surrogate pair is one) in the code page, counted as one or
// two; *units the UTF-16 units it takes.
int charBytes(UINT codePage, LPCWSTR at, int* units)
{
    *units = (at[0] >= 0xD800 && at[0] <= 0xDBFF && at[1] >= 0xDC00 && at[1] <= 0xDFFF) ? 2 : 1;
    // UTF-8 lengths follow from the code units alone: U+0041 takes 1 byte, U+00E9 takes 2, U+20AC
    // takes 3 and a surrogate pair takes 4.
    if (codePage == CP_UTF8) {
        const char16_t c = at[0];
        return *units == 2 ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
    const int bytes = WideCharToMultiByte(codePage, 0, at, *units, nullptr, 0, nullptr, nullptr);
    return bytes >= 2 ? 2 : 1;
}

int neededBytes(UINT codePage, LPCWSTR text)
{
    // Starts at 1 for the terminator, so an empty text needs 1 byte, and U+0041 U+20AC needs 1 + 1
    // + 3 = 5 in UTF-8.
    int total = 1;
    for (int i = 0; text[i] != 0;) {
        int units = 0;
        total += charBytes(codePage, text + i, &units);
        i += units;
    }
    return total;
}

int wideLength(LPCWSTR text)
{
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

int convertOut(UINT codePage, LPCWSTR text, LPSTR out, int size)
{
    if (size < 0 || text == nullptr)
        return 0;
    // Tested before the buffer, because a measuring call may pass a null one, as allocOut does.
    if (size == 0)
        return neededBytes(codePage, text);
    if (out == nullptr)
        return 0;
    const int length = wideLength(text);
    int written = 0;
    // WideCharToMultiByte fails on a length of 0, so an empty text skips it and comes out as a
    // lone terminator with the result 1.
    if (length > 0) {
        written = WideCharToMultiByte(codePage, 0, text, length, out, size - 1, nullptr, nullptr);
        if (written == 0) {
            out[0] = 0;
            return 0;
        }
    }
    out[written] = 0;
    return written + 1;
}

LPSTR allocOut(UINT codePage, LPCWSTR text, int* bytes)
{
    if (text == nullptr)
        return nullptr;
    const int needed = convertOut(codePage, text, nullptr, 0);
    auto* out = static_cast<LPSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(needed) + 1));
    if (out == nullptr)
        return nullptr;
    const int written = convertOut(codePage, text, out, needed + 1);
    if (written == 0) {
        GlobalFree(out);
        return nullptr;
    }
    // For a two-letter ASCII text needed is 3, the block has 4 bytes, written is 3 and *bytes
    // becomes 2.
    if (bytes != nullptr)
        *bytes = written - 1;
    return out;
}

}

UINT util_ResolveCodePage(UINT codePage)
{
    if (codePage == CP_UTF8)
        return CP_UTF8;
    CPINFO info;
    // Zero is kept from GetCPInfo, which would accept it as CP_ACP; the caller gets the number of
    // the ANSI page instead.
    if (codePage != 0 && GetCPInfo(codePage, &info))
        return codePage;
    return GetACP();
}

LPWSTR util_CodePageToWideAlloc(UINT codePage, LPCSTR text, int* count)
{
    if (text == nullptr)
        return nullptr;
    codePage = util_ResolveCodePage(codePage);
    const int units = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (units <= 0)
        return nullptr;
    auto* wide = static_cast<LPWSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(units) * sizeof(WCHAR)));
    if (wide == nullptr)
        return nullptr;
    if (MultiByteToWideChar(codePage, 0, text, -1, wide, units) != units) {
        GlobalFree(wide);
        return nullptr;
    }
    if (count != nullptr)
        *count = units - 1;
    return wide;
}

int util_MultiByteToWideCp(UINT codePage, LPWSTR out, LPCSTR text, int size)
{
    if (text == nullptr)
        return 0;
    if (codePage == 0)
        codePage = GetACP();
    const bool doubleByte = codePage != CP_UTF8;
    int count = 0;
    int bytes = 0;
    int fitting = -1; // bytes of the characters that fit in out
    while (text[bytes] != 0) {
        // Notes the byte position once size - 1 characters are passed, then goes on counting. With
        // size 3 and three double-byte characters, count is 2 at byte 4, so fitting stays 4 and
        // two characters are converted.
        if (size > 0 && count == size - 1 && fitting < 0)
            fitting = bytes;
        // A lead byte right before the terminator counts as a single byte; taken as a pair it
        // would carry the scan past the end of the text.
        const bool pair = doubleByte && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[bytes])) && text[bytes + 1] != 0;
        bytes += pair ? 2 : 1;
        ++count;
    }
    if (size <= 0 || out == nullptr)
        return count;
    if (fitting < 0)
        fitting = bytes;
    int converted = 0;
    // With size 1 fitting is 0 and the call is skipped; given an output size of 0 it would only
    // answer the length needed.
    if (fitting > 0) {
        converted = MultiByteToWideChar(codePage, 0, text, fitting, out, size - 1);
        if (converted == 0) {
            out[0] = 0;
            return 0;
        }
    }
    // After what was converted, which a multi-byte code page may make fewer than the count.
    out[converted] = 0;
    return converted;
}

int util_WideToCodePage(UINT codePage, LPCWSTR text, LPSTR out, int size)
{
    return convertOut(codePage == 0 ? GetACP() : codePage, text, out, size);
}

LPSTR util_WideToCodePageAlloc(UINT codePage, LPCWSTR text)
{
    return allocOut(codePage == 0 ? GetACP() : codePage, text, nullptr);
}

int util_WideToUtf8(LPCWSTR text, LPSTR out, int size)
{
    return convertOut(CP_UTF8, text, out, size);
}

LPSTR util_WideToUtf8Alloc(LPCWSTR text, int* bytes)
{
    return allocOut(CP_UTF8, text, bytes);
}

LPSTR util_AnsiToUtf8Alloc(LPCSTR text, int* bytes)
{
    // The wide text is only a step between the two code pages and is freed whether or not the
    // second conversion succeeds.
    LPWSTR wide = util_CodePageToWideAlloc(CP_ACP, text, nullptr);
    if (wide == nullptr)
        return nullptr;
    LPSTR utf8 = util_WideToUtf8Alloc(wide, bytes);
    GlobalFree(wide);
    return utf8;
}

int util_WideToMultiByte(LPCWSTR text, LPSTR* out, LONG* length, UINT selector)
{
    if (text == nullptr || out == nullptr || length == nullptr)
        return 0;
    *out = nullptr;
    const UINT codePage = util_ResolveCodePage(selector);
    const int bytes = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return 0;
    auto* result = static_cast<LPSTR>(GlobalAlloc(GPTR, SIZE_T(bytes)));
    if (result == nullptr)
        return 0;
    if (WideCharToMultiByte(codePage, 0, text, -1, result, bytes, nullptr, nullptr) != bytes) {
        GlobalFree(result);
        return 0;
    }
    *out = result;
    *length = bytes - 1;
    return 1;
}

int util_MultiByteToWide(LPCSTR text, LPWSTR* out, LONG* count, UINT selector)
{
    if (text == nullptr || out == nullptr || count == nullptr)
        return 0;
    *out = nullptr;
    const UINT codePage = util_ResolveCodePage(selector);
    // The terminator counted here stays in *count, so "ab" gives 3 where util_CodePageToWideAlloc
    // reports 2.
    const int chars = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (chars <= 0)
        return 0;
    auto* result = static_cast<LPWSTR>(GlobalAlloc(GPTR, SIZE_T(chars) * sizeof(WCHAR)));
    if (result == nullptr)
        return 0;
    if (MultiByteToWideChar(codePage, 0, text, -1, result, chars) != chars) {
        GlobalFree(result);
        return 0;
    }
    *out = result;
    *count = chars;
    return 1;
}
