/*
 * Turns the packed bytes of a loaded model file into DddRecord structures and frees them again.
 * ddd_ReadRecord works at the file's current read position: it allocates a zeroed record, lets the
 * reader for its kind take the fields in stored order, then follows size ids through
 * ddd_ReadSizePairs. That read position is shared state, so each reader must consume exactly its
 * own bytes, and looking up another record has to wait until the current one is read. Strings and
 * lists are allocated per record, while larger data is often only a pointer into file->image, so
 * such records must not outlive the image.
 */
#include "ddd_Record.h"

#include <cstring>
#include <initializer_list>

#include "Memory.h"
#include "ui_ValueRecord.h"

namespace {

// Data-format versions from which extra fields are stored. A field tested against one of these is
// not present in the bytes of an older file, so reading it there would shift everything after it.
// It keeps its zero from allocation instead.
constexpr DWORD kVersion512 = 512;
constexpr DWORD kVersion1024 = 1024;
constexpr DWORD kVersion1280 = 1280;
// Size in bytes of the Windows BITMAPFILEHEADER, which readBitmap passes over so that the data
// handed out starts just behind it.
constexpr DWORD kBitmapFileHeader = 14;

// Accepts 1 and 3 to 23; 2 is not a record kind. Kind 1 can be allocated and freed here, but
// ddd_ReadRecord refuses to read it.
bool isRecordKind(int kind)
{
    return kind == 1 || (kind >= 3 && kind <= 23);
}

// The in-memory stride of a list element, not its stored size. A result of 0 marks an unknown
// kind, which ddd_ReadList turns into an error. A new element kind also needs a case in
// readElement and, if it owns memory, in freeElement.
size_t elementSize(WORD kind)
{
    switch (kind) {
    case kDddElemId: return sizeof(DddIdElem);
    case kDddElemCondition: return sizeof(DddCondition);
    case kDddElemPlacement: return sizeof(DddPlacement);
    case kDddElemText: return sizeof(DddTextElem);
    case kDddElemJoinedCondition: return sizeof(DddJoinedCondition);
    case kDddElemTableEntry: return sizeof(DddTableEntry);
    case kDddElemValue: return sizeof(DddValueElem);
    default: return 0;
    }
}

// Releases what an element owns but not the element itself, which lies inside the list's single
// block. Ids, placements and table entries own nothing and fall to the default.
void freeElement(WORD kind, void* element)
{
    switch (kind) {
    case kDddElemCondition: ddd_FreeValue(&static_cast<DddCondition*>(element)->operand); break;
    case kDddElemJoinedCondition: ddd_FreeValue(&static_cast<DddJoinedCondition*>(element)->entry.operand); break;
    case kDddElemText: ddd_FreeText(&static_cast<DddTextElem*>(element)->text); break;
    case kDddElemValue: ddd_FreeInlineValue(&static_cast<DddValueElem*>(element)->value); break;
    default: break;
    }
}

// The count must match what was allocated and at least begun: ddd_ReadList passes the number of
// elements it started, not the stored count, when it gives up halfway.
void freeList(WORD kind, WORD count, void* items)
{
    if (items == nullptr)
        return;
    const size_t size = elementSize(kind);
    for (WORD i = 0; i < count; ++i)
        freeElement(kind, static_cast<BYTE*>(items) + size * i);
    GlobalFree(items);
}

// Clears the list after freeing it, so a second call finds a null pointer and does nothing.
template <typename T>
void freeList(WORD kind, DddList<T>& list)
{
    freeList(kind, list.count, list.items);
    list = {};
}

// Typed front of ddd_ReadList. The element kind and T have to belong together, because the cast is
// unchecked and the stride comes from the kind alone.
template <typename T>
uint16_t readList(WORD kind, DddFile* file, DddList<T>& list)
{
    void* items = nullptr;
    const uint16_t status = ddd_ReadList(kind, file, &list.count, &items);
    list.items = static_cast<T*>(items);
    return status;
}

// Passes over a list by its 32-bit length.
uint16_t skipList(DddFile* file)
{
    DWORD length = 0;
    uint16_t status = ddd_ReadU32(file, &length);
    if (status == kDddOk)
        status = ddd_Seek(file, 1, length);
    return status;
}

// Both halves are 16 bits, so a pair takes 4 bytes and a whole kind-17 record body 8.
uint16_t readPair(DddFile* file, DddPair* pair)
{
    uint16_t status = ddd_ReadU16(file, &pair->first);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &pair->second);
    return status;
}

// Copies count bytes at the read position into a new buffer (none for 0).
uint16_t readCopy(DddFile* file, DWORD count, BYTE** out)
{
    *out = nullptr;
    if (count == 0)
        return kDddOk;
    // The position is compared first because size - position would wrap if the position lay beyond
    // the end. Comparing count with the remainder also avoids the overflow that position + count
    // could give. With size 100 and position 90, a count of 11 fails before anything is allocated.
    if (file->position > file->size || count > file->size - file->position)
        return kDddError;
    *out = static_cast<BYTE*>(GlobalAlloc(GPTR, count));
    if (*out == nullptr)
        return kDddNoMemory;
    return ddd_Read(file, *out, count);
}

