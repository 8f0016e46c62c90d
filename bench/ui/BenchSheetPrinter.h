// A printer of the benchmarks on a model written into one driver folder of the process, beside
// the stand-in driver library and the resource file, with its default settings.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DDC_Compiler.h"
#include "Loader.h"
#include "Path.h"
#include "Spooler.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "support/PaperModel.h"
#include "support/ScratchDir.h"
#include "util_Module.h"

// One driver folder for the process (the module folder is decided once): the stand-in driver
// library with the resource file beside it.
inline ScratchDir& folder()
{
    static ScratchDir dir;
    static const bool ready = [] {
        std::error_code error;
        std::filesystem::copy_file(ZEPHFIXTURE_PATH, dir.path("libzephfixture.so"), error);
        std::filesystem::copy_file(ZEPH_RESOURCE_FILE, dir.path("zephres.zrs"), error);
        util_SetModuleHandle(LoadLibraryW(PLT_HostPathToWindows(dir.path("libzephfixture.so")).c_str()));
        return true;
    }();
    (void)ready;
    return dir;
}

inline bool writeModel(const std::string& description)
{
    std::vector<DdcOutput> outputs;
    std::string message;
    if (!DDC_Compile(description, outputs, message))
        return false;
    for (const DdcOutput& out : outputs)
        std::ofstream(folder().path(out.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
    return true;
}

// A printer on a model of the folder with its default settings.
struct SheetPrinter {
    SheetPrinter(const std::u16string& name, const std::string& file)
    {
        PltPrinter p;
        p.name = name;
        p.dataFile = PLT_HostPathToWindows(folder().path(file));
        p.forms = paperForms();
        PLT_AddPrinter(p);
        std::u16string copy = name;
        OpenPrinterW(copy.data(), &printer, nullptr);
        context = ddm_OpenContext(printer);
        devmode.assign(DDM_DEVMODE_SIZE, 0);
        printerData.assign(DDM_PRINTERDATA_SIZE, 0);
        ok = context != nullptr && ddm_BuildDefaults(context, devmode.data(), printerData.data(), name.c_str()) == 1;
    }
    ~SheetPrinter()
    {
        ddm_CloseContext(context);
        ClosePrinter(printer);
    }
    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
    std::vector<BYTE> devmode;
    std::vector<BYTE> printerData;
    bool ok = false;
};
