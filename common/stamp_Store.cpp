/*
 * Keeps named stamps as fixed-size binary records, one registry value per stamp, under a key of
 * the current user. stamp_OpenUserKey fills that key on first use, from the machine's key if there
 * is one and otherwise from the built-in rows, so even a read can create it. The other functions
 * open the key through it, walk the values with nextValue and close the key again. A stamp is
 * found by the name inside its record, not by the name of the registry value. Built-in stamps are
 * rows of resource string ids that become records when loaded.
 */
#include "stamp_Store.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "reg_UserRegistry.h"
#include "util_String.h"
#include "util_Module.h"

namespace {

// Stands in for a resource string that cannot be loaded, so a name or text is not left empty.
constexpr char16_t kUndefined[] = u"Undefined";
constexpr char16_t kOthersKey[] = u"Others";
constexpr char16_t kVersionName[] = u"Stamp Version";
constexpr char16_t kVersion[] = u"0.01";
// Value names are read up to 66 characters; longer ones are no stamp.
constexpr DWORD kValueNameChars = 67;

// Height, escapement, orientation and face are string ids, not sizes; stamp_FontFromDescription
// loads the strings and reads the numbers from them.
constexpr StampFontDescription font(UINT height, UINT escapement, UINT orientation, LONG weight, UINT face)
{
    return {height, escapement, orientation, 1790, face, 0, weight, 0, 0, 0, 0, 0, 2, 0};
}

// Fills in the values that the built-in stamps have in common, so the table lists just what
// differs.
constexpr BuiltinStampRow row(UINT name, UINT text, DWORD flag204, WORD value208, WORD value210, StampFontDescription f)
{
    return {name, text, 13311, 1, flag204, value208, value210, 0, 1000, f};
}

// Row 0 is used when no built-in stamp matches. Loops over the built-in stamps start at 1, so it
// is neither listed nor written to the registry.
constexpr BuiltinStampRow kRows[kStampBuiltinCount + 1] = {
    row(1791, 1792, 1, 0, 514, font(5149, 5158, 5159, 700, 1793)),  // the fallback record
    row(1794, 1795, 1, 2, 514, font(5150, 5160, 5161, 0, 1796)),
    row(1797, 1798, 0, 1, 769, font(5151, 5162, 5163, 700, 1799)),
    row(1800, 1801, 0, 1, 769, font(5152, 5164, 5165, 700, 1802)),
    row(1803, 1804, 0, 1, 769, font(5153, 5166, 5167, 700, 1805)),
    row(1806, 1807, 1, 0, 514, font(5154, 5168, 5169, 0, 1808)),
    row(1809, 1810, 1, 0, 514, font(5155, 5170, 5171, 0, 1811)),
};
constexpr StampFontDescription kDefaultFont = font(5156, 5172, 5173, 400, 1812);

// The string (at most chars - 1 characters), or "Undefined" when it is missing or empty.
void loadText(UINT id, WCHAR* out, DWORD chars)
{
    if (LoadStringW(util_GetResourceModule(), id, out, static_cast<int>(chars)) > 0)
        return;
    // Copies 10 characters with the terminator, so a caller's buffer must have at least that room
    // even if it asks for fewer.
    std::memcpy(out, kUndefined, sizeof kUndefined);
}

// As _wtoi of the string read into 12 characters: white space, a sign, digits; 0 when missing.
LONG loadNumber(UINT id)
{
    WCHAR text[12] = {};
    if (LoadStringW(util_GetResourceModule(), id, text, 12) <= 0)
        return 0;
    size_t i = 0;
    while (text[i] == u' ' || text[i] == u'\t')
        ++i;
    const bool negative = text[i] == u'-';
    if (text[i] == u'-' || text[i] == u'+')
        ++i;
    LONGLONG value = 0;
    // Stops once the value passes 0x7FFFFFFF, so the 64-bit number cannot overflow. Of 99999999999
    // ten digits are read before the loop ends, and the result is held at 0x7FFFFFFF.
    for (; text[i] >= u'0' && text[i] <= u'9' && value <= 0x7FFFFFFF; ++i)
        value = value * 10 + (text[i] - u'0');
    // A negative number is held at 0x80000000 before the sign is applied, which gives the smallest
    // LONG.
    if (value > 0x7FFFFFFF)
        value = negative ? 0x80000000LL : 0x7FFFFFFF;
    return static_cast<LONG>(negative ? -value : value);
}

// A name within its field, whether or not it ends there.
std::u16string_view fieldText(const WCHAR* field, size_t chars)
{
    // The length is checked before the character is read: a record from the registry may fill its
    // field without a terminator.
    size_t n = 0;
    while (n < chars && field[n] != 0)
        ++n;
    return std::u16string_view(field, n);
}

// The view points into the record and is valid just as long as the record is kept unchanged.
std::u16string_view nameOf(const StampRecord& record)
{
    return fieldText(record.name, kStampNameChars);
}

// Loads the names anew on each call and compares them exactly, including case.
const BuiltinStampRow* builtinNamed(std::u16string_view name)
{
    for (DWORD i = 1; i <= kStampBuiltinCount; ++i) {
        WCHAR builtin[kStampNameChars];
        loadText(kRows[i].nameId, builtin, kStampNameChars);
        if (PLT_WideView(builtin) == name)
            return &kRows[i];
    }
    return nullptr;
}

// The values of the key one by one: 1 with the next, 0 at the end, -1 for an error. With a
// record, values that are not 832 bytes of REG_BINARY are passed over; without one, every value
// comes with its type. Values whose names are too long are passed over.
int nextValue(HKEY key, DWORD* index, WCHAR name[kValueNameChars], DWORD* type, StampRecord* record)
{
    for (;;) {
        // Both sizes are set again on each turn because RegEnumValueW overwrites them with the
        // lengths it found.
        DWORD chars = kValueNameChars;
        DWORD size = record != nullptr ? kStampRecordSize : 0;
        const LONG status = RegEnumValueW(key, (*index)++, name, &chars, nullptr, type,
                                          reinterpret_cast<BYTE*>(record), record != nullptr ? &size : nullptr);
        if (status == ERROR_NO_MORE_ITEMS_CODE)
            return 0;
        // Reported when the name or the data is larger than its buffer. The index has already
        // moved on, so the walk continues with the next value instead of ending.
        if (status == ERROR_MORE_DATA_CODE)
            continue;
        if (status != 0)
            return -1;
        if (record == nullptr)
            return 1;
        if (*type == REG_BINARY && size == kStampRecordSize) {
            // Stamps saved by earlier versions kept the height as a character height, negative;
            // the editor's size list and the preview take points.
            LONG& height = record->font.lfHeight;
            // The smallest LONG has no positive counterpart, so it becomes the largest; -12 simply
            // becomes 12. The change is made in the loaded record, not in the registry.
            if (height < 0)
                height = height == std::numeric_limits<LONG>::min() ? std::numeric_limits<LONG>::max() : -height;
            return 1;
        }
    }
}

// The first stored record with the name (exact, or without regard to case); kStampOk found,
// kStampMissing none, kStampEnumFailed. valueName gets the value's name when asked.
int findStored(HKEY key, std::u16string_view name, bool anyCase, StampRecord* record, WCHAR* valueName)
{
    // Each candidate is loaded into *record, so after a miss it may hold some other stamp. Callers
    // therefore pass a local record and copy it on success.
    WCHAR value[kValueNameChars];
    DWORD index = 0, type = 0;
    for (;;) {
        const int got = nextValue(key, &index, value, &type, record);
        if (got <= 0)
            return got == 0 ? kStampMissing : kStampEnumFailed;
        const std::u16string_view stored = nameOf(*record);
        if (anyCase ? PLT_EqualNoCase(stored, name) : stored == name) {
            // The value's name can differ from the stamp's name, and deleting needs the former.
            // The buffer must hold kValueNameChars characters.
            if (valueName != nullptr)
                std::memcpy(valueName, value, sizeof value);
            return kStampOk;
        }
    }
}

// The number of REG_BINARY values; kStampOk or kStampEnumFailed.
int countValues(HKEY key, DWORD* count)
{
    WCHAR value[kValueNameChars];
    DWORD index = 0, type = 0;
    *count = 0;
    for (;;) {
        const int got = nextValue(key, &index, value, &type, nullptr);
        if (got <= 0)
            return got == 0 ? kStampOk : kStampEnumFailed;
        // Counts by type alone, without looking at the size or the name in the record.
        if (type == REG_BINARY)
            ++*count;
    }
}

// A name that fills the whole field has no terminator and is refused, because it is later passed
// on as a terminated string.
bool validName(LPCWSTR name)
{
    return name != nullptr && fieldText(name, kStampNameChars).size() < kStampNameChars;
}

// Opens the user's key for an operation on a named stamp: kStampOk, kStampMissing (no name),
// kStampBuiltinName or kStampNoKey.
int openForName(HANDLE printer, LPCWSTR name, DdmContext* context, HKEY* key)
{
    if (name == nullptr)
        return kStampMissing;
    // Checked before the key is opened, so asking for a built-in name does not create the user's
    // key.
    if (stamp_IsBuiltinName(name))
        return kStampBuiltinName;
    // The different failures of opening become kStampNoKey; *key needs closing by the caller only
    // after kStampOk.
    return stamp_OpenUserKey(key, printer, context) == kStampOk ? kStampOk : kStampNoKey;
}

}  // namespace