// Points at count bytes in the image and passes over them.
uint16_t pointAt(DddFile* file, DWORD count, const BYTE** out)
{
    *out = nullptr;
    // The position is taken before the seek moves it, and the pointer is handed out only if the
    // seek over all count bytes succeeds. The result belongs to the image and must never be passed
    // to GlobalFree.
    const DWORD at = file->position;
    const uint16_t status = ddd_Seek(file, 1, count);
    if (status == kDddOk && count > 0)
        *out = file->image + at;
    return status;
}

// Walks the full count even after a read that stopped early. That works because the array was
// allocated zeroed, so unread texts are null. A count without an array, left by a failed
// allocation, is covered by the null test.
void freeTextArray(DddTextArray& array)
{
    if (array.texts != nullptr) {
        for (WORD i = 0; i < array.count; ++i)
            ddd_FreeText(&array.texts[i]);
        GlobalFree(array.texts);
    }
    array = {};
}

// A 16-bit count, that many 16-bit lengths, then the texts.
uint16_t readTextArray(DddFile* file, DddTextArray& array)
{
    uint16_t status = ddd_ReadU16(file, &array.count);
    if (status != kDddOk || array.count == 0)
        return status;
    // The lengths stand together ahead of the texts, so their start is remembered and the position
    // moved past them. With 3 texts at position 100, the lengths are at 100, 102 and 104 and the
    // first text starts at 106.
    const DWORD lengthsAt = file->position;
    status = ddd_Seek(file, 1, 2u * array.count);
    if (status != kDddOk)
        return status;
    array.texts = static_cast<DddText*>(GlobalAlloc(GPTR, sizeof(DddText) * array.count));
    if (array.texts == nullptr)
        return kDddNoMemory;
    for (WORD i = 0; i < array.count && status == kDddOk; ++i) {
        // Reads the length straight from the image, low byte first, because the read position is
        // already among the texts. The seek above has passed over these bytes successfully by
        // then.
        const BYTE* at = file->image + lengthsAt + 2u * i;
        const WORD n = static_cast<WORD>(at[0] | (at[1] << 8));
        status = ddd_ReadString(file, n, &array.texts[i].text, &array.texts[i].bytes);
    }
    return status;
}

// The count is stored before the array exists. On failure both are left as they are for
// freeInlineValues, which copes with a null array and with entries that are still zero.
uint16_t readCount16Values(DddFile* file, WORD* count, DddInlineValue** values)
{
    uint16_t status = ddd_ReadU16(file, count);
    if (status != kDddOk || *count == 0)
        return status;
    *values = static_cast<DddInlineValue*>(GlobalAlloc(GPTR, sizeof(DddInlineValue) * *count));
    if (*values == nullptr)
        return kDddNoMemory;
    for (WORD i = 0; i < *count && status == kDddOk; ++i)
        status = ddd_ReadValueInline(file, &(*values)[i]);
    return status;
}

void freeInlineValues(WORD count, DddInlineValue* values)
{
    if (values == nullptr)
        return;
    for (WORD i = 0; i < count; ++i)
        ddd_FreeInlineValue(&values[i]);
    GlobalFree(values);
}

// The order of reads is the stored layout, here and in the readers below. Reading stops at the
// first failure, and what was already allocated stays in the record for ddd_ReadRecord to free.
uint16_t readItem(DddFile* file, DddItem& r)
{
    uint16_t status = ddd_ReadTextField(file, &r.name);
    if (status == kDddOk)
        status = ddd_ReadU8(file, &r.controlKind);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.defaultPosition);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.id515);
    if (status == kDddOk)
        status = readList(kDddElemId, file, r.options);
    if (status == kDddOk)
        status = readList(kDddElemId, file, r.rules7);
    if (status == kDddOk)
        status = readList(kDddElemId, file, r.rules8);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.dataBlockId);
    if (status == kDddOk && file->dataVersion >= kVersion1024)
        status = ddd_ReadTextField(file, &r.second);
    return status;
}

// Fills only what the record itself stores. pairA and pairB come later, when ddd_ReadRecord looks
// up sizeId, since that lookup moves the read position.
uint16_t readLimits(DddFile* file, DddLimits& r)
{
    uint16_t status = ddd_ReadTextField(file, &r.name);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.sizeId);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.value);
    if (status == kDddOk)
        status = readList(kDddElemId, file, r.ddmIds);
    if (status == kDddOk)
        status = readList(kDddElemId, file, r.ids);
    if (status == kDddOk && file->dataVersion >= kVersion512)
        status = ddd_ReadU8(file, &r.byte512);
    if (status == kDddOk && file->dataVersion >= kVersion1024)
        status = ddd_ReadTextField(file, &r.second);
    return status;
}

uint16_t readRule(DddFile* file, DddRule& r)
{
    uint16_t status = ddd_ReadConditionEntry(file, &r.trigger);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.flags);
    if (status == kDddOk)
        status = ddd_ReadTextField(file, &r.text);
    if (status == kDddOk)
        status = readList(kDddElemJoinedCondition, file, r.conditions);
    if (status == kDddOk)
        status = readList(kDddElemCondition, file, r.entries);
    return status;
}

uint16_t readPicture(DddFile* file, DddPicture& r)
{
    uint16_t status = readList(kDddElemJoinedCondition, file, r.conditions);
    // The placement is a single member here and not a list element, so the head that ddd_ReadList
    // would write has to be set by hand.
    r.placement.head = {kDddElemPlacement, file};
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.placement.first);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.placement.second);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.placement.bitmapId);
    return status;
}

