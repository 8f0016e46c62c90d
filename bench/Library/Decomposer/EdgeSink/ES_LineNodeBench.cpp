// Row conversions on a 4800-pixel row: expanding runs, the in-place 3-to-4-byte widening and
// the one-bit plane merge, and the Null encoder writing whole rows.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "EdgeSink/ES_Planes.h"
#include "EdgeSink/ES_Reorder.h"
#include "Imager/HBS_HostContext.h"

namespace {

// Times single-row operations in memory and reports throughput per pixel or per byte. The
// conversion and reorder benchmarks share Row, whose cut method lays out the runs, while the plane
// merge works on plain byte vectors. The last benchmark builds a whole chain instead: a context on
// a local arena, a line pool and a stream on that context, and an encoder joining the two, with
// takeAll as the stream's write function.
constexpr int32_t kWidth = 4800;

// The node borrows the vectors' storage, so neither may be resized, and a copied Row would still
// point into the original. There is room for one run per pixel and four bytes per pixel.
struct Row {
    std::vector<EsRun> runs = std::vector<EsRun>(kWidth);
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * 4);
    EsLineNode node{};
    Row() { node.runs = runs.data(), node.pixels = pixels.data(); }

    // runCount runs of equal length, every other one an image run.
    void cut(int32_t runCount, int32_t bytesPerPixel)
    {
        node.runCount = runCount;
        // runCount must be 1 to 4800. Both run ends are inclusive and the last run takes the
        // remainder: 7 runs give a step of 685, and the last covers 4110 to 4799.
        int32_t step = kWidth / runCount;
        for (int32_t i = 0; i < runCount; ++i) {
            EsRun& r = runs[size_t(i)];
            r = EsRun{};
            r.x0 = int16_t(i * step);
            r.x1 = int16_t(i == runCount - 1 ? kWidth - 1 : (i + 1) * step - 1);
            if (i % 2) {
                r.attr = ES_RUN_IMAGE;
                r.image = node.pixels + r.x0 * bytesPerPixel;
            } else {
                r.colour[0] = 10, r.colour[1] = 20, r.colour[2] = 30, r.colour[3] = 40;
            }
        }
    }
};

void BM_ConvertLineNode(benchmark::State& state)
{
    Row row;
    row.cut(int32_t(state.range(0)), 4);
    for (auto _ : state) {
        ES_ConvertLineNode(&row.node, 4);
        benchmark::DoNotOptimize(row.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth);
}
// The steps are 4800, 48 and 2 pixels. With one run the row is all colour, because cut makes the
// even-numbered runs colour runs.
BENCHMARK(BM_ConvertLineNode)->Arg(1)->Arg(100)->Arg(2400);

void BM_WidenThreeToFour(benchmark::State& state)
{
    Row row;
    const int32_t table[4] = {2, 1, 0, -2};
    const int32_t back[4] = {2, 1, 0, -3};
    for (auto _ : state) {
        // Cut again on each pass so that both reorders start from the same three-byte layout. Its
        // single run is a colour run, hence the change to an image run by hand.
        row.cut(1, 3);
        row.runs[0].attr = ES_RUN_IMAGE;
        row.runs[0].image = row.node.pixels;
        ES_ReorderLineNode(&row.node, 3, 4, table, 0);
        ES_ReorderLineNode(&row.node, 4, 3, back, 0);
        benchmark::DoNotOptimize(row.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * 2);
}
BENCHMARK(BM_WidenThreeToFour);

void BM_MergeOneBitPlanes(benchmark::State& state)
{
    std::vector<uint8_t> planes[4];
    const uint8_t* pointers[4];
    for (int k = 0; k < 4; ++k) {
        planes[k].assign(kWidth / 8, uint8_t(0x35 * (k + 1)));
        pointers[k] = planes[k].data();
    }
    // Four planes of one bit make half a byte per pixel: 2400 bytes out from 600 in each plane.
    std::vector<uint8_t> out(kWidth / 2);
    for (auto _ : state) {
        ES_MergePlanes(pointers, out.data(), 1, kWidth, 4);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth);
}
BENCHMARK(BM_MergeOneBitPlanes);

int32_t takeAll(uint64_t, const void* bytes, int32_t length, int32_t* written)
{
    benchmark::DoNotOptimize(bytes);
    *written = length;
    return 1;
}

void BM_NullEncoderRow(benchmark::State& state)
{
    constexpr uint32_t arenaBytes = 4 * 1024 * 1024;
    std::vector<std::max_align_t> arena(arenaBytes / sizeof(std::max_align_t));
    void* address = arena.data();
    uint32_t size = arenaBytes;
    HB_HostContext* context = HBS_CreateContext(&address, &size, 1, "/tmp/");
    const EsComponentSpec spec = {1, 0, 1, 0, 0, 0, 1, 1};
    const EsPixelFormat rgb = {2, 3, 0, 0};
    EsLinePool* pool = context != nullptr ? ES_CreateLinePool(context, kWidth, 1, 4, &spec) : nullptr;
    EsStream* out = context != nullptr ? ES_CreateStream(ES_STREAM_PRINTER, 65536, 0, takeAll, context) : nullptr;
    EsEncoder* e = pool != nullptr && out != nullptr
                       ? ES_CreateNullEncoder(0, ES_FORMAT_RUNS, 8, 0, &rgb, 8, 0, &rgb, pool, out, nullptr, context)
                       : nullptr;
    // The short-circuit order matters: a failed creation leaves e null, and nothing is then called
    // through it or out.
    if (e == nullptr || out->Open(out, nullptr, 0, ES_STREAM_WRITE, 0) != 0 || e->SelectPlane(e, 1, nullptr) != 0 ||
        e->StartPage(e, kWidth, 1, &rgb) != 0) {
        state.SkipWithError("no chain");
        HBS_DestroyContext(context);
        return;
    }
    const int32_t runCount = int32_t(state.range(0));
    for (auto _ : state) {
        EsLineNode* node = ES_GetLineNode(pool);
        node->runCount = runCount;
        int32_t step = kWidth / runCount;
        for (int32_t i = 0; i < runCount; ++i) {
            EsRun& r = node->runs[i];
            r = EsRun{};
            r.x0 = int16_t(i * step);
            r.x1 = int16_t(i == runCount - 1 ? kWidth - 1 : (i + 1) * step - 1);
            // Neighbouring runs always differ in this byte, so no two adjacent runs have equal
            // colours.
            r.colour[0] = uint8_t(i);
        }
        if (e->EncodeLine(e, node) < 0)
            state.SkipWithError("row failed");
    }
    // Taken down in reverse order of creation, since the encoder was given both the pool and the
    // stream.
    e->Destroy(e);
    out->Destroy(out);
    ES_ReleaseLinePool(pool);
    HBS_DestroyContext(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * 3);
}
BENCHMARK(BM_NullEncoderRow)->Arg(1)->Arg(100);

}
