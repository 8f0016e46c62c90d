// The PDF formatter passing an A4 600-dpi RGB page of image rows to a write function that
// discards them: reorder to R-G-B, the Null encoder, the printer stream.
#include <benchmark/benchmark.h>

#include <memory>

#include "EdgeSink/ES_Registry.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr int32_t a4Width = 4961;
constexpr int32_t a4Height = 7016;
constexpr EsPixelFormat bgrx = {2, 4, 2, 1};

int32_t discard(uint64_t, const void*, int32_t length, int32_t* written)
{
    *written = length;
    return 1;
}

void BM_PdfFormatterRgbPage(benchmark::State& state)
{
    auto arena = std::make_unique<uint64_t[]>((8u << 20) / 8);
    void* address = arena.get();
    uint32_t bytes = 8u << 20;
    HB_HostContext* context = HBS_CreateContext(&address, &bytes, 1, "/tmp/");
    EdgeSinkSpec spec{};
    spec.formatterId = 0x6001;
    const int32_t set[6] = {8, 0, 2, 3, 0, 0};
    std::copy(set, set + 6, spec.planeA);
    std::copy(set, set + 6, spec.planeB);
    EsComponentSpec merged{};
    ES_MergeChainSpecs(&merged, spec.filterIds, 0);
    merged.lines += 1;
    EsLinePool* pool = ES_CreateLinePool(context, a4Width, a4Height, 4, &merged);
    EsFormatter* f = ES_CreateFormatter(&spec, pool, 0, discard, 600, 600, context);
    if (f == nullptr) {
        state.SkipWithError("no formatter");
        return;
    }
    const EsSpoolDescriptors none = {-1, -1};
    auto working = std::make_unique<uint8_t[]>(1u << 20);
    f->StartJob(f, nullptr, 0, 0);
    f->StartPlane(f, 0, nullptr);
    for (auto _ : state) {
        f->StartPage(f, working.get(), 1 << 20, a4Width, a4Height, &bgrx, &none, &none, nullptr);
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
    state.SetBytesProcessed(int64_t(state.iterations()) * a4Width * a4Height * 3);
}
BENCHMARK(BM_PdfFormatterRgbPage)->Unit(benchmark::kMillisecond);

}
