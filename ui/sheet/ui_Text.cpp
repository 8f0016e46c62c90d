/*
 * Turns numbers into text and back, reads lists of character class bytes, fills in resource
 * strings and shows message boxes. Texts and byte lists handed out as raw pointers come from
 * GlobalAlloc and are the caller's to free, while ui_ResourceText returns a string object. A
 * resource string with inserts takes two passes over the same arguments: formattedLength measures
 * the result, and util_FormatPositional writes it only when it fits. Failures are told by the
 * return value, and an output pointer that was given is cleared before the work starts.
 */
#include "ui_Text.h"

#include <cstring>
#include <string>
#include <vector>

#include "Loader.h"
#include "Memory.h"
#include "util_Message.h"
#include "util_Module.h"
#include "util_String.h"

namespace {

constexpr int kDefaultCapacity = 256;
constexpr int kCaptionChars = 128;
constexpr int kTextChars = 256;

// GPTR zeroes the block, so the extra character is already the terminator, which text.copy does
// not write.
LPWSTR dup(const std::u16string& text)
{
    auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (copy != nullptr)
        text.copy(copy, text.size());
    return copy;
}

// The characters the positional format needs with these arguments (without the terminator).
size_t formattedLength(LPCWSTR format, va_list arguments)
{
    UtilFormatSegment segments[kUtilMaxSegments];
    int placeholders = 0;
    const int count = util_ParsePositional(format, segments, &placeholders);
    size_t total = 0;
    // Literal segments count with their own length, and so does a segment whose index lies beyond
    // the placeholders found.
    for (int i = 0; i < count; ++i)
        if (segments[i].kind == 0 || segments[i].index >= placeholders)
            total += segments[i].length;
    // Arguments are fetched in index order, not in the order the string shows them: when insert 2
    // stands before insert 1, the argument of insert 1 is still read first.
    for (int index = 0; index < placeholders && index < kUtilMaxPlaceholders; ++index)
        for (int i = 0; i < count; ++i) {
            if (segments[i].kind == 0 || segments[i].index != index)
                continue;
            // An insert that is not printed still has to fetch its argument with the right type,
            // or every later va_arg would read the wrong one.
            if (segments[i].kind == 1) {
                const WCHAR* text = va_arg(arguments, const WCHAR*);
                if (segments[i].printed && text != nullptr)
                    total += std::char_traits<char16_t>::length(text);
            } else {
                const int32_t number = va_arg(arguments, int32_t);
                if (segments[i].printed)
                    total += std::to_string(number).size();
            }
        }
    return total;
}

}  // namespace

// Splits the magnitude at a power of ten: -5 with two digits gives scale 100, whole 0 and fraction
// 5, so "-0.05". The sign is written separately because a whole part of 0 could not carry it.
int ui_FormatDecimal(LPWSTR* out, int digits, int isSigned, DWORD flags, LONG value)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if ((flags & kUiDecimalRequired) == 0 || digits < 0 || digits > 9)
        return 0;
    const bool negative = isSigned != 0 && value < 0;
    // Widened before the negation, since 2147483648 does not fit a LONG. Without isSigned the same
    // bits count as unsigned, so -1 becomes 4294967295.
    const uint64_t magnitude = negative ? static_cast<uint64_t>(-static_cast<int64_t>(value))
                                        : static_cast<uint64_t>(static_cast<DWORD>(value));
    uint64_t scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    const uint64_t whole = magnitude / scale;
    const uint64_t fraction = magnitude % scale;
    std::u16string text = negative ? u"-" : u"";
    for (char c : std::to_string(whole))
        text += static_cast<char16_t>(c);
    // With the drop flag, 1200 at two digits gives "12", while 1250 keeps its zero and gives
    // "12.50".
    if (digits > 0 && !((flags & kUiDecimalDropZeroFraction) != 0 && fraction == 0)) {
        WCHAR separator[2] = {u'.', 0};
        if (LoadStringW(util_GetResourceModule(), kUiStringDecimalSeparator, separator, 2) <= 0)
            separator[0] = u'.';
        text += separator[0];
        std::string digitsText = std::to_string(fraction);
        // Restores the leading zeros that to_string leaves out. The fraction is below scale, so
        // its text is never longer than digits and the count cannot go negative.
        digitsText.insert(0, static_cast<size_t>(digits) - digitsText.size(), '0');
        for (char c : digitsText)
            text += static_cast<char16_t>(c);
    }
    *out = dup(text);
    return *out != nullptr ? 1 : 0;
}

