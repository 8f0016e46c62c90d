/*
 * Moves groups of settings between the driver's buffers and fixed-layout records, steered by
 * tables that pair an item id with a place in the record. dma_GetRecordFields fills a record from
 * the buffers and dma_PutRecordFields writes one back, row by row through the value core. The
 * stored-record calls check the kind, pick its table and find a record by name or index before
 * moving data. A list keeps one state byte beside each record; lookups filter on it, and applying
 * or deleting a record changes it. Kind 4 also holds four values that are converted for the
 * current orientation in both directions.
 */
#include "DMA_Records.h"

#include <cstdio>
#include <cstring>

#include "CodePage.h"
#include "DMA_Text.h"
#include "DMA_Values.h"
#include "Memory.h"

namespace {

// Field tables: {DDM id, type, alternative type, offset in the record, size in the record}.
constexpr DdmItem kKind2[] = {
    {297, 6, 0, 0, 66},     {299, 6, 0, 66, 130},   {301, 5, 0, 196, 4},   {300, 8, 0, 200, 1},
    {0x507, 1, 0, 204, 4},  {302, 8, 0, 208, 1},    {303, 3, 0, 210, 2},   {0x508, 1, 0, 212, 4},
    {304, 9, 0, 216, 92},   {0, 0, 0, 0, 0},
};
// Sizes are bytes with the terminator included, so the first text takes 40 characters in its 82
// bytes and the next field starts at 82.
constexpr DdmItem kKind3[] = {
    {1819, 6, 0, 0, 82}, {1820, 6, 0, 82, 82}, {1821, 6, 0, 164, 418}, {1822, 6, 0, 582, 62},
    {1823, 6, 0, 644, 62}, {0, 0, 0, 0, 0},
};
// The quad of kind 4 moves through dma_OrientQuad; only its number is a plain field.
constexpr DdmItem kKind4[] = {{1824, 3, 0, 0, 2}, {0, 0, 0, 0, 0}};
// The quad rows all have offset 0, so this table must not be used to move data: they would overlay
// the number. It serves lookups, such as dma_GetRecordName picking row 1824; moves use kKind4.
constexpr DdmItem kKind4Enum[] = {
    {1824, 3, 0, 0, 2}, {1825, 4, 0, 0, 4}, {1826, 4, 0, 0, 4}, {1827, 4, 0, 0, 4}, {1828, 4, 0, 0, 4}, {0, 0, 0, 0, 0},
};
// No row here acts as a name. Records of this kind are addressed by index, and nameIdOf gives 0
// for them.
constexpr DdmItem kKind5[] = {
    {1794, 3, 0, 0, 2},     {1795, 6, 0, 2, 258},   {1796, 3, 0, 260, 2},   {1797, 6, 0, 262, 82},
    {1798, 6, 0, 344, 166}, {1810, 3, 0, 510, 2},   {1811, 3, 0, 512, 2},   {1812, 3, 0, 514, 2},
    {1813, 6, 0, 516, 18},  {1814, 3, 0, 534, 2},   {1815, 3, 0, 536, 2},   {1816, 6, 0, 538, 120},
    {1817, 6, 0, 658, 42},  {1818, 6, 0, 700, 42},  {0, 0, 0, 0, 0},
};

// The version at offset 0 has no row because no item supplies it. These rows are filled when a
// record is read out but skipped when one is written back.
constexpr DdmItem kUserHeader[] = {{0x200B, 3, 0, 2, 2}, {0x200C, 3, 0, 4, 2}, {0x1411, 3, 0, 6, 2}, {0, 0, 0, 0, 0}};
constexpr DdmItem kUserA[] = {
    {0x1409, 6, 0, 76, 50}, {0x140A, 6, 0, 126, 10}, {0x141A, 3, 0, 136, 2}, {0x141B, 6, 0, 138, 258},
    {0x1427, 6, 0, 396, 34}, {0, 0, 0, 0, 0},
};
constexpr DdmItem kUserB[] = {
    {0x141E, 6, 0, 432, 66}, {0x141C, 6, 0, 498, 26}, {0x1429, 6, 0, 524, 34}, {0x142F, 6, 0, 558, 66},
    {0x142D, 8, 0, 624, 1},  {0x1431, 1, 0, 628, 4},  {0x1433, 1, 0, 632, 4},  {0x1435, 1, 0, 636, 4},
    {0x143A, 3, 0, 640, 2},  {0x143C, 6, 0, 642, 50}, {0x143E, 6, 0, 692, 34}, {0, 0, 0, 0, 0},
};
constexpr DdmItem kUserC[] = {
    {0x1436, 6, 0, 730, 66}, {0x1437, 6, 0, 796, 34}, {0x1438, 6, 0, 830, 66}, {0x1440, 6, 0, 896, 50},
    {0x1441, 6, 0, 946, 34}, {0x143F, 8, 0, 980, 1},  {0, 0, 0, 0, 0},
};

constexpr WORD kIdFaxCount = 380;
constexpr WORD kIdOrientation = 7;
constexpr WORD kIdSetTo7Request = 0x142B;
constexpr WORD kQuadIds[4] = {1827, 1828, 1826, 1825};  // the quad in orientation order
// Seven characters and the terminator make 16 bytes, and comparisons cover all of them.
constexpr char16_t kFaxTag[8] = u"DFAX001";

// One field's journey from an older record layout to the current one, as byte offsets with the
// destination first.
struct Move {
    WORD to;
    WORD from;
    WORD bytes;
};
// The first entry takes the 66 bytes at offset 72 of a version 1 record to offset 432, where
// kUserB expects item 0x141E.
constexpr Move kFromV1[] = {{432, 72, 66}, {498, 138, 26}, {76, 164, 50}, {126, 214, 10}, {136, 224, 2}, {138, 226, 258}};
// Two block moves are enough because the fields keep their order and only shift by two bytes. The
// second covers 432 to 557, the first three rows of kUserB.
constexpr Move kFromV2[] = {{76, 74, 354}, {432, 430, 126}};
// Some texts trade places: old offset 642 goes to 730, while the new 642 is filled from 808. This
// works in any order only because source and destination are separate records.
constexpr Move kFromV3[] = {
    {76, 74, 354},  {432, 432, 66}, {498, 498, 26}, {524, 524, 34}, {558, 558, 66},  {624, 624, 1},
    {628, 628, 4},  {632, 632, 4},  {636, 636, 4},  {640, 640, 2},  {642, 808, 50},  {692, 858, 34},
    {730, 642, 66}, {796, 708, 34}, {830, 742, 66}, {896, 894, 50}, {946, 944, 34},  {980, 892, 1},
};

template <size_t N>
void applyMoves(const BYTE* from, BYTE* to, const Move (&moves)[N])
{
    for (const Move& m : moves)
        std::memcpy(to + m.to, from + m.from, m.bytes);
}

// The context must not be null. The exports check the kind first, so the null result for other
// kinds does not reach them.
DmaRecordList* listOf(DmaContext* context, DWORD kind)
{
    switch (kind) {
    case 2:
        return &context->kind2;
    case 3:
        return &context->kind3;
    case 4:
        return &context->kind4;
    case 5:
        return &context->kind5;
    }
    return nullptr;
}

// Gives the item id whose field identifies a record: a text for kinds 2 and 3, a 16-bit number for
// kind 4, and 0 where there is no name.
WORD nameIdOf(DWORD kind)
{
    return kind == 2 ? 297 : kind == 3 ? 1819 : kind == 4 ? 1824 : 0;
}

LONG notFoundCode(DWORD kind)
{
    return kind == 4 ? DMA_E_NO_NUMBER : DMA_E_NO_NAME;
}

// An empty list may have null arrays, since no loop or index then touches them. The list pointer
// itself must be valid.
bool listUsable(const DmaRecordList* list)
{
    return list->count == 0 || (list->states != nullptr && list->first != nullptr);
}

// The index is zero-based and unchecked, so callers compare it with count first. The step is the
// list's own stride, and the cast makes the product pointer-sized.
BYTE* recordAt(const DmaRecordList* list, DWORD index)
{
    return list->first + SIZE_T(index) * list->stride;
}

// 1-based index of a kind-5 argument, 0 when it is out of the list.
DWORD indexOf(const DmaRecordList* list, const char* nameOrIndex)
{
    // The argument is a number carried in a pointer and is not dereferenced. Only the low 16 bits
    // count, so 0x10003 selects record 3.
    const DWORD index = DWORD(reinterpret_cast<UINT_PTR>(nameOrIndex) & 0xFFFF);
    return index == 0 || index > list->count ? 0 : index;
}

// Returns null for an id the table lacks. DMA_ApplyData relies on 297 and 1819 being present in
// their tables and uses the row directly.
const DdmItem* findRow(const DdmItem* table, WORD id)
{
    for (const DdmItem* row = table; row->id != 0; ++row)
        if (row->id == id)
            return row;
    return nullptr;
}

// Kind 4's number: at most five characters, a digit first, digits up to the first other
// character, 1 to 65535.
bool parseRecordNumber(const char* name, WORD* number)
{
    // Counting stops at six, which is enough to tell a text that is too long without reading the
    // rest of it.
    size_t n = 0;
    while (n < 6 && name[n] != 0)
        ++n;
    if (n > 5 || name[0] < '0' || name[0] > '9')
        return false;
    // "12a" gives 12 and "007" gives 7. Five digits reach at most 99999, so the sum cannot
    // overflow before the range check refuses values such as 70000.
    DWORD value = 0;
    for (size_t i = 0; i < n && name[i] >= '0' && name[i] <= '9'; ++i)
        value = value * 10 + DWORD(name[i] - '0');
    if (value < 1 || value > 65535)
        return false;
    *number = WORD(value);
    return true;
}

// Reads a value of up to four bytes into a LONG. Shorter values are zero-extended, so a caller
// expecting a signed 16-bit item must narrow the result itself.
bool readWord(WORD id, BYTE* devmode, BYTE* printerData, LONG* value)
{
    BYTE slot[8] = {};
    WORD type = 0;
    DWORD size = 0;
    if (dma_GetValue(id, devmode, printerData, &type, &size, slot, nullptr) != DMA_OK)
        return false;
    DWORD v = 0;
    std::memcpy(&v, slot, size < 4 ? size : 4);
    *value = LONG(v);
    return true;
}

}  // namespace

