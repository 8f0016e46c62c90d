/*
 * Finds configuration files, reads their sections and turns the Special1 keys into a record of
 * items and switches for a DEVMODE and printer data. cfg_LoadSpecial1 chooses a section by model
 * name, loads it as a run of zero-terminated lines, looks up the known keys and converts their
 * text to numbers. The record keeps those configured numbers; they are translated to item numbers
 * only when applied or queried. A switch that is on stands for fixed items, which take precedence
 * over the record's own entries. Returned strings and records are GlobalAlloc blocks that the
 * caller must release.
 */
#include "cfg_Model.h"

#include <cstring>

#include "File.h"
#include "Format.h"
#include "Memory.h"
#include "Profile.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "log_Trace.h"
#include "util_Module.h"

namespace {

struct ItemKey {
    const char16_t* key;
    WORD id;
};

// Each key is a prefix that cfg_LoadSpecial1 completes with ".enforced=", ".default=" or
// ".display=". An id added here also needs a row in kMaps, or its value is never applied.
constexpr ItemKey kItemKeys[] = {
    {u"Special1", 5153},
    {u"ColorMode", 270},
    {u"JobType", 334},
    {u"duplex", 16},
    {u"banner", 332},
    {u"staple", 320},
    {u"punch", 341},
    {u"fonttype", 1335},
    {u"font_subst", 292},
    {u"AccountMode", 5163},
    {u"popup_admin", 5164},
    {u"popup_user", 5165},
    {u"Option_HiCapacityTray", 4097},
    {u"Option_SideTray", 4108},
    {u"Option_FoldedPaperTray", 4121},
    {u"Option_BookletTray", 4122},
    {u"Option_Interposer", 4110},
    {u"Punch_Hole", 4363},
    {u"Option_Duplex", 4103},
    {u"Option_OCT", 4098},
    {u"Option_HardDisk", 4099},
    {u"Option_MemorySelect", 4355},
    {u"Option_FaxKit", 4125},
    {u"Paper_Setting", 4356},
    {u"Paper_Switch_8K16K", 4358},
    {u"Option_Glossy", 4127},
    {u"Option_Exit2", 4126},
    {u"Option_PBExp", 4113},
    {u"Option_InTray", 4357},
    {u"Option_Finisher", 4359},
};
static_assert(sizeof kItemKeys / sizeof kItemKeys[0] == 30);

struct SwitchKey {
    const char16_t* key;
    WORD id;
};

// LOG has no row in kExpansions, so it is kept in the record without affecting an item.
constexpr SwitchKey kSwitchKeys[] = {
    {u"USE_SPECIAL1", 0},
    {u"MONOCOLOR_PRINT", 1},
    {u"SECURE_PRINT", 2},
    {u"LOG", 999},
};

struct Expansion {
    WORD switchId;
    Special1Item item;
};

// Items that a switch stands for while its value is 1. MONOCOLOR_PRINT sets item 270 to 1 and item
// 4129 to 0; 4129 has no key in kItemKeys, so it can be reached only this way.
constexpr Expansion kExpansions[] = {
    {0, {5153, 1, kCfgFlagEnforced | kCfgFlagShow}},
    {1, {270, 1, kCfgFlagEnforced | kCfgFlagDimout}},
    {1, {4129, 0, kCfgFlagEnforced}},
    {2, {334, 1, kCfgFlagEnforced | kCfgFlagDimout}},
    {2, {4099, 1, kCfgFlagEnforced}},
};

struct ValueName {
    const char16_t* name;
    DWORD value;
};

// One list serves all keys, so a name has the same number wherever it appears: "color" and "show"
// are both 2. Whether that number suits an item is decided later by the item's map.
constexpr ValueName kValueNames[] = {
    {u"on", 1},           {u"off", 0},           {u"true", 1},           {u"false", 0},
    {u"auto_color", 0},   {u"gray", 1},          {u"color", 2},          {u"hide", 0},
    {u"dimout", 1},       {u"show", 2},          {u"normal_print", 0},   {u"secure_print", 1},
    {u"sample_print", 2}, {u"box_print", 3},     {u"delay_print", 4},    {u"hole2", 0},
    {u"hole3", 1},        {u"ab13in_series", 0}, {u"ab_series", 1},      {u"ab8k16k_series", 2},
    {u"ab13in14in_series", 3}, {u"inch_series", 4}, {u"trad", 0},        {u"simp", 1},
    {u"option0", 0},      {u"option1", 1},       {u"option2", 2},        {u"option3", 3},
    {u"option4", 4},      {u"option5", 5},       {u"option6", 6},        {u"option7", 7},
    {u"option8", 8},      {u"option9", 9},       {u"LightFinisher", 1},  {u"FinisherA", 10},
    {u"FinisherB", 2},    {u"FinisherC", 3},     {u"FinisherD", 4},
};

struct MapPair {
    DWORD from;
    DWORD to;
};

struct ValueMap {
    WORD id;
    const MapPair* pairs;
    int count;
};

// The lookup compares only the from side, so the order of pairs has no effect and kOnOff and
// kOffOn translate alike.
constexpr MapPair kOnOff[] = {{1, 1}, {0, 0}};
constexpr MapPair kOffOn[] = {{0, 0}, {1, 1}};
constexpr MapPair kColour[] = {{0, 0}, {2, 2}, {1, 1}};
constexpr MapPair kZeroToFour[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
// Shifted by one: a configured 0 is stored as 1, and 2 as 3.
constexpr MapPair kDuplex[] = {{0, 1}, {1, 2}, {2, 3}};
constexpr MapPair kZeroToTwo[] = {{0, 0}, {1, 1}, {2, 2}};
// Equal on both sides except that 9 and 10 change places.
constexpr MapPair kStaple[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8},
                               {9, 10}, {10, 9}, {11, 11}};
constexpr MapPair kZeroToFive[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
// Reversed around 1: a configured 0 is stored as 2, and 2 as 0.
constexpr MapPair kFontSubst[] = {{0, 2}, {1, 1}, {2, 0}};
constexpr MapPair kZeroToThree[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
constexpr MapPair kZeroToNine[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}};
// The gap from 5 to 9 is rejected, so "option5" for the finisher parses to 5 but is not applied.
constexpr MapPair kFinisher[] = {{0, 0}, {1, 1}, {10, 10}, {2, 2}, {3, 3}, {4, 4}};

template <size_t N>
constexpr ValueMap map(WORD id, const MapPair (&pairs)[N])
{
    return ValueMap{id, pairs, static_cast<int>(N)};
}

constexpr ValueMap kMaps[] = {
    map(5153, kOnOff),        map(4097, kOnOff),      map(4098, kOnOff),  map(4099, kOnOff),
    map(4103, kOnOff),        map(4108, kOnOff),      map(4110, kOnOff),  map(4113, kOnOff),
    map(4121, kOnOff),        map(4122, kOnOff),      map(4125, kOnOff),  map(4126, kOnOff),
    map(4127, kOnOff),        map(1335, kOnOff),      map(4129, kOffOn),  map(5163, kOffOn),
    map(5164, kOffOn),        map(5165, kOffOn),      map(4358, kOffOn),  map(270, kColour),
    map(334, kZeroToFour),    map(4356, kZeroToFour), map(16, kDuplex),   map(332, kZeroToTwo),
    map(320, kStaple),        map(341, kZeroToFive),  map(4357, kZeroToFive), map(292, kFontSubst),
    map(4363, kZeroToThree),  map(4355, kZeroToNine), map(4359, kFinisher),
};
static_assert(sizeof kMaps / sizeof kMaps[0] == 31);

// Folds only A to Z; other letters, accented ones included, must match exactly.
char16_t fold(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool equalsNoCase(LPCWSTR a, LPCWSTR b)
{
    while (*a != 0 && fold(*a) == fold(*b)) {
        ++a;
        ++b;
    }
    // Checking only a for its end in the loop is enough: if b ends first, its zero differs from
    // the character in a and stops the comparison.
    return *a == 0 && *b == 0;
}

// The length of the key when the line begins with it, else 0.
size_t beginsWithNoCase(LPCWSTR line, LPCWSTR key)
{
    size_t i = 0;
    while (key[i] != 0) {
        if (line[i] == 0 || fold(line[i]) != fold(key[i]))
            return 0;
        ++i;
    }
    return i;
}

size_t textLength(LPCWSTR text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// The extra character is the terminator, which the zeroed block already supplies.
LPWSTR allocText(const WCHAR* text, size_t n)
{
    auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR)));
    if (copy != nullptr)
        std::memcpy(copy, text, n * sizeof(WCHAR));
    return copy;
}

// "folder\" + name, or null.
LPWSTR inModuleFolder(LPCWSTR name, size_t nameLength)
{
    WCHAR folder[MAX_PATH + 1];
    if (!util_GetModuleDirectory(folder, sizeof folder))
        return nullptr;
    const size_t n = textLength(folder);
    // Sized for both parts and a terminator; the copies below leave the last character at the zero
    // that GPTR put there.
    auto* path = static_cast<LPWSTR>(GlobalAlloc(GPTR, (n + nameLength + 1) * sizeof(WCHAR)));
    if (path == nullptr)
        return nullptr;
    std::memcpy(path, folder, n * sizeof(WCHAR));
    std::memcpy(path + n, name, nameLength * sizeof(WCHAR));
    return path;
}

const ValueMap* mapOf(WORD id)
{
    for (const ValueMap& m : kMaps)
        if (m.id == id)
            return &m;
    return nullptr;
}

// Exactly 1 counts as on; a switch configured as 2 is stored but treated as off.
bool switchOn(const Special1Settings* record, WORD switchId)
{
    for (WORD i = 0; i < record->switchCount; ++i)
        if (record->switches[i].id == switchId && record->switches[i].value == 1)
            return true;
    return false;
}

// Expansion items of the switches that are on, then the item entries, in that order.
template <typename Visit>
bool visitEntries(const Special1Settings* record, Visit visit)
{
    // Switches come first because the search stops at the first entry the visitor accepts.
    // cfg_ApplySpecial1 walks the other way round, since there the last write wins; both orders
    // give switches precedence, so change them together.
    for (const Expansion& e : kExpansions)
        if (switchOn(record, e.switchId) && visit(e.item))
            return true;
    for (WORD i = 0; i < record->itemCount; ++i)
        if (visit(record->items[i]))
            return true;
    return false;
}

}

