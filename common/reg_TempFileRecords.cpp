/*
 * Keeps a registry list of temporary files and the windows they belong to, and clears out entries
 * and files no longer needed. Registering a file builds two key paths from model strings, purges
 * both keys, then adds a record under the second; cleanup runs the same purge on its own. The
 * adding and purging walks share one name enumerator, one prefix test and one reader that accepts
 * a value only at the exact record size, so values with other names or sizes are left alone.
 */
#include "reg_TempFileRecords.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "File.h"
#include "Memory.h"
#include "Path.h"
#include "Registry.h"
#include "Window.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "reg_UserRegistry.h"
#include "util_File.h"

namespace {

constexpr char16_t kRecordPrefix[] = u"DFaxInfo_";
// The terminator is taken off: 20 bytes are 10 units, less one gives 9 characters to compare.
constexpr size_t kPrefixChars = sizeof kRecordPrefix / sizeof(WCHAR) - 1;
// Value names of 260 characters or more are passed over.
constexpr DWORD kValueNameChars = 260;

// The recorded name within its field, whatever the stored bytes end with.
std::u16string_view recordedName(const VorezoZidTempEntry& entry)
{
    size_t n = 0;
    // Stops at 263 characters at the latest, so a stored record without a terminator cannot lead
    // the read past its field.
    while (n < kTempEntryNameChars - 1 && entry.fileName[n] != 0)
        ++n;
    return std::u16string_view(entry.fileName, n);
}

bool readRecord(HKEY key, LPCWSTR name, VorezoZidTempEntry* entry)
{
    DWORD type = 0, size = sizeof *entry;
    // A longer value does not fit and fails the query; a shorter one fails the size test.
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(entry), &size) == 0 &&
           size == sizeof *entry;
}

// The next value name of the walk: 1 got one, 0 the walk ends. Names too long are passed over.
int nextName(HKEY key, DWORD* index, WCHAR name[kValueNameChars])
{
    // The index stays on the name handed out, so the caller decides whether to step on; only
    // over-long names are stepped over here.
    for (;;) {
        DWORD chars = kValueNameChars;
        const LONG status = RegEnumValueW(key, *index, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA_CODE) {
            ++*index;
            continue;
        }
        return status == 0 ? 1 : 0;
    }
}

// A record goes with its file once its window no longer answers with the recorded instance
// and the file was last written a week ago or more.
bool stale(const VorezoZidTempEntry& entry, LPCWSTR file)
{
    // Window handles are reused, so a live handle alone proves little; the instance must match
    // too. A match keeps the file whatever its age.
    if (IsWindow(entry.owner) &&
        GetWindowLongPtrW(entry.owner, GWLP_HINSTANCE) == reinterpret_cast<LONG_PTR>(entry.instance))
        return false;
    return util_IsFileOlderThan(file, kTempFileMaxAge) == 1;
}

std::u16string joined(LPCWSTR base, const char16_t* suffix)
{
    return std::u16string(PLT_WideView(base)) + suffix;
}

}  // namespace

int reg_IsVorezoZidInfoName(LPCWSTR name)
{
    return name != nullptr && PLT_WideView(name).substr(0, kPrefixChars) == kRecordPrefix ? 1 : 0;
}

int reg_FormatModelKeyPath(DdmContext* context, int index, LPCWSTR suffix, LPWSTR out, DWORD chars)
{
    if (out == nullptr || context == nullptr || chars == 0)
        return 0;
    LPWSTR text = nullptr;
    if (ddd_GetModelStringB(context->primary, index, &text) != kDddOk || text == nullptr || text[0] == 0) {
        if (text != nullptr)
            GlobalFree(text);
        return 0;
    }
    std::u16string path(PLT_WideView(text));
    GlobalFree(text);
    if (suffix != nullptr)
        path += PLT_WideView(suffix);
    // The terminator counts: a path of 259 characters needs chars to be at least 260. On failure
    // out is left as it was.
    if (path.size() + 1 > chars)
        return 0;
    std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return 1;
}

