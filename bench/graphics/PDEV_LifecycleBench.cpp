// A PDEV made from the DC DEVMODE and ended again on the PDEV test model (context, printer-wide
// block, paper, GDIINFO, DEVINFO, palette, teardown), and the PDEV's typed reader of a setting;
// each on one core.
#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

#include "../common/BenchAccessor.h"
#include "DDC_Compiler.h"
#include "Path.h"
#include "Spooler.h"
#include "ddm_Context.h"
#include "ddm_DcDevmode.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "support/PdevModelText.h"

namespace {

// Holds what both benchmarks share: the printer handle and the DC DEVMODE bytes, made once by the
// constructor, plus the output buffers that each enable() call writes over.
struct PdevBench {
    PdevBench() : dc(kDdmDcDevmodeSize)
    {
        ScratchDir& dir = benchDriverFolder();
        std::vector<DdcOutput> outputs;
        std::string message;
        // Leaving here keeps ok false and printer null, which the benchmarks report as a skip.
        if (!DDC_Compile(pdevModelText("benchpdev"), outputs, message))
            return;
        for (const DdcOutput& out : outputs)
            std::ofstream(dir.path(out.name), std::ios::binary)
                .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
        PltPrinter p;
        p.name = u"Pdev Bench";
        p.dataFile = PLT_HostPathToWindows(dir.path("benchpdev.ddd"));
        p.forms = pdevForms();
        PLT_AddPrinter(p);
        OpenPrinterW(const_cast<LPWSTR>(u"Pdev Bench"), &printer, nullptr);
        DdmContext* context = ddm_OpenContext(printer);
        // The context is needed only to fill dc, so it is closed below; the printer handle stays
        // open because enable() passes it on every call.
        ok = context != nullptr && ddm_BuildDcDevmode(context, u"Pdev Bench", nullptr, dc.data()) == 1;
        if (context != nullptr)
            ddm_CloseContext(context);
    }

    // Each call starts from the same dc bytes and reuses caps and info, so only the latest call's
    // output remains in them. The caller ends the returned PDEV with pdev_DisablePdev.
    PdevState* enable()
    {
        // Only the address matters: it serves as a distinct non-null device handle.
        static int device;
        return static_cast<PdevState*>(pdev_EnablePdev(reinterpret_cast<DEVMODEW*>(dc.data()), nullptr, 0, nullptr,
                                                       sizeof caps, caps, sizeof info, &info, &device, nullptr,
                                                       printer));
    }

    std::vector<BYTE> dc;
    HANDLE printer = nullptr;
    ULONG caps[80];
    DEVINFO info;
    bool ok = false;
};

PdevBench& bench()
{
    // Built on first use, before either timing loop starts, so compiling the model and adding the
    // printer are not timed.
    static PdevBench b;
    return b;
}

void BM_PdevEnableDisable(benchmark::State& state)
{
    PdevBench& b = bench();
    if (!b.ok) {
        state.SkipWithError("no model");
        return;
    }
    for (auto _ : state) {
        PdevState* pdev = b.enable();
        if (pdev == nullptr) {
            state.SkipWithError("DrvEnablePDEV failed");
            return;
        }
        pdev_DisablePdev(pdev);
    }
}
BENCHMARK(BM_PdevEnableDisable)->Unit(benchmark::kMillisecond);

void BM_PdevGetDdmValue(benchmark::State& state)
{
    PdevBench& b = bench();
    // A failed setup short-circuits to null, so enable() never runs on an unbuilt DEVMODE.
    PdevState* pdev = b.ok ? b.enable() : nullptr;
    if (pdev == nullptr) {
        state.SkipWithError("no PDEV");
        return;
    }
    const WORD ids[] = {20, 8, 6, 383, 1333, 262, 12, 7};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pdev_GetDdmValue(pdev, ids[i]));
        // The 8 must match the length of ids: after index 7 comes (7 + 1) % 8 = 0.
        i = (i + 1) % 8;
    }
    state.SetItemsProcessed(state.iterations());
    pdev_DisablePdev(pdev);
}
BENCHMARK(BM_PdevGetDdmValue);

}
