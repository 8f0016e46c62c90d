#include "ddm_ExportKey.h"

#include "DMA_PublicIdTable.h"

namespace {

// The export keys are the first 13 rows of the public-id table (819 pairs).
constexpr int kExportRows = DMA_PROTECTED_ROW;

// Version 0x5002 files name 0x1C0-0x1C2 and 0x501-0x532 by their own numbers (53 keys).
bool inShortTable(DWORD key)
{
    return (key >= 0x1C0 && key <= 0x1C2) || (key >= 0x501 && key <= 0x532);
}

}  // namespace

int ddm_IdFromExportKey(DWORD key, WORD* id, WORD dataVersion)
{
    if (id == nullptr)
        return 0;
    if (dataVersion == DDM_EXPORT_VERSION_5002 && inShortTable(key)) {
        *id = WORD(key);
        return 1;
    }
    const WORD found = dma_FromPublicIdInRows(key, kExportRows);
    if (found == 0)
        return 0;
    *id = found;
    return 1;
}

int ddm_ExportKeyFromId(WORD id, DWORD* key)
{
    if (key == nullptr)
        return 0;
    const WORD found = dma_ToPublicIdInRows(id, kExportRows);
    if (found == 0)
        return 0;
    *key = found;
    return 1;
}
