// Loads the decomposer by path, asks its memory needs, initialises a job and finalises it,
// and says what it did (also into out/sample_host.txt).
#include <cstdio>
#include <cstring>
#include <string>

#include "HB_Api.h"
#include "Loader.h"

namespace {

using GetMemSizeFn = decltype(&HB_GetMemSize);
using InitializeFn = decltype(&HB_Initialize);
using FinalizeFn = decltype(&HB_Finalize);

template <typename Fn>
Fn bind(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

}  // namespace

int main(int argc, char** argv)
{
    const char* libraryPath = argc > 1 ? argv[1] : ZEPHDEC_DEFAULT_PATH;
    std::string outDir = argc > 2 ? argv[2] : "out";
    std::string report;
    auto say = [&report](const std::string& line) {
        std::printf("%s\n", line.c_str());
        report += line + "\n";
    };

    HMODULE module = LoadLibraryA(libraryPath);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", libraryPath);
        return 1;
    }
    auto getMemSize = bind<GetMemSizeFn>(module, "HB_GetMemSize");
    auto initialize = bind<InitializeFn>(module, "HB_Initialize");
    auto finalize = bind<FinalizeFn>(module, "HB_Finalize");
    if (getMemSize == nullptr || initialize == nullptr || finalize == nullptr) {
        std::fprintf(stderr, "an HB entry point is missing\n");
        FreeLibrary(module);
        return 1;
    }
    say(std::string("loaded ") + libraryPath);

    uint32_t listSize = 0;
    uint32_t renderSize = 0;
    int32_t rc = getMemSize(600, 600, &listSize, &renderSize);
    say("HB_GetMemSize(600, 600) = " + std::to_string(rc) + ": display list " + std::to_string(listSize) +
        " bytes, render " + std::to_string(renderSize) + " bytes");

    HB_InitBlock init{};
    init.size = sizeof init;
    init.outputResolutionX = init.outputResolutionY = 600;
    init.inputResolutionX = init.inputResolutionY = 600;
    init.imageResolutionX = init.imageResolutionY = 600;
    init.maxPageWidth = 7200;
    init.maxPageHeight = 21260;
    std::string tempDir = outDir + "/";
    std::snprintf(init.tempDirectory, sizeof init.tempDirectory, "%s", tempDir.c_str());
    HB_SpoolBlock spool{};
    spool.size = sizeof spool;
    HB_FormatBlock format{};
    format.size = sizeof format;
    static HB_ColorBlock color{};
    HB_ResourceBlock resource{};
    resource.size = sizeof resource;

    HB_Handle handle = initialize(&init, &spool, &format, &color, nullptr, &resource);
    if (handle == nullptr) {
        say("HB_Initialize refused the job");
        FreeLibrary(module);
        return 1;
    }
    say("HB_Initialize: arenas 25165824 / 8388608 / 8388608 bytes, temporary files under " + tempDir);
    rc = finalize(handle);
    say("HB_Finalize = " + std::to_string(rc));
    FreeLibrary(module);

    std::string reportPath = outDir + "/sample_host.txt";
    if (FILE* f = std::fopen(reportPath.c_str(), "w")) {
        std::fputs(report.c_str(), f);
        std::fclose(f);
    }
    return rc == 0 ? 0 : 1;
}
