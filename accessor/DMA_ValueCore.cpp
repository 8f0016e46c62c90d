/*
 * Finds a setting's row in the item tables by id, turns it into an address inside the caller's
 * devmode or printer-data buffer, and reads or writes it there. The lookup comes first; get and
 * set then branch on the ids that share storage: packed pairs, colour lanes and single bits. Plain
 * values are copied by size, while texts and LOGFONTWs travel as an offset when read and as a
 * pointer when written. Writing one of three linked ids also derives a code from the tables below
 * and stores it through a nested write, using what the buffers hold at that moment.
 */
#include "DMA_ValueCore.h"

#include <cstring>

namespace {

// The flag ranges: 32 ids to a 32-bit word.
struct FlagBlock {
    WORD firstId;
    WORD area;
    DWORD wordOffset;
};

// The blocks do not overlap, so the first block that holds an id is the only one. An id's bit is
// its distance from firstId: 0x0504 is bit 3 of the first block, mask 8.
constexpr FlagBlock kFlagBlocks[] = {
    {0x0501, DDM_AREA_DEVMODE, 288},  {0x0521, DDM_AREA_DEVMODE, 292},  {0x0541, DDM_AREA_DEVMODE, 1516},
    {0x1001, DDM_AREA_PRINTER, 8},    {0x1021, DDM_AREA_PRINTER, 4444}, {0x1201, DDM_AREA_PRINTER, 2988},
};

// Read and written as one 32-bit value: the item's own 16 bits in the high half, the 16 bits at
// kYResolutionOffset in the low half.
constexpr WORD kIdPrintQualityAndY = 14;
constexpr DWORD kYResolutionOffset = 96;
// Stored with the opposite sense: a set bit reads as 0 and writing 0 sets the bit.
constexpr WORD kIdInvertedFlag = 0x504;
constexpr WORD kFirstColourId = 392;
constexpr WORD kLastColourId = 403;
constexpr WORD kIdEscapementPair = 311;  // escapement and orientation of item 304 together
constexpr DWORD kEscapementOffset = 596;
constexpr DWORD kOrientationOffset = 600;
constexpr WORD kIdEscapementPair2 = 364;  // the same for item 357
constexpr DWORD kOrientationOffset2 = 828;

// Writing 267, 320 or 341 also writes 325, 326 or 344 in that order of pairing. Items 7 and 295
// are inputs to the last two pairs only.
constexpr WORD kIdOrientation = 7;
constexpr WORD kIdLayout = 295;
constexpr WORD kIdPageOrder = 267;
constexpr WORD kIdPageOrderCode = 325;
constexpr WORD kIdPosition = 320;
constexpr WORD kIdPositionCode = 326;
constexpr WORD kIdPosition2 = 341;
constexpr WORD kIdPosition2Code = 344;

bool isColourId(WORD id)
{
    return id >= kFirstColourId && id <= kLastColourId;
}

// Lanes repeat every three ids: 392 gives 0xFF, 393 gives 0xFF00, 394 gives 0xFF0000, and 395
// starts again at 0xFF. The top byte belongs to no lane.
DWORD colourLaneMask(WORD id)
{
    return 0xFFu << (8 * ((id - kFirstColourId) % 3));
}

// The load and store helpers go through memcpy because an item's offset need not be a multiple of
// its size.
DWORD loadDword(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void storeDword(BYTE* p, DWORD v)
{
    std::memcpy(p, &v, sizeof v);
}

SHORT loadShort(const BYTE* p)
{
    SHORT v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

WCHAR loadChar(const BYTE* p)
{
    WCHAR c;
    std::memcpy(&c, p, sizeof c);
    return c;
}

// Bytes of the text with its terminator when the terminator lies within the capacity, else 0.
// Never reads past the terminator or the capacity's last whole character.
DWORD textBytesWithin(const BYTE* text, DWORD capacity)
{
    for (DWORD i = 0; 2 * i + 2 <= capacity; ++i)
        if (loadChar(text + 2 * i) == 0)
            return 2 * i + 2;
    return 0;
}

// A flag's value is set when any byte of it is: 256 is as true as 1. At most the four bytes of
// a BOOL are read, and at least the first one whatever size is given.
bool flagValueSet(const BYTE* value, LONG size)
{
    const LONG bytes = size < 1 ? 1 : size > 4 ? 4 : size;
    for (LONG i = 0; i < bytes; ++i)
        if (value[i] != 0)
            return true;
    return false;
}

// Bytes of a caller's text with terminator, scanning at most capacity / 2 + 1 characters; a
// longer text reports more than the capacity. The text may sit at an odd address (another
// item's field).
DWORD callerTextBytes(const BYTE* text, DWORD capacity)
{
    DWORD i = 0;
    // With a capacity of 8, three characters give 8 bytes and fit, four give 10 and do not. An
    // endless text stops at index 5 and reports 12, so the caller's comparison still rejects it.
    while (i <= capacity / 2 && loadChar(text + 2 * i) != 0)
        ++i;
    return 2 * i + 2;
}

// Local results of one lookup. The lookup can fill some fields and still fail, so they count only
// when the status is DMA_OK.
struct FoundItem {
    WORD type = 0;
    WORD altType = 0;
    DWORD typeSize = 0;
    DWORD capacity = 0;
    BYTE* address = nullptr;
    ULONGLONG offset = 0;
    WORD area = 0;
};

WORD findItem(WORD id, BYTE* devmode, BYTE* printerData, FoundItem& item)
{
    return dma_FindItem(id, &item.type, &item.altType, &item.typeSize, &item.capacity, devmode, printerData,
                        &item.address, &item.offset, &item.area);
}

}  // namespace

// Row positions matter, since sameRow and crossRow are indexes into this table. Inserting or
// moving a row means renumbering both columns and the 1 to 8 test in dma_DeriveLinkedValue. Rows 1
// to 4 refer only to one another, so a 341 value that starts there cannot land on a 0xFFFF code.
const DmaLinkRow g_dmaLinkRows[DMA_LINK_ROW_COUNT] = {
    {0, 0, 0x0000, 0x0000, 0, 0},         {3, 2, 0x0101, 0x0101, 1, 3},
    {5, 3, 0x0202, 0x0202, 4, 1},         {7, 4, 0x0303, 0x0303, 2, 4},
    {1, 1, 0x0404, 0x0404, 3, 2},         {4, 0xFFFF, 0x0103, 0xFFFF, 5, 5},
    {2, 0xFFFF, 0x0104, 0xFFFF, 5, 8},    {6, 0xFFFF, 0x0204, 0xFFFF, 7, 7},
    {8, 0xFFFF, 0x0203, 0xFFFF, 8, 7},    {9, 5, 0x0606, 0x0606, 9, 9},
    {10, 0xFFFF, 0x0707, 0xFFFF, 10, 10}, {11, 0xFFFF, 0x0808, 0xFFFF, 11, 11},
};

// Orientation 1 with kind 1 and orientation 2 with kind 2 are "same", the mixed pairs "cross".
// Both result columns agree, so the mode does not change the answer here.
const DmaLinkRule g_dmaLayoutRules[5] = {
    {1, 1, 0, 0}, {1, 2, 1, 1}, {2, 2, 0, 0}, {2, 1, 1, 1}, {0, DMA_LINK_RULE_END, 0, 0},
};

extern "C" {

// Texts and LOGFONTWs count as 8 because only an offset or pointer travels, not the data. An
// unknown type returns 0 and leaves size untouched.
int dma_GetTypeSize(WORD, WORD type, DWORD* size)
{
    DWORD s = 0;
    switch (type) {
    case DDM_TYPE_BOOL:
    case DDM_TYPE_LONG:
    case DDM_TYPE_DWORD:
    case DDM_TYPE_FONTFIELD:
        s = 4;
        break;
    case DDM_TYPE_SHORT:
    case DDM_TYPE_WORD:
        s = 2;
        break;
    case DDM_TYPE_STRING:
    case DDM_TYPE_LOGFONT:
        s = 8;
        break;
    case DDM_TYPE_BYTE:
        s = 1;
        break;
    default:
        return 0;
    }
    if (size != nullptr)
        *size = s;
    return 1;
}

// Fills the outputs step by step, so a failure may come after some are already written: with a
// null buffer the type, capacity and offset are set but the address is not.
WORD dma_FindItem(WORD id, WORD* type, WORD* altType, DWORD* typeSize, DWORD* capacity, BYTE* devmode,
                  BYTE* printerData, BYTE** address, ULONGLONG* offset, WORD* area)
{
    // The list ends at a range without items. An id outside every range gives DMA_NO_RANGE, while
    // an id inside a range but without a row gives DMA_FAILED.
    const DdmRange* range = g_ddmRanges;
    while (range->items != nullptr && !(range->firstId <= id && id <= range->lastId))
        ++range;
    if (range->items == nullptr)
        return DMA_NO_RANGE;
    if (area != nullptr)
        *area = range->area;

    // A row with id 0 ends the items, which is why the end test has to come before the id
    // comparison.
    const DdmItem* item = range->items;
    while (item->id != 0 && item->id != id)
        ++item;
    if (item->id == 0)
        return DMA_FAILED;

    if (type != nullptr)
        *type = item->type;
    if (altType != nullptr)
        *altType = item->altType;
    if (capacity != nullptr)
        *capacity = item->capacity;
    if (offset != nullptr)
        *offset = item->offset;

    // The extension lies in the devmode buffer, so its base is only formed from a non-null
    // devmode; adding to null would hide the missing buffer from the check below.
    BYTE* base = nullptr;
    switch (range->area) {
    case DDM_AREA_DEVMODE:
        base = devmode;
        break;
    case DDM_AREA_EXTENSION:
        base = devmode != nullptr ? devmode + DDM_EXTENSION_BASE : nullptr;
        break;
    case DDM_AREA_PRINTER:
        base = printerData;
        break;
    }
    if (base == nullptr)
        return DMA_FAILED;
    if (address != nullptr)
        *address = base + item->offset;

    DWORD size = 0;
    if (!dma_GetTypeSize(id, item->type, &size))
        return DMA_FAILED;
    if (typeSize != nullptr)
        *typeSize = size;
    return DMA_OK;
}

// Only the id decides here, not the item's type; the word that holds the bit is found by
// dma_FindItem.
int dma_GetFlagMask(WORD id, DWORD* mask)
{
    for (const FlagBlock& block : kFlagBlocks)
        if (id >= block.firstId && id < block.firstId + 32) {
            if (mask != nullptr)
                *mask = 1u << (id - block.firstId);
            return 1;
        }
    return 0;
}

// All checks finish before the first write to the caller's outputs, so a failed call leaves them
// as they were.
WORD dma_GetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD* type, DWORD* size, void* value, WORD* area)
{
    if (type == nullptr || size == nullptr || value == nullptr)
        return DMA_FAILED;
    FoundItem item;
    WORD status = findItem(id, devmode, printerData, item);
    if (status != DMA_OK)
        return status;

    // The pair can be reported as one value only while both stored halves agree; dma_SetValue
    // makes them equal again.
    if (id == kIdEscapementPair &&
        loadDword(devmode + kEscapementOffset) != loadDword(devmode + kOrientationOffset))
        return DMA_FAILED;

    BYTE bytes[8] = {};
    DWORD mask = 0;
    // A quality of 600 (0x0258) and a y resolution of 300 (0x012C) read as 0x0258012C.
    if (id == kIdPrintQualityAndY) {
        // Both halves count as signed: quality * 65536 + y resolution.
        DWORD quality = DWORD(LONG(loadShort(item.address)));
        DWORD yResolution = DWORD(LONG(loadShort(devmode + kYResolutionOffset)));
        storeDword(bytes, (quality << 16) + yResolution);
    } else if (isColourId(id)) {
        // The lane is not shifted down: a stored 0x00112233 reads as 0x00002200 for id 393.
        storeDword(bytes, loadDword(item.address) & colourLaneMask(id));
    } else if (dma_GetFlagMask(id, &mask)) {
        bool set = (loadDword(item.address) & mask) != 0;
        storeDword(bytes, (id == kIdInvertedFlag ? !set : set) ? 1u : 0u);
    } else if (item.type == DDM_TYPE_STRING || item.type == DDM_TYPE_LOGFONT) {
        // The offset is relative to the item's area, so a caller needs the reported area to locate
        // the data.
        std::memcpy(bytes, &item.offset, 8);
    } else {
        std::memcpy(bytes, item.address, item.typeSize);
    }

    // An alternative type of 0 means there is none; otherwise it is the type the caller sees.
    WORD reportedType = item.altType != 0 ? item.altType : item.type;
    DWORD reportedSize = 0;
    if (!dma_GetTypeSize(id, reportedType, &reportedSize))
        return DMA_FAILED;
    // A byte reported as a 16-bit value comes back zero-extended.
    std::memset(value, 0, reportedSize);
    // The smaller of the two sizes bounds the copy, so neither the item's bytes nor the reported
    // width is exceeded.
    std::memcpy(value, bytes, reportedSize < item.typeSize ? reportedSize : item.typeSize);

    if (item.type == DDM_TYPE_STRING) {
        // Size now means the stored text, not the 8 bytes placed in value: "AB" reports 6,
        // terminator included.
        reportedSize = textBytesWithin(item.address, item.capacity);
        // A full field without a terminator reports its whole characters.
        if (reportedSize == 0)
            reportedSize = item.capacity & ~1u;
    } else if (item.type == DDM_TYPE_LOGFONT) {
        reportedSize = DDM_LOGFONTW_SIZE;
    }
    *type = reportedType;
    *size = reportedSize;
    if (area != nullptr)
        *area = item.area;
    return DMA_OK;
}

// Checks type and size first, then stores, then mirrors or derives dependent items. Errors found
// before the store leave the buffers unchanged.
WORD dma_SetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD type, LONG size, const void* value)
{
    if (value == nullptr)
        return DMA_FAILED;
    FoundItem item;
    WORD status = findItem(id, devmode, printerData, item);
    if (status != DMA_OK)
        return status;

    // The altType test against 0 keeps a type of 0 from matching an item that has no alternative.
    if (type != item.type && (item.altType == 0 || type != item.altType))
        return DMA_BAD_TYPE;
    DWORD expectedSize = 0;
    if (!dma_GetTypeSize(id, type, &expectedSize))
        return DMA_BAD_TYPE;

    DWORD mask = 0;
    bool isFlag = dma_GetFlagMask(id, &mask) != 0;
    const BYTE* source = nullptr;
    DWORD length = 0;
    if (type == DDM_TYPE_STRING) {
        const BYTE* text;
        std::memcpy(&text, value, sizeof text);
        if (text == nullptr)
            return DMA_FAILED;
        length = callerTextBytes(text, item.capacity);
        // Negative sizes are refused before the cast, which would turn them into huge values. The
        // text with its terminator must fit both the field and the stated size: "AB" needs a size
        // of at least 6.
        if (size < 0 || DWORD(size) > item.capacity || length > item.capacity || length > DWORD(size))
            return DMA_TOO_LONG;
        // The text may lie in the same buffer as the field, hence the overlap-tolerant memmove
        // below.
        source = text;
    } else if (type == DDM_TYPE_LOGFONT) {
        const BYTE* font;
        std::memcpy(&font, value, sizeof font);
        if (font == nullptr)
            return DMA_FAILED;
        if (size < 0 || DWORD(size) > item.capacity)
            return DMA_TOO_LONG;
        // A whole LOGFONTW is copied: a smaller record would be read past its end.
        if (DWORD(size) < DDM_LOGFONTW_SIZE)
            return DMA_BAD_SIZE;
        source = font;
        length = DDM_LOGFONTW_SIZE;
    } else {
        // A flag without an alternative type takes any size, because flagValueSet limits what it
        // reads. Everything else must match its type's size exactly.
        if (!(isFlag && item.altType == 0) && (size < 0 || DWORD(size) != expectedSize))
            return DMA_BAD_SIZE;
        source = static_cast<const BYTE*>(value);
        length = item.typeSize;
    }

    const BYTE* given = static_cast<const BYTE*>(value);
    // Reverses the packing of dma_GetValue: 0x0258012C is stored as 600 and 300.
    if (id == kIdPrintQualityAndY) {
        DWORD both = loadDword(given);
        SHORT quality = SHORT(both >> 16);
        SHORT yResolution = SHORT(both & 0xFFFF);
        std::memcpy(item.address, &quality, 2);
        std::memcpy(devmode + kYResolutionOffset, &yResolution, 2);
    } else if (isColourId(id)) {
        DWORD lane = colourLaneMask(id);
        // Only the id's own lane changes. Writing 0x0000AA00 to id 393 turns 0x00112233 into
        // 0x0011AA33.
        storeDword(item.address, (loadDword(item.address) & ~lane) | (loadDword(given) & lane));
    } else if (isFlag) {
        // The inverted flag looks at bit 0 alone, while other flags are set by any non-zero byte.
        bool set = id == kIdInvertedFlag ? (given[0] & 1) == 0 : flagValueSet(given, size);
        DWORD word = loadDword(item.address);
        storeDword(item.address, set ? word | mask : word & ~mask);
    } else if (type == DDM_TYPE_STRING) {
        // The rest of the field is cleared, so no tail of an earlier, longer text stays stored.
        std::memmove(item.address, source, length);
        // The length was checked against the capacity above, so this subtraction cannot wrap.
        std::memset(item.address + length, 0, item.capacity - length);
    } else {
        // A value given in the wider alternative type keeps its low-order bytes.
        std::memcpy(item.address, source, length);
    }

    // The second half of each pair is copied from the item just written, which keeps the equality
    // that reading item 311 requires.
    if (id == kIdEscapementPair)
        std::memcpy(devmode + kOrientationOffset, item.address, 4);
    else if (id == kIdEscapementPair2)
        std::memcpy(devmode + kOrientationOffset2, item.address, 4);

    if (id != kIdPageOrder && id != kIdPosition && id != kIdPosition2)
        return DMA_OK;

    // The new value's low 16 bits, read no wider than the value given.
    WORD newValue = 0;
    // A one-byte value leaves the upper half of newValue at 0.
    std::memcpy(&newValue, given, expectedSize < 2 ? expectedSize : 2);
    WORD code = 0;
    if (id == kIdPageOrder) {
        // The item itself is already stored here, so a value without a code returns DMA_FAILED
        // with the new value in place and the old code kept.
        if (dma_MapLinkedCode(newValue, &code) != DMA_OK)
            return DMA_FAILED;
        // The nesting is one level deep, since none of the three code items is itself linked.
        return dma_SetValue(kIdPageOrderCode, devmode, printerData, DDM_TYPE_WORD, 2, &code);
    }
    // Layout and orientation are taken as they stand now. Writing items 7 or 295 later does not
    // recompute the code, so they need to be set before 320 or 341.
    BYTE slot[8] = {};
    WORD slotType = 0;
    DWORD slotSize = 0;
    DmaLinkRecord record = {};
    if (dma_GetValue(kIdLayout, devmode, printerData, &slotType, &slotSize, slot, nullptr) != DMA_OK)
        return DMA_FAILED;
    std::memcpy(&record.layout, slot, 2);
    if (dma_GetValue(kIdOrientation, devmode, printerData, &slotType, &slotSize, slot, nullptr) != DMA_OK)
        return DMA_FAILED;
    std::memcpy(&record.orientation, slot, 2);
    record.value = newValue;
    if (dma_DeriveLinkedValue(id, &record, &code) != DMA_OK)
        return DMA_FAILED;
    return dma_SetValue(id == kIdPosition ? kIdPositionCode : kIdPosition2Code, devmode, printerData,
                        DDM_TYPE_WORD, 2, &code);
}

// The value is an index into the table: 2 gives 4, and 9 or more is refused.
WORD dma_MapLinkedCode(WORD value, WORD* code)
{
    static constexpr WORD kCodes[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};
    if (code == nullptr || value >= sizeof kCodes / sizeof kCodes[0])
        return 1;
    *code = kCodes[value];
    return 0;
}

// The second key part falls into kind 1 (1, 4, 16) or kind 2 (2, 8, 32). Orientation 1 with layout
// 8 passes over rule {1, 1} and matches {1, 2}, giving 1; a layout in neither group matches
// nothing and returns 1 as failure.
WORD dma_MatchLinkRule(WORD mode, const DmaLinkRule* rules, const DmaLinkKey* key, WORD* result)
{
    if (rules == nullptr || key == nullptr || result == nullptr)
        return 1;
    bool kind1 = key->k1 == 1 || key->k1 == 4 || key->k1 == 16;
    bool kind2 = key->k1 == 2 || key->k1 == 8 || key->k1 == 32;
    for (const DmaLinkRule* rule = rules; rule->kind != DMA_LINK_RULE_END; ++rule) {
        if (rule->key != key->k0)
            continue;
        // A rule with the right key but an unknown kind ends the search as a failure instead of
        // being skipped.
        if (rule->kind != 1 && rule->kind != 2)
            return 1;
        if ((rule->kind == 1 && kind1) || (rule->kind == 2 && kind2)) {
            *result = mode == 1 ? rule->result1 : rule->result0;
            return 0;
        }
    }
    return 1;
}

// For item 320 a value of 5 matches row 2. With orientation 1, layout 1 leads to sameRow 4 and
// code 0x0404, and layout 2 to crossRow 1 and code 0x0101.
WORD dma_DeriveLinkedValue(WORD id, const DmaLinkRecord* record, WORD* code)
{
    if ((id != kIdPosition && id != kIdPosition2) || record == nullptr || code == nullptr)
        return 1;
    bool first = id == kIdPosition;
    const DmaLinkRow* match = nullptr;
    for (const DmaLinkRow& row : g_dmaLinkRows)
        if ((first ? row.value320 : row.value341) == record->value) {
            match = &row;
            break;
        }
    if (match == nullptr)
        return 1;
    const DmaLinkRow* result = match;
    int index = int(match - g_dmaLinkRows);
    // Rows 0 and 9 to 11 use their own code whatever the orientation and layout, so they succeed
    // even where no layout rule matches.
    if (index >= 1 && index <= 8) {
        DmaLinkKey key = {record->orientation, record->layout};
        WORD cross = 0;
        if (dma_MatchLinkRule(1, g_dmaLayoutRules, &key, &cross) != 0)
            return 1;
        result = &g_dmaLinkRows[cross != 0 ? match->crossRow : match->sameRow];
    }
    *code = first ? result->code320 : result->code341;
    return 0;
}

// Orientation 1 swaps the last two values, 2 swaps the halves: {10, 20, 30, 40} becomes {10, 20,
// 40, 30} or {30, 40, 10, 20}. Each swap undoes itself, so direction 2 (a to b) reverses direction
// 1 (b to a).
LONG dma_SwapQuadByOrientation(LONG direction, LONG orientation, DmaQuad* a, DmaQuad* b)
{
    if ((direction != 1 && direction != 2) || (orientation != 1 && orientation != 2) || a == nullptr ||
        b == nullptr)
        return -5;
    // The source is copied by value, so a and b may be the same object.
    const DmaQuad from = direction == 1 ? *b : *a;
    DmaQuad& to = direction == 1 ? *a : *b;
    if (orientation == 1)
        to = {{from.v[0], from.v[1], from.v[3], from.v[2]}};
    else
        to = {{from.v[2], from.v[3], from.v[0], from.v[1]}};
    return 1;
}

}  // extern "C"