const DdmItem* dma_RecordFieldTable(DWORD kind)
{
    switch (kind) {
    case 2:
        return kKind2;
    case 3:
        return kKind3;
    case 4:
        return kKind4Enum;
    case 5:
        return kKind5;
    }
    return nullptr;
}

const DdmItem* dma_UserSettingTable(int index)
{
    static constexpr const DdmItem* kTables[] = {kUserHeader, kUserA, kUserB, kUserC};
    return index >= 0 && index < 4 ? kTables[index] : nullptr;
}

// The two records must be distinct, because out is cleared before the fields of old are copied. A
// version 4 record is copied whole; older ones go through their move table, and fields without a
// move stay zero.
int dma_UpgradeUserSettingInfo(const UserSettingInfo* old, UserSettingInfo* out, BOOL setTo7)
{
    if (old == nullptr || out == nullptr)
        return 0;
    const BYTE* from = reinterpret_cast<const BYTE*>(old);
    BYTE* to = reinterpret_cast<BYTE*>(out);
    WORD version;
    std::memcpy(&version, from, 2);
    if (version < 1 || version > 4)
        return 0;
    std::memset(to, 0, sizeof *out);
    switch (version) {
    case 1:
        applyMoves(from, to, kFromV1);
        break;
    case 2:
        applyMoves(from, to, kFromV2);
        break;
    case 3:
        applyMoves(from, to, kFromV3);
        break;
    default:
        std::memcpy(to, from, sizeof *out);
        break;
    }
    // The move tables of versions 1 and 2 have no source for item 0x143A, so it would stay 0.
    // Versions 3 and 4 bring their own value, which must not be overwritten.
    if (setTo7 && version <= 2)
        out->item143A = 7;
    return 1;
}

