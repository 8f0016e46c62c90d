// The sample host: the caller the graphics library will be. It loads libzephdec.so through the
// platform loader, binds the HB_* entry points by name and prints the sample job (SampleJob.h)
// into OUTDIR/sample.prn through our spool library; what happened goes to
// OUTDIR/sample_host.txt. A fourth argument picks the page streams: ovra2 or duzi2 (gray
// pages), ovra2-cmyk or duzi2-cmyk; without it the printer's KWM stream. The job is written
// under a temporary name and takes the place of sample.prn only when it is complete; the
// temporaries carry the process id, and those of a run that was killed are removed by the next
// run into the folder. Exit 0 when
// every call succeeded, 1 when the library or the job failed, 2 for a usage error.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FileReplace.h"
#include "Loader.h"
#include "SampleJobBound.h"

namespace {

const char usage[] =
    "usage: sample_host [LIBRARY [OUTDIR [PAGES [FORMAT]]]]\n"
    "  LIBRARY  the decomposer to load (default: the libzephdec.so built beside this program)\n"
    "  OUTDIR   an existing folder for sample.prn, sample_host.txt and image.raw (default: out)\n"
    "  PAGES    how many pages, 1 to 999 (default: 4)\n"
    "  FORMAT   ovra2, duzi2, ovra2-cmyk or duzi2-cmyk (default: the printer's KWM stream)\n";

int usageError(const std::string& what)
{
    std::fprintf(stderr, "sample_host: %s\n%s", what.c_str(), usage);
    return 2;
}

// 1 to 999 written in digits only; 0 for anything else.
int32_t pageCount(const std::string& text)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return int32_t(std::stoi(text));
}

// Removes every file of dir whose name starts with prefix.
void removeStartingWith(const std::string& dir, const std::string& prefix)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    while (const dirent* entry = readdir(d))
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            std::remove((dir + "/" + entry->d_name).c_str());
    closedir(d);
}

// The temporaries of a run (FileReplace.h): the job's, and the start of the decomposer's own.
const std::string kTemporaryStarts[] = {PLT_TemporaryStart("sample.prn"), ".sample-temp."};

}

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc > 5)
        return usageError("too many arguments");
    const char* libraryPath = argc > 1 ? argv[1] : ZEPHDEC_DEFAULT_PATH;
    const std::string outDir = argc > 2 ? argv[2] : "out";
    const int32_t pages = argc > 3 ? pageCount(argv[3]) : 4;
    if (pages == 0)
        return usageError(std::string("PAGES must be a number from 1 to 999, not '") + argv[3] + "'");
    SjSettings settings;
    const std::string format = argc > 4 ? argv[4] : "";
    if (format == "ovra2" || format == "duzi2" || format == "ovra2-cmyk" || format == "duzi2-cmyk") {
        settings.pageStreamFormatter = format[0] == 'o' ? 0x6100 : 0x6101;
        settings.colourMode = format.size() > 5 ? 2 : 1;
    } else if (!format.empty()) {
        return usageError("unknown format '" + format + "'");
    }

    std::string report;
    auto say = [&report](const std::string& line) {
        std::printf("%s\n", line.c_str());
        report += line + "\n";
    };

    HMODULE module = LoadLibraryA(libraryPath);
    if (module == nullptr) {
        std::fprintf(stderr, "sample_host: cannot load %s\n", libraryPath);
        return 1;
    }
    SjEntries hb;
    const std::string missing = SJ_BindEntries(module, hb);
    if (!missing.empty()) {
        std::fprintf(stderr, "sample_host: %s is missing from %s\n", missing.c_str(), libraryPath);
        FreeLibrary(module);
        return 1;
    }

    // The job goes to a fresh name beside sample.prn; the decomposer's temporary files start with
    // a second one, whose empty file is gone again before the block is handed over.
    SjPaths paths = SJ_PathsIn(outDir + "/", "sample.prn", ZSPOOL_DEFAULT_PATH, ZRES_DEFAULT_PATH);
    const std::string finalJob = paths.job;
    paths.job = PLT_NewTemporary(outDir, kTemporaryStarts[0]);
    paths.tempPrefix = paths.job.empty() ? std::string() : PLT_NewTemporary(outDir, kTemporaryStarts[1]);
    if (paths.tempPrefix.empty()) {
        std::fprintf(stderr, "sample_host: cannot write under %s (does the folder exist?)\n", outDir.c_str());
        if (!paths.job.empty())
            std::remove(paths.job.c_str());
        FreeLibrary(module);
        return 1;
    }
    std::remove(paths.tempPrefix.c_str());
    if (const int stale = PLT_RemoveStaleTemporaries(outDir, kTemporaryStarts))
        say("removed " + std::to_string(stale) + " temporary files an earlier run that was stopped left");

    say(std::string("loaded ") + libraryPath);
    uint32_t listSize = 0, renderSize = 0;
    const int32_t memRc = hb.GetMemSize(600, 600, &listSize, &renderSize);
    say("HB_GetMemSize(600, 600) = " + std::to_string(memRc) + ": display list " + std::to_string(listSize) +
        " bytes, render " + std::to_string(renderSize) + " bytes");

    SjCalls calls;
    std::string log;
    const bool ran = SJ_RunJob(hb, settings, paths, pages, calls, log);
    FreeLibrary(module);
    report += log;
    std::fputs(log.c_str(), stdout);
    say(std::to_string(calls.total()) + " HB calls");
    for (const auto& [name, count] : calls.failures)
        say("HB_" + name + " failed " + std::to_string(count) + " times");
    const std::string tempBase = paths.tempPrefix.substr(outDir.size() + 1);
    removeStartingWith(outDir, tempBase);
    bool ok = ran && calls.failures.empty();
    std::string error;
    if (ok && !PLT_PutInPlace(paths.job, finalJob, &error)) {
        say(error);
        ok = false;
    }
    if (!ok) {
        std::remove(paths.job.c_str());
        say("the job failed; " + finalJob + " is left as it was");
    } else if (FILE* f = std::fopen(finalJob.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fclose(f);
        say(finalJob + ": " + std::to_string(size) + " bytes");
        if (size_t(size) == SJ_HEADER.size() + SJ_TRAILER.size())
            say("no tagged stream between the header and the trailer");
    }
    if (FILE* f = std::fopen((outDir + "/sample_host.txt").c_str(), "w")) {
        std::fputs(report.c_str(), f);
        std::fclose(f);
    }
    return ok ? 0 : 1;
}
