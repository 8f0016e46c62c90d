// PrinterData blocks of earlier layouts brought to the current one (outcomes as upg_Devmode.h:
// 1 taken over, 0 converted, 2 the model defaults, -1 not even those).
#pragma once
#include "WinTypes.h"

struct DdmContext;

// The version items of a PrinterData block: layout (0x200B), version (0x200C), bytes in use
// (0x200A), model id (0x1411, or the current one for the versions that did not keep it).
struct UpgPrinterDataInfo {
    LONG layout;
    LONG version;
    LONG sizeInUse;
    LONG modelId;
};

// stored: storedSize bytes; no read passes them. out: 5432 bytes.
[[nodiscard]] int upg_UpgradePrinterData(const BYTE* stored, DWORD storedSize, BYTE* out, DdmContext* context);
