// The option records of the device query (model records of kind 22): the attribute each names,
// read directly or mapped through the record's pairs {device value, option value}.
#include <cstring>
#include <vector>

#include "Memory.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "devq_Query.h"

namespace {

constexpr int kOptionKind = 22;
constexpr WORD kGroupInstalled = 3;
// This value of the record's byte selects the mapped readings; other values are the read type that
// readDirect passes to devq_ReadValue.
constexpr BYTE kMethodMapped = 0x81;
constexpr WORD kFlagIndexed = 0x1;
// The attribute still has to be readable, but the value handed on stays zero.
constexpr WORD kFlagKeepZero = 0x8;
// One bit per name in a 32-bit mask; a shift by 32 or more would be undefined.
constexpr DWORD kMaxMaskNames = 32;

enum class Reading { Version, Integer, Threshold, Bitmask, IntegerByte, Mapped };

// The flags that select a mapped reading, in the order they are looked for.
constexpr struct {
    // The first row that matches wins, so a record with both 0x400 and 0x200 is read as Bitmask.
    WORD flag;
    Reading reading;
} kReadings[] = {{0x40, Reading::Version},  {0x80, Reading::Integer},    {0x100, Reading::Threshold},
                 {0x400, Reading::Bitmask}, {0x200, Reading::IntegerByte}, {0x800, Reading::Mapped}};

// A view of one record entry. The data is not owned or freed here and is used only while the
// record is still held.
struct Entry {
    BYTE type;
    DWORD length;
    const void* data;
};

struct Pair {
    Entry device;
    Entry option;
};

struct Option {
    const DddRecord* record;
    DevqSource source;
    // The record's value4 when kFlagIndexed is set, else 0; handed to each attribute read.
    WORD index;
    std::vector<Pair> pairs;
};

LONG numberOf(const Entry& entry)
{
    return ddm_ValueAsInt(entry.type, entry.data);
}

// Positions count from 1. A missing name gives 0, the same as a failed read.
int readNumber(const Option& option, WORD type, WORD position, DWORD* value)
{
    const DddText* name = ddd_GetKind22Text(option.record, position);
    return name != nullptr && devq_ReadValue(type, option.source, name->text, option.index, value);
}

bool singleName(const Option& option)
{
    return option.record->kind22.texts.count == 1;
}

// The option value a mapped reading found, in the record's type and size.
DeviceValue mappedValue(const Option& option, LONG value)
{
    DeviceValue out{option.record->kind22.value2, option.record->kind22.valueType, option.record->kind22.valueLength,
                    {}};
    ddm_StoreValue(out.type, out.value, value);
    return out;
}

// Reads the attributes the way the flag demands and translates the result through the pairs. False
// is not "no value": readOption makes it -1, and devq_QueryOptions then drops the whole query.
bool readMapped(const Option& option, Reading reading, DeviceValue* out)
{
    const auto& pairs = option.pairs;
    if (pairs.empty())
        return false;
    DWORD read = 0;
    switch (reading) {
    case Reading::Version: {
        if (option.record->kind22.texts.count != 3)
            return false;
        DWORD parts[3] = {};
        for (WORD n = 0; n < 3; ++n)
            if (!readNumber(option, 4, static_cast<WORD>(n + 1), &parts[n]))
                return false;
        // Version 2.5.7 becomes 0x020507, so versions compare as plain numbers as long as the last
        // two parts stay below 256.
        const LONG packed = static_cast<LONG>((parts[0] << 16) | (parts[1] << 8) | parts[2]);
        // Device values are exclusive upper limits, tried in record order. With limits 0x020000
        // and 0x030000, 0x020507 takes the second pair; a version at or above all limits takes the
        // last pair.
        for (const Pair& pair : pairs)
            if (numberOf(pair.device) > packed) {
                *out = mappedValue(option, numberOf(pair.option) & 0xFFFF);
                return true;
            }
        *out = mappedValue(option, numberOf(pairs.back().option) & 0xFFFF);
        return true;
    }
    case Reading::Integer:
    case Reading::IntegerByte: {
        if (!singleName(option) || !readNumber(option, 4, 1, &read))
            return false;
        // Both readings need an exact match and fail without one. They differ in how much of the
        // option value is kept: 0x1234 stays whole for Integer and becomes 0x34 for IntegerByte.
        const LONG mask = reading == Reading::Integer ? 0xFFFF : 0xFF;
        for (const Pair& pair : pairs)
            if (numberOf(pair.device) == static_cast<LONG>(read)) {
                *out = mappedValue(option, numberOf(pair.option) & mask);
                return true;
            }
        return false;
    }
    case Reading::Threshold: {
        if (!singleName(option) || !readNumber(option, 4, 1, &read))
            return false;
        // Here the limits are inclusive: with 10 and 20, a reading of 10 takes the first pair and
        // 11 the second, while 25 is above both and falls back to the last.
        for (const Pair& pair : pairs)
            if (numberOf(pair.device) >= static_cast<LONG>(read)) {
                *out = mappedValue(option, numberOf(pair.option) & 0xFFFF);
                return true;
            }
        *out = mappedValue(option, numberOf(pairs.back().option) & 0xFFFF);
        return true;
    }
    case Reading::Bitmask: {
        const WORD names = option.record->kind22.texts.count;
        if (names > kMaxMaskNames)
            return false;
        DWORD mask = 0;
        for (WORD n = 1; n <= names; ++n) {
            DWORD on = 0;
            if (!readNumber(option, 1, n, &on))
                return false;
            // Name n sets bit n - 1: with the first and third attribute on, the mask is 1 + 4 = 5.
            if (on != 0)
                mask |= 1u << (n - 1);
        }
        // A mask that no pair lists is not a failure; the option is then stored as 0.
        LONG value = 0;
        for (const Pair& pair : pairs)
            if (static_cast<DWORD>(numberOf(pair.device)) == mask) {
                value = numberOf(pair.option) & 0xFF;
                break;
            }
        *out = mappedValue(option, value);
        return true;
    }
    case Reading::Mapped: {
        // The first pair decides how the attribute is read, and pairs of another type are passed
        // over. Text can't be compared this way, so only the number types 1, 4 and 5 are let
        // through.
        const BYTE type = pairs.front().device.type;
        if (!singleName(option) || (type != 1 && type != 4 && type != 5) || !readNumber(option, type, 1, &read))
            return false;
        // The comparison is made against a DWORD, so an entry with fewer than 4 bytes is left out.
        for (const Pair& pair : pairs)
            if (pair.device.type == type && pair.device.length >= sizeof read &&
                ddm_CompareValues(type, &read, pair.device.data) == 0) {
                *out = mappedValue(option, 0);
                // The option's bytes are taken over as they are, cut to the room in the value.
                // mappedValue serves here for the id, type and size, and its stored number is
                // cleared first.
                const DWORD n = pair.option.length < sizeof out->value ? pair.option.length : sizeof out->value;
                std::memset(out->value, 0, sizeof out->value);
                if (pair.option.data != nullptr)
                    std::memcpy(out->value, pair.option.data, n);
                return true;
            }
        return false;
    }
    }
    return false;
}

// Reads the record's single attribute with the record's byte as read type and takes the result
// over without pairs. A false answer ends the whole query, as with readMapped.
bool readDirect(const Option& option, DeviceValue* out)
{
    if (!singleName(option))
        return false;
    const auto& fields = option.record->kind22;
    const DddText* name = ddd_GetKind22Text(option.record, 1);
    WCHAR text[kDevqTextChars] = {};
    DWORD number = 0;
    const WORD method = fields.byte;
    const bool isText = method == 6;
    // A text read goes into a text setting only: the value then owns it.
    if (isText && fields.valueType != 6)
        return false;
    if (name == nullptr || !devq_ReadValue(method, option.source, name->text, option.index,
                                           isText ? static_cast<void*>(text) : &number))
        return false;
    *out = DeviceValue{fields.value2, fields.valueType, fields.valueLength, {}};
    WORD flags = 0;
    ddd_GetVersionedField(option.record, &flags);
    // Tested before a text is allocated, so a text setting keeps a null pointer here and there is
    // nothing to free.
    if (flags & kFlagKeepZero)
        return true;
    if (isText)
        return devq_MakeTextValue(out, fields.value2, text) != 0;
    std::memcpy(out->value, &number, sizeof number);
    return true;
}

// Grows the list by one through a new block. On success the list owns the value's text; on failure
// the list is unchanged and the caller still owns it.
bool append(DeviceValueList* list, const DeviceValue& value)
{
    auto* grown = static_cast<DeviceValue*>(GlobalAlloc(GPTR, (size_t{list->count} + 1) * sizeof(DeviceValue)));
    if (grown == nullptr)
        return false;
    if (list->count != 0)
        std::memcpy(grown, list->values, list->count * sizeof(DeviceValue));
    grown[list->count] = value;
    // Only the old array is freed, not its texts: the copied values point to the same ones.
    GlobalFree(list->values);
    list->values = grown;
    ++list->count;
    return true;
}

// 1 a value in *out, 0 the record gives none, -1 failure.
int readOption(const DddRecord* record, DevqSource source, DeviceValue* out)
{
    WORD flags = 0;
    // A record without this field is skipped and doesn't fail the query.
    if (ddd_GetVersionedField(record, &flags) != 0)
        return 0;
    Option option{record, source, static_cast<WORD>((flags & kFlagIndexed) ? record->kind22.value4 : 0), {}};
    if (record->kind22.byte != kMethodMapped)
        return readDirect(option, out) ? 1 : -1;
    // Entries alternate between device value and option value, so an odd count can't be paired.
    // Four entries give the pairs 1-2 and 3-4.
    const WORD entries = ddd_GetKind11Count(record);
    if (entries % 2 != 0)
        return -1;
    for (WORD n = 1; n < entries; n += 2) {
        Pair pair{};
        if (ddd_GetKind11Entry(record, n, &pair.device.length, &pair.device.type, &pair.device.data) != 0 ||
            ddd_GetKind11Entry(record, static_cast<WORD>(n + 1), &pair.option.length, &pair.option.type,
                               &pair.option.data) != 0)
            return -1;
        option.pairs.push_back(pair);
    }
    for (const auto& row : kReadings)
        if (flags & row.flag)
            return readMapped(option, row.reading, out) ? 1 : -1;
    // A mapped record with none of the reading flags gives no value and is passed over.
    return 0;
}

}  // namespace

