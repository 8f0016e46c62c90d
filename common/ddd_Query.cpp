/*
 * Finds and reads records spread over a pair of data files, a primary and a chained one, and hands
 * back records, names, option values, data blocks and header fields. An item id is first mapped to
 * a record kind and id; a locate or seek call then leaves the right file positioned, and the read
 * that follows depends on that position, so the two steps must stay together. Records remember the
 * file they came from, which later option lookups and version checks rely on. Fields of a file are
 * reached through their table rows instead, including the capability words that decide when a
 * stored default is replaced by a regional one. Accessors at the end check a record's kind before
 * touching the part of it that belongs to that kind.
 */
#include "ddd_Query.h"

#include <cstring>

#include "Memory.h"
#include "util_Locale.h"
#include "util_Lock.h"
#include "util_Message.h"

namespace {

constexpr WORD kItemModelName = 1;
constexpr WORD kItemModelName2 = 259;
// The comparison with this value is strict, so version 5631 itself still has just the first
// capability word and 5632 is the lowest that can have more.
constexpr DWORD kCapabilityWordsVersion = 5631;
constexpr int kFieldCapabilities = 26;
constexpr int kFieldMoreCapabilities = 39;
constexpr int kFieldItemMask = 12;
constexpr DWORD kLetterPaperBit = 1u << 22;
// Result of the country lookups that means no override: the default read from the file is then
// kept.
constexpr BYTE kCountryUnknown = 254;
constexpr DWORD kJapaneseUi = 1041;

// Must list the same kinds as the switch in ddd_GetRecordName, since ddd_GetRecordNameById uses it
// to decide whether a located record starts with a readable name.
bool hasName(int kind)
{
    return (kind >= 3 && kind <= 6) || kind == 10 || kind == 11 || kind == 13 || kind == 14;
}

// Ids from 4097 to 4368 map to kind 3, apart from 4129 and 4363 to 4365, which fall through to
// kind 4 in ddd_MapDdmId.
bool isPrinterWide(WORD id)
{
    return id >= 4097 && id <= 4368 && id != 4129 && !(id >= 4363 && id <= 4365);
}

// Accepts null so that functions can reset their outputs before validating them; a caller then
// sees zeroed results even when the arguments are rejected.
template <typename T>
void clear(T* out)
{
    if (out != nullptr)
        *out = T{};
}

// Returns a GlobalAlloc copy for the caller to free. Null means either no source text or no
// memory, so callers that must tell these apart test the source first.
LPWSTR copyText(const DddText* text)
{
    if (text == nullptr || text->text == nullptr)
        return nullptr;
    size_t n = 0;
    while (text->text[n] != 0)
        ++n;
    // GPTR zero-fills the block, which supplies the terminator; only the n characters before it
    // are copied below.
    auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR)));
    if (out != nullptr)
        std::memcpy(out, text->text, n * sizeof(WCHAR));
    return out;
}

// Null stands for empty input as well as for a failed allocation; ddd_CopyDataBlock looks at the
// length to separate the two.
void* copyBytes(const void* data, DWORD length)
{
    if (data == nullptr || length == 0)
        return nullptr;
    void* out = GlobalAlloc(GPTR, length);
    if (out != nullptr)
        std::memcpy(out, data, length);
    return out;
}

// Options of a kind 3 item are stored as kind 13, those of a kind 4 item as kind 14. Anything
// other than 3 also yields 14, so callers check the item kind where it matters.
int optionKindOf(int itemKind)
{
    return itemKind == 3 ? 13 : 14;
}

// The data-format version a record was read under: that of its own file.
DWORD recordVersion(const DddRecord* record)
{
    // Without a record or file the version is 0, which fails the minimum-version tests in the
    // accessors below.
    return record != nullptr && record->file != nullptr ? record->file->dataVersion : 0;
}

// The value carries no type or length of its own: the option's type decides how much of it is
// read, so the caller must pass a buffer that fits the options of that item.
bool valueMatches(const DddValue& option, const void* value)
{
    size_t width = 0;
    switch (option.type) {
    case 1:
    case 4:
    case 5:
    case 10: width = 4; break;
    case 2:
    case 3: width = 2; break;
    case 8: width = 1; break;
    // Compared as floats and not as bytes, so 0.0 equals -0.0 and a NaN matches nothing. The
    // copies avoid any alignment demand on the two buffers.
    case 7: {
        if (option.data == nullptr || option.length < 4)
            return false;
        float a = 0;
        float b = 0;
        std::memcpy(&a, option.data, 4);
        std::memcpy(&b, value, 4);
        return a == b;
    }
    case 6: {
        if (option.data == nullptr)
            return false;
        const auto* a = static_cast<LPCWSTR>(option.data);
        const auto* b = static_cast<LPCWSTR>(value);
        size_t i = 0;
        // Stops at the first difference or at the end of a. Comparing "A4" with "A4x" stops at
        // index 2, where 0 differs from 'x', so a mere prefix does not match. Case counts.
        while (a[i] != 0 && a[i] == b[i])
            ++i;
        return a[i] == b[i];
    }
    default: return false;
    }
    // Data shorter than its type's width never matches (it is not read past its end).
    return option.data != nullptr && option.length >= width && std::memcmp(option.data, value, width) == 0;
}

// The item's default option record located in the file that holds the item; the caller reads it.
uint16_t locateDefaultOption(DddPairRef pair, WORD ddmId, DddFile** holder)
{
    // No value is passed, so ids whose record id comes from a value map to id 0; their kinds are
    // turned away by the next test anyway.
    const DddMapping map = ddd_MapDdmId(ddmId, nullptr);
    if (map.kind != 3 && map.kind != 4)
        return kDddError;
    if (map.id == 0)
        return kDddNotFound;
    BYTE fileByte = 0;
    uint16_t status = ddd_LocateRecord(pair.primary, pair.chained, kDddPrimaryFile, map.kind, map.id, 0, &fileByte);
    if (status != kDddOk)
        return status;
    WORD optionId = 0;
    status = ddd_ReadItemOptionId(ddd_FileOfEntry(pair.primary, pair.chained, fileByte), 0, &optionId);
    // The item's file serves as the search selector for its option, and fileByte is then
    // overwritten with the file where the option itself was found. That second value is the one
    // the holder must be taken from.
    if (status == kDddOk)
        status = ddd_LocateRecord(pair.primary, pair.chained, fileByte, optionKindOf(map.kind), optionId, 0, &fileByte);
    if (status == kDddOk)
        *holder = ddd_FileOfEntry(pair.primary, pair.chained, fileByte);
    return status;
}

