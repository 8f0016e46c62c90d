// Words per second of the raster operations and the pixel-mode painters over a 4800-pixel
// row (8 inches at 600 dpi), and pixels per second of image rows fetched and converted into a
// band cache through the class's grid.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "RES_ColorTables.h"
#include "Renderer/CST_Pipeline.h"
#include "Renderer/RND_DLRasterSupport.h"
#include "Renderer/RND_DLRenderer.h"
#include "Renderer/RND_Painters.h"
#include "Renderer/RND_Rop.h"

namespace {

// Each benchmark builds its buffers and records before its timed loop, then calls one library
// routine, or one family of them, over the same memory in every iteration, so setup cost stays out
// of the figures and results carry over from pass to pass. The row length must divide by 16 for
// the class map and by 3 for the scaled image, and must fit in 16 bits because raster headers
// store it as uint16_t.
constexpr int32_t kPixels = 4800;

// A fixed seed gives the same words on every run, so timings compare like with like; callers pass
// different seeds to keep their operands distinct.
std::vector<uint32_t> RandomWords(uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> v(kPixels);
    for (uint32_t& w : v)
        w = random();
    return v;
}

void BM_RopTernaryEveryCode(benchmark::State& state)
{
    // The destination is never refilled: each code combines with what the code before it left, so
    // only the very first call sees the random words.
    std::vector<uint32_t> d = RandomWords(1);
    const std::vector<uint32_t> s = RandomWords(2);
    const std::vector<uint32_t> p = RandomWords(3);
    for (auto _ : state) {
        for (uint32_t code = 0; code < 256; ++code)
            RND_Rop3(code, d.data(), s.data(), p.data(), kPixels);
        benchmark::DoNotOptimize(d.data());
        // Makes the compiler treat the stored words as observed, so the writes cannot be dropped
        // as dead.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256 * kPixels);
}
BENCHMARK(BM_RopTernaryEveryCode);

void BM_RopBinaryEveryCode(benchmark::State& state)
{
    std::vector<uint32_t> d = RandomWords(1);
    const std::vector<uint32_t> s = RandomWords(2);
    for (auto _ : state) {
        for (uint32_t code = 0; code < 16; ++code) {
            RND_Rop2(code, d.data(), s.data(), kPixels);
            // The constant changes with the code, taken from the first 16 source words.
            RND_Rop2Constant(code, d.data(), s[code], kPixels);
        }
        benchmark::DoNotOptimize(d.data());
        benchmark::ClobberMemory();
    }
    // 16 codes times two calls gives 32 rows, or 153,600 words, per iteration.
    state.SetItemsProcessed(state.iterations() * 32 * kPixels);
}
BENCHMARK(BM_RopBinaryEveryCode);

// A renderer record with what the painters touch: work rows, class map and masks.
struct Painting {
    // Holds raw pointers into the vectors below, so a copied Painting would still paint into the
    // original's buffers.
    RndDLRenderer r{};
    std::vector<uint32_t> rows[3] = {std::vector<uint32_t>(kPixels), std::vector<uint32_t>(kPixels),
                                     std::vector<uint32_t>(kPixels)};
    // One word per 16 pixels needs 300 words for the row; four more follow, and all start with
    // every bit set.
    std::vector<uint32_t> classMap = std::vector<uint32_t>(kPixels / 16 + 4, 0xFFFFFFFF);
    std::vector<uint32_t> pixels = RandomWords(4);

    Painting()
    {
        for (int i = 0; i < 3; ++i)
            r.workRows[i] = rows[i].data();
        r.classMap = reinterpret_cast<uint8_t*>(classMap.data());
        r.dlColourMask = 0xFFFFFF;
        r.fillMask = 0xFFFFFF;
        r.width = kPixels;
    }
    uint8_t* row() { return reinterpret_cast<uint8_t*>(pixels.data()); }
};

// XOR, which changes every pixel and toggles every class of the span.
void BM_PaintRopSolidXor(benchmark::State& state)
{
    Painting p;
    // The operation code sits above the 24 colour bits, giving 0x0600FFFF.
    const uint64_t colour = (6u << 24) | 0x00FFFF;
    for (auto _ : state) {
        // The span's last pixel is inclusive: 0 to 4799 makes the 4,800 pixels counted below.
        benchmark::DoNotOptimize(RND_PaintRopSolid(&p.r, colour, 0, 0, kPixels - 1, p.row(), 1));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PaintRopSolidXor);

void BM_PaintSolid32Masked(benchmark::State& state)
{
    Painting p;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RND_PaintSolid32Masked(&p.r, 0x123456, 0, 0, kPixels - 1, p.row(), 2));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PaintSolid32Masked);

// An image magnified 1.5 times across the row, from its band cache.
void BM_PaintImage32Scaled(benchmark::State& state)
{
    Painting p;
    // Multiplying before dividing keeps this exact: 9600 / 3 = 3200.
    constexpr int32_t kSource = kPixels * 2 / 3;
    std::vector<uint32_t> cached = RandomWords(5);
    PmImageRaster image{};
    image.head = PmRaster{PM_RASTER_IMAGE, 16, 0, 12, 0, 0, uint16_t(kPixels), 1};
    image.sourceWidth = kSource;
    image.sourceHeight = 1;
    RndImageCache cache{};
    cache.image = &image;
    cache.rows = reinterpret_cast<uint8_t*>(cached.data());
    cache.pixelSize = 4;
    // Source pixels per painted pixel, 3200 / 4800 or about 0.667, so pixel 4799 scales to about
    // 3199.3, still inside the source row.
    cache.xScale = double(kSource) / kPixels;
    cache.yScale = 1.0;
    // The painter is handed only the image's address, so this link is what ties the cache to it;
    // both locals must outlive the loop.
    image.reserved = &cache;
    const auto source = reinterpret_cast<uintptr_t>(&image);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RND_PaintImage32(&p.r, source, 0, 0, kPixels - 1, p.row(), 0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PaintImage32Scaled);

// Static storage keeps the table alive for the raw pointers the converter holds.
constexpr auto kGrid = res::gridTable();

// 16 rows of three-byte pixels from memory into four-byte inks through the grid.
void BM_LoadImageRowsConverted(benchmark::State& state)
{
    constexpr int32_t kRows = 16;
    auto cv = std::make_unique<CstColorConverter>();
    cv->outputMode = 3;
    for (int t = 0; t < CST_CLASS_COUNT; ++t) {
        cv->classFlags[t] = 0;
        // Identity curves: entry 200 yields 200 in all four channels, so the curves leave values
        // unchanged.
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 4; ++k)
                cv->curves[t].outputCurves[k][i] = uint8_t(i);
        cv->grid[t] = kGrid.data();
    }
    std::vector<uint8_t> pixels(size_t(kPixels) * kRows * 3);
    std::mt19937 random(6);
    for (uint8_t& b : pixels)
        b = uint8_t(random());
    // Four bytes per converted pixel, 307,200 in all, against 230,400 bytes of source.
    std::vector<uint8_t> band(size_t(kPixels) * kRows * 4);
    std::vector<uint8_t> palette(1024);
    RndDLRasterSupport s{};
    s.converter = cv.get();
    s.palette = palette.data();
    s.paletteSize = 1024;
    s.pixelSize = 4;
    const int32_t positions[4] = {3, 2, 1, 0};
    // Copies all 16 bytes, so the destination needs room for four 32-bit entries.
    std::memcpy(s.positions, positions, sizeof positions);
    PmImageRaster image{};
    image.head = PmRaster{PM_RASTER_IMAGE, 0, 0, 12, 0, 0, uint16_t(kPixels), kRows};
    image.sourceWidth = kPixels;
    image.sourceHeight = kRows;
    image.pixels = pixels.data();
    image.fileOffset = -1;
    RndImageCache cache{};
    cache.image = &image;
    cache.rows = band.data();
    cache.pixelSize = 4;
    cache.objectType = 2;
    for (auto _ : state) {
        // Both row numbers are inclusive, so 0 to 15 loads the 16 rows that the item count
        // multiplies by.
        benchmark::DoNotOptimize(RND_DLRasterSupport_LoadRows(&s, &cache, 0, kRows - 1));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels * kRows);
}
BENCHMARK(BM_LoadImageRowsConverted);

}  // namespace
