// A blank A4 600-dpi page through the DDI road (the engine harness, libzephren.so, the real
// libzephdec.so) beside the same page sent straight through HB_* as the sample job sends it; and
// the graphics library's work per page in-process (StartPage, a PATCOPY blit, SendPage) with the
// drawing translation's recording double in place and the real decomposer behind the bridge.
// Each on one core.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "xlt_Services.h"
#include "BenchDecomposer.h"
#include "DdiHarness.h"
#include "DdiJob.h"
#include "SampleJobLinked.h"
#include "ddm_Context.h"
#include "ddm_DcDevmode.h"
#include "ddm_Value.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "support/PdevModelText.h"

namespace {

constexpr ROP4 kPatCopy = 0xF0F0;

void BM_BlankPageThroughDdi(benchmark::State& state)
{
    if (benchDdiFolder().empty()) {
        state.SkipWithError("no driver folder");
        return;
    }
    DjDocument d;
    std::string log;
    if (!DJ_OpenDocument(d, benchDdiFolder(), log)) {
        DJ_CloseDocument(d, nullptr);
        state.SkipWithError(log.c_str());
        return;
    }
    for (auto _ : state)
        if (!DJ_PrintPage(d, nullptr, log)) {
            state.SkipWithError(log.c_str());
            break;
        }
    DJ_CloseDocument(d, nullptr);
}
BENCHMARK(BM_BlankPageThroughDdi)->Unit(benchmark::kMillisecond);

void BM_BlankPageThroughHb(benchmark::State& state)
{
    ScratchDir dir;
    const SjEntries hb = SJ_LinkedEntries();
    const SjPaths paths = SJ_LinkedPaths(dir.path(""));
    SjJob job;
    SjCalls calls;
    std::string log;
    HB_Handle h = SJ_OpenJob(hb, SjSettings{}, paths, job, calls, log);
    if (h == nullptr) {
        state.SkipWithError(log.c_str());
        return;
    }
    for (auto _ : state) {
        HB_PageDescriptor descriptor;
        HB_PageParameter parameter;
        SJ_MakePageBlocks(job.settings, descriptor, parameter);
        if (hb.StartPage(h, &descriptor, &job.spool, &parameter) != 0 ||
            hb.SetColorParameter(h, &job.colour, nullptr, nullptr) != 0 || hb.ShowPage(h) != 0 ||
            hb.EndPage(h, 0) != 0) {
            state.SkipWithError("a page call failed");
            break;
        }
    }
    SJ_CloseJob(hb, h, calls);
}
BENCHMARK(BM_BlankPageThroughHb)->Unit(benchmark::kMillisecond);

// A PDEV of the PDEV test model in-process, its document open with the double recording.
void BM_ZephrenWorkPerPage(benchmark::State& state)
{
    BenchBridgeDocument document(u"Road Bench", "benchroad", 4000, 6000);
    if (!document.open()) {
        state.SkipWithError("the document did not start");
        return;
    }
    SURFOBJ* surface = document.surface();
    RECTL rect = {100, 200, 300, 400};
    BRUSHOBJ brush{0, nullptr, 0};
    POINTL origin{0, 0};
    for (auto _ : state) {
        const bool ok = pdev_StartPage(surface) &&
                        xlt_BitBlt(surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush,
                                   &origin, kPatCopy) &&
                        pdev_SendPage(surface);
        if (!ok) {
            state.SkipWithError("a page failed");
            break;
        }
        // The double's record of the calls is not the library's work.
        state.PauseTiming();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ZephrenWorkPerPage)->Unit(benchmark::kMicrosecond);

}