// Index 0 is accepted and gives the fallback row. The row is static, so the caller must not free
// it.
const BuiltinStampRow* stamp_BuiltinRow(DWORD index)
{
    return index <= kStampBuiltinCount ? &kRows[index] : nullptr;
}

// The font is cleared first, so the face name has no leftover characters behind its terminator.
int stamp_FontFromDescription(LOGFONTW* font, const StampFontDescription* description)
{
    if (font == nullptr || description == nullptr)
        return 0;
    *font = LOGFONTW{};
    font->lfHeight = loadNumber(description->heightId);
    font->lfWidth = description->width;
    font->lfEscapement = loadNumber(description->escapementId);
    font->lfOrientation = loadNumber(description->orientationId);
    font->lfWeight = description->weight;
    font->lfItalic = description->italic;
    font->lfUnderline = description->underline;
    font->lfStrikeOut = description->strikeOut;
    font->lfCharSet = static_cast<BYTE>(loadNumber(description->charSetId));
    font->lfOutPrecision = description->outPrecision;
    font->lfClipPrecision = description->clipPrecision;
    font->lfQuality = description->quality;
    font->lfPitchAndFamily = description->pitchAndFamily;
    loadText(description->faceId, font->lfFaceName, LF_FACESIZE);
    return 1;
}