// Names are tried first, then the leading decimal digits. Text after the digits is ignored, so
// "12abc" gives 12 and "0x10" gives 0, and a number beyond 32 bits wraps. A leading blank makes
// the text fail, and *value is then left untouched.
int cfg_ParseValue(LPCWSTR text, DWORD* value)
{
    if (text == nullptr || value == nullptr || text[0] == 0)
        return 0;
    for (const ValueName& name : kValueNames)
        if (equalsNoCase(text, name.name)) {
            *value = name.value;
            return 1;
        }
    if (text[0] < u'0' || text[0] > u'9')
        return 0;
    DWORD v = 0;
    for (size_t i = 0; text[i] >= u'0' && text[i] <= u'9'; ++i)
        v = v * 10 + static_cast<DWORD>(text[i] - u'0');
    *value = v;
    return 1;
}

// Returns 0 for an id without a map and for a value that its map does not list, so the caller can
// leave the item alone. A null mapped merely asks whether the value is acceptable.
int cfg_MapSpecial1Value(WORD id, DWORD configured, DWORD* mapped)
{
    const ValueMap* m = mapOf(id);
    if (m == nullptr)
        return 0;
    for (int i = 0; i < m->count; ++i)
        if (m->pairs[i].from == configured) {
            if (mapped != nullptr)
                *mapped = m->pairs[i].to;
            return 1;
        }
    return 0;
}

