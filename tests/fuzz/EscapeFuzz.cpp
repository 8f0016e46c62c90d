// libFuzzer target of DrvEscape: each input is a script of escapes sent to one PDEV in a job, every
// call with an input of exactly its bytes and an output of exactly its size (ASan sees a read or a
// write past either). The PDEV starts each script with its own settings again and a fresh
// document with a page open; step kinds also draw, end the page or end the document early.
//   byte 0: bit 0 offers every sub-function (the newest decomposer, the model flag), bit 1 draws
//   first; then steps: code index (1 byte; 0xFE draws, 0xFF ends the page), input length (2 bytes),
//   the input, output size (2 bytes).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "DdiHarness.h"
#include "FuzzModelFolder.h"
#include "FuzzSetup.h"
#include "Loader.h"
#include "Memory.h"
#include "Spooler.h"
#include "acc_Binding.h"
#include "ddm_Context.h"
#include "ddm_DcDevmode.h"
#include "ddm_Value.h"
#include "pdev_Entry.h"
#include "pdev_Escape.h"
#include "pdev_JobSettings.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "support/PdevModelText.h"
#include "xlt_Services.h"

namespace {

constexpr ULONG kCodes[] = {
    kEscQuerySupport, kEscSetCopyCount, kEscGetTechnology, kEscSubControl, kEscSubData, kEscSubMode, kEscSubSettings,
    kEscSubBlob, 0x5001, 0x5002, 0x5003, 0x5004, 0x5005, 0x5006, 0x5007, 0x5008, 0x5009, 0x500A, 0x500B, 0x500C,
    0x500D, 0x5010, 0x5020, 0x5021, 0x5023, 0x5024, 0x5025, 0x5028, 0x5029, 0x502A, 0x502B, 0x502C, 0x502D, 0x502E,
    0x502F, 0x5030, 0x5031, 0x5043, 0x5044, 0x5100, 0x5011, 0x1075,
};
constexpr int kMaxSteps = 48;

struct Bench {
    PdevState* pdev = nullptr;
    SURFOBJ surface{};
    std::vector<BYTE> devmode;
    std::vector<BYTE> printerData;
    void (*clearLog)() = nullptr;
    ULONG caps[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
    DEVINFO info{};
};

Bench* bench()
{
    static Bench* made = [] {
        auto* b = new Bench;
        PdevModelOptions options;
        options.moreFields = " field 4 999\n field 5 2\n";
        const std::string dir = FuzzModelFolder("escape", pdevModelText("pdev", options));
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
        printer.name = u"Escape Fuzz";
        printer.driverName = u"Zeph Driver";
        printer.driverPath = PLT_HostPathToWindows(dir + "/" + DJ_DRIVER_FILE);
        printer.dataFile = PLT_HostPathToWindows(dir + "/pdev.ddd");
        printer.forms = pdevForms();
        PLT_AddPrinter(printer);
        std::u16string name = printer.name;
        HANDLE handle = nullptr;
        if (!OpenPrinterW(name.data(), &handle, nullptr))
            FuzzSetupFailed("the printer does not open");
        std::vector<BYTE> dc(kDdmDcDevmodeSize);
        DdmContext* context = ddm_OpenContext(handle);
        if (context == nullptr || ddm_BuildDcDevmode(context, u"Pdev", nullptr, dc.data()) != 1)
            FuzzSetupFailed("no DC DEVMODE");
        ddm_CloseContext(context);
        for (WORD id : {WORD{270}, WORD{295}, kIdDuplex})
            ddm_SetItemNumber(id, dc.data(), nullptr, 1);
        static int device;
        b->pdev = static_cast<PdevState*>(pdev_EnablePdev(reinterpret_cast<DEVMODEW*>(dc.data()), nullptr, 0, nullptr,
                                                          sizeof b->caps, b->caps, sizeof b->info, &b->info, &device,
                                                          nullptr, handle));
        if (b->clearLog == nullptr || b->pdev == nullptr || pdev_EnableSurface(b->pdev) == nullptr)
            FuzzSetupFailed("no PDEV");
        b->surface = DDI_MakeSurface(b->pdev, 4000, 6000);
        b->devmode.assign(b->pdev->devmode, b->pdev->devmode + DDM_DEVMODE_SIZE);
        b->printerData.assign(b->pdev->printerData, b->pdev->printerData + DDM_PRINTERDATA_SIZE);
        return b;
    }();
    return made;
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool done() const { return at >= size; }
    uint8_t u8() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
};

void draw(SURFOBJ* surface)
{
    RECTL rect = {100, 200, 300, 400};
    BRUSHOBJ brush{0, nullptr, 0};
    POINTL origin{0, 0};
    xlt_BitBlt(surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, &origin, 0xF0F0);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 18)
        return 0;
    Bench* b = bench();
    PdevState* pdev = b->pdev;
    std::copy(b->devmode.begin(), b->devmode.end(), pdev->devmode);
    std::copy(b->printerData.begin(), b->printerData.end(), pdev->printerData);
    const WORD counter = pdev->subEscapes.transferCounter;
    pdev->subEscapes = SubEscapeState{};
    pdev->subEscapes.transferCounter = counter;
    if (pdev_InitSubEscapeState(pdev) != 0)
        std::abort();
    Reader r{data, size};
    const uint8_t flags = r.u8();
    if ((flags & 1) != 0) {
        pdev->subEscapes.decomposerVersion = kDecomposerVersionHigh;
        pdev->subEscapes.modelFlag = 1;
        pdev->subEscapes.enabled = 1;
    }
    std::u16string document = u"Fuzz";
    pdev_StartDoc(&b->surface, document.data(), 5);
    pdev_StartPage(&b->surface);
    if ((flags & 2) != 0)
        draw(&b->surface);
    for (int step = 0; step < kMaxSteps && !r.done(); ++step) {
        const uint8_t op = r.u8();
        if (op == 0xFE) {
            draw(&b->surface);
            continue;
        }
        if (op == 0xFF) {
            pdev_SendPage(&b->surface);
            pdev_StartPage(&b->surface);
            continue;
        }
        const ULONG code = kCodes[op % std::size(kCodes)];
        const size_t inLength = r.u16();
        const size_t got = r.at + inLength <= r.size ? inLength : r.size - r.at;
        // Exactly the bytes given and exactly the output asked for: a step past either is ASan's.
        std::vector<BYTE> in(data + r.at, data + r.at + got);
        r.at += got;
        std::vector<BYTE> out(r.u16());
        pdev_Escape(&b->surface, code, ULONG(in.size()), in.empty() ? nullptr : in.data(), ULONG(out.size()),
                    out.empty() ? nullptr : out.data());
    }
    pdev_SendPage(&b->surface);
    pdev_EndDoc(&b->surface, 0);
    // The document is over: nothing the escapes forced may stay in the DEVMODE.
    if (pdev->subEscapes.applied != 0)
        std::abort();
    b->clearLog();
    return 0;
}