// Writes a record's fields into the buffers in table order. The first refused value ends the run
// with 0, and rows before it stay written, so a failure does not mean that nothing changed.
int dma_PutRecordFields(BYTE* devmode, BYTE* printerData, const DdmItem* table, const BYTE* record)
{
    if (table == nullptr || record == nullptr)
        return 0;
    for (const DdmItem* row = table; row->id != 0; ++row) {
        const BYTE* field = record + row->offset;
        WORD status;
        if (row->type == DDM_TYPE_STRING) {
            // The text is read only inside its field; one without a terminator there is
            // longer than the field and refused by the core.
            WCHAR text[260] = {};
            // The limit of 518 bytes keeps the last element of text zero whatever the field holds.
            const DWORD fieldBytes = row->capacity < sizeof text - 2 ? row->capacity : DWORD(sizeof text - 2);
            std::memcpy(text, field, fieldBytes);
            DWORD chars = 0;
            while (chars < fieldBytes / 2 && text[chars] != 0)
                ++chars;
            // "abc" in a 66-byte field is passed as 8 bytes. With no terminator in the field the
            // size becomes 68, two more than it can hold, which forces the refusal.
            const DWORD bytes = chars < fieldBytes / 2 ? 2 * chars + 2 : row->capacity + 2;
            // Texts and fonts are handed over as the address of a pointer to the data, while the
            // plain values further down pass the address of the data itself.
            const WCHAR* pointer = text;
            status = dma_SetValue(row->id, devmode, printerData, row->type, LONG(bytes), &pointer);
        } else if (row->type == DDM_TYPE_LOGFONT) {
            const BYTE* pointer = field;
            status = dma_SetValue(row->id, devmode, printerData, row->type, LONG(row->capacity), &pointer);
        } else {
            status = dma_SetValue(row->id, devmode, printerData, row->type, LONG(row->capacity), field);
        }
        if (status != DMA_OK)
            return 0;
    }
    return 1;
}

