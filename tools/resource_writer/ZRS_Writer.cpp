#include "ZRS_Writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "Path.h"
#include "DialogTemplate.h"
#include "ResourceFormat.h"
#include "ZRS_Dialog.h"

namespace {

void skipBlanks(std::string_view line, size_t& at)
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
}

bool readWord(std::string_view line, size_t& at, std::string& word)
{
    skipBlanks(line, at);
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t')
        ++at;
    word.assign(line.substr(start, at - start));
    return !word.empty();
}

bool readNumber(std::string_view line, size_t& at, uint16_t& value)
{
    std::string word;
    if (!readWord(line, at, word))
        return false;
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    unsigned long number = 0;
    for (size_t i = hex ? 2 : 0; i < word.size(); ++i) {
        const char c = word[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : -1;
        if (hex && digit < 0)
            digit = c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return false;
        number = number * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        if (number > 0xFFFF)
            return false;
    }
    value = static_cast<uint16_t>(number);
    return true;
}

// The quoted text, escapes resolved, as UTF-8.
bool readQuoted(std::string_view line, size_t& at, std::string& text)
{
    skipBlanks(line, at);
    if (at >= line.size() || line[at] != '"')
        return false;
    ++at;
    text.clear();
    while (at < line.size() && line[at] != '"') {
        char c = line[at++];
        if (c != '\\') {
            text += c;
            continue;
        }
        if (at >= line.size())
            return false;
        c = line[at++];
        switch (c) {
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case '0': text += '\0'; break;
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case 'u': {
            if (at + 4 > line.size())
                return false;
            char16_t unit = 0;
            for (int k = 0; k < 4; ++k) {
                const char h = line[at++];
                const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                if (digit < 0)
                    return false;
                unit = static_cast<char16_t>(unit * 16 + digit);
            }
            text += PLT_WideToUtf8(std::u16string_view(&unit, 1));
            break;
        }
        default:
            return false;
        }
    }
    if (at >= line.size())
        return false;
    ++at;
    skipBlanks(line, at);
    return at == line.size();
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        out[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

void put16(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

}

bool ZRS_ParseSource(std::string_view source, const std::string& folder, std::vector<ZrsItem>& items,
                     std::string& error)
{
    return ZRS_ParseSource(source, folder, {}, items, error);
}

bool ZRS_ParseSource(std::string_view source, const std::string& folder, const std::vector<std::string>& includes,
                     std::vector<ZrsItem>& items, std::string& error)
{
    // The file beside the source, else in the first include folder that has it.
    const auto readFile = [&](const std::string& name, std::vector<uint8_t>& bytes, std::string& path) {
        std::vector<std::string> tries{name.starts_with('/') || folder.empty() ? name : folder + "/" + name};
        for (const std::string& dir : includes)
            if (!name.starts_with('/'))
                tries.push_back(dir + "/" + name);
        for (const std::string& at : tries) {
            std::ifstream file(at, std::ios::binary);
            if (file) {
                bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
                path = at;
                return true;
            }
        }
        path = tries.front();
        return false;
    };
    struct PendingDialog {
        size_t line;
        std::string path;
        std::string source;
    };
    std::vector<PendingDialog> dialogs;
    std::map<std::pair<uint16_t, uint16_t>, size_t> seen;  // (type, id) -> line
    const size_t firstItem = items.size();
    std::vector<size_t> itemLines;
    size_t lineNumber = 0;
    while (!source.empty()) {
        ++lineNumber;
        const size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        size_t at = 0;
        skipBlanks(line, at);
        if (at == line.size() || line[at] == '#')
            continue;
        std::string keyword, text;
        ZrsItem item{kZrsTypeString, 0, {}};
        readWord(line, at, keyword);
        bool ok = false;
        if (keyword == "string") {
            ok = readNumber(line, at, item.id) && readQuoted(line, at, text);
            if (ok) {
                const std::u16string wide = PLT_Utf8ToWide(text);
                for (char16_t unit : wide) {
                    item.data.push_back(static_cast<uint8_t>(unit));
                    item.data.push_back(static_cast<uint8_t>(unit >> 8));
                }
            }
        } else if (keyword == "data" || keyword == "bitmap" || keyword == "icon") {
            if (keyword == "data")
                ok = readNumber(line, at, item.type);
            else
                ok = true, item.type = keyword == "bitmap" ? kResourceTypeBitmap : kResourceTypeIcon;
            ok = ok && readNumber(line, at, item.id) && readQuoted(line, at, text);
            std::string path;
            if (ok && !readFile(text, item.data, path)) {
                error = "line " + std::to_string(lineNumber) + ": cannot read " + path;
                return false;
            }
            std::string bad;
            if (ok && keyword == "bitmap")
                bad = ZRS_DibOfBmp(item.data);
            else if (ok && keyword == "icon")
                bad = ZRS_DibOfIco(item.data);
            if (!bad.empty()) {
                error = "line " + std::to_string(lineNumber) + ": " + path + ": " + bad;
                return false;
            }
        } else if (keyword == "dialog") {
            std::vector<uint8_t> bytes;
            std::string path;
            if (readQuoted(line, at, text)) {
                if (!readFile(text, bytes, path)) {
                    error = "line " + std::to_string(lineNumber) + ": cannot read " + path;
                    return false;
                }
                dialogs.push_back({lineNumber, path, std::string(bytes.begin(), bytes.end())});
                continue;
            }
        }
        if (!ok) {
            error = "line " + std::to_string(lineNumber) +
                    ": expected string ID \"text\", data TYPE ID \"file\", bitmap ID \"file\", icon ID \"file\" or "
                    "dialog \"file\"";
            return false;
        }
        items.push_back(std::move(item));
        itemLines.push_back(lineNumber);
    }
    // Dialogs last: their texts name strings given anywhere in the source.
    std::map<uint16_t, std::u16string> strings;
    for (size_t i = firstItem; i < items.size(); ++i)
        if (items[i].type == kZrsTypeString) {
            std::u16string& text = strings[items[i].id];
            for (size_t k = 0; k + 1 < items[i].data.size(); k += 2)
                text.push_back(static_cast<char16_t>(items[i].data[k] | items[i].data[k + 1] << 8));
        }
    for (const PendingDialog& d : dialogs) {
        ZrsItem item{kResourceTypeDialog, 0, {}};
        if (!ZRS_CompileDialog(d.source, d.path, strings, item, error))
            return false;
        items.push_back(std::move(item));
        itemLines.push_back(d.line);
    }
    for (size_t i = firstItem; i < items.size(); ++i) {
        const size_t line = itemLines[i - firstItem];
        const auto [where, fresh] = seen.emplace(std::make_pair(items[i].type, items[i].id), line);
        if (!fresh) {
            error = "line " + std::to_string(line) + ": type " + std::to_string(items[i].type) + " id " +
                    std::to_string(items[i].id) + " given twice (first on line " + std::to_string(where->second) + ")";
            return false;
        }
    }
    return true;
}

std::string ZRS_DibOfBmp(std::vector<uint8_t>& bytes)
{
    // File header: "BM", size, two reserved words, the offset of the rows.
    if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M')
        return "not a BMP file";
    const uint32_t offset = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | static_cast<uint32_t>(bytes[13]) << 24;
    const uint32_t headerSize = bytes[14] | bytes[15] << 8 | bytes[16] << 16 | static_cast<uint32_t>(bytes[17]) << 24;
    if (headerSize < 40 || offset < 14 + headerSize || offset > bytes.size())
        return "BMP header out of bounds";
    bytes.erase(bytes.begin(), bytes.begin() + 14);
    return std::string();
}

std::string ZRS_DibOfIco(std::vector<uint8_t>& bytes)
{
    // Directory: reserved 0, type 1, count; then 16-byte entries: width, height, colours,
    // reserved, planes, bits, bytes of the picture, its offset.
    if (bytes.size() < 6 + 16 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[3] != 0 ||
        (bytes[4] | bytes[5] << 8) == 0)
        return "not an icon file";
    const auto at32 = [&](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    const uint32_t length = at32(6 + 8), offset = at32(6 + 12);
    if (offset > bytes.size() || length > bytes.size() - offset || length < 40 || at32(offset) != 40)
        return "icon picture out of bounds or not a DIB";
    bytes = std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + length);
    return std::string();
}

bool ZRS_Build(std::vector<ZrsItem> items, std::vector<uint8_t>& container, std::string& error)
{
    std::stable_sort(items.begin(), items.end(), [](const ZrsItem& a, const ZrsItem& b) {
        return a.type != b.type ? a.type < b.type : a.id < b.id;
    });
    for (size_t i = 1; i < items.size(); ++i) {
        if (items[i].type == items[i - 1].type && items[i].id == items[i - 1].id) {
            error = "type " + std::to_string(items[i].type) + " id " + std::to_string(items[i].id) + " given twice";
            return false;
        }
    }
    uint64_t size = sizeof(ZrsHeader) + uint64_t{items.size()} * sizeof(ZrsEntry);
    std::vector<uint64_t> offsets;
    for (const ZrsItem& item : items) {
        offsets.push_back(size);
        size = (size + item.data.size() + 3) / 4 * 4;
    }
    if (size > 0xFFFFFFFFu) {
        error = "container larger than 4 GiB";
        return false;
    }
    container.assign(size, 0);
    std::memcpy(container.data(), kZrsMagic, 4);
    put32(container, 4, kZrsVersion);
    put32(container, 8, static_cast<uint32_t>(items.size()));
    put32(container, 12, static_cast<uint32_t>(size));
    for (size_t i = 0; i < items.size(); ++i) {
        const size_t entry = sizeof(ZrsHeader) + i * sizeof(ZrsEntry);
        put16(container, entry, items[i].type);
        put16(container, entry + 2, items[i].id);
        put32(container, entry + 8, static_cast<uint32_t>(offsets[i]));
        put32(container, entry + 12, static_cast<uint32_t>(items[i].data.size()));
        std::copy(items[i].data.begin(), items[i].data.end(), container.begin() + static_cast<long>(offsets[i]));
    }
    return true;
}

std::string ZRS_CSource(const std::vector<uint8_t>& container)
{
    // The bytes stay private to the library, which exports only its entry points; a note of the
    // library's image tells the loader where they are (a self-relative offset, so no relocation)
    // and how many there are.
    std::string out = "// Written by the resource writer; do not edit.\n"
                      "extern \"C\" {\n"
                      "__attribute__((visibility(\"hidden\"))) extern const unsigned char " ZRS_TABLE_SYMBOL "[];\n"
                      "__attribute__((used, aligned(16))) const unsigned char " ZRS_TABLE_SYMBOL "[] = {";
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < container.size(); ++i) {
        out += i % 16 == 0 ? "\n    " : " ";
        out += "0x";
        out += digits[container[i] >> 4];
        out += digits[container[i] & 15];
        out += ',';
    }
    out += "\n};\n}\n";
    out += "__asm__(\".pushsection .note.zeph.resources,\\\"a\\\",@note\\n\"\n"
           "        \".balign 4\\n\"\n"
           "        \".long 5, 8, " + std::to_string(kZrsNoteType) + "\\n\"\n"
           "        \".asciz \\\"" ZRS_NOTE_NAME "\\\"\\n\"\n"
           "        \".balign 4\\n\"\n"
           "        \"1: .long " ZRS_TABLE_SYMBOL " - 1b\\n\"\n"
           "        \".long " + std::to_string(container.size()) + "\\n\"\n"
           "        \".popsection\\n\");\n";
    return out;
}
