// A path of 200,000 points through xlt_EmitPath, the filter and its emitters into a decomposer
// that does nothing, on one core: a polyline (whole pixels, the integer form) and a Bézier run.
// The allocations of a call are counted: the runs' conversion buffers, a few a path, none a point.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "DdiFontHost.h"
#include "Memory.h"
#include "NothingChannel.h"
#include "gsf_Filter.h"
#include "pdev_State.h"
#include "xlt_PathEmit.h"

namespace {

constexpr size_t kPoints = 200000;

struct PathBench : NothingChannel {
    explicit PathBench(FLONG flags)
    {
        pdev = std::make_unique<PdevState>();
        pdev->channel = channel;
        filter = gsf_Create(pdev.get(), 1);
        // Whole pixels in a 4000-pixel square; a Bézier run after its start point is whole curves.
        const size_t n = (flags & PD_BEZIERS) != 0 ? 1 + 3 * ((kPoints - 1) / 3) : kPoints;
        points.resize(n);
        for (size_t i = 0; i < n; ++i)
            points[i] = {static_cast<FIX>(16 * (i % 4000)), static_cast<FIX>(16 * ((i / 4000) * 50 % 4000))};
        record = {PD_BEGINSUBPATH | PD_ENDSUBPATH | flags, static_cast<ULONG>(n), points.data()};
        path.records = &record;
        path.recordCount = 1;
    }
    ~PathBench() { gsf_Destroy(filter); }
    std::unique_ptr<PdevState> pdev;
    GraphicsStateFilter* filter = nullptr;
    std::vector<POINTFIX> points;
    PATHDATA record{};
    DdiPath path{};
};

void run(benchmark::State& state, FLONG flags)
{
    PathBench bench(flags);
    if (bench.filter == nullptr) {
        state.SkipWithError("filter");
        return;
    }
    const long allocationsBefore = PLT_GlobalAllocCount();
    long calls = 0;
    for (auto _ : state) {
        if (xlt_EmitPath(bench.filter, &bench.path.po, nullptr, 0, nullptr) != 1) {
            state.SkipWithError("emit");
            return;
        }
        ++calls;
    }
    state.SetItemsProcessed(static_cast<int64_t>(calls) * static_cast<int64_t>(bench.points.size()));
    state.counters["allocs/path"] =
        calls != 0 ? static_cast<double>(PLT_GlobalAllocCount() - allocationsBefore) / static_cast<double>(calls) : 0;
}

void BM_EmitPolyline(benchmark::State& state)
{
    run(state, 0);
}

void BM_EmitBeziers(benchmark::State& state)
{
    run(state, PD_BEZIERS);
}

}

BENCHMARK(BM_EmitPolyline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmitBeziers)->Unit(benchmark::kMillisecond);
