// libFuzzer target of the DEVMODE merge: any bytes as an application's DEVMODE (in a block of the
// size its dmSize and dmDriverExtra claim), merged into the paper model's defaults under both
// operations with the merge policy off and on, validated, and the merged paper resolved.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "DDC_Compiler.h"
#include "DMA_ItemTable.h"
#include "FuzzModelFolder.h"
#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "Spooler.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Merge.h"
#include "ddm_Value.h"
#include "support/PaperModel.h"
#include "util_Module.h"

namespace {

struct Printer {
    HANDLE handle = nullptr;
    DdmContext* context = nullptr;
    std::vector<BYTE> devmode = std::vector<BYTE>(DDM_DEVMODE_SIZE);
    std::vector<BYTE> printerData = std::vector<BYTE>(DDM_PRINTERDATA_SIZE);
};

// The model and its policy in a folder of their own, the driver library beside them.
const Printer& printer()
{
    static Printer p;
    static const bool ready = [] {
        const std::string dir = FuzzModelFolder("mergefuzz", kPaperModel);
        const char cfg[] = "[DME,1]\r\ncollate.merge=2\r\nbin.WindowsValue=1\r\nmedia.merge=1\r\nresolution.mode=1\r\n"
                           "color.mode=2\r\nfields.COPIES=1\r\n[default]\r\nColorMode.enforced=gray\r\n";
        if (!FuzzWriteFile(dir + "/paper2.cfg", cfg, sizeof cfg - 1))
            FuzzSetupFailed("the model's cfg cannot be written");
        PltPrinter seeded;
        seeded.name = u"Fuzz Printer";
        seeded.driverName = u"Zeph Driver";
        seeded.dataFile = PLT_HostPathToWindows(dir + "/paper.ddd");
        seeded.forms = paperForms();
        PLT_AddPrinter(seeded);
        std::u16string name = seeded.name;
        if (!OpenPrinterW(name.data(), &p.handle, nullptr) || (p.context = ddm_OpenContext(p.handle)) == nullptr)
            FuzzSetupFailed("the printer does not open");
        if (ddm_BuildDefaults(p.context, p.devmode.data(), p.printerData.data(), u"Fuzz Printer") != 1)
            FuzzSetupFailed("the printer has no defaults");
        if (ddm_SetItemNumber(5201, nullptr, p.printerData.data(), 1) != DMA_OK)
            FuzzSetupFailed("the merge policy cannot be turned on");
        return true;
    }();
    (void)ready;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Printer* p = &printer();
    // The block an application hands over holds what its header claims (a short input is padded
    // with zeros to its header first).
    std::vector<BYTE> header(72);
    std::memcpy(header.data(), data, std::min<size_t>(size, 72));
    WORD dmSize = 0, dmDriverExtra = 0;
    std::memcpy(&dmSize, header.data() + 68, 2);
    std::memcpy(&dmDriverExtra, header.data() + 70, 2);
    const size_t claimed = std::max<size_t>(72, size_t(dmSize) + dmDriverExtra);
    std::vector<BYTE> incoming(claimed);
    std::memcpy(incoming.data(), header.data(), 72);
    if (size > 72)
        std::memcpy(incoming.data() + 72, data + 72, std::min(size, claimed) - 72);
    const std::vector<BYTE> before = incoming;

    for (int operation : {kDdmMergeStrict, kDdmMergePublic})
        for (int policy : {0, 1}) {
            std::vector<BYTE> devmode = p->devmode, printerData = p->printerData;
            if (ddm_MergeDevmodeCore(p->context, devmode.data(), incoming.data(), printerData.data(), p->handle,
                                     operation, policy) == 0 &&
                devmode != p->devmode)
                __builtin_trap(); // a failed merge must leave the destination as it was
            ddm_ResolvePaperAndForm(p->context, p->handle, devmode.data(), printerData.data());
            ddm_ValidateDevmodeItems(devmode.data());
        }
    std::vector<BYTE> devmode = p->devmode, printerData = p->printerData;
    ddm_MergeDevmodeLogged(p->context, devmode.data(), incoming.data(), printerData.data(), p->handle,
                           kDdmMergeStrict);
    ddm_ValidateDevmodeItems(incoming.data());
    if (incoming != before)
        __builtin_trap(); // the application's DEVMODE is never written
    return 0;
}
