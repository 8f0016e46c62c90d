// A4 600-dpi pages of one image run per row through a formatter of the registry, into a write
// function that discards what it is given: shared by the formatter benchmarks.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "EdgeSink/ES_Registry.h"
#include "Imager/HBS_HostContext.h"

namespace rowformatterbench {

constexpr int32_t a4Width = 4961;
constexpr int32_t a4Height = 7016;

inline int32_t discard(uint64_t, const void*, int32_t length, int32_t* written)
{
    *written = length;
    return 1;
}

// Pages of the given format through the formatter of the EdgeSinkSpec whose two sets read set
// (plane bits, attribute code, colour space, components, alpha position, component order);
// output is the page's output descriptor; bytes per page as pageBytesPerPixel.
inline void runPages(benchmark::State& state, int32_t formatterId, const int32_t (&set)[6], const EsPixelFormat& page,
                     const EsSpoolDescriptors& output, int32_t pageBytesPerPixel)
{
    auto arena = std::make_unique<uint64_t[]>((16u << 20) / 8);
    void* address = arena.get();
    uint32_t bytes = 16u << 20;
    HB_HostContext* context = HBS_CreateContext(&address, &bytes, 1, "/tmp/");
    EdgeSinkSpec spec{};
    spec.formatterId = formatterId;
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
    auto working = std::make_unique<uint8_t[]>(1u << 20);
    f->StartJob(f, nullptr, 0, 0);
    f->StartPlane(f, 0, nullptr);
    for (auto _ : state) {
        if (f->StartPage(f, working.get(), 1 << 20, a4Width, a4Height, &page, &none, &output, nullptr) != 0) {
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

// The sets read as the page's own format.
inline void runPages(benchmark::State& state, int32_t formatterId, const EsPixelFormat& page,
                     const EsSpoolDescriptors& output, int32_t pageBytesPerPixel)
{
    const int32_t set[6] = {8, 0, page.colourSpace, page.components, page.alphaPosition, page.componentOrder};
    runPages(state, formatterId, set, page, output, pageBytesPerPixel);
}

}
