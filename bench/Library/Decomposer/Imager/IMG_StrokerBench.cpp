// Stroking a long polyline into a display list through the page-manager interface, as a
// path stroke does: thin lines (one drawLine per segment) and wide lines with their joins,
// in segments per second; and round caps under an axis stretched 1e20 times up and down, each
// a column of the page, swept back and forth over a few hundred columns.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "FNT_Engine.h"
#include "Imager/IMG_GraphicsContext.h"
#include "Imager/IMG_Job.h"
#include "Imager/IMG_Matrix.h"
#include "Imager/IMG_PageManagerInterface.h"
#include "Imager/IMG_Path.h"
#include "Imager/IMG_PathStorage.h"
#include "Imager/IMG_Stroker.h"
#include "Imager/IMG_TagFilter2Bit.h"
#include "PageManager/PM_PageManager.h"
#include "../PageManager/PmBenchHeap.h"

namespace {

constexpr int32_t kPageWidth = 4960;  // A4 at 600 dpi
constexpr int32_t kPageHeight = 7016;

class StrokePage {
public:
    StrokePage()
    {
        context_.memoryManager = heap_.memory();
        if (context_.memoryManager != nullptr)
            context_.pageManager = PM_Create(context_.memoryManager, PmBenchHeap::renderer(), nullptr, 600, 600,
                                             kPageWidth, kPageHeight, 33);
        if (context_.pageManager != nullptr)
            context_.fontEngine = FNT_Create(context_.memoryManager, context_.pageManager, 600, 600);
        if (context_.fontEngine != nullptr)
            context_.pmInterface = IMG_PageManagerInterface_Create(&context_, 600, 600);
        IMG_GraphicsContext_Init(&gc_);
        if (context_.pmInterface != nullptr) {
            path_ = IMG_Path_New(&context_, &gc_);
            tagFilter_ = IMG_TagFilter2Bit_New(&context_, context_.pmInterface);
        }
    }
    ~StrokePage()
    {
        if (tagFilter_ != nullptr)
            tagFilter_->destroy(tagFilter_);
        if (path_ != nullptr)
            IMG_Path_Delete(path_);
        if (context_.pmInterface != nullptr)
            context_.pmInterface->destroy(context_.pmInterface);
        FNT_Destroy(context_.fontEngine);
        PM_Destroy(context_.pageManager);
    }
    IMG_GraphicsContext& gc() { return gc_; }
    // A walk of short random steps over the page, as one open subpath.
    bool store(int32_t segments)
    {
        if (path_ == nullptr || tagFilter_ == nullptr)
            return false;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> step(-40, 40);
        std::vector<IMG_Point> points;
        IMG_Point p{kPageWidth / 2.0f, kPageHeight / 2.0f};
        for (int32_t i = 0; i <= segments; ++i) {
            points.push_back(p);
            p.x = std::min(std::max(p.x + step(random), 100.0f), kPageWidth - 100.0f);
            p.y = std::min(std::max(p.y + step(random), 100.0f), kPageHeight - 100.0f);
        }
        return IMG_Path_StartLines(path_, points.data(), static_cast<int32_t>(points.size()), 0) == 0;
    }
    // Steps of 1 to 4 pixels back and forth along a band 100 rows tall, from `top` down, over
    // the page's width: a curve flattened into many short segments.
    bool storeZigzag(int32_t segments, float top)
    {
        if (path_ == nullptr || tagFilter_ == nullptr)
            return false;
        std::vector<IMG_Point> points;
        for (int32_t i = 0; i <= segments; ++i)
            points.push_back(IMG_Point{static_cast<float>(i % kPageWidth), top + static_cast<float>((i * 37) % 100)});
        return IMG_Path_StartLines(path_, points.data(), static_cast<int32_t>(points.size()), 0) == 0;
    }
    // One page with the stroke as its one graphics object.
    bool strokeIntoPage()
    {
        IMG_PageManagerInterface* pmi = context_.pmInterface;
        const HB_PmParameter parameter{{2, 0, 0, 0}};
        if (pmi->startPage(pmi, kPageWidth, kPageHeight, 0, &parameter, 0) != 0 ||
            IMG_TagFilter_Enable(tagFilter_) != 0)
            return false;
        const bool stroked = IMG_Path_Stroke(path_, &context_, pmi, tagFilter_, &gc_) == 0;
        return pmi->endPage(pmi) == 0 && stroked;
    }

