// The settings migration of a DEVMODE of layout 0x5001: the item copy of the 0x5000 family, the
// rules of both steps, the printer's PrinterData block read and its N_Dev rewritten twice.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchAccessor.h"
#include "DDC_Compiler.h"
#include "Path.h"
#include "Spooler.h"
#include "DMA_ItemTable.h"
#include "ddm_Context.h"
#include "upg_Devmode.h"
#include "support/MigrationModelText.h"
#include "support/ScratchDir.h"

namespace {

struct MigrationBench {
    MigrationBench()
    {
        benchDriverFolder();  // the value core is the accessor's, bound at run time
        if (!benchWriteModel(dir, migrationModelText(0x31, true)))
            return;
        PltPrinter p;
        p.name = u"Migration bench";
        p.dataFile = PLT_HostPathToWindows(dir.path(migrationModelBase(0x31, true) + ".ddd"));
        PLT_AddPrinter(p);
        std::u16string name = p.name;
        OpenPrinterW(name.data(), &printer, nullptr);
        context = ddm_OpenContext(printer);
        // dmSpecVersion, dmSize and dmDriverExtra; the layout and driver versions and the model name
        // after the public part.
        stored.assign(2627, 0);
        const WORD header[4] = {0x401, 0x1000, 220, 2627 - 220};
        std::memcpy(&stored[64], header, sizeof header);
        const WORD versions[2] = {0x5001, 0x1000};
        std::memcpy(&stored[220], versions, sizeof versions);
        const char16_t model[] = u"Migration Printer";
        std::memcpy(&stored[224], model, sizeof model);
    }
    ~MigrationBench()
    {
        ddm_CloseContext(context);
        ClosePrinter(printer);
    }
    ScratchDir dir;
    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
    std::vector<BYTE> stored;
};

void BM_UpgClassifyDevmode5000Family(benchmark::State& state)
{
    static MigrationBench b;
    std::vector<BYTE> out(DDM_EXTENSION_BASE);
    if (b.context == nullptr ||
        upg_ClassifyDevmode(b.stored.data(), static_cast<DWORD>(b.stored.size()), out.data(), u"Migration bench",
                            b.context) != kUpgConverted) {
        state.SkipWithError("the bench DEVMODE is not converted");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(upg_ClassifyDevmode(b.stored.data(), static_cast<DWORD>(b.stored.size()), out.data(),
                                                     u"Migration bench", b.context));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_UpgClassifyDevmode5000Family)->Unit(benchmark::kMicrosecond);

}  // namespace
