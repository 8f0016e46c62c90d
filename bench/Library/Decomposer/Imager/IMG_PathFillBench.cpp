// Filling polygons: into a display list through the generator, and the fill alone against
// slots that only count the trapezoids.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Imager/IMG_GraphicsContext.h"
#include "Imager/IMG_Job.h"
#include "Imager/IMG_PageManagerInterface.h"
#include "Imager/IMG_PathFill.h"
#include "Imager/IMG_PathStorage.h"
#include "PageManager/PM_Generator.h"
#include "support/PmBenchPage.h"

namespace {

// The interface's fill slots over the generator, as the page manager hands them on for a
// polygon that lies wholly inside the page; without a generator they only count.
struct GeneratorSlots {
    IMG_PageManagerInterface pmi{};
    PM_Generator* generator = nullptr;
    int64_t trapezoids = 0;
};

int32_t fillRect(IMG_PageManagerInterface* pmi, IMG_FillRect* rect, uint8_t, uint8_t)
{
    auto* slots = reinterpret_cast<GeneratorSlots*>(pmi);
    const PmRect r{rect->y0, rect->y1, rect->x0, rect->x1};
    return slots->generator == nullptr || PM_Generator_FillRectangle(slots->generator, &r) == 0 ? 0 : -1;
}

int32_t fillTrapezoid(IMG_PageManagerInterface* pmi, IMG_FillTrapezoid* t)
{
    auto* slots = reinterpret_cast<GeneratorSlots*>(pmi);
    ++slots->trapezoids;
    const PmTrapezoid p{t->y0, t->y1, t->x0, t->x1, t->dx0, t->dx1};
    return slots->generator == nullptr || PM_Generator_FillTrapezoid(slots->generator, &p) == 0 ? 0 : -1;
}

std::vector<IMG_Point> regularPolygon(int32_t n)
{
    std::vector<IMG_Point> points;
    const double radius = 2000;
    for (int32_t i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / n;
        points.push_back({static_cast<float>(PmBenchPage::kWidth / 2 + radius * std::cos(a)),
                          static_cast<float>(PmBenchPage::kHeight / 2 + radius * std::sin(a))});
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

// Fills the closed path once per iteration, onto a fresh page or into the counting slots.
void fillPath(benchmark::State& state, const std::vector<IMG_Point>& points, bool intoPage)
{
    PmBenchPage page;
    IMG_JobContext context{};
    context.memoryManager = page.memory();
    IMG_PathStorage* storage = page.ready() ? IMG_PathStorage_Create(&context) : nullptr;
    if (storage == nullptr || IMG_PathStorage_StartSubpath(storage, points.data(), int32_t(points.size())) != 0 ||
        IMG_PathStorage_CloseSubpath(storage) != 0) {
        state.SkipWithError("no path");
        return;
    }
    IMG_GraphicsContext gc;
    IMG_GraphicsContext_Init(&gc);
    GeneratorSlots slots;
    slots.pmi.fillRect = fillRect;
    slots.pmi.fillTrapezoid = fillTrapezoid;
    slots.generator = intoPage ? page.generator() : nullptr;
    for (auto _ : state) {
        PmPageRecord* record = nullptr;
        const bool filled =
            intoPage ? page.startPage() == 0 &&
                           PM_Generator_SetAttribute(page.generator(), 0, 0, nullptr, PM_ROP_COPY) == 0 &&
                           IMG_Path_FillStorage(0, storage, &context, &slots.pmi, &gc) == 0 &&
                           PM_Generator_EndDrawing(page.generator()) == 0 &&
                           PM_Generator_GetDisplayList(page.generator(), &record) == 0 &&
                           PM_Generator_EndPage(page.generator()) == 0
                     : IMG_Path_FillStorage(0, storage, &context, &slots.pmi, &gc) == 0;
        if (!filled) {
            state.SkipWithError("fill failed");
            break;
        }
    }
    state.counters["trapezoids"] =
        benchmark::Counter(static_cast<double>(slots.trapezoids), benchmark::Counter::kAvgIterations);
    IMG_PathStorage_Destroy(storage);
}

void BM_RegularPolygonIntoDisplayList(benchmark::State& state)
{
    fillPath(state, regularPolygon(int32_t(state.range(0))), true);
}
BENCHMARK(BM_RegularPolygonIntoDisplayList)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RegularPolygonFillAlone(benchmark::State& state)
{
    fillPath(state, regularPolygon(int32_t(state.range(0))), false);
}
BENCHMARK(BM_RegularPolygonFillAlone)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// No target: a self-crossing path costs what its crossings cost.
void BM_RandomSelfCrossingPathIntoDisplayList(benchmark::State& state)
{
    fillPath(state, randomPath(int32_t(state.range(0))), true);
}
BENCHMARK(BM_RandomSelfCrossingPathIntoDisplayList)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