// Puts a copy of the text in a new block and stores the pointer to it in the value's bytes. The
// size counts bytes with the terminator, so "AB" gives 6. When allocation fails, *value is left
// untouched.
int devq_MakeTextValue(DeviceValue* value, WORD id, LPCWSTR text)
{
    size_t chars = 0;
    while (text[chars] != 0)
        ++chars;
    const size_t bytes = (chars + 1) * sizeof(WCHAR);
    auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, bytes));
    if (copy == nullptr)
        return 0;
    std::memcpy(copy, text, bytes);
    *value = DeviceValue{id, 6, static_cast<DWORD>(bytes), {}};
    std::memcpy(value->value, &copy, sizeof copy);
    return 1;
}

void devq_FreeValueText(DeviceValue* value)
{
    // Only type 6 holds a pointer; the bytes of other types are numbers and must not be freed. The
    // DeviceValue itself stays with the caller.
    if (value == nullptr || value->type != 6)
        return;
    void* text = nullptr;
    std::memcpy(&text, value->value, sizeof text);
    GlobalFree(text);
}

void devq_FreeValues(DeviceValueList* list)
{
    if (list == nullptr)
        return;
    for (WORD i = 0; i < list->count; ++i)
        devq_FreeValueText(&list->values[i]);
    GlobalFree(list->values);
    *list = DeviceValueList{};
}

