/*
 * Keeps a simulated printing machine in a host folder as INI text and puts it back into the
 * platform. Saving runs from the platform's live state through IniWriter into text, then through
 * StagedSave onto the disk; loading runs the other way through readIni into local lists, which
 * replace the live state only after all the files have been parsed. The writers and readers are
 * pairs that must change together, since escapes, typed values and form lines are read back
 * exactly as they were written. The same texts also serve to list which settings changed since a
 * snapshot. Neither saving nor loading takes the folder lock, so callers that share a folder take
 * it around them.
 */
#include "Machine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DvqlDevice.h"
#include "FileReplace.h"
#include "Folder.h"
#include "LastError.h"
#include "Path.h"
#include "Registry.h"
#include "ResourceFormat.h"
#include "Spooler.h"
#include "SpoolerJobs.h"

namespace {

namespace fs = std::filesystem;

// Guards muiTitle(); whoever touches the string holds this for the whole access.
std::mutex muiMutex;
std::u16string& muiTitle()
{
    // Allocated once and never destroyed, so the title can still be reached while other statics
    // are being torn down at exit.
    static auto& title = *new std::u16string;
    return title;
}
// muiFileBytes writes the title under this id and readMuiFile looks for the same one, so changing
// it makes titles already saved unreadable.
constexpr uint16_t kMuiTitleId = 15380;
// Lives in the system folder, not beside the INI files, which is why kMachineFiles does not list
// it.
constexpr char kMuiFile[] = "printui.dll";
// The machine's own files beside its folders (dvql/ and the system, windows, temp and c folders).
constexpr const char* kMachineFiles[] = {"printers.ini", "printer-data.ini", "forms.ini",
                                         "jobs.ini",     "registry.ini",     "folders.ini"};
// Path below HKEY_CLASSES_ROOT; PLT_NewMachine stores the help library's path as the default value
// of this key.
constexpr char16_t kHtmlHelpServer[] = u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";

// ---- Base64 (the standard alphabet, "=" padding)

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes make one 24-bit number, cut into four 6-bit digits; bytes past the end count as zero
// and their digits become "=". The single byte 0x41 gives n = 0x410000, digits 16, 16 and two
// pads: "QQ==". No bytes give an empty string.
std::string toBase64(const BYTE* data, size_t size)
{
    std::string out;
    // Rounds up to whole groups of three: 4 bytes give 6 / 3 * 4 = 8 characters.
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t n = uint32_t(data[i]) << 16 | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0) |
                           (i + 2 < size ? data[i + 2] : 0);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += i + 1 < size ? kAlphabet[n >> 6 & 63] : '=';
        out += i + 2 < size ? kAlphabet[n & 63] : '=';
    }
    return out;
}

// The strict inverse of toBase64: no white space, full groups of four, padding only in the last
// group. Empty text succeeds with no bytes. On false, out may hold the groups decoded before the
// bad one, so callers must not use it.
bool fromBase64(std::string_view text, std::vector<BYTE>* out)
{
    out->clear();
    if (text.size() % 4 != 0)
        return false;
    // The test for 0 is needed because strchr also finds the alphabet's own terminator, which
    // would make a NUL character count as digit 64.
    auto value = [](char c) -> int {
        const char* at = std::strchr(kAlphabet, c);
        return c != 0 && at != nullptr ? int(at - kAlphabet) : -1;
    };
    for (size_t i = 0; i < text.size(); i += 4) {
        const int a = value(text[i]), b = value(text[i + 1]);
        const bool last = i + 4 == text.size();
        // -2 marks padding and -1 a bad character. "=" is not in the alphabet, so outside the last
        // group it comes out as -1 and is refused; a pad in third place also demands one in fourth
        // place.
        const int c = last && text[i + 2] == '=' ? -2 : value(text[i + 2]);
        const int d = last && text[i + 3] == '=' ? -2 : value(text[i + 3]);
        if (a < 0 || b < 0 || c == -1 || d == -1 || (c == -2 && d != -2))
            return false;
        // For "QQ==" a and b are both 16, so this is 64 | 1 = 0x41; c and d are -2 and add no
        // further bytes.
        out->push_back(BYTE(a << 2 | b >> 4));
        if (c >= 0)
            out->push_back(BYTE((b & 15) << 4 | c >> 2));
        if (d >= 0)
            out->push_back(BYTE((c & 3) << 6 | d));
    }
    return true;
}

// ---- INI text

std::string escape(std::u16string_view text, bool name)
{
    // Escaping works on UTF-8 bytes, so characters beyond ASCII pass through unchanged as bytes of
    // 0x80 and above.
    const std::string utf8 = PLT_WideToUtf8(text);
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // readIni trims each line, key and value, so a space at either end would be lost. Only the
        // outermost one needs an escape: in two leading spaces the first becomes %20 and so
        // shields the second.
        const bool edge = c == ' ' && (i == 0 || i + 1 == utf8.size());
        // In names these characters would be taken for syntax: "=" ends a key, "[" opens a
        // section, ";" and "#" start a comment. Values may hold them as they are.
        const bool special = name && std::strchr("=:[];#", c) != nullptr;
        if (c == '%' || c < 0x20 || c == 0x7F || edge || special) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

// Collects bytes first and converts them to wide text once at the end, because one character may
// be spread over several escapes. On a malformed escape it answers false and leaves out untouched.
bool unescape(std::string_view text, std::u16string* out)
{
    std::string utf8;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            utf8 += text[i];
            continue;
        }
        // A "%" needs two hex digits after it; in "%41" the index i + 2 is 2 and the size 3, which
        // just fits. The check also guarantees that stoi below gets digits and does not throw.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return false;
        utf8 += char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    *out = PLT_Utf8ToWide(utf8);
    return true;
}

// The value stays escaped because only text needs unescaping; numbers, Base64 and typed values
// have parsers of their own. The line number is for error messages.
struct IniEntry {
    std::u16string key;
    std::string value;  // still escaped
    int line;
};
struct IniSection {
    std::u16string name;
    std::vector<IniEntry> entries;
    int line;
};

