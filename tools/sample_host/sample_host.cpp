// The sample host: the caller the graphics library will be. It loads libzephdec.so through the
// platform loader, binds the HB_* entry points by name and prints the sample job (SampleJob.h)
// into OUTDIR/sample.prn through our spool library; what happened goes to
// OUTDIR/sample_host.txt. A fourth argument picks the page streams: ovra2 or duzi2 (gray
// pages), ovra2-cmyk or duzi2-cmyk; without it the printer's KWM stream.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Loader.h"
#include "SampleJob.h"

namespace {

// The name of the first entry point the library lacks, or "" when all are there.
std::string bindAll(HMODULE module, SjEntries& hb)
{
#define SJ_BIND(name)                                                                                   \
    hb.name = reinterpret_cast<decltype(hb.name)>(GetProcAddress(module, "HB_" #name));                \
    if (hb.name == nullptr)                                                                            \
        return "HB_" #name;
    SJ_ENTRIES(SJ_BIND)
#undef SJ_BIND
    return "";
}

}

int main(int argc, char** argv)
{
    const char* libraryPath = argc > 1 ? argv[1] : ZEPHDEC_DEFAULT_PATH;
    const std::string outDir = argc > 2 ? argv[2] : "out";
    const int32_t pages = argc > 3 ? std::atoi(argv[3]) : 4;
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
    SjEntries hb;
    const std::string missing = bindAll(module, hb);
    if (!missing.empty()) {
        std::fprintf(stderr, "%s is missing from %s\n", missing.c_str(), libraryPath);
        FreeLibrary(module);
        return 1;
    }
    say(std::string("loaded ") + libraryPath);
    uint32_t listSize = 0, renderSize = 0;
    const int32_t memRc = hb.GetMemSize(600, 600, &listSize, &renderSize);
    say("HB_GetMemSize(600, 600) = " + std::to_string(memRc) + ": display list " + std::to_string(listSize) +
        " bytes, render " + std::to_string(renderSize) + " bytes");

    SjPaths paths = SJ_PathsIn(outDir + "/", "sample.prn", ZSPOOL_DEFAULT_PATH, ZRES_DEFAULT_PATH);
    std::remove(paths.job.c_str());
    // A fresh unique name whose empty file is gone again before the block is handed over.
    paths.tempPrefix = outDir + "/zephXXXXXX";
    const int fd = mkstemp(paths.tempPrefix.data());
    if (fd < 0) {
        say("cannot make a temporary name under " + outDir);
        FreeLibrary(module);
        return 1;
    }
    close(fd);
    std::remove(paths.tempPrefix.c_str());

    SjSettings settings;
    const std::string format = argc > 4 ? argv[4] : "";
    if (format.rfind("ovra2", 0) == 0 || format.rfind("duzi2", 0) == 0) {
        settings.pageStreamFormatter = format[0] == 'o' ? 0x6100 : 0x6101;
        settings.colourMode = format.find("cmyk") != std::string::npos ? 2 : 1;
    } else if (!format.empty()) {
        say("unknown format " + format + " (ovra2, duzi2, ovra2-cmyk, duzi2-cmyk)");
        FreeLibrary(module);
        return 1;
    }
    SjCalls calls;
    std::string log;
    const bool ok = SJ_RunJob(hb, settings, paths, pages, calls, log);
    FreeLibrary(module);
    report += log;
    std::fputs(log.c_str(), stdout);
    say(std::to_string(calls.total()) + " HB calls");
    for (const auto& [name, count] : calls.failures)
        say("HB_" + name + " failed " + std::to_string(count) + " times");
    if (FILE* f = std::fopen(paths.job.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fclose(f);
        say(paths.job + ": " + std::to_string(size) + " bytes");
        if (size_t(size) == SJ_HEADER.size() + SJ_TRAILER.size())
            say("no tagged stream between the header and the trailer");
    }
    if (FILE* f = std::fopen((outDir + "/sample_host.txt").c_str(), "w")) {
        std::fputs(report.c_str(), f);
        std::fclose(f);
    }
    return ok && calls.failures.empty() ? 0 : 1;
}
