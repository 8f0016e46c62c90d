// The encoder and decoder cores on A4 600-dpi pages (4960 x 7016), one page per iteration:
// a mixed CMYK page (photo, text and flat areas side by side, white margins), a CMYK page of text
// and line art, and the mixed page in grey. rows/s counts source lines.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "OvraBenchPages.h"
#include "OvraBenchStreams.h"
#include "OVRA_Core.h"

using namespace ovra;
using namespace ovrabench;

namespace {

// Runs whole pages through CoreEnc and CoreDec, a line per call. encodeBench throws the code away
// and adds up its size, while decodeBench first encodes a page into a Memory, untimed, and then
// decodes that same code in each iteration. The read positions of the PageSource and the Memory
// live outside the cores, so they are set back before each reset. Failures collect in a Result
// that is looked at after the loop.
Info pageInfo(int32_t bytes)
{
    Info info;
    info.set_image(kWidth, kHeight, bytes * 8);
    return info;
}

void encodeBench(benchmark::State& state, PageKind kind, int32_t bytes)
{
    // Static, so the bands are made once and shared by the encoder benchmarks. A four-byte band
    // takes 512 x 4960 x 4 bytes, about 10 MB.
    static const auto mixed4 = makeBand(PageKind::Mixed, 4);
    static const auto text4 = makeBand(PageKind::Text, 4);
    static const auto mixed1 = makeBand(PageKind::Mixed, 1);
    // Text selects the four-byte band whatever bytes says, so it may only be combined with bytes
    // equal to 4.
    const auto& band = kind == PageKind::Text ? text4 : bytes == 4 ? mixed4 : mixed1;
    PageSource source{&band};
    Result result;
    Info info = pageInfo(bytes);
    info.set_result(&result);
    info.set_callbacks(&PageSource::in, static_cast<void*>(nullptr), nullptr, &source);
    CoreEnc enc(info);
    void* users[STREAMS] = {};
    enc.set_code_callbacks(&Discard::out, users);
    int64_t total = 0;
    for (auto _ : state) {
        // A page is 13 bands and 360 rows, so without this the next page would begin at band row
        // 360.
        source.y = 0;
        enc.reset();
        for (int32_t y = 0; y < kHeight; ++y)
            enc.encode_line(-1, nullptr);
        total += enc.terminate(MARKER_EOI, false);
    }
    if (result.failed())
        state.SkipWithError("encoding failed");
    // kIsRate divides the count by the measured time: 20 pages in 2 seconds give 70,160 rows/s.
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * kHeight, benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = double(total) / double(state.iterations());
}

void decodeBench(benchmark::State& state, int32_t bytes)
{
    const auto band = makeBand(PageKind::Mixed, bytes);
    PageSource source{&band};
    Memory code;
    Result result;
    {
        Info info = pageInfo(bytes);
        info.set_result(&result);
        info.set_callbacks(&PageSource::in, static_cast<void*>(nullptr), nullptr, &source);
        CoreEnc enc(info);
        // All streams append to one Memory in the order of their calls, and the decoder's streams
        // share its single read position likewise. Memory dereferences its user pointer, so no
        // used entry may be null.
        void* users[STREAMS] = {&code, &code, &code, &code, &code};
        enc.set_code_callbacks(&Memory::out, users);
        enc.reset();
        for (int32_t y = 0; y < kHeight; ++y)
            enc.encode_line(-1, nullptr);
        enc.terminate(MARKER_EOI, false);
    }
    Info info = pageInfo(bytes);
    // The same Result serves both cores, so a failure of the preparing encoder is also reported
    // after the loop.
    info.set_result(&result);
    info.set_callbacks(nullptr, static_cast<void*>(nullptr), &Discard::out, static_cast<void*>(nullptr));
    CoreDec dec(info);
    void* users[STREAMS] = {&code, &code, &code, &code, &code};
    dec.set_code_callbacks(&Memory::in, users);
    for (auto _ : state) {
        code.pos = 0;
        dec.reset();
        for (int32_t y = 0; y < kHeight; ++y)
            dec.decode_line();
        benchmark::DoNotOptimize(dec.terminate());
    }
    if (result.failed())
        state.SkipWithError("decoding failed");
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * kHeight, benchmark::Counter::kIsRate);
}

void BM_OvraCoreEncMixedCmyk(benchmark::State& state)
{
    encodeBench(state, PageKind::Mixed, 4);
}
void BM_OvraCoreEncTextCmyk(benchmark::State& state)
{
    encodeBench(state, PageKind::Text, 4);
}
void BM_OvraCoreDecMixedCmyk(benchmark::State& state)
{
    decodeBench(state, 4);
}
void BM_OvraCoreEncMixedGrey(benchmark::State& state)
{
    encodeBench(state, PageKind::Mixed, 1);
}
void BM_OvraCoreDecMixedGrey(benchmark::State& state)
{
    decodeBench(state, 1);
}

}

BENCHMARK(BM_OvraCoreEncMixedCmyk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OvraCoreEncTextCmyk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OvraCoreDecMixedCmyk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OvraCoreEncMixedGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OvraCoreDecMixedGrey)->Unit(benchmark::kMillisecond);