uint16_t readPaper(DddFile* file, DddPaper& r)
{
    uint16_t status = ddd_ReadTextField(file, &r.name);
    if (status == kDddOk)
        status = ddd_ReadU8(file, &r.byte1);
    // The stored order is A, C, B, not alphabetical. ddd_ReadRecord later resolves A, B, C in that
    // order into pairs 0 to 5, so swapping names here would exchange the sizes without any error.
    for (WORD* field : {&r.idA, &r.idC, &r.idB, &r.value1, &r.value2})
        if (status == kDddOk)
            status = ddd_ReadU16(file, field);
    // Below version 512 idD stays 0, which ddd_ReadRecord takes as "no fourth size" and skips the
    // lookup.
    if (status == kDddOk && file->dataVersion >= kVersion512) {
        status = ddd_ReadU8(file, &r.byte512);
        if (status == kDddOk)
            status = ddd_ReadU16(file, &r.idD);
    }
    if (status == kDddOk && file->dataVersion >= kVersion1280)
        status = ddd_ReadU16(file, &r.value1280);
    return status;
}

uint16_t readFont(BOOL full, DddFile* file, DddFont& r)
{
    uint16_t status = ddd_ReadTextField(file, &r.name);
    if (status == kDddOk)
        status = ddd_ReadTextField(file, &r.second);
    if (status == kDddOk)
        status = readTextArray(file, r.list1);
    if (status == kDddOk)
        status = readTextArray(file, r.list2);
    // A block with a 16-bit length that is passed over and not kept; only its length is needed to
    // reach the data behind it.
    WORD skipped = 0;
    if (status == kDddOk)
        status = ddd_ReadU16(file, &skipped);
    if (status == kDddOk)
        status = ddd_Seek(file, 1, skipped);
    if (status == kDddOk)
        status = ddd_ReadU32(file, &r.dataBytes);
    // The data length is recorded either way. Without full the data pointer stays null although
    // dataBytes is not 0, so test the pointer before using it. With full it points into the image,
    // which is why freeRecordFields does not free it.
    if (status == kDddOk) {
        if (full)
            status = pointAt(file, r.dataBytes, &r.data);
        else
            status = ddd_Seek(file, 1, r.dataBytes);
    }
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.value);
    if (status == kDddOk && file->dataVersion >= kVersion1024)
        status = readCount16Values(file, &r.valueCount, &r.values);
    return status;
}

uint16_t readBitmap(BOOL full, DddFile* file, DddBitmap& r)
{
    uint16_t status = ddd_ReadU8(file, &r.format);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.value1);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.value2);
    WORD skipped = 0;
    if (status == kDddOk)
        status = ddd_ReadU16(file, &skipped);
    if (status == kDddOk)
        status = ddd_Seek(file, 1, skipped);
    // A short read ends here, with data null and the format unchecked. Stopping before the end of
    // the stored record is harmless only because nothing is read behind a bitmap in this call.
    if (status != kDddOk || !full)
        return status;
    if (r.format != 1 && r.format != 2)
        return kDddError;
    DWORD total = 0;
    status = ddd_ReadU32(file, &total);
    // Shorter than its own file header: nothing to hand out, and t - 14 must not wrap.
    if (status == kDddOk && total < kBitmapFileHeader)
        status = kDddError;
    if (status == kDddOk)
        status = ddd_Seek(file, 1, kBitmapFileHeader);
    if (status == kDddOk) {
        // dataBytes excludes the file header: a stored total of 1014 gives 1000 bytes. A total of
        // exactly 14 succeeds with a null pointer and 0 bytes. The bytes are copied, so unlike
        // font data they are freed with the record.
        r.dataBytes = total - kBitmapFileHeader;
        status = readCopy(file, r.dataBytes, &r.data);
    }
    return status;
}

// With full unset, id2 and both rule lists stay zero, yet their bytes must still be passed over
// because the value and dataBlockId follow them.
uint16_t readOption(BOOL full, DddFile* file, DddOption& r)
{
    uint16_t status = ddd_ReadTextField(file, &r.name);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.refKind);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.refId);
    if (full) {
        if (status == kDddOk)
            status = ddd_ReadU16(file, &r.id2);
        if (status == kDddOk)
            status = readList(kDddElemId, file, r.rules7);
        if (status == kDddOk)
            status = readList(kDddElemId, file, r.rules8);
    } else {
        // The 2 bytes are id2. Each list is then skipped by its length, which counts everything
        // behind the length field itself: three ids make 2 bytes of count plus 6 of ids, so 8.
        if (status == kDddOk)
            status = ddd_Seek(file, 1, 2);
        if (status == kDddOk)
            status = skipList(file);
        if (status == kDddOk)
            status = skipList(file);
    }
    if (status == kDddOk)
        status = ddd_ReadValue(file, &r.value);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.dataBlockId);
    return status;
}

uint16_t readJobAttr(DddFile* file, DddJobAttr& r)
{
    uint16_t status = ddd_ReadU16(file, &r.value);
    if (status == kDddOk)
        status = readList(kDddElemJoinedCondition, file, r.conditions);
    if (status == kDddOk)
        status = ddd_ReadTextField(file, &r.command);
    if (status == kDddOk)
        status = ddd_ReadTextField(file, &r.second);
    if (status == kDddOk && file->dataVersion >= kVersion1280)
        status = ddd_ReadU16(file, &r.value1280);
    return status;
}