WORD cfg_SetItemNumber(WORD id, BYTE* devmode, BYTE* printerData, DWORD value)
{
    return ddm_SetItemNumber(id, devmode, printerData, static_cast<LONG>(value));
}

// A file that cannot be found, a directory and an empty file all give 0, which callers take as no
// configuration. The result is in bytes, yet callers allocate that many characters; this suffices
// because each character of the text takes at least one byte in the file.
DWORD cfg_GetFileSize(LPCWSTR path)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(find);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    // A file beyond what a section buffer can hold is no configuration file.
    return data.nFileSizeHigh != 0 || data.nFileSizeLow > 0x3FFFFFFFu ? 0 : data.nFileSizeLow;
}

LPWSTR cfg_GetModelCfgPath(DdmContext* context)
{
    if (context == nullptr)
        return nullptr;
    DddHeaderInfo header{};
    if (ddd_ReadHeader(context->primary, &header) != kDddOk)
        return nullptr;
    LPWSTR path = nullptr;
    if (header.chainedName != nullptr) {
        const size_t n = textLength(header.chainedName);
        // Scanning back from the end finds the last dot, and dot becomes the length up to and
        // including it. For "a.b.xyz" it is 4, and the resulting name is "a.b.cfg".
        size_t dot = n;
        while (dot > 0 && header.chainedName[dot - 1] != u'.')
            --dot;
        // A name without a dot names no configuration file.
        if (dot > 0) {
            WCHAR* name = allocText(header.chainedName, dot + 3);
            if (name != nullptr) {
                std::memcpy(name + dot, u"cfg", 3 * sizeof(WCHAR));
                path = inModuleFolder(name, dot + 3);
                GlobalFree(name);
            }
        }
    }
    // Reached whether or not a path was built, so the header's strings are released in both cases.
    ddd_FreeHeaderInfo(&header);
    return path;
}

