// Queries of a model file pair: DDM ids to records, items, options and defaults (with the locale
// overrides), record look-ups, fields and model strings, capability bits, and the accessors of
// loaded records. Records and copies handed out belong to the caller.
#pragma once
#include <cstdint>

#include "WinTypes.h"
#include "ddd_File.h"
#include "ddd_Record.h"

struct DddPairRef {
    DddFile* primary;
    DddFile* chained;
};

struct DddMapping {
    int kind;
    WORD id;
};

DddMapping ddd_MapDdmId(WORD ddmId, const WORD* value);
DWORD ddd_ItemMaskBit(WORD ddmId);

uint16_t ddd_LookupRecord(BOOL full, DddPairRef pair, int kind, WORD id, WORD optionPosition, DddRecord** out);
uint16_t ddd_GetRecord(BOOL full, DddPairRef pair, int kind, WORD id, WORD optionPosition, DddRecord** out);
uint16_t ddd_GetRecordByIndex(BOOL full, DddPairRef pair, int kind, WORD position, DddRecord** out);
WORD ddd_GetRecordCount(DddFile* file, int kind);
uint16_t ddd_GetRecordNameById(DddPairRef pair, int kind, WORD id, WORD optionPosition, LPWSTR* text);
const DddText* ddd_GetRecordName(const DddRecord* record);

// For DDM ids 1 and 259 *out is a GlobalAlloc copy of the model name (kind 1) instead of a record.
uint16_t ddd_GetItemRecord(BOOL full, DddPairRef pair, WORD ddmId, const void* value, int* kind, void** out);
uint16_t ddd_GetOptionRecord(BOOL full, DddPairRef pair, WORD ddmId, WORD position, int* kind, DddRecord** out);
uint16_t ddd_GetItemOptionRecord(BOOL full, BOOL useDefault, DddPairRef pair, const DddRecord* item, WORD position,
                                 int* kind, DddRecord** out);
uint16_t ddd_FindOptionByValue(BOOL full, DddPairRef pair, const DddRecord* item, const void* value, int* kind,
                               DddRecord** out);
uint16_t ddd_GetOptionValueRecord(BOOL full, DddPairRef pair, const DddRecord* option, int* kind, DddRecord** out);
uint16_t ddd_GetItemName(DddPairRef pair, WORD ddmId, const void* value, LPWSTR* text);
uint16_t ddd_CopyNameAndValue(DddPairRef pair, const DddRecord* record, LPWSTR* name, void** value, WORD* type);
uint16_t ddd_GetOptionInfo(DddPairRef pair, WORD ddmId, WORD position, int* kind, DddRecord** info);
uint16_t ddd_GetOptionNameAndValue(DddPairRef pair, WORD ddmId, WORD position, LPWSTR* name, void** value,
                                   WORD* type);
uint16_t ddd_GetItemDataBlock(DddPairRef pair, const DddRecord* record, DddRecord** block);
uint16_t ddd_CopyDataBlock(DddRecord* block, const DddDataBlock* source);

// *value is a caller-owned copy (GlobalAlloc; null without data) of *length bytes.
uint16_t ddd_ReadDefaultValue(DddPairRef pair, WORD ddmId, void** value, WORD* type, DWORD* length);
uint16_t ddd_GetDefaultValue(DddPairRef pair, WORD ddmId, void** value, WORD* type, DWORD* length);

WORD ddd_GetFieldCount(DddFile* file, int k);
uint16_t ddd_ReadFieldElement(DddFile* file, int k, WORD size, WORD index, void* destination);
DWORD ddd_GetFieldValue(DddFile* file, int k, WORD size, WORD index);
uint16_t ddd_ReadFieldArray(DddFile* file, int k, WORD size, WORD* count, void** array);
uint16_t ddd_GetFieldString(DddFile* file, int k, WORD index, LPWSTR* text);
LPWSTR ddd_GetFieldStringPtr(DddFile* file, int k, WORD index);
uint16_t ddd_GetModelString(DddFile* file, int index, LPWSTR* text);
uint16_t ddd_GetModelStringB(DddFile* file, int index, LPWSTR* text);
// The bitmap data of the kind-12 record named by field k (1 or 40); null on failure.
BYTE* ddd_GetDataRecord(DddPairRef pair, int k, WORD* value1, WORD* value2, DWORD* bytes);
int ddd_IsItemBitClear(DddPairRef pair, WORD ddmId);

// Capability words: field 26, then elements 0 and 1 of field 39 when the data-format version is
// above 5631. 0xFFFF0000 + n (n < 96) names bit n; any other argument is a mask on word 0.
void ddd_GetCapabilityBits(DddFile* file, DWORD words[3]);
int ddd_TestCapabilityBit(const DWORD words[3], DWORD argument);
int ddd_HasCapability(DddFile* file, DWORD argument);
constexpr DWORD ddd_CapabilityBit(DWORD n) { return 0xFFFF0000u + n; }

// Versioned accessors: the version tested is that of the file the record came from.
uint16_t ddd_GetVersionedField(const DddRecord* record, WORD* value);
uint16_t ddd_GetKind19Byte(const DddRecord* record, BYTE* value);
uint16_t ddd_GetKind21Count(const DddRecord* record, WORD* count);
uint16_t ddd_GetKind21Entry(const DddRecord* record, WORD position, WORD* ddmId, DWORD* length, BYTE* type,
                            const void** storage);

uint16_t ddd_GetKind56RefA(const DddRecord* record, DddPair* pair);
uint16_t ddd_GetKind56RefB(const DddRecord* record, DddPair* pair);
uint16_t ddd_GetKind56Entry(const DddRecord* record, WORD position, WORD* id);
uint16_t ddd_GetKind56EntryId(const DddRecord* record, WORD position, WORD* id);
uint16_t ddd_GetPictureData(DddPairRef pair, const DddRecord* picture, WORD* first, WORD* second, BYTE** data,
                            DWORD* bytes);
// Kind 10: pair 1 (n = 0) ... pair 8 (n = 7).
uint16_t ddd_GetPaperPair(const DddRecord* record, int n, DddPair* pair);
const DddText* ddd_GetKind11Text(const DddRecord* record, WORD position);
const BYTE* ddd_GetKind11Data(const DddRecord* record, DWORD* bytes);
WORD ddd_GetKind11Count(const DddRecord* record);
uint16_t ddd_GetKind11Entry(const DddRecord* record, WORD position, DWORD* length, BYTE* type, const void** value);
const DddText* ddd_GetJobAttrCommand(const DddRecord* record);
const DddText* ddd_GetJobAttrText2(const DddRecord* record);
const DddText* ddd_GetKind22Text(const DddRecord* record, WORD position);
