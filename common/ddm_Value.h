// The library's front of the value core: values as pointers and plain integers, comparisons,
// effective values of items that depend on others, the reverse link conversions, DEVMODE
// buffers and their comparison, the custom paper slots, and the small merge routines that turn
// the merge policy into items and dmFields.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "DMA_ItemTable.h"
#include "DMA_ValueCore.h"
#include "DevMode.h"
#include "WinTypes.h"

struct DdmContext;

// The buffer pair every setting lives in: the DEVMODE buffer (public DEVMODEW, private part to
// byte 1576, extension block) and the printer-wide PrinterData block.
constexpr DWORD kDdmPublicSize = sizeof(DEVMODEW);
constexpr DWORD kDdmPrivateEnd = DDM_EXTENSION_BASE;
constexpr DWORD kDdmExtensionSize = DDM_DEVMODE_SIZE - DDM_EXTENSION_BASE;
static_assert(kDdmPublicSize == 220);
static_assert(DDM_DEVMODE_SIZE == 5552 && kDdmPrivateEnd == 1576 && kDdmExtensionSize == 3976);
static_assert(DDM_DEVMODE_SIZE == kDdmPrivateEnd + kDdmExtensionSize);
static_assert(DDM_PRINTERDATA_SIZE == 5432);

// A value travels in 8 bytes: a number in its stored width at the start, a text or LOGFONTW as
// a pointer into its buffer.
union DdmValueSlot {
    BYTE bytes[8];
    ULONGLONG whole;
    void* pointer;
};
constexpr DWORD kDdmValueSlotSize = 8;
static_assert(sizeof(DdmValueSlot) == kDdmValueSlotSize && sizeof(void*) <= kDdmValueSlotSize);

// Ids the library answers without the core.
constexpr WORD kDdmIdAlwaysOne = 0x9029;
constexpr WORD kDdmIdAlwaysFour = 0x9031;

// A text item within its capacity (bytes), read character by character so that a text at an
// odd offset is read soundly: its length, and a terminated copy of at most outChars - 1
// characters.
size_t ddm_TextLength(const void* text, DWORD capacityBytes);
size_t ddm_CopyText(const void* text, DWORD capacityBytes, LPWSTR out, size_t outChars);

// dma_GetValue with texts and LOGFONTWs as pointers into their buffer. value: 8 bytes.
WORD ddm_GetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD* type, DWORD* size, void* value);
WORD ddm_SetValue(WORD id, BYTE* devmode, BYTE* printerData, WORD type, LONG size, const void* value);
// The value follows as an int (numbers) or a pointer (types 6 and 9). -1 for a null DEVMODE
// buffer, else 0 whatever the core answered.
int ddm_SetValueArg(BYTE* devmode, BYTE* printerData, WORD id, WORD type, LONG size, ...);
int ddm_SetValueArgV(BYTE* devmode, BYTE* printerData, WORD id, WORD type, LONG size, va_list arguments);
// A number item as an integer (sign by its type); 0 when it cannot be read or is a text.
int ddm_ReadItemNumber(WORD id, BYTE* devmode, BYTE* printerData, LONG* value);
// A number item as an integer; 0 when it cannot be read.
LONG ddm_ItemNumber(WORD id, BYTE* devmode, BYTE* printerData);
// A text item into out (room for chars, terminator included); empty when it cannot be read.
void ddm_ReadItemText(WORD id, BYTE* devmode, BYTE* printerData, WCHAR* out, size_t chars);
// Writes a number into an item in the item's own type and width; texts and LOGFONTWs refused.
WORD ddm_SetItemNumber(WORD id, BYTE* devmode, BYTE* printerData, LONG value);
// The slot as an integer when it reads and its size fits the type; 0 otherwise.
LONGLONG ddm_GetTypedValue(BYTE* devmode, BYTE* printerData, WORD id, WORD expectedType);
DWORD ddm_GetValueSize(const void* value, WORD type, LONG size);
LONG ddm_ValueAsInt(WORD type, const void* value);
DWORD ddm_ValueAsDword(WORD type, const void* value);
SHORT ddm_ValueAsShort(WORD type, const void* value);
int ddm_StoreValue(WORD type, void* slot, LONG_PTR value);

// 0 equal, 1 when the second is below the first, -1 when above; texts 2 when either is null.
using DdmCompareFunction = int (*)(const void* first, const void* second);
int ddm_CompareByte(const void* first, const void* second);
int ddm_CompareLong(const void* first, const void* second);
int ddm_CompareShort(const void* first, const void* second);
int ddm_CompareWord(const void* first, const void* second);
int ddm_CompareDword(const void* first, const void* second);
int ddm_CompareText(const void* first, const void* second);

// 1 in force, 2 not in force, 3 a controlling item cannot be read.
int ddm_GetItemAvailability(WORD id, BYTE* devmode, BYTE* printerData);
// 0, or 3 when the item cannot be read.
int ddm_GetEffectiveValueEx(WORD id, BYTE* devmode, BYTE* printerData, WORD* type, DWORD* size, void* value);
LONG_PTR ddm_GetEffectiveValue(BYTE* devmode, BYTE* printerData, WORD id);

// 0, or 1 when not convertible.
int ddm_ConvertItem325To267(const DmaLinkRecord* record, WORD* value);
int ddm_ConvertPositionCode(WORD id, const DmaLinkRecord* record, WORD* value);

// Kind 1: 1576 bytes (public and private part); any other kind 5552.
BYTE* util_AllocDevmode(int kind);
DWORD util_GetDevmodeSize(int kind);
void util_CopyDevmode(BYTE* out, const BYTE* in, int kind);
void util_ClearDevmode(BYTE* buffer, int kind);
int ddm_GetRangeArea(int row, WORD* area);
WORD ddm_GetRangeItemId(int row, int n);
int ddm_IsOptionalCompareId(WORD id);
int ddm_CompareDevmodes(BYTE* a, BYTE* b, BYTE* printerData);

int ddm_IsCustomPaperCode(int code);
int ddm_IsUserPaperCode(int code);
WORD ddm_CustomPaperSlotOfCode(int code);
int ddm_CustomPaperCodeOfSlot(int slot);
int ddm_IsCustomPaperSizeId(WORD id);
int ddm_IsCustomPaperName(BYTE* devmode, BYTE* printerData, LPCWSTR text, int kind);
int ddm_GetPrivatePaperDims(BYTE* devmode, BYTE* printerData, LONG* width, LONG* length);
int ddm_CopyPaperDims(int direction, BYTE* devmode, BYTE* printerData);
DWORD ddm_GetItem5200(BYTE* devmode, BYTE* printerData);

int ddm_MapDmeColorMode(DdmContext* context, BYTE* destination, BYTE* incoming, BYTE* printerData);
int ddm_MapDmeMedia(DdmContext* context, BYTE* destination, BYTE* printerData);
// The dmFields bits whose flag word for the system's class has a bit of mask.
int ddm_BuildDmFields(DdmContext* context, DWORD* fields, WORD mask);