int ui_ParseNumber(const char* text, LONG* value)
{
    if (text == nullptr || value == nullptr)
        return 0;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    const char* digits = text;
    size_t n = 0;
    while (digits[n] >= '0' && digits[n] <= '9')
        ++n;
    // Leading zeros count towards the ten digits, so "00000000001" is refused although its value
    // is 1.
    if (n == 0 || n > 10 || digits[n] != 0)
        return 0;
    // Both texts have exactly ten digits here, so comparing characters gives the numeric order.
    if (n == 10 && std::strncmp(digits, negative ? "2147483648" : "4294967295", 10) > 0)
        return 0;
    uint64_t magnitude = 0;
    for (size_t i = 0; i < n; ++i)
        magnitude = magnitude * 10 + static_cast<uint64_t>(digits[i] - '0');
    // "4294967295" and "-1" both end as 0xFFFFFFFF and reach the caller as -1.
    const uint32_t bits = static_cast<uint32_t>(negative ? 0u - magnitude : magnitude);
    *value = static_cast<LONG>(bits);
    return 1;
}

BYTE* ui_LoadCharClassSet(const UINT* ids, DWORD* count)
{
    if (ids == nullptr || count == nullptr)
        return nullptr;
    *count = 0;
    std::u16string text;
    for (const UINT* id = ids; *id != 0; ++id) {
        LPCWSTR string = nullptr;
        // With a buffer size of 0, LoadStringW stores a pointer to the resource itself. That text
        // need not be terminated, so only the returned length may be used.
        const int n = LoadStringW(util_GetResourceModule(), *id, reinterpret_cast<LPWSTR>(&string), 0);
        if (n <= 0 || string == nullptr)
            return nullptr;
        text.append(string, static_cast<size_t>(n));
        text += u',';
    }
    // A single string "30,39" becomes "30,39,0,0,0,0", which gives six bytes: 0x30, 0x39 and four
    // zeros.
    text += u"0,0,0,0";
    std::vector<BYTE> bytes;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(u',', at);
        if (end == std::u16string::npos)
            end = text.size();
        size_t first = at;
        size_t last = end;
        while (first < last && (text[first] == u' ' || text[first] == u'\t'))
            ++first;
        while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t'))
            --last;
        // An empty field fails the whole list, so a string that brings its own trailing comma is
        // refused.
        if (first == last || last - first > 2)
            return nullptr;
        unsigned byte = 0;
        for (size_t i = first; i < last; ++i) {
            const char16_t c = text[i];
            const int digit = c >= u'0' && c <= u'9' ? c - u'0'
                              : c >= u'a' && c <= u'f' ? c - u'a' + 10
                              : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                        : -1;
            if (digit < 0)
                return nullptr;
            byte = byte * 16 + static_cast<unsigned>(digit);
        }
        bytes.push_back(static_cast<BYTE>(byte));
        // The last field ends at text.size(), which moves the position one past it and ends the
        // loop.
        at = end + 1;
    }
    auto* list = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes.size()));
    if (list == nullptr)
        return nullptr;
    std::memcpy(list, bytes.data(), bytes.size());
    *count = static_cast<DWORD>(bytes.size());
    return list;
}

int ui_LoadFormattedStringV(HMODULE resources, LPWSTR* out, int capacity, UINT id, va_list arguments)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (capacity < 1)
        capacity = kDefaultCapacity;
    std::vector<WCHAR> format(static_cast<size_t>(capacity));
    if (LoadStringW(resources != nullptr ? resources : util_GetResourceModule(), id, format.data(), capacity) <= 0)
        return 0;
    va_list measure;
    // Measuring uses up an argument list, so it works on a copy and leaves the original for
    // util_FormatPositional.
    va_copy(measure, arguments);
    const size_t needed = formattedLength(format.data(), measure);
    va_end(measure);
    // The measured length leaves out the terminator: with capacity 256, 255 characters fit and 256
    // do not.
    if (needed >= static_cast<size_t>(capacity))
        return 0;
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(capacity) * sizeof(WCHAR)));
    if (text == nullptr)
        return 0;
    util_FormatPositional(text, capacity, format.data(), arguments);
    *out = text;
    return 1;
}

int ui_LoadFormattedString(HMODULE resources, LPWSTR* out, int capacity, UINT id, ...)
{
    va_list arguments;
    va_start(arguments, id);
    const int answer = ui_LoadFormattedStringV(resources, out, capacity, id, arguments);
    va_end(arguments);
    return answer;
}

std::u16string ui_ResourceText(UINT id)
{
    // The zeroed buffer is what makes a missing string come back empty.
    WCHAR text[512] = {};
    LoadStringW(util_GetResourceModule(), id, text, 512);
    return text;
}

int ui_ShowResourceMessage(HWND window, UINT captionId, LPCWSTR caption, UINT style, UINT textId, LPCWSTR text)
{
    HMODULE resources = util_GetResourceModule();
    WCHAR captionText[kCaptionChars];
    WCHAR bodyText[kTextChars];
    captionText[0] = 0;
    bodyText[0] = 0;
    if (captionId != kUiNoString) {
        if (LoadStringW(resources, captionId, captionText, kCaptionChars) <= 0)
            return -1;
        caption = captionText;
    }
    if (textId != kUiNoString) {
        // Unlike a missing caption, a missing text does not stop the box: bodyText was emptied
        // above, so the box appears without words.
        LoadStringW(resources, textId, bodyText, kTextChars);
        text = bodyText;
    }
    return util_ShowMessageBox(window, text, caption, style);
}