// The reverse of dma_PutRecordFields. A failure returns 0 and leaves the rows already read in the
// record, so a caller needing all or nothing must fill a temporary one.
int dma_GetRecordFields(BYTE* devmode, BYTE* printerData, const DdmItem* table, BYTE* record)
{
    if (table == nullptr || record == nullptr)
        return 0;
    for (const DdmItem* row = table; row->id != 0; ++row) {
        BYTE* field = record + row->offset;
        if (row->type == DDM_TYPE_STRING || row->type == DDM_TYPE_LOGFONT) {
            BYTE* address = nullptr;
            DWORD capacity = 0;
            if (dma_FindItem(row->id, nullptr, nullptr, nullptr, &capacity, devmode, printerData, &address, nullptr,
                             nullptr) != DMA_OK)
                return 0;
            // The whole storage is copied, not just the text up to its terminator. The smaller
            // capacity sets the limit, and if the item is shorter, the end of the field keeps its
            // former bytes.
            std::memcpy(field, address, row->capacity < capacity ? row->capacity : capacity);
            continue;
        }
        BYTE slot[8] = {};
        WORD type = 0;
        DWORD size = 0;
        if (dma_GetValue(row->id, devmode, printerData, &type, &size, slot, nullptr) != DMA_OK)
            return 0;
        // The row decides the byte count, so a plain value's row must not be wider than the
        // eight-byte slot.
        std::memcpy(field, slot, row->capacity);
    }
    return 1;
}

// As the callers use it, direction 1 fills a, the stored form, from b, and direction 2 fills b
// from a. The orientation is read afresh on each call.
int dma_OrientQuad(BYTE* devmode, BYTE* printerData, LONG direction, DmaQuad* a, DmaQuad* b)
{
    LONG orientation = 0;
    if (!readWord(kIdOrientation, devmode, printerData, &orientation))
        return 0;
    // The narrowing restores the sign that readWord drops: 0xFFFF becomes -1.
    return dma_SwapQuadByOrientation(direction, LONG(SHORT(orientation)), a, b) == 1;
}

// Builds the text that lookups compare. A number becomes decimal digits without leading zeros, so
// 12 gives "12"; a UTF-16 field is converted to the ANSI code page. The caller releases the result
// with GlobalFree.
int dma_GetRecordName(const DdmItem* table, WORD nameId, const BYTE* record, LPSTR* out)
{
    if (table == nullptr || record == nullptr || out == nullptr)
        return 0;
    const DdmItem* row = findRow(table, nameId);
    if (row == nullptr)
        return 0;
    const BYTE* field = record + row->offset;
    if (row->type == DDM_TYPE_WORD) {
        WORD number;
        std::memcpy(&number, field, 2);
        char text[8];
        const int n = std::snprintf(text, sizeof text, "%u", unsigned(number));
        LPSTR copy = static_cast<LPSTR>(GlobalAlloc(GPTR, SIZE_T(n) + 1));
        if (copy == nullptr)
            return 0;
        std::memcpy(copy, text, SIZE_T(n) + 1);
        *out = copy;
        return 1;
    }
    if (row->type != DDM_TYPE_STRING)
        return 0;
    // A field without a terminator is taken at its full length, up to 259 characters.
    WCHAR text[260] = {};
    const DWORD fieldChars = row->capacity / 2 < 259 ? row->capacity / 2 : 259;
    std::memcpy(text, field, SIZE_T(fieldChars) * 2);
    int chars = 0;
    while (DWORD(chars) < fieldChars && text[chars] != 0)
        ++chars;
    LONG length = 0;
    return dma_WideToAnsiAllocN(text, chars, out, &length, CP_ACP);
}

