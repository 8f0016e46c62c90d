// Model-file records in memory: one zeroed GlobalAlloc record per record read, its lists and
// values, read by kind from a loaded DddFile and released by kind.
#pragma once
#include <cstdint>

#include "WinTypes.h"
#include "ddd_File.h"

// Element kinds (list elements and sub-records).
constexpr WORD kDddElemId = 515;
constexpr WORD kDddElemCondition = 517;
constexpr WORD kDddElemPlacement = 518;
constexpr WORD kDddElemPair = 519;
constexpr WORD kDddElemText = 520;
constexpr WORD kDddElemJoinedCondition = 521;
constexpr WORD kDddElemDataBlock = 522;
constexpr WORD kDddElemOptionInfo = 523;
constexpr WORD kDddElemTableEntry = 526;
constexpr WORD kDddElemValue = 527;

// Value types with a reading rule of their own.
constexpr BYTE kDddValueFlag = 1;
constexpr BYTE kDddValueText = 6;
constexpr BYTE kDddValue32 = 10;
constexpr BYTE kDddValueArray = 128;

constexpr int kDddInlineValueBytes = 8;

struct DddText {
    LPWSTR text;
    DWORD bytes; // with the terminator
};

struct DddValue {
    BYTE type;
    DWORD length;
    void* data;
    WORD count;
    BOOL owned;
};

// A value of a value list: non-text data of at most 8 bytes lives in the entry; a text is an
// owned pointer; longer data points into the file image.
struct DddInlineValue {
    BYTE type;
    DWORD length;
    BYTE inlineData[kDddInlineValueBytes];
    void* data; // the text, inlineData, or the bytes in the image
};

struct DddElemHead {
    WORD elementKind;
    DddFile* file;
};

struct DddIdElem {
    DddElemHead head;
    WORD id;
};

struct DddCondition {
    DddElemHead head;
    WORD value;
    BYTE op;
    WORD ddmId;
    DddValue operand;
};

struct DddJoinedCondition {
    DddElemHead head;
    DddCondition entry;
    BYTE join;
};

struct DddPlacement {
    DddElemHead head;
    WORD first;
    WORD second;
    WORD bitmapId;
};

struct DddPair {
    WORD first;
    WORD second;
};

struct DddTextElem {
    DddElemHead head;
    DddText text;
};

struct DddDataBlock {
    DddElemHead head;
    WORD count;
    BYTE* bytes;
};

struct DddTableEntry {
    DddElemHead head;
    WORD values[3];
};

struct DddValueElem {
    DddElemHead head;
    DddInlineValue value;
};

template <typename T>
struct DddList {
    WORD count;
    T* items;
};

struct DddItem { // kinds 3, 4
    DddText name;
    BYTE controlKind;
    WORD defaultPosition;
    WORD id515;
    DddList<DddIdElem> options;
    DddList<DddIdElem> rules7;
    DddList<DddIdElem> rules8;
    WORD dataBlockId;
    DddText second;
};

struct DddLimits { // kinds 5, 6
    DddText name;
    WORD sizeId;
    WORD value;
    DddList<DddIdElem> ddmIds;
    DddList<DddIdElem> ids;
    BYTE byte512;
    DddText second;
    DddPair pairA;
    DddPair pairB;
};

struct DddRule { // kinds 7, 8
    DddCondition trigger;
    WORD flags;
    DddText text;
    DddList<DddJoinedCondition> conditions;
    DddList<DddCondition> entries;
};

struct DddPicture { // kind 9
    DddList<DddJoinedCondition> conditions;
    DddPlacement placement;
};

struct DddPaper { // kind 10
    DddText name;
    BYTE byte1;
    WORD idA;
    WORD idC;
    WORD idB;
    WORD value1;
    WORD value2;
    BYTE byte512;
    WORD idD;
    WORD value1280;
    DddPair pairs[8];
};

struct DddTextArray {
    WORD count;
    DddText* texts;
};

struct DddFont { // kind 11
    DddText name;
    DddText second;
    DddTextArray list1;
    DddTextArray list2;
    DWORD dataBytes;
    const BYTE* data; // in the image; null in a header-only read
    WORD value;
    WORD valueCount;
    DddInlineValue* values;
};