LPWSTR cfg_GetDriverCfgPath()
{
    static constexpr char16_t kName[] = u"zephdrv.cfg";
    // The subtraction drops the literal's terminator, because inModuleFolder expects a length
    // without it.
    return inModuleFolder(kName, sizeof kName / sizeof kName[0] - 1);
}

int cfg_HasSection(LPCWSTR path, LPCWSTR name)
{
    const DWORD size = cfg_GetFileSize(path);
    if (size == 0 || name == nullptr)
        return 0;
    // The block starts zeroed, so the walk below ends at once if no names are delivered. Otherwise
    // the names follow one another, each with its own zero, and an empty string closes the list.
    auto* names = static_cast<LPWSTR>(GlobalAlloc(GPTR, (size + 2) * sizeof(WCHAR)));
    if (names == nullptr)
        return 0;
    GetPrivateProfileSectionNamesW(names, size, path);
    int found = 0;
    for (LPCWSTR at = names; *at != 0; at += textLength(at) + 1)
        if (equalsNoCase(at, name)) {
            found = 1;
            break;
        }
    GlobalFree(names);
    return found;
}

// The result is a run of zero-terminated "key=value" lines closed by an empty string, the form
// that the two key searches below walk through. A section that is absent or has no lines gives
// null.
LPWSTR cfg_ReadSection(LPCWSTR path, LPCWSTR section)
{
    const DWORD size = cfg_GetFileSize(path);
    if (size == 0)
        return nullptr;
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, (size + 2) * sizeof(WCHAR)));
    if (text == nullptr)
        return nullptr;
    if (GetPrivateProfileSectionW(section, text, size + 1, path) == 0) {
        GlobalFree(text);
        return nullptr;
    }
    return text;
}

// Blanks, slashes and hyphens in the model name become underscores, so "AB-12/C 3" looks for the
// section "AB_12_C_3". If that section is absent, or the name does not fit, out receives "default"
// instead.
int cfg_SelectSection(LPCWSTR modelName, LPCWSTR path, LPWSTR out, DWORD capacity)
{
    if (out == nullptr || capacity == 0)
        return 0;
    static constexpr char16_t kDefault[] = u"default";
    size_t n = modelName != nullptr ? textLength(modelName) : 0;
    if (modelName != nullptr && n < capacity) {
        for (size_t i = 0; i < n; ++i) {
            const WCHAR c = modelName[i];
            out[i] = c == u' ' || c == u'/' || c == u'-' ? u'_' : c;
        }
        out[n] = 0;
        if (cfg_HasSection(path, out))
            return 1;
    }
    // This count includes the terminator, so capacity must be at least 8. The presence of a
    // "default" section is not checked; a return of 1 means only that out holds a name.
    n = sizeof kDefault / sizeof kDefault[0];
    if (n > capacity)
        return 0;
    std::memcpy(out, kDefault, n * sizeof(WCHAR));
    return 1;
}

int cfg_FindKeyOccurrence(int n, BOOL lastWins, LPCWSTR section, LPCWSTR key, LPWSTR* value)
{
    if (value != nullptr)
        *value = nullptr;
    if (section == nullptr || key == nullptr || key[0] == 0 || value == nullptr)
        return 0;
    int line = 1;
    int found = 0;
    LPCWSTR foundRest = nullptr;
    for (LPCWSTR at = section; *at != 0; at += textLength(at) + 1, ++line) {
        if (line < n)
            continue;
        const size_t k = beginsWithNoCase(at, key);
        if (k == 0)
            continue;
        found = line;
        foundRest = at + k;
        if (!lastWins)
            break;
    }
    if (found == 0)
        return 0;
    *value = allocText(foundRest, textLength(foundRest));
    // A failed copy is reported like a key that was not found, so a positive result guarantees a
    // string, possibly an empty one.
    return *value != nullptr ? found : 0;
}