// Returns the first record whose state shares a bit with stateMask and whose name matches byte for
// byte, case included. For kind 4, "7" finds number 7 but "007" does not.
BYTE* dma_FindRecordByName(const DdmItem* table, const DmaRecordList* list, WORD nameId, const char* name,
                           BYTE stateMask, BYTE** state)
{
    if (table == nullptr || list == nullptr || name == nullptr || !listUsable(list))
        return nullptr;
    for (DWORD i = 0; i < list->count; ++i) {
        // A state byte of 0 passes no mask, not even 0xFF.
        if ((list->states[i] & stateMask) == 0)
            continue;
        BYTE* record = recordAt(list, i);
        LPSTR own = nullptr;
        // A name that cannot be built ends the search; later records are not tried.
        if (!dma_GetRecordName(table, nameId, record, &own))
            return nullptr;
        const bool same = std::strcmp(own, name) == 0;
        GlobalFree(own);
        if (same) {
            if (state != nullptr)
                *state = &list->states[i];
            return record;
        }
    }
    return nullptr;
}

// Captures the current settings into a stored record. Mode 1 takes the last record of the list,
// whatever its state, so the list must already include the slot to fill; mode 0 overwrites the
// record that the name or index selects.
LONG dma_ApplyRecord(BYTE* devmode, BYTE* printerData, const DdmItem* table, DWORD kind, DmaRecordList* list,
                     WORD nameId, DWORD mode, const char* nameOrIndex, BYTE** record)
{
    if (list == nullptr || record == nullptr || !listUsable(list))
        return DMA_E_FAILED;
    BYTE* target = nullptr;
    BYTE* state = nullptr;
    if (mode == 1) {
        // Without this check, count - 1 would wrap to a huge index.
        if (list->count == 0)
            return DMA_E_NO_INDEX;
        target = recordAt(list, list->count - 1);
        state = &list->states[list->count - 1];
    } else if (mode == 0) {
        if (kind == 5) {
            const DWORD index = indexOf(list, nameOrIndex);
            if (index == 0 || list->states[index - 1] == DMA_STATE_FREE)
                return DMA_E_NO_INDEX;
            // Indexes from the client start at 1, so 3 selects states[2] and the third record.
            target = recordAt(list, index - 1);
            state = &list->states[index - 1];
        } else {
            target = dma_FindRecordByName(table, list, nameId, nameOrIndex, 0xFF, &state);
            if (target == nullptr)
                return notFoundCode(kind);
        }
    } else {
        return DMA_E_BAD_MODE;
    }
    if (!dma_GetRecordFields(devmode, printerData, table, target))
        return DMA_E_FAILED;
    // The quad has no row in the table used for moving data. It is read in kQuadIds order and
    // converted by direction 1, and DMA_AccessibleData later applies direction 2 with the
    // orientation in force at that time.
    if (kind == 4) {
        DmaQuad current = {};
        for (int i = 0; i < 4; ++i)
            if (!readWord(kQuadIds[i], devmode, printerData, &current.v[i]))
                return DMA_E_FAILED;
        DmaQuad stored = {};
        if (!dma_OrientQuad(devmode, printerData, 1, &stored, &current))
            return DMA_E_FAILED;
        std::memcpy(target + offsetof(DmaRecord4, quad), stored.v, sizeof stored.v);
    }
    *state = DMA_STATE_APPLIED;
    *record = target;
    return DMA_SUCCESS;
}