// Writes v into the first bytes of a default, never past its stored length.
void overrideDefault(void* value, DWORD length, DWORD v, DWORD width)
{
    // A shorter stored value is not grown. With v = 3 and width 2 the bytes 03 00 are written, but
    // if the stored length is 1 only 03 is, as Windows keeps the low byte first.
    const DWORD n = width < length ? width : length;
    std::memcpy(value, &v, n);
}

} // namespace

// Turns an item id into the record kind and record id to search for. The value matters only for
// the four ids from 0x8001 on handled in the switch, where it is the record id itself; a null
// value gives id 0 there.
DddMapping ddd_MapDdmId(WORD ddmId, const WORD* value)
{
    const WORD given = value != nullptr ? *value : 0;
    if (ddmId == kItemModelName || ddmId == kItemModelName2)
        return {1, ddmId};
    // Twelve ids share three records, four ids to each. For 280, (280 - 274) / 4 * 4 is 4, so it
    // maps to 278, as do 278, 279 and 281.
    if (ddmId >= 274 && ddmId <= 285)
        return {4, static_cast<WORD>(274 + (ddmId - 274) / 4 * 4)};
    if (isPrinterWide(ddmId))
        return {3, ddmId};
    switch (ddmId) {
    case 0x8001: return {10, given};
    case 0x8002: return {5, given};
    case 0x8003: return {6, given};
    case 0x800B: return {19, given};
    default: return {4, ddmId};
    }
}

// Two runs of 32 ids share the same 32 bits: 4100 and 4132 both give bit 3, value 8. Zero means
// the id has no bit, which holds from 4161 upwards.
DWORD ddd_ItemMaskBit(WORD ddmId)
{
    if (ddmId >= 4097 && ddmId < 4097 + 32)
        return 1u << (ddmId - 4097);
    if (ddmId >= 4129 && ddmId < 4129 + 32)
        return 1u << (ddmId - 4129);
    return 0;
}

// Locates a record and reads it at the position the locate call left behind. A nonzero
// optionPosition asks for an option of the item instead of the item. On success the caller owns
// the record and frees it with ddd_FreeRecord.
uint16_t ddd_LookupRecord(BOOL full, DddPairRef pair, int kind, WORD id, WORD optionPosition, DddRecord** out)
{
    if (out == nullptr)
        return kDddError;
    *out = nullptr;
    BYTE fileByte = 0;
    uint16_t status = ddd_LocateRecord(pair.primary, pair.chained, kDddPrimaryFile, kind, id, optionPosition, &fileByte);
    if (status != kDddOk)
        return status;
    // What lies at the located position is then an option, so it has to be read with the option's
    // kind, not the item's.
    const int readKind = optionPosition != 0 ? optionKindOf(kind) : kind;
    status = ddd_ReadRecord(full, ddd_FileOfEntry(pair.primary, pair.chained, fileByte), pair.primary, pair.chained,
                            readKind, out);
    // ddd_GetItemOptionRecord later uses this number to choose where an item's option ids are
    // searched, so it must be set on every record handed out.
    if (status == kDddOk)
        (*out)->fileNumber = fileByte;
    return status;
}

uint16_t ddd_GetRecord(BOOL full, DddPairRef pair, int kind, WORD id, WORD optionPosition, DddRecord** out)
{
    return ddd_LookupRecord(full, pair, kind, id, optionPosition, out);
}

// Fetches by place in the kind's index instead of by id. Positions count from 1, and 0 is an
// error.
uint16_t ddd_GetRecordByIndex(BOOL full, DddPairRef pair, int kind, WORD position, DddRecord** out)
{
    if (out == nullptr)
        return kDddError;
    *out = nullptr;
    if (position == 0)
        return kDddError;
    BYTE fileByte = 0;
    uint16_t status = ddd_SeekRecord(TRUE, pair.primary, pair.chained, kDddPrimaryFile, kind, position, &fileByte);
    if (status == kDddOk)
        status = ddd_ReadRecord(full, ddd_FileOfEntry(pair.primary, pair.chained, fileByte), pair.primary,
                                pair.chained, kind, out);
    if (status == kDddOk)
        (*out)->fileNumber = fileByte;
    return status;
}

// Returns 0 for a failed seek or read as well as for a kind without records, so 0 cannot be taken
// as proof that the file is readable.
WORD ddd_GetRecordCount(DddFile* file, int kind)
{
    WORD count = 0;
    if (ddd_SeekKindIndex(file, kind, 4) != kDddOk || ddd_ReadU16(file, &count) != kDddOk)
        return 0;
    return count;
}

// Reads just the name straight from the file, without building the record. The text passes to the
// caller; a missing or empty name is reported as kDddNotFound.
uint16_t ddd_GetRecordNameById(DddPairRef pair, int kind, WORD id, WORD optionPosition, LPWSTR* text)
{
    if (text == nullptr)
        return kDddError;
    *text = nullptr;
    const int named = optionPosition != 0 ? optionKindOf(kind) : kind;
    if (!hasName(named) || id == 0)
        return kDddError;
    BYTE fileByte = 0;
    uint16_t status = ddd_LocateRecord(pair.primary, pair.chained, kDddPrimaryFile, kind, id, optionPosition, &fileByte);
    // Taken before the status is tested, but not used unless the locate call succeeded.
    DddFile* file = ddd_FileOfEntry(pair.primary, pair.chained, fileByte);
    if (status == kDddOk)
        status = ddd_Seek(file, 1, 6);
    DddText name = {};
    if (status == kDddOk)
        status = ddd_ReadTextField(file, &name);
    if (status != kDddOk)
        return status;
    // An empty string may still own a buffer, so it is released before the name is reported as
    // absent.
    if (name.text == nullptr || name.text[0] == 0) {
        ddd_FreeText(&name);
        return kDddNotFound;
    }
    *text = name.text;
    return kDddOk;
}

