// The colour adjustment over rows of an A4 page at 600 dpi (4960 pixels a row); items are
// pixels, so items per second is the pixel rate.
#include <benchmark/benchmark.h>

#include <vector>

#include "clr_Adjust.h"

namespace {

void BM_ClrAdjustRgbRow(benchmark::State& state)
{
    constexpr DWORD kRowPixels = 4960;
    constexpr int kRows = 64;
    std::vector<BYTE> source(size_t(kRowPixels) * 3 * kRows), destination(source.size());
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = BYTE(i * 37 + (i >> 9));
    ClrAdjustMatrix matrix;
    if (clr_BuildAdjustMatrix(&matrix, 20, -35, 40) != 0) {
        state.SkipWithError("no matrix");
        return;
    }
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row)
            clr_AdjustRgbRow(&matrix, source.data() + size_t(row) * kRowPixels * 3,
                             destination.data() + size_t(row) * kRowPixels * 3, kRowPixels);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kRowPixels) * kRows);
}
BENCHMARK(BM_ClrAdjustRgbRow);

}  // namespace