// Stores one of the two texts in the fax header. An over-long text is refused rather than cut and
// leaves the block untouched; an empty one clears the field and succeeds.
LONG dma_SetFaxText(DWORD publicId, BYTE* faxBlock, const char* text)
{
    if (publicId != DMA_ID_FAX_TEXT1 && publicId != DMA_ID_FAX_TEXT2)
        return DMA_E_UNKNOWN_ID;
    if (faxBlock == nullptr)
        return DMA_E_UNKNOWN_ID;
    if (text == nullptr)
        return DMA_E_FAILED;
    const bool first = publicId == DMA_ID_FAX_TEXT1;
    const LONG maxChars = first ? 40 : 670;
    // Read no further than one character past the longest text allowed.
    const UINT codePage = GetACP();
    size_t bytes = 0;
    // A lead byte and its trail byte count as one character, but a lead byte just before the
    // terminator counts alone so that the end is not jumped over. For the 40-character text the
    // scan takes at most 41, enough for the later check to fail.
    for (LONG chars = 0; chars <= maxChars && text[bytes] != 0; ++chars)
        bytes += IsDBCSLeadByteEx(codePage, BYTE(text[bytes])) && text[bytes + 1] != 0 ? 2 : 1;
    LPWSTR wide = nullptr;
    LONG count = 0;
    if (!dma_AnsiToWideAllocN(text, int(bytes), &wide, &count, CP_ACP))
        return DMA_E_FAILED;
    LONG result = DMA_SUCCESS;
    if (count > maxChars) {
        result = DMA_E_TOO_LONG;
    } else {
        const size_t offset = first ? offsetof(DmaFaxHeader, text1) : offsetof(DmaFaxHeader, text2);
        const size_t capacity = first ? sizeof(DmaFaxHeader::text1) : sizeof(DmaFaxHeader::text2);
        // Clearing first removes the tail of a longer earlier text, since the copy below brings no
        // terminator.
        std::memset(faxBlock + offset, 0, capacity);
        std::memcpy(faxBlock + offset, wide, SIZE_T(count) * sizeof(WCHAR));
        std::memcpy(faxBlock, kFaxTag, sizeof kFaxTag);
    }
    GlobalFree(wide);
    return result;
}

