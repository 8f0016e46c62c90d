/*
 * Reads and writes INI files. A read loads the file through readBytes, decode and splitLines into
 * sections of entries, searches those, and copies the result out with copyValue or copyList, which
 * cut it to the caller's buffer. A write works on the raw lines instead, so that comments, blank
 * lines and order survive; it changes one entry or section and hands the encoded lines to
 * replaceFile. sectionLine and keyLine must therefore recognise lines just as load does, or a
 * write would miss what a read finds.
 */
#include "Profile.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CodePage.h"
#include "File.h"
#include "LastError.h"
#include "Path.h"
#include "System.h"

namespace {

struct Entry {
    std::u16string key;
    std::u16string value;
    // Tells "key" from "key=": both have an empty value, but a section listing gives the first
    // back without "=".
    bool hasValue;
};

struct Section {
    std::u16string name;
    // In file order with duplicates kept; lookups take the first match.
    std::vector<Entry> entries;
};

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string trim(std::u16string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}


enum class Encoding { Ansi, Utf8, Utf16 };

// Must test for the same marks as decode, or a rewritten file would change its encoding.
Encoding encodingOf(const std::vector<char>& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return Encoding::Utf16;
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return Encoding::Utf8;
    return Encoding::Ansi;
}

std::u16string decode(const std::vector<char>& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        std::u16string text;
        // Pairs are read low byte first from behind the mark; an odd byte at the end is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(b[i] | (b[i + 1] << 8));
        return text;
    }
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return PLT_Utf8ToWide(std::string_view(bytes.data() + 3, bytes.size() - 3));
    // MultiByteToWideChar takes its length as an int, so larger input is decoded as empty text.
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF)
        return std::u16string();
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string text(n > 0 ? static_cast<size_t>(n) : 0, u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

// An empty file is a success with no bytes, which the writer tells apart from a file that could
// not be opened.
bool readBytes(LPCWSTR file, std::vector<char>& bytes)
{
    const std::string host = PLT_WindowsPathToHost(file);
    if (host.empty())
        return false;
    std::ifstream in(host, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The text's lines without their ends.
std::vector<std::u16string> splitLines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines.push_back(text.substr(at, end - at));
        // CR LF counts as one end, a lone CR or LF as one each. "a\r\n\r\nb" gives "a", "" and
        // "b", while a line end at the very end of the text adds no empty line, so repeated
        // rewrites do not grow the file.
        at = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    }
    return lines;
}

bool load(LPCWSTR file, std::vector<Section>& sections)
{
    std::vector<char> bytes;
    if (!readBytes(file, bytes))
        return false;
    Section* current = nullptr;
    for (const std::u16string& raw : splitLines(decode(bytes))) {
        const std::u16string line = trim(raw);
        if (line.empty() || line[0] == u';')
            continue;
        if (line[0] == u'[') {
            const size_t close = line.find(u']');
            // For "[Fonts]" the bracket is at 6, so 5 characters are taken from index 1. Without a
            // closing bracket the rest of the line is the name; text behind the bracket is
            // ignored.
            sections.push_back(Section{trim(std::u16string_view(line).substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1)), {}});
            // Taken anew after each push_back, which may move the sections and leave an older
            // pointer dangling.
            current = &sections.back();
            continue;
        }
        if (current == nullptr)
            continue;
        const size_t equals = line.find(u'=');
        if (equals == std::u16string::npos)
            current->entries.push_back(Entry{line, std::u16string(), false});
        else
            current->entries.push_back(Entry{trim(std::u16string_view(line).substr(0, equals)),
                                             trim(std::u16string_view(line).substr(equals + 1)), true});
    }
    return true;
}

// The pointer leads into the caller's vector and is good only while that is unchanged. A null name
// compares as an empty one.
const Section* findSection(const std::vector<Section>& sections, LPCWSTR name)
{
    for (const Section& section : sections)
        if (PLT_EqualNoCase(section.name, PLT_WideView(name)))
            return &section;
    return nullptr;
}

// Copies texts as a doubly terminated list; size - 2 when they do not all fit.
DWORD copyList(const std::vector<std::u16string>& items, LPWSTR out, DWORD size)
{
    if (out == nullptr || size == 0)
        return 0;
    // There is no room for two terminators here, and the code below counts on a size of at least
    // 2.
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    DWORD used = 0;
    for (const std::u16string& item : items) {
        // Room for the text, its terminator and the list's last terminator.
        if (used + item.size() + 2 > size) {
            // The entry before may have filled the list to its last place.
            const DWORD room = used < size - 2 ? size - 2 - used : 0;
            item.copy(out + used, room);
            out[size - 2] = 0;
            out[size - 1] = 0;
            // With "a=1" and "b=2" and a size of 8, the first entry takes places 0 to 3. The
            // second would need 4 + 3 + 2 = 9, so only "b=" is copied, places 6 and 7 are cleared
            // and 6 is returned. With a size of 10 both fit and the answer is 8.
            return size - 2;
        }
        item.copy(out + used, item.size());
        used += static_cast<DWORD>(item.size());
        out[used++] = 0;
    }
    out[used] = 0;
    // An empty list still needs its second terminator.
    if (used == 0)
        out[1] = 0;
    return used;
}

