// Rows per second of the first-generation OVRA encoder and decoder on 4960-pixel grey pages:
// text-like colour runs only, runs mixed with an image area, and image noise throughout.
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

namespace {

constexpr int32_t kWidth = 4960;
constexpr int32_t kHeight = 256;

enum class Kind { Runs, Mixed, Noise };

// One line as the renderer would hand it over: its runs and its pixels.
struct Line {
    std::vector<EsRun> runs;
    std::vector<uint8_t> pixels;
    int32_t imageKind;
};

void addRun(Line& line, int32_t x0, int32_t x1, uint32_t attr, uint8_t value)
{
    EsRun run{};
    run.attr = attr;
    run.x0 = int16_t(x0);
    run.x1 = int16_t(x1);
    run.colour[0] = value;
    line.runs.push_back(run);
}

std::vector<Line> makePage(Kind kind)
{
    std::mt19937 rng(17);
    std::vector<Line> page;
    for (int32_t y = 0; y < kHeight; ++y) {
        if (y > 0 && rng() % 3 == 0) {
            page.push_back(page.back()); // a line that repeats the one above
            continue;
        }
        Line line;
        line.pixels.assign(kWidth, 0);
        int32_t imageFrom = kind == Kind::Runs ? kWidth : kind == Kind::Mixed ? 1600 : 0;
        int32_t imageTo = kind == Kind::Mixed ? 3300 : kWidth;
        // Text: white background with short dark strokes.
        for (int32_t x = 0; x < imageFrom;) {
            int32_t length = 1 + int32_t(rng() % 40);
            int32_t end = std::min(x + length, imageFrom) - 1;
            bool stroke = rng() % 3 == 0;
            addRun(line, x, end, stroke ? 0 : 3, stroke ? uint8_t(rng() % 3 * 40) : 255);
            x = end + 1;
        }
        if (imageFrom < imageTo) {
            addRun(line, imageFrom, imageTo - 1, ES_RUN_IMAGE | 2, 0);
            for (int32_t x = imageFrom; x < imageTo; ++x)
                line.pixels[size_t(x)] = kind == Kind::Noise ? uint8_t(rng()) : uint8_t(x / 4 + y + rng() % 3);
        }
        for (int32_t x = imageTo; x < kWidth;) {
            int32_t length = 1 + int32_t(rng() % 40);
            int32_t end = std::min(x + length, kWidth) - 1;
            addRun(line, x, end, rng() % 3 == 0 ? 0 : 3, rng() % 3 == 0 ? 0 : 255);
            x = end + 1;
        }
        line.imageKind = imageFrom == imageTo ? ES_IMAGE_NONE : line.runs.size() == 1 ? ES_IMAGE_FULL : ES_IMAGE_MIXED;
        page.push_back(std::move(line));
    }
    return page;
}

void fill(EsLineNode* node, const Line& line)
{
    std::memcpy(node->runs, line.runs.data(), line.runs.size() * sizeof(EsRun));
    std::memcpy(node->pixels, line.pixels.data(), line.pixels.size());
    for (size_t r = 0; r < line.runs.size(); ++r)
        if (node->runs[r].attr & ES_RUN_IMAGE)
            node->runs[r].image = node->pixels + node->runs[r].x0;
    node->runCount = int32_t(line.runs.size());
    node->imageKind = line.imageKind;
}

class Host {
public:
    Host() : arena_(std::make_unique_for_overwrite<std::max_align_t[]>(kBytes / sizeof(std::max_align_t)))
    {
        void* address = arena_.get();
        uint32_t size = kBytes;
        context = HBS_CreateContext(&address, &size, 1, "/tmp");
        static constexpr EsComponentSpec spec = {1, 0, 4, 0, 32, 3, 1, 1};
        pool = ES_CreateLinePool(context, kWidth, kHeight, 1, &spec);
    }
    ~Host()
    {
        ES_ReleaseLinePool(pool);
        HBS_DestroyContext(context);
    }
    HB_HostContext* context = nullptr;
    EsLinePool* pool = nullptr;

private:
    static constexpr uint32_t kBytes = 16u << 20;
    std::unique_ptr<std::max_align_t[]> arena_;
};

const EsPixelFormat kGrey = {1, 1, 0, 0};
constexpr int32_t kType = 8; // depth 8: a level tag on every literal

// Codes the page into fd from its start; the page's byte count.
int32_t encode(Host& host, EsEncoder* e, EsStream* out, int fd, const std::vector<Line>& page)
{
    ::lseek(fd, 0, SEEK_SET);
    out->Open(out, nullptr, 0, ES_STREAM_WRITE, fd);
    e->StartPage(e, kWidth, kHeight, &kGrey);
    for (const Line& line : page) {
        EsLineNode* node = e->GetLineNode(e);
        fill(node, line);
        e->EncodeLine(e, node);
    }
    (void)host;
    return e->EndPage(e);
}

void encodeRows(benchmark::State& state, Kind kind)
{
    Host host;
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
    Host host;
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
BENCHMARK_CAPTURE(decodeRows, runs, Kind::Runs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, mixed, Kind::Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRows, noise, Kind::Noise)->Unit(benchmark::kMillisecond);
