// libFuzzer target of the ICC source-profile reader: the input is written as a profile file and
// read; a profile that reads converts a colour and a span of colours, and every block the reader
// took goes back to the pool.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzJob.h"
#include "Renderer/CST_IccProfile.h"
#include "support/HostPool.h"
#include "FuzzSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HostPool pool(4u << 20);
    static const CstIccMemory memory = CST_HostMemory(pool.context());
    const std::string path = FuzzFolder() + "/fuzz.icc";
    if (!FuzzWriteInput(path.c_str(), data, size))
        return 0;
    auto* record = static_cast<CstIccProfile*>(HBS_Alloc(pool.context(), sizeof(CstIccProfile)));
    if (record == nullptr)
        return 0;
    record->path = path.c_str();
    record->mode = CST_ICC_MODE_NONE;
    const int32_t before = pool.usedUnits();
    if (CST_CheckIccHeader(record) == 0 && CST_ReadIccProfile(&memory, record) == 0) {
        uint8_t colour[3] = {12, 200, 99};
        CST_IccConvertColor(record, colour);
        uint8_t pixels[4 * 8];
        for (size_t i = 0; i < sizeof pixels; ++i)
            pixels[i] = uint8_t(i * 37);
        uint8_t* channels[3] = {pixels, pixels + 1, pixels + 2};
        const CstSpan span{3, 4, 8, channels};
        CST_IccConvertSpan(record, &span, &span);
    }
    if (pool.usedUnits() != before)
        std::abort();  // the reader keeps a block it should have given back
    HBS_Free(pool.context(), record);
    return 0;
}