// The result points into the record and must not be used after the record is freed. A kind without
// a name gives null, while a named kind gives a DddText whose text may itself be null.
const DddText* ddd_GetRecordName(const DddRecord* record)
{
    if (record == nullptr)
        return nullptr;
    switch (record->kind) {
    case 3:
    case 4: return &record->item.name;
    case 5:
    case 6: return &record->limits.name;
    case 10: return &record->paper.name;
    case 11: return &record->font.name;
    case 13:
    case 14: return &record->option.name;
    default: return nullptr;
    }
}

// What out receives depends on kind: for kind 1 it is a string to release with GlobalFree,
// otherwise a DddRecord to release with ddd_FreeRecord. Callers must test kind before casting.
uint16_t ddd_GetItemRecord(BOOL full, DddPairRef pair, WORD ddmId, const void* value, int* kind, void** out)
{
    clear(kind);
    if (out == nullptr || kind == nullptr)
        return kDddError;
    *out = nullptr;
    // The mapping reads the first two bytes of value whatever the item id is, so a non-null value
    // must hold at least a WORD.
    const DddMapping map = ddd_MapDdmId(ddmId, static_cast<const WORD*>(value));
    if (map.kind == 1) {
        DddHeaderInfo header;
        uint16_t status = ddd_ReadHeader(pair.primary, &header);
        if (status != kDddOk)
            return status;
        *out = header.modelName;
        // Detaches the string, now owned by the caller, so that freeing the header does not free
        // it too.
        header.modelName = nullptr;
        ddd_FreeHeaderInfo(&header);
        *kind = 1;
        return kDddOk;
    }
    DddRecord* record = nullptr;
    uint16_t status = ddd_LookupRecord(full, pair, map.kind, map.id, 0, &record);
    if (status != kDddOk)
        return status;
    // For an item of kind 3 or 4 a value selects the matching option, and that option is returned
    // in place of the item. For other kinds the mapping has already used up the value as a record
    // id.
    if ((map.kind == 3 || map.kind == 4) && value != nullptr) {
        DddRecord* option = nullptr;
        status = ddd_FindOptionByValue(full, pair, record, value, kind, &option);
        // The item was needed only to list its options, so it is released whether or not one
        // matched.
        ddd_FreeRecord(&record, -1);
        *out = option;
        return status;
    }
    *kind = map.kind;
    *out = record;
    return kDddOk;
}

// Position, counted from 1, means two things: for kinds 3 and 4 it picks an option of the item,
// while for kinds 5, 6 and 10 it picks a record among those of that kind in the index. Other kinds
// give kDddNotFound.
uint16_t ddd_GetOptionRecord(BOOL full, DddPairRef pair, WORD ddmId, WORD position, int* kind, DddRecord** out)
{
    clear(kind);
    clear(out);
    if (kind == nullptr || out == nullptr || position == 0)
        return kDddError;
    const DddMapping map = ddd_MapDdmId(ddmId, nullptr);
    uint16_t status = kDddNotFound;
    if (map.kind == 3 || map.kind == 4) {
        status = ddd_LookupRecord(full, pair, map.kind, map.id, position, out);
        if (status == kDddOk)
            *kind = optionKindOf(map.kind);
    } else if (map.kind == 5 || map.kind == 6 || map.kind == 10) {
        status = ddd_GetRecordByIndex(full, pair, map.kind, position, out);
        if (status == kDddOk)
            *kind = map.kind;
    }
    return status;
}

// Works from the option list of an item already read, resolving the list entry to an id and then
// reading that option. With useDefault set, the position argument is ignored.
uint16_t ddd_GetItemOptionRecord(BOOL full, BOOL useDefault, DddPairRef pair, const DddRecord* item, WORD position,
                                 int* kind, DddRecord** out)
{
    clear(kind);
    clear(out);
    if (item == nullptr || kind == nullptr || out == nullptr || (item->kind != 3 && item->kind != 4))
        return kDddError;
    if (useDefault)
        position = item->item.defaultPosition;
    else if (position == 0)
        return kDddError;
    // Position 0 can get here only as the item's default position, where it means that there is no
    // default. With 5 options, 1 to 5 are valid and reach list entries 0 to 4.
    if (position == 0 || position > item->item.options.count)
        return kDddNotFound;
    const WORD optionId = item->item.options.items[position - 1].id;
    const int optionKind = optionKindOf(item->kind);
    BYTE fileByte = 0;
    // The search starts from the file the item came from, so the item's fileNumber has to be the
    // one set when it was looked up.
    const WORD selector = item->fileNumber == kDddPrimaryFile ? kDddPrimaryFile : kDddChainedFile;
    uint16_t status = ddd_LocateRecord(pair.primary, pair.chained, selector, optionKind, optionId, 0, &fileByte);
    if (status == kDddOk)
        status = ddd_ReadRecord(full, ddd_FileOfEntry(pair.primary, pair.chained, fileByte), pair.primary,
                                pair.chained, optionKind, out);
    if (status == kDddOk) {
        (*out)->fileNumber = fileByte;
        *kind = optionKind;
    }
    return status;
}

