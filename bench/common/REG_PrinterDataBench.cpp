// Printer data on the platform's spooler store: the current PrinterData block read back with
// the user's record laid over it and the Special1 settings, and a largest blob written and read
// back.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchAccessor.h"
#include "DDC_Compiler.h"
#include "Memory.h"
#include "Path.h"
#include "Spooler.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "reg_PrinterBlock.h"
#include "reg_PrinterData.h"
#include "reg_UserRegistry.h"
#include "reg_UserSettings.h"
#include "support/ScratchDir.h"

namespace {

// Times two paths through the spooler's printer data: the PrinterData block read through a
// context, and a blob of the largest size written and read back. A single DataBench, built at
// first use, compiles a small model, opens its printer and context, and stores a block and a user
// record for the first benchmark. The second uses only the printer handle and a blob kind of its
// own, so it leaves that stored block alone.
struct DataBench {
    DataBench()
    {
        benchDriverFolder();  // the value core is the accessor's, bound at run time
        const std::string model = R"(
file "rdat.ddd" { identifier "rdat" version "V:1.0.0" format 5632 model "Bench Data" chain "rdat2.ddd"
  field 33 "Software\\Zeph\\Bench\\"
  record 4 5146 { name "Number" default 1 options [3002] }
  record 14 3002 { name "n" value value 3 321 } }
file "rdat2.ddd" { identifier "rdat2" version "V:1.0.0" format 1024 model "second" }
)";
        if (!benchWriteModel(dir, model))
            return;
        // Named after the chained file, with the model name's space written as an underscore in
        // the section. It must exist before the context is opened below.
        std::ofstream(dir.path("rdat2.cfg")) << "[Bench_Data]\nOption_HardDisk.default=on\n";
        PltPrinter p;
        p.name = u"Data bench";
        p.dataFile = PLT_HostPathToWindows(dir.path("rdat.ddd"));
        PLT_AddPrinter(p);
        std::u16string name = p.name;
        OpenPrinterW(name.data(), &printer, nullptr);
        context = ddm_OpenContext(printer);
        // Filled with 0x41 so that the block is not empty; the version at offset 2 and the layout
        // at offset 4 are then written over the filler.
        std::vector<BYTE> block(DDM_PRINTERDATA_SIZE, 0x41);
        const WORD version = 0x5238, layout = 0x2184;
        std::memcpy(&block[2], &version, 2);
        std::memcpy(&block[4], &layout, 2);
        stored = reg_WritePrinterDataBlob(printer, block.data(), DDM_PRINTERDATA_SIZE, kRegBlobPrinterData) == 1;
        // The reading user has a record of their own, laid over the block at every read.
        UserSettingInfo record{};
        // The record is derived from the same block and written only if the block itself was
        // stored. Any step that does not return 1 leaves stored false, and the read benchmark
        // skips.
        stored = stored && reg_UserSettingsFromPrinterData(printer, context, block.data(), &record) == 1 &&
                 reg_WriteUserSettingInfo(printer, context, &record, 7) == 1;
    }
    ~DataBench()
    {
        // The context was opened on this printer, so it is closed first.
        ddm_CloseContext(context);
        ClosePrinter(printer);
    }
    ScratchDir dir;
    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
    bool stored = false;
};

DataBench& dataBench()
{
    static DataBench b;
    return b;
}

void BM_RegGetPrinterDataStored(benchmark::State& state)
{
    DataBench& b = dataBench();
    if (b.context == nullptr || !b.stored) {
        state.SkipWithError("the bench printer has no context or stored block");
        return;
    }
    std::vector<BYTE> out(DDM_PRINTERDATA_SIZE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reg_GetPrinterData(b.printer, out.data(), b.context));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RegGetPrinterDataStored)->Unit(benchmark::kMicrosecond);

void BM_RegLargestBlobRoundTrip(benchmark::State& state)
{
    DataBench& b = dataBench();
    std::vector<BYTE> blob(kRegMaxBlobSize), back(kRegMaxBlobSize);
    // The product is cut to a byte, so index 37 gives 259 - 256 = 3 and the pattern repeats every
    // 256 bytes.
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<BYTE>(i * 7);
    for (auto _ : state) {
        // Passed by address to the read, so it is set to the full buffer size again in each round.
        DWORD size = kRegMaxBlobSize;
        if (reg_WritePrinterDataBlob(b.printer, blob.data(), kRegMaxBlobSize, kRegBlobSysTTFontList) != 1 ||
            reg_ReadPrinterDataBlob(b.printer, kRegBlobSysTTFontList, back.data(), &size) != 1) {
            state.SkipWithError("the blob did not go round");
            return;
        }
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(BM_RegLargestBlobRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
