/*
 * Converts text between UTF-16 and UTF-8 and, on top of that, paths between the driver's backslash
 * form and the host's slash form. On the way to the host a leading drive letter is cut off, the
 * rest becomes UTF-8 with slashes, and the configured drive root goes in front if there was a
 * drive. The way back only swaps the separators. The drive root is the one piece of shared state;
 * a mutex guards it, and a conversion works on its own copy.
 */
#include "Path.h"

#include <mutex>

namespace {
std::mutex driveRootMutex;
// Callers hold driveRootMutex for as long as they use the returned reference.
std::string& driveRoot()
{
    static std::string root;
    return root;
}
}

void PLT_SetDriveRoot(const std::string& hostFolder)
{
    std::lock_guard<std::mutex> guard(driveRootMutex);
    driveRoot() = hostFolder;
    // The path join supplies its own slash, so "/tmp/x//" is kept as "/tmp/x"; a lone "/" stays.
    while (driveRoot().size() > 1 && driveRoot().back() == '/')
        driveRoot().pop_back();
}

std::u16string_view PLT_WideView(LPCWSTR text)
{
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

std::string PLT_WideToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600, written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string PLT_Utf8ToWide(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // lead, such as a stray continuation byte.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
        // ok is tested first because extra may be -1 and must not index the table. C0 80 decodes
        // to 0, below the 0x80 a two-byte form needs, so it is refused.
        if (ok && (c < least[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            ok = false;
        // Only one byte is skipped, so what follows is read afresh: E2 82 41 becomes U+FFFD,
        // U+FFFD and "A".
        if (!ok) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

bool PLT_EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// A null or empty path gives an empty string, which the profile code takes as no usable path.
std::string PLT_WindowsPathToHost(LPCWSTR path)
{
    std::u16string_view view = PLT_WideView(path);
    bool drive = false;
    if (view.size() >= 2 && view[1] == u':' &&
        ((view[0] >= u'A' && view[0] <= u'Z') || (view[0] >= u'a' && view[0] <= u'z'))) {
        view.remove_prefix(2);
        drive = true;
    }
    std::string root;
    if (drive) {
        std::lock_guard<std::mutex> guard(driveRootMutex);
        // A root of "/" counts as none, or "C:\x" would become "//x".
        root = driveRoot() == "/" ? std::string() : driveRoot();
    }
    // A bare drive ("C:") is its root.
    if (view.empty() && !PLT_WideView(path).empty())
        return root.empty() ? std::string(1, '/') : root;
    std::string host = PLT_WideToUtf8(view);
    for (char& c : host)
        if (c == '\\')
            c = '/';
    // "C:x" has no leading slash and gets one: under the root "/tmp/s" both it and "C:\x" become
    // "/tmp/s/x".
    if (!root.empty())
        host = root + (host.empty() || host[0] != '/' ? "/" : "") + host;
    return host;
}

std::u16string PLT_HostPathToWindows(std::string_view path)
{
    std::u16string wide = PLT_Utf8ToWide(path);
    for (char16_t& c : wide)
        if (c == u'/')
            c = u'\\';
    return wide;
}