int stamp_LoadBuiltin(StampRecord* record, const BuiltinStampRow* row)
{
    if (record == nullptr || row == nullptr)
        return 0;
    // The record is saved as raw bytes, so bytes not set below must be zero. The path also stays
    // empty this way.
    std::memset(record, 0, sizeof *record);
    loadText(row->nameId, record->name, kStampNameChars);
    loadText(row->textId, record->text, kStampTextChars);
    record->value196 = row->value196;
    record->value200 = row->value200;
    record->flag204 = row->flag204;
    record->value208 = row->value208;
    record->value210 = row->value210;
    record->flag212 = row->flag212;
    record->value308 = row->value308;
    return stamp_FontFromDescription(&record->font, &row->font);
}

int stamp_GetDefaultFont(LOGFONTW* font)
{
    return stamp_FontFromDescription(font, &kDefaultFont);
}

int stamp_IsBuiltinName(LPCWSTR name)
{
    return name != nullptr && builtinNamed(PLT_WideView(name)) != nullptr ? 1 : 0;
}

// Writes the names one after another, each with a terminator, and one more to close the list: "A"
// and "BC" take 2 + 3 + 1 characters, or 12 bytes. *byteSize is the room on entry and the size
// needed on return.
int stamp_ListBuiltinNames(LPWSTR buffer, DWORD* count, DWORD* byteSize)
{
    if (byteSize == nullptr)
        return kStampMissing;
    std::u16string names;
    for (DWORD i = 1; i <= kStampBuiltinCount; ++i) {
        WCHAR name[kStampNameChars];
        loadText(kRows[i].nameId, name, kStampNameChars);
        names += PLT_WideView(name);
        names.push_back(0);
    }
    names.push_back(0);
    const DWORD needed = static_cast<DWORD>(names.size() * sizeof(WCHAR));
    const DWORD given = *byteSize;
    *byteSize = needed;
    // With neither buffer nor count, this is a question for the size and succeeds whatever size
    // was passed in.
    if (buffer == nullptr && count == nullptr)
        return kStampOk;
    if (given < needed)
        return kStampBufferTooSmall;
    if (buffer != nullptr)
        std::memcpy(buffer, names.data(), needed);
    if (count != nullptr)
        *count = kStampBuiltinCount;
    return kStampOk;
}

