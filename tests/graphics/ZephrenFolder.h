// The graphics library as a host installs it: a driver folder made for the test process with a
// copy of libzephren.so (its module folder is where the copy lies) and the accessor library
// beside it, loaded and enabled through the engine harness.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DdiHarness.h"
#include "DdiJob.h"
#include "Path.h"
#include "support/ScratchDir.h"

class ZephrenFolder {
public:
    static ZephrenFolder& get()
    {
        static ZephrenFolder folder;
        return folder;
    }

    bool ok() const { return ok_; }
    std::string hostPath(const std::string& name) const { return dir_.path(name); }
    std::u16string library() const { return PLT_HostPathToWindows(dir_.path("libzephren.so")); }
    // zephdrv.cfg, which the library reads at every DrvEnablePDEV.
    void configure(const std::string& text) const
    {
        std::ofstream(dir_.path("zephdrv.cfg"), std::ios::binary) << text;
    }

private:
    ZephrenFolder()
    {
        std::error_code error;
        std::filesystem::copy_file(ZEPHREN_PATH, dir_.path("libzephren.so"), error);
        ok_ = dir_.ok() && !error;
        std::filesystem::create_symlink(ZEPHACC_PATH, dir_.path("libzephacc.so"), error);
        ok_ = ok_ && !error;
    }

    ScratchDir dir_;
    bool ok_ = false;
};

// The library loaded for one test and unloaded at its end (its detach runs then).
class LoadedZephren {
public:
    LoadedZephren()
    {
        ok = ZephrenFolder::get().ok() && DDI_LoadDriver(&driver, ZephrenFolder::get().library().c_str());
    }
    ~LoadedZephren() { DDI_UnloadDriver(&driver); }
    LoadedZephren(const LoadedZephren&) = delete;
    LoadedZephren& operator=(const LoadedZephren&) = delete;

    DdiDriver driver{};
    bool ok = false;
};

// The libraries as this build made them, for a driver folder of the DDI host's kind.
inline DjLibraries builtLibraries()
{
    return {ZEPHREN_PATH, ZEPHACC_PATH, ZEPHDEC_PATH, ZSPOOL_PATH, ZRES_PATH};
}