uint16_t readKind16(DddFile* file, DddKind16& r)
{
    uint16_t status = readList(kDddElemJoinedCondition, file, r.conditions);
    if (status == kDddOk)
        status = ddd_ReadU8(file, &r.byte1);
    if (status == kDddOk)
        status = ddd_ReadU8(file, &r.byte2);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.count);
    // Copies the bytes, so the record owns them. A count of 0 leaves the pointer null and still
    // succeeds.
    if (status == kDddOk)
        status = readCopy(file, r.count, &r.bytes);
    return status;
}

uint16_t readDataBlock(DddFile* file, DddDataBlock& r)
{
    // The head is set here as well as in ddd_AllocRecord, which does it only for kDddElemDataBlock
    // and not for a record of kind 18.
    r.head = {kDddElemDataBlock, file};
    uint16_t status = ddd_ReadU16(file, &r.count);
    if (status == kDddOk)
        status = readCopy(file, r.count, &r.bytes);
    return status;
}

uint16_t readKind19(DddFile* file, DddKind19& r)
{
    // The whole kind starts with version 512, so an older file gives an error and not an empty
    // record.
    if (file->dataVersion < kVersion512)
        return kDddError;
    uint16_t status = ddd_ReadTextField(file, &r.name);
    if (status == kDddOk)
        status = ddd_ReadU8(file, &r.byte);
    if (status == kDddOk && file->dataVersion >= kVersion1024)
        status = ddd_ReadTextField(file, &r.second);
    return status;
}

uint16_t readArray(DddFile* file, DddArray& r)
{
    uint16_t status = ddd_ReadU16(file, &r.value);
    if (status == kDddOk)
        status = ddd_ReadU8(file, &r.elementType);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.elementSize);
    if (status == kDddOk)
        status = ddd_Seek(file, 1, 4);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.count);
    // The cast comes before the multiplication because two WORDs would be multiplied as signed
    // int, which 65535 * 65535 overflows. As DWORD that product, 4294836225, still fits. The
    // elements stay in the image and are not freed with the record.
    if (status == kDddOk)
        status = pointAt(file, static_cast<DWORD>(r.count) * r.elementSize, &r.elements);
    return status;
}

uint16_t readPreset(DddFile* file, DddPresetList& r)
{
    uint16_t status = ddd_ReadTextField(file, &r.name);
    if (status == kDddOk)
        status = ddd_Seek(file, 1, 4);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.count);
    if (status != kDddOk || r.count == 0)
        return status;
    r.entries = static_cast<DddPreset*>(GlobalAlloc(GPTR, sizeof(DddPreset) * r.count));
    if (r.entries == nullptr)
        return kDddNoMemory;
    // If an entry fails, count keeps its full value. The remaining entries are zero from the
    // allocation, so freeing can walk all of them.
    for (WORD i = 0; i < r.count && status == kDddOk; ++i) {
        status = ddd_ReadU16(file, &r.entries[i].ddmId);
        if (status == kDddOk)
            status = ddd_ReadValueInline(file, &r.entries[i].value);
    }
    return status;
}

uint16_t readKind22(DddFile* file, DddKind22& r)
{
    uint16_t status = ddd_ReadU16(file, &r.value1);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.value2);
    if (status == kDddOk)
        status = ddd_ReadU8(file, &r.valueType);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.valueLength);
    // Flag values are widened to 4 bytes when read (see readValueFixed), so the stored length is
    // replaced to match the values in memory.
    if (status == kDddOk && r.valueType == kDddValueFlag)
        r.valueLength = 4;
    if (status == kDddOk)
        status = ddd_ReadU8(file, &r.byte);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.value3);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r.value4);
    if (status == kDddOk)
        status = readList(kDddElemText, file, r.texts);
    if (status == kDddOk)
        status = readList(kDddElemValue, file, r.values);
    return status;
}

uint16_t readTable(DddFile* file, DddTable& r)
{
    uint16_t status = readList(kDddElemJoinedCondition, file, r.conditions);
    if (status == kDddOk)
        status = readList(kDddElemTableEntry, file, r.entries);
    return status;
}

// Reads one element's fields into memory that ddd_ReadList has zeroed and given its head. On an
// error the element may be half filled; the list reader frees it together with the others.
uint16_t readElement(WORD kind, DddFile* file, void* element)
{
    switch (kind) {
    case kDddElemId: return ddd_ReadU16(file, &static_cast<DddIdElem*>(element)->id);
    case kDddElemCondition: return ddd_ReadConditionEntry(file, static_cast<DddCondition*>(element));
    case kDddElemPlacement: {
        auto* p = static_cast<DddPlacement*>(element);
        uint16_t status = ddd_ReadU16(file, &p->first);
        if (status == kDddOk)
            status = ddd_ReadU16(file, &p->second);
        if (status == kDddOk)
            status = ddd_ReadU16(file, &p->bitmapId);
        return status;
    }
    case kDddElemText: return ddd_ReadTextField(file, &static_cast<DddTextElem*>(element)->text);
    case kDddElemJoinedCondition: {
        auto* c = static_cast<DddJoinedCondition*>(element);
        uint16_t status = ddd_ReadConditionEntry(file, &c->entry);
        if (status == kDddOk)
            status = ddd_ReadU8(file, &c->join);
        return status;
    }
    case kDddElemTableEntry: {
        auto* t = static_cast<DddTableEntry*>(element);
        uint16_t status = kDddOk;
        for (WORD& v : t->values)
            if (status == kDddOk)
                status = ddd_ReadU16(file, &v);
        return status;
    }
    case kDddElemValue: return ddd_ReadValueInline(file, &static_cast<DddValueElem*>(element)->value);
    default: return kDddError;
    }
}