extern "C" {

LONG DMA_QueryStructSize(DWORD kind)
{
    switch (kind) {
    case 2:
        return sizeof(DmaRecord2);
    case 3:
        return sizeof(DmaRecord3);
    case 4:
        return sizeof(DmaRecord4);
    case 5:
        return sizeof(DmaRecord5);
    case 6:
        return sizeof(DmaFaxHeader);
    }
    return 0;
}

// A null record with *size 0 is a size query: the needed size is stored and DMA_E_TOO_SMALL
// returned. A buffer that is too small gets the same code, but *size is not updated.
LONG DMA_GetUserSettingInfo(DmaContext* context, UserSettingInfo* record, DWORD* size)
{
    if (context == nullptr || size == nullptr)
        return DMA_E_FAILED;
    if (record == nullptr) {
        if (*size != 0)
            return DMA_E_FAILED;
        *size = sizeof(UserSettingInfo);
        return DMA_E_TOO_SMALL;
    }
    if (*size < sizeof(UserSettingInfo))
        return DMA_E_TOO_SMALL;
    // The record is built locally, so the caller's copy changes only when every field could be
    // read.
    UserSettingInfo info = {};
    info.version = DMA_USER_SETTING_VERSION;
    // The model name is read only within its 264 bytes.
    size_t n = 0;
    while (n < sizeof context->modelName && context->modelName[n] != 0)
        ++n;
    LPWSTR wide = nullptr;
    LONG chars = 0;
    if (!dma_AnsiToWideAllocN(context->modelName, int(n), &wide, &chars, CP_ACP))
        return DMA_E_FAILED;
    // A longer model name is cut to its first 32 characters.
    std::memcpy(info.modelName, wide, SIZE_T(chars < 32 ? chars : 32) * sizeof(WCHAR));
    GlobalFree(wide);
    for (int t = 0; t < 4; ++t)
        if (!dma_GetRecordFields(nullptr, context->printerData, dma_UserSettingTable(t), reinterpret_cast<BYTE*>(&info)))
            return DMA_E_FAILED;
    info.sectionMask = 7;
    *record = info;
    return DMA_SUCCESS;
}

LONG DMA_SetUserSettingInfo(DmaContext* context, const UserSettingInfo* record)
{
    if (context == nullptr || record == nullptr)
        return DMA_E_FAILED;
    LONG request = 0;
    // If the item cannot be read, the request counts as not made.
    const BOOL setTo7 = readWord(kIdSetTo7Request, nullptr, context->printerData, &request) && request == 1;
    auto* upgraded = static_cast<UserSettingInfo*>(GlobalAlloc(GPTR, sizeof(UserSettingInfo)));
    if (upgraded == nullptr)
        return DMA_E_FAILED;
    LONG result = DMA_SUCCESS;
    if (!dma_UpgradeUserSettingInfo(record, upgraded, setTo7))
        result = DMA_E_FAILED;
    // Starts at 1 because the header rows describe the record's source and are not written back.
    for (int t = 1; t < 4 && result == DMA_SUCCESS; ++t)
        if (!dma_PutRecordFields(nullptr, context->printerData, dma_UserSettingTable(t),
                                 reinterpret_cast<const BYTE*>(upgraded)))
            result = DMA_E_FAILED;
    GlobalFree(upgraded);
    return result;
}

// Keeps item 380 and the header's count equal. With add set, count may be negative: 5 stored and
// -2 passed gives 3. The tag that DMA_GetFaxAddressNum checks is not written here.
LONG DMA_SetFaxAddressNum(DmaContext* context, LONG count, BOOL add)
{
    if (context == nullptr || context->fax == nullptr)
        return DMA_E_FAILED;
    // The 64-bit sum cannot overflow even for the largest LONG.
    LONGLONG total = count;
    if (add) {
        LONG current = 0;
        if (!readWord(kIdFaxCount, context->devmode, context->printerData, &current))
            return DMA_E_FAILED;
        total += current;
    }
    // Both the item and the header's count are 16-bit.
    if (total < 0 || total > 0xFFFF)
        return DMA_E_FAILED;
    const WORD value = WORD(total);
    // The item goes first, so a refusal leaves the header's count as it was.
    if (dma_SetValue(kIdFaxCount, context->devmode, context->printerData, DDM_TYPE_WORD, 2, &value) != DMA_OK)
        return DMA_E_FAILED;
    std::memcpy(context->fax + offsetof(DmaFaxHeader, count), &value, 2);
    return DMA_SUCCESS;
}

// A block without the tag is refused before its count is looked at.
LONG DMA_GetFaxAddressNum(const BYTE* faxBlock, DWORD* count)
{
    if (faxBlock == nullptr || count == nullptr || std::memcmp(faxBlock, kFaxTag, sizeof kFaxTag) != 0)
        return DMA_E_FAILED;
    WORD value;
    std::memcpy(&value, faxBlock + offsetof(DmaFaxHeader, count), 2);
    *count = value;
    return DMA_SUCCESS;
}

LONG DMA_GetNameFromInfo(const void* record, DWORD kind, DWORD* size, char* buffer)
{
    if (kind < 2 || kind > 4)
        return DMA_E_BAD_KIND;
    if (record == nullptr || size == nullptr)
        return DMA_E_FAILED;
    LPSTR name = nullptr;
    if (!dma_GetRecordName(dma_RecordFieldTable(kind), nameIdOf(kind), static_cast<const BYTE*>(record), &name))
        return DMA_E_FAILED;
    // The size includes the terminator, so the name "12" needs 3. It is written back only when the
    // buffer is missing or too small.
    const DWORD needed = DWORD(std::strlen(name)) + 1;
    LONG result = DMA_SUCCESS;
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        result = DMA_E_TOO_SMALL;
    } else
        std::memcpy(buffer, name, needed);
    GlobalFree(name);
    return result;
}

