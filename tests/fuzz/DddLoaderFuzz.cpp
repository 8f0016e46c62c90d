// libFuzzer target of the model-file loader: the input is written as a model file, opened as a
// pair (its chained name may name the file itself) and asked every query; every answer must lie
// inside the image and nothing may leak.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "Path.h"
#include "ddd_File.h"
#include "support/DddProbe.h"
#include "FuzzSetup.h"

namespace {

std::string folder()
{
    static std::string path = [] {
        char pattern[] = "/tmp/zeph-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string host = folder() + "/fuzz.ddd";
    if (!FuzzWriteInput(host.c_str(), data, size))
        return 0;
    const std::u16string path = PLT_HostPathToWindows(host);
    DddFile primary = {};
    DddFile chained = {};
    if (ddd_OpenModelFiles(path.c_str(), &primary, &chained) == kDddOk) {
        DddProbe(&primary, &chained);
        ddd_CloseModelFiles(&primary, &chained);
    }
    return 0;
}
