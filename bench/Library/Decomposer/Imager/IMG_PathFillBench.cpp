// Filling polygons into a display list through the page-manager interface, as the page does,
// and the fill alone against slots that only count the trapezoids.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "FNT_Engine.h"
#include "Imager/IMG_GraphicsContext.h"
#include "Imager/IMG_Job.h"
#include "Imager/IMG_Matrix.h"
#include "Imager/IMG_PageManagerInterface.h"
#include "Imager/IMG_PathFill.h"
#include "Imager/IMG_PathStorage.h"
#include "PageManager/PM_PageManager.h"
#include "../PageManager/PmBenchHeap.h"

namespace {

constexpr int32_t kPageWidth = 4960;  // A4 at 600 dpi
constexpr int32_t kPageHeight = 7016;

int32_t countRect(IMG_PageManagerInterface*, IMG_FillRect*, uint8_t, uint8_t)
{
    return 0;
}

int64_t countedTrapezoids = 0;

int32_t countTrapezoid(IMG_PageManagerInterface*, IMG_FillTrapezoid*)
{
    ++countedTrapezoids;
    return 0;
}

// The job's drawing side: a PageManager, the font engine and the interface over them.
class Page {
public:
    Page()
    {
        context_.memoryManager = heap_.memory();
        if (context_.memoryManager != nullptr)
            context_.pageManager = PM_Create(context_.memoryManager, PmBenchHeap::renderer(), nullptr, 600, 600,
                                             kPageWidth, kPageHeight, 33);
        if (context_.pageManager != nullptr)
            context_.fontEngine = FNT_Create(context_.memoryManager, context_.pageManager, 600, 600);
        if (context_.fontEngine != nullptr)
            context_.pmInterface = IMG_PageManagerInterface_Create(&context_, 600, 600);
        if (context_.pmInterface != nullptr)
            storage_ = IMG_PathStorage_Create(&context_);
        IMG_GraphicsContext_Init(&gc_);
    }
    ~Page()
    {
        IMG_PathStorage_Destroy(storage_);
        if (context_.pmInterface != nullptr)
            context_.pmInterface->destroy(context_.pmInterface);
        FNT_Destroy(context_.fontEngine);
        PM_Destroy(context_.pageManager);
    }
    bool store(const std::vector<IMG_Point>& points)
    {
        return storage_ != nullptr &&
               IMG_PathStorage_StartSubpath(storage_, points.data(), static_cast<int32_t>(points.size())) == 0 &&
               IMG_PathStorage_CloseSubpath(storage_) == 0;
    }
    // One page with the path as its one graphics object.
    bool fillIntoPage(const IMG_Matrix* ctm = nullptr)
    {
        IMG_PageManagerInterface* pmi = context_.pmInterface;
        const HB_PmParameter parameter{{2, 0, 0, 0}};
        if (ctm != nullptr)
            gc_.ctm = *ctm;
        return pmi->startPage(pmi, kPageWidth, kPageHeight, 0, &parameter, 0) == 0 &&
               pmi->startDrawing(pmi, IMG_DRAW_GRAPHICS) == 0 &&
               IMG_Path_FillStorage(ctm != nullptr ? 1 : 0, storage_, &context_, pmi, &gc_) == 0 &&
               pmi->endDrawing(pmi) == 0 && pmi->endPage(pmi) == 0;
    }
    bool fillAlone()
    {
        IMG_PageManagerInterface counter{};
        counter.fillRect = countRect;
        counter.fillTrapezoid = countTrapezoid;
        return IMG_Path_FillStorage(0, storage_, &context_, &counter, &gc_) == 0;
    }

private:
    PmBenchHeap heap_;
    IMG_JobContext context_{};
    IMG_PathStorage* storage_ = nullptr;
    IMG_GraphicsContext gc_{};
};

std::vector<IMG_Point> regularPolygon(int32_t n)
{
    std::vector<IMG_Point> points;
    const double radius = 2000;
    for (int32_t i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / n;
        points.push_back({static_cast<float>(kPageWidth / 2 + radius * std::cos(a)),
                          static_cast<float>(kPageHeight / 2 + radius * std::sin(a))});
    }
    return points;
}

// Points anywhere in a 2000-pixel square: nearly every edge crosses many others.
std::vector<IMG_Point> randomPath(int32_t n)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> coordinate(1000, 3000);
    std::vector<IMG_Point> points;
    for (int32_t i = 0; i < n; ++i)
        points.push_back({coordinate(random), coordinate(random)});
    return points;
}

void fillPath(benchmark::State& state, const std::vector<IMG_Point>& points, bool intoPage,
              const IMG_Matrix* ctm = nullptr)
{
    Page page;
    if (!page.store(points)) {
        state.SkipWithError("no path");
        return;
    }
    countedTrapezoids = 0;
    for (auto _ : state) {
        if (!(intoPage ? page.fillIntoPage(ctm) : page.fillAlone())) {
            state.SkipWithError("fill failed");
            break;
        }
    }
    if (!intoPage)
        state.counters["trapezoids"] =
            benchmark::Counter(static_cast<double>(countedTrapezoids), benchmark::Counter::kAvgIterations);
}

void BM_RegularPolygonIntoDisplayList(benchmark::State& state)
{
    fillPath(state, regularPolygon(static_cast<int32_t>(state.range(0))), true);
}
BENCHMARK(BM_RegularPolygonIntoDisplayList)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RegularPolygonFillAlone(benchmark::State& state)
{
    fillPath(state, regularPolygon(static_cast<int32_t>(state.range(0))), false);
}
BENCHMARK(BM_RegularPolygonFillAlone)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// No target: a self-crossing path costs what its crossings cost.
void BM_RandomSelfCrossingPathIntoDisplayList(benchmark::State& state)
{
    fillPath(state, randomPath(static_cast<int32_t>(state.range(0))), true);
}
BENCHMARK(BM_RandomSelfCrossingPathIntoDisplayList)->Arg(100)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A host's hostile fills: random points anywhere on the page under a nearly singular matrix that
// folds the page onto a line, so that nearly every pair of the nearly parallel edges crosses,
// and under a matrix with a huge negative scale. Each must stay well under two seconds.
std::vector<IMG_Point> pagePoints(int32_t n)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> x(0, kPageWidth), y(0, kPageHeight);
    std::vector<IMG_Point> points;
    for (int32_t i = 0; i < n; ++i)
        points.push_back({x(random), y(random)});
    return points;
}

void BM_HostileFoldedPageFill(benchmark::State& state)
{
    const IMG_Matrix fold{0.3385f, 0.6771f, 1.1818f, 2.3637f, 0, 0};
    fillPath(state, pagePoints(50675), true, &fold);
}
BENCHMARK(BM_HostileFoldedPageFill)->Unit(benchmark::kMillisecond);

void BM_HostileHugeScaleFill(benchmark::State& state)
{
    const IMG_Matrix huge{0.3385f, 0.6771f, 1.1818f, -8.3e18f, 0, 0};
    fillPath(state, pagePoints(50675), true, &huge);
}
BENCHMARK(BM_HostileHugeScaleFill)->Unit(benchmark::kMillisecond);

}  // namespace