// On success the path is a GlobalAlloc block that the caller frees; on failure it is null.
int stamp_GetMachineKeyPath(int which, DdmContext* context, LPWSTR* path)
{
    if (path == nullptr)
        return kStampMissing;
    *path = nullptr;
    if ((which != 0 && which != 1) || context == nullptr)
        return kStampMissing;
    LPWSTR base = nullptr;
    if (ddd_GetModelStringB(context->primary, 0, &base) != kDddOk || base == nullptr || base[0] == 0) {
        // The model string can be present but empty, so it has to be freed on this path too.
        if (base != nullptr)
            GlobalFree(base);
        return kStampMissing;
    }
    std::u16string whole(PLT_WideView(base));
    GlobalFree(base);
    // Nothing is put between the two parts, so the base must bring its own separator.
    whole += which == 0 ? u"Stamps" : u"Stamps\\Others";
    *path = util_GlobalWcsnDup(whole.c_str(), whole.size());
    return *path != nullptr ? kStampOk : kStampMissing;
}

// Builds the key in order: the key itself, its subkey with the version, then one value per
// built-in stamp. The caller gets the open key only if each step succeeded.
int stamp_CreateUserStamps(HKEY* key, HANDLE printer, DdmContext* context)
{
    if (key == nullptr)
        return kStampMissing;
    *key = nullptr;
    WCHAR path[kRegUserPathChars];
    if (reg_GetStampsKeyPath(printer, context, path, kRegUserPathChars, 0) != 1)
        return kStampMissing;
    HKEY stamps = nullptr, others = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &stamps,
                        nullptr) != 0)
        return kStampMissing;
    int result = kStampOk;
    if (RegCreateKeyW(stamps, kOthersKey, &others) != 0) {
        result = kStampMissing;
    } else {
        if (RegSetValueExW(others, kVersionName, 0, REG_SZ, reinterpret_cast<const BYTE*>(kVersion), sizeof kVersion) != 0)
            result = kStampWriteFailed;
        RegCloseKey(others);
    }
    // Ends at the first failed write. The stamp's own name serves as the name of its value.
    for (DWORD i = 1; i <= kStampBuiltinCount && result == kStampOk; ++i) {
        StampRecord record;
        (void)stamp_LoadBuiltin(&record, &kRows[i]);
        if (RegSetValueExW(stamps, record.name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&record),
                           kStampRecordSize) != 0)
            result = kStampWriteFailed;
    }
    if (result != kStampOk) {
        // The unfinished key is closed and removed as a tree, because stamp_OpenUserKey takes an
        // existing key for the user's complete set and would not fill it again.
        RegCloseKey(stamps);
        (void)reg_DeleteKeyTree(HKEY_CURRENT_USER, path);
        return result;
    }
    *key = stamps;
    return kStampOk;
}

