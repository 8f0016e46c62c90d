// The driver-data context on a generated model of about 1 MB (every item of the special-item
// table with options and rule lists, and papers) with a cfg file of Special1 settings and a
// merge policy; the value read, the DEVMODE comparison and a trace call with the log off.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DDC_Compiler.h"
#include "DMA_ValueCore.h"
#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "Spooler.h"
#include "dcap_Capabilities.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_OptionList.h"
#include "ddm_Groups.h"
#include "ddm_Value.h"
#include "log_Trace.h"
#include "rule_Defaults.h"
#include "BenchAccessor.h"
#include "BenchGeneratedModel.h"
#include "support/PaperModel.h"
#include "support/ScratchDir.h"
#include "util_Module.h"

namespace {

// Times opening a driver-data context, reading and comparing values, building and settling
// defaults, listing options and answering capability queries. A single Bench object, built at
// first use, compiles two models into the shared driver folder and opens a spooler printer on
// each; the benchmarks borrow its handles and open contexts of their own where they need one.
// Bench does not report a failed setup itself, so the benchmarks that depend on a model check a
// handle, context or first result before their timed loop and skip with an error.
std::string binModel()
{
    std::string text = paperModelNamed("bins");
    // Changes the first match only, and leaves the text as it was when nothing matches. If the
    // paper model's record is ever worded differently, its bins stay unchanged without a message
    // here, and the count check in BM_DcapBins is what notices.
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    std::string options, records;
    // For k = 3 the option list gains 1003, and the option record 1003 gets the name "Tray 3" and
    // the value 3.
    for (int k = 1; k <= 10; ++k) {
        options += std::to_string(1000 + k) + " ";
        records += "  record 14 " + std::to_string(1000 + k) + " { name \"Tray " + std::to_string(k) + "\" rules7 [" +
                   std::to_string(k) + "] value value 2 " + std::to_string(k) + " }\n";
        // Holds only in landscape: the portrait defaults list every bin.
        records += "  record 7 " + std::to_string(9000 + k) +
                   " { trigger (0 0 13 value 2 none) flags 1 text \"\" conditions [(0 1 7 value 2 2 3)] entries [] }\n";
    }
    // The search text has to match the paper model character for character. The generated records
    // are put directly behind the item, which keeps them in the same file block as the item that
    // lists them.
    replace("record 4 13 { name \"Source\" control 2 default 1 options [814 815 816] }",
            "record 4 13 { name \"Source\" control 2 default 1 options [" + options + "] }\n" + records);
    return text;
}

struct Bench {
    Bench()
    {
        std::vector<DdcOutput> outputs;
        std::string message;
        size_t items = 0;
        // Leaving here keeps both printer handles null and modelBytes at 0; nothing is thrown, so
        // the benchmarks have to find out by their own checks.
        if (!DDC_Compile(benchGeneratedModel(&items), outputs, message))
            return;
        for (const DdcOutput& out : outputs) {
            // The stream is a temporary, so the file is flushed and closed at the end of the
            // statement, before a printer is opened on it.
            std::ofstream(dir.path(out.name), std::ios::binary)
                .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
            // Counts the generated model's two chained files only; the bin model written further
            // down is left out of the model_bytes counter.
            modelBytes += out.bytes.size();
        }
        // The cfg file takes the base name of the chained file, bench2, and its section is the
        // model name "Bench Model" with an underscore for the space. Renaming either in the
        // generated model means renaming it here too, or BM_DdmOpenContext finds no special1 or
        // policy and skips.
        std::ofstream(dir.path("bench2.cfg")) << "[Bench_Model]\nColorMode.enforced=gray\nduplex.default=2\n"
                                                 "staple.display=dimout\nMONOCOLOR_PRINT=1\n"
                                                 "[DME,1]\ncollate.merge=2\nbin.WindowsValue=1\nbin.TRAY2=15\n";
        // The bin benchmark's model shares the folder: the module folder is decided once.
        outputs.clear();
        // A failure here does not end the setup: the generated model's printer is still added
        // below, so the benchmarks on that model can run without the bins.
        if (DDC_Compile(binModel(), outputs, message))
            for (const DdcOutput& out : outputs)
                std::ofstream(dir.path(out.name), std::ios::binary)
                    .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
        PltPrinter bins;
        bins.name = u"Bins bench";
        bins.dataFile = PLT_HostPathToWindows(dir.path("bins.ddd"));
        bins.forms = paperForms();
        PLT_AddPrinter(bins);
        std::u16string binsName = bins.name;
        OpenPrinterW(binsName.data(), &binPrinter, nullptr);
        PltPrinter p;
        p.name = u"Bench";
        p.dataFile = PLT_HostPathToWindows(dir.path("bench.ddd"));
        PLT_AddPrinter(p);
        std::u16string name = p.name;
        OpenPrinterW(name.data(), &printer, nullptr);
    }
    ~Bench()
    {
        ClosePrinter(printer);
        ClosePrinter(binPrinter);
    }
    // A reference to the folder shared with other benchmarks, not a folder of its own, so the file
    // names written here must differ from those the others put there.
    ScratchDir& dir = benchDriverFolder();
    HANDLE printer = nullptr;
    HANDLE binPrinter = nullptr;
    size_t modelBytes = 0;
};

Bench& bench()
{
    // Built on the first call and kept until the program ends. The library may run a benchmark
    // function several times to settle its iteration count, and the compile and printer setup must
    // not be repeated for that. Callers fetch it before their timed loop, so its cost is not
    // measured.
    static Bench b;
    return b;
}

void BM_DdmOpenContext(benchmark::State& state)
{
    Bench& b = bench();
    DdmContext* probe = ddm_OpenContext(b.printer);
    // A context can open without its cfg file, and would then be cheaper to build. Both parts that
    // come from the cfg are therefore required before the timing counts.
    if (probe == nullptr || probe->special1 == nullptr || probe->policy == nullptr) {
        state.SkipWithError("the generated model did not open with its cfg file");
        ddm_CloseContext(probe);
        return;
    }
    ddm_CloseContext(probe);
    for (auto _ : state) {
        // Open and close are timed as a pair, so the figure includes releasing the context.
        DdmContext* context = ddm_OpenContext(b.printer);
        benchmark::DoNotOptimize(context);
        ddm_CloseContext(context);
    }
    state.counters["model_bytes"] = static_cast<double>(b.modelBytes);
}
BENCHMARK(BM_DdmOpenContext)->Unit(benchmark::kMillisecond);

void BM_DdmGetValue(benchmark::State& state)
{
    // Called for its effect alone: it has to come before the first value read, which the probe
    // below then tries on item 20.
    benchDriverFolder();
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printer(DDM_PRINTERDATA_SIZE);
    {
        WORD type;
        DWORD size;
        DdmValueSlot slot;
        if (ddm_GetValue(20, devmode.data(), printer.data(), &type, &size, &slot) != DMA_OK) {
            state.SkipWithError("the value core is not bound");
            return;
        }
    }
    // Takes the ids of the whole group table, including 1, 259 and 275 to 285, which the generated
    // model leaves out. No context is needed, since the values are read from the two blocks alone.
    std::vector<WORD> ids;
    const DdmGroup* groups = ddm_GroupTable();
    for (int g = 0; g < kDdmGroupCount; ++g)
        for (WORD r = 0; r < groups[g].rowCount; ++r)
            ids.push_back(static_cast<WORD>(groups[g].rows[r].id));
    // Kept outside the loop so that successive iterations walk through the ids and start again
    // after the last. The time reported is thus an average over the items, whatever each single
    // read returns.
    size_t i = 0;
    for (auto _ : state) {
        WORD type;
        DWORD size;
        DdmValueSlot slot;
        benchmark::DoNotOptimize(ddm_GetValue(ids[i], devmode.data(), printer.data(), &type, &size, &slot));
        benchmark::DoNotOptimize(slot);
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DdmGetValue);

void BM_DdmCompareDevmodes(benchmark::State& state)
{
    std::vector<BYTE> a(DDM_DEVMODE_SIZE, 0), b(DDM_DEVMODE_SIZE, 0), printer(DDM_PRINTERDATA_SIZE, 0);
    // The size is in bytes with the terminator: "stamp" is 5 characters, so (5 + 1) * 2 = 12.
    ddm_SetValueArg(a.data(), printer.data(), 297, DDM_TYPE_STRING, 12, u"stamp");
    // Copied after the string is set, so both blocks are equal and the comparison has no
    // difference to find.
    b = a;
    for (auto _ : state)
        benchmark::DoNotOptimize(ddm_CompareDevmodes(a.data(), b.data(), printer.data()));
}
BENCHMARK(BM_DdmCompareDevmodes)->Unit(benchmark::kMicrosecond);

void BM_DdmBuildDefaults(benchmark::State& state)
{
    Bench& b = bench();
    DdmContext* context = ddm_OpenContext(b.printer);
    if (context == nullptr) {
        state.SkipWithError("the generated model did not open");
        return;
    }
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printer(DDM_PRINTERDATA_SIZE);
    // The context is opened once outside the loop, and the same two blocks are filled again in
    // each round, so neither opening nor allocation is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(ddm_BuildDefaults(context, devmode.data(), printer.data(), u"Bench"));
    ddm_CloseContext(context);
}
BENCHMARK(BM_DdmBuildDefaults)->Unit(benchmark::kMillisecond);

// One whole pass of ddm_SetDefaults over the defaults: every item's option list and its rules.
void BM_DdmSetDefaultsPass(benchmark::State& state)
{
    Bench& b = bench();
    DdmContext* context = ddm_OpenContext(b.printer);
    // One mark table serves the trial pass and the timed passes; allocating it is not part of the
    // measurement.
    DdmIdMark* table = ddm_AllocIdMarkTable();
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printer(DDM_PRINTERDATA_SIZE);
    WORD last = 0;
    WORD* changed = nullptr;
    if (context != nullptr)
        ddm_BuildDefaults(context, devmode.data(), printer.data(), u"Bench"); // some defaults fit no item
    // The order of the tests matters: the trial pass runs only with a context and a table. It must
    // return 1, and it leaves the blocks settled, so the timed passes start from consistent data.
    if (context == nullptr || table == nullptr ||
        ddm_SetDefaults(nullptr, b.printer, context, devmode.data(), printer.data(), &changed, nullptr, table, &last) != 1) {
        state.SkipWithError("the generated model's defaults are not consistent");
    } else {
        for (auto _ : state)
            benchmark::DoNotOptimize(
                ddm_SetDefaults(nullptr, b.printer, context, devmode.data(), printer.data(), &changed, nullptr, table, &last));
    }
    // Reached on the skipped path as well, so changed can still be null here. The list and the
    // mark table both belong to this function.
    GlobalFree(changed);
    GlobalFree(table);
    ddm_CloseContext(context);
}
BENCHMARK(BM_DdmSetDefaultsPass)->Unit(benchmark::kMillisecond);

void BM_DdmPaperOptionList(benchmark::State& state)
{
    Bench& b = bench();
    DdmContext* context = ddm_OpenContext(b.printer);
    std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printer(DDM_PRINTERDATA_SIZE);
    DdmOptionList* probe = ddm_BuildOptionListChecked(b.printer, context, 8, nullptr, 0, nullptr, devmode.data(),
                                                      printer.data(), nullptr);
    // The count is checked because a shorter list would still be built and timed, only faster.
    // Item 8 is the one the generated model gives 40 options.
    if (probe == nullptr || probe->count != 40) {
        state.SkipWithError("no list of 40 papers");
        ddm_FreeOptionList(probe);
        ddm_CloseContext(context);
        return;
    }
    ddm_FreeOptionList(probe);
    for (auto _ : state) {
        DdmOptionList* list = ddm_BuildOptionListChecked(b.printer, context, 8, nullptr, 0, nullptr, devmode.data(),
                                                         printer.data(), nullptr);
        benchmark::DoNotOptimize(list);
        ddm_FreeOptionList(list);
    }
    ddm_CloseContext(context);
}
BENCHMARK(BM_DdmPaperOptionList)->Unit(benchmark::kMillisecond);

void BM_TraceWithLogOff(benchmark::State& state)
{
    // Needed for its setup, not its result: the driver folder has to be in place before log_Init
    // looks for its cfg file, and Bench writes none of that name.
    bench();
    log_Init(); // no zephdrv.cfg: off
    for (auto _ : state)
        benchmark::DoNotOptimize(log_TraceEnter(u"DrvBitBlt"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceWithLogOff);

}  // namespace

// DC_PAPERS as an application asks it: the context opened on the generated model, the printer's
// DEVMODE merged, the 40 papers listed, everything closed again.
void BM_DcapPapers(benchmark::State& state)
{
    Bench& b = bench();
    // The call is given no buffer length, so the room must cover the whole answer: 64 codes for
    // the 40 papers.
    std::vector<WORD> codes(64);
    if (dcap_DeviceCapabilities(b.printer, nullptr, DC_PAPERS, codes.data(), nullptr) != 40) {
        state.SkipWithError("the generated model's papers are not listed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(dcap_DeviceCapabilities(b.printer, nullptr, DC_PAPERS, codes.data(), nullptr));
}
BENCHMARK(BM_DcapPapers)->Unit(benchmark::kMillisecond);

// DC_BINS on ten bins, each bin's selection checked against one rule of its own.
void BM_DcapBins(benchmark::State& state)
{
    Bench& b = bench();
    std::vector<WORD> bins(16);
    // Ten also proves that binModel replaced the item: the paper model's own record offers just
    // three options, 814 to 816.
    if (dcap_DeviceCapabilities(b.binPrinter, nullptr, DC_BINS, bins.data(), nullptr) != 10) {
        state.SkipWithError("the ten bins are not listed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(dcap_DeviceCapabilities(b.binPrinter, nullptr, DC_BINS, bins.data(), nullptr));
}
BENCHMARK(BM_DcapBins)->Unit(benchmark::kMillisecond);
