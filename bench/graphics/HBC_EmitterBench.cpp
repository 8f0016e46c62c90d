// The recorded commands on one core: an attribute that changes at every call through the
// graphics-state filter and its emitter into the page store, and image payloads through
// hbc_SendImageData (one chn_Write per piece) into the page store.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Folder.h"
#include "Path.h"
#include "chn_Channel.h"
#include "gsf_Filter.h"
#include "pdev_State.h"
#include "support/ScratchDir.h"

namespace {

// A channel storing a page into a temp file of a scratch folder, and a filter on it.
struct BenchStore {
    BenchStore()
    {
        PLT_SetFolder(PltFolder::Temp, PLT_HostPathToWindows(dir.prefix()));
        channel = chn_Create(nullptr);
        channel->printer = reinterpret_cast<HANDLE>(1);
        channel->mode = kChnPrinter;
        pdev = std::make_unique<PdevState>();
        pdev->channel = channel;
        filter = gsf_Create(pdev.get(), 1);
    }
    ~BenchStore()
    {
        gsf_Destroy(filter);
        chn_CloseStore(channel);
        channel->mode = kChnPrinter;
        channel->buffered = 0;
        channel->printer = nullptr;
        chn_Destroy(channel);
        PLT_ResetFolders();
    }
    bool newPage()
    {
        if (channel->mode == kChnStore)
            chn_EndStoredPage(channel);
        chn_CloseStore(channel);
        return chn_OpenStore(channel, 1, 64, 8) == 0 && chn_BeginStoredPage(channel, 1) == 0;
    }
    ScratchDir dir;
    OutputChannel* channel = nullptr;
    std::unique_ptr<PdevState> pdev;
    GraphicsStateFilter* filter = nullptr;
};

// A new stored page outside the timing; false (the run skipped) when the store cannot be made.
bool freshPage(benchmark::State& state, BenchStore& bench)
{
    state.PauseTiming();
    const bool made = bench.newPage();
    if (!made)
        state.SkipWithError("store");
    state.ResumeTiming();
    return made;
}

// kCalls settings per stored page, each one different from the one before.
template <typename Set>
void settingsIntoStore(benchmark::State& state, Set set)
{
    BenchStore bench;
    constexpr int kCalls = 100000;
    int64_t calls = 0;
    for (auto _ : state) {
        if (!freshPage(state, bench))
            break;
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(set(bench.filter, i));
        calls += kCalls;
    }
    state.SetItemsProcessed(calls);
}

void BM_FilterChangedAttributeIntoStore(benchmark::State& state)
{
    settingsIntoStore(state, [](GraphicsStateFilter* f, int i) { return gsf_SetLineCap(f, 1 + (i & 1)); });
}
BENCHMARK(BM_FilterChangedAttributeIntoStore)->Unit(benchmark::kMillisecond);

void BM_FilterChangedColourIntoStore(benchmark::State& state)
{
    settingsIntoStore(state, [](GraphicsStateFilter* f, int i) {
        const BYTE rgb[3] = {static_cast<BYTE>(i), static_cast<BYTE>(i >> 8), 7};
        return gsf_SetSolidColor(f, 2, 4, rgb);
    });
}
BENCHMARK(BM_FilterChangedColourIntoStore)->Unit(benchmark::kMillisecond);

void BM_ImageDataIntoStore(benchmark::State& state)
{
    BenchStore bench;
    const DWORD piece = static_cast<DWORD>(state.range(0));
    std::vector<BYTE> data(piece);
    for (DWORD i = 0; i < piece; ++i)
        data[i] = static_cast<BYTE>(i * 131 + 7);
    constexpr DWORD kPerPage = 64u << 20;
    int64_t bytes = 0;
    for (auto _ : state) {
        if (!freshPage(state, bench))
            break;
        for (DWORD sent = 0; sent < kPerPage; sent += piece)
            if (hbc_SendImageData(bench.channel, data.data(), piece) != 0) {
                state.SkipWithError("write");
                break;
            }
        bytes += kPerPage;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ImageDataIntoStore)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

}
