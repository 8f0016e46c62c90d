// Error diffusion of one A4 600-dpi plane, row by row as the filter runs it.
#include <benchmark/benchmark.h>

#include <vector>

#include "EdgeSink/Filter/ES_FilterDiffusion.h"

namespace {

constexpr int32_t a4Width = 4961;
constexpr int32_t a4Height = 7016;

void BM_DiffusePlane(benchmark::State& state)
{
    // A gradient across the page with a few flat bands: every pixel takes the full path.
    std::vector<uint8_t> row(a4Width);
    for (int32_t x = 0; x < a4Width; ++x)
        row[size_t(x)] = uint8_t(x * 255 / a4Width);
    std::vector<uint8_t> bits(size_t((a4Width + 7) / 8));
    std::vector<int32_t> errors(size_t(2 * (a4Width + 4)));
    for (auto _ : state) {
        std::fill(errors.begin(), errors.end(), 0);
        int32_t* previous = errors.data() + 1;
        int32_t* current = previous + a4Width + 4;
        for (int32_t y = 0; y < a4Height; ++y) {
            ES_DiffusePlane(row.data(), bits.data(), a4Width, previous, current);
            std::swap(previous, current);
        }
        benchmark::DoNotOptimize(bits.data());
    }
    state.counters["components/s"] =
        benchmark::Counter(double(a4Width) * a4Height, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DiffusePlane)->Unit(benchmark::kMillisecond);

}
