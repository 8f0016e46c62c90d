// The Round21 image reducer on A4 600-dpi pages (4960 x 7016): block averages of one- and
// four-byte pixels and isolated-pixel smoothing, pixels per second; and one re-coding of a
// mixed grey page that missed its budget (rewind, decode, code again in the full-raster mode).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "EdgeSink/Codec/Square21/ES_SQ21Encoder.h"
#include "EdgeSink/Codec/Square21/ES_SQ21Reducer.h"
#include "EdgeSink/ES_SpoolStream.h"
#include "Imager/HBS_Session.h"
#include "OvraBenchPages.h"
#include "RES_Square21.h"

namespace {

using ovrabench::kWidth;
constexpr int32_t kHeight = 7016;
// Rows repeat with this period, which keeps the source small. 64 is a multiple of the block size
// 4, so each repeat starts on a block boundary.
constexpr int32_t kDistinctRows = 64;

// Smooth image rows with a little noise, so that blocks differ and a few pixels stand alone.
std::vector<std::vector<uint8_t>> imageRows(int32_t pixelBytes)
{
    // The fixed seed gives the same rows on every run, which keeps results comparable.
    std::mt19937 rng(5);
    std::vector<std::vector<uint8_t>> rows(kDistinctRows, std::vector<uint8_t>(size_t(kWidth) * size_t(pixelBytes)));
    // About one byte in sixteen is random; the others follow a gradient that wraps at 256. For x =
    // 800, y = 10, i = 2 it is 100 + 30 + 80 = 210; for x = 2000, y = 10, i = 0 it is 280, stored
    // as 24.
    for (int32_t y = 0; y < kDistinctRows; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int32_t i = 0; i < pixelBytes; ++i)
                rows[size_t(y)][size_t(x * pixelBytes + i)] =
                    rng() % 16 == 0 ? uint8_t(rng()) : uint8_t(x / 8 + y * 3 + i * 40);
    return rows;
}

// Reads one byte of each output line, enough to give the result a use without adding noticeable
// work to the timing.
void consume(const uint8_t* line, void* context)
{
    *static_cast<uint32_t*>(context) += line[0];
}

void reducePage(benchmark::State& state, int32_t format, int32_t method, int32_t blockSize)
{
    const int32_t pixelBytes = ES_SQ21ReducerBytesPerPixel(format);
    const auto rows = imageRows(pixelBytes);
    // Holds blockSize + 2 rows: 6 * 4960 = 29760 bytes for grey, four times that for four-byte
    // pixels. It belongs to this function and is reused for each page.
    std::vector<uint8_t> ring(size_t(blockSize + 2) * size_t(kWidth) * size_t(pixelBytes));
    uint32_t sum = 0;
    for (auto _ : state) {
        // A fresh reducer for each page, so no line position or partial block carries over from
        // the last one.
        Sq21Reducer r{};
        r.width = kWidth;
        r.height = kHeight;
        r.blockSize = blockSize;
        r.format = format;
        r.method = method;
        r.rowBytes = kWidth * pixelBytes;
        r.ring = ring.data();
        ES_SQ21ReducerSetSink(&r, consume, &sum);
        for (int32_t y = 0; y < kHeight; ++y)
            ES_SQ21ReducerPushLine(&r, rows[size_t(y % kDistinctRows)].data());
        benchmark::DoNotOptimize(sum);
    }
    // Counts pixels, not bytes: 34,799,360 a page in either format. The 64-bit product matters,
    // since 62 pages already exceed an int32_t.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_SQ21ReduceBlockAverageGrey(benchmark::State& state)
{
    reducePage(state, SQ21_REDUCE_GREY, SQ21_REDUCE_BLOCK, 4);
}
BENCHMARK(BM_SQ21ReduceBlockAverageGrey)->Unit(benchmark::kMillisecond);

void BM_SQ21ReduceBlockAverageFourBytes(benchmark::State& state)
{
    reducePage(state, SQ21_REDUCE_FOUR, SQ21_REDUCE_BLOCK, 4);
}
BENCHMARK(BM_SQ21ReduceBlockAverageFourBytes)->Unit(benchmark::kMillisecond);

void BM_SQ21ReduceIsolatedGrey(benchmark::State& state)
{
    reducePage(state, SQ21_REDUCE_GREY, SQ21_REDUCE_ISOLATED, 4);
}
BENCHMARK(BM_SQ21ReduceIsolatedGrey)->Unit(benchmark::kMillisecond);

// ---- One re-coding attempt.

// Mode 0 meets no page; mode 2 codes at strength 0 within any budget.
const auto kTable = [] {
    // The two entries differ only in their second number. Slots 0 and 1 of the table get this one,
    // slots 2 and 3 the other.
    const res::Square21Mode unmet = {0.01f, 1e7f, 1, {res::square21Level(0, 8)}};
    const res::Square21Mode raster = {0.01f, 0.01f, 1, {res::square21Level(0, 8)}};
    return res::square21Table({unmet, unmet, raster, raster});
}();

// Ignores its arguments and answers every request with the same table, which lives as long as the
// program.
const void* hostTable(int32_t, int32_t, int32_t, void*)
{
    return kTable.data();
}

void BM_SQ21RecodeMixedGreyPage(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles on an
    // iteration count; the 7016 rows are then built once.
    static const std::vector<ovrabench::Line> page = ovrabench::makePage(ovrabench::Kind::Mixed, kHeight);
    ovrabench::Host host(kHeight);
    static constexpr EsComponentSpec spec = {1, 0, 8, 0, 32, 3, 1, 1};
    // Passed to the encoder without an extra reference, and not released in this function.
    EsLinePool* pool = ES_CreateLinePool(host.context, kWidth, kHeight, 1, &spec);
    EsStream* out = ES_CreateSpoolStream(1 << 16, nullptr, host.context);
    auto session = std::make_unique<HB_Session>();
    // The encoder reaches the table through this session, which is handed to SelectPlane and stays
    // alive until the function returns.
    session->getBuffer = hostTable;
    const EsPixelFormat grey = {0, 1, 0, 0};
    EsEncoder* e = ES_CreateSQ21Encoder(0, 8, 0, &grey, 8, 0, &grey, pool, out, nullptr, host.context);
    if (e == nullptr || e->SelectPlane(e, 1, session.get()) != 0) {
        state.SkipWithError("no encoder");
        return;
    }
    int32_t bytes = 0;
    for (auto _ : state) {
        // Coding the page the first time is preparation, so the clock runs only around EndPage,
        // where the re-coding happens.
        state.PauseTiming();
        out->Open(out, nullptr, 0, ES_STREAM_WRITE, 0);
        e->StartPage(e, kWidth, kHeight, &grey);
        for (const ovrabench::Line& line : page) {
            EsLineNode* node = e->GetLineNode(e);
            ovrabench::fill(node, line);
            e->EncodeLine(e, node);
        }
        state.ResumeTiming();
        // The first coding misses: it is read back and coded again in mode 2.
        bytes = e->EndPage(e);
        state.PauseTiming();
        // Empties the spool before the next page is opened, outside the timing.
        ES_StreamDiscard(out);
        state.ResumeTiming();
    }
    // EndPage's result from the last page serves as both the success check and the reported size.
    if (bytes <= 0)
        state.SkipWithError("the page was not re-coded");
    state.counters["bytes"] = bytes;
    e->Destroy(e);
    out->Destroy(out);
}
BENCHMARK(BM_SQ21RecodeMixedGreyPage)->Unit(benchmark::kMillisecond);

}