// Makes a stored record current by writing its fields into the driver's buffers; the record and
// its state stay as they are.
LONG DMA_AccessibleData(DmaContext* context, DWORD kind, const char* nameOrIndex)
{
    if (kind < 2 || kind > 5)
        return DMA_E_BAD_KIND;
    if (context == nullptr)
        return DMA_E_FAILED;
    const DmaRecordList* list = listOf(context, kind);
    if (!listUsable(list))
        return DMA_E_FAILED;
    const BYTE* record = nullptr;
    if (kind == 5) {
        const DWORD index = indexOf(list, nameOrIndex);
        // Refuses a record whose state has no bit besides the deleted one. The name lookup below
        // applies the same rule through its mask.
        if (index == 0 || (list->states[index - 1] & ~DMA_STATE_DELETED) == 0)
            return DMA_E_NO_INDEX;
        record = recordAt(list, index - 1);
    } else {
        record = dma_FindRecordByName(dma_RecordFieldTable(kind), list, nameIdOf(kind), nameOrIndex,
                                      BYTE(~DMA_STATE_DELETED), nullptr);
        if (record == nullptr)
            return notFoundCode(kind);
    }
    if (kind == 4) {
        DmaQuad stored = {};
        DmaQuad oriented = {};
        std::memcpy(stored.v, record + offsetof(DmaRecord4, quad), sizeof stored.v);
        if (!dma_OrientQuad(context->devmode, context->printerData, 2, &stored, &oriented))
            return DMA_E_FAILED;
        for (int i = 0; i < 4; ++i)
            if (dma_SetValue(kQuadIds[i], context->devmode, context->printerData, DDM_TYPE_LONG, 4, &oriented.v[i]) !=
                DMA_OK)
                return DMA_E_FAILED;
    }
    // The lookup table for kind 4 would write the number's bytes into the quad items that were
    // just set.
    const DdmItem* table = kind == 4 ? kKind4 : dma_RecordFieldTable(kind);
    if (!dma_PutRecordFields(context->devmode, context->printerData, table, record))
        return DMA_E_FAILED;
    return DMA_SUCCESS;
}

// Only the state byte changes. The record's bytes and the list's count stay, so the other records
// keep their indexes.
LONG DMA_DeleteData(DmaContext* context, DWORD kind, const char* name)
{
    if (kind < 2 || kind > 4)
        return DMA_E_BAD_KIND;
    if (context == nullptr)
        return DMA_E_FAILED;
    BYTE* state = nullptr;
    if (dma_FindRecordByName(dma_RecordFieldTable(kind), listOf(context, kind), nameIdOf(kind), name, 0xFF, &state) ==
        nullptr)
        return notFoundCode(kind);
    *state = DMA_STATE_DELETED;
    return DMA_SUCCESS;
}

LONG DMA_ApplyData(DmaContext* context, DWORD kind, DWORD mode, const char* nameOrIndex)
{
    if (kind < 2 || kind > 5)
        return DMA_E_BAD_KIND;
    if (context == nullptr)
        return DMA_E_FAILED;
    const DdmItem* table = kind == 4 ? kKind4 : dma_RecordFieldTable(kind);
    const WORD nameId = nameIdOf(kind);

    // The new name is checked before anything is written, so a refusal changes nothing.
    LPWSTR wideName = nullptr;
    LONG nameChars = 0;
    WORD number = 0;
    if (kind == 2 || kind == 3) {
        if (nameOrIndex == nullptr || !dma_AnsiToWideAlloc(nameOrIndex, &wideName, &nameChars, CP_ACP))
            return DMA_E_FAILED;
        // A 66-byte field takes 32 characters plus the terminator; 33 would need 68 bytes and are
        // refused.
        if (DWORD(nameChars + 1) * 2 > findRow(table, nameId)->capacity) {
            GlobalFree(wideName);
            return DMA_E_FAILED;
        }
    } else if (kind == 4) {
        if (nameOrIndex == nullptr || !parseRecordNumber(nameOrIndex, &number))
            return DMA_E_FAILED;
    } else if (context->fax == nullptr) {
        return DMA_E_FAILED;
    }

    BYTE* record = nullptr;
    LONG result = dma_ApplyRecord(context->devmode, context->printerData, table, kind, listOf(context, kind), nameId,
                                  mode, nameOrIndex, &record);
    // This must follow dma_ApplyRecord, which has just filled the name field from the current
    // settings. The requested name or number replaces that value, and kind 5 marks the fax block
    // instead.
    if (result == DMA_SUCCESS) {
        if (kind == 2 || kind == 3) {
            const DdmItem* row = findRow(table, nameId);
            std::memset(record + row->offset, 0, row->capacity);
            std::memcpy(record + row->offset, wideName, SIZE_T(nameChars) * sizeof(WCHAR));
        } else if (kind == 4) {
            std::memcpy(record + offsetof(DmaRecord4, number), &number, 2);
        } else {
            std::memcpy(context->fax, kFaxTag, sizeof kFaxTag);
        }
    }
    GlobalFree(wideName);
    return result;
}

}  // extern "C"