DWORD copyValue(std::u16string_view value, LPWSTR out, DWORD size)
{
    if (out == nullptr || size == 0)
        return 0;
    // The terminator needs a place too: with a size of 4, "abc" fits and "abcd" is cut to "abc".
    // Both return 3, so the count alone does not show a cut.
    if (value.size() >= size) {
        value.copy(out, size - 1);
        out[size - 1] = 0;
        return size - 1;
    }
    value.copy(out, value.size());
    out[value.size()] = 0;
    return static_cast<DWORD>(value.size());
}

}

extern "C" {

// A missing section gives an empty list and leaves the last error alone; only a file that cannot
// be read sets it.
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR file)
{
    std::vector<Section> sections;
    std::vector<std::u16string> items;
    if (load(file, sections)) {
        if (const Section* found = findSection(sections, section))
            for (const Entry& entry : found->entries)
                items.push_back(entry.hasValue ? entry.key + u"=" + entry.value : entry.key);
    } else {
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    return copyList(items, out, size);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR file)
{
    std::vector<Section> sections;
    std::vector<std::u16string> names;
    if (load(file, sections))
        for (const Section& section : sections)
            names.push_back(section.name);
    return copyList(names, out, size);
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, LPWSTR out, DWORD size, LPCWSTR file)
{
    std::vector<Section> sections;
    const bool loaded = load(file, sections);
    // Checked before the key, so a null section lists the section names whatever the key is.
    if (section == nullptr)
        return GetPrivateProfileSectionNamesW(out, size, file);
    const Section* found = loaded ? findSection(sections, section) : nullptr;
    if (key == nullptr) {
        std::vector<std::u16string> keys;
        if (found != nullptr)
            for (const Entry& entry : found->entries)
                keys.push_back(entry.key);
        return copyList(keys, out, size);
    }
    if (found != nullptr)
        for (const Entry& entry : found->entries)
            if (PLT_EqualNoCase(entry.key, PLT_WideView(key))) {
                std::u16string_view value = entry.value;
                // At least two characters are required so that a single quote mark is not taken as
                // its own partner. One pair goes at most: ""x"" becomes "x" with its inner quotes
                // kept.
                if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
                    value = value.substr(1, value.size() - 2);
                return copyValue(value, out, size);
            }
    std::u16string_view value = PLT_WideView(fallback);
    // Only spaces are removed here, not tabs.
    while (!value.empty() && value.back() == u' ')
        value.remove_suffix(1);
    // The fallback is still delivered; the error tells the caller that the file was not read.
    if (!loaded)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return copyValue(value, out, size);
}

}

