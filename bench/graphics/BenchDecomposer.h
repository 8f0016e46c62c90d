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
#include "DdiHarness.h"
#include "ddm_Context.h"
#include "ddm_DcDevmode.h"
#include "ddm_Value.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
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
inline HANDLE benchBridgePrinter(const std::u16string& printerName, const std::string& modelName,
                                 const PdevModelOptions& options = {})
{
    ScratchDir* dir = benchBridgeFolder();
    if (dir == nullptr || !benchWriteModel(*dir, pdevModelText(modelName, options)))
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

// A PDEV on the printer from the model's defaults as a black, one-sided job of one page per
// sheet; null when it cannot be made.
inline PdevState* benchBridgePdev(HANDLE printer, const std::u16string& printerName)
{
    std::vector<BYTE> dc(kDdmDcDevmodeSize);
    DdmContext* context = ddm_OpenContext(printer);
    const bool built = context != nullptr && ddm_BuildDcDevmode(context, printerName.c_str(), nullptr, dc.data()) == 1;
    if (context != nullptr)
        ddm_CloseContext(context);
    if (!built)
        return nullptr;
    ddm_SetItemNumber(270, dc.data(), nullptr, 1);
    ddm_SetItemNumber(295, dc.data(), nullptr, 1);
    ddm_SetItemNumber(kIdDuplex, dc.data(), nullptr, 1);
    static int device;
    ULONG caps[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
    DEVINFO info{};
    return static_cast<PdevState*>(pdev_EnablePdev(reinterpret_cast<DEVMODEW*>(dc.data()), nullptr, 0, nullptr,
                                                   sizeof caps, caps, sizeof info, &info, &device, nullptr, printer));
}

// The DDI host's driver folder (tools/ddi_host), made once: the build's libraries and the host's
// model; empty when it cannot be made.
inline const std::string& benchDdiFolder()
{
    static ScratchDir dir;
    static const std::string folder = [] {
        benchDriverFolder(); // the process's own module and accessor come first
        std::string log;
        const std::string path = dir.path("driver") + "/";
        return DJ_PrepareFolder(path, {ZEPHREN_PATH, ZEPHACC_PATH, ZEPHDEC_PATH, ZSPOOL_PATH, ZRES_PATH}, log)
                   ? path
                   : std::string();
    }();
    return folder;
}

// A PDEV of the PDEV test model in-process with its document open on a surface of the given
// size, the real decomposer behind the bridge; open() is false when any step failed.
class BenchBridgeDocument {
public:
    BenchBridgeDocument(const std::u16string& printerName, const std::string& modelName, LONG width, LONG height)
    {
        printer_ = benchBridgePrinter(printerName, modelName);
        pdev_ = printer_ != nullptr ? benchBridgePdev(printer_, printerName) : nullptr;
        if (pdev_ == nullptr || pdev_EnableSurface(pdev_) == nullptr)
            return;
        surfaceEnabled_ = true;
        surface_ = DDI_MakeSurface(pdev_, width, height);
        DOC_INFO_1W docInfo{document_.data(), nullptr, nullptr};
        job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&docInfo));
        open_ = job_ != 0 && pdev_StartDoc(&surface_, document_.data(), job_);
    }
    ~BenchBridgeDocument()
    {
        if (open_)
            pdev_EndDoc(&surface_, 0);
        if (job_ != 0)
            EndDocPrinter(printer_);
        if (surfaceEnabled_)
            pdev_DisableSurface(pdev_);
        if (pdev_ != nullptr)
            pdev_DisablePdev(pdev_);
        if (printer_ != nullptr)
            ClosePrinter(printer_);
    }
    BenchBridgeDocument(const BenchBridgeDocument&) = delete;
    BenchBridgeDocument& operator=(const BenchBridgeDocument&) = delete;
    bool open() const { return open_; }
    SURFOBJ* surface() { return &surface_; }

private:
    HANDLE printer_ = nullptr;
    PdevState* pdev_ = nullptr;
    bool surfaceEnabled_ = false;
    SURFOBJ surface_{};
    std::u16string document_ = u"Bench";
    DWORD job_ = 0;
    bool open_ = false;
};
