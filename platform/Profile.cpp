#include "Profile.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CodePage.h"
#include "LastError.h"
#include "Path.h"

namespace {

struct Entry {
    std::u16string key;
    std::u16string value;
    bool hasValue;
};

struct Section {
    std::u16string name;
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


std::u16string decode(const std::vector<char>& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        std::u16string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(b[i] | (b[i + 1] << 8));
        return text;
    }
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return PLT_Utf8ToWide(std::string_view(bytes.data() + 3, bytes.size() - 3));
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF)
        return std::u16string();
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string text(n > 0 ? static_cast<size_t>(n) : 0, u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

bool load(LPCWSTR file, std::vector<Section>& sections)
{
    const std::string host = PLT_WindowsPathToHost(file);
    if (host.empty())
        return false;
    std::ifstream in(host, std::ios::binary);
    if (!in)
        return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::u16string text = decode(bytes);
    Section* current = nullptr;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const std::u16string line = trim(std::u16string_view(text).substr(at, end - at));
        at = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        if (line.empty() || line[0] == u';')
            continue;
        if (line[0] == u'[') {
            const size_t close = line.find(u']');
            sections.push_back(Section{trim(std::u16string_view(line).substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1)), {}});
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
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    DWORD used = 0;
    for (const std::u16string& item : items) {
        // Room for the text, its terminator and the list's last terminator.
        if (used + item.size() + 2 > size) {
            const DWORD room = size - 2 - used;
            item.copy(out + used, room);
            out[size - 2] = 0;
            out[size - 1] = 0;
            return size - 2;
        }
        item.copy(out + used, item.size());
        used += static_cast<DWORD>(item.size());
        out[used++] = 0;
    }
    out[used] = 0;
    if (used == 0)
        out[1] = 0;
    return used;
}

DWORD copyValue(std::u16string_view value, LPWSTR out, DWORD size)
{
    if (out == nullptr || size == 0)
        return 0;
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
                if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
                    value = value.substr(1, value.size() - 2);
                return copyValue(value, out, size);
            }
    std::u16string_view value = PLT_WideView(fallback);
    while (!value.empty() && value.back() == u' ')
        value.remove_suffix(1);
    if (!loaded)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return copyValue(value, out, size);
}

}
