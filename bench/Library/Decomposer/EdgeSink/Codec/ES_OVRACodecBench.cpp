// Rows per second of the first-generation OVRA encoder and decoder on 4960-pixel grey pages:
// text-like colour runs only, runs mixed with an image area, image noise throughout, and
// thousands of thin lines crossing every line; and the same in the layout of a fallback's spooled
// pages (four-byte colour pixels, the run's whole flags byte as tag), which a busy page codes and
// reads back at every fallback.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

#include "EdgeSink/Codec/ES_OVRADecoder.h"
#include "EdgeSink/Codec/ES_OVRAEncoder.h"
#include "Imager/HBS_HostContext.h"
#include "OvraBenchPages.h"

namespace {

using ovrabench::Host;
using ovrabench::Kind;
using ovrabench::kWidth;
using ovrabench::Line;

constexpr int32_t kHeight = 256;

// How a page is coded: the grey pages of a printer stream or a fallback's spooled pages.
struct PageLayout {
    int32_t typeWord; // depth code in the low byte
    EsPixelFormat format;
};
constexpr PageLayout kGrey = {8, {1, 1, 0, 0}};             // depth 8: a level tag on every literal
constexpr PageLayout kSpooled = {255, {2, 4, 2, 1}};        // the whole flags byte as tag

std::vector<Line> makePage(Kind kind, const PageLayout& layout)
{
    return ovrabench::makePage(kind, kHeight, layout.format.components);
}

EsEncoder* makeEncoder(Host& host, EsStream* out, const PageLayout& layout)
{
    EsEncoder* e = ES_CreateOVRAEncoder(0, 8, layout.typeWord, &layout.format, 8, layout.typeWord, &layout.format,
                                        ES_AddLinePoolRef(host.pool), out, nullptr, host.context);
    e->SelectPlane(e, 1, nullptr);
    return e;
}

void encodeRows(benchmark::State& state, Kind kind, const PageLayout& layout)
{
    Host host(kHeight, layout.format.components);
    std::vector<Line> page = makePage(kind, layout);
    FILE* file = std::tmpfile();
    EsStream* out = ES_CreateStream(ES_STREAM_FILE, 1 << 16, 0, nullptr, host.context);
    EsEncoder* e = makeEncoder(host, out, layout);
    int32_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = ovrabench::encodeFirstGeneration(e, out, fileno(file), page, layout.format));
    if (bytes <= 0)
        state.SkipWithError("encoding failed");
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * kHeight, benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = bytes;
    e->Destroy(e);
    out->Destroy(out);
    std::fclose(file);
}

void decodeRows(benchmark::State& state, Kind kind, const PageLayout& layout)
{
    Host host(kHeight, layout.format.components);
    std::vector<Line> page = makePage(kind, layout);
    FILE* file = std::tmpfile();
    int fd = fileno(file);
    EsStream* out = ES_CreateStream(ES_STREAM_FILE, 1 << 16, 0, nullptr, host.context);
    EsEncoder* e = makeEncoder(host, out, layout);
    int32_t bytes = ovrabench::encodeFirstGeneration(e, out, fd, page, layout.format);
    e->Destroy(e);
    out->Destroy(out);

    EsStream* in = ES_CreateStream(ES_STREAM_READER, 1 << 16, 0, nullptr, host.context);
    EsEncoder* d = ES_CreateOVRADecoder(8, layout.typeWord, &layout.format, 8, layout.typeWord, &layout.format,
                                        ES_AddLinePoolRef(host.pool), in, nullptr, host.context);
    d->SelectPlane(d, 1, nullptr);
    int32_t result = 0;
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        in->Open(in, nullptr, 0, ES_STREAM_READ, fd);
        result |= d->StartPage(d, kWidth, kHeight, &layout.format);
        for (int32_t y = 0; y < kHeight; ++y) {
            EsLineNode* node = d->GetLineNode(d);
            if (node == nullptr) {
                result = -1;
                break;
            }
            benchmark::DoNotOptimize(node->runCount);
            d->EncodeLine(d, node);
        }
        result |= d->EndPage(d);
    }
    if (bytes <= 0 || result != 0)
        state.SkipWithError("decoding failed");
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * kHeight, benchmark::Counter::kIsRate);
    d->Destroy(d);
    in->Destroy(in);
    std::fclose(file);
}

}

BENCHMARK_CAPTURE(encodeRows, runs, Kind::Runs, kGrey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeRows, mixed, Kind::Mixed, kGrey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeRows, noise, Kind::Noise, kGrey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeRows, thinLines, Kind::ThinLines, kGrey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeRows, spooledRuns, Kind::Runs, kSpooled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeRows, spooledMixed, Kind::Mixed, kSpooled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeRows, spooledNoise, Kind::Noise, kSpooled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeRows, spooledThinLines, Kind::ThinLines, kSpooled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, runs, Kind::Runs, kGrey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, mixed, Kind::Mixed, kGrey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, noise, Kind::Noise, kGrey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, thinLines, Kind::ThinLines, kGrey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, spooledRuns, Kind::Runs, kSpooled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, spooledMixed, Kind::Mixed, kSpooled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, spooledNoise, Kind::Noise, kSpooled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, spooledThinLines, Kind::ThinLines, kSpooled)->Unit(benchmark::kMillisecond);
