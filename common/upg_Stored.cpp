/*
 * Keeps a bounded copy of stored bytes and reads numbers from it. upg_TakeStored fills the copy
 * and sets limit, both readers check limit before they read, and upg_FreeStored gives the buffer
 * back. upg_CurrentModelId stands apart and asks the model's defaults.
 */
#include "upg_Stored.h"

#include <cstring>

#include "DMA_ValueCore.h"
#include "Memory.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"

int upg_TakeStored(const BYTE* source, DWORD count, DWORD claimed, DWORD capacity, UpgStored* stored)
{
    if (source == nullptr || stored == nullptr)
        return 0;
    // The smallest size wins: 6000 bytes held, 5000 claimed and a capacity of 5432 give a limit of
    // 5000.
    DWORD limit = count < claimed ? count : claimed;
    if (limit > capacity)
        limit = capacity;
    stored->bytes = static_cast<BYTE*>(GlobalAlloc(GPTR, capacity));
    stored->limit = 0;
    if (stored->bytes == nullptr)
        return 0;
    std::memcpy(stored->bytes, source, limit);
    stored->limit = limit;
    return 1;
}

void upg_FreeStored(UpgStored* stored)
{
    if (stored->bytes != nullptr)
        GlobalFree(stored->bytes);
    stored->bytes = nullptr;
    stored->limit = 0;
}

int upg_ReadStoredItem(const UpgStored& stored, WORD id, bool printerData, LONG* value)
{
    BYTE* devmode = printerData ? nullptr : stored.bytes;
    BYTE* block = printerData ? stored.bytes : nullptr;
    DWORD typeSize = 0;
    ULONGLONG offset = 0;
    WORD area = 0;
    if (dma_FindItem(id, nullptr, nullptr, &typeSize, nullptr, devmode, block, nullptr, &offset, &area) != DMA_OK)
        return 0;
    if ((area == DDM_AREA_PRINTER) != printerData)
        return 0;
    // Extension offsets count from the extension's own start, so its base is added before
    // comparing with limit.
    const ULONGLONG end = offset + (area == DDM_AREA_EXTENSION ? DDM_EXTENSION_BASE : 0) + typeSize;
    return end <= stored.limit && ddm_ReadItemNumber(id, devmode, block, value);
}

int upg_ReadStoredBytes(const UpgStored& stored, DWORD offset, DWORD width, LONG* value)
{
    // Testing offset first keeps the unsigned subtraction from wrapping.
    if ((width != 1 && width != 2 && width != 4) || offset > stored.limit || stored.limit - offset < width)
        return 0;
    // Starting from zero leaves narrow values unsigned: FF FF at width 2 reads as 65535, not -1.
    DWORD v = 0;
    std::memcpy(&v, stored.bytes + offset, width);
    *value = static_cast<LONG>(v);
    return 1;
}

int upg_CurrentModelId(DdmContext* context, LONG* id)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    if (ddm_GetItemDefault(context, 0x1411, &type, &size, &slot) != 1)
        return 0;
    *id = ddm_ValueAsInt(type, &slot);
    (void)ddm_FreeItemDefault(0x1411, &slot, type);
    return 1;
}
