/*
 * Packs a DEVMODE buffer and a trailer into one block for a device context, building the model's
 * defaults first when asked to.
 */
#include "ddm_DcDevmode.h"

#include <cstring>
#include <vector>

#include "DMA_ItemTable.h"
#include "DevMode.h"
#include "ddm_Defaults.h"

void ddm_MakeDcDevmode(const BYTE* devmode, const DdmDcTrailer* trailer, BYTE* out)
{
    std::memcpy(out, devmode, DDM_DEVMODE_SIZE);
    const WORD publicSize = sizeof(DEVMODEW);
    // dmSize and dmDriverExtra together must span the trailer too: 220 + 5356 = 5576, which is
    // 5552 + 24.
    std::memcpy(out + offsetof(DEVMODEW, dmSize), &publicSize, sizeof publicSize);
    std::memcpy(out + offsetof(DEVMODEW, dmDriverExtra), &kDdmDcDriverExtra, sizeof kDdmDcDriverExtra);
    // Working on a copy lets the size word be set without touching the caller's trailer.
    DdmDcTrailer t = trailer != nullptr ? *trailer : DdmDcTrailer{};
    t.size = kDdmDcTrailerSize;
    std::memcpy(out + DDM_DEVMODE_SIZE, &t, sizeof t);
}

int ddm_BuildDcDevmode(DdmContext* context, LPCWSTR printerName, const DdmDcTrailer* trailer, BYTE* out)
{
    if (context == nullptr || out == nullptr)
        return 0;
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printerData(DDM_PRINTERDATA_SIZE);
    if (!ddm_BuildDefaults(context, devmode.data(), printerData.data(), printerName))
        return 0;
    ddm_MakeDcDevmode(devmode.data(), trailer, out);
    return 1;
}
