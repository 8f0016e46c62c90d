// The image enhancement's hot paths: the row blend in both forms (bytes per second), the 2x
// bilinear doubling (output bytes per second), and a whole 1000 x 1000 RGB image with strong
// block steps through analysis, smoothing and edge-directed doubling.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "IMG_ImageEnhancer.h"
#include "IMG_RowScalers.h"
#include "MEM_Manager.h"
#include "support/RandomBytes.h"

namespace {

using Bytes = std::vector<uint8_t>;


template <void (*Blend)(uint8_t*, const uint8_t*, const uint8_t*, uint32_t, uint32_t)>
void BM_EnhanceBlendRows(benchmark::State& state)
{
    const uint32_t length = 4096;
    const Bytes a = RandomBytes(length + 16, 1), b = RandomBytes(length + 16, 2);
    Bytes out(length);
    uint32_t w = 64;
    for (auto _ : state) {
        Blend(out.data(), a.data(), b.data(), w, length);
        benchmark::DoNotOptimize(out.data());
        w = w == 64 ? 192 : 64;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}
BENCHMARK(BM_EnhanceBlendRows<IMG_BlendRowsScalar>)->Name("BM_EnhanceBlendRowsScalar");
BENCHMARK(BM_EnhanceBlendRows<IMG_BlendRowsSse2>)->Name("BM_EnhanceBlendRowsSse2");

// 2x bilinear doubling of a w x h image of 1 or 3 channels.
void BM_EnhanceDoubleBilinear(benchmark::State& state)
{
    const int w = 1000, h = 1000, channels = int(state.range(0));
    const Bytes source = RandomBytes(size_t(w) * h * channels, 3);
    Bytes out(size_t(4) * w * h * channels);
    Bytes a(IMG_ScalerRowBytes(2 * w, uint32_t(channels))), b(a.size());
    for (auto _ : state) {
        IMG_ScalerImage image{uint16_t(channels), uint16_t(w), uint16_t(h), uint16_t(w * channels), source.data(),
                              out.data(), {a.data(), b.data()}};
        IMG_ScaleImageLinear(&image, uint16_t(2 * w), uint16_t(2 * h));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_EnhanceDoubleBilinear)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// 1000 x 1000 RGB: gray-tinted 8 x 8 blocks 7 levels apart with a little noise and a few strong
// diagonal lines, which the analysis takes for type 0; set-up, analysis, smoothing and
// doubling into memory, every iteration from the same pixels.
void BM_EnhanceRgbTypeZero(benchmark::State& state)
{
    const int w = 1000, h = 1000;
    Bytes source(size_t(w) * h * 3);
    std::mt19937 random(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v = 90 + 7 * (((x / 8) + (y / 8)) & 1) + int(random() % 4);
            if ((x + 2 * y) % 97 < 3)
                v += 100;
            for (int c = 0; c < 3; ++c)
                source[(size_t(y) * w + x) * 3 + c] = static_cast<uint8_t>(v + 6 * c);
        }
    const uint32_t listBytes = 24u << 20;
    std::vector<std::max_align_t> list(listBytes / sizeof(std::max_align_t) + 1);
    std::vector<std::max_align_t> render((1u << 20) / sizeof(std::max_align_t) + 1);
    MEM_Manager* memory = MEM_CreateManager(list.data(), render.data(), listBytes, 1u << 20, 2, "unused/");
    if (memory == nullptr) {
        state.SkipWithError("no memory manager");
        return;
    }
    Bytes pixels = source;
    IMG_ImageEnhancer probe{};
    probe.kind = 0;
    probe.channels = 3;
    probe.width = w;
    probe.height = h;
    probe.rowStride = 3 * w;
    probe.pixels = pixels.data();
    if (IMG_ImageEnhance_Analyse(&probe, 0.5, 1.0, 1.5) != 0) {
        state.SkipWithError("the picture is not type 0");
        MEM_DestroyManager(memory);
        return;
    }
    Bytes out(size_t(12) * w * h);
    for (auto _ : state) {
        std::memcpy(pixels.data(), source.data(), source.size());
        IMG_ImageEnhancer e{};
        e.memory = memory;
        e.kind = 0;
        e.width = w;
        e.rowStride = 3 * w;
        e.height = h;
        e.pixels = pixels.data();
        e.orientation = 0;
        e.destinationWidth = 2 * w;
        e.destinationRowBytes = 6 * w;
        e.destinationHeight = 2 * h;
        e.destinationMemory = out.data();
        if (IMG_ImageEnhance_Setup(&e) != 0 || IMG_ImageEnhance_Run(&e) != 0) {
            state.SkipWithError("the enhancement failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    MEM_DestroyManager(memory);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_EnhanceRgbTypeZero)->Unit(benchmark::kMillisecond);

}  // namespace