// The first matching line wins, unlike the lastWins search above. The caller's buffer must hold
// kCfgMaxValueLength + 1 characters; longer values are cut to that limit.
int cfg_FindKeyValue(LPCWSTR section, LPCWSTR key, LPWSTR out)
{
    if (section == nullptr || key == nullptr || out == nullptr)
        return 0;
    out[0] = 0;
    const size_t keyLength = textLength(key);
    if (keyLength == 0 || keyLength > kCfgMaxKeyLength)
        return 0;
    for (LPCWSTR at = section; *at != 0; at += textLength(at) + 1) {
        const size_t k = beginsWithNoCase(at, key);
        if (k == 0)
            continue;
        size_t n = textLength(at + k);
        if (n > kCfgMaxValueLength)
            n = kCfgMaxValueLength;
        std::memcpy(out, at + k, n * sizeof(WCHAR));
        out[n] = 0;
        return 1;
    }
    return 0;
}

// Copies both arrays, so the caller may pass local ones. Nothing to store gives null, which the
// functions taking a record accept as no settings.
Special1Settings* cfg_BuildSpecial1Settings(const Special1Item* items, WORD itemCount, const Special1Switch* switches,
                                            WORD switchCount)
{
    if (itemCount == 0 && switchCount == 0)
        return nullptr;
    auto* record = static_cast<Special1Settings*>(GlobalAlloc(GPTR, sizeof(Special1Settings)));
    if (record == nullptr)
        return nullptr;
    if (itemCount > 0)
        record->items = static_cast<Special1Item*>(GlobalAlloc(GPTR, itemCount * sizeof(Special1Item)));
    if (switchCount > 0)
        record->switches = static_cast<Special1Switch*>(GlobalAlloc(GPTR, switchCount * sizeof(Special1Switch)));
    // Either allocation may have failed alone. The record was zeroed, so the release function
    // finds null for the list that was not obtained.
    if ((itemCount > 0 && record->items == nullptr) || (switchCount > 0 && record->switches == nullptr)) {
        cfg_FreeSpecial1(record);
        return nullptr;
    }
    if (itemCount > 0)
        std::memcpy(record->items, items, itemCount * sizeof(Special1Item));
    if (switchCount > 0)
        std::memcpy(record->switches, switches, switchCount * sizeof(Special1Switch));
    record->itemCount = itemCount;
    record->switchCount = switchCount;
    return record;
}

Special1Settings* cfg_LoadSpecial1(LPCWSTR modelName, LPCWSTR path)
{
    if (path == nullptr || cfg_GetFileSize(path) == 0)
        return nullptr;
    WCHAR sectionName[MAX_PATH];
    if (!cfg_SelectSection(modelName, path, sectionName, MAX_PATH))
        return nullptr;
    LPWSTR section = cfg_ReadSection(path, sectionName);
    if (section == nullptr)
        return nullptr;
    Special1Item items[sizeof kItemKeys / sizeof kItemKeys[0]];
    WORD itemCount = 0;
    WCHAR key[64];
    WCHAR value[kCfgMaxValueLength + 1];
    for (const ItemKey& k : kItemKeys) {
        Special1Item item{k.id, 0, 0};
        wsprintfW(key, u"%s.%s=", k.key, u"enforced");
        // An enforced line shuts out the default line altogether, even when its own text does not
        // parse.
        if (cfg_FindKeyValue(section, key, value)) {
            item.flags = kCfgFlagEnforced;
        } else {
            wsprintfW(key, u"%s.%s=", k.key, u"default");
            if (cfg_FindKeyValue(section, key, value))
                item.flags = kCfgFlagDefault;
        }
        // An enforced or default value that does not parse counts as 0.
        if (item.flags != 0 && !cfg_ParseValue(value, &item.value))
            item.value = 0;
        wsprintfW(key, u"%s.%s=", k.key, u"display");
        DWORD display = 0;
        // A display number other than 0, 1 or 2 adds no flag. An item with only a display line is
        // kept for its flags, but its value of 0 is never applied because it is neither default
        // nor enforced.
        if (cfg_FindKeyValue(section, key, value) && cfg_ParseValue(value, &display))
            item.flags |= display == 0 ? kCfgFlagHide : display == 1 ? kCfgFlagDimout : display == 2 ? kCfgFlagShow : 0;
        // Each key adds at most one item, so the array sized by kItemKeys cannot overflow.
        if (item.flags != 0)
            items[itemCount++] = item;
    }
    Special1Switch switches[sizeof kSwitchKeys / sizeof kSwitchKeys[0]];
    WORD switchCount = 0;
    for (const SwitchKey& k : kSwitchKeys) {
        wsprintfW(key, u"%s=", k.key);
        DWORD parsed = 0;
        // A switch is recorded whenever its text parses, even when it is off; switchOn makes the
        // distinction later.
        if (cfg_FindKeyValue(section, key, value) && cfg_ParseValue(value, &parsed))
            switches[switchCount++] = Special1Switch{k.id, parsed};
    }
    GlobalFree(section);
    Special1Settings* record = cfg_BuildSpecial1Settings(items, itemCount, switches, switchCount);
    log_Init();
    return record;
}

