// The halftone's per-pixel path (image rows) and its run fills (solid rows), alone and through
// the filter's line-node routine, on A4 600-dpi rows against the 32 x 32 screen.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "EdgeSink/SIF_ES_FilterHalftone.h"
#include "Imager/HBS_HostContext.h"
#include "RES_Screens.h"
#include "support/TestPages.h"

namespace {

constexpr int32_t a4Width = 4961;

SifScreen screen32()
{
    static constexpr auto table = res::clusteredScreen();
    SifScreen s;
    SIF_ReadScreen(table.data(), &s);
    return s;
}

std::vector<uint8_t> photoRow(int32_t y)
{
    const test_pages::Photo photo(a4Width, 7016);
    std::vector<uint8_t> row(a4Width);
    for (int32_t x = 0; x < a4Width; ++x)
        row[size_t(x)] = photo.ink(uint32_t(x), uint32_t(y));
    return row;
}

void BM_HalftonePixels(benchmark::State& state)
{
    const SifScreen s = screen32();
    const std::vector<uint8_t> row = photoRow(3000);
    std::vector<uint8_t> out(a4Width / 8 + 1);
    int32_t y = 0;
    for (auto _ : state) {
        SifBitWriter w;
        SIF_Halftone_StartRow(&w, &s, y++, out.data());
        SIF_Halftone_Pixels(&w, row.data(), 1, a4Width);
        SIF_Halftone_Finish(&w);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * a4Width);
}

void BM_HalftoneFillRun32(benchmark::State& state)
{
    const SifScreen s = screen32();
    std::vector<uint8_t> out(a4Width / 8 + 1);
    int32_t y = 0;
    for (auto _ : state) {
        SifBitWriter w;
        SIF_Halftone_StartRow(&w, &s, y++, out.data());
        for (int32_t x = 0; x < a4Width; x += 400)
            SIF_Halftone_FillRun(&w, uint8_t(x), x + 400 <= a4Width ? 400 : a4Width - x);
        SIF_Halftone_Finish(&w);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * a4Width);
}

// The stage after the filter takes the buffer back at once.
struct Sink {
    EsEncoder ops{};
    EsLinePool* pool = nullptr;
};

int32_t giveBack(EsEncoder* e, EsPlaneBuffer* buffer)
{
    ES_PutPlaneBuffer(reinterpret_cast<Sink*>(e)->pool, buffer);
    return 0;
}

int32_t ok(EsEncoder*, int32_t, int32_t, const EsPixelFormat*)
{
    return 0;
}

int32_t nothing(EsEncoder*)
{
    return 0;
}

// Rows of one image run through the filter's line-node routine.
void BM_HalftoneFilterImageRow(benchmark::State& state)
{
    auto arena = std::make_unique<uint64_t[]>((8u << 20) / 8);
    void* address = arena.get();
    uint32_t bytes = 8u << 20;
    HB_HostContext* context = HBS_CreateContext(&address, &bytes, 1, "/tmp/");
    const EsComponentSpec merged = {0, 0, 1, 1, 0, 0, 1, 1};
    EsLinePool* pool = ES_CreateLinePool(context, a4Width, 7016, 4, &merged);
    Sink sink;
    sink.pool = pool;
    sink.ops.StartPage = ok;
    sink.ops.EncodeBuffer = giveBack;
    sink.ops.Destroy = nothing;
    const EsPixelFormat gray = {1, 1, 0, 0};
    EsEncoder* filter = SIF_CreateHalftoneFilter(0, ES_FORMAT_RUNS, 1, &gray, 8, &gray, &sink.ops, pool, context);
    // The host's resource library is not loaded here: hand the filter its screen directly.
    auto* h = reinterpret_cast<SIF_HalftoneFilter*>(filter);
    h->selected = 1;
    h->selectedFormat = &h->format1;
    h->screens[0] = screen32();
    filter->StartPage(filter, a4Width, 7016, &gray);
    const std::vector<uint8_t> row = photoRow(3000);
    for (auto _ : state) {
        EsLineNode* node = ES_GetLineNode(pool);
        std::copy(row.begin(), row.end(), node->pixels);
        node->runs[0] = EsRun{};
        node->runs[0].attr = ES_RUN_IMAGE;
        node->runs[0].x1 = a4Width - 1;
        node->runs[0].image = node->pixels;
        node->runCount = 1;
        benchmark::DoNotOptimize(filter->EncodeLine(filter, node));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * a4Width);
    filter->Destroy(filter);
    ES_ReleaseLinePool(pool);
    HBS_DestroyContext(context);
}

}

BENCHMARK(BM_HalftonePixels);
BENCHMARK(BM_HalftoneFillRun32);
BENCHMARK(BM_HalftoneFilterImageRow);