// Builds the text that readIni reads. A section has to come before the first entry, since readIni
// refuses a key without one.
class IniWriter {
public:
    void section(std::u16string_view name) { text_ += (text_.empty() ? "[" : "\n[") + escape(name, true) + "]\n"; }
    // Only the key is escaped here. The raw value must already be free of line breaks and of
    // spaces at its ends; text goes through text(), which sees to that.
    void entry(std::u16string_view key, const std::string& rawValue) { text_ += escape(key, true) + " = " + rawValue + "\n"; }
    void text(std::u16string_view key, std::u16string_view value) { entry(key, escape(value, false)); }
    void number(std::u16string_view key, uint64_t value) { entry(key, std::to_string(value)); }
    const std::string& result() const { return text_; }

private:
    std::string text_;
};

// Removing "\r" as well lets files with CRLF line ends read the same as those with LF.
std::string trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

// Stops at the first faulty line and reports it as file:line: reason; out then holds what was read
// before it. Repeated sections and keys are kept as separate items in file order, and what a
// repeat means is left to the callers.
bool readIni(const std::string& text, const std::string& file, std::vector<IniSection>* out, std::string* error)
{
    out->clear();
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const char* what) {
        *error = file + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // This also refuses a line that is just "[", so the length of size() - 2 below cannot
            // wrap around.
            if (line.back() != ']')
                return fail("a section name without its closing bracket");
            IniSection s{{}, {}, number};
            if (!unescape(std::string_view(line).substr(1, line.size() - 2), &s.name))
                return fail("a bad escape in a section name");
            out->push_back(std::move(s));
            continue;
        }
        // Splits at the first "=". Keys carry theirs as %3D, so any further "=", such as Base64
        // padding, belongs to the value.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            return fail("a line that is no section and no key = value");
        if (out->empty())
            return fail("a key before the first section");
        IniEntry e{{}, trim(std::string_view(line).substr(eq + 1)), number};
        if (!unescape(trim(std::string_view(line).substr(0, eq)), &e.key))
            return fail("a bad escape in a key");
        out->back().entries.push_back(std::move(e));
    }
    return true;
}

// A value with a bad escape reads as empty text, because unescape leaves its output alone when it
// fails.
std::u16string valueText(const IniEntry& e)
{
    std::u16string out;
    unescape(e.value, &out);
    return out;
}

// ---- Typed values (registry values and printer data)

std::string typedValue(DWORD type, const std::vector<BYTE>& data)
{
    // Only a DWORD of exactly four bytes gets the readable form; one of another size falls through
    // to the numbered form below, which keeps its bytes as they are.
    if (type == REG_DWORD && data.size() == 4) {
        DWORD v;
        std::memcpy(&v, data.data(), 4);
        char text[24];
        std::snprintf(text, sizeof text, "dword:0x%08X", v);
        return text;
    }
    // The readable text form is used only when parseTypedValue would rebuild the same bytes. Text
    // with an odd size, no terminator or an inner one falls through to the numbered form instead.
    if (type == REG_SZ && data.size() >= 2 && data.size() % 2 == 0) {
        std::u16string s(data.size() / 2, u'\0');
        std::memcpy(s.data(), data.data(), data.size());
        // Text with one terminator at its end and none inside reads back as text.
        if (s.back() == 0 && s.find(u'\0') == s.size() - 1) {
            s.pop_back();
            return "sz:" + escape(s, false);
        }
    }
    if (type == REG_BINARY)
        return "binary:" + toBase64(data.data(), data.size());
    // The type is written in decimal, which is how parseTypedValue reads it, so types without a
    // prefix of their own also survive a save.
    return "type" + std::to_string(type) + ":" + toBase64(data.data(), data.size());
}

// The inverse of typedValue: what stands before the first colon chooses the form. On false, type
// and data may already have been changed, so callers drop both.
bool parseTypedValue(const std::string& value, DWORD* type, std::vector<BYTE>* data)
{
    const size_t colon = value.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string kind = value.substr(0, colon);
    const std::string rest = value.substr(colon + 1);
    if (kind == "dword") {
        char* end = nullptr;
        // Base 0 takes the hexadecimal form typedValue writes as well as plain decimal:
        // "dword:0x0000000A" and "dword:10" both give 10.
        const unsigned long v = std::strtoul(rest.c_str(), &end, 0);
        // unsigned long may be wider than a DWORD, so a larger number is refused here, not cut
        // down to its low 32 bits.
        if (rest.empty() || *end != 0 || v > 0xFFFFFFFFul)
            return false;
        const DWORD d = static_cast<DWORD>(v);
        *type = REG_DWORD;
        data->assign(reinterpret_cast<const BYTE*>(&d), reinterpret_cast<const BYTE*>(&d) + 4);
        return true;
    }
    if (kind == "sz") {
        std::u16string text;
        if (!unescape(rest, &text))
            return false;
        *type = REG_SZ;
        // One character more than the text, for the terminator that typedValue took off: "ab"
        // becomes 6 bytes. c_str() supplies that terminator to the copy.
        data->resize((text.size() + 1) * 2);
        std::memcpy(data->data(), text.c_str(), data->size());
        return true;
    }
    if (kind == "binary") {
        *type = REG_BINARY;
        return fromBase64(rest, data);
    }
    // The length test refuses a bare "type" without a number; trailing characters after the digits
    // are refused by the check of *end.
    if (kind.rfind("type", 0) == 0 && kind.size() > 4) {
        char* end = nullptr;
        const unsigned long t = std::strtoul(kind.c_str() + 4, &end, 10);
        *type = static_cast<DWORD>(t);
        return *end == 0 && fromBase64(rest, data);
    }
    return false;
}

// ---- Registry

