/*
 * Builds and shows user-interface text, largely from strings of the resource module: message
 * boxes, numbered names, formatted text and folder paths. Formatting takes two passes:
 * util_ParsePositional splits the format into segments, then util_FormatPositional fetches the
 * arguments in index order and writes the segments in text order. A folder path grows in a local
 * buffer and reaches the caller only when complete.
 */
#include "util_Message.h"

#include <string>

#include "Loader.h"
#include "Memory.h"
#include "Shell.h"
#include "User.h"
#include "util_Layout.h"
#include "util_Module.h"

namespace {

size_t length(const WCHAR* text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

std::u16string decimal(int32_t value)
{
    const std::string narrow = std::to_string(value);
    return std::u16string(narrow.begin(), narrow.end());
}

bool isTypeLetter(WCHAR c)
{
    return c == u'S' || c == u's' || c == u'D' || c == u'd';
}

}

int util_GetUiLanguageId(DWORD* id)
{
    // Room for four digits and the terminator; LoadStringW cuts a longer string to fit.
    WCHAR text[5];
    if (id == nullptr || LoadStringW(util_GetResourceModule(), kLibraryLayout.uiLanguageStringId, text, 5) <= 0)
        return 0;
    DWORD value = 0;
    for (int i = 0; text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + static_cast<DWORD>(text[i] - u'0');
    *id = value;
    return 1;
}

int util_IsRtlUiLanguage()
{
    DWORD id = 0;
    return util_GetUiLanguageId(&id) && (id == 1037 || id == 1025) ? 1 : 0;
}

int util_ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style)
{
    if (util_IsRtlUiLanguage())
        style |= MB_RIGHT | MB_RTLREADING;
    return MessageBoxW(owner, text, caption, style);
}

int util_FormatCustomName(uint16_t n, LPWSTR out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return 0;
    WCHAR base[32];
    if (LoadStringW(util_GetResourceModule(), kUtilStringCustomName, base, 32) <= 0) {
        const std::u16string fallback = u"Custom";
        fallback.copy(base, fallback.size());
        base[fallback.size()] = 0;
    }
    // Digits at the end of the loaded name give way to n + 1: "Custom1" with n = 4 becomes
    // "Custom5".
    size_t end = length(base);
    while (end > 0 && base[end - 1] >= u'0' && base[end - 1] <= u'9')
        --end;
    const std::u16string name = std::u16string(base, end) + decimal(n + 1);
    // A longer name is cut to leave room for the terminator: "Custom5" with a capacity of 4
    // becomes "Cus".
    const size_t kept = name.size() < capacity ? name.size() : capacity - 1;
    name.copy(out, kept);
    out[kept] = 0;
    return 1;
}

int util_ParsePositional(LPCWSTR format, UtilFormatSegment* segments, int* placeholders)
{
    int count = 0;
    int seen = 0;
    if (format == nullptr || segments == nullptr) {
        if (placeholders != nullptr)
            *placeholders = 0;
        return 0;
    }
    for (uint32_t at = 0; format[at] != 0;) {
        // Placeholders and %% stop one slot early, so the rest of a long format still has a slot
        // to gather in as literal text.
        if (count < kUtilMaxSegments - 1 && format[at] == u'%') {
            const WCHAR next = format[at + 1];
            uint32_t taken = 0;
            uint8_t index = 0;
            WCHAR type = 0;
            if (next >= u'1' && next <= u'9' && isTypeLetter(format[at + 2])) {
                index = static_cast<uint8_t>(next - u'1');
                type = format[at + 2];
                taken = 3;
            } else if (isTypeLetter(next)) {
                // An unnumbered placeholder takes the count of all placeholders before it,
                // numbered ones included: in "%2s%d" both get index 1.
                index = static_cast<uint8_t>(seen);
                type = next;
                taken = 2;
            } else if (next == u'%') {
                // Covers one percent sign but steps over two. The gap keeps the next literal
                // separate: in "a%%b" the b at 3 starts a new segment, as this one ends at 2.
                segments[count++] = {0, 0, 1, at, 1};
                at += 2;
                continue;
            }
            if (taken != 0) {
                // S and D take an argument just as s and d do, but their value is not printed.
                const bool text = type == u'S' || type == u's';
                const bool printed = type == u's' || type == u'd';
                segments[count++] = {static_cast<uint8_t>(text ? 1 : 2), index, static_cast<uint8_t>(printed), at, taken};
                ++seen;
                at += taken;
                continue;
            }
        }
        UtilFormatSegment* last = count > 0 ? &segments[count - 1] : nullptr;
        if (last != nullptr && last->kind == 0 && last->start + last->length == at)
            ++last->length;
        else if (count < kUtilMaxSegments)
            segments[count++] = {0, 0, 1, at, 1};
        else
            ++segments[count - 1].length; // unreachable: the last segment is always a literal here
        ++at;
    }
    if (placeholders != nullptr)
        *placeholders = seen;
    return count;
}

int util_FormatPositional(LPWSTR out, int capacity, LPCWSTR format, va_list arguments)
{
    if (out == nullptr || capacity < 0)
        return 0;
    out[0] = 0;
    UtilFormatSegment segments[kUtilMaxSegments];
    int placeholders = 0;
    const int count = util_ParsePositional(format, segments, &placeholders);
    if (placeholders > kUtilMaxPlaceholders)
        return 0;

    // Arguments by placeholder index, and within one index in text order.
    std::u16string values[kUtilMaxSegments];
    // A va_list is read only forwards, so the caller passes arguments in index order and of the
    // matching types: for "%2s of %1d" first the number, then the text. An index used twice takes
    // two arguments.
    for (int index = 0; index < placeholders; ++index) {
        for (int i = 0; i < count; ++i) {
            if (segments[i].kind == 0 || segments[i].index != index)
                continue;
            if (segments[i].kind == 1) {
                const WCHAR* text = va_arg(arguments, const WCHAR*);
                values[i] = text != nullptr ? std::u16string(text) : std::u16string();
            } else {
                values[i] = decimal(va_arg(arguments, int32_t));
            }
        }
    }

    size_t written = 0;
    for (int i = 0; i < count; ++i) {
        const UtilFormatSegment& segment = segments[i];
        // A placeholder whose index is not below the number of placeholders got no argument and
        // appears as written: "%3s" alone stays "%3s".
        std::u16string_view piece;
        if (segment.kind == 0)
            piece = std::u16string_view(format + segment.start, segment.length);
        else if (segment.index >= placeholders)
            piece = std::u16string_view(format + segment.start, segment.length);
        else if (segment.printed)
            piece = values[i];
        if (piece.empty())
            continue;
        // A piece that does not fit with its terminator is left out whole, and later ones are
        // still tried: with capacity 6, "abcd", "efg" and "h" give "abcdh". Capacity 0 turns the
        // test off, so out must then have room for everything.
        if (capacity > 0 && written + piece.size() >= static_cast<size_t>(capacity))
            continue;
        piece.copy(out + written, piece.size());
        written += piece.size();
        out[written] = 0;
    }
    if (capacity == 0)
        out[written] = 0;
    return static_cast<int>(written);
}

int util_FormatTextV(LPWSTR out, int capacity, LPCWSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = util_FormatPositional(out, capacity, format, arguments);
    va_end(arguments);
    return written;
}

int util_AppendResourcePath(UINT id, LPWSTR path, DWORD* remaining)
{
    if (id == 0 || path == nullptr || remaining == nullptr)
        return 0;
    WCHAR name[MAX_PATH + 1];
    const int nameLength = LoadStringW(util_GetResourceModule(), id, name, MAX_PATH + 1);
    // *remaining includes the terminator's place, and the name also needs a backslash: 9
    // characters need at least 11, and 10 are then taken off.
    if (nameLength <= 0 || static_cast<DWORD>(nameLength) + 1 >= *remaining)
        return 0;
    const size_t end = length(path);
    path[end] = u'\\';
    for (int i = 0; i <= nameLength; ++i)
        path[end + 1 + i] = name[i];
    *remaining -= static_cast<DWORD>(nameLength) + 1;
    return 1;
}

int util_GetCommonDocumentsPath(int kind, LPWSTR out, DWORD capacity)
{
    if (out == nullptr || kind < 0 || kind > 3)
        return 0;
    WCHAR path[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, 0, path) != S_OK) {
        // Without a trailing backslash, since util_AppendResourcePath puts one before each name.
        path[0] = u'C';
        path[1] = u':';
        path[2] = 0;
    }
    DWORD remaining = MAX_PATH - static_cast<DWORD>(length(path));
    if (!util_AppendResourcePath(kUtilStringDocumentsFolder, path, &remaining))
        return 0;
    // Kind 0 ends at the documents folder; kinds 1 to 3 add one more folder from consecutive
    // string ids.
    if (kind != 0 && !util_AppendResourcePath(kUtilStringDocumentsKind1 + static_cast<UINT>(kind - 1), path, &remaining))
        return 0;
    const size_t pathLength = length(path);
    // An equal length is refused too, for want of a place for the terminator; out is still
    // untouched.
    if (pathLength >= capacity)
        return 0;
    for (size_t i = 0; i <= pathLength; ++i)
        out[i] = path[i];
    return 1;
}

void util_GlobalFree(HGLOBAL block)
{
    if (block != nullptr)
        GlobalFree(block);
}
