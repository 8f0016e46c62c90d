// The printer's row filters through their line-node routines on A4 600-dpi colour rows (four
// bytes a pixel), each row handed on to a stage that gives the node back at once. The host
// tables are our resource library's, handed over through a session of our own.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "EdgeSink/SIF_ES_FilterDigitalFilter.h"
#include "EdgeSink/SIF_ES_FilterEdgeEnhance.h"
#include "EdgeSink/SIF_ES_FilterTRC.h"
#include "EdgeSink/SIF_ES_FilterTrapping.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HBS_Session.h"
#include "RES_FilterTables.h"
#include "support/TestPages.h"

namespace {

constexpr int32_t a4Width = 4961;
constexpr int32_t endlessPage = 1 << 30;
const EsPixelFormat cmyk = {4, 4, 1, 3};

const void* tables(int32_t code, int32_t table, int32_t, void*)
{
    static constexpr auto trap = res::trapTable();
    static constexpr auto edge = res::edgeTable(true);
    static constexpr auto digital = res::digitalTable(5120, -512);
    if (code == 104 && table == 1)
        return trap.data();
    if (code == 105 && table == 1)
        return edge.data();
    if (code == 106 && table == 1)
        return digital.data();
    return nullptr;
}

struct Sink {
    EsEncoder ops{};
    EsLinePool* pool = nullptr;
};

Sink* asSink(EsEncoder* e)
{
    return reinterpret_cast<Sink*>(e);
}

// A host context, a pool and a filter on the colour set, its page started.
struct Rig {
    std::unique_ptr<uint64_t[]> arena = std::make_unique<uint64_t[]>((32u << 20) / 8);
    HB_HostContext* context = nullptr;
    EsLinePool* pool = nullptr;
    Sink sink;
    HB_Session session{};
    EsEncoder* filter = nullptr;

    using Create = EsEncoder* (*)(int32_t, int32_t, int32_t, const EsPixelFormat*, int32_t, const EsPixelFormat*,
                                  EsEncoder*, EsLinePool*, HB_HostContext*);

    Rig(Create create, int32_t parameter)
    {
        void* address = arena.get();
        uint32_t bytes = 32u << 20;
        context = HBS_CreateContext(&address, &bytes, 1, "/tmp/");
        const EsComponentSpec merged = {0, 0, 4, 0, 0, 0, 1, 1};
        pool = ES_CreateLinePool(context, a4Width, 7016, 4, &merged);
        sink.pool = pool;
        sink.ops.SelectPlane = [](EsEncoder*, int32_t, HB_Session*) { return 0; };
        sink.ops.StartPage = [](EsEncoder*, int32_t, int32_t, const EsPixelFormat*) { return 0; };
        sink.ops.EndPage = [](EsEncoder*) { return 0; };
        sink.ops.GetLineNode = [](EsEncoder* e) { return ES_GetLineNode(asSink(e)->pool); };
        sink.ops.EncodeLine = [](EsEncoder* e, EsLineNode* node) {
            ES_PutLineNode(asSink(e)->pool, node);
            return 0;
        };
        sink.ops.Destroy = [](EsEncoder*) { return 0; };
        session.getBuffer = tables;
        filter = create(parameter, ES_FORMAT_RUNS, 1, &cmyk, 8, &cmyk, &sink.ops, pool, context);
        filter->SelectPlane(filter, 0, &session);
        filter->StartPage(filter, a4Width, endlessPage, &cmyk);
    }
    ~Rig()
    {
        filter->Destroy(filter);
        ES_ReleaseLinePool(pool);
        HBS_DestroyContext(context);
    }

    // One image run over the row.
    void send(const std::vector<uint8_t>& row)
    {
        EsLineNode* node = ES_GetLineNode(pool);
        std::copy(row.begin(), row.end(), node->pixels);
        node->runs[0] = EsRun{};
        node->runs[0].attr = ES_RUN_IMAGE;
        node->runs[0].x1 = a4Width - 1;
        node->runs[0].image = node->pixels;
        node->runCount = 1;
        node->imageKind = ES_IMAGE_FULL;
        benchmark::DoNotOptimize(filter->EncodeLine(filter, node));
    }
};

// Rows of a photograph in four components (each its own phase), black held to 0..blackMax.
std::vector<std::vector<uint8_t>> photoRows(int32_t count, int32_t blackMin, int32_t blackMax)
{
    const test_pages::Photo photo(a4Width + 300, 7016);
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < count; ++y) {
        std::vector<uint8_t> row(size_t(a4Width) * 4);
        for (int32_t x = 0; x < a4Width; ++x)
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t v = photo.ink(uint32_t(x + 100 * k), uint32_t(3000 + y + 50 * k));
                row[size_t(4 * x + k)] = uint8_t(k == 0 ? blackMin + v * (blackMax - blackMin) / 255 : v);
            }
        rows.push_back(row);
    }
    return rows;
}

void run(benchmark::State& state, Rig& rig, const std::vector<std::vector<uint8_t>>& rows, int64_t itemsPerRow)
{
    size_t y = 0;
    for (auto _ : state) {
        rig.send(rows[y]);
        y = (y + 1) % rows.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * itemsPerRow);
}

// Items: pixels.
void BM_ToneCurveImageRow(benchmark::State& state)
{
    Rig rig(SIF_CreateTrcFilter, 70);
    run(state, rig, photoRows(8, 0, 255), a4Width);
}

// Items: components.
void BM_DigitalFilterImageRow(benchmark::State& state)
{
    Rig rig(SIF_CreateDigitalFilter, 0x0101);
    run(state, rig, photoRows(8, 0, 255), int64_t(a4Width) * 4);
}

// Items: components; table 105/1 has every test on.
void BM_EdgeEnhanceEveryTest(benchmark::State& state)
{
    Rig rig(SIF_CreateEdgeEnhanceFilter, 1);
    run(state, rig, photoRows(8, 0, 255), int64_t(a4Width) * 4);
}

// Items: pixels. Black below black-high (160): no candidate anywhere.
void BM_TrappingNoCandidate(benchmark::State& state)
{
    Rig rig(SIF_CreateTrapFilter, 0);
    run(state, rig, photoRows(8, 0, 150), a4Width);
}

// Items: pixels. Every pixel's black at least black-high, 5 x 5 window.
void BM_TrappingEveryPixelACandidate(benchmark::State& state)
{
    Rig rig(SIF_CreateTrapFilter, 0);
    run(state, rig, photoRows(8, 160, 255), a4Width);
}

}

BENCHMARK(BM_ToneCurveImageRow);
BENCHMARK(BM_DigitalFilterImageRow);
BENCHMARK(BM_EdgeEnhanceEveryTest);
BENCHMARK(BM_TrappingNoCandidate);
BENCHMARK(BM_TrappingEveryPixelACandidate);
