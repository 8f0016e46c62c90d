// The replay of stored pages on one core, into a decomposer whose every entry point returns at
// once (so only the reading and the dispatch are timed): small commands per command, an image's
// payload per byte, and a text-like A4 page of 18,000 rectangles recorded and replayed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "hbc_Emitters.h"
#include "rec_Replay.h"
#include "NothingChannel.h"

namespace {

// A channel in a scratch folder of its own, on a session whose decomposer does nothing.
struct ReplayBench : NothingChannel {
    // A new store holding the bytes as page 1.
    bool store(const std::string& bytes)
    {
        chn_CloseStore(channel);
        return chn_OpenStore(channel, 1, 64, 8) == 0 && chn_BeginStoredPage(channel, 1) == 0 &&
               chn_Write(channel, DWORD(bytes.size()), bytes.data()) == LONG(bytes.size()) &&
               chn_EndStoredPage(channel) == 0;
    }
    // The page stored once and replayed once an iteration.
    void storeAndReplay(benchmark::State& state, const std::string& page)
    {
        if (!store(page)) {
            state.SkipWithError("store");
            return;
        }
        for (auto _ : state)
            if (replay(1) != 0) {
                state.SkipWithError("replay");
                break;
            }
    }
    int replay(WORD page)
    {
        if (chn_OpenStoredPage(channel, page) != 0)
            return -1;
        const int rc = rec_Replay(channel, kReplayBlockSize, buffer);
        chk_ClosePage(channel);
        return rc;
    }
    BYTE buffer[kReplayBlockSize];
};

void put16(std::string& out, unsigned v)
{
    out += char(v >> 8);
    out += char(v);
}

void put32(std::string& out, uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// A rectangle command CG with its four corners.
void rectangle(std::string& out, unsigned x, unsigned y, unsigned w, unsigned h)
{
    out += "CG";
    put16(out, x);
    put16(out, y);
    put16(out, x + w);
    put16(out, y + h);
}

void BM_ReplaySmallCommands(benchmark::State& state)
{
    ReplayBench bench;
    // A mix of 3- to 14-byte commands: grey colour, rectangle, width, move, two-point line, cap.
    std::string page;
    constexpr int kRounds = 2000;
    for (int i = 0; i < kRounds; ++i) {
        page += "AM";
        page += char(2);
        page += char(3);
        page += char(i);
        rectangle(page, i % 4000, i % 6000, 20, 30);
        page += "AD";
        put16(page, 1 + i % 5);
        page += "BB";
        put16(page, i);
        put16(page, i + 1);
        page += "BP";
        put16(page, 2);
        for (unsigned v : {1u, 2u, 3u, 4u})
            put16(page, v + i);
        page += "AE";
        page += char(i & 3);
    }
    constexpr int kCommands = kRounds * 6;
    bench.storeAndReplay(state, page);
    state.counters["per_command"] =
        benchmark::Counter(double(state.iterations()) * kCommands, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReplaySmallCommands)->Unit(benchmark::kMicrosecond);

void BM_ReplayImagePayload(benchmark::State& state)
{
    ReplayBench bench;
    constexpr uint32_t kBytes = 32u << 20; // 4096 x 8192 grey
    std::string page = "Cq";
    for (float v : {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put32(page, bits);
    }
    put16(page, 4096);
    put16(page, 8192);
    page += std::string{char(1), char(2), char(3), char(1), char(8), char(1)}; // no mask, grey, order 1, 8 bits
    put32(page, kBytes);
    page += std::string(kBytes, '\x5A');
    bench.storeAndReplay(state, page);
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_ReplayImagePayload)->Unit(benchmark::kMillisecond);

// Text as a page of rectangles: 100 lines of 180 glyph boxes on an A4 page at 600 dpi, a new
// grey every line, recorded by the emitters into the page store, then replayed.
void BM_RecordAndReplayA4TextPage(benchmark::State& state)
{
    ReplayBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        chn_CloseStore(bench.channel);
        if (chn_OpenStore(bench.channel, 1, 64, 8) != 0) {
            state.SkipWithError("store");
            break;
        }
        state.ResumeTiming();
        int failed = chn_BeginStoredPage(bench.channel, 1);
        for (LONG line = 0; line < 100; ++line) {
            failed |= hbc_SetSolidColor(bench.channel, 2, 3, DWORD(line));
            for (LONG glyph = 0; glyph < 180; ++glyph) {
                const LONG x = 120 + glyph * 25, y = 150 + line * 66;
                failed |= hbc_DrawRectangle(bench.channel, x, y, x + 20, y + 40);
            }
        }
        if (failed != 0 || chn_EndStoredPage(bench.channel) != 0 || bench.replay(1) != 0) {
            state.SkipWithError("record or replay");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 18000);
}
BENCHMARK(BM_RecordAndReplayA4TextPage)->Unit(benchmark::kMillisecond);

}