// Reads the options in list order and returns the first whose value matches; equal values further
// on are never reached. A failed read ends the search with that error, so kDddNotFound means that
// the whole list was compared.
uint16_t ddd_FindOptionByValue(BOOL full, DddPairRef pair, const DddRecord* item, const void* value, int* kind,
                               DddRecord** out)
{
    clear(kind);
    clear(out);
    if (item == nullptr || value == nullptr || kind == nullptr || out == nullptr ||
        (item->kind != 3 && item->kind != 4))
        return kDddError;
    if (item->item.options.count == 0)
        return kDddNotFound;
    for (WORD i = 1; i <= item->item.options.count; ++i) {
        DddRecord* option = nullptr;
        int optionKind = 0;
        const uint16_t status = ddd_GetItemOptionRecord(full, FALSE, pair, item, i, &optionKind, &option);
        if (status != kDddOk)
            return status;
        if (valueMatches(option->option.value, value)) {
            *kind = optionKind;
            *out = option;
            return kDddOk;
        }
        // Rejected options are freed within the loop, so at most one option is held at a time.
        ddd_FreeRecord(&option, -1);
    }
    return kDddNotFound;
}

// Follows the reference stored in an option to the record it names, and reports that record's
// kind, which is not the option's own kind.
uint16_t ddd_GetOptionValueRecord(BOOL full, DddPairRef pair, const DddRecord* option, int* kind, DddRecord** out)
{
    clear(kind);
    clear(out);
    if (option == nullptr || kind == nullptr || out == nullptr || (option->kind != 13 && option->kind != 14))
        return kDddError;
    const uint16_t status = ddd_LookupRecord(full, pair, option->option.refKind, option->option.refId, 0, out);
    if (status == kDddOk)
        *kind = option->option.refKind;
    return status;
}

// Gives the caller an own copy of the name, to be released with GlobalFree. Passing a value names
// the matching option rather than the item.
uint16_t ddd_GetItemName(DddPairRef pair, WORD ddmId, const void* value, LPWSTR* text)
{
    if (text == nullptr)
        return kDddError;
    *text = nullptr;
    int kind = 0;
    void* found = nullptr;
    uint16_t status = ddd_GetItemRecord(FALSE, pair, ddmId, value, &kind, &found);
    if (status != kDddOk)
        return status;
    // The model name is already a separate allocation, so it is handed over without another copy.
    if (kind == 1) {
        *text = static_cast<LPWSTR>(found);
        return kDddOk;
    }
    auto* record = static_cast<DddRecord*>(found);
    const DddText* name = ddd_GetRecordName(record);
    // Stays in force when the record has no name text, which separates that case from a failed
    // copy, reported as kDddNoMemory.
    status = kDddError;
    if (name != nullptr && name->text != nullptr) {
        *text = copyText(name);
        status = *text != nullptr ? kDddOk : kDddNoMemory;
    }
    ddd_FreeRecord(&record, -1);
    return status;
}

// Copies name and value out so that they outlive the record. Items of kind 3 and 4 have no value,
// so value stays null and type 0 for them; a record without name text still succeeds with a null
// name.
uint16_t ddd_CopyNameAndValue(DddPairRef, const DddRecord* record, LPWSTR* name, void** value, WORD* type)
{
    clear(name);
    clear(value);
    clear(type);
    if (record == nullptr || name == nullptr || value == nullptr || type == nullptr)
        return kDddError;
    const DddText* text = ddd_GetRecordName(record);
    switch (record->kind) {
    case 3:
    case 4: break;
    // These kinds store no value, so the record's own 16-bit id is given out as one, with type 3,
    // which valueMatches also treats as two bytes wide.
    case 5:
    case 6:
    case 10:
        *value = copyBytes(&record->id, 2);
        *type = 3;
        // The source here is never null or empty, so a null copy can only mean that memory ran
        // out.
        if (*value == nullptr)
            return kDddNoMemory;
        break;
    case 13:
    case 14: {
        const DddValue& v = record->option.value;
        *type = v.type;
        if (v.data != nullptr) {
            *value = copyBytes(v.data, v.length);
            if (*value == nullptr)
                return kDddNoMemory;
        }
        break;
    }
    default: return kDddError;
    }
    if (text != nullptr && text->text != nullptr) {
        *name = copyText(text);
        // The value copied earlier is released and nulled, so a caller that gets this error has
        // nothing to free.
        if (*name == nullptr) {
            if (*value != nullptr)
                GlobalFree(*value);
            *value = nullptr;
            return kDddNoMemory;
        }
    }
    return kDddOk;
}

// Fills a block allocated beforehand with its own copy of the bytes. The count is set even when
// copying fails, so the block must be discarded on error.
uint16_t ddd_CopyDataBlock(DddRecord* block, const DddDataBlock* source)
{
    if (block == nullptr || source == nullptr)
        return kDddError;
    block->dataBlock.count = source->count;
    block->dataBlock.bytes = static_cast<BYTE*>(copyBytes(source->bytes, source->count));
    // Null bytes are correct for an empty source; only a count above 0 with no bytes is a failure.
    return source->count > 0 && block->dataBlock.bytes == nullptr ? kDddNoMemory : kDddOk;
}

// Looks up the kind 18 record whose id the item or option carries and copies it into a new element
// owned by the caller. Id 0 gives kDddNotFound, which ddd_GetOptionInfo accepts as a normal case.
uint16_t ddd_GetItemDataBlock(DddPairRef pair, const DddRecord* record, DddRecord** block)
{
    clear(block);
    if (record == nullptr || block == nullptr)
        return kDddError;
    WORD id = 0;
    if (record->kind == 3 || record->kind == 4)
        id = record->item.dataBlockId;
    else if (record->kind == 13 || record->kind == 14)
        id = record->option.dataBlockId;
    else
        return kDddError;
    if (id == 0)
        return kDddNotFound;
    DddRecord* source = nullptr;
    uint16_t status = ddd_LookupRecord(TRUE, pair, 18, id, 0, &source);
    if (status != kDddOk)
        return status;
    *block = ddd_AllocRecord(source->file, kDddElemDataBlock);
    status = *block != nullptr ? ddd_CopyDataBlock(*block, &source->dataBlock) : kDddNoMemory;
    if (status != kDddOk)
        ddd_FreeRecord(block, -1);
    // The source is released on success and failure alike, since the block holds its own copy.
    ddd_FreeRecord(&source, 18);
    return status;
}