// Tries three sources in order: the user's key, a copy of the machine's key, then the built-in
// stamps. Once the user's key exists it is used alone, so later changes to the machine's key are
// not picked up. *key is null when the function fails.
int stamp_OpenUserKey(HKEY* key, HANDLE printer, DdmContext* context)
{
    if (key == nullptr)
        return kStampMissing;
    *key = nullptr;
    WCHAR path[kRegUserPathChars];
    LPWSTR machinePath = nullptr;
    if (reg_GetStampsKeyPath(printer, context, path, kRegUserPathChars, 0) != 1 ||
        stamp_GetMachineKeyPath(0, context, &machinePath) != kStampOk)
        return kStampMissing;
    int result = kStampOk;
    HKEY machine = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, key) == 0) {
        result = kStampOk;
    } else if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, machinePath, 0, KEY_READ, &machine) == 0) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key,
                            nullptr) != 0) {
            *key = nullptr;
            result = kStampNoKey;
        } else if (reg_CopyKeyTree(*key, machine) != 1) {
            // A half copy would be taken for the user's stamps from then on.
            RegCloseKey(*key);
            *key = nullptr;
            (void)reg_DeleteKeyTree(HKEY_CURRENT_USER, path);
            result = kStampNoKey;
        }
        // Closes the machine's key after a good copy as well as after a failed one.
        RegCloseKey(machine);
    } else if (stamp_CreateUserStamps(key, printer, context) != kStampOk) {
        result = kStampNoKey;
    }
    GlobalFree(machinePath);
    return result;
}

int stamp_Count(HANDLE printer, DWORD* count, DdmContext* context)
{
    if (count == nullptr)
        return kStampMissing;
    HKEY key = nullptr;
    // Counting can create and fill the user's key, so on first use the count already includes the
    // copied or built-in stamps.
    const int opened = stamp_OpenUserKey(&key, printer, context);
    if (opened != kStampOk)
        return opened;
    const int result = countValues(key, count);
    RegCloseKey(key);
    return result;
}

int stamp_GetStamp(HANDLE printer, LPCWSTR name, StampRecord* record, int builtin, DdmContext* context)
{
    if (record == nullptr)
        return kStampMissing;
    // A null name asks for the fallback record and does not touch the registry.
    if (name == nullptr)
        return stamp_LoadBuiltin(record, &kRows[0]) ? kStampOk : kStampMissing;
    const std::u16string_view wanted = PLT_WideView(name);
    if (builtin != 0) {
        const BuiltinStampRow* row = builtinNamed(wanted);
        // An unknown name also yields the fallback row here, so the caller cannot tell from the
        // result whether the name was a built-in one.
        return stamp_LoadBuiltin(record, row != nullptr ? row : &kRows[0]) ? kStampOk : kStampMissing;
    }
    HKEY key = nullptr;
    // Without the user's key a built-in stamp of that name can still be served; another name gives
    // kStampNoKey.
    if (stamp_OpenUserKey(&key, printer, context) != kStampOk) {
        const BuiltinStampRow* row = builtinNamed(wanted);
        return row != nullptr && stamp_LoadBuiltin(record, row) ? kStampOk : kStampNoKey;
    }
    // Searching overwrites the record it is given, so a local one is used and the caller's stays
    // untouched when nothing matches.
    StampRecord stored;
    const int found = findStored(key, wanted, false, &stored, nullptr);
    RegCloseKey(key);
    if (found == kStampOk)
        std::memcpy(record, &stored, sizeof stored);
    return found;
}

