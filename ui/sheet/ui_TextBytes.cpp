/*
 * Measures, cuts and cleans wide texts by their bytes in the ANSI code page, trims suffixes off
 * names, and formats values and ranges for display. The editing functions work in the caller's
 * buffer and never lengthen the text, so they need no size. The formatting functions return new
 * GlobalAlloc texts that the caller frees; ctl_FormatRangeString builds its two limits with
 * ui_FormatValue, which passes decimals on to ui_FormatDecimal, and then inserts them into a
 * resource string.
 */
#include "ui_TextBytes.h"

#include <string>

#include "CodePage.h"
#include "Format.h"
#include "Loader.h"
#include "Memory.h"
#include "ui_List.h"
#include "ui_Text.h"
#include "util_Module.h"

namespace {

size_t wideLength(LPCWSTR text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// The ANSI bytes of count characters from text; 0 when one has no form.
int bytesOf(LPCWSTR text, int count)
{
    char bytes[8];
    return WideCharToMultiByte(CP_ACP, 0, text, count, bytes, sizeof bytes, nullptr, nullptr);
}

bool isHighSurrogate(WCHAR c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

}  // namespace

std::string ui_ToAnsiBytes(LPCWSTR text)
{
    // A length of -1 makes the size include the terminator. It is written into the string as well
    // and then cut off by the resize.
    const int size = text != nullptr ? WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr) : 0;
    if (size <= 0)
        return {};
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.resize(static_cast<size_t>(size - 1));
    return bytes;
}

void* ui_FindListEntry(const UiList* list, uint64_t key, uint64_t subKey)
{
    const UiListNode* node = ui_ListFind(list, key, subKey, nullptr);
    return node != nullptr ? node->data : nullptr;
}

WORD ui_GetAnsiByteLength(LPCWSTR text)
{
    if (text == nullptr)
        return 0;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The terminator is counted too, so an empty text measures 1 and answers 0.
    return bytes > 0 ? static_cast<WORD>(bytes - 1) : 0;
}

// Filters the ANSI form byte by byte and converts the remainder back into the same buffer. If
// everything is removed, the text becomes empty and the answer is still 1.
int ui_RemoveChars(LPWSTR text, LPCWSTR remove)
{
    if (text == nullptr || remove == nullptr)
        return 0;
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    const int removeSize = WideCharToMultiByte(CP_ACP, 0, remove, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0 || removeSize <= 0)
        return 0;
    std::string narrow(static_cast<size_t>(size), '\0');
    std::string unwanted(static_cast<size_t>(removeSize), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    WideCharToMultiByte(CP_ACP, 0, remove, -1, unwanted.data(), removeSize, nullptr, nullptr);
    unwanted.resize(static_cast<size_t>(removeSize - 1));
    const UINT codePage = GetACP();
    std::string kept;
    for (size_t i = 0; i + 1 < narrow.size(); ++i) {
        const auto byte = static_cast<BYTE>(narrow[i]);
        // A lead byte takes its trail byte along unchecked. In code page 932 the pair 0x95 0x5C is
        // one character, and removing a backslash (0x5C) must not tear it apart. The second
        // condition keeps the terminator from being taken as a trail byte.
        if (IsDBCSLeadByteEx(codePage, byte) && i + 2 < narrow.size()) {
            kept += narrow[i];
            kept += narrow[++i];
            continue;
        }
        bool drop = false;
        for (size_t j = 0; j < unwanted.size() && !drop; ++j) {
            // Double-byte characters in the removal list are skipped whole, so their trail bytes
            // do not remove single-byte characters of the same value.
            if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(unwanted[j]))) {
                ++j;
                continue;
            }
            drop = unwanted[j] == narrow[i];
        }
        if (!drop)
            kept += narrow[i];
    }
    // The result is never longer than the text, so it fits where the text was.
    const size_t capacity = wideLength(text) + 1;
    const int chars = MultiByteToWideChar(CP_ACP, 0, kept.c_str(), -1, text, static_cast<int>(capacity));
    return chars > 0 ? 1 : 0;
}

// The limit leaves out the terminator. With limit 5 and characters of two bytes each, two are kept
// (4 bytes) and the third is cut, as it would reach 6.
int ui_TruncateToBytes(int limit, LPWSTR text, int* cut)
{
    if (cut != nullptr)
        *cut = 0;
    if (text == nullptr)
        return 0;
    int used = 0;
    for (size_t i = 0; text[i] != 0;) {
        // A surrogate pair is measured and kept or cut as one unit. The check for 0 stops a lone
        // high surrogate at the end from stepping over the terminator.
        const int units = isHighSurrogate(text[i]) && text[i + 1] != 0 ? 2 : 1;
        const int bytes = bytesOf(text + i, units);
        if (bytes <= 0 || used + bytes > limit) {
            text[i] = 0;
            if (cut != nullptr)
                *cut = 1;
            break;
        }
        used += bytes;
        i += static_cast<size_t>(units);
    }
    return 1;
}

