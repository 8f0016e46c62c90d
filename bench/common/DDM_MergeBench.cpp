// The DEVMODE merge of the driver's own full DEVMODE (every field the merge takes, a paper by
// code, name and size) into the paper model's defaults, on a printer with the spooler's forms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DDC_Compiler.h"
#include "DMA_ItemTable.h"
#include "Path.h"
#include "Spooler.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Merge.h"
#include "BenchAccessor.h"
#include "support/PaperModel.h"
#include "support/ScratchDir.h"

namespace {

// Holds what one merge needs: a printer and context on the paper model, its defaults, and an
// incoming DEVMODE made from those defaults with the public fields overwritten. The constructor
// leaves at the first step that fails, and ok turns true only at its end, so the benchmark tests
// that one flag. Each timed round restores the destination from the defaults and merges the same
// incoming block into it.
struct MergeBench {
    MergeBench()
    {
        benchDriverFolder();
        std::vector<DdcOutput> outputs;
        std::string message;
        if (!DDC_Compile(kPaperModel, outputs, message))
            return;
        for (const DdcOutput& out : outputs)
            std::ofstream(dir.path(out.name), std::ios::binary)
                .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
        PltPrinter p;
        p.name = u"Merge Bench";
        p.dataFile = PLT_HostPathToWindows(dir.path("paper.ddd"));
        p.forms = paperForms();
        PLT_AddPrinter(p);
        std::u16string name = p.name;
        // The context is opened only on a printer that did open; either failure leaves ok false.
        if (!OpenPrinterW(name.data(), &printer, nullptr) || (context = ddm_OpenContext(printer)) == nullptr)
            return;
        if (ddm_BuildDefaults(context, defaults.data(), printerData.data(), u"Merge Bench") != 1)
            return;
        // Starting from the defaults gives the block a valid header and values for the fields
        // flagged below but not written, such as the media type.
        incoming.assign(defaults.begin(), defaults.begin() + DDM_EXTENSION_BASE);
        const DWORD fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                             DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_DUPLEX | DM_TTOPTION |
                             DM_COLLATE | DM_FORMNAME | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;
        // Thirteen SHORTs from dmOrientation at offset 76 to dmCollate: 76 + 13 * 2 = 102, where
        // dmFormName begins. Scale (100) and colour (2) only fill their places, as their bits are
        // not in fields. Letter is given in tenths of a millimetre, 2794 by 2159.
        const SHORT publicFields[] = {2, 1, 2794, 2159, 100, 3, 1, 300, 2, 2, 300, 1, 0};
        std::memcpy(incoming.data() + 72, &fields, 4);
        std::memcpy(incoming.data() + 76, publicFields, sizeof publicFields);
        // Six characters and the terminator make 14 bytes. Name, code 1 and size must describe the
        // same paper.
        std::memcpy(incoming.data() + 102, u"Letter", 14);
        ok = true;
    }
    ~MergeBench()
    {
        ddm_CloseContext(context);
        ClosePrinter(printer);
    }
    ScratchDir dir;
    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
    std::vector<BYTE> defaults = std::vector<BYTE>(DDM_DEVMODE_SIZE);
    std::vector<BYTE> printerData = std::vector<BYTE>(DDM_PRINTERDATA_SIZE);
    std::vector<BYTE> incoming;
    bool ok = false;
};

void BM_DdmMergeFullDevmode(benchmark::State& state)
{
    static MergeBench bench;
    if (!bench.ok) {
        state.SkipWithError("the paper model did not open");
        return;
    }
    std::vector<BYTE> destination = bench.defaults;
    for (auto _ : state) {
        // The merge writes into the destination, so without this copy later rounds would merge
        // into an already merged block. The copy is part of the time measured.
        std::memcpy(destination.data(), bench.defaults.data(), DDM_DEVMODE_SIZE);
        const int merged = ddm_MergeDevmode(bench.context, destination.data(), bench.incoming.data(),
                                            bench.printerData.data(), bench.printer, 2);
        if (merged != 1) {
            state.SkipWithError("the merge failed");
            return;
        }
    }
}
BENCHMARK(BM_DdmMergeFullDevmode)->Unit(benchmark::kMicrosecond);

} // namespace
