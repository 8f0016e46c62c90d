// libFuzzer target of the graphics library's colour transforms: the input is written as a profile
// file and loaded; a profile that loads converts a row of pixels, and every global block the
// reading took is given back once the transform is released.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Memory.h"
#include "Path.h"
#include "ct_Transform.h"
#include "FuzzSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        char pattern[] = "/tmp/zeph-ctfuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp") + "/fuzz.icc";
    }();
    static const std::u16string driverPath = PLT_HostPathToWindows(path);
    if (!FuzzWriteInput(path.c_str(), data, size))
        return 0;
    const long before = PLT_LiveGlobalBlocks();
    ColourTransform transform{};
    if (ct_LoadProfile(&transform, driverPath.c_str()) == 0) {
        uint8_t pixels[3 * 16];
        for (size_t i = 0; i < sizeof pixels; ++i)
            pixels[i] = uint8_t(i * 37 + 255 * (i / 45));
        ct_Convert(&transform, pixels, pixels, 16);
    } else if (transform.mode != -1 || transform.grid != nullptr) {
        std::abort();  // a failed reading leaves a usable-looking transform
    }
    ct_Release(&transform);
    if (PLT_LiveGlobalBlocks() != before)
        std::abort();  // the reading keeps a block it should have given back
    return 0;
}