// Gathers name, value and data block into one info record that the caller frees. Position 0
// describes the item itself, any other position one of its options.
uint16_t ddd_GetOptionInfo(DddPairRef pair, WORD ddmId, WORD position, int* kind, DddRecord** info)
{
    clear(kind);
    clear(info);
    if (kind == nullptr || info == nullptr)
        return kDddError;
    DddRecord* record = nullptr;
    uint16_t status = kDddOk;
    if (position != 0) {
        status = ddd_GetOptionRecord(TRUE, pair, ddmId, position, kind, &record);
    } else {
        void* found = nullptr;
        status = ddd_GetItemRecord(TRUE, pair, ddmId, nullptr, kind, &found);
        // For the model name found is a plain string, not a record, so it must be freed and
        // refused before the cast below.
        if (status == kDddOk && *kind == 1) {
            GlobalFree(found);
            return kDddError;
        }
        record = static_cast<DddRecord*>(found);
    }
    if (status != kDddOk)
        return status;
    DddRecord* out = ddd_AllocRecord(record->file, kDddElemOptionInfo);
    if (out == nullptr) {
        ddd_FreeRecord(&record, -1);
        return kDddNoMemory;
    }
    status = ddd_CopyNameAndValue(pair, record, &out->info.name, &out->info.value, &out->info.valueType);
    const int k = record->kind;
    // Other kinds are skipped because ddd_GetItemDataBlock would return an error for them and fail
    // the whole call.
    if (status == kDddOk && (k == 3 || k == 4 || k == 13 || k == 14)) {
        status = ddd_GetItemDataBlock(pair, record, &out->info.block);
        // The data block is optional: when it is not found, the block stays null and the name and
        // value are still delivered.
        if (status == kDddNotFound)
            status = kDddOk;
    }
    ddd_FreeRecord(&record, -1);
    if (status != kDddOk) {
        // Name, value or block may already be attached by now, so the info record is freed as a
        // whole.
        ddd_FreeRecord(&out, -1);
        return status;
    }
    *info = out;
    return kDddOk;
}

uint16_t ddd_GetOptionNameAndValue(DddPairRef pair, WORD ddmId, WORD position, LPWSTR* name, void** value,
                                   WORD* type)
{
    int kind = 0;
    DddRecord* record = nullptr;
    uint16_t status = ddd_GetOptionRecord(TRUE, pair, ddmId, position, &kind, &record);
    // Normally ddd_CopyNameAndValue resets the outputs, but it is not reached when the lookup
    // fails, so they are cleared here.
    if (status != kDddOk) {
        clear(name);
        clear(value);
        clear(type);
        return status;
    }
    status = ddd_CopyNameAndValue(pair, record, name, value, type);
    ddd_FreeRecord(&record, -1);
    return status;
}

// Steps through the stored default option directly to its value without building a record. The
// order of skips and reads mirrors the stored layout, and a missed step would make later bytes be
// read as a length or value.
uint16_t ddd_ReadDefaultValue(DddPairRef pair, WORD ddmId, void** value, WORD* type, DWORD* length)
{
    clear(value);
    clear(type);
    clear(length);
    if (value == nullptr || type == nullptr || length == nullptr)
        return kDddError;
    DddFile* file = nullptr;
    uint16_t status = locateDefaultOption(pair, ddmId, &file);
    WORD nameLength = 0;
    if (status == kDddOk)
        status = ddd_Seek(file, 1, 6);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &nameLength);
    // Skips the name and the six bytes after it together: a name length of 10 moves on by 16.
    if (status == kDddOk)
        status = ddd_Seek(file, 1, nameLength + 6u);
    // Two lists, each led by its 32-bit length, stand between the name and the value. A failed
    // step ends the loop and also prevents the value from being read.
    for (int list = 0; list < 2 && status == kDddOk; ++list) {
        DWORD listLength = 0;
        status = ddd_ReadU32(file, &listLength);
        if (status == kDddOk)
            status = ddd_Seek(file, 1, listLength);
    }
    DddValue v = {};
    if (status == kDddOk)
        status = ddd_ReadValueCopy(file, &v);
    if (status != kDddOk)
        return status;
    *value = v.data;
    *type = v.type;
    *length = v.length;
    return kDddOk;
}

// Takes the stored default and, for a few items, overwrites its first bytes according to the
// region, country or language of the system. Type and length stay as stored, and the caller
// receives the altered buffer.
uint16_t ddd_GetDefaultValue(DddPairRef pair, WORD ddmId, void** value, WORD* type, DWORD* length)
{
    const uint16_t status = ddd_ReadDefaultValue(pair, ddmId, value, type, length);
    // Reading *value needs no null test, because ddd_ReadDefaultValue returns an error when any of
    // the three output pointers is null.
    if (status != kDddOk || *value == nullptr)
        return status;
    DWORD words[3];
    ddd_GetCapabilityBits(pair.primary, words);
    switch (ddmId) {
    case 8:
    case 327:
    case 1824:
    case 1883:
        // Both conditions are needed: the file must declare the capability and the region lookup
        // must return 1. Item 327 then gets 3 and the other three items get 1, as two-byte values.
        if (ddd_TestCapabilityBit(words, kLetterPaperBit) && util_IsLetterRegion(1) == 1)
            overrideDefault(*value, *length, ddmId == 327 ? 3 : 1, 2);
        break;
    case 4356:
        if (ddd_TestCapabilityBit(words, ddd_CapabilityBit(32))) {
            // Capability 39 does not decide whether the override happens; it is passed on as an
            // input to the country lookup.
            const BYTE c = util_GetCountryClass(ddd_TestCapabilityBit(words, ddd_CapabilityBit(39)));
            if (c != kCountryUnknown)
                overrideDefault(*value, *length, c, 1);
        }
        break;
    case 4358:
        if (ddd_TestCapabilityBit(words, ddd_CapabilityBit(33))) {
            const BYTE c = util_GetCountryFlag();
            if (c != kCountryUnknown)
                overrideDefault(*value, *length, c, 1);
        }
        break;
    case 1804: {
        DWORD language = 0;
        // A failed language query and Japanese both keep the stored default; any other language
        // sets the first byte to 1.
        if (util_GetUiLanguageId(&language) == 1 && language != kJapaneseUi)
            overrideDefault(*value, *length, 1, 1);
        break;
    }
    default: break;
    }
    return kDddOk;
}

