/*
 * Keeps one print job open across fuzz inputs and starts a page in it for each, so that an input
 * need not pay for opening a job. When a page does not start, the job is thrown away and a new one
 * must succeed, or the run stops. All jobs write to one file name in the process's folder, so only
 * one may exist at a time.
 */
#include "FuzzJob.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "FuzzSetup.h"

std::string FuzzFolder()
{
    static const std::string path = [] {
        // mkdtemp writes the chosen name into this array, so it cannot be a string constant.
        char pattern[] = "/tmp/zeph-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return path;
}

namespace {

// The job loads and unloads the host libraries; libFuzzer keeps counting in their coverage
// counters after an unload, so they are held loaded for the whole run.
void holdHostLibraries()
{
    static const bool held = [] {
        for (const char* path : {ZSPOOL_PATH, ZRES_PATH})
            if (dlopen(path, RTLD_NOW | RTLD_NODELETE) == nullptr)
                FuzzSetupFailed(dlerror());
        return true;
    }();
    (void)held;
}

}

FuzzJob::FuzzJob(const SjSettings& settings) : folder_(FuzzFolder() + "/"), hb_(SJ_LinkedEntries())
{
    holdHostLibraries();
    paths_ = SJ_LinkedPaths(folder_, "fuzz.prn");
    paths_.imageFile.clear();
    // Clears what an earlier job may have left under the same name.
    std::remove(paths_.job.c_str());
    std::string log;
    handle_ = SJ_OpenJob(hb_, settings, paths_, job_, calls_, log);
}

FuzzJob::~FuzzJob()
{
    // The handle is null when the open failed; the file is removed only after the close.
    if (handle_ != nullptr)
        (void)SJ_CloseJob(hb_, handle_, calls_, job_.settings.jobFrame);
    std::remove(paths_.job.c_str());
}

bool FuzzJob::startPage(uint16_t width, uint16_t height, int32_t colourByte, uint8_t colourValue)
{
    if (handle_ == nullptr)
        return false;
    HB_PageDescriptor descriptor;
    HB_PageParameter parameter;
    SJ_MakePageBlocks(job_.settings, descriptor, parameter);
    descriptor.extentX = float(width);
    descriptor.extentY = float(height);
    descriptor.width = width;
    descriptor.height = height;
    parameter.printableLeft = 0.0f;
    parameter.printableTop = 0.0f;
    // Last pixel, not size: a width of 600 gives 599.
    parameter.printableWidthLess1 = float(width - 1);
    parameter.printableHeightLess1 = float(height - 1);
    if (hb_.StartPage(handle_, &descriptor, &job_.spool, &parameter) != 0)
        return false;
    HB_ColorBlock* colour = &job_.colour;
    // Changes the job's own block, not a copy. Byte 0 and negative numbers leave it alone.
    if (colourByte > 0 && colourByte < 128)
        reinterpret_cast<uint8_t*>(colour)[colourByte] = colourValue;
    (void)hb_.SetColorParameter(handle_, colour, nullptr, nullptr);
    return true;
}

void FuzzJob::endPage()
{
    (void)hb_.ShowPage(handle_);
    (void)hb_.EndPage(handle_, 0);
}

// The old job is destroyed before its successor is built, since its destructor would otherwise
// remove the file the new job had just opened.
FuzzJob& FuzzSharedPage(uint16_t width, uint16_t height)
{
    static std::unique_ptr<FuzzJob> job;
    if (job != nullptr && job->startPage(width, height))
        return *job;
    // None yet, or an input left the job unusable: a fresh one must start the page.
    job.reset();
    SjSettings settings;
    settings.maxPageWidth = 1200;
    settings.maxPageHeight = 1200;
    job = std::make_unique<FuzzJob>(settings);
    if (job->handle() == nullptr)
        FuzzSetupFailed("the job does not open");
    if (!job->startPage(width, height))
        FuzzSetupFailed("a fresh job starts no page");
    return *job;
}
