// Groups of settings moved between the driver's buffers and records the client keeps: the
// user-setting record, the stored records of kinds 2 to 5 with their lists and state bytes,
// and the fax destination header.
#pragma once
#include "DMA_Context.h"
#include "DMA_ItemTable.h"
#include "DMA_ValueCore.h"

extern "C" {
DMA_EXPORT LONG DMA_QueryStructSize(DWORD kind);
DMA_EXPORT LONG DMA_GetUserSettingInfo(DmaContext* context, UserSettingInfo* record, DWORD* size);
DMA_EXPORT LONG DMA_SetUserSettingInfo(DmaContext* context, const UserSettingInfo* record);
DMA_EXPORT LONG DMA_SetFaxAddressNum(DmaContext* context, LONG count, BOOL add);
DMA_EXPORT LONG DMA_GetFaxAddressNum(const BYTE* faxBlock, DWORD* count);
DMA_EXPORT LONG DMA_GetNameFromInfo(const void* record, DWORD kind, DWORD* size, char* buffer);
// nameOrIndex: an ANSI name for kinds 2 to 4; for kind 5 a 1-based index in its low 16 bits.
DMA_EXPORT LONG DMA_AccessibleData(DmaContext* context, DWORD kind, const char* nameOrIndex);
DMA_EXPORT LONG DMA_DeleteData(DmaContext* context, DWORD kind, const char* name);
DMA_EXPORT LONG DMA_ApplyData(DmaContext* context, DWORD kind, DWORD mode, const char* nameOrIndex);
}

// The field table of a record kind (2 to 5), or null.
[[nodiscard]] const DdmItem* dma_RecordFieldTable(DWORD kind);
// The tables of UserSettingInfo: 0 the header, 1 to 3 sections A to C; null past them.
[[nodiscard]] const DdmItem* dma_UserSettingTable(int index);

// 1, or 0 for a version other than 1 to 4. out receives a zeroed version-4 record with the
// item fields carried over.
[[nodiscard]] int dma_UpgradeUserSettingInfo(const UserSettingInfo* old, UserSettingInfo* out, BOOL setTo7);

[[nodiscard]] int dma_PutRecordFields(BYTE* devmode, BYTE* printerData, const DdmItem* table, const BYTE* record);
[[nodiscard]] int dma_GetRecordFields(BYTE* devmode, BYTE* printerData, const DdmItem* table, BYTE* record);
[[nodiscard]] int dma_OrientQuad(BYTE* devmode, BYTE* printerData, LONG direction, DmaQuad* a, DmaQuad* b);
// The name row's field as a new ANSI text (GlobalAlloc); 0 when it cannot be built.
[[nodiscard]] int dma_GetRecordName(const DdmItem* table, WORD nameId, const BYTE* record, LPSTR* out);
[[nodiscard]] BYTE* dma_FindRecordByName(const DdmItem* table, const DmaRecordList* list, WORD nameId,
                                         const char* name, BYTE stateMask, BYTE** state);
[[nodiscard]] LONG dma_ApplyRecord(BYTE* devmode, BYTE* printerData, const DdmItem* table, DWORD kind,
                                   DmaRecordList* list, WORD nameId, DWORD mode, const char* nameOrIndex,
                                   BYTE** record);
[[nodiscard]] LONG dma_SetFaxText(DWORD publicId, BYTE* faxBlock, const char* text);
