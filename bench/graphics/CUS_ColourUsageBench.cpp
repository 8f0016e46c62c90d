// The colour-usage set over 24-bit image rows of a few colours, and the three raster utilities of
// the colour front end, each on one core.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "cus_ColourUsage.h"
#include "util_Gray.h"
#include "util_Raster.h"

namespace {

// A row is 2048 * 3 = 6144 bytes, a multiple of four, so 24-bit rows packed end to end are also
// DWORD-aligned without padding.
constexpr LONG kWidth = 2048;
constexpr LONG kRows = 64;

// Runs of 1 to 16 pixels of four colours (and white), as image rows of a business graphic have.
std::vector<BYTE> fewColourRows()
{
    std::mt19937 random(69);
    // White comes on top of the four colours that BM_CusAddRows24Bit expects to count, so adding
    // or removing an entry here means changing that check too.
    const BYTE colours[5][3] = {{255, 255, 255}, {200, 20, 20}, {20, 20, 200}, {0, 0, 0}, {30, 160, 40}};
    std::vector<BYTE> rows(size_t(kWidth) * kRows * 3);
    size_t at = 0;
    while (at < rows.size()) {
        const BYTE* c = colours[random() % 5];
        // The buffer is filled as one stretch, so runs cross row ends and the last one is cut at
        // the end of the buffer. Its size is a multiple of three, so the write at + 2 stays
        // inside. Two draws of the same colour in a row make a longer run.
        for (unsigned n = 1 + random() % 16; n > 0 && at < rows.size(); --n, at += 3) {
            rows[at] = c[0];
            rows[at + 1] = c[1];
            rows[at + 2] = c[2];
        }
    }
    return rows;
}

void BM_CusAddRows24Bit(benchmark::State& state)
{
    const std::vector<BYTE> rows = fewColourRows();
    for (auto _ : state) {
        // A new set for each pass: one carried over would already hold the colours, and only the
        // first pass would measure adding them. The reset is therefore timed as well.
        ColourUsageSet set;
        cus_Reset(&set, 1, 15, kCusIgnoreWhite);
        cus_AddRows(&set, rows.data(), kWidth, kRows, 24, 1, nullptr);
        benchmark::DoNotOptimize(set);
        if (set.count != 4 || set.active != 1)
            state.SkipWithError("the rows' four colours were not found");
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}
BENCHMARK(BM_CusAddRows24Bit);

void BM_RgbToGray(benchmark::State& state)
{
    const std::vector<BYTE> rows = fewColourRows();
    std::vector<BYTE> grey(size_t(kWidth) * kRows);
    for (auto _ : state) {
        util_RgbToGray(rows.data(), grey.data(), kWidth, kRows);
        benchmark::DoNotOptimize(grey.data());
    }
    // Counts the RGB bytes read, three per pixel, not the single grey byte written, so the rate
    // compares directly with the two benchmarks below.
    state.SetBytesProcessed(state.iterations() * int64_t(rows.size()));
}
BENCHMARK(BM_RgbToGray);

void BM_RgbKeepWhite(benchmark::State& state)
{
    const std::vector<BYTE> rows = fewColourRows();
    std::vector<BYTE> out(rows.size());
    for (auto _ : state) {
        util_RgbKeepWhite(rows.data(), out.data(), kWidth, kRows);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(rows.size()));
}
BENCHMARK(BM_RgbKeepWhite);

void BM_InvertBytes(benchmark::State& state)
{
    const std::vector<BYTE> rows = fewColourRows();
    std::vector<BYTE> out(rows.size());
    for (auto _ : state) {
        // The width goes in as bytes here, 6144 per row, where the other two utilities take it in
        // pixels.
        util_InvertBytes(rows.data(), out.data(), kWidth * 3, kRows);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(rows.size()));
}
BENCHMARK(BM_InvertBytes);

}
