/*
 * Runs a job through a library loaded at run time and returns the bytes it wrote. StraightJob
 * binds the entry points, opens the job, calls draw and reads the output back after the close;
 * StraightPage hands it a lambda that sets one page around its own draw. Failures come back as an
 * empty vector.
 */
#include "StraightJob.h"

#include <fstream>
#include <iterator>

#include "Loader.h"

namespace {

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}

std::vector<uint8_t> StraightJob(const std::string& dir, std::string& log, const StraightDrawing& draw)
{
    HMODULE module = LoadLibraryA(ZEPHDEC_PATH);
    if (module == nullptr)
        return {};
    SjEntries hb;
    bool all = true;
#define BIND(name)                                                                                       \
    hb.name = reinterpret_cast<decltype(hb.name)>(GetProcAddress(module, "HB_" #name));                  \
    all = all && hb.name != nullptr;
    SJ_ENTRIES(BIND)
#undef BIND
    std::vector<uint8_t> bytes;
    if (all) {
        SjPaths paths = SJ_PathsIn(dir, "straight.prn", ZSPOOL_PATH, ZRES_PATH);
        paths.imageFile.clear();
        static SjJob job; // the colour block alone is 14 KiB
        // The static job outlives the call, so it is reset each time.
        job = SjJob{};
        SjCalls calls;
        HB_Handle h = SJ_OpenJob(hb, SjSettings{}, paths, job, calls, log);
        const bool ok = h != nullptr && draw(hb, h, job, calls);
        // The close comes before ok in the condition, so an opened job is closed even when draw
        // failed.
        if (h != nullptr && SJ_CloseJob(hb, h, calls) && ok)
            bytes = readFile(paths.job);
    }
    FreeLibrary(module);
    return bytes;
}

std::vector<uint8_t> StraightPage(const std::string& dir, std::string& log, const StraightPageDrawing& draw)
{
    return StraightJob(dir, log, [&draw](const SjEntries& hb, HB_Handle h, SjJob& job, SjCalls&) {
        HB_PageDescriptor descriptor;
        HB_PageParameter parameter;
        SJ_MakePageBlocks(job.settings, descriptor, parameter);
        bool ok = hb.StartPage(h, &descriptor, &job.spool, &parameter) == 0 &&
                  hb.SetColorParameter(h, &job.colour, nullptr, nullptr) == 0;
        ok = ok && draw(hb, h);
        // A failed draw still ends its page; ok comes last for that reason.
        return hb.ShowPage(h) == 0 && hb.EndPage(h, 0) == 0 && ok;
    });
}