// Frees what the fields own, chosen by r->kind, and leaves the record block to ddd_FreeRecord. It
// also runs on half-read records, which works because unread pointers are null. Kind 20 has no
// case because its elements belong to the image, and kind 17 never gets here.
void freeRecordFields(DddRecord* r)
{
    switch (r->kind) {
    case 1: ddd_FreeHeaderInfo(&r->header); break;
    case 3:
    case 4:
        ddd_FreeText(&r->item.name);
        freeList(kDddElemId, r->item.options);
        freeList(kDddElemId, r->item.rules7);
        freeList(kDddElemId, r->item.rules8);
        ddd_FreeText(&r->item.second);
        break;
    case 5:
    case 6:
        ddd_FreeText(&r->limits.name);
        freeList(kDddElemId, r->limits.ddmIds);
        freeList(kDddElemId, r->limits.ids);
        ddd_FreeText(&r->limits.second);
        break;
    case 7:
    case 8:
        ddd_FreeValue(&r->rule.trigger.operand);
        ddd_FreeText(&r->rule.text);
        freeList(kDddElemJoinedCondition, r->rule.conditions);
        freeList(kDddElemCondition, r->rule.entries);
        break;
    case 9: freeList(kDddElemJoinedCondition, r->picture.conditions); break;
    case 10: ddd_FreeText(&r->paper.name); break;
    case 11:
        ddd_FreeText(&r->font.name);
        ddd_FreeText(&r->font.second);
        freeTextArray(r->font.list1);
        freeTextArray(r->font.list2);
        freeInlineValues(r->font.valueCount, r->font.values);
        break;
    case 12:
        if (r->bitmap.data != nullptr)
            GlobalFree(r->bitmap.data);
        break;
    case 13:
    case 14:
        ddd_FreeText(&r->option.name);
        freeList(kDddElemId, r->option.rules7);
        freeList(kDddElemId, r->option.rules8);
        ddd_FreeValue(&r->option.value);
        break;
    case 15:
        freeList(kDddElemJoinedCondition, r->jobAttr.conditions);
        ddd_FreeText(&r->jobAttr.command);
        ddd_FreeText(&r->jobAttr.second);
        break;
    case 16:
        freeList(kDddElemJoinedCondition, r->kind16.conditions);
        if (r->kind16.bytes != nullptr)
            GlobalFree(r->kind16.bytes);
        break;
    case 18:
    case kDddElemDataBlock: ddd_FreeDataBlock(&r->dataBlock); break;
    case 19:
        ddd_FreeText(&r->kind19.name);
        ddd_FreeText(&r->kind19.second);
        break;
    case 21:
        ddd_FreeText(&r->preset.name);
        if (r->preset.entries != nullptr) {
            for (WORD i = 0; i < r->preset.count; ++i)
                ddd_FreeInlineValue(&r->preset.entries[i].value);
            GlobalFree(r->preset.entries);
        }
        break;
    case 22:
        freeList(kDddElemText, r->kind22.texts);
        freeList(kDddElemValue, r->kind22.values);
        break;
    case 23:
        freeList(kDddElemJoinedCondition, r->table.conditions);
        freeList(kDddElemTableEntry, r->table.entries);
        break;
    case kDddElemOptionInfo:
        if (r->info.name != nullptr)
            GlobalFree(r->info.name);
        if (r->info.value != nullptr)
            GlobalFree(r->info.value);
        // The block is a record of its own, so it is freed through ddd_FreeRecord. If there is
        // none, that call returns an error, which is ignored here.
        ddd_FreeRecord(&r->info.block, kDddElemDataBlock);
        break;
    default: break;
    }
}

} // namespace

void ddd_FreeText(DddText* text)
{
    if (text->text != nullptr)
        GlobalFree(text->text);
    *text = {};
}

void ddd_FreeDataBlock(DddDataBlock* block)
{
    if (block->bytes != nullptr)
        GlobalFree(block->bytes);
    block->bytes = nullptr;
    block->count = 0;
}

// The text is cleared before anything can fail, so freeing it is valid whatever the outcome. The
// 16-bit length goes to ddd_ReadString as stored.
uint16_t ddd_ReadTextField(DddFile* file, DddText* text)
{
    *text = {};
    WORD n = 0;
    const uint16_t status = ddd_ReadU16(file, &n);
    if (status != kDddOk)
        return status;
    return ddd_ReadString(file, n, &text->text, &text->bytes);
}

// The owned flag decides: data that points into the image is only forgotten. Type, length and
// count are left as they were, so test data and not length to see whether a value is present.
void ddd_FreeValue(DddValue* value)
{
    if (value->owned && value->data != nullptr)
        GlobalFree(value->data);
    value->data = nullptr;
    value->owned = FALSE;
}

// There is no owned flag in this form, so ownership follows from the type: text was allocated, and
// other data is null or lies in the image. Changing the type of a filled value would therefore
// leak or free the wrong memory.
void ddd_FreeInlineValue(DddInlineValue* value)
{
    if (value->type == kDddValueText && value->data != nullptr)
        GlobalFree(value->data);
    value->data = nullptr;
}

