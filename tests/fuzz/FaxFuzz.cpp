// libFuzzer target of a fax job: each input is a destination block handed over by escape 0x5024
// (any header, count and records) and the job it leads to on a fax device: one page drawn and the
// document ended, so that the block's records reach the job header's fax lines, the cover sheet's
// layout and its records, and, with two destinations or more, the job sent once per destination.
//   byte 0: bit 0 the cover sheet, bit 1 the file-name record (else the template), bit 2 all
//   destinations in one job, bit 3 the second layout variant, bit 4 the cover alone;
//   byte 1: the destination count setting (DDM 380, 0 to 7); then the block.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "DdiHarness.h"
#include "FuzzModelFolder.h"
#include "FuzzSetup.h"
#include "Loader.h"
#include "Memory.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "acc_Binding.h"
#include "ddm_Context.h"
#include "ddm_DcDevmode.h"
#include "ddm_Value.h"
#include "graphics/FontRecord.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "support/PdevModelText.h"
#include "xlt_Services.h"

namespace {

struct Bench {
    PdevState* pdev = nullptr;
    HANDLE printer = nullptr;
    SURFOBJ surface{};
    std::vector<BYTE> devmode;
    void (*clearLog)() = nullptr;
    ULONG caps[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
    DEVINFO info{};
};

std::string faxModel()
{
    FontRecordSpec font;
    font.widths.assign(95, 500);
    PdevModelOptions o;
    o.deviceClassField = 1;
    o.moreFields = " field 24 8\n field 25 300\n field 27 [1201 1202]\n field 28 [\"fuzzcover.tpl\"]\n";
    o.moreRecords = "  record 15 2 { command \"%\" }\n  record 11 1201 { name \"Cover\" data hex " + FontRecord(font).hex() + " }\n";
    return pdevModelText("pdev", o);
}

Bench* bench()
{
    static Bench* made = [] {
        auto* b = new Bench;
        const std::string dir = FuzzModelFolder("fax", faxModel());
        std::error_code error;
        std::filesystem::copy_file(ZEPHACC_PATH, dir + "/libzephacc.so", error);
        std::filesystem::create_symlink(ZHB_RECORDER_PATH, dir + "/" + DJ_DECOMPOSER_FILE, error);
        std::filesystem::create_symlink(ZSPOOL_PATH, dir + "/" + DJ_SPOOL_FILE, error);
        std::ofstream(dir + "/fuzzcover.tpl", std::ios::binary) << std::string(20000, 'T');
        if (acc_Load(util_GetModuleHandle()) != 1)
            FuzzSetupFailed("the accessor does not bind");
        HMODULE recorder = LoadLibraryW(PLT_HostPathToWindows(dir + "/" + DJ_DECOMPOSER_FILE).c_str());
        if (recorder == nullptr)
            FuzzSetupFailed("the recording decomposer does not load");
        b->clearLog = reinterpret_cast<void (*)()>(GetProcAddress(recorder, "REC_Clear"));
        PltPrinter printer;
        printer.name = u"Fax Fuzz";
        printer.driverName = u"Zeph Driver";
        printer.driverPath = PLT_HostPathToWindows(dir + "/" + DJ_DRIVER_FILE);
        printer.dataFile = PLT_HostPathToWindows(dir + "/pdev.ddd");
        printer.forms = pdevForms();
        PLT_AddPrinter(printer);
        std::u16string name = printer.name;
        if (!OpenPrinterW(name.data(), &b->printer, nullptr))
            FuzzSetupFailed("the printer does not open");
        std::vector<BYTE> dc(kDdmDcDevmodeSize);
        DdmContext* context = ddm_OpenContext(b->printer);
        if (context == nullptr || ddm_BuildDcDevmode(context, u"Pdev", nullptr, dc.data()) != 1)
            FuzzSetupFailed("no DC DEVMODE");
        ddm_CloseContext(context);
        for (WORD id : {WORD{270}, WORD{295}, kIdDuplex})
            ddm_SetItemNumber(id, dc.data(), nullptr, 1);
        static int device;
        b->pdev = static_cast<PdevState*>(pdev_EnablePdev(reinterpret_cast<DEVMODEW*>(dc.data()), nullptr, 0, nullptr,
                                                          sizeof b->caps, b->caps, sizeof b->info, &b->info, &device,
                                                          nullptr, b->printer));
        if (b->clearLog == nullptr || b->pdev == nullptr || pdev_EnableSurface(b->pdev) == nullptr)
            FuzzSetupFailed("no PDEV");
        if (b->pdev->fax.device != 1)
            FuzzSetupFailed("the model is no fax device");
        b->surface = DDI_MakeSurface(b->pdev, 4000, 6000);
        b->devmode.assign(b->pdev->devmode, b->pdev->devmode + DDM_DEVMODE_SIZE);
        return b;
    }();
    return made;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1u << 17)
        return 0;
    Bench* b = bench();
    PdevState* pdev = b->pdev;
    std::copy(b->devmode.begin(), b->devmode.end(), pdev->devmode);
    const uint8_t flags = data[0];
    BYTE* dm = pdev->devmode;
    ddm_SetItemNumber(376, dm, nullptr, flags & 1);
    ddm_SetItemNumber(377, dm, nullptr, (flags >> 1) & 1);
    ddm_SetItemNumber(379, dm, nullptr, (flags >> 2) & 1);
    ddm_SetItemNumber(1804, dm, nullptr, (flags >> 3) & 1);
    ddm_SetItemNumber(381, dm, nullptr, (flags >> 4) & 1);
    ddm_SetItemNumber(380, dm, nullptr, data[1] & 7);
    PLT_ClearJobs();
    std::u16string document = u"Fax fuzz";
    DOC_INFO_1W doc{document.data(), nullptr, nullptr};
    StartDocPrinterW(b->printer, 1, reinterpret_cast<BYTE*>(&doc));
    pdev_StartDoc(&b->surface, document.data(), 5);
    // Exactly the bytes given: a read past them is ASan's.
    std::vector<BYTE> block(data + 2, data + size);
    pdev_Escape(&b->surface, 0x5024, ULONG(block.size()), block.empty() ? nullptr : block.data(), 0, nullptr);
    pdev_StartPage(&b->surface);
    RECTL rect = {100, 200, 300, 400};
    BRUSHOBJ brush{0, nullptr, 0};
    POINTL origin{0, 0};
    xlt_BitBlt(&b->surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, &origin, 0xF0F0);
    pdev_SendPage(&b->surface);
    pdev_EndDoc(&b->surface, 0);
    EndDocPrinter(b->printer);
    if (pdev->fax.destinations != nullptr || pdev->channel != nullptr)
        std::abort();
    b->clearLog();
    return 0;
}
