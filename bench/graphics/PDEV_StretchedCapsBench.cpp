// Round-capped dashes under a pen stretched 50 times taller than wide (each cap a disc 20 pixels
// across and 1000 rows tall) stroking and filling a path of page points on an A4 600-dpi page,
// under a clip region of ten rectangles in bands 155 rows tall, through the DDI path call and the
// real decomposer (StartPage, the call, SendPage): the DDI campaign's seed 7 call 221. Each cap
// walks only the rows the region's box holds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "BenchDecomposer.h"
#include "DdiClip.h"
#include "DdiFontHost.h"
#include "xlt_Path.h"

namespace {

constexpr LONG kPageWidth = 4960;
constexpr LONG kPageHeight = 7016;
constexpr MIX kCopyPen = 0x0D0D;

void BM_StretchedRoundCapsUnderASmallRegion(benchmark::State& state)
{
    BenchBridgeDocument document(u"Stretched Caps Bench", "benchstretchedcaps", kPageWidth, kPageHeight);
    if (!document.open()) {
        state.SkipWithError("the document did not start");
        return;
    }
    const std::vector<RECTL> rects = {{138, 2417, 900, 2470},    {1000, 2417, 1685, 2470}, {1800, 2417, 2804, 2470},
                                      {200, 2470, 700, 2500},    {760, 2470, 1500, 2500},  {1600, 2470, 2600, 2500},
                                      {150, 2500, 1200, 2540},   {1300, 2500, 2400, 2540}, {300, 2540, 1100, 2572},
                                      {1250, 2540, 2750, 2572}};
    DdiClip clip = DDI_RegionClip(7, rects.data(), static_cast<ULONG>(rects.size()));
    std::mt19937 random(221);
    std::vector<POINTFIX> points(static_cast<size_t>(state.range(0)));
    for (POINTFIX& p : points)
        p = {static_cast<FIX>(random() % uint32_t(kPageWidth * 16)), static_cast<FIX>(random() % uint32_t(kPageHeight * 16))};
    const PATHDATA record{PD_BEGINSUBPATH | PD_ENDSUBPATH, static_cast<ULONG>(points.size()), points.data()};
    DdiPath path{};
    path.records = &record;
    path.recordCount = 1;
    FLOAT_LONG style[4];
    style[0].e = 38.5f;
    style[1].e = 37.0f;
    style[2].e = 1.0f;
    style[3].e = 1.0f;
    LINEATTRS line{};
    line.fl = LA_GEOMETRIC;
    line.elWidth.e = 10.0f;
    line.iJoin = JOIN_BEVEL;
    line.iEndCap = ENDCAP_ROUND;
    line.eMiterLimit = 10;
    line.cstyle = 4;
    line.pstyle = style;
    DdiXform stretch{{}, 2, 0, 0, 100, 0, 0};
    BRUSHOBJ stroke{0, nullptr, 0x000000};
    BRUSHOBJ fill{0, nullptr, 0x808080};
    POINTL origin{0, 0};
    int32_t refused = 0;
    for (auto _ : state) {
        if (!pdev_StartPage(document.surface())) {
            state.SkipWithError("the page did not start");
            break;
        }
        refused += !xlt_StrokeAndFillPath(document.surface(), &path.po, &clip.co, &stretch.xo, &stroke, &line, &fill,
                                          &origin, kCopyPen, FP_WINDINGMODE);
        if (!pdev_SendPage(document.surface())) {
            state.SkipWithError("the page did not end");
            break;
        }
    }
    state.counters["refused"] = benchmark::Counter(refused, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StretchedRoundCapsUnderASmallRegion)->Arg(64)->Arg(1396)->Unit(benchmark::kMillisecond);

}  // namespace
