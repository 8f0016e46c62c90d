// The driver-data context: what the driver holds for one printer (its model file pair, the
// model's Special1 settings and merge policy, the device-option list) and the thin query layer
// through which the library asks the model file. Queries report 16-bit statuses: 0 success,
// 1 error, 2 not found, 3 out of memory. Records, texts and values handed out belong to the
// caller and go back through the matching release function.
#pragma once
#include <cstdint>

#include "WinTypes.h"
#include "ddd_File.h"
#include "ddd_Query.h"
#include "ddd_Record.h"

struct Special1Settings;
struct DmePolicy;
struct DeviceOptionList;

constexpr uint16_t kDdmOk = 0;
constexpr uint16_t kDdmError = 1;
constexpr uint16_t kDdmNotFound = 2;
constexpr uint16_t kDdmNoMemory = 3;

struct DdmContext {
    DddFile* primary;
    DddFile* chained;
    Special1Settings* special1;
    DmePolicy* policy;
    DeviceOptionList* deviceOptions;
};

// The paper a search found, or the key it looks for (the key's name is not owned).
struct DdmPaperMatch {
    WORD recordId;
    WORD width;
    WORD length;
    LPWSTR name;
};

// A model-file status as the context reports it: 0, 2 and 4 become 0, 2 and 3, anything else 1.
[[nodiscard]] uint16_t ddm_MapStatus(uint16_t modelStatus);
[[nodiscard]] inline DddPairRef ddm_Pair(const DdmContext* context)
{
    return DddPairRef{context->primary, context->chained};
}

DdmContext* ddm_CreateContext();
// The printer driver's data file (GetPrinterDriverW level 2) as a GlobalAlloc copy; null when
// the query fails or names no file.
LPWSTR ddm_GetDataFilePath(HANDLE printer);
DdmContext* ddm_OpenContext(HANDLE printer);
int ddm_CloseContext(DdmContext* context);
void ddm_FreeContext(DdmContext* context);

// value is an 8-byte slot. A text (type 6) comes as a pointer to a caller-owned copy, released
// with ddm_FreeModelValue; any other default as its first bytes (at most 4) in a zeroed slot.
// A default without data answers status 2.
int ddm_GetModelDefault(DdmContext* context, WORD id, void* value, WORD* type, uint16_t* status);
int ddm_FreeModelValue(void* value, WORD type);

// The item record (released with ddm_ReleaseItemInfo); the name points into the record.
int ddm_GetItemInfo(DdmContext* context, WORD id, WORD* controlKind, DWORD* optionCount, LPCWSTR* name,
                    DddRecord** record, uint16_t* status);
int ddm_ReleaseItemInfo(DddRecord* record);
int ddm_GetItemOption(DdmContext* context, WORD id, WORD position, DddRecord** option, uint16_t* status);
void ddm_ReleaseItemOption(DddRecord** option);
// The option's value, display text, value type and picture (data-block) id; pointers into the
// record. 0 for a null record or one that is no option.
int ddm_GetOptionFields(const DddRecord* option, const DddValue** value, LPCWSTR* text, WORD* valueType,
                        WORD* pictureId);
int ddm_HasOptionValue(DdmContext* context, WORD id, DWORD value);
DddRecord* ddm_GetOptionTarget(DdmContext* context, WORD id, DWORD value, int* kind, uint16_t* status);
// The raw default: a caller-owned GlobalAlloc copy of *length bytes (null without data).
int ddm_GetDefaultRecord(DdmContext* context, WORD id, void** value, WORD* type, DWORD* length,
                         uint16_t* status);
int ddm_GetPaperDims(DdmContext* context, WORD id, DWORD value, WORD* width, WORD* length, WORD* width2,
                     WORD* length2, uint16_t* status);
int ddm_GetDefaultPaperSize(DdmContext* context, WORD id, WORD* width, WORD* length, uint16_t* status);
LPWSTR ddm_GetDefaultOptionText(DdmContext* context, WORD id, uint16_t* status);
// Mode 1 by record id, 2 by size, 3 by name.
int ddm_FindPaperOption(DdmContext* context, WORD id, int mode, const DdmPaperMatch* key, DdmPaperMatch* match,
                        uint16_t* status);
void ddm_FreePaperMatch(DdmPaperMatch* match);
[[nodiscard]] int ddm_SizesMatch(LONG widthA, LONG lengthA, LONG widthB, LONG lengthB);

LPWSTR ddm_GetModelName(DdmContext* context, uint16_t* status);
// Field 5: 0 -> 0xFFFF (not set), 2 -> 2, anything else 1.
WORD ddm_GetModelMode(DdmContext* context);
WORD ddm_GetModelField4(DdmContext* context);
int ddm_GetModelField7(DdmContext* context);
// Field 23: 0-3 -> classes 1-4, else 0.
int ddd_GetDeviceClass(DddFile* file);
int ddd_IsDeviceClass3Or4(DddFile* file);
int ddm_CheckDeviceClass2(DddFile* file, BYTE* devmode);

// "%d" or "%ld" of a number, a copy of a text; GlobalAlloc, null for other types.
int ddm_FormatValue(WORD type, const void* value, LPWSTR* text);

struct DdmIdMark {
    DWORD id;
    DWORD mark;
};
constexpr int kDdmIdMarkEntries = 100;
DdmIdMark* ddm_AllocIdMarkTable();
HGLOBAL util_GlobalFreeBlock(HGLOBAL block);
// Colour number 1-8 with index -1, or index 0-6.
int util_GetIndexColor(int colourNumber, DWORD* colour, int index);
