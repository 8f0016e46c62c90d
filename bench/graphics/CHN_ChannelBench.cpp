// The output channel on one core: the command emitters' small writes into the page store
// (mode 2), and a stored page read back as the replay reads it, 1024-byte blocks with the
// unused rest fetched again.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Folder.h"
#include "Path.h"
#include "chn_Channel.h"
#include "support/ScratchDir.h"

namespace {

// A channel with its temp files in a scratch folder of its own.
struct BenchChannel {
    BenchChannel()
    {
        PLT_SetFolder(PltFolder::Temp, PLT_HostPathToWindows(dir.prefix()));
        channel = chn_Create(nullptr);
        channel->printer = reinterpret_cast<HANDLE>(1);
        channel->mode = kChnPrinter;
    }
    ~BenchChannel()
    {
        chn_CloseStore(channel);
        channel->printer = nullptr;
        chn_Destroy(channel);
        PLT_ResetFolders();
    }
    ScratchDir dir;
    OutputChannel* channel = nullptr;
};

// Opcodes with a few operands: 4 to 16 bytes each.
std::vector<std::string> commandPieces()
{
    std::mt19937 random(71);
    std::vector<std::string> pieces(4096);
    for (std::string& piece : pieces)
        piece.assign(4 + random() % 13, char(random()));
    return pieces;
}

void BM_ChnWriteStoreSmallPieces(benchmark::State& state)
{
    BenchChannel bench;
    const std::vector<std::string> pieces = commandPieces();
    size_t next = 0;
    int64_t bytes = 0;
    int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        chn_CloseStore(bench.channel);
        if (chn_OpenStore(bench.channel, 1, 64, 8) != 0 || chn_BeginStoredPage(bench.channel, 1) != 0) {
            state.SkipWithError("store");
            break;
        }
        state.ResumeTiming();
        for (int i = 0; i < 100000; ++i) {
            const std::string& piece = pieces[next++ & 4095];
            bytes += chn_Write(bench.channel, DWORD(piece.size()), piece.data());
        }
        chn_EndStoredPage(bench.channel);
        ++pages;
    }
    state.SetItemsProcessed(pages * 100000);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ChnWriteStoreSmallPieces)->Unit(benchmark::kMillisecond);

void BM_ChnReadStoredPageWithMoveBack(benchmark::State& state)
{
    BenchChannel bench;
    constexpr DWORD kPage = 100u << 20;
    std::string block(1u << 20, '\0');
    std::mt19937 random(72);
    for (char& c : block)
        c = char(random());
    if (chn_OpenStore(bench.channel, 1, 64, 8) != 0 || chn_BeginStoredPage(bench.channel, 1) != 0) {
        state.SkipWithError("store");
        return;
    }
    for (DWORD at = 0; at < kPage; at += DWORD(block.size()))
        chn_Write(bench.channel, DWORD(block.size()), block.data());
    chn_EndStoredPage(bench.channel);
    // What a replay leaves unused at the end of each block: a command straddling it.
    std::vector<DWORD> unused(1024);
    for (DWORD& n : unused)
        n = random() % 24;
    int64_t bytes = 0;
    for (auto _ : state) {
        chn_OpenStoredPage(bench.channel, 1);
        BYTE buffer[1024];
        size_t i = 0;
        for (;;) {
            const LONG got = chn_ReadStoredPage(bench.channel, sizeof buffer, buffer);
            if (got <= 0)
                break;
            const DWORD back = got == LONG(sizeof buffer) ? unused[i++ & 1023] : 0;
            bench.channel->cursor.readPosition -= back;
            bytes += got - LONG(back);
        }
        benchmark::DoNotOptimize(buffer);
        chn_NextStoredChunk(bench.channel, nullptr);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ChnReadStoredPageWithMoveBack)->Unit(benchmark::kMillisecond);

}
