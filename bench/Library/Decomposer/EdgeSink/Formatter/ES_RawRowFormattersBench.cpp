// The formatters that pass whole rows on, on an A4 600-dpi page into a write function that
// discards them: the VRN job of raw B-G-R rows (Null encoder, the page through its temporary
// file) and the line-node dump of image rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "EdgeSink/ES_Registry.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr int32_t a4Width = 4961;
constexpr int32_t a4Height = 7016;

int32_t discard(uint64_t, const void*, int32_t length, int32_t* written)
{
    *written = length;
    return 1;
}

// Pages of one image run per row through the formatter of the EdgeSinkSpec; bytes per page.
void runPages(benchmark::State& state, int32_t formatterId, const EsPixelFormat& page, int32_t pageBytesPerPixel)
{
    auto arena = std::make_unique<uint64_t[]>((16u << 20) / 8);
    void* address = arena.get();
    uint32_t bytes = 16u << 20;
    HB_HostContext* context = HBS_CreateContext(&address, &bytes, 1, "/tmp/");
    EdgeSinkSpec spec{};
    spec.formatterId = formatterId;
    const int32_t set[6] = {8, 0, page.colourSpace, page.components, page.alphaPosition, page.componentOrder};
    std::copy(set, set + 6, spec.planeA);
    std::copy(set, set + 6, spec.planeB);
    EsComponentSpec merged{};
    ES_MergeChainSpecs(&merged, spec.filterIds, 0);
    merged.lines += 1;
    EsLinePool* pool = ES_CreateLinePool(context, a4Width, a4Height, 4, &merged);
    EsFormatter* f = pool != nullptr ? ES_CreateFormatter(&spec, pool, 0, discard, 600, 600, context) : nullptr;
    if (f == nullptr) {
        state.SkipWithError("no formatter");
        HBS_DestroyContext(context);
        return;
    }
    const EsSpoolDescriptors none = {-1, -1};
    const EsSpoolDescriptors printer = {0, -1};
    auto working = std::make_unique<uint8_t[]>(1u << 20);
    f->StartJob(f, nullptr, 0, 0);
    f->StartPlane(f, 0, nullptr);
    for (auto _ : state) {
        if (f->StartPage(f, working.get(), 1 << 20, a4Width, a4Height, &page, &none, &printer, nullptr) != 0) {
            state.SkipWithError("page refused");
            break;
        }
        for (int32_t y = 0; y < a4Height; ++y) {
            EsLineNode* node = ES_GetLineNode(pool);
            node->runCount = 1;
            node->runs[0] = EsRun{};
            node->runs[0].attr = ES_RUN_IMAGE;
            node->runs[0].x1 = int16_t(a4Width - 1);
            node->runs[0].image = node->pixels;
            node->imageKind = ES_IMAGE_FULL;
            f->WriteLine(f, node);
        }
        f->EndPage(f);
    }
    f->EndJob(f, 0, 0, 0);
    f->Destroy(f);
    HBS_DestroyContext(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * a4Width * a4Height * pageBytesPerPixel);
}

void BM_VrnRawBgrRows(benchmark::State& state)
{
    runPages(state, 0x6002, EsPixelFormat{2, 3, 0, 1}, 3);
}
BENCHMARK(BM_VrnRawBgrRows)->Unit(benchmark::kMillisecond);

void BM_LineDumpImageRows(benchmark::State& state)
{
    runPages(state, 0x6006, EsPixelFormat{2, 4, 2, 1}, 4);
}
BENCHMARK(BM_LineDumpImageRows)->Unit(benchmark::kMillisecond);

}