// A nonzero count in the field's row is fixed; zero means the count is stored in the file as a
// 16-bit number ahead of the elements. The result is 0 for an unknown field or a failed read.
WORD ddd_GetFieldCount(DddFile* file, int k)
{
    const DddFieldRow* row = ddd_SeekField(file, k);
    if (row == nullptr)
        return 0;
    WORD count = row->count;
    if (count == 0 && ddd_ReadU16(file, &count) != kDddOk)
        return 0;
    return count;
}

// Positions at element index of field k (at its 16-bit length for elements with lengths).
static uint16_t seekFieldElement(DddFile* file, int k, WORD size, WORD index, WORD* rowSize)
{
    const DddFieldRow* row = ddd_SeekField(file, k);
    if (row == nullptr)
        return kDddError;
    WORD count = row->count;
    // Reading the count also moves the file past it to the first element, so the offsets below are
    // right in both cases.
    uint16_t status = count == 0 ? ddd_ReadU16(file, &count) : kDddOk;
    if (status != kDddOk)
        return status;
    if (index >= count)
        return kDddError;
    *rowSize = row->size;
    // Elements of fixed size are reached in one jump: index 3 with size 4 moves 12 bytes. The step
    // is the caller's size, not the row's, so the two have to agree.
    if (row->size != 0)
        return ddd_Seek(file, 1, static_cast<DWORD>(index) * size);
    // Elements with lengths can only be reached by walking over the earlier ones. For index 2 two
    // lengths are read and two bodies skipped, which leaves the file at the third element's
    // length.
    for (WORD i = 0; i < index && status == kDddOk; ++i) {
        WORD length = 0;
        status = ddd_ReadU16(file, &length);
        if (status == kDddOk)
            status = ddd_Seek(file, 1, length);
    }
    return status;
}

uint16_t ddd_ReadFieldElement(DddFile* file, int k, WORD size, WORD index, void* destination)
{
    WORD rowSize = 0;
    uint16_t status = seekFieldElement(file, k, size, index, &rowSize);
    if (status == kDddOk)
        status = ddd_Read(file, destination, size);
    return status;
}

// Reads an element of 1 to 4 bytes, low byte first, and widens it with zeros: the bytes 34 12 give
// 0x1234. A failure also returns 0, the same as a stored zero.
DWORD ddd_GetFieldValue(DddFile* file, int k, WORD size, WORD index)
{
    BYTE bytes[4] = {};
    if (size == 0 || size > 4 || ddd_ReadFieldElement(file, k, size, index, bytes) != kDddOk)
        return 0;
    return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
           (static_cast<DWORD>(bytes[3]) << 24);
}

// Reads a whole field of fixed-size elements into one block that the caller frees with GlobalFree.
// An empty field succeeds with count 0 and a null array.
uint16_t ddd_ReadFieldArray(DddFile* file, int k, WORD size, WORD* count, void** array)
{
    clear(count);
    clear(array);
    if (count == nullptr || array == nullptr || size == 0)
        return kDddError;
    const DddFieldRow* row = ddd_SeekField(file, k);
    if (row == nullptr || row->size == 0)
        return kDddError;
    WORD n = row->count;
    uint16_t status = n == 0 ? ddd_ReadU16(file, &n) : kDddOk;
    if (status != kDddOk || n == 0)
        return status;
    // Cannot overflow: the largest product, 65535 * 65535, is 4294836225 and still fits in a
    // DWORD.
    const DWORD bytes = static_cast<DWORD>(n) * size;
    // The position is compared first so that the subtraction cannot wrap. Checking against the
    // remaining bytes before allocating keeps a bad count from requesting memory for data the file
    // does not have.
    if (file->position > file->size || bytes > file->size - file->position)
        return kDddError;
    *array = GlobalAlloc(GPTR, bytes);
    if (*array == nullptr)
        return kDddNoMemory;
    status = ddd_Read(file, *array, bytes);
    if (status != kDddOk) {
        GlobalFree(*array);
        *array = nullptr;
        return status;
    }
    *count = n;
    return kDddOk;
}

// Works only for fields whose row size is 0, meaning that elements carry their own length. The
// size of 0 passed to the seek is harmless because a fixed-size row is refused right after it.
uint16_t ddd_GetFieldString(DddFile* file, int k, WORD index, LPWSTR* text)
{
    clear(text);
    if (text == nullptr)
        return kDddError;
    WORD rowSize = 0;
    uint16_t status = seekFieldElement(file, k, 0, index, &rowSize);
    if (status == kDddOk && rowSize != 0)
        status = kDddError;
    DddText read = {};
    if (status == kDddOk)
        status = ddd_ReadTextField(file, &read);
    if (status == kDddOk)
        *text = read.text;
    return status;
}

LPWSTR ddd_GetFieldStringPtr(DddFile* file, int k, WORD index)
{
    LPWSTR text = nullptr;
    return ddd_GetFieldString(file, k, index, &text) == kDddOk ? text : nullptr;
}