// Finds the data by the same rule by which ddd_ReadValueInline placed it: text and anything longer
// than kDddInlineValueBytes behind the pointer, the rest in the entry itself. The result is valid
// only as long as the entry, and for longer data the image, exists.
const void* ddd_InlineValueData(const DddInlineValue* value)
{
    if (value->length == 0)
        return nullptr;
    if (value->type == kDddValueText || value->length > kDddInlineValueBytes)
        return value->data;
    return value->inlineData;
}

// Shared head of the three value readers: type and length, and the forms whose reading is
// fixed (flag, 32-bit, text). *done says whether the data was taken.
static uint16_t readValueFixed(DddFile* file, BYTE* type, DWORD* length, BYTE* small, LPWSTR* text, bool* done)
{
    WORD stored = 0;
    uint16_t status = ddd_ReadU8(file, type);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &stored);
    *length = stored;
    *done = true;
    // A length of 0 means no data bytes follow, even for a flag. Nothing further is read, and
    // *done stays true so that callers do not look for data.
    if (status != kDddOk || stored == 0)
        return status;
    if (*type == kDddValueFlag) {
        BYTE b = 0;
        status = ddd_ReadU8(file, &b); // one byte whatever the length says
        // Any nonzero byte becomes the DWORD 1: a stored 5 gives 1 with length 4. memcpy is used
        // because small is a plain byte buffer, which must have room for 4 bytes.
        const DWORD flag = b != 0 ? 1 : 0;
        std::memcpy(small, &flag, 4);
        *length = 4;
        return status;
    }
    // As with the flag, the stored length only says that data is present; 4 bytes are read
    // whatever it is.
    if (*type == kDddValue32) {
        *length = 4;
        return ddd_Read(file, small, 4);
    }
    if (*type == kDddValueText) {
        DWORD bytes = 0;
        // Replaces the stored length by the byte count that ddd_ReadString reports for the text in
        // memory.
        status = ddd_ReadString(file, stored, text, &bytes);
        *length = bytes;
        return status;
    }
    *done = false;
    return kDddOk;
}

// Reads one value, with copy deciding only the forms that readValueFixed leaves open: copied into
// owned memory, or pointed at in the image. Text and 4-byte values are owned either way, so
// callers must free the value in both modes.
static uint16_t readValue(DddFile* file, DddValue* value, bool copy)
{
    *value = {};
    if (file == nullptr)
        return kDddError;
    BYTE small[4] = {};
    LPWSTR text = nullptr;
    bool done = false;
    uint16_t status = readValueFixed(file, &value->type, &value->length, small, &text, &done);
    if (status != kDddOk || value->length == 0) {
        value->length = status == kDddOk ? value->length : 0;
        return status;
    }
    if (done && value->type == kDddValueText) {
        value->data = text;
        value->owned = TRUE;
        return kDddOk;
    }
    // Only a flag or 32-bit value is left here. It was read into a local buffer, so it needs a
    // block of its own to outlive this call.
    if (done) {
        value->data = GlobalAlloc(GPTR, 4);
        if (value->data == nullptr)
            return kDddNoMemory;
        std::memcpy(value->data, small, 4);
        value->owned = TRUE;
        return kDddOk;
    }
    if (copy) {
        BYTE* bytes = nullptr;
        status = readCopy(file, value->length, &bytes);
        value->data = bytes;
        value->owned = bytes != nullptr;
        // readCopy can fail after allocating, so the buffer is released here and the caller
        // receives no data.
        if (status != kDddOk)
            ddd_FreeValue(value);
        return status;
    }
    const BYTE* at = nullptr;
    status = pointAt(file, value->length, &at);
    value->data = const_cast<BYTE*>(at);
    return status;
}

uint16_t ddd_ReadValue(DddFile* file, DddValue* value)
{
    return readValue(file, value, false);
}

uint16_t ddd_ReadValueCopy(DddFile* file, DddValue* value)
{
    return readValue(file, value, true);
}

uint16_t ddd_ReadValueInline(DddFile* file, DddInlineValue* value)
{
    *value = {};
    if (file == nullptr)
        return kDddError;
    LPWSTR text = nullptr;
    bool done = false;
    uint16_t status = readValueFixed(file, &value->type, &value->length, value->inlineData, &text, &done);
    // For a flag or 32-bit value the data is already in inlineData and text is null, so this
    // assignment sets data only for text. ddd_FreeInlineValue depends on that.
    if (status != kDddOk || done) {
        value->data = text;
        return status;
    }
    if (value->length <= kDddInlineValueBytes)
        return ddd_Read(file, value->inlineData, value->length);
    // Longer data stays in the image, as other values of its kind do; the entry never overruns.
    const BYTE* at = nullptr;
    status = pointAt(file, value->length, &at);
    value->data = const_cast<BYTE*>(at);
    return status;
}

// Sets the head itself because a rule's trigger is read directly and not through ddd_ReadList.
uint16_t ddd_ReadConditionEntry(DddFile* file, DddCondition* entry)
{
    entry->head = {kDddElemCondition, file};
    uint16_t status = ddd_ReadU16(file, &entry->value);
    if (status == kDddOk)
        status = ddd_ReadU8(file, &entry->op);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &entry->ddmId);
    if (status == kDddOk)
        status = ddd_ReadValue(file, &entry->operand);
    if (status == kDddOk)
        entry->operand.count = entry->operand.data != nullptr ? 1 : 0;
    return status;
}