struct RootName {
    HKEY key;
    const char16_t* name;
};
// The order here is the order of the roots in registry.ini. A root not in this list is not saved,
// and a section that names one is refused on loading.
const RootName kRoots[] = {{HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT"},
                           {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},
                           {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"}};

// Writes the key's own section first, then calls itself for each subkey, so a parent stands before
// its children. A root without values gets no section, as it exists anyway.
void writeKey(IniWriter& ini, HKEY key, const std::u16string& path, bool isRoot)
{
    // A key is a section when it holds values, or when it is a leaf (an empty key kept as such);
    // the keys above a section are made again by loading it.
    std::vector<std::pair<std::u16string, std::string>> values;
    for (DWORD i = 0;; ++i) {
        WCHAR name[16384];
        DWORD nameChars = 16384, type = 0, size = 0;
        // Asked without a data buffer, the call only reports the value's size; the second call
        // below then fetches the bytes into a vector of that size.
        if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size);
        // The first call replaced the buffer's capacity with the length of the name, so the
        // capacity has to be set again or the second call would find the buffer too small.
        nameChars = 16384;
        if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            break;
        data.resize(size);
        // The key's default value has an empty name, which an INI key could not show; it is
        // written as "@", and loadRegistry turns that back into a null name.
        values.emplace_back(nameChars == 0 ? std::u16string(u"@") : std::u16string(name, nameChars), typedValue(type, data));
    }
    WCHAR probe[1024];
    DWORD probeChars = 1024;
    // No subkey at index 0 means the key has none at all.
    const bool leaf = RegEnumKeyExW(key, 0, probe, &probeChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS;
    if (!values.empty() || (leaf && !isRoot)) {
        ini.section(path);
        for (const auto& [name, value] : values)
            ini.entry(name, value);
    }
    for (DWORD i = 0;; ++i) {
        WCHAR name[1024];
        DWORD nameChars = 1024;
        if (RegEnumKeyExW(key, i, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS)
            continue;
        // The backslash is not escaped in section names, so paths stay readable, and loadRegistry
        // can split the root off at the first one.
        writeKey(ini, child, path + u"\\" + std::u16string(name, nameChars), false);
        RegCloseKey(child);
    }
}

// Clears the registry, then applies the sections one by one, so those before a refused one stay in
// it. An empty list therefore leaves an empty registry.
bool loadRegistry(const std::vector<IniSection>& sections, const std::string& file, std::string* error)
{
    PLT_ClearRegistry();
    for (const IniSection& s : sections) {
        const size_t slash = s.name.find(u'\\');
        // Without a backslash slash is npos and the whole name is the root.
        // "HKEY_CURRENT_USER\Software\X" splits into the root and the subkey "Software\X". Root
        // names must match exactly, including case.
        const std::u16string rootName = s.name.substr(0, slash);
        const RootName* root = nullptr;
        for (const RootName& r : kRoots)
            if (rootName == r.name)
                root = &r;
        if (root == nullptr) {
            *error = file + ":" + std::to_string(s.line) + ": an unknown root key";
            return false;
        }
        const std::u16string sub = slash == std::u16string::npos ? std::u16string() : s.name.substr(slash + 1);
        HKEY key = nullptr;
        // Creates missing parent keys on the way and opens a key that already exists, so the
        // sections may stand in any order and parents need none of their own.
        if (RegCreateKeyExW(root->key, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS) {
            *error = file + ":" + std::to_string(s.line) + ": the key cannot be made";
            return false;
        }
        for (const IniEntry& e : s.entries) {
            DWORD type = 0;
            std::vector<BYTE> data;
            if (!parseTypedValue(e.value, &type, &data)) {
                // The key is closed on this way out too; otherwise the handle would leak with each
                // refused value.
                RegCloseKey(key);
                *error = file + ":" + std::to_string(e.line) + ": a value that does not read";
                return false;
            }
            RegSetValueExW(key, e.key == u"@" ? nullptr : e.key.c_str(), 0, type, data.data(),
                           static_cast<DWORD>(data.size()));
        }
        RegCloseKey(key);
    }
    return true;
}

// ---- Files

bool readFile(const fs::path& path, std::string* text)
{
    // Binary mode keeps the bytes as they are, which the MUI container needs. False means the file
    // could not be opened, and the loaders take that as a file that is not there.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// A save that replaces no file before every file is written: each goes into a temporary beside
// it first (FileReplace.h), and only when all are on the disk are they renamed over the old ones.
// A write that fails removes the temporaries, so the folder stays as it was.
struct StagedSave {
    std::vector<std::pair<std::string, std::string>> files; // temporary, final path
    std::string error;

    // May be called any number of times before commit. The first false ends the save: the caller
    // then calls drop, and error already holds the reason.
    bool stage(const fs::path& path, const std::string& text)
    {
        const std::string temporary = PLT_WriteTemporary(path.string(), text, &error);
        if (temporary.empty())
            return false;
        // Noted only once the temporary exists, so drop removes exactly what this save wrote.
        files.emplace_back(temporary, path.string());
        return true;
    }
    void drop()
    {
        for (const auto& [temporary, path] : files)
            std::remove(temporary.c_str());
        // With the list empty, a second drop or commit has nothing left to act on.
        files.clear();
    }
    // A rename within a folder fails only when the folder itself went wrong: the first that fails
    // stops the save, leaving the files not yet renamed as they were.
    bool commit()
    {
        for (size_t i = 0; i < files.size(); ++i)
            if (!PLT_PutInPlace(files[i].first, files[i].second, &error)) {
                // Takes files 0 to i off the list, so drop removes only the temporaries after the
                // failed one: with six files and a failure at i = 2, those at 3 to 5.
                files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                drop();
                return false;
            }
        files.clear();
        return true;
    }
};

// A folder of the platform as folders.ini keeps it: relative to the machine folder when inside it.
std::u16string keptFolder(const fs::path& machine, std::u16string driverPath)
{
    // The temp folder comes with a trailing backslash; without it the three folders are all kept
    // in the same form. The size test leaves a lone backslash standing.
    while (driverPath.size() > 1 && driverPath.back() == u'\\')
        driverPath.pop_back();
    const fs::path host = PLT_WindowsPathToHost(driverPath.c_str());
    std::error_code e;
    // For a machine in /m, /m/temp gives "temp" and is kept so, which lets the machine folder be
    // moved. /other gives "../other"; its first part is "..", so the driver's path is kept whole.
    const fs::path relative = fs::relative(host, machine, e);
    if (!e && !relative.empty() && *relative.begin() != "..")
        return PLT_Utf8ToWide(relative.string());
    return driverPath;
}

std::u16string restoredFolder(const fs::path& machine, const std::u16string& kept)
{
    // A leading backslash or a drive letter marks a path that keptFolder left absolute; anything
    // else is taken as relative to the machine folder.
    if (kept.empty() || kept[0] == u'\\' || (kept.size() >= 2 && kept[1] == u':'))
        return kept;
    return PLT_HostPathToWindows((machine / PLT_WideToUtf8(kept)).lexically_normal().string());
}

template <typename Query>
std::u16string folderOf(Query query)
{
    // The query answers the number of characters written, 0 on failure, which becomes an empty
    // string. The buffer starts zeroed and must be at least as large as the size the query passes
    // on.
    WCHAR buffer[MAX_PATH + 1] = {};
    return query(buffer) > 0 ? std::u16string(buffer) : std::u16string();
}

// The MUI file: a resource container holding the one title string.
std::string muiFileBytes(const std::u16string& title)
{
    const uint32_t bytes = static_cast<uint32_t>(title.size() * 2);
    // The layout is header, one entry, characters: the data starts right after the entry, and the
    // header's last field is the size of the whole file. Offset and length are in bytes, and the
    // title is stored without a terminator.
    const uint32_t dataAt = sizeof(ZrsHeader) + sizeof(ZrsEntry);
    ZrsHeader header{{'Z', 'R', 'S', '1'}, kZrsVersion, 1, dataAt + bytes};
    ZrsEntry entry{kZrsTypeString, kMuiTitleId, 0, 0, dataAt, bytes};
    std::string out(reinterpret_cast<const char*>(&header), sizeof header);
    out.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    out.append(reinterpret_cast<const char*>(title.data()), bytes);
    return out;
}

// Answers an empty title when the file is missing, too short, of another format or without the
// title's entry; callers do not learn which of these it was.
std::u16string readMuiFile(const fs::path& path)
{
    std::string bytes;
    if (!readFile(path, &bytes) || bytes.size() < sizeof(ZrsHeader))
        return {};
    ZrsHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    // The count comes from the file, so the entry table must fit in the bytes read before an entry
    // is touched. Widening to size_t keeps the product from wrapping at 32 bits.
    if (std::memcmp(header.magic, kZrsMagic, 4) != 0 || sizeof(ZrsHeader) + size_t(header.count) * sizeof(ZrsEntry) > bytes.size())
        return {};
    for (uint32_t i = 0; i < header.count; ++i) {
        ZrsEntry e;
        // Copied out instead of cast in place, because the bytes of a string need not be aligned
        // for the structure.
        std::memcpy(&e, bytes.data() + sizeof header + i * sizeof e, sizeof e);
        if (e.type == kZrsTypeString && e.id == kMuiTitleId && size_t(e.offset) + e.length <= bytes.size()) {
            std::u16string title(e.length / 2, u'\0');
            std::memcpy(title.data(), bytes.data() + e.offset, title.size() * 2);
            return title;
        }
    }
    return {};
}

// ---- Printers

std::string printersText(const std::vector<PltPrinter>& printers)
{
    IniWriter ini;
    for (const PltPrinter& p : printers) {
        ini.section(p.name);
        ini.text(u"driver", p.driverName);
        ini.text(u"driverPath", p.driverPath);
        ini.text(u"dataFile", p.dataFile);
        ini.text(u"configFile", p.configFile);
        ini.text(u"helpFile", p.helpFile);
        ini.text(u"port", p.portName);
        ini.number(u"refuseAllAccess", p.refuseAllAccess ? 1 : 0);
        ini.number(u"attributes", p.attributes);
        // An empty devmode is written as an empty value, which fromBase64 reads back as no bytes.
        ini.entry(u"devmode", toBase64(p.devmode.data(), p.devmode.size()));
    }
    return ini.result();
}

std::string dataText(const std::vector<PltPrinter>& printers)
{
    IniWriter ini;
    for (const PltPrinter& p : printers) {
        // A printer without data still gets its section; the loader accepts such an empty one.
        ini.section(p.name);
        for (const auto& [name, value] : p.data)
            ini.entry(name, typedValue(value.type, value.bytes));
    }
    return ini.result();
}

std::string formsText(const std::vector<PltPrinter>& printers)
{
    IniWriter ini;
    for (const PltPrinter& p : printers) {
        ini.section(p.name);
        for (const PltForm& f : p.forms) {
            // Seven 32-bit numbers with their signs and six spaces take at most 82 characters, so
            // the line fits. The order of the fields must stay that of the sscanf in readPrinters.
            char line[128];
            std::snprintf(line, sizeof line, "%u %d %d %d %d %d %d", f.flags, f.size.cx, f.size.cy, f.imageableArea.left,
                          f.imageableArea.top, f.imageableArea.right, f.imageableArea.bottom);
            ini.entry(f.name, line);
        }
    }
    return ini.result();
}

std::string jobsText()
{
    IniWriter ini;
    for (const PltJob& j : PLT_Jobs()) {
        // readJobs takes the id from this name, so the "job " prefix and the decimal number must
        // stay as they are.
        ini.section(u"job " + PLT_Utf8ToWide(std::to_string(j.id)));
        ini.text(u"printer", j.printer);
        ini.text(u"document", j.document);
        ini.text(u"user", j.user);
        ini.text(u"outputFile", j.outputFile);
        ini.text(u"dataType", j.dataType);
        ini.number(u"status", j.status);
        ini.number(u"pages", j.pages);
        ini.number(u"pagesStarted", static_cast<uint64_t>(j.pagesStarted));
        ini.number(u"pagesEnded", static_cast<uint64_t>(j.pagesEnded));
        ini.number(u"ended", j.ended ? 1 : 0);
        // The numbers are parted by single spaces, with none at the front: 512 and 1024 become
        // "512 1024". No writes give an empty value.
        std::string writes;
        for (DWORD w : j.writes)
            writes += (writes.empty() ? "" : " ") + std::to_string(w);
        ini.entry(u"writes", writes);
        ini.entry(u"bytes", toBase64(j.bytes.data(), j.bytes.size()));
    }
    return ini.result();
}

// Ignores case and returns the first match, so of repeated keys the first one counts. The pointer
// is into the section and lasts only as long as its entries stay unchanged.
const IniEntry* find(const IniSection& s, std::u16string_view key)
{
    for (const IniEntry& e : s.entries)
        if (PLT_EqualNoCase(e.key, key))
            return &e;
    return nullptr;
}

// A missing key and an empty value look the same here; callers that must tell them apart use find.
std::u16string textOf(const IniSection& s, std::u16string_view key)
{
    const IniEntry* e = find(s, key);
    return e != nullptr ? valueText(*e) : std::u16string();
}

// A missing key counts as 0 and succeeds, while one that is present must be a whole decimal
// number: "12x" is refused.
bool numberOf(const IniSection& s, std::u16string_view key, long long* out)
{
    const IniEntry* e = find(s, key);
    if (e == nullptr) {
        *out = 0;
        return true;
    }
    char* end = nullptr;
    *out = std::strtoll(e->value.c_str(), &end, 10);
    // The test for empty is needed because strtoll leaves end at the terminator for an empty value
    // too.
    return !e->value.empty() && *end == 0;
}

// The pointer is into the vector, so the list must not grow while it is in use; readPrinters
// therefore completes the list before it reads data and forms.
PltPrinter* printerNamed(std::vector<PltPrinter>& printers, const std::u16string& name)
{
    for (PltPrinter& p : printers)
        if (PLT_EqualNoCase(p.name, name))
            return &p;
    return nullptr;
}

// A section of a printer printers.ini does not hold: the fault may be in either file, so the
// message names both.
bool unlisted(const char* file, const IniSection& s, std::string* error)
{
    *error = std::string(file) + ":" + std::to_string(s.line) + ": the printer \"" + PLT_WideToUtf8(s.name) +
             "\", which printers.ini does not hold";
    // Answering false lets the caller write its message and fail in one return.
    return false;
}

// printers.ini decides which printers exist; the other two files only add to them and are matched
// by name without regard to case. On false, printers may be partly filled, so callers pass a list
// of their own and discard it.
bool readPrinters(const fs::path& folder, std::vector<PltPrinter>* printers, std::string* error)
{
    const auto load = [&](const char* name, std::vector<IniSection>* sections) {
        std::string text;
        // A file that cannot be read counts as an empty one and is no error; only faulty text is.
        return !readFile(folder / name, &text) || readIni(text, name, sections, error);
    };
    std::vector<IniSection> list, data, forms;
    if (!load("printers.ini", &list) || !load("printer-data.ini", &data) || !load("forms.ini", &forms))
        return false;
    for (const IniSection& s : list) {
        PltPrinter p;
        p.name = s.name;
        p.driverName = textOf(s, u"driver");
        p.driverPath = textOf(s, u"driverPath");
        p.dataFile = textOf(s, u"dataFile");
        p.configFile = textOf(s, u"configFile");
        p.helpFile = textOf(s, u"helpFile");
        p.portName = textOf(s, u"port");
        long long refuse = 0;
        long long attributes = 0;
        const IniEntry* devmode = find(s, u"devmode");
        if (!numberOf(s, u"refuseAllAccess", &refuse) || !numberOf(s, u"attributes", &attributes) ||
            (devmode != nullptr && !fromBase64(devmode->value, &p.devmode))) {
            *error = "printers.ini:" + std::to_string(s.line) + ": a printer that does not read";
            return false;
        }
        p.refuseAllAccess = refuse != 0;
        // numberOf gives 0 for a missing key, which would overwrite the value a new PltPrinter
        // starts with, so the field is set only when the file has the line.
        if (find(s, u"attributes") != nullptr)
            p.attributes = static_cast<DWORD>(attributes);
        printers->push_back(std::move(p));
    }
    for (const IniSection& s : data) {
        PltPrinter* p = printerNamed(*printers, s.name);
        // An empty section for an unknown printer is let through; p is null then, but the loop
        // below has no entries and does not use it.
        if (p == nullptr && !s.entries.empty())
            return unlisted("printer-data.ini", s, error);
        for (const IniEntry& e : s.entries) {
            PltPrinterValue v{};
            if (!parseTypedValue(e.value, &v.type, &v.bytes)) {
                *error = "printer-data.ini:" + std::to_string(e.line) + ": a value that does not read";
                return false;
            }
            // Data names are stored with ASCII letters in lower case, so "PageSize" and "pagesize"
            // are one value and the later line replaces the earlier one.
            std::u16string folded = e.key;
            for (char16_t& c : folded)
                c = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
            p->data[folded] = std::move(v);
        }
    }
    for (const IniSection& s : forms) {
        PltPrinter* p = printerNamed(*printers, s.name);
        if (p == nullptr && !s.entries.empty())
            return unlisted("forms.ini", s, error);
        for (const IniEntry& e : s.entries) {
            PltForm f{};
            f.name = e.key;
            // All seven numbers must convert; a shorter line is refused. Text after the seventh
            // number does not change the count.
            if (std::sscanf(e.value.c_str(), "%u %d %d %d %d %d %d", &f.flags, &f.size.cx, &f.size.cy,
                                            &f.imageableArea.left, &f.imageableArea.top, &f.imageableArea.right,
                                            &f.imageableArea.bottom) != 7) {
                *error = "forms.ini:" + std::to_string(e.line) + ": a form that does not read";
                return false;
            }
            p->forms.push_back(std::move(f));
        }
    }
    return true;
}

// No jobs.ini means no jobs and succeeds. Jobs are added to the list as they are read, so after a
// false answer it may hold those before the fault.
bool readJobs(const fs::path& folder, std::vector<PltJob>* jobs, std::string* error)
{
    std::string text;
    std::vector<IniSection> sections;
    if (!readFile(folder / "jobs.ini", &text))
        return true;
    if (!readIni(text, "jobs.ini", &sections, error))
        return false;
    for (const IniSection& s : sections) {
        PltJob j{};
        long long id = 0, status = 0, pages = 0, started = 0, ended = 0, done = 0;
        const std::string name = PLT_WideToUtf8(s.name);
        const IniEntry* bytes = find(s, u"bytes");
        // The chain stops at the first part that fails, and the job is then refused as a whole.
        // For "job 12" the number is read from offset 4; an id of 0 or below is refused.
        bool ok = name.rfind("job ", 0) == 0 && std::sscanf(name.c_str() + 4, "%lld", &id) == 1 && id > 0 &&
                  numberOf(s, u"status", &status) && numberOf(s, u"pages", &pages) &&
                  numberOf(s, u"pagesStarted", &started) && numberOf(s, u"pagesEnded", &ended) &&
                  numberOf(s, u"ended", &done) && (bytes == nullptr || fromBase64(bytes->value, &j.bytes));
        if (const IniEntry* writes = find(s, u"writes")) {
            std::istringstream in(writes->value);
            for (long long w; in >> w;)
                j.writes.push_back(static_cast<DWORD>(w));
        }
        if (!ok) {
            *error = "jobs.ini:" + std::to_string(s.line) + ": a job that does not read";
            return false;
        }
        j.id = static_cast<DWORD>(id);
        j.printer = textOf(s, u"printer");
        j.document = textOf(s, u"document");
        j.user = textOf(s, u"user");
        j.outputFile = textOf(s, u"outputFile");
        j.dataType = textOf(s, u"dataType");
        j.status = static_cast<DWORD>(status);
        j.pages = static_cast<DWORD>(pages);
        j.pagesStarted = static_cast<int>(started);
        j.pagesEnded = static_cast<int>(ended);
        j.ended = done != 0;
        jobs->push_back(std::move(j));
    }
    return true;
}

} // namespace

// Reads the live registry at each call. The text is both the content of registry.ini and the
// registry half of a settings snapshot.
std::string PLT_RegistryText()
{
    IniWriter ini;
    for (const RootName& r : kRoots)
        writeKey(ini, r.key, r.name, true);
    return ini.result();
}

std::string PLT_PrinterDataText()
{
    return dataText(PLT_Printers());
}

// Holds finished texts and no handles, so later changes to the platform do not reach it;
// PLT_SettingsWritten compares it with the state at that time.
PltSettingsSnapshot PLT_SnapshotSettings()
{
    return {PLT_RegistryText(), PLT_PrinterDataText()};
}

namespace {

// "[section] key" to its value, for every entry of the text.
std::vector<std::pair<std::string, std::string>> entriesOf(const std::string& text)
{
    std::vector<IniSection> sections;
    std::string ignored;
    // The text comes from IniWriter, so the error is not passed on. Sections without entries give
    // no rows, which is why an empty key made or removed does not show up in a comparison.
    readIni(text, "", &sections, &ignored);
    std::vector<std::pair<std::string, std::string>> out;
    for (const IniSection& s : sections)
        for (const IniEntry& e : s.entries)
            out.emplace_back("[" + PLT_WideToUtf8(s.name) + "] " + PLT_WideToUtf8(e.key), e.value);
    return out;
}

// Lists new and changed entries in the order of the later text, then the removed ones in the order
// of the earlier text. A change reads like: registry [HKEY_CURRENT_USER\Software] Count =
// dword:0x00000002.
void compare(const char* kind, const std::string& before, const std::string& after, std::vector<std::string>* out)
{
    const auto old = entriesOf(before);
    const auto now = entriesOf(after);
    auto lookUp = [](const std::vector<std::pair<std::string, std::string>>& list, const std::string& key) {
        for (const auto& entry : list)
            if (entry.first == key)
                return &entry.second;
        // The cast gives both returns of the lambda the same pointer type, which its deduced
        // return type requires.
        return static_cast<const std::string*>(nullptr);
    };
    for (const auto& [key, value] : now) {
        const std::string* was = lookUp(old, key);
        if (was == nullptr || *was != value)
            out->push_back(std::string(kind) + " " + key + " = " + value);
    }
    for (const auto& [key, value] : old)
        if (lookUp(now, key) == nullptr)
            out->push_back(std::string(kind) + " " + key + " removed");
}

} // namespace

// Compares two states, not the single writes: a value that was changed and then set back is not
// listed. Registry changes come before printer data.
std::vector<std::string> PLT_SettingsWritten(const PltSettingsSnapshot& since)
{
    std::vector<std::string> out;
    compare("registry", since.registry, PLT_RegistryText(), &out);
    compare("printer data", since.printerData, PLT_PrinterDataText(), &out);
    return out;
}

void PLT_SetMuiTitle(std::u16string_view title)
{
    std::lock_guard<std::mutex> guard(muiMutex);
    muiTitle().assign(title);
}

// Returns a copy made under the lock, so the caller may keep it while another thread sets a new
// title.
std::u16string PLT_MuiTitle()
{
    std::lock_guard<std::mutex> guard(muiMutex);
    return muiTitle();
}

// ---- Device scripts: dvql/PORT.txt, the port's name with its unsafe characters as %XX.

std::string portFileName(const std::string& port)
{
    // "LPT1:" becomes "LPT1%3A.txt". "%" and "/" are escaped too, so a name cannot lead out of the
    // folder, and portOfFileName can undo the result without ambiguity.
    std::string name;
    for (const unsigned char c : port) {
        if (std::isalnum(c) || c == '_' || c == '-' || c == '.') {
            name += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            name += escaped;
        }
    }
    return name + ".txt";
}

// The name must end in the four characters of ".txt", which are cut off unchecked;
// readDeviceScripts tests for them first. "LPT1%3A.txt" gives "LPT1:".
std::string portOfFileName(const std::string& file)
{
    std::string port;
    const std::string stem = file.substr(0, file.size() - 4);
    for (size_t i = 0; i < stem.size(); ++i) {
        if (stem[i] == '%' && i + 2 < stem.size()) {
            port += static_cast<char>(std::strtol(stem.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            port += stem[i];
        }
    }
    return port;
}

// Each port's script staged in dvql/; the folder is made for them when missing.
bool stageDeviceScripts(const fs::path& root, const std::map<std::string, PltDvqlScript>& scripts, StagedSave* save)
{
    if (scripts.empty())
        return true;
    std::error_code e;
    fs::create_directories(root / "dvql", e);
    for (const auto& [port, script] : scripts)
        if (!save->stage(root / "dvql" / portFileName(port), PLT_DvqlScriptText(script)))
            return false;
    return true;
}

// Once the scripts are in place: what else dvql/ holds (ports the machine no longer has) goes, and
// the folder too when no port has a script.
void pruneDeviceScripts(const fs::path& root, const std::map<std::string, PltDvqlScript>& scripts)
{
    std::error_code e;
    if (scripts.empty()) {
        fs::remove_all(root / "dvql", e);
        return;
    }
    // Collected first and removed afterwards, because it is unspecified whether a directory
    // iterator notices entries deleted while it runs.
    std::vector<fs::path> gone;
    for (const auto& entry : fs::directory_iterator(root / "dvql", e)) {
        const std::string file = entry.path().filename().string();
        bool kept = false;
        // Compares the escaped file names, the form in which the scripts were staged, so no name
        // has to be decoded.
        for (const auto& [port, script] : scripts)
            kept = kept || file == portFileName(port);
        if (!kept)
            gone.push_back(entry.path());
    }
    for (const fs::path& path : gone)
        fs::remove_all(path, e);
}

// No dvql folder means no scripts and succeeds. The first script that does not read ends the load,
// with the faulty line in the message.
bool readDeviceScripts(const fs::path& root, std::map<std::string, PltDvqlScript>* scripts, std::string* error)
{
    std::error_code e;
    if (!fs::is_directory(root / "dvql", e))
        return true;
    for (const auto& entry : fs::directory_iterator(root / "dvql", e)) {
        const std::string file = entry.path().filename().string();
        // Other files in the folder are passed over, and so is a file named just ".txt", whose
        // port name would be empty.
        if (file.size() <= 4 || file.substr(file.size() - 4) != ".txt")
            continue;
        std::string text;
        std::string line;
        PltDvqlScript script;
        if (!readFile(entry.path(), &text) || !PLT_ParseDvqlScript(text, &script, &line)) {
            *error = "dvql/" + file + ": a line that does not read: " + line;
            return false;
        }
        (*scripts)[portOfFileName(file)] = script;
    }
    return true;
}

// Goes in a fixed order: remove stale temporaries, stage every file, rename them, then prune old
// scripts. Until the renames begin, the machine's existing files keep their content. error may be
// null.
bool PLT_SaveMachine(const std::string& folder, std::string* error)
{
    std::string ignored;
    error = error != nullptr ? error : &ignored;
    const fs::path root = fs::absolute(fs::path(folder));
    std::error_code e;
    fs::create_directories(root, e);
    if (e) {
        *error = "cannot make " + folder;
        return false;
    }
    // Taken once, so that printers.ini, printer-data.ini and forms.ini all describe the same list
    // of printers.
    const std::vector<PltPrinter> printers = PLT_Printers();
    IniWriter folders;
    folders.section(u"folders");
    const std::u16string system = folderOf([](LPWSTR b) { return GetSystemDirectoryW(b, MAX_PATH + 1); });
    folders.text(u"temp", keptFolder(root, folderOf([](LPWSTR b) { return GetTempPathW(MAX_PATH + 1, b); })));
    folders.text(u"windows", keptFolder(root, folderOf([](LPWSTR b) { return GetWindowsDirectoryW(b, MAX_PATH + 1); })));
    folders.text(u"system", keptFolder(root, system));
    // The temporaries a killed save left beside the files.
    std::vector<std::string> starts;
    for (const char* name : kMachineFiles)
        starts.push_back(PLT_TemporaryStart(name));
    // Has to run before the first stage call, or it would delete the temporaries of this very
    // save.
    PLT_RemoveStaleTemporaries(root.string(), starts);

    StagedSave save;
    const std::map<std::string, PltDvqlScript> scripts = PLT_DvqlScripts();
    // Asked before stageDeviceScripts can make the folder, so a failed save removes dvql only when
    // it was not there before.
    const bool hadScripts = fs::exists(root / "dvql", e);
    const std::u16string title = PLT_MuiTitle();
    bool staged = true;
    // Without a title or a system folder no MUI file is staged, and one already on the disk stays
    // as it is.
    if (!title.empty() && !system.empty()) {
        const fs::path systemHost = PLT_WindowsPathToHost(system.c_str());
        fs::create_directories(systemHost, e);
        const std::string muiStart[] = {PLT_TemporaryStart(kMuiFile)};
        PLT_RemoveStaleTemporaries(systemHost.string(), muiStart);
        staged = save.stage(systemHost / kMuiFile, muiFileBytes(title));
    }
    // The && stops at the first file that cannot be staged, so save.error keeps the reason for
    // that one.
    staged = staged && save.stage(root / "printers.ini", printersText(printers)) &&
             save.stage(root / "printer-data.ini", dataText(printers)) &&
             save.stage(root / "forms.ini", formsText(printers)) && save.stage(root / "jobs.ini", jobsText()) &&
             save.stage(root / "registry.ini", PLT_RegistryText()) &&
             save.stage(root / "folders.ini", folders.result()) && stageDeviceScripts(root, scripts, &save);
    if (!staged) {
        save.drop();
        if (!hadScripts)
            fs::remove_all(root / "dvql", e);
        *error = save.error;
        return false;
    }
    // commit has already removed the temporaries that were left, so there is nothing to drop here.
    if (!save.commit()) {
        *error = save.error;
        return false;
    }
    // Only after the renames: pruning earlier would lose the old scripts if the save then failed.
    pruneDeviceScripts(root, scripts);
    return true;
}

// The machine's drive: "C:\" is its folder "c", so what the driver and the file dialog reach
// through the drive stays inside the machine and the rest of the host is not shown.
bool takeDrive(const fs::path& machine)
{
    std::error_code e;
    fs::create_directories(machine / "c", e);
    if (e)
        return false;
    // Changes the mapping of paths for the whole process, so only one machine at a time can be the
    // current one.
    PLT_SetDriveRoot((machine / "c").string());
    return true;
}

// Parses the files into locals first, so a fault in one of them leaves the running platform as it
// was. After that the printers, jobs, scripts, registry, folders, title and drive are replaced in
// turn. error may be null.
bool PLT_LoadMachine(const std::string& folder, std::string* error)
{
    std::string ignored;
    error = error != nullptr ? error : &ignored;
    const fs::path root = fs::absolute(fs::path(folder));
    if (!fs::is_directory(root)) {
        *error = "no machine folder " + folder;
        return false;
    }
    std::vector<PltPrinter> printers;
    std::vector<PltJob> jobs;
    std::vector<IniSection> registry, folders;
    std::string text;
    std::map<std::string, PltDvqlScript> scripts;
    if (!readPrinters(root, &printers, error) || !readJobs(root, &jobs, error) ||
        !readDeviceScripts(root, &scripts, error))
        return false;
    // A missing registry.ini leaves the list empty, and loadRegistry below then empties the
    // registry.
    if (readFile(root / "registry.ini", &text) && !readIni(text, "registry.ini", &registry, error))
        return false;
    if (readFile(root / "folders.ini", &text) && !readIni(text, "folders.ini", &folders, error))
        return false;
    // Everything read: the platform's state is replaced only now.
    PLT_ClearPrinters();
    for (const PltPrinter& p : printers)
        PLT_AddPrinter(p);
    PLT_RestoreJobs(jobs);
    // The old scripts go first; otherwise ports that this machine does not have would keep theirs.
    PLT_ResetDvql();
    for (const auto& [port, script] : scripts)
        PLT_SetDvqlScript(port, script);
    if (!loadRegistry(registry, "registry.ini", error))
        return false;
    for (const IniSection& s : folders) {
        if (s.name != u"folders")
            continue;
        const std::pair<const char16_t*, PltFolder> kinds[] = {
            {u"temp", PltFolder::Temp}, {u"windows", PltFolder::Windows}, {u"system", PltFolder::System}};
        for (const auto& [key, kind] : kinds) {
            // A folder the file does not mention keeps its current setting.
            if (find(s, key) == nullptr)
                continue;
            std::u16string path = restoredFolder(root, textOf(s, key));
            // The temp folder is answered with its trailing backslash.
            if (kind == PltFolder::Temp && !path.empty() && path.back() != u'\\')
                path += u'\\';
            PLT_SetFolder(kind, path);
        }
    }
    // Asked only now, because the folders just restored decide where the MUI file is looked for. A
    // missing file clears the title of the machine loaded before.
    const std::u16string system = folderOf([](LPWSTR b) { return GetSystemDirectoryW(b, MAX_PATH + 1); });
    PLT_SetMuiTitle(system.empty() ? std::u16string()
                                   : readMuiFile(fs::path(PLT_WindowsPathToHost(system.c_str())) / kMuiFile));
    if (!takeDrive(root)) {
        *error = "cannot make the drive of " + folder;
        return false;
    }
    return true;
}

// Answers the name of the first sign of a saved machine, or empty text when there is none. The
// plain folders such as temp and system do not count as one.
std::string PLT_MachineFileIn(const std::string& folder)
{
    std::error_code e;
    for (const char* name : kMachineFiles)
        if (fs::exists(fs::path(folder) / name, e))
            return name;
    if (fs::exists(fs::path(folder) / "dvql", e))
        return "dvql";
    return {};
}

// Makes the folders and sets the platform's state but writes no INI file; that is left to
// PLT_SaveMachine. Printers, jobs and scripts already in the platform are not cleared here.
bool PLT_NewMachine(const std::string& folder, const std::string& helpLibrary, std::string* error)
{
    std::string ignored;
    error = error != nullptr ? error : &ignored;
    const fs::path root = fs::absolute(fs::path(folder));
    std::error_code e;
    for (const char* sub : {"temp", "windows", "system"})
        fs::create_directories(root / sub, e);
    if (e || !takeDrive(root)) {
        *error = "cannot make the folders of " + folder;
        return false;
    }
    // Only the temp folder is set with a trailing backslash, the form in which GetTempPathW
    // answers it.
    PLT_SetFolder(PltFolder::Temp, PLT_HostPathToWindows((root / "temp").string()) + u"\\");
    PLT_SetFolder(PltFolder::Windows, PLT_HostPathToWindows((root / "windows").string()));
    PLT_SetFolder(PltFolder::System, PLT_HostPathToWindows((root / "system").string()));
    PLT_SetMuiTitle(u"Printing Preferences");
    // An empty library name registers no help server. The path is made absolute so that it does
    // not depend on the current directory later on.
    if (!helpLibrary.empty())
        PLT_SetRegistryText(HKEY_CLASSES_ROOT, kHtmlHelpServer, nullptr,
                            PLT_HostPathToWindows(fs::absolute(helpLibrary).string()).c_str());
    return true;
}

// Takes an exclusive flock on the folder itself, so no lock file is left in it. Calls waiting, if
// given, once and only when another holder is in the way, then blocks until the lock is free. The
// lock's fd must be negative or a descriptor it owns, as it is released first.
bool PLT_LockMachine(const std::string& folder, PltMachineLock* lock, const std::function<void()>& waiting,
                     std::string* error)
{
    std::string ignored;
    error = error != nullptr ? error : &ignored;
    PLT_UnlockMachine(lock);
    // O_CLOEXEC keeps a started program from inheriting the descriptor, which would hold the lock
    // on after this process had let it go.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ENOENT ? "no machine folder " + folder : "cannot open " + folder + ": " + std::strerror(errno);
        return false;
    }
    int taken = flock(fd, LOCK_EX | LOCK_NB);
    if (taken != 0 && errno == EWOULDBLOCK) {
        if (waiting)
            waiting();
        // A signal may interrupt the wait with EINTR; that is no failure, so the call is made
        // again.
        do
            taken = flock(fd, LOCK_EX);
        while (taken != 0 && errno == EINTR);
    }
    if (taken != 0) {
        *error = "cannot lock " + folder + ": " + std::strerror(errno);
        // Closed only after the message is built, since close may change errno.
        close(fd);
        return false;
    }
    lock->fd = fd;
    return true;
}

// Closing the descriptor is what gives up the flock. Setting -1 makes a second call do nothing, so
// it cannot close a number that has since been given to another file.
void PLT_UnlockMachine(PltMachineLock* lock)
{
    if (lock->fd >= 0)
        close(lock->fd);
    lock->fd = -1;
}
