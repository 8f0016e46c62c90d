// Loads the decomposer by path, asks its memory needs, and runs a job without pages through
// our spool library: initialise, start, header, trailer, end, finalise. The job goes to
// out/job.prn and what happened to out/sample_host.txt.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HB_Api.h"
#include "Loader.h"

namespace {

template <typename Fn>
Fn bind(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

struct Entries {
    decltype(&HB_GetMemSize) getMemSize;
    decltype(&HB_Initialize) initialize;
    decltype(&HB_StartJob) startJob;
    decltype(&HB_SendJobHeader) sendJobHeader;
    decltype(&HB_SendJobTrailer) sendJobTrailer;
    decltype(&HB_EndJob) endJob;
    decltype(&HB_Finalize) finalize;

    bool bindAll(HMODULE module)
    {
        getMemSize = bind<decltype(getMemSize)>(module, "HB_GetMemSize");
        initialize = bind<decltype(initialize)>(module, "HB_Initialize");
        startJob = bind<decltype(startJob)>(module, "HB_StartJob");
        sendJobHeader = bind<decltype(sendJobHeader)>(module, "HB_SendJobHeader");
        sendJobTrailer = bind<decltype(sendJobTrailer)>(module, "HB_SendJobTrailer");
        endJob = bind<decltype(endJob)>(module, "HB_EndJob");
        finalize = bind<decltype(finalize)>(module, "HB_Finalize");
        return getMemSize && initialize && startJob && sendJobHeader && sendJobTrailer && endJob && finalize;
    }
};

// A byte record: total length, length, then the bytes.
std::vector<uint8_t> byteRecord(const std::string& bytes)
{
    std::vector<uint8_t> record(8 + bytes.size() + 1, 0);
    uint32_t total = static_cast<uint32_t>(8 + bytes.size());
    uint32_t length = static_cast<uint32_t>(bytes.size());
    std::memcpy(record.data(), &total, 4);
    std::memcpy(record.data() + 4, &length, 4);
    std::memcpy(record.data() + 8, bytes.data(), bytes.size());
    return record;
}

const HB_ByteRecord* asRecord(const std::vector<uint8_t>& record)
{
    return reinterpret_cast<const HB_ByteRecord*>(record.data());
}

template <size_t N>
void setPath(char (&field)[N], const std::string& path)
{
    std::snprintf(field, N, "%s", path.c_str());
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
    Entries hb{};
    if (!hb.bindAll(module)) {
        std::fprintf(stderr, "an HB entry point is missing\n");
        FreeLibrary(module);
        return 1;
    }
    say(std::string("loaded ") + libraryPath);

    uint32_t listSize = 0;
    uint32_t renderSize = 0;
    int32_t rc = hb.getMemSize(600, 600, &listSize, &renderSize);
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
    setPath(init.tempDirectory, tempDir);

    // Our spool library appends to the file whose path the handle points at.
    std::string jobPath = outDir + "/job.prn";
    std::remove(jobPath.c_str());
    HB_SpoolBlock spool{};
    spool.size = sizeof spool;
    spool.outputHandle = reinterpret_cast<uintptr_t>(jobPath.c_str());
    setPath(spool.spoolLibrary, ZSPOOL_DEFAULT_PATH);

    // The KWM formatter with the halftone filter and the JBIG encoder, as the graphics
    // library asks for them: set A bilevel gray, set B colour.
    HB_FormatBlock format{};
    format.size = sizeof format;
    format.colorMode = 0;
    format.renderA = HB_RenderFormat{{0, 1, 0, 0}};
    format.renderB = HB_RenderFormat{{4, 4, 1, 0}};
    const int32_t planeA[6] = {1, 0, 0, 1, 0, 0};
    const int32_t planeB[6] = {8, 8, 4, 4, 1, 0};
    std::memcpy(format.planeA, planeA, sizeof planeA);
    std::memcpy(format.planeB, planeB, sizeof planeB);
    format.formatterId = 0x6201;
    format.filterIds[0] = 0x3005;
    format.encoderId = 0x2101;
    static HB_ColorBlock color{};
    HB_ResourceBlock resource{};
    resource.size = sizeof resource;
    setPath(resource.libraryPath, ZRES_DEFAULT_PATH);

    HB_Handle handle = hb.initialize(&init, &spool, &format, &color, nullptr, &resource);
    if (handle == nullptr) {
        say("HB_Initialize refused the job");
        FreeLibrary(module);
        return 1;
    }
    say("HB_Initialize: arenas 25165824 / 8388608 / 8388608 bytes, temporary files under " + tempDir +
        ", output through " + ZSPOOL_DEFAULT_PATH);

    const std::string header = "\x1B%-12345X@PJL JOB NAME=\"sample\"\r\n";
    const std::string trailer = "\x1B%-12345X@PJL EOJ NAME=\"sample\"\r\n\x1B%-12345X";
    auto headerRecord = byteRecord(header);
    auto trailerRecord = byteRecord(trailer);
    int32_t results[5] = {
        hb.startJob(handle, 0),
        hb.sendJobHeader(handle, asRecord(headerRecord)),
        hb.sendJobTrailer(handle, asRecord(trailerRecord)),
        hb.endJob(handle),
        hb.finalize(handle),
    };
    const char* names[5] = {"HB_StartJob", "HB_SendJobHeader", "HB_SendJobTrailer", "HB_EndJob", "HB_Finalize"};
    bool ok = true;
    for (int i = 0; i < 5; ++i) {
        say(std::string(names[i]) + " = " + std::to_string(results[i]));
        ok = ok && results[i] == 0;
    }
    FreeLibrary(module);

    std::ifstream written(jobPath, std::ios::binary);
    std::string job((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    bool exact = job == header + trailer;
    say(jobPath + ": " + std::to_string(job.size()) + " bytes, " +
        (exact ? "exactly the header and the trailer" : "NOT the header and the trailer"));

    std::string reportPath = outDir + "/sample_host.txt";
    if (FILE* f = std::fopen(reportPath.c_str(), "w")) {
        std::fputs(report.c_str(), f);
        std::fclose(f);
    }
    return ok && exact ? 0 : 1;
}