namespace {

// The name a section line opens, as the reader takes it; false for any other line.
bool sectionLine(const std::u16string& raw, std::u16string& name)
{
    const std::u16string line = trim(raw);
    if (line.empty() || line[0] != u'[')
        return false;
    const size_t close = line.find(u']');
    // The same cut as in load. The name is set only when the line opens a section.
    name = trim(std::u16string_view(line).substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
    return true;
}

// The line is an entry of that key, as the reader finds it.
bool keyLine(const std::u16string& raw, std::u16string_view key)
{
    const std::u16string line = trim(raw);
    if (line.empty() || line[0] == u';' || line[0] == u'[')
        return false;
    const size_t equals = line.find(u'=');
    // Without "=" equals is npos and the whole line is the key, as load has it.
    return PLT_EqualNoCase(trim(std::u16string_view(line).substr(0, equals)), key);
}

bool hasLineEnd(std::u16string_view text)
{
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// A name that reads back as itself: no line end, nothing the reader takes as the end of a section
// name or of a key, and no comment or section mark in front.
bool writableName(std::u16string_view name, bool isKey)
{
    if (hasLineEnd(name))
        return false;
    if (!isKey)
        return name.find(u']') == std::u16string_view::npos;
    // Judged after trimming because the reader trims first: " ;x" would come back as a comment. A
    // key of blanks alone is refused too.
    const std::u16string trimmed = trim(name);
    return name.find(u'=') == std::u16string_view::npos && !trimmed.empty() && trimmed[0] != u';' && trimmed[0] != u'[';
}

// Joins the lines with CR LF and turns them into the file's bytes, with the byte-order mark in
// front for UTF-8 and UTF-16.
std::vector<char> encode(const std::vector<std::u16string>& lines, Encoding encoding)
{
    std::u16string text;
    for (const std::u16string& line : lines)
        text += line + u"\r\n";
    std::vector<char> bytes;
    if (encoding == Encoding::Ansi && !text.empty() && text.size() < 0x7FFFFFFF) {
        BOOL lossy = FALSE;
        const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, &lossy);
        // lossy is set when a character has no place in the code page. Nothing has been written by
        // then, so the whole text can go out as UTF-16 instead.
        if (n > 0 && !lossy) {
            bytes.resize(static_cast<size_t>(n));
            WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
            return bytes;
        }
        encoding = Encoding::Utf16;
    }
    if (encoding == Encoding::Utf8) {
        const std::string utf8 = PLT_WideToUtf8(text);
        bytes = {'\xEF', '\xBB', '\xBF'};
        bytes.insert(bytes.end(), utf8.begin(), utf8.end());
        return bytes;
    }
    bytes = {'\xFF', '\xFE'};
    for (char16_t c : text) {
        // Low byte first, to match the FF FE mark.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// The bytes into a temporary file beside the file, which then takes the file's place.
bool replaceFile(LPCWSTR file, const std::vector<char>& bytes)
{
    static std::atomic<unsigned> counter{0};
    // The process id and a counter keep concurrent writers apart, as in "x.ini.~123-1". Being in
    // the same folder, the temporary file is on the same file system, which rename needs.
    const std::u16string temporary = std::u16string(PLT_WideView(file)) + u".~" +
                                     PLT_Utf8ToWide(std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter));
    HANDLE out = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool wrote = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    // Saved at once, since closing the handle or deleting the file may overwrite the last error.
    const DWORD error = GetLastError();
    CloseHandle(out);
    // On Linux rename puts the new file in place in one step, so a reader opens either the old
    // content or the new, not a half-written file.
    if (wrote && std::rename(PLT_WindowsPathToHost(temporary.c_str()).c_str(), PLT_WindowsPathToHost(file).c_str()) == 0)
        return true;
    DeleteFileW(temporary.c_str());
    SetLastError(wrote ? ERROR_ACCESS_DENIED : error);
    return false;
}

}

extern "C" BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file)
{
    // Refused before the file is touched: a line end in a value, for instance, would turn its
    // remainder into a line of its own.
    if (section == nullptr || file == nullptr || !writableName(PLT_WideView(section), false) ||
        (key != nullptr && !writableName(PLT_WideView(key), true)) ||
        (value != nullptr && hasLineEnd(PLT_WideView(value)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (PLT_WindowsPathToHost(file).empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::vector<char> bytes;
    const bool exists = readBytes(file, bytes);
    std::vector<std::u16string> lines = exists ? splitLines(decode(bytes)) : std::vector<std::u16string>();
    // A missing or empty file has no encoding to keep and starts as UTF-16.
    const Encoding encoding = exists && !bytes.empty() ? encodingOf(bytes) : Encoding::Utf16;

    size_t begin = lines.size(), end = lines.size();
    std::u16string name;
    for (size_t i = 0; i < lines.size(); ++i)
        if (sectionLine(lines[i], name) && PLT_EqualNoCase(name, PLT_WideView(section))) {
            begin = i;
            break;
        }
    // The section covers begin up to but not including end, the next section line or the end of
    // the file. When it was not found, begin is lines.size() and end lies beyond it, so both may
    // be used only once found is checked.
    for (end = begin + 1; end < lines.size() && !sectionLine(lines[end], name); ++end) {
    }
    const bool found = begin < lines.size();
    if (key == nullptr || value == nullptr) {
        // Removing what is not there succeeds without writing, so no file is created for it.
        if (!found)
            return TRUE;
        if (key == nullptr) {
            // Takes the header and whatever follows it up to the next section, comments and blank
            // lines included.
            lines.erase(lines.begin() + static_cast<long>(begin), lines.begin() + static_cast<long>(end));
        } else {
            size_t at = begin + 1;
            while (at < end && !keyLine(lines[at], PLT_WideView(key)))
                ++at;
            if (at == end)
                return TRUE;
            // Only the first match goes; a later duplicate of the key then answers reads.
            lines.erase(lines.begin() + static_cast<long>(at));
        }
        return replaceFile(file, encode(lines, encoding)) ? TRUE : FALSE;
    }
    // Written as given; blanks around the value are trimmed when it is read back.
    const std::u16string entry = std::u16string(PLT_WideView(key)) + u"=" + std::u16string(PLT_WideView(value));
    if (!found) {
        lines.push_back(u"[" + std::u16string(PLT_WideView(section)) + u"]");
        lines.push_back(entry);
    } else {
        size_t at = begin + 1;
        while (at < end && !keyLine(lines[at], PLT_WideView(key)))
            ++at;
        if (at < end) {
            lines[at] = entry;
        } else {
            // After the section's last entry, before the blank lines that part it from the next.
            size_t last = end;
            // For "[A]", "x=1", "" and "[B]", section A ends at 3. The blank line moves last back
            // to 2, so the entry lands right behind "x=1". The header itself is not passed.
            while (last > begin + 1 && trim(lines[last - 1]).empty())
                --last;
            lines.insert(lines.begin() + static_cast<long>(last), entry);
        }
    }
    return replaceFile(file, encode(lines, encoding)) ? TRUE : FALSE;
}