// Spreads one index range over several fields: 0 to 5 use fields 17 to 22, 6 to 13 use elements 0
// to 7 of field 36, and 16 to 24 use elements 8 to 16 of it. Indexes 14 and 15 are refused.
uint16_t ddd_GetModelString(DddFile* file, int index, LPWSTR* text)
{
    clear(text);
    if (index >= 0 && index <= 5)
        return ddd_GetFieldString(file, 17 + index, 0, text);
    if (index >= 6 && index <= 13)
        return ddd_GetFieldString(file, 36, static_cast<WORD>(index - 6), text);
    if (index >= 16 && index <= 24)
        return ddd_GetFieldString(file, 36, static_cast<WORD>(index - 8), text);
    return kDddError;
}

uint16_t ddd_GetModelStringB(DddFile* file, int index, LPWSTR* text)
{
    clear(text);
    if (index == 0)
        return ddd_GetFieldString(file, 30, 0, text);
    if (index == 1)
        return ddd_GetFieldString(file, 33, 0, text);
    return kDddError;
}

// Field k of the primary file holds the id of a kind 12 record, whose data block is returned for
// the caller to free. Null covers a missing field, id 0 and a failed lookup.
BYTE* ddd_GetDataRecord(DddPairRef pair, int k, WORD* value1, WORD* value2, DWORD* bytes)
{
    clear(value1);
    clear(value2);
    clear(bytes);
    const WORD id = static_cast<WORD>(ddd_GetFieldValue(pair.primary, k, 2, 0));
    DddRecord* record = nullptr;
    if (id == 0 || ddd_LookupRecord(TRUE, pair, 12, id, 0, &record) != kDddOk)
        return nullptr;
    BYTE* data = record->bitmap.data;
    if (value1 != nullptr)
        *value1 = record->bitmap.value1;
    if (value2 != nullptr)
        *value2 = record->bitmap.value2;
    if (bytes != nullptr)
        *bytes = record->bitmap.dataBytes;
    // Detached before the record is freed, because the caller now owns the data.
    record->bitmap.data = nullptr;
    ddd_FreeRecord(&record, 12);
    return data;
}

// Returns 0 only when the item has a mask bit, the mask could be read and the bit is set. Ids out
// of range, ids without a bit and an unreadable mask count as clear.
int ddd_IsItemBitClear(DddPairRef pair, WORD ddmId)
{
    if (ddmId < 4097 || ddmId > 4368)
        return 1;
    const DWORD bit = ddd_ItemMaskBit(ddmId);
    if (bit == 0)
        return 1;
    DWORD mask = 0;
    if (ddd_ReadFieldElement(pair.primary, kFieldItemMask, 4, 0, &mask) != kDddOk)
        return 1;
    return (mask & bit) != 0 ? 0 : 1;
}

// Fills three words, 96 bits, with zeros wherever the file has nothing to offer, so older files
// simply test as lacking the later capabilities.
void ddd_GetCapabilityBits(DddFile* file, DWORD words[3])
{
    words[0] = words[1] = words[2] = 0;
    if (file == nullptr)
        return;
    words[0] = ddd_GetFieldValue(file, kFieldCapabilities, 4, 0);
    if (file->dataVersion > kCapabilityWordsVersion) {
        const WORD count = ddd_GetFieldCount(file, kFieldMoreCapabilities);
        // The limit of 2 protects the three-word array when the field holds more elements.
        for (WORD i = 0; i < 2 && i < count; ++i)
            words[1 + i] = ddd_GetFieldValue(file, kFieldMoreCapabilities, 4, i);
    }
}

// Accepts two argument forms. From 0xFFFF0000 on, the low part is a bit number from 0 to 95:
// 0xFFFF0021 is bit 33, tested as bit 1 of words[1]. Anything else is a mask for words[0], where
// one shared bit is enough.
int ddd_TestCapabilityBit(const DWORD words[3], DWORD argument)
{
    if (argument >= 0xFFFF0000u && argument - 0xFFFF0000u < 96) {
        const DWORD n = argument - 0xFFFF0000u;
        return (words[n / 32] >> (n % 32)) & 1u;
    }
    return (words[0] & argument) != 0 ? 1 : 0;
}

int ddd_HasCapability(DddFile* file, DWORD argument)
{
    if (file == nullptr || file->image == nullptr)
        return 0;
    DWORD words[3];
    ddd_GetCapabilityBits(file, words);
    return ddd_TestCapabilityBit(words, argument);
}

// Reads a field that exists only from a certain data version on, with a different minimum per
// kind. On error *value is left untouched, so callers must check the status.
uint16_t ddd_GetVersionedField(const DddRecord* record, WORD* value)
{
    if (record == nullptr || value == nullptr)
        return kDddError;
    const DWORD version = recordVersion(record);
    switch (record->kind) {
    case 10:
        if (version < 1280)
            return kDddError;
        *value = record->paper.value1280;
        return kDddOk;
    case 11:
        if (version < 256)
            return kDddError;
        *value = record->font.value;
        return kDddOk;
    case 15:
        if (version < 1280)
            return kDddError;
        *value = record->jobAttr.value1280;
        return kDddOk;
    case 22:
        if (version < 4096)
            return kDddError;
        *value = record->kind22.value3;
        return kDddOk;
    default: return kDddError;
    }
}

uint16_t ddd_GetKind19Byte(const DddRecord* record, BYTE* value)
{
    if (record == nullptr || value == nullptr || record->kind != 19 || recordVersion(record) < 512)
        return kDddError;
    *value = record->kind19.byte;
    return kDddOk;
}

uint16_t ddd_GetKind21Count(const DddRecord* record, WORD* count)
{
    if (record == nullptr || count == nullptr || record->kind != 21 || recordVersion(record) < 768)
        return kDddError;
    *count = record->preset.count;
    return kDddOk;
}

