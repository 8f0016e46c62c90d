/*
 * Builds a policy from built-in tables and one configuration section, then answers how the fields
 * and values of an incoming DEVMODE are to be treated. Loading gives every category its defaults
 * first and lets the section override them, so a policy is usable even when the section is absent.
 * The mappers and field calculations then look up the same categories by position and leave them
 * unchanged. An entry pairs a result with the source that yields it, except that the fields
 * category keeps an action number in the source. The caller owns the policy and releases it with
 * cfg_FreeDmePolicy.
 */
#include "cfg_DmePolicy.h"

#include <cstring>

#include "DevMode.h"
#include "Format.h"
#include "Memory.h"
#include "cfg_Model.h"
#include "ddm_Value.h"
#include "util_Number.h"

namespace {

struct Named {
    const char16_t* name;
    DWORD value;
};

constexpr Named kFieldNames[] = {
    {u"ORIENTATION", 0x1},       {u"PAPERSIZE", 0x2},      {u"PAPERLENGTH", 0x4},   {u"PAPERWIDTH", 0x8},
    {u"SCALE", 0x10},            {u"COPIES", 0x100},       {u"DEFAULTSOURCE", 0x200}, {u"PRINTQUALITY", 0x400},
    {u"COLOR", 0x800},           {u"DUPLEX", 0x1000},      {u"YRESOLUTION", 0x2000}, {u"TTOPTION", 0x4000},
    {u"COLLATE", 0x8000},        {u"FORMNAME", 0x10000},   {u"ICMMETHOD", 0x800000}, {u"ICMINTENT", 0x1000000},
    {u"MEDIATYPE", 0x2000000},   {u"DITHERTYPE", 0x4000000},
};
constexpr Named kCollateNames[] = {{u"COLLATE_TRUE", 1}, {u"COLLATE_FALSE", 0}};
constexpr Named kBinNames[] = {
    {u"AUTO", 7},           {u"TRAY1", 1},           {u"TRAY2", 3},           {u"TRAY3", 2},
    {u"TRAY4", 257},        {u"PRINTER", 259},       {u"MANUAL", 4},          {u"MANUAL_CONFIRM", 260},
    {u"LARGECAPACITY", 11}, {u"LARGECAPACITY2", 268}, {u"TRAY3_LARGE", 261},  {u"TRAY4_LARGE", 262},
    {u"INTERPORSER", 264},  {u"TRAY2-1", 265},       {u"TRAY2-2", 266},       {u"TRAY2-3", 267},
    {u"TRAY1_LCASSETTE", 269}, {u"TRAY2_LCASSETTE", 270}, {u"TRAY1_LARGE", 272}, {u"TRAY2_LARGE", 271},
};
constexpr Named kMediaNames[] = {
    {u"PAPER_NORMAL", 0},   {u"PAPER_THICK", 1},   {u"PAPER_SUPERTHICK", 2}, {u"PAPER_OHP", 3},
    {u"PAPER_DEFINE1", 13}, {u"PAPER_DEFINE2", 14}, {u"PAPER_DEFINE3", 15},  {u"PAPER_DEFINE4", 16},
    {u"PAPER_DEFINE5", 17},
};

// {result, source}
constexpr DWORD kBinWindows[][2] = {
    {7, 7},     {1, 14},    {1, 8},     {1, 9},     {3, 3},     {2, 2},     {257, 257}, {259, 259}, {4, 4},
    {4, 5},     {4, 6},     {4, 11},    {4, 10},    {260, 260}, {11, 11},   {268, 268}, {261, 261}, {262, 262},
    {264, 264}, {265, 265}, {266, 266}, {267, 267}, {269, 269}, {270, 270}, {272, 272}, {271, 271},
};
// Several sources may share a result: 14, 8 and 9 all give 1. Source 11 occurs in both {4, 11} and
// {11, 11}, and cfg_MapDmeValue answers 4 because it tries the pair that changes the value first.
static_assert(sizeof kBinWindows / sizeof kBinWindows[0] == 26);
// Source 2 is listed under results 2 and 3. The pair {3, 2} beats the identity pair, so an
// incoming 2 becomes 3, while 1 becomes 0 and 3 becomes 1.
constexpr DWORD kMediaWindows[][2] = {{0, 1}, {1, 3}, {2, 2}, {3, 2}, {13, 13}, {14, 14}, {15, 15}, {16, 16}, {17, 17}};

// Single bits, so that CategorySpec::accepts can combine the keys a category reads.
enum Key : BYTE { kMerge = 1, kMode = 2, kDefault = 4, kWindowsValue = 8 };

struct CategorySpec {
    WORD id;
    // Prefix of the category's keys in the section: "bin" and "merge" make "bin.merge=".
    const char16_t* key;
    BYTE accepts;
    // Starting values, kept when the section has no usable line for the key. kUnset marks a key
    // that the category does not accept.
    WORD merge, defaultValue, mode, windowsValue;
    const Named* names;
    int nameCount;
    bool perEntryMaps; // bin and media: every line adds a mapping
};

// Takes the count from the array itself, so it cannot drift from the name table. Categories
// without names are written out as a CategorySpec with a null table and count 0.
template <size_t N>
constexpr CategorySpec category(WORD id, const char16_t* key, BYTE accepts, WORD merge, WORD def, WORD mode, WORD wv,
                                const Named (&names)[N], bool maps)
{
    return CategorySpec{id, key, accepts, merge, def, mode, wv, names, static_cast<int>(N), maps};
}

constexpr WORD kUnset = kDmeNotSet;
// The order must match the kDme constants, because callers use those as positions in the loaded
// copy of this table: bin stands at 3, which is kDmeBin, while its item id is 13.
constexpr CategorySpec kCategories[kDmeCategoryCount] = {
    category(6, u"fields", 0, kUnset, kUnset, kUnset, kUnset, kFieldNames, false),
    category(18, u"collate", kMerge | kDefault, 1, 0, kUnset, kUnset, kCollateNames, false),
    CategorySpec{14, u"resolution", kMerge | kMode | kDefault, 1, 0, 0, kUnset, nullptr, 0, false},
    category(13, u"bin", kMerge | kDefault | kWindowsValue, 1, 0, kUnset, 0, kBinNames, true),
    category(24, u"media", kMerge | kDefault | kWindowsValue, 0, 0, kUnset, 0, kMediaNames, true),
    CategorySpec{15, u"color", kMode, kUnset, kUnset, 0, kUnset, nullptr, 0, false},
};

// Replaces the whole list. The new block is filled before the old one is freed, so a failed
// allocation leaves the category as it was. A count of 0 still allocates one entry, which keeps
// null as the sign of failure.
bool setEntries(DmeCategory& c, const DWORD (*pairs)[2], int count)
{
    auto* entries = static_cast<DmeEntry*>(GlobalAlloc(GPTR, (count > 0 ? count : 1) * sizeof(DmeEntry)));
    if (entries == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
        entries[i] = DmeEntry{pairs[i][0], pairs[i][1], static_cast<BYTE>(pairs[i][0] != pairs[i][1])};
    GlobalFree(c.entries);
    c.entries = entries;
    c.entryCount = static_cast<WORD>(count);
    return true;
}

bool builtInEntries(DmeCategory& c, const CategorySpec& spec)
{
    // Built-in entries: the named values mapped to themselves (fields: action 0).
    DWORD pairs[32][2];
    // The local array limits a name table to 32 rows; the longest, for bins, has 20.
    for (int i = 0; i < spec.nameCount; ++i) {
        pairs[i][0] = spec.names[i].value;
        // Action 0 is neither 1 (clear) nor 2 (set), so a field stays as it came until the section
        // gives it an action.
        pairs[i][1] = spec.id == 6 ? 0 : spec.names[i].value;
    }
    return setEntries(c, pairs, spec.nameCount);
}

bool appendEntry(DmeCategory& c, const DmeEntry& entry)
{
    const SIZE_T bytes = (c.entryCount + 1u) * sizeof(DmeEntry);
    auto* grown = static_cast<DmeEntry*>(c.entries != nullptr ? GlobalReAlloc(c.entries, bytes, GMEM_MOVEABLE)
                                                               : GlobalAlloc(GPTR, bytes));
    // The category still owns its old block here, because c.entries is assigned only after the
    // allocation has succeeded.
    if (grown == nullptr)
        return false;
    grown[c.entryCount] = entry;
    c.entries = grown;
    ++c.entryCount;
    return true;
}

// A value of the section: decimal, or hexadecimal after 0x.
bool parse(LPCWSTR text, DWORD* value)
{
    return text != nullptr && util_ParseNumber(text, value) != 0;
}

// The last line with the key decides. If that line does not parse, the result is false even when
// an earlier one would have parsed.
bool lastValue(LPCWSTR section, LPCWSTR key, DWORD* value)
{
    LPWSTR text = nullptr;
    const int line = cfg_FindKeyOccurrence(1, TRUE, section, key, &text);
    const bool ok = line > 0 && parse(text, value);
    GlobalFree(text);
    return ok;
}

void readCategory(DmeCategory& c, const CategorySpec& spec, LPCWSTR section)
{
    WCHAR key[80];
    struct {
        Key key;
        const char16_t* name;
        WORD* field;
    } keys[] = {{kMerge, u"merge", &c.merge},
                {kMode, u"mode", &c.mode},
                {kDefault, u"default", &c.defaultValue},
                {kWindowsValue, u"WindowsValue", &c.windowsValue}};
    for (auto& k : keys) {
        if ((spec.accepts & k.key) == 0)
            continue;
        wsprintfW(key, u"%s.%s=", spec.key, k.name);
        DWORD value = 0;
        // The field keeps its built-in value unless the line parses. Only the low 16 bits are
        // stored, so 65537 becomes 1. The read mark comes from these keys alone, not from the
        // mapping lines below.
        if (lastValue(section, key, &value)) {
            *k.field = static_cast<WORD>(value);
            c.read = 1;
        }
    }
    // This has to precede the name loop: setEntries discards the current list, and the mapping
    // lines read afterwards are meant to amend the table chosen here.
    if (c.windowsValue == 1) {
        if (spec.id == 13)
            setEntries(c, kBinWindows, static_cast<int>(sizeof kBinWindows / sizeof kBinWindows[0]));
        else if (spec.id == 24)
            setEntries(c, kMediaWindows, static_cast<int>(sizeof kMediaWindows / sizeof kMediaWindows[0]));
    }
    for (int n = 0; n < spec.nameCount; ++n) {
        const Named& named = spec.names[n];
        // The equals sign belongs to the searched key; without it "bin.TRAY2" would also match a
        // line for "bin.TRAY2-1".
        wsprintfW(key, u"%s.%s=", spec.key, named.name);
        // Fields and collate hold one entry per name, so the number replaces that entry's source.
        // "collate.COLLATE_TRUE=0" turns {1, 1} into {1, 0}, and an incoming 0 then gives 1.
        // "fields.COLOR=1" stores action 1 for bit 0x800.
        if (!spec.perEntryMaps) {
            DWORD source = 0;
            if (!lastValue(section, key, &source))
                continue;
            for (WORD i = 0; i < c.entryCount; ++i)
                if (c.entries[i].result == named.value) {
                    c.entries[i].source = source;
                    c.entries[i].differs = static_cast<BYTE>(named.value != source);
                    break;
                }
            continue;
        }
        int line = 1;
        LPWSTR text = nullptr;
        // A key may be repeated to map several sources to one result. The search resumes on the
        // line after each match; without that step it would find the same line forever. A result
        // of 0 ends the loop.
        while ((line = cfg_FindKeyOccurrence(line, FALSE, section, key, &text)) > 0) {
            DWORD source = 0;
            if (parse(text, &source)) {
                bool changed = false;
                // A source already listed is redirected instead of being added twice:
                // "bin.TRAY1=7" turns the built-in {7, 7} into {1, 7}. With the built-in list,
                // "bin.TRAY1=14" finds no source 14 and appends {1, 14}.
                for (WORD i = 0; i < c.entryCount && !changed; ++i)
                    if (c.entries[i].source == source) {
                        c.entries[i].result = named.value;
                        c.entries[i].differs = static_cast<BYTE>(named.value != source);
                        changed = true;
                    }
                // A mapping that finds no memory is skipped.
                if (!changed)
                    (void)appendEntry(c, DmeEntry{named.value, source, static_cast<BYTE>(named.value != source)});
            }
            GlobalFree(text);
            text = nullptr;
            ++line;
        }
    }
}

const DmeCategory* categoryOf(const DmePolicy* policy, int index)
{
    return policy != nullptr && policy->categories != nullptr && index >= 0 && index < policy->categoryCount
               ? &policy->categories[index]
               : nullptr;
}

}

DmePolicy* cfg_LoadDmePolicy(LPCWSTR path, int sectionNumber)
{
    if (path == nullptr || cfg_GetFileSize(path) == 0)
        return nullptr;
    auto* policy = static_cast<DmePolicy*>(GlobalAlloc(GPTR, sizeof(DmePolicy)));
    if (policy == nullptr)
        return nullptr;
    policy->categories = static_cast<DmeCategory*>(GlobalAlloc(GPTR, kDmeCategoryCount * sizeof(DmeCategory)));
    if (policy->categories == nullptr) {
        // GPTR zeroes the block, so the release function sees a null table and a count of 0.
        cfg_FreeDmePolicy(policy);
        return nullptr;
    }
    // Set before the loop so that a failure halfway also frees the lists already built. Categories
    // not yet reached hold null from the zeroed allocation.
    policy->categoryCount = kDmeCategoryCount;
    for (int i = 0; i < kDmeCategoryCount; ++i) {
        const CategorySpec& spec = kCategories[i];
        DmeCategory& c = policy->categories[i];
        c = DmeCategory{spec.id, 0, spec.merge, spec.defaultValue, spec.mode, spec.windowsValue, 0, nullptr};
        if (spec.nameCount > 0 && !builtInEntries(c, spec)) {
            cfg_FreeDmePolicy(policy);
            return nullptr;
        }
    }
    WCHAR sectionName[32];
    wsprintfW(sectionName, u"%s,%d", u"DME", sectionNumber);
    policy->sectionFound = cfg_HasSection(path, sectionName) ? 1 : 0;
    if (!policy->sectionFound)
        return policy;
    LPWSTR section = cfg_ReadSection(path, sectionName);
    // cfg_ReadSection also gives null for a section without lines. The policy then reports the
    // section as found but keeps the built-in values.
    if (section == nullptr)
        return policy;
    for (int i = 0; i < kDmeCategoryCount; ++i)
        readCategory(policy->categories[i], kCategories[i], section);
    DWORD formdb = 0;
    // Only the low byte counts, so 257 is taken as mode 1.
    if (lastValue(section, u"formdb.mode=", &formdb))
        policy->formdbMode = formdb & 0xFF;
    GlobalFree(section);
    return policy;
}

int cfg_FreeDmePolicy(DmePolicy* policy)
{
    if (policy == nullptr)
        return -1;
    if (policy->categories != nullptr)
        for (WORD i = 0; i < policy->categoryCount; ++i)
            GlobalFree(policy->categories[i].entries);
    GlobalFree(policy->categories);
    GlobalFree(policy);
    return 1;
}

int cfg_DmeSectionPresent(const DmePolicy* policy)
{
    return policy != nullptr ? static_cast<int>(policy->sectionFound) : 0;
}

int cfg_IsFormDbMode(const DmePolicy* policy)
{
    return policy != nullptr && policy->formdbMode == 1 ? 1 : 0;
}

// The accepted range is exactly the categories with a merge key; fields and colour give -2. On
// failure *value is not written.
int cfg_GetDmeMerge(const DmePolicy* policy, int category, WORD* value)
{
    if (policy == nullptr || value == nullptr)
        return -1;
    if (category < kDmeCollate || category > kDmeMedia)
        return -2;
    const DmeCategory* c = categoryOf(policy, category);
    if (c == nullptr)
        return -1;
    *value = c->merge;
    return 1;
}

int cfg_GetDmeMode(const DmePolicy* policy, int category, WORD* value)
{
    if (policy == nullptr || value == nullptr)
        return -1;
    if (category != kDmeResolution && category != kDmeColor)
        return -2;
    const DmeCategory* c = categoryOf(policy, category);
    if (c == nullptr)
        return -1;
    *value = c->mode;
    return 1;
}

// Two passes let a changed mapping beat an identity entry for the same source: with {1, 0} and {0,
// 0}, value 0 gives 1. A value without an entry becomes the category default, but a default of 0
// means pass through: for source 300 a default of 7 gives 7, and a default of 0 gives 300.
int cfg_MapDmeValue(const DmeCategory* category, DWORD value, DWORD* mapped)
{
    if (category == nullptr || mapped == nullptr)
        return -1;
    for (int pass = 0; pass < 2; ++pass)
        for (WORD i = 0; i < category->entryCount; ++i) {
            const DmeEntry& e = category->entries[i];
            // Entries that change the value are searched first.
            if ((pass == 1 || e.differs) && e.source == value) {
                *mapped = e.result;
                return 1;
            }
        }
    *mapped = category->defaultValue != 0 ? category->defaultValue : value;
    return 1;
}

// The type and size reported by the read are reused for the write. Items are handled one after
// another, so a -5 on a later item leaves the earlier ones already translated.
int cfg_MapDmeValues(const DmePolicy* policy, BYTE* devmode)
{
    if (policy == nullptr || devmode == nullptr)
        return -1;
    static constexpr struct {
        WORD id;
        int category;
    } kItems[] = {{18, kDmeCollate}, {13, kDmeBin}, {24, kDmeMedia}};
    for (const auto& item : kItems) {
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot slot{};
        if (ddm_GetValue(item.id, devmode, nullptr, &type, &size, &slot) != DMA_OK)
            return -5;
        DWORD mapped = 0;
        cfg_MapDmeValue(categoryOf(policy, item.category), ddm_ValueAsDword(type, &slot), &mapped);
        DdmValueSlot out{};
        ddm_StoreValue(type, &out, static_cast<LONG_PTR>(mapped));
        if (ddm_SetValue(item.id, devmode, nullptr, type, static_cast<LONG>(size), &out) != DMA_OK)
            return -5;
    }
    return 1;
}

// Here an entry's source is the action and its result the field bit: 1 clears, 2 sets, other
// numbers do nothing. With action 1 on COLOR, fields 0x901 become 0x101. A null policy passes the
// fields through and still returns 1.
int cfg_ApplyDmeFieldActions(const DmePolicy* policy, DWORD fields, DWORD* out)
{
    if (out == nullptr)
        return -1;
    const DmeCategory* c = categoryOf(policy, kDmeFields);
    if (c != nullptr)
        for (WORD i = 0; i < c->entryCount; ++i) {
            if (c->entries[i].source == 1)
                fields &= ~c->entries[i].result;
            else if (c->entries[i].source == 2)
                fields |= c->entries[i].result;
        }
    *out = fields;
    return 1;
}

// Field actions run first and the merge keys second, so a merge key has the last word on its own
// bits. *allowed is written only on success.
int cfg_ComputeDmeFields(const DmePolicy* policy, DWORD fields, DWORD collate, DWORD* allowed)
{
    if (policy == nullptr || allowed == nullptr)
        return -1;
    DWORD result = 0;
    int status = cfg_ApplyDmeFieldActions(policy, fields, &result);
    if (status < 0)
        return status;
    WORD merge = 0;
    if ((status = cfg_GetDmeMerge(policy, kDmeCollate, &merge)) < 0)
        return status;
    // A collate merge value other than 0, 1 or 2 leaves the bit as the field actions set it.
    if (merge == 1) {
        result |= DM_COLLATE;
    } else if (merge == 2) {
        DWORD mapped = 0;
        cfg_MapDmeValue(categoryOf(policy, kDmeCollate), collate, &mapped);
        result = mapped == 0 ? (result | DM_COLLATE) : (result & ~DM_COLLATE);
    } else if (merge == 0) {
        result &= ~DM_COLLATE;
    }
    static constexpr struct {
        int category;
        DWORD bits;
    } kBits[] = {{kDmeResolution, DM_PRINTQUALITY | DM_YRESOLUTION}, {kDmeBin, DM_DEFAULTSOURCE}, {kDmeMedia, DM_MEDIATYPE}};
    // Unlike collate, anything but 1 clears these bits, even if a field action has just set them.
    // Media starts with merge 0, so DM_MEDIATYPE is dropped unless the section asks for it.
    for (const auto& b : kBits) {
        if ((status = cfg_GetDmeMerge(policy, b.category, &merge)) < 0)
            return status;
        result = merge == 1 ? (result | b.bits) : (result & ~b.bits);
    }
    *allowed = result;
    return 1;
}
