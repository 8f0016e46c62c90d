// First-generation trapping of A4 600-dpi RGB rows as runs: lines of text (black strokes on
// white) beside flat colour areas that meet black and each other, every row handed on to a
// stage that gives the node back at once.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "EdgeSink/Filter/ES_FilterTrapping.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr int32_t a4Width = 4961;
constexpr int32_t endlessPage = 1 << 30;
const EsPixelFormat bgrx = {2, 4, 2, 1};

struct Sink {
    EsEncoder ops{};
    EsLinePool* pool = nullptr;
};

Sink* asSink(EsEncoder* e)
{
    return reinterpret_cast<Sink*>(e);
}

using Runs = std::vector<EsRun>;

EsRun colourRun(int32_t x0, int32_t x1, uint8_t r, uint8_t g, uint8_t b)
{
    EsRun run{};
    run.x0 = int16_t(x0);
    run.x1 = int16_t(x1);
    run.colour[0] = b, run.colour[1] = g, run.colour[2] = r;
    return run;
}

// Text over the left two thirds: strokes of 4 to 9 pixels every 20 or so, in bands of 60 rows
// with 40 blank rows between; the last third flat areas of yellow, blue, and black bars.
std::vector<Runs> pageRows()
{
    std::vector<Runs> rows;
    const int32_t textEnd = a4Width * 2 / 3;
    for (int32_t y = 0; y < 100; ++y) {
        Runs runs;
        int32_t x = 0;
        if (y < 60) {
            while (x + 30 < textEnd) {
                const int32_t gap = 12 + (x / 7 + y) % 11;
                const int32_t stroke = 4 + (x / 13 + y / 3) % 6;
                runs.push_back(colourRun(x, x + gap - 1, 255, 255, 255));
                runs.push_back(colourRun(x + gap, x + gap + stroke - 1, 0, 0, 0));
                x += gap + stroke;
            }
        }
        runs.push_back(colourRun(x, textEnd - 1, 255, 255, 255));
        x = textEnd;
        const int32_t area = (a4Width - x) / 4;
        runs.push_back(colourRun(x, x + area - 1, 250, 250, 100));
        runs.push_back(colourRun(x + area, x + area + 40 - 1, 0, 0, 0));
        runs.push_back(colourRun(x + area + 40, x + 3 * area - 1, y < 50 ? 30 : 200, 60, 220));
        runs.push_back(colourRun(x + 3 * area, a4Width - 1, 0, 0, 0));
        rows.push_back(runs);
    }
    return rows;
}

void BM_TrapTextAndFlatAreas(benchmark::State& state)
{
    auto arena = std::make_unique<uint64_t[]>((64u << 20) / 8);
    void* address = arena.get();
    uint32_t bytes = 64u << 20;
    HB_HostContext* context = HBS_CreateContext(&address, &bytes, 1, "/tmp/");
    const EsComponentSpec merged = {0, 0, 8, 0, 0, 0, 1, 1};
    EsLinePool* pool = ES_CreateLinePool(context, a4Width, 7016, 4, &merged);
    Sink sink;
    sink.pool = pool;
    sink.ops.SelectPlane = [](EsEncoder*, int32_t, HB_Session*) { return 0; };
    sink.ops.StartPage = [](EsEncoder*, int32_t, int32_t, const EsPixelFormat*) { return 0; };
    sink.ops.EndPage = [](EsEncoder*) { return 0; };
    sink.ops.EncodeLine = [](EsEncoder* e, EsLineNode* node) {
        ES_PutLineNode(asSink(e)->pool, node);
        return 0;
    };
    sink.ops.Destroy = [](EsEncoder*) { return 0; };
    EsEncoder* filter = ES_CreateTrapFilter(0, ES_FORMAT_RUNS, 8, &bgrx, 8, &bgrx, &sink.ops, pool, context);
    filter->SelectPlane(filter, 0, nullptr);
    filter->StartPage(filter, a4Width, endlessPage, &bgrx);

    const std::vector<Runs> rows = pageRows();
    size_t y = 0;
    for (auto _ : state) {
        EsLineNode* node = ES_GetLineNode(pool);
        const Runs& runs = rows[y];
        std::copy(runs.begin(), runs.end(), node->runs);
        node->runCount = int32_t(runs.size());
        node->imageKind = ES_IMAGE_NONE;
        benchmark::DoNotOptimize(filter->EncodeLine(filter, node));
        y = (y + 1) % rows.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * a4Width);

    filter->Destroy(filter);
    ES_ReleaseLinePool(pool);
    HBS_DestroyContext(context);
}
BENCHMARK(BM_TrapTextAndFlatAreas);

}