// Gives all values or none: one failing record empties both lists and answers 0. The lists are
// overwritten at the start without being freed, so they must not own anything when passed in.
int devq_QueryOptions(DevqSource source, DdmContext* context, DeviceValueList* group3, DeviceValueList* others)
{
    if (context == nullptr || group3 == nullptr || others == nullptr)
        return 0;
    *group3 = DeviceValueList{};
    *others = DeviceValueList{};
    const WORD count = ddd_GetRecordCount(context->primary, kOptionKind);
    for (WORD position = 1; position <= count; ++position) {
        DddRecord* record = nullptr;
        if (ddd_GetRecordByIndex(TRUE, ddm_Pair(context), kOptionKind, position, &record) != 0) {
            ddd_FreeRecord(&record, -1);
            continue;
        }
        DeviceValue value{};
        const int read = readOption(record, source, &value);
        // Taken before the record is freed, because the choice of list below still needs it.
        const bool installed = record->kind22.value1 == kGroupInstalled;
        ddd_FreeRecord(&record, -1);
        if (read == 0)
            continue;
        if (read < 0 || !append(installed ? group3 : others, value)) {
            // A value that was read but could not be appended belongs to no list, so its text has
            // to be freed here.
            if (read > 0)
                devq_FreeValueText(&value);
            devq_FreeValues(group3);
            devq_FreeValues(others);
            return 0;
        }
    }
    return 1;
}