void ui_StripNameSuffix(LPWSTR text, int mode, HMODULE resources)
{
    if (text == nullptr)
        return;
    if (mode == 2) {
        LPWSTR open = nullptr;
        LPWSTR close = nullptr;
        for (LPWSTR p = text; *p != 0; ++p) {
            if (*p == u'(')
                open = p;
            else if (*p == u')')
                close = p;
        }
        // Without both brackets in this order the text stays as it is, for example "a) (b".
        if (open == nullptr || close == nullptr || close < open)
            return;
        // Copying forward within the buffer works because the target lies before the source.
        // Spaces on both sides stay: "A4 (x) B" becomes "A4  B" with two spaces.
        LPWSTR to = open;
        for (LPWSTR from = close + 1; *from != 0; ++from)
            *to++ = *from;
        *to = 0;
        return;
    }
    bool cut = false;
    // Each mark cuts what the one before left: "Name [x] (y)" becomes "Name [x] " and then "Name
    // ".
    for (const WCHAR mark : {u'(', u'['}) {
        LPWSTR last = nullptr;
        for (LPWSTR p = text; *p != 0; ++p)
            if (*p == mark)
                last = p;
        if (last != nullptr) {
            *last = 0;
            cut = true;
        }
    }
    if (mode != 1 || !cut)
        return;
    WCHAR tail[4] = {};
    // Only a string of exactly one character counts. The buffer has room for three, so a longer
    // string is noticed and ignored.
    if (LoadStringW(resources != nullptr ? resources : util_GetResourceModule(), kUiStringNameTail, tail, 4) != 1)
        return;
    const size_t n = wideLength(text);
    if (n > 0 && text[n - 1] == tail[0])
        text[n - 1] = 0;
}

int ui_FormatValue(LPWSTR* out, int digits, int isSigned, WORD type, const void* value)
{
    if (out == nullptr || value == nullptr)
        return 0;
    *out = nullptr;
    if (type == 6) {
        const auto* text = static_cast<LPCWSTR>(value);
        const size_t n = wideLength(text);
        auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR)));
        if (copy == nullptr)
            return 0;
        for (size_t i = 0; i <= n; ++i)
            copy[i] = text[i];
        *out = copy;
        return 1;
    }
    LONG number = 0;
    // The type decides how many bytes are read from value and whether they are sign-extended, so
    // it must match what the pointer refers to.
    switch (type) {
    case 1:
    case 8:
        number = *static_cast<const BYTE*>(value);
        break;
    case 2:
        number = *static_cast<const SHORT*>(value);
        break;
    case 3:
        number = *static_cast<const WORD*>(value);
        break;
    case 4:
    case 5:
    case 10:
        number = *static_cast<const LONG*>(value);
        break;
    default:
        return 0;
    }
    // isSigned matters only on this path; whole numbers below are printed as signed.
    if (digits > 0)
        return ui_FormatDecimal(out, digits, isSigned, kUiDecimalRequired, number);
    // The longest number, "-2147483648", needs 12 characters with its terminator.
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, 16 * sizeof(WCHAR)));
    if (text == nullptr)
        return 0;
    wsprintfW(text, (type == 4 || type == 5) ? u"%ld" : u"%d", number);
    *out = text;
    return 1;
}

int ctl_FormatRangeString(HMODULE resources, LONG minimum, LONG maximum, int digits, int unit, LPWSTR* out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    LPWSTR low = nullptr;
    LPWSTR high = nullptr;
    WCHAR unitName[32] = {};
    // The limits are passed as type 4, a LONG. With one digit, 100 and 2970 become "10.0" and
    // "297.0". A failure skips the remaining steps, so low or high may still be null when freed.
    if (!ui_FormatValue(&low, digits, 1, 4, &minimum) || !ui_FormatValue(&high, digits, 1, 4, &maximum) ||
        LoadStringW(resources != nullptr ? resources : util_GetResourceModule(),
                    unit == 1 ? kUiStringInches : kUiStringMillimetres, unitName, 32) <= 0) {
        GlobalFree(low);
        GlobalFree(high);
        return 0;
    }
    // The inserts are texts, in the order minimum, maximum, unit; both limits must live until this
    // call returns.
    const int answer = ui_LoadFormattedString(resources, out, 256, kUiStringRangeText, low, high, unitName);
    GlobalFree(low);
    GlobalFree(high);
    return answer;
}