int cfg_FreeSpecial1(Special1Settings* record)
{
    if (record != nullptr) {
        GlobalFree(record->items);
        GlobalFree(record->switches);
        GlobalFree(record);
    }
    return 1;
}

// Mode 0 applies default and enforced items, any other mode only the enforced ones. With
// ColorMode.default=color and MONOCOLOR_PRINT=on, mode 0 first writes 2 to item 270, then the
// switch overwrites it with 1.
int cfg_ApplySpecial1(const Special1Settings* record, BYTE* devmode, BYTE* printerData, int mode)
{
    if (record == nullptr)
        return 0;
    const WORD wanted = mode == 0 ? (kCfgFlagDefault | kCfgFlagEnforced) : kCfgFlagEnforced;
    auto apply = [&](const Special1Item& item) {
        DWORD mapped = 0;
        // A value without a mapping is skipped, and the result of the write is ignored, so one
        // refused item does not stop those after it.
        if ((item.flags & wanted) != 0 && cfg_MapSpecial1Value(item.id, item.value, &mapped))
            (void)cfg_SetItemNumber(item.id, devmode, printerData, mapped);
    };
    for (WORD i = 0; i < record->itemCount; ++i)
        apply(record->items[i]);
    // Switches come last and win.
    for (const Expansion& e : kExpansions)
        if (switchOn(record, e.switchId))
            apply(e.item);
    return 1;
}

// Returns the first default or enforced entry whose value can be mapped; an entry that fails the
// mapping is passed over in favour of a later one. The stored form follows type, and value is not
// written when no entry qualifies.
int cfg_GetSpecial1Default(WORD id, const Special1Settings* record, void* value, WORD type)
{
    if (record == nullptr || value == nullptr)
        return 0;
    int stored = 0;
    visitEntries(record, [&](const Special1Item& item) {
        DWORD mapped = 0;
        if (item.id != id || (item.flags & (kCfgFlagDefault | kCfgFlagEnforced)) == 0 ||
            !cfg_MapSpecial1Value(id, item.value, &mapped))
            return false;
        stored = ddm_StoreValue(type, value, static_cast<LONG_PTR>(mapped));
        return true;
    });
    return stored;
}

// The first entry with the id decides, whatever its flags. With USE_SPECIAL1 on, item 5153 reports
// enforced and show, and its own lines in the section are not consulted.
int cfg_GetSpecial1ItemFlags(WORD id, const Special1Settings* record, WORD* flags)
{
    if (flags != nullptr)
        *flags = 0;
    if (record == nullptr)
        return 0;
    WORD found = 0;
    const bool listed = visitEntries(record, [&](const Special1Item& item) {
        if (item.id != id)
            return false;
        found = item.flags;
        return true;
    });
    if (flags != nullptr)
        *flags = found;
    return listed ? 1 : 0;
}

// True through a switch as well: SECURE_PRINT=on enforces items 334 and 4099.
int cfg_IsSpecial1Enforced(WORD id, const Special1Settings* record)
{
    WORD flags = 0;
    return cfg_GetSpecial1ItemFlags(id, record, &flags) && (flags & kCfgFlagEnforced) ? 1 : 0;
}

LPWSTR cfg_GetCommentText(LPCWSTR modelName, LPCWSTR path)
{
    const DWORD size = cfg_GetFileSize(path);
    if (size == 0)
        return nullptr;
    WCHAR sectionName[MAX_PATH];
    if (!cfg_SelectSection(modelName, path, sectionName, MAX_PATH))
        return nullptr;
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, (size + 1) * sizeof(WCHAR)));
    if (text == nullptr)
        return nullptr;
    // An empty comment and an absent one both return length 0, so the caller gets null for either.
    if (GetPrivateProfileStringW(sectionName, u"COMMENT", u"", text, size + 1, path) == 0) {
        GlobalFree(text);
        return nullptr;
    }
    return text;
}