int stamp_ListNames(HANDLE printer, LPWSTR buffer, DWORD* count, DWORD* byteSize, DdmContext* context)
{
    if (byteSize == nullptr)
        return kStampMissing;
    HKEY key = nullptr;
    // The built-in names replace the list when the key cannot be opened.
    if (stamp_OpenUserKey(&key, printer, context) != kStampOk)
        return stamp_ListBuiltinNames(buffer, count, byteSize);
    // Without a buffer the room counts as 0, so nothing is written while the needed size is still
    // added up.
    const DWORD given = buffer != nullptr ? *byteSize : 0;
    DWORD used = 0, taken = 0, index = 0, type = 0;
    bool fits = true;
    WCHAR value[kValueNameChars];
    StampRecord record;
    int walked = kStampOk;
    while (taken < kStampMaxStored) {
        const int got = nextValue(key, &index, value, &type, &record);
        if (got <= 0) {
            walked = got == 0 ? kStampOk : kStampEnumFailed;
            break;
        }
        const std::u16string_view name = nameOf(record);
        const DWORD bytes = static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR));
        // Names go in while the whole list so far fits: no gap is left for one that did not.
        fits = fits && used + bytes <= given;
        if (fits) {
            std::memcpy(reinterpret_cast<BYTE*>(buffer) + used, name.data(), name.size() * sizeof(WCHAR));
            // Byte counts are turned into a character index: with 6 bytes used and 4 added, the
            // terminator goes to index 4.
            buffer[(used + bytes) / sizeof(WCHAR) - 1] = 0;
        }
        used += bytes;
        ++taken;
    }
    RegCloseKey(key);
    // The closing null needs room as well. For "AB" and "C" the list takes 6 + 4 + 2 = 12 bytes;
    // with 8 given, just "AB" is written and *byteSize becomes 12.
    fits = fits && used + sizeof(WCHAR) <= given;
    if (fits)
        buffer[used / sizeof(WCHAR)] = 0;
    used += sizeof(WCHAR);
    if (count != nullptr)
        *count = taken;
    *byteSize = used;
    // A list that does not fit is reported before a failed walk. A call without a buffer therefore
    // ends with kStampBufferTooSmall, though count and size are set.
    return fits ? walked : kStampBufferTooSmall;
}

// Answers kStampBuiltinName for a built-in name even if the user's key holds a stamp of that name.
int stamp_Exists(HANDLE printer, LPCWSTR name, DdmContext* context)
{
    HKEY key = nullptr;
    const int opened = openForName(printer, name, context, &key);
    if (opened != kStampOk)
        return opened;
    StampRecord stored;
    const int found = findStored(key, PLT_WideView(name), false, &stored, nullptr);
    RegCloseKey(key);
    return found;
}

int stamp_Delete(HANDLE printer, LPCWSTR name, DdmContext* context)
{
    HKEY key = nullptr;
    const int opened = openForName(printer, name, context, &key);
    if (opened != kStampOk)
        return opened;
    StampRecord stored;
    WCHAR value[kValueNameChars];
    int result = findStored(key, PLT_WideView(name), false, &stored, value);
    // Deletes by the name of the value that held the record. A failed walk is reported as a failed
    // delete, while a stamp that was not found stays kStampMissing.
    if (result == kStampOk && RegDeleteValueW(key, value) != 0)
        result = kStampDeleteFailed;
    else if (result == kStampEnumFailed)
        result = kStampDeleteFailed;
    RegCloseKey(key);
    return result;
}

