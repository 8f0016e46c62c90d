// The benchmarks link the graphics library's copy of the common library, whose value core is
// zephacc bound at run time. One driver folder for the process (the module folder is decided
// once): the stand-in driver library, the accessor beside it, bound once.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DDC_Compiler.h"
#include "Loader.h"
#include "Path.h"
#include "acc_Binding.h"
#include "support/ScratchDir.h"
#include "util_Module.h"

inline ScratchDir& benchDriverFolder()
{
    static ScratchDir dir;
    static const bool bound = [] {
        std::error_code error;
        std::filesystem::copy_file(ZEPHFIXTURE_PATH, dir.path("libzephfixture.so"), error);
        std::filesystem::copy_file(ZEPHACC_PATH, dir.path("libzephacc.so"), error);
        HMODULE module = LoadLibraryW(PLT_HostPathToWindows(dir.path("libzephfixture.so")).c_str());
        util_SetModuleHandle(module);
        return acc_Load(module) == 1;
    }();
    (void)bound;
    return dir;
}

// A model description compiled into dir; false when it does not compile.
inline bool benchWriteModel(ScratchDir& dir, const std::string& description)
{
    std::vector<DdcOutput> outputs;
    std::string message;
    if (!DDC_Compile(description, outputs, message))
        return false;
    for (const DdcOutput& out : outputs)
        std::ofstream(dir.path(out.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
    return true;
}