// Positions count from 1 and each output pointer may be null. The storage pointer is obtained from
// the entry inside the record, so the record must be kept while it is in use.
uint16_t ddd_GetKind21Entry(const DddRecord* record, WORD position, WORD* ddmId, DWORD* length, BYTE* type,
                            const void** storage)
{
    if (record == nullptr || record->kind != 21 || recordVersion(record) < 768)
        return kDddError;
    if (position == 0 || position > record->preset.count)
        return kDddNotFound;
    const DddPreset& entry = record->preset.entries[position - 1];
    if (ddmId != nullptr)
        *ddmId = entry.ddmId;
    if (length != nullptr)
        *length = entry.value.length;
    if (type != nullptr)
        *type = entry.value.type;
    if (storage != nullptr)
        *storage = ddd_InlineValueData(&entry.value);
    return kDddOk;
}

uint16_t ddd_GetKind56RefA(const DddRecord* record, DddPair* pair)
{
    if (record == nullptr || pair == nullptr || (record->kind != 5 && record->kind != 6))
        return kDddError;
    *pair = record->limits.pairA;
    return kDddOk;
}

uint16_t ddd_GetKind56RefB(const DddRecord* record, DddPair* pair)
{
    if (record == nullptr || pair == nullptr || (record->kind != 5 && record->kind != 6))
        return kDddError;
    *pair = record->limits.pairB;
    return kDddOk;
}

// Shared by the two lists of kinds 5 and 6. Positions count from 1, so callers can step upwards
// until kDddNotFound marks the end.
static uint16_t idAt(const DddList<DddIdElem>& list, WORD position, WORD* id)
{
    if (position == 0 || position > list.count)
        return kDddNotFound;
    *id = list.items[position - 1].id;
    return kDddOk;
}

uint16_t ddd_GetKind56Entry(const DddRecord* record, WORD position, WORD* id)
{
    if (record == nullptr || id == nullptr || (record->kind != 5 && record->kind != 6))
        return kDddError;
    return idAt(record->limits.ddmIds, position, id);
}

uint16_t ddd_GetKind56EntryId(const DddRecord* record, WORD position, WORD* id)
{
    if (record == nullptr || id == nullptr || (record->kind != 5 && record->kind != 6))
        return kDddError;
    return idAt(record->limits.ids, position, id);
}

// Resolves the bitmap a kind 9 record refers to and passes its data to the caller to free. On
// failure data and bytes are cleared, but first and second keep their old contents.
uint16_t ddd_GetPictureData(DddPairRef pair, const DddRecord* picture, WORD* first, WORD* second, BYTE** data,
                            DWORD* bytes)
{
    clear(data);
    clear(bytes);
    if (picture == nullptr || picture->kind != 9 || data == nullptr)
        return kDddError;
    DddRecord* bitmap = nullptr;
    const uint16_t status = ddd_LookupRecord(TRUE, pair, 12, picture->picture.placement.bitmapId, 0, &bitmap);
    if (status != kDddOk)
        return status;
    if (first != nullptr)
        *first = picture->picture.placement.first;
    if (second != nullptr)
        *second = picture->picture.placement.second;
    *data = bitmap->bitmap.data;
    if (bytes != nullptr)
        *bytes = bitmap->bitmap.dataBytes;
    // Keeps ddd_FreeRecord from releasing the data just handed out.
    bitmap->bitmap.data = nullptr;
    ddd_FreeRecord(&bitmap, 12);
    return kDddOk;
}

// Here n counts from 0 to 7, unlike the positions elsewhere, which start at 1.
uint16_t ddd_GetPaperPair(const DddRecord* record, int n, DddPair* pair)
{
    if (record == nullptr || pair == nullptr || record->kind != 10 || n < 0 || n > 7)
        return kDddError;
    *pair = record->paper.pairs[n];
    return kDddOk;
}

const DddText* ddd_GetKind11Text(const DddRecord* record, WORD position)
{
    if (record == nullptr || record->kind != 11 || position == 0 || position > record->font.list1.count)
        return nullptr;
    return &record->font.list1.texts[position - 1];
}

// The pointer belongs to the record and lives as long as it does. When null is returned, the byte
// count has been set to 0.
const BYTE* ddd_GetKind11Data(const DddRecord* record, DWORD* bytes)
{
    clear(bytes);
    if (record == nullptr || record->kind != 11 || record->font.data == nullptr)
        return nullptr;
    if (bytes != nullptr)
        *bytes = record->font.dataBytes;
    return record->font.data;
}

// Serves kind 22 as well as kind 11, so ddd_GetKind11Entry can check positions for both with one
// call.
WORD ddd_GetKind11Count(const DddRecord* record)
{
    if (record == nullptr)
        return 0;
    if (record->kind == 11)
        return record->font.valueCount;
    if (record->kind == 22)
        return record->kind22.values.count;
    return 0;
}

uint16_t ddd_GetKind11Entry(const DddRecord* record, WORD position, DWORD* length, BYTE* type, const void** value)
{
    if (record == nullptr || (record->kind != 11 && record->kind != 22))
        return kDddError;
    const WORD count = ddd_GetKind11Count(record);
    if (position == 0 || position > count)
        return kDddNotFound;
    // The two kinds keep their values in different structures, but both end in the same value
    // type, so the outputs below need no further case split.
    const DddInlineValue& v =
        record->kind == 11 ? record->font.values[position - 1] : record->kind22.values.items[position - 1].value;
    if (length != nullptr)
        *length = v.length;
    if (type != nullptr)
        *type = v.type;
    if (value != nullptr)
        *value = ddd_InlineValueData(&v);
    return kDddOk;
}

const DddText* ddd_GetJobAttrCommand(const DddRecord* record)
{
    return record != nullptr && record->kind == 15 ? &record->jobAttr.command : nullptr;
}

const DddText* ddd_GetJobAttrText2(const DddRecord* record)
{
    return record != nullptr && record->kind == 15 ? &record->jobAttr.second : nullptr;
}

// Position counts from 1, and null is returned past the end. The text stays owned by the record.
const DddText* ddd_GetKind22Text(const DddRecord* record, WORD position)
{
    if (record == nullptr || record->kind != 22 || position == 0 || position > record->kind22.texts.count)
        return nullptr;
    return &record->kind22.texts.items[position - 1].text;
}