struct DddBitmap { // kind 12
    BYTE format;
    WORD value1;
    WORD value2;
    DWORD dataBytes;
    BYTE* data; // owned copy of the bytes after the 14-byte file header
};

struct DddOption { // kinds 13, 14
    DddText name;
    WORD refKind;
    WORD refId;
    WORD id2;
    DddList<DddIdElem> rules7;
    DddList<DddIdElem> rules8;
    DddValue value;
    WORD dataBlockId;
};

struct DddJobAttr { // kind 15
    WORD value;
    DddList<DddJoinedCondition> conditions;
    DddText command;
    DddText second;
    WORD value1280;
};

struct DddKind16 {
    DddList<DddJoinedCondition> conditions;
    BYTE byte1;
    BYTE byte2;
    WORD count;
    BYTE* bytes;
};

struct DddSize { // kind 17
    DddPair pairA;
    DddPair pairB;
};

struct DddKind19 {
    DddText name;
    BYTE byte;
    DddText second;
};

struct DddArray { // kind 20
    WORD value;
    BYTE elementType;
    WORD elementSize;
    WORD count;
    const BYTE* elements; // in the image
};

struct DddPreset {
    WORD ddmId;
    DddInlineValue value;
};

struct DddPresetList { // kind 21
    DddText name;
    WORD count;
    DddPreset* entries;
};

struct DddKind22 {
    WORD value1;
    WORD value2;
    BYTE valueType;
    WORD valueLength;
    BYTE byte;
    WORD value3;
    WORD value4;
    DddList<DddTextElem> texts;
    DddList<DddValueElem> values;
};

struct DddTable { // kind 23
    DddList<DddJoinedCondition> conditions;
    DddList<DddTableEntry> entries;
};

struct DddRecord;

struct DddOptionInfo { // element kind 523
    LPWSTR name;
    void* value;
    WORD valueType;
    DddRecord* block; // element kind 522
};

struct DddRecord {
    WORD id;
    WORD kind;
    WORD fileNumber;
    DddFile* file;
    union {
        DddHeaderInfo header;
        DddItem item;
        DddLimits limits;
        DddRule rule;
        DddPicture picture;
        DddPaper paper;
        DddFont font;
        DddBitmap bitmap;
        DddOption option;
        DddJobAttr jobAttr;
        DddKind16 kind16;
        DddSize size;
        DddDataBlock dataBlock;
        DddKind19 kind19;
        DddArray array;
        DddPresetList preset;
        DddKind22 kind22;
        DddTable table;
        DddOptionInfo info;
    };
};

DddRecord* ddd_AllocRecord(DddFile* file, int kind);
uint16_t ddd_ReadRecord(BOOL full, DddFile* file, DddFile* primary, DddFile* chained, int kind, DddRecord** out);
// kind -1: the record's own kind. Clears *record when released.
uint16_t ddd_FreeRecord(DddRecord** record, int kind);
uint16_t ddd_ResolveArrayValue(DddFile* file, DddValue* value);

uint16_t ddd_ReadValue(DddFile* file, DddValue* value);
uint16_t ddd_ReadValueCopy(DddFile* file, DddValue* value);
uint16_t ddd_ReadValueInline(DddFile* file, DddInlineValue* value);
void ddd_FreeValue(DddValue* value);
void ddd_FreeInlineValue(DddInlineValue* value);
// The data of a list value: its inline bytes, its text or its bytes in the image; null without.
const void* ddd_InlineValueData(const DddInlineValue* value);
uint16_t ddd_ReadConditionEntry(DddFile* file, DddCondition* entry);
// Reads a list of elements of the kind; *items is a GlobalAlloc array (null for count 0).
uint16_t ddd_ReadList(WORD elementKind, DddFile* file, WORD* count, void** items);
uint16_t ddd_ReadSizePairs(DddFile* primary, DddFile* chained, WORD id, DddPair* pairA, DddPair* pairB);
uint16_t ddd_ReadArrayRecord(DddFile* file, DddRecord** out);
// Reads a text field (16-bit length and bytes).
uint16_t ddd_ReadTextField(DddFile* file, DddText* text);
void ddd_FreeText(DddText* text);
void ddd_FreeDataBlock(DddDataBlock* block);
