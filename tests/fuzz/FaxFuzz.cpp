// libFuzzer target of a fax job: each input is a destination block handed over by escape 0x5024
// (any header, count and records) and the job it leads to on a fax device: one page drawn and the
// document ended, so that the block's records reach the job header's fax lines, the cover sheet's
// layout and its records, and, with two destinations or more, the job sent once per destination.
//   byte 0: bit 0 the cover sheet, bit 1 the file-name record (else the template), bit 2 all
//   destinations in one job, bit 3 the second layout variant, bit 4 the cover alone;
//   byte 1: the destination count setting (DDM 380, 0 to 7); then the block.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "DdiHarness.h"
#include "FuzzModelFolder.h"
#include "FuzzPdev.h"
#include "FuzzSetup.h"
#include "Memory.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "ddm_Value.h"
#include "graphics/FontRecord.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "support/PdevModelText.h"
#include "xlt_Services.h"

namespace {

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

FuzzPdev* bench()
{
    static FuzzPdev* made = [] {
        auto* b = new FuzzPdev;
        const std::string dir = FuzzModelFolder("fax", faxModel());
        std::ofstream(dir + "/fuzzcover.tpl", std::ios::binary) << std::string(20000, 'T');
        FuzzOpenPdev(b, dir, u"Fax Fuzz");
        if (b->pdev->fax.device != 1)
            FuzzSetupFailed("the model is no fax device");
        return b;
    }();
    return made;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1u << 17)
        return 0;
    FuzzPdev* b = bench();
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
