// A stored job through the engine on one core: 200 pages, 4 per sheet, reverse order, two-sided,
// 3 copies made by the host. Every page is drawn (StartPage, a PATCOPY blit, SendPage) into the
// page store, and at the end of the job the 50 stored sides are sent three times through the
// real replay into a decomposer that returns at once. Logical pages per second.
#include <benchmark/benchmark.h>

#include <string>

#include "xlt_Services.h"
#include "BenchDecomposer.h"
#include "NothingChannel.h"
#include "pdev_Job.h"

namespace {

constexpr ROP4 kPatCopy = 0xF0F0;
constexpr int kPages = 200;

void BM_StoredJobReverseTwoSidedThreeCopies(benchmark::State& state)
{
    PdevModelOptions options;
    options.capabilityBits = 1u << 16; // copies collated by the host
    HANDLE printer = benchBridgePrinter(u"Stored Bench", "benchstored", options);
    PdevState* pdev = printer != nullptr ? benchBridgePdev(printer, u"Stored Bench") : nullptr;
    if (pdev == nullptr || pdev_EnableSurface(pdev) == nullptr) {
        state.SkipWithError("no PDEV");
        if (printer != nullptr)
            ClosePrinter(printer);
        return;
    }
    for (const auto& [id, value] : {std::pair<WORD, LONG>{295, 4}, {1312, 1}, {kIdDuplex, 2}, {kIdCopies, 3}, {18, 1}})
        ddm_SetItemNumber(id, pdev->devmode, pdev->printerData, value);
    SURFOBJ surface = DDI_MakeSurface(pdev, 4000, 6000);
    std::u16string name = u"Bench";
    RECTL rect = {100, 200, 300, 400};
    BRUSHOBJ brush{0, nullptr, 0};
    POINTL origin{0, 0};
    HbFunctionTable nothing{};
#define NOTHING(slot) nothing.slot = &Nothing<decltype(nothing.slot)>::call;
    HBB_SLOTS(NOTHING)
#undef NOTHING
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        DOC_INFO_1W docInfo{name.data(), nullptr, nullptr};
        const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&docInfo));
        ok = job != 0 && pdev_StartDoc(&surface, name.data(), job);
        // The session's own decomposer starts and stops outside the timing; in between it does
        // nothing.
        HbFunctionTable* real = ok ? pdev->channel->session->table : nullptr;
        if (ok)
            pdev->channel->session->table = &nothing;
        state.ResumeTiming();
        for (int i = 0; ok && i < kPages; ++i)
            ok = pdev_StartPage(&surface) &&
                 xlt_BitBlt(&surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, &origin,
                            kPatCopy) &&
                 pdev_SendPage(&surface);
        ok = ok && pdev->job.hostCollation && pdev->job.copies == 3 && pdev->job.reverseOrder;
        ok = ok && pdev_EndJob(pdev) == 0;
        state.PauseTiming();
        if (real != nullptr)
            pdev->channel->session->table = real;
        pdev_EndDoc(&surface, 0);
        EndDocPrinter(printer);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the job failed");
            break;
        }
    }
    pdev_DisableSurface(pdev);
    pdev_DisablePdev(pdev);
    ClosePrinter(printer);
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_StoredJobReverseTwoSidedThreeCopies)->Unit(benchmark::kMillisecond);

}
