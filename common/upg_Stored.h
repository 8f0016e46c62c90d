// A stored buffer of an earlier layout as the migration reads it: a zero-padded copy of what the
// caller holds and the bound every read stays within (the caller's byte count, cut to what the
// buffer itself claims). A read past the bound fails; the migration then takes the defaults.
#pragma once
#include "WinTypes.h"

struct DdmContext;

struct UpgStored {
    BYTE* bytes;  // capacity bytes, GlobalAlloc
    DWORD limit;  // bytes that may be read
};

// Copies the first min(count, claimed) bytes into a zeroed block of capacity bytes (limit cut to
// capacity too). 1, or 0 for a null source or an allocation failure.
[[nodiscard]] int upg_TakeStored(const BYTE* source, DWORD count, DWORD claimed, DWORD capacity, UpgStored* stored);
void upg_FreeStored(UpgStored* stored);

// A number item of the stored buffer (DEVMODE areas, or the PrinterData block when printerData);
// 0 when its bytes pass the bound or it cannot be read.
[[nodiscard]] int upg_ReadStoredItem(const UpgStored& stored, WORD id, bool printerData, LONG* value);
// width 1, 2 or 4 bytes little-endian at offset (unsigned); 0 past the bound.
[[nodiscard]] int upg_ReadStoredBytes(const UpgStored& stored, DWORD offset, DWORD width, LONG* value);

// The current model id (default of item 0x1411); 0 when the model has none.
[[nodiscard]] int upg_CurrentModelId(DdmContext* context, LONG* id);
// A 16-bit value's nearest ten that 16 bits still hold: 65531 and up come back as 65530.
[[nodiscard]] constexpr LONG upg_RoundToTen(LONG v) { return v > 65530 ? 65530 : (v + 5) / 10 * 10; }