// Stored form: a 32-bit length, a 16-bit count, then the elements. The length is ignored here and
// serves skipList. On any failure the caller gets a count of 0 and a null pointer; an empty list
// gives the same values with kDddOk.
uint16_t ddd_ReadList(WORD elementKind, DddFile* file, WORD* count, void** items)
{
    *count = 0;
    *items = nullptr;
    const size_t size = elementSize(elementKind);
    if (size == 0 || file == nullptr)
        return kDddError;
    WORD n = 0;
    uint16_t status = ddd_Seek(file, 1, 4);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &n);
    if (status != kDddOk || n == 0)
        return status;
    auto* array = static_cast<BYTE*>(GlobalAlloc(GPTR, size * n));
    if (array == nullptr)
        return kDddNoMemory;
    WORD read = 0;
    for (; read < n && status == kDddOk; ++read) {
        void* element = array + size * read;
        *static_cast<DddElemHead*>(element) = {elementKind, file};
        status = readElement(elementKind, file, element);
    }
    if (status != kDddOk) {
        // read already includes the element that failed, because the loop increments before it
        // tests the status. A failure at index 2 gives read = 3, so the half-read element is freed
        // too.
        freeList(elementKind, read, array);
        return status;
    }
    *count = n;
    *items = array;
    return kDddOk;
}

// The block is zeroed, and both the readers and the free functions rely on that: absent fields
// read as 0 and unread pointers are null. The file is kept by pointer only, so it must outlive the
// record if it is used.
DddRecord* ddd_AllocRecord(DddFile* file, int kind)
{
    if (!isRecordKind(kind) && kind != kDddElemDataBlock && kind != kDddElemOptionInfo)
        return nullptr;
    auto* record = static_cast<DddRecord*>(GlobalAlloc(GPTR, sizeof(DddRecord)));
    if (record == nullptr)
        return nullptr;
    record->kind = static_cast<WORD>(kind);
    record->file = file;
    if (kind == kDddElemDataBlock)
        record->dataBlock.head = {kDddElemDataBlock, file};
    return record;
}

uint16_t ddd_FreeRecord(DddRecord** record, int kind)
{
    if (record == nullptr || *record == nullptr)
        return kDddError;
    DddRecord* r = *record;
    // Passing -1 accepts any kind. Any other mismatch returns an error and frees nothing, so the
    // caller still owns the record.
    if (kind != -1 && kind != r->kind)
        return kDddError;
    // ui_FreeValueRecord takes the whole record for this kind, so neither its fields nor its block
    // may be touched here.
    if (r->kind == 17) {
        ui_FreeValueRecord(r);
    } else {
        freeRecordFields(r);
        GlobalFree(r);
    }
    *record = nullptr;
    return kDddOk;
}

// Fetches the two pairs of the kind-17 record with this id from whichever file of the pair holds
// it. The outputs are written only on success. It moves a read position, so a caller must have
// finished reading its own record first.
uint16_t ddd_ReadSizePairs(DddFile* primary, DddFile* chained, WORD id, DddPair* pairA, DddPair* pairB)
{
    BYTE fileByte = 0;
    uint16_t status = ddd_LocateRecord(primary, chained, kDddPrimaryFile, 17, id, 0, &fileByte);
    if (status != kDddOk)
        return status;
    DddRecord* size = nullptr;
    // ddd_ReadRecord starts at the current position, so nothing may move it between the lookup and
    // this call. fileByte selects the file in which the entry was found.
    status = ddd_ReadRecord(FALSE, ddd_FileOfEntry(primary, chained, fileByte), primary, chained, 17, &size);
    if (status != kDddOk)
        return status;
    *pairA = size->size.pairA;
    *pairB = size->size.pairB;
    ddd_FreeRecord(&size, 17);
    return kDddOk;
}

