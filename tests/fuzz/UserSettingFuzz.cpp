// libFuzzer target of DMA_SetUserSettingInfo: any 984 bytes as a client's record (a shorter
// input is padded with zeros); the answer is 1 or -10 and only PrinterData items are written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DMA_Records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* record = static_cast<UserSettingInfo*>(std::calloc(1, sizeof(UserSettingInfo)));
    std::memcpy(record, data, size < sizeof(UserSettingInfo) ? size : sizeof(UserSettingInfo));
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE, 0), printer(DDM_PRINTERDATA_SIZE, 0);
    DmaContext context = {};
    context.devmode = devmode.data();
    context.printerData = printer.data();
    const LONG result = DMA_SetUserSettingInfo(&context, record);
    if (result != 1 && result != -10)
        std::abort();
    for (BYTE b : devmode)
        if (b != 0)
            std::abort();
    std::free(record);
    return 0;
}
