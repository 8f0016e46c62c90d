// DrvEscape on one core: pass-through image data in chunks of 65280 bytes through escape 0x1072 to
// gsf_SendImageData (a 1 MB RGB image per transfer, collected by the bridge of a channel whose
// decomposer returns at once; the bridge's buffer is reused from image to image, so fresh pages'
// faults are not what is timed), and a private escape whose size is checked (0x5010, the page
// margins of every StartPage).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchDecomposer.h"
#include "NothingChannel.h"
#include "gsf_Filter.h"
#include "pdev_Escape.h"
#include "pdev_JobSettings.h"

namespace {

constexpr DWORD kChunk = kEscapeImageMaxData;
// 16 chunks to an image of 340 x 1024 RGB pixels.
constexpr DWORD kWidth = 340;
constexpr DWORD kHeight = 1024;
constexpr DWORD kImageBytes = kWidth * kHeight * 3;
static_assert(kImageBytes == 16 * kChunk);
constexpr DWORD kCommandAt = 4 + kEscapeChunkHeader;

// A PDEV of the bench model with a page open on the nothing channel, the sub-functions offered.
struct EscapeBench {
    EscapeBench()
    {
        HANDLE printer = benchBridgePrinter(u"Escape Bench", "benchescape");
        pdev = printer != nullptr ? benchBridgePdev(printer, u"Escape Bench") : nullptr;
        if (pdev == nullptr || pdev_EnableSurface(pdev) == nullptr)
            return;
        surface = DDI_MakeSurface(pdev, 4000, 6000);
        pdev->channel = nothing.channel;
        pdev->drawing.filter = gsf_Create(pdev, 1);
        pdev->jobState.jobFlags = kJobStarted | kJobDataStarted | kJobSideOpen | kJobPageOpen;
        pdev->subEscapes.enabled = 1;
        pdev->subEscapes.decomposerVersion = kDecomposerVersionLow;
    }
    ~EscapeBench()
    {
        if (pdev == nullptr)
            return;
        gsf_Destroy(pdev->drawing.filter);
        pdev->drawing.filter = nullptr;
        pdev->channel = nullptr;
        pdev->jobState.jobFlags = 0;
        pdev_DisableSurface(pdev);
        pdev_DisablePdev(pdev);
    }
    NothingChannel nothing;
    PdevState* pdev = nullptr;
    SURFOBJ surface{};
};

void put(std::vector<BYTE>& b, size_t at, DWORD v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

void BM_PassThroughImageChunks(benchmark::State& state)
{
    EscapeBench bench;
    if (bench.pdev == nullptr || bench.pdev->drawing.filter == nullptr) {
        state.SkipWithError("no PDEV");
        return;
    }
    std::vector<BYTE> in(kCommandAt + sizeof(EscapeCommandBlock) + kChunk, 0x5A);
    EscapeCommandBlock block{};
    block.header = {sizeof(EscapeImageHeader), 0, 0, kWidth, kHeight, kWidth, kHeight, kRopSourceCopy, 0, 0, 0};
    block.bitmap.width = kWidth;
    block.bitmap.height = kHeight;
    block.bitmap.format = 5;
    block.bitmap.bitsPerPixel = 24;
    DWORD sent = 0;
    WORD id = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        // The chunk header and the data-only flag change in place; the data is never copied here.
        const DWORD length = std::min(kChunk, kImageBytes - sent);
        block.dataOnly = sent != 0 ? 1 : 0;
        std::memcpy(in.data() + kCommandAt, &block, sizeof block);
        const DWORD total = kCommandAt + DWORD(sizeof block) + length;
        put(in, 0, total);
        put(in, 4, kEscapeChunkHeader);
        put(in, 8, kCommandAt);
        put(in, 12, kImageBytes);
        put(in, 16, sent);
        put(in, 20, length);
        std::memcpy(in.data() + 24, &id, sizeof id);
        const LONG rc = static_cast<LONG>(pdev_Escape(&bench.surface, kEscSubData, total, in.data(), 0, nullptr));
        if (rc <= 0) {
            state.SkipWithError("a chunk was refused");
            break;
        }
        sent += length;
        bytes += length;
        id = sent < kImageBytes ? WORD(rc) : 0;
        if (sent == kImageBytes)
            sent = 0;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PassThroughImageChunks)->Unit(benchmark::kMicrosecond);

void BM_PageMarginsEscape(benchmark::State& state)
{
    EscapeBench bench;
    if (bench.pdev == nullptr) {
        state.SkipWithError("no PDEV");
        return;
    }
    BYTE in[10] = {9, 0, 46, 0, 46, 0, 46, 0, 46, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(pdev_Escape(&bench.surface, 0x5010, sizeof in, in, 0, nullptr));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageMarginsEscape);

}