// The position must be at the start of the record, where 4 bytes are skipped before the id. On
// success the caller owns *out and frees it with ddd_FreeRecord; on failure *out is null. The call
// recurses through ddd_ReadSizePairs, but only one level, because kind 17 refers to no other
// record.
uint16_t ddd_ReadRecord(BOOL full, DddFile* file, DddFile* primary, DddFile* chained, int kind, DddRecord** out)
{
    if (out == nullptr)
        return kDddError;
    *out = nullptr;
    if (file == nullptr || file->image == nullptr || kind == 1 || !isRecordKind(kind))
        return kDddError;
    DddRecord* r = ddd_AllocRecord(file, kind);
    if (r == nullptr)
        return kDddNoMemory;
    uint16_t status = ddd_Seek(file, 1, 4);
    if (status == kDddOk)
        status = ddd_ReadU16(file, &r->id);
    if (status == kDddOk) {
        switch (kind) {
        case 3:
        case 4: status = readItem(file, r->item); break;
        case 5:
        case 6: status = readLimits(file, r->limits); break;
        case 7:
        case 8: status = readRule(file, r->rule); break;
        case 9: status = readPicture(file, r->picture); break;
        case 10: status = readPaper(file, r->paper); break;
        case 11: status = readFont(full, file, r->font); break;
        case 12: status = readBitmap(full, file, r->bitmap); break;
        case 13:
        case 14: status = readOption(full, file, r->option); break;
        case 15: status = readJobAttr(file, r->jobAttr); break;
        case 16: status = readKind16(file, r->kind16); break;
        case 17:
            status = readPair(file, &r->size.pairA);
            if (status == kDddOk)
                status = readPair(file, &r->size.pairB);
            break;
        case 18: status = readDataBlock(file, r->dataBlock); break;
        case 19: status = readKind19(file, r->kind19); break;
        case 20: status = readArray(file, r->array); break;
        case 21: status = readPreset(file, r->preset); break;
        case 22: status = readKind22(file, r->kind22); break;
        case 23: status = readTable(file, r->table); break;
        default: status = kDddError; break;
        }
    }
    // Without a primary, the size ids are looked up in the record's own file.
    DddFile* first = primary != nullptr ? primary : file;
    // The lookup is not optional: if the size record cannot be found, the whole read fails.
    if (status == kDddOk && (kind == 5 || kind == 6))
        status = ddd_ReadSizePairs(first, chained, r->limits.sizeId, &r->limits.pairA, &r->limits.pairB);
    if (status == kDddOk && kind == 10) {
        DddPaper& p = r->paper;
        status = ddd_ReadSizePairs(first, chained, p.idA, &p.pairs[0], &p.pairs[1]);
        if (status == kDddOk)
            status = ddd_ReadSizePairs(first, chained, p.idB, &p.pairs[2], &p.pairs[3]);
        if (status == kDddOk)
            status = ddd_ReadSizePairs(first, chained, p.idC, &p.pairs[4], &p.pairs[5]);
        // Only the fourth id may be 0; pairs 6 and 7 then stay zero. The other three are looked up
        // even when they are 0.
        if (status == kDddOk && p.idD != 0)
            status = ddd_ReadSizePairs(first, chained, p.idD, &p.pairs[6], &p.pairs[7]);
    }
    if (status != kDddOk) {
        // Frees a record that may be half filled, with -1 because the kind was just set here and
        // needs no check.
        ddd_FreeRecord(&r, -1);
        return status;
    }
    *out = r;
    return kDddOk;
}

uint16_t ddd_ReadArrayRecord(DddFile* file, DddRecord** out)
{
    return ddd_ReadRecord(TRUE, file, file, nullptr, 20, out);
}

// Replaces a value that names an array record by that array's contents. Values of other types, or
// without data, are left alone and count as success. If a step fails, the value is unchanged. It
// moves the file's read position, so it must not be called in the middle of reading a record.
uint16_t ddd_ResolveArrayValue(DddFile* file, DddValue* value)
{
    if (value == nullptr || value->data == nullptr || value->type != kDddValueArray)
        return kDddOk;
    if (value->length < 2)
        return kDddError;
    const auto* at = static_cast<const BYTE*>(value->data);
    // The value's first two bytes are the array's ordinal, low byte first: 05 01 gives 261. They
    // are read now because ddd_FreeValue below may release them.
    const WORD position = static_cast<WORD>(at[0] | (at[1] << 8));
    uint16_t status = ddd_FindIndexByOrdinal(file, 20, position);
    DWORD offset = 0;
    // From where the lookup leaves the position, 3 bytes precede the 32-bit offset, which is then
    // used as an absolute position.
    if (status == kDddOk)
        status = ddd_Seek(file, 1, 3);
    if (status == kDddOk)
        status = ddd_ReadU32(file, &offset);
    if (status == kDddOk)
        status = ddd_Seek(file, 0, offset);
    DddRecord* array = nullptr;
    if (status == kDddOk)
        status = ddd_ReadArrayRecord(file, &array);
    if (status != kDddOk)
        return status;
    const DddArray& a = array->array;
    void* data = nullptr;
    BOOL owned = FALSE;
    // length is the size of one element, not of all the data; consumers need count as well.
    DWORD length = a.elementSize;
    // Flags and 32-bit elements are stored in elementSize bytes each but handed out as packed
    // DWORDs, matching what readValueFixed does for single values. One-byte flags 0 and 7 become 0
    // and 1.
    if (a.count > 0 && (a.elementType == kDddValueFlag || a.elementType == kDddValue32)) {
        auto* widened = static_cast<BYTE*>(GlobalAlloc(GPTR, 4u * a.count));
        if (widened == nullptr) {
            ddd_FreeRecord(&array, 20);
            return kDddNoMemory;
        }
        for (WORD i = 0; i < a.count; ++i) {
            // Steps by the stored size even when only part of an element is used: with elementSize
            // 6, element 2 starts at byte 12 and its first 4 bytes count.
            const BYTE* element = a.elements + static_cast<size_t>(a.elementSize) * i;
            DWORD v = 0;
            if (a.elementType == kDddValueFlag)
                v = a.elementSize > 0 && element[0] != 0 ? 1 : 0;
            else // an element narrower than 4 bytes gives only its own bytes
                std::memcpy(&v, element, a.elementSize < 4 ? a.elementSize : 4);
            std::memcpy(widened + 4u * i, &v, 4);
        }
        data = widened;
        owned = TRUE;
        length = 4;
    } else if (a.count > 0) {
        // Other element types are not converted, and the pointer leads into the image. It
        // therefore stays valid after the array record is freed below, but owned must remain
        // FALSE.
        data = const_cast<BYTE*>(a.elements);
    }
    // The old data is released only now that nothing can fail any more. The array record has to
    // live until its type and count have been copied, since a refers into it.
    ddd_FreeValue(value);
    value->type = a.elementType;
    value->length = length;
    value->count = a.count;
    value->data = data;
    value->owned = owned;
    ddd_FreeRecord(&array, 20);
    return kDddOk;
}
