// A model compiled into a folder of its own, with the stand-in driver library beside it loaded as
// the module (string libraries are looked for in its folder). Set-up failures stop the run.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "DDC_Compiler.h"
#include "FuzzSetup.h"
#include "Loader.h"
#include "Path.h"
#include "util_Module.h"

inline bool FuzzWriteFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    return written;
}

// The folder (host path) holding the compiled description; tag names the temporary folder.
inline std::string FuzzModelFolder(const char* tag, const std::string& description)
{
    std::string pattern = std::string("/tmp/zeph-") + tag + "-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr)
        FuzzSetupFailed("no folder for the model");
    const std::string dir(made);
    std::error_code error;
    if (!std::filesystem::copy_file(ZEPHFIXTURE_PATH, dir + "/libzephfixture.so", error))
        FuzzSetupFailed("the driver library cannot be copied");
    HMODULE library = LoadLibraryW(PLT_HostPathToWindows(dir + "/libzephfixture.so").c_str());
    if (library == nullptr)
        FuzzSetupFailed("the driver library does not load");
    util_SetModuleHandle(library);
    std::vector<DdcOutput> outputs;
    std::string text;
    if (!DDC_Compile(description, outputs, text))
        FuzzSetupFailed(("the model does not compile: " + text).c_str());
    for (const DdcOutput& out : outputs)
        if (!FuzzWriteFile(dir + "/" + out.name, out.bytes.data(), out.bytes.size()))
            FuzzSetupFailed("the model's files cannot be written");
    return dir;
}