int stamp_CheckName(HANDLE printer, LPCWSTR name, DdmContext* context, int kind)
{
    if (name == nullptr)
        return kStampOk;
    if (stamp_IsBuiltinName(name))
        return kind == 1 ? kStampBuiltinNameNewText : kStampNameInUse;
    HKEY key = nullptr;
    if (stamp_OpenUserKey(&key, printer, context) != kStampOk)
        return kStampNoKey;
    StampRecord stored;
    // Case is ignored here because the registry ignores it in value names: saving "draft" beside
    // "Draft" would overwrite the same value.
    int result = findStored(key, PLT_WideView(name), true, &stored, nullptr);
    if (result == kStampOk) {
        const bool hasText = stored.text[0] != 0;
        // The kind decides how a taken name is reported. Kind 1 singles out a stamp with text,
        // kind 2 one without text, and the remaining cases give kStampNameInUse.
        if (kind == 1)
            result = hasText ? kStampNameOfTextStamp : kStampNameInUse;
        else if (kind == 2)
            result = hasText ? kStampNameInUse : kStampNameOfPlainStamp;
        else
            result = kStampNameInUse;
    } else if (result == kStampMissing) {
        // A free name is still refused when the store is full, since saving under it would add a
        // value.
        DWORD count = 0;
        result = countValues(key, &count);
        if (result == kStampOk && count >= kStampMaxStored)
            result = kStampListFull;
    }
    RegCloseKey(key);
    return result;
}

int stamp_Save(HANDLE printer, const StampRecord* record, DdmContext* context)
{
    if (record == nullptr || !validName(record->name) || record->name[0] == 0)
        return kStampMissing;
    HKEY key = nullptr;
    if (stamp_OpenUserKey(&key, printer, context) != kStampOk)
        return kStampNoKey;
    StampRecord stored;
    int result = findStored(key, nameOf(*record), false, &stored, nullptr);
    // The limit applies to new names; a stamp that exists can be replaced even when the store is
    // full.
    if (result == kStampMissing) {
        DWORD count = 0;
        result = countValues(key, &count);
        if (result == kStampOk && count >= kStampMaxStored)
            result = kStampListFull;
    }
    if (result == kStampOk &&
        RegSetValueExW(key, record->name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(record), kStampRecordSize) != 0)
        result = kStampWriteFailed;
    RegCloseKey(key);
    return result;
}

// Uses the record's name to find its stored counterpart, then compares the contents. A null record
// gives kStampMissing, so a stamp that is not stored is reported as kStampNotFound to keep the two
// apart.
int stamp_Compare(HANDLE printer, const StampRecord* record, DdmContext* context)
{
    if (record == nullptr)
        return kStampMissing;
    HKEY key = nullptr;
    if (stamp_OpenUserKey(&key, printer, context) != kStampOk)
        return kStampNoKey;
    StampRecord stored;
    const int found = findStored(key, nameOf(*record), false, &stored, nullptr);
    RegCloseKey(key);
    if (found != kStampOk)
        return found == kStampMissing ? kStampNotFound : found;
    const auto* a = reinterpret_cast<const BYTE*>(record);
    const auto* b = reinterpret_cast<const BYTE*>(&stored);
    LOGFONTW fa = record->font, fb = stored.font;
    // The quality is cleared in both copies so that a difference there does not count; the records
    // themselves are not changed.
    fa.lfQuality = fb.lfQuality = 0;
    // Texts and face names are compared up to their terminators, because the bytes behind them may
    // differ without meaning. The fields between value196 and the font, and the font's numbers
    // before the face name, are compared as bytes.
    const bool same =
        fieldText(record->text, kStampTextChars) == fieldText(stored.text, kStampTextChars) &&
        std::memcmp(a + offsetof(StampRecord, value196), b + offsetof(StampRecord, value196),
                    offsetof(StampRecord, font) - offsetof(StampRecord, value196)) == 0 &&
        std::memcmp(&fa, &fb, offsetof(LOGFONTW, lfFaceName)) == 0 &&
        fieldText(fa.lfFaceName, LF_FACESIZE) == fieldText(fb.lfFaceName, LF_FACESIZE);
    return same ? kStampOk : kStampDifferent;
}
