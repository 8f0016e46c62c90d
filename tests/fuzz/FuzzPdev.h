// A PDEV of a test model on a printer of its own, drawing into the recording decomposer: the fixed
// set-up of the targets that run whole jobs through the graphics library.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "DdiHarness.h"
#include "FuzzSetup.h"
#include "Loader.h"
#include "Spooler.h"
#include "acc_Binding.h"
#include "ddm_Context.h"
#include "ddm_DcDevmode.h"
#include "ddm_Value.h"
#include "pdev_Entry.h"
#include "pdev_JobSettings.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "support/PdevModelText.h"
#include "util_Module.h"

struct FuzzPdev {
    PdevState* pdev = nullptr;
    HANDLE printer = nullptr;
    SURFOBJ surface{};
    std::vector<BYTE> devmode;     // the PDEV's settings as made, for each input to start from
    std::vector<BYTE> printerData; // the same of the printer's data
    std::vector<BYTE> dc;          // the DC DEVMODE the PDEV was made of
    void (*clearLog)() = nullptr;
    ULONG caps[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
    DEVINFO info{};
};

// Opens the printer `name` on the model folder `dir` (FuzzModelFolder, its model pdev.ddd) with the
// accessor, the recording decomposer and the spool library beside it, and a PDEV of its DC DEVMODE
// with colour (270), item 295 and duplex set to 1. Stops the run when any of it fails.
inline void FuzzOpenPdev(FuzzPdev* b, const std::string& dir, const char16_t* name)
{
    std::error_code error;
    std::filesystem::copy_file(ZEPHACC_PATH, dir + "/libzephacc.so", error);
    std::filesystem::create_symlink(ZHB_RECORDER_PATH, dir + "/" + DJ_DECOMPOSER_FILE, error);
    std::filesystem::create_symlink(ZSPOOL_PATH, dir + "/" + DJ_SPOOL_FILE, error);
    if (acc_Load(util_GetModuleHandle()) != 1)
        FuzzSetupFailed("the accessor does not bind");
    HMODULE recorder = LoadLibraryW(PLT_HostPathToWindows(dir + "/" + DJ_DECOMPOSER_FILE).c_str());
    if (recorder == nullptr)
        FuzzSetupFailed("the recording decomposer does not load");
    b->clearLog = reinterpret_cast<void (*)()>(GetProcAddress(recorder, "REC_Clear"));
    PltPrinter printer;
    printer.name = name;
    printer.driverName = u"Zeph Driver";
    printer.driverPath = PLT_HostPathToWindows(dir + "/" + DJ_DRIVER_FILE);
    printer.dataFile = PLT_HostPathToWindows(dir + "/pdev.ddd");
    printer.forms = pdevForms();
    PLT_AddPrinter(printer);
    std::u16string printerName = printer.name;
    if (!OpenPrinterW(printerName.data(), &b->printer, nullptr))
        FuzzSetupFailed("the printer does not open");
    std::vector<BYTE> dc(kDdmDcDevmodeSize);
    DdmContext* context = ddm_OpenContext(b->printer);
    if (context == nullptr || ddm_BuildDcDevmode(context, u"Pdev", nullptr, dc.data()) != 1)
        FuzzSetupFailed("no DC DEVMODE");
    ddm_CloseContext(context);
    for (WORD id : {WORD{270}, WORD{295}, kIdDuplex})
        ddm_SetItemNumber(id, dc.data(), nullptr, 1);
    b->dc = dc;
    static int device;
    b->pdev = static_cast<PdevState*>(pdev_EnablePdev(reinterpret_cast<DEVMODEW*>(dc.data()), nullptr, 0, nullptr,
                                                      sizeof b->caps, b->caps, sizeof b->info, &b->info, &device,
                                                      nullptr, b->printer));
    if (b->clearLog == nullptr || b->pdev == nullptr || pdev_EnableSurface(b->pdev) == nullptr)
        FuzzSetupFailed("no PDEV");
    b->surface = DDI_MakeSurface(b->pdev, 4000, 6000);
    b->devmode.assign(b->pdev->devmode, b->pdev->devmode + DDM_DEVMODE_SIZE);
    b->printerData.assign(b->pdev->printerData, b->pdev->printerData + DDM_PRINTERDATA_SIZE);
}
