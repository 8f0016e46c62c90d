// Item defaults: each item's default from its special descriptor, the model file and the
// Special1 settings; a whole DEVMODE buffer and PrinterData block of defaults; item checks.
#pragma once
#include <cstddef>

#include "WinTypes.h"
#include "ddm_Groups.h"

struct DdmContext;

// The group of that number (0-11), or null.
const DdmGroup* ddm_GetGroup(DWORD group);
// The row of an id (only the group whose range holds it is searched), or null.
const DdmGroupRow* ddm_FindItemDescriptor(WORD id);

// value: an 8-byte slot (a number, or an allocated text or LOGFONTW). 1 found (status 0); 0 not
// found (status 2) or failed (status 1).
int ddm_ResolveItemDefault(DdmContext* context, BYTE* printerData, LPCWSTR printerName, const DdmGroupRow* row,
                           void* value, WORD* type, DWORD* size, WORD* status);
// 1 found, 2 no default, -1 error or an id without row. Free with ddm_FreeItemDefault.
int ddm_GetItemDefault(DdmContext* context, WORD id, WORD* type, DWORD* size, void* value);
int ddm_FreeItemDefault(WORD id, void* value, WORD type);
int ddm_FreeRowDefault(const DdmGroupRow* row, void* value, WORD type);

// Zeroes the buffers given and fills them with every item's default. 1, or 0 when an item of
// the last group handled failed.
int ddm_BuildDefaults(DdmContext* context, BYTE* devmode, BYTE* printerData, LPCWSTR printerName);
// 1 when the item has no default or was reset; 0 when writing failed.
int ddm_ResetItemToDefault(DdmContext* context, BYTE* devmode, WORD id, BYTE* printerData);
// size -1: from the type. 1 when the write succeeded.
int ddm_SetValueSized(WORD id, BYTE* devmode, BYTE* printerData, LONG size, WORD type, const void* value);
// 0 equal, 1 different, 2 a null argument or a type not 1-6, 8, 10.
int ddm_CompareValues(WORD type, const void* first, const void* second);

// Operation 2 (strict, for this model) or 16 (acceptable in a public DEVMODE): non-zero when
// the item's current value is valid.
int ddm_CheckItemValue(DdmContext* context, WORD id, BYTE* devmode, BYTE* printerData, int operation);
// Items 2, 4, 5 and 257 under operation 2 without context: 1 when all pass.
int ddm_ValidateDevmodeItems(BYTE* devmode);

// A custom paper slot of the PrinterData block: slots 0-9 follow one another from byte 1758,
// slots 10-19 from byte 3156 (items 5889 + i, 5909 + i and 5929 + i).
struct DdmCustomPaperSlot {
    WORD width;
    WORD length;
    WCHAR name[32];
};
static_assert(sizeof(DdmCustomPaperSlot) == 68);
static_assert(offsetof(DdmCustomPaperSlot, width) == 0 && offsetof(DdmCustomPaperSlot, length) == 2 &&
              offsetof(DdmCustomPaperSlot, name) == 4);
constexpr DWORD kDdmCustomSlotRun0 = 1758;
constexpr DWORD kDdmCustomSlotRun1 = 3156;
static_assert(kDdmCustomSlotRun0 + 10 * sizeof(DdmCustomPaperSlot) <= kDdmCustomSlotRun1);
static_assert(kDdmCustomSlotRun1 + 10 * sizeof(DdmCustomPaperSlot) <= 5432);
constexpr DWORD ddm_CustomPaperSlotOffset(int slot)
{
    return (slot < 10 ? kDdmCustomSlotRun0 : kDdmCustomSlotRun1) +
           static_cast<DWORD>(slot % 10) * static_cast<DWORD>(sizeof(DdmCustomPaperSlot));
}
