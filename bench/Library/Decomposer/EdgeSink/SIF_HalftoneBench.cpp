// The halftone's per-pixel path (image rows) and its run fills (solid rows), alone and through
// the filter's line-node routine, on A4 600-dpi rows against the 32 x 32 screen.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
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

// The filter on a page of A4 rows of the 32 x 32 screen, the stage after it giving each buffer
// back at once.
struct FilterRig {
    std::unique_ptr<uint64_t[]> arena = std::make_unique<uint64_t[]>((8u << 20) / 8);
    HB_HostContext* context = nullptr;
    EsLinePool* pool = nullptr;
    Sink sink;
    EsEncoder* filter = nullptr;

    FilterRig()
    {
        void* address = arena.get();
        uint32_t bytes = 8u << 20;
        context = HBS_CreateContext(&address, &bytes, 1, "/tmp/");
        const EsComponentSpec merged = {0, 0, 1, 1, 0, 0, 1, 1};
        pool = ES_CreateLinePool(context, a4Width, 7016, 4, &merged);
        sink.pool = pool;
        sink.ops.StartPage = ok;
        sink.ops.EncodeBuffer = giveBack;
        sink.ops.Destroy = nothing;
        const EsPixelFormat gray = {1, 1, 0, 0};
        filter = SIF_CreateHalftoneFilter(0, ES_FORMAT_RUNS, 1, &gray, 8, &gray, &sink.ops, pool, context);
        // The host's resource library is not loaded here: hand the filter its screen directly.
        auto* h = reinterpret_cast<SIF_HalftoneFilter*>(filter);
        h->selected = 1;
        h->selectedFormat = &h->format1;
        h->screens[0] = screen32();
        filter->StartPage(filter, a4Width, 7016, &gray);
    }
    ~FilterRig()
    {
        filter->Destroy(filter);
        ES_ReleaseLinePool(pool);
        HBS_DestroyContext(context);
    }
};

// Colour runs of (length, value) that tile an A4 row.
struct Runs {
    std::vector<std::pair<int32_t, uint8_t>> runs;
    void add(int32_t length, uint8_t value)
    {
        if (!runs.empty() && runs.back().second == value)
            runs.back().first += length;
        else
            runs.emplace_back(length, value);
    }
    void end(uint8_t value)
    {
        int32_t used = 0;
        for (const auto& r : runs)
            used += r.first;
        add(a4Width - used, value);
    }
    void into(EsLineNode* node) const
    {
        int32_t x = 0;
        node->runCount = 0;
        for (const auto& [length, value] : runs) {
            EsRun& r = node->runs[node->runCount++];
            r = EsRun{};
            r.x0 = int16_t(x);
            r.x1 = int16_t(x + length - 1);
            r.colour[0] = value;
            x += length;
        }
    }
};

// Rows of one image run through the filter's line-node routine.
void BM_HalftoneFilterImageRow(benchmark::State& state)
{
    FilterRig rig;
    const std::vector<uint8_t> row = photoRow(3000);
    for (auto _ : state) {
        EsLineNode* node = ES_GetLineNode(rig.pool);
        std::copy(row.begin(), row.end(), node->pixels);
        node->runs[0] = EsRun{};
        node->runs[0].attr = ES_RUN_IMAGE;
        node->runs[0].x1 = a4Width - 1;
        node->runs[0].image = node->pixels;
        node->runCount = 1;
        benchmark::DoNotOptimize(rig.filter->EncodeLine(rig.filter, node));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * a4Width);
}

void runRows(benchmark::State& state, const Runs& runs)
{
    FilterRig rig;
    for (auto _ : state) {
        EsLineNode* node = ES_GetLineNode(rig.pool);
        runs.into(node);
        benchmark::DoNotOptimize(rig.filter->EncodeLine(rig.filter, node));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * a4Width);
    state.counters["runs"] = double(runs.runs.size());
}

// A row through a line of small text: 120 glyph-wide black runs (20 to 26 pixels) with white
// gaps between them (value 0 is white: the rows are amounts of ink).
void BM_HalftoneFilterTextRow(benchmark::State& state)
{
    Runs runs;
    runs.add(300, 0);
    for (int32_t word = 0; word < 120; ++word) {
        const int32_t glyph = 26 - 3 * (word % 3);
        runs.add(glyph, 255);
        runs.add(36 - glyph + (word * 13) % 5, 0);
    }
    runs.end(0);
    runRows(state, runs);
}

// A row across grey bands and shapes: runs of a few levels between white and full ink, a
// few hundred pixels long, and short slivers between them.
void BM_HalftoneFilterGreyRow(benchmark::State& state)
{
    Runs runs;
    const uint8_t levels[] = {30, 84, 138, 192, 0, 174};
    int32_t k = 0;
    for (int32_t x = 0; x < a4Width - 700; ++k) {
        const int32_t length = k % 3 == 2 ? 7 + k % 11 : 150 + (k * 97) % 500;
        runs.add(length, levels[k % 6]);
        x += length;
    }
    runs.end(30);
    runRows(state, runs);
}

}

BENCHMARK(BM_HalftonePixels);
BENCHMARK(BM_HalftoneFillRun32);
BENCHMARK(BM_HalftoneFilterImageRow);
BENCHMARK(BM_HalftoneFilterTextRow);
BENCHMARK(BM_HalftoneFilterGreyRow);
