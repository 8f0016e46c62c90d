// The favourites file's numbers and multi-line strings.
#include <cstring>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Memory.h"
#include "Path.h"
#include "Profile.h"
#include "ddm_Value.h"
#include "favfile_File.h"
#include "ui_Text.h"

namespace {

// Reads and writes a profile file's numbers and its texts of several lines. favfile_WriteText
// splits a text into numbered keys and favfile_ReadText joins them again with CR LF, so a lone CR
// or LF comes back as CR LF. Numbers in both directions are decimal text, and favfile_ReadNumber
// also reads the two counts that favfile_ReadText needs.
constexpr DWORD kNumberChars = 64;

std::u16string decimal(LONG value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

bool writeNumber(LPCWSTR section, LPCWSTR key, LONG value, LPCWSTR path)
{
    return WritePrivateProfileStringW(section, key, decimal(value).c_str(), path) != FALSE;
}

// The text's lines: split at CR LF, and at a CR or LF standing alone, which the file cannot hold
// within a line.
std::vector<std::u16string> linesOf(std::u16string_view text)
{
    // Starting with one empty line gives an empty text one line; A, CR LF, B, LF gives A, B and an
    // empty third line.
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines.emplace_back();
            continue;
        }
        lines.back() += text[i];
    }
    return lines;
}

} // namespace

int favfile_ReadNumber(LPCWSTR section, LPCWSTR key, LPCWSTR path, LONG* value)
{
    if (value == nullptr)
        return 0;
    WCHAR text[kNumberChars] = {};
    if (GetPrivateProfileStringW(section, key, u"", text, kNumberChars, path) == 0)
        return 0;
    // Zero-filled and as long as text, which holds at most 63 characters, so narrow always stays
    // terminated.
    char narrow[kNumberChars] = {};
    for (DWORD i = 0; i < kNumberChars && text[i] != 0; ++i) {
        if (text[i] > 0x7F)
            return 0;
        narrow[i] = static_cast<char>(text[i]);
    }
    return ui_ParseNumber(narrow, value);
}

int favfile_WriteText(LPCWSTR section, WORD type, LPCWSTR text, LPCWSTR path)
{
    if (type != DDM_TYPE_STRING || section == nullptr || path == nullptr)
        return 0;
    const std::u16string_view view = text != nullptr ? PLT_WideView(text) : std::u16string_view();
    int bytes = 0;
    // WideCharToMultiByte fails on a length of 0, so an empty text skips it and is written with
    // Size 1.
    if (!view.empty()) {
        if (view.size() > 0x7FFFFFF)
            return 0;
        bytes = WideCharToMultiByte(CP_ACP, 0, view.data(), static_cast<int>(view.size()), nullptr, 0, nullptr, nullptr);
        if (bytes <= 0)
            return 0;
    }
    if (!writeNumber(section, u"Size", bytes + 1, path))
        return 0;
    const std::vector<std::u16string> lines = linesOf(view);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string key = u"String" + decimal(static_cast<LONG>(i + 1));
        if (!WritePrivateProfileStringW(section, key.c_str(), lines[i].c_str(), path))
            return 0;
    }
    // A, CR LF, B is stored as Size 5, String1 A, String2 B and Num 2.
    return writeNumber(section, u"Num", static_cast<LONG>(lines.size()), path) ? 1 : 0;
}

LPWSTR favfile_ReadText(LPCWSTR section, LPCWSTR path, DWORD limitBytes)
{
    LONG size = 0, count = 0;
    if (!favfile_ReadNumber(section, u"Size", path, &size) || !favfile_ReadNumber(section, u"Num", path, &count) ||
        size <= 0 || count <= 0 || static_cast<DWORD>(size) > limitBytes)
        return nullptr;
    // Size counts ANSI bytes, never fewer than the characters they make; one more for the
    // terminator reads a file whose Size left it out.
    const DWORD room = static_cast<DWORD>(size) + 1;
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, room * sizeof(WCHAR)));
    if (text == nullptr)
        return nullptr;
    DWORD used = 0;
    for (LONG i = 1; i <= count; ++i) {
        if (i > 1) {
            // A line break and at least the terminator must still fit.
            if (used + 3 > room)
                break;
            text[used++] = u'\r';
            text[used++] = u'\n';
        }
        const std::u16string key = u"String" + decimal(i);
        // The returned length leaves out the terminator, and a missing key adds nothing, which
        // yields an empty line.
        used += GetPrivateProfileStringW(section, key.c_str(), u"", text + used, room - used, path);
        // Stops once only the terminator's place is left. Each line after the first costs at least
        // two characters, so a huge Num cannot keep the loop running past room.
        if (used + 1 >= room)
            break;
    }
    text[used] = 0;
    return text;
}