int reg_AddVorezoZidTempEntry(LPCWSTR keyPath, LPCWSTR fileName, HWND owner, HINSTANCE instance)
{
    if (keyPath == nullptr || fileName == nullptr)
        return 0;
    const std::u16string_view file = PLT_WideView(fileName);
    if (file.size() >= kTempEntryNameChars)
        return 0;
    HKEY key = nullptr;
    if (RegCreateKeyW(HKEY_CURRENT_USER, keyPath, &key) != 0)
        return 0;
    WCHAR name[kValueNameChars];
    VorezoZidTempEntry entry;
    // The same file, window and instance already on record count as success, so registering twice
    // leaves one value. File names are compared without regard to case.
    for (DWORD index = 0; nextName(key, &index, name); ++index) {
        if (reg_IsVorezoZidInfoName(name) && readRecord(key, name, &entry) && entry.owner == owner &&
            entry.instance == instance && PLT_EqualNoCase(recordedName(entry), file)) {
            RegCloseKey(key);
            return 1;
        }
    }
    // The walk may have left another record in entry, so it is cleared first; the zeros also
    // terminate the name.
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.fileName, file.data(), file.size() * sizeof(WCHAR));
    entry.owner = owner;
    entry.instance = instance;
    int recorded = 0;
    // Takes the lowest free number: with 1 and 3 in use the new record becomes DFaxInfo_2. A
    // failed write sets -1, which ends the loop instead of trying further numbers.
    for (unsigned long n = 1; n != 0 && recorded == 0; ++n) {
        char ascii[32];
        const int length = std::snprintf(ascii, sizeof ascii, "%lu", n);
        std::u16string candidate(kRecordPrefix);
        for (int i = 0; i < length; ++i)
            candidate.push_back(static_cast<char16_t>(ascii[i]));
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(key, candidate.c_str(), nullptr, &type, nullptr, &size) == 0)
            continue;
        recorded = RegSetValueExW(key, candidate.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(&entry),
                                  sizeof entry) == 0
                       ? 1
                       : -1;
    }
    RegCloseKey(key);
    return recorded == 1 ? 1 : 0;
}

void reg_PurgeVorezoZidTempKey(LPCWSTR keyPath)
{
    HKEY key = nullptr;
    if (keyPath == nullptr || RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_ALL_ACCESS, &key) != 0)
        return;
    WCHAR name[kValueNameChars];
    VorezoZidTempEntry entry;
    DWORD index = 0;
    while (nextName(key, &index, name)) {
        if (!reg_IsVorezoZidInfoName(name) || !readRecord(key, name, &entry)) {
            ++index;
            continue;
        }
        const std::u16string file(recordedName(entry));
        bool removeRecord = true;
        HANDLE open = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (open != INVALID_HANDLE_VALUE) {
            // Closed before any delete, because this handle does not share delete access and would
            // make DeleteFileW fail.
            CloseHandle(open);
            removeRecord = stale(entry, file.c_str());
            if (removeRecord)
                (void)DeleteFileW(file.c_str());
        }
        // A record that stays, or that could not be removed, is stepped over; after a removal
        // the walk starts again, since the values after it moved up.
        if (removeRecord && RegDeleteValueW(key, name) == 0)
            index = 0;
        else
            ++index;
    }
    RegCloseKey(key);
}

void reg_CleanupVorezoZidTempFiles(DdmContext* context, LPCWSTR baseA, LPCWSTR baseB)
{
    // Without a context no model string can stand in for a missing base.
    if (context == nullptr && (baseA == nullptr || baseB == nullptr))
        return;
    WCHAR path[kRegUserPathChars];
    if (baseA != nullptr)
        reg_PurgeVorezoZidTempKey(joined(baseA, u"VorezoZid\\TempFile").c_str());
    else if (reg_FormatModelKeyPath(context, 0, u"VorezoZid\\TempFile", path, kRegUserPathChars))
        reg_PurgeVorezoZidTempKey(path);
    if (baseB != nullptr)
        reg_PurgeVorezoZidTempKey(joined(baseB, u"TempFile").c_str());
    else if (reg_FormatModelKeyPath(context, 1, u"TempFile", path, kRegUserPathChars))
        reg_PurgeVorezoZidTempKey(path);
}

void reg_RegisterVorezoZidTempFile(DdmContext* context, HWND window, LPCWSTR fileName)
{
    WCHAR keyA[kRegUserPathChars], keyB[kRegUserPathChars];
    // Both paths must be built before anything is purged or recorded; one missing model string
    // ends the call with no change.
    if (!reg_FormatModelKeyPath(context, 0, u"VorezoZid\\TempFile", keyA, kRegUserPathChars) ||
        !reg_FormatModelKeyPath(context, 1, u"TempFile", keyB, kRegUserPathChars))
        return;
    reg_PurgeVorezoZidTempKey(keyA);
    reg_PurgeVorezoZidTempKey(keyB);
    HWND top = window;
    // Climbs to the outermost window, whose handle and instance are what a later purge checks; a
    // child control could be gone while the sheet is still open.
    for (HWND parent = GetParent(top); parent != nullptr; parent = GetParent(top))
        top = parent;
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
    (void)reg_AddVorezoZidTempEntry(keyB, fileName, top, instance);
}