    // One page with a round cap at each point, arriving from the left, by one stroker.
    bool capIntoPage(const std::vector<IMG_Point>& points)
    {
        IMG_PageManagerInterface* pmi = context_.pmInterface;
        const HB_PmParameter parameter{{2, 0, 0, 0}};
        if (pmi->startPage(pmi, kPageWidth, kPageHeight, 0, &parameter, 0) != 0 ||
            IMG_TagFilter_Enable(tagFilter_) != 0)
            return false;
        IMG_Stroker* stroker = IMG_Stroker_Create(&context_, pmi, tagFilter_, &gc_);
        bool capped = stroker != nullptr;
        for (size_t i = 0; capped && i < points.size(); ++i)
            capped = stroker->cap(stroker, IMG_Point{points[i].x - 0.5f, points[i].y - 10}, points[i]) == 0;
        if (stroker != nullptr)
            (void)IMG_Stroker_Destroy(stroker);
        return pmi->endPage(pmi) == 0 && capped;
    }

private:
    PmBenchHeap heap_;
    IMG_JobContext context_{};
    IMG_GraphicsContext gc_{};
    IMG_Path* path_ = nullptr;
    IMG_TagFilter* tagFilter_ = nullptr;
};

// Strokes the stored path into a page each round; segments per second.
void strokeStored(benchmark::State& state, StrokePage& page, bool stored, int32_t segments)
{
    if (!stored) {
        state.SkipWithError("no path");
        return;
    }
    for (auto _ : state) {
        if (!page.strokeIntoPage()) {
            state.SkipWithError("stroke failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * segments);
}

void stroke(benchmark::State& state, float width, int32_t join)
{
    StrokePage page;
    const auto segments = static_cast<int32_t>(state.range(0));
    page.gc().lineWidth = width;
    page.gc().joinStyle = join;
    page.gc().miterLimit = 10;
    strokeStored(state, page, page.store(segments), segments);
}

// Target: 1 million segments per second or more.
void BM_ThinLineSegments(benchmark::State& state)
{
    stroke(state, 1, 0);
}
BENCHMARK(BM_ThinLineSegments)->Arg(20000)->Unit(benchmark::kMillisecond);

// Target: 200,000 segments per second or more, joins included.
void BM_WideLineSegmentsWithMiterJoins(benchmark::State& state)
{
    stroke(state, 8, 0);
}
BENCHMARK(BM_WideLineSegmentsWithMiterJoins)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_WideLineSegmentsWithRoundJoins(benchmark::State& state)
{
    stroke(state, 8, 1);
}
BENCHMARK(BM_WideLineSegmentsWithRoundJoins)->Arg(20000)->Unit(benchmark::kMillisecond);

// Under (1, 0, 0, 1e20) a round cap of width 1 is a disc a pixel wide and 1e20 tall: the dashes
// of the HB call campaign's DrawLine (colour seed 7) laid millions on a few hundred columns.
// Caps every twentieth of a pixel, across 760 columns and back twice; in caps per second.
void BM_RoundCapsUnderAHugeUpDownStretch(benchmark::State& state)
{
    StrokePage page;
    page.gc().ctm = IMG_Matrix{1, 0, 0, 1e20f, 0, 0};
    page.gc().lineWidth = 1;
    page.gc().capStyle = 1;
    std::vector<IMG_Point> points;
    for (int32_t sweep = 0; sweep < 4; ++sweep) {
        for (int32_t i = 0; i < 760 * 20; ++i) {
            const float x = sweep % 2 == 0 ? 40.0f + 0.05f * float(i) : 800.0f - 0.05f * float(i);
            points.push_back(IMG_Point{x, 500.0f + 0.01f * float(i)});
        }
    }
    for (auto _ : state) {
        if (!page.capIntoPage(points)) {
            state.SkipWithError("caps failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_RoundCapsUnderAHugeUpDownStretch)->Unit(benchmark::kMillisecond);

}  // namespace

// A dashed stroke of user lengths (16 entries) along 200,000 short segments (the flattening of
// the DDI call campaign's far Bezier curves, mono seed 15): above the page, where only the
// pattern is carried, under a conformal pen 25 wide; and on the page under a stretch, a pen of
// width 1 that is a one-pixel line every way (mono seed 14's cosmetic dashes). In segments per
// second.
void dashedZigzag(benchmark::State& state, float top, IMG_Matrix ctm, float width)
{
    static float entries[16] = {0.5f, 3, 12.25f, 0.25f, 7, 1, 30.5f, 2, 0, 4.75f, 9, 0.5f, 18, 1, 6.5f, 2.25f};
    StrokePage page;
    const auto segments = static_cast<int32_t>(state.range(0));
    page.gc().ctm = ctm;
    page.gc().lineWidth = width;
    page.gc().capStyle = 1;
    page.gc().joinStyle = 1;
    page.gc().lineStyle = 6;
    page.gc().dashArray = entries;
    page.gc().dashCount = 16;
    strokeStored(state, page, page.storeZigzag(segments, top), segments);
    page.gc().dashArray = nullptr;
    page.gc().dashCount = 0;
}

void BM_DashedSegmentsAboveThePage(benchmark::State& state)
{
    dashedZigzag(state, -3000, IMG_Matrix{1, 0, 0, 1, 0, 0}, 25);
}
BENCHMARK(BM_DashedSegmentsAboveThePage)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ThinDashedSegmentsUnderAStretch(benchmark::State& state)
{
    dashedZigzag(state, 3000, IMG_Matrix{1, 0, 0, 0.7f, 0, 0}, 1);
}
BENCHMARK(BM_ThinDashedSegmentsUnderAStretch)->Arg(200000)->Unit(benchmark::kMillisecond);
