// The benchmarks' driver folder as the decomposer bridge finds its libraries there: the build's
// decomposer, spool and resource libraries under the names the test models' strings 12 and 13
// give (tools/ddi_host/DdiJob.h), and a printer of a model in it.
#pragma once
#include <filesystem>
#include <string>

#include "../common/BenchAccessor.h"
#include "DdiJob.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "support/PdevModelText.h"

// The benchmarks' driver folder with the libraries linked in; null when they cannot be.
inline ScratchDir* benchBridgeFolder()
{
    ScratchDir& dir = benchDriverFolder();
    static const bool linked = [&dir] {
        std::error_code error;
        for (const auto& [name, library] : {std::pair{DJ_DECOMPOSER_FILE, ZEPHDEC_PATH},
                                            std::pair{DJ_SPOOL_FILE, ZSPOOL_PATH},
                                            std::pair{DJ_RESOURCE_FILE, ZRES_PATH}}) {
            std::filesystem::create_symlink(library, dir.path(name), error);
            if (error)
                return false;
        }
        return true;
    }();
    return linked ? &dir : nullptr;
}

// A printer on the PDEV test model compiled as name.ddd in that folder, whose driver file is in
// it; the printer's open handle, null on failure.
inline HANDLE benchBridgePrinter(const std::u16string& printerName, const std::string& modelName)
{
    ScratchDir* dir = benchBridgeFolder();
    if (dir == nullptr || !benchWriteModel(*dir, pdevModelText(modelName)))
        return nullptr;
    PltPrinter p;
    p.name = printerName;
    p.driverPath = PLT_HostPathToWindows(dir->path(DJ_DRIVER_FILE));
    p.dataFile = PLT_HostPathToWindows(dir->path(modelName + ".ddd"));
    p.forms = pdevForms();
    PLT_AddPrinter(p);
    HANDLE printer = nullptr;
    std::u16string name = printerName;
    OpenPrinterW(name.data(), &printer, nullptr);
    return printer;
}
