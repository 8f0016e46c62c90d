// MEM_Alloc / MEM_Free churn: a ring of live objects, the oldest freed as each new one comes.
// The ring length sets how long the bottom free list grows. Buffers given back past many holes.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "MEM_Manager.h"

namespace {

constexpr uint32_t kArenaBytes = 8 * 1024 * 1024;

struct Arenas {
    std::vector<std::max_align_t> list = std::vector<std::max_align_t>(kArenaBytes / sizeof(std::max_align_t));
    std::vector<std::max_align_t> render = std::vector<std::max_align_t>(kArenaBytes / sizeof(std::max_align_t));
    MEM_Manager* manager = MEM_CreateManager(list.data(), render.data(), kArenaBytes, kArenaBytes, 2, "/tmp/");
    ~Arenas() { MEM_DestroyManager(manager); }
};

// The arenas' manager, or null with the benchmark marked skipped.
MEM_Manager* managerOf(benchmark::State& state, const Arenas& arenas)
{
    if (arenas.manager == nullptr)
        state.SkipWithError("no manager");
    return arenas.manager;
}

void BM_AllocFreeChurn(benchmark::State& state)
{
    const size_t live = static_cast<size_t>(state.range(0));
    Arenas arenas;
    MEM_Manager* manager = managerOf(state, arenas);
    if (manager == nullptr)
        return;
    std::mt19937 rng(7);
    std::vector<uint32_t> sizes(4096);
    for (uint32_t& s : sizes)
        s = 8 + rng() % 600;  // object-sized requests
    std::vector<void*> ring(live, nullptr);
    size_t next = 0, turn = 0;
    for (auto _ : state) {
        MEM_Free(manager, ring[next]);
        ring[next] = MEM_Alloc(manager, sizes[turn++ % sizes.size()]);
        benchmark::DoNotOptimize(ring[next]);
        next = (next + 1) % live;
    }
    for (void* p : ring)
        MEM_Free(manager, p);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllocFreeChurn)->Arg(16)->Arg(256)->Arg(4096);

// Many small holes too small for what comes next (two units each, left by freed blocks between
// live ones), then path-storage sized blocks taken and given back in turn: each take must get
// past every hole to the best fit.
void BM_TakesPastSmallHoles(benchmark::State& state)
{
    const int64_t holes = state.range(0);
    Arenas arenas;
    MEM_Manager* manager = managerOf(state, arenas);
    if (manager == nullptr)
        return;
    std::vector<void*> small, kept;
    for (int64_t i = 0; i < holes; ++i) {
        small.push_back(MEM_Alloc(manager, 16));
        kept.push_back(MEM_Alloc(manager, 16));
    }
    for (void* p : small)
        MEM_Free(manager, p);
    std::vector<void*> taken(64);
    for (auto _ : state) {
        for (size_t i = 0; i < taken.size(); ++i)
            taken[i] = MEM_Alloc(manager, 24 + 8 * uint32_t(i % 8));
        benchmark::DoNotOptimize(taken.data());
        for (auto it = taken.rbegin(); it != taken.rend(); ++it)
            MEM_Free(manager, *it);
    }
    for (void* p : kept)
        MEM_Free(manager, p);
    state.SetItemsProcessed(state.iterations() * int64_t(taken.size()));
}
BENCHMARK(BM_TakesPastSmallHoles)->Arg(32)->Arg(128)->Arg(512)->Arg(4096)->Arg(32768);

// A drawing's buffers over a bottom of many holes: three blocks of different sizes taken (each
// lands in the hole that fits it best, anywhere in the bottom) and given back in the order they
// were taken (arg 0) or the other way round (arg 1), as an image's shape, data and row buffer
// are; a block given back below the rover must not make the free go round the whole list.
void BM_BuffersGivenBackPastHoles(benchmark::State& state)
{
    const bool reverse = state.range(0) != 0;
    const int64_t holes = state.range(1);
    Arenas arenas;
    MEM_Manager* manager = managerOf(state, arenas);
    if (manager == nullptr)
        return;
    std::mt19937 rng(11);
    std::vector<void*> gaps, kept;
    for (int64_t i = 0; i < holes; ++i) {
        gaps.push_back(MEM_Alloc(manager, 16 * (1 + rng() % 40)));
        kept.push_back(MEM_Alloc(manager, 16));
    }
    for (void* p : gaps)
        MEM_Free(manager, p);
    const uint32_t sizes[3] = {48, 300, 120};
    void* taken[3] = {};
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i)
            taken[i] = MEM_Alloc(manager, sizes[i]);
        benchmark::DoNotOptimize(taken);
        for (int i = 0; i < 3; ++i)
            MEM_Free(manager, taken[reverse ? 2 - i : i]);
    }
    for (void* p : kept)
        MEM_Free(manager, p);
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_BuffersGivenBackPastHoles)->Args({0, 4096})->Args({1, 4096})->Args({0, 32768})->Args({1, 32768});

void BM_TopAllocFreeChurn(benchmark::State& state)
{
    Arenas arenas;
    MEM_Manager* manager = managerOf(state, arenas);
    if (manager == nullptr)
        return;
    std::vector<void*> blocks(64, nullptr);
    for (auto _ : state) {
        for (void*& b : blocks)
            b = MEM_AllocTop(manager, 4080);  // display-list sized blocks
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            MEM_FreeTop(manager, *it);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(blocks.size()));
}
BENCHMARK(BM_TopAllocFreeChurn);

}  // namespace
