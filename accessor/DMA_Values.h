// Values, texts, LOGFONTs and enumeration through public ids: the exports a client of zephacc
// reads and writes single settings with.
#pragma once
#include "DMA_Context.h"
#include "DMA_ItemTable.h"

// The public ids of the fax header's two texts; not in the public-id table.
constexpr DWORD DMA_ID_FAX_TEXT1 = 0xA001;
constexpr DWORD DMA_ID_FAX_TEXT2 = 0xA002;
constexpr DWORD DMA_ID_PROTECTED_FIRST = 0x9001;
constexpr DWORD DMA_ID_PROTECTED_LAST = 0x9008;

extern "C" {
DMA_EXPORT LONG DMA_GetValue(DmaContext* context, DWORD publicId, DWORD* value);
DMA_EXPORT LONG DMA_SetValue(DmaContext* context, DWORD publicId, DWORD value);
DMA_EXPORT LONG DMA_GetStringData_StrLength(DmaContext* context, DWORD publicId, char* buffer, DWORD* length);
DMA_EXPORT LONG DMA_SetStringData_StrLength(DmaContext* context, DWORD publicId, const char* text);
DMA_EXPORT LONG DMA_GetStringData(DmaContext* context, DWORD publicId, char* buffer, DWORD* length);
DMA_EXPORT LONG DMA_SetStringData(DmaContext* context, DWORD publicId, const char* text, DWORD length);
DMA_EXPORT LONG DMA_GetLogFontData(DmaContext* context, DWORD publicId, DmaAnsiLogFont* font, DWORD* size);
DMA_EXPORT LONG DMA_SetLogFontData(DmaContext* context, DWORD publicId, const DmaAnsiLogFont* font, DWORD size);
DMA_EXPORT LONG DMA_EnumDMAID_ByTargetInfo(DmaContext* context, DWORD kind, DWORD* count, DmaIdKind* pairs);
}

// The two walks behind the enumeration: every item row, or one record kind's field table.
[[nodiscard]] LONG dma_EnumAllPublicIds(DWORD* count, DmaIdKind* pairs);
[[nodiscard]] LONG dma_EnumRecordPublicIds(const DdmItem* table, DWORD* count, DmaIdKind* pairs);

// The fixed maximum plain length of a protected text, or 0 for any other public id.
[[nodiscard]] DWORD dma_ProtectedPlainLimit(DWORD publicId);
