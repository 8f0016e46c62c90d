// libFuzzer target of the settings migration: any bytes, in a block of exactly their count, as a
// stored DEVMODE (classified into a 1576-byte output, and as a favourite's whole DEVMODE) and as
// a stored PrinterData block, for a printer on a migration model. The answers stay within the
// outcome codes; nothing is read past the block (AddressSanitizer) or written past the outputs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DMA_ItemTable.h"
#include "FuzzModelFolder.h"
#include "Path.h"
#include "Spooler.h"
#include "ddm_Context.h"
#include "support/MigrationModelText.h"
#include "upg_Devmode.h"
#include "upg_PrinterData.h"

namespace {

struct Printer {
    HANDLE handle = nullptr;
    DdmContext* context = nullptr;
};

// The model in a folder of its own, the driver library beside it.
const Printer& printer()
{
    static Printer p;
    static const bool ready = [] {
        // Class 0x30: the class rules of both tables take part.
        const std::string dir = FuzzModelFolder("migrationfuzz", migrationModelText(0x31, true));
        PltPrinter seeded;
        seeded.name = u"Migration Fuzz";
        seeded.driverName = u"Zeph Driver";
        seeded.dataFile = PLT_HostPathToWindows(dir + "/" + migrationModelBase(0x31, true) + ".ddd");
        PLT_AddPrinter(seeded);
        std::u16string name = seeded.name;
        if (!OpenPrinterW(name.data(), &p.handle, nullptr) || (p.context = ddm_OpenContext(p.handle)) == nullptr)
            FuzzSetupFailed("the printer does not open");
        return true;
    }();
    (void)ready;
    return p;
}

void checkOutcome(int outcome)
{
    if (outcome < kUpgFailed || outcome > kUpgDefaults)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Printer& p = printer();
    // Exactly the input's bytes, so that a read past them is caught.
    auto* stored = static_cast<BYTE*>(std::malloc(size == 0 ? 1 : size));
    if (size != 0)
        std::memcpy(stored, data, size);
    const DWORD count = static_cast<DWORD>(size);

    auto* publicAndPrivate = static_cast<BYTE*>(std::malloc(DDM_EXTENSION_BASE));
    checkOutcome(upg_ClassifyDevmode(stored, count, publicAndPrivate, u"Migration Fuzz", p.context));
    std::free(publicAndPrivate);

    auto* whole = static_cast<BYTE*>(std::malloc(DDM_DEVMODE_SIZE));
    checkOutcome(upg_ConvertFavoriteDevmode(p.handle, stored, count, whole));
    std::free(whole);

    auto* block = static_cast<BYTE*>(std::malloc(DDM_PRINTERDATA_SIZE));
    checkOutcome(upg_UpgradePrinterData(stored, count, block, p.context));
    std::free(block);

    std::free(stored);
    return 0;
}
