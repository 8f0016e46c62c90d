// Rows per second of the first-generation OVRA encoder and decoder on 4960-pixel grey pages:
// text-like colour runs only, runs mixed with an image area, image noise throughout, and
// thousands of thin lines crossing every line.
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

std::vector<Line> makePage(Kind kind)
{
    return ovrabench::makePage(kind, kHeight);
}

const EsPixelFormat kGrey = {1, 1, 0, 0};
constexpr int32_t kType = 8; // depth 8: a level tag on every literal

int32_t encode(Host&, EsEncoder* e, EsStream* out, int fd, const std::vector<Line>& page)
{
    return ovrabench::encodeFirstGeneration(e, out, fd, page, kGrey);
}

void encodeRows(benchmark::State& state, Kind kind)
{
    Host host(kHeight);
    std::vector<Line> page = makePage(kind);
    FILE* file = std::tmpfile();
    EsStream* out = ES_CreateStream(ES_STREAM_FILE, 1 << 16, 0, nullptr, host.context);
    EsEncoder* e = ES_CreateOVRAEncoder(0, 8, kType, &kGrey, 8, kType, &kGrey, ES_AddLinePoolRef(host.pool), out,
                                        nullptr, host.context);
    e->SelectPlane(e, 1, nullptr);
    int32_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = encode(host, e, out, fileno(file), page));
    if (bytes <= 0)
        state.SkipWithError("encoding failed");
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * kHeight, benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = bytes;
    e->Destroy(e);
    out->Destroy(out);
    std::fclose(file);
}

void decodeRows(benchmark::State& state, Kind kind)
{
    Host host(kHeight);
    std::vector<Line> page = makePage(kind);
    FILE* file = std::tmpfile();
    int fd = fileno(file);
    EsStream* out = ES_CreateStream(ES_STREAM_FILE, 1 << 16, 0, nullptr, host.context);
    EsEncoder* e = ES_CreateOVRAEncoder(0, 8, kType, &kGrey, 8, kType, &kGrey, ES_AddLinePoolRef(host.pool), out,
                                        nullptr, host.context);
    e->SelectPlane(e, 1, nullptr);
    int32_t bytes = encode(host, e, out, fd, page);
    e->Destroy(e);
    out->Destroy(out);

    EsStream* in = ES_CreateStream(ES_STREAM_READER, 1 << 16, 0, nullptr, host.context);
    EsEncoder* d = ES_CreateOVRADecoder(8, kType, &kGrey, 8, kType, &kGrey, ES_AddLinePoolRef(host.pool), in, nullptr,
                                        host.context);
    d->SelectPlane(d, 1, nullptr);
    int32_t result = 0;
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        in->Open(in, nullptr, 0, ES_STREAM_READ, fd);
        result |= d->StartPage(d, kWidth, kHeight, &kGrey);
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

BENCHMARK_CAPTURE(encodeRows, runs, Kind::Runs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeRows, mixed, Kind::Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeRows, noise, Kind::Noise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeRows, thinLines, Kind::ThinLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, runs, Kind::Runs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, mixed, Kind::Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, noise, Kind::Noise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, thinLines, Kind::ThinLines)->Unit(benchmark::kMillisecond);
