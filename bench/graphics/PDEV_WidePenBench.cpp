// A dashed geometric pen far wider than the page (a million world units, square caps) stroking
// and filling a path that crosses an A4 600-dpi page again and again, under a clip region of
// 1340 rectangles in bands, through the DDI path call and the real decomposer (StartPage, the
// call, SendPage): the DDI campaign's stuck call. The caps of dashes that lie off the page and
// face it hold the page; the page shows the region once.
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

// Bands of up to 30 rectangles down the page, as an application's complex region comes.
std::vector<RECTL> regionRects()
{
    std::mt19937 random(10);
    auto below = [&](uint32_t n) { return static_cast<LONG>(random() % n); };
    std::vector<RECTL> rects;
    LONG y = below(kPageHeight / 2);
    while (rects.size() < 1340 && y < kPageHeight) {
        const LONG h = 1 + below(8);
        const LONG per = 1 + below(30);
        LONG x = below(200);
        for (LONG i = 0; i < per && x < kPageWidth; ++i) {
            const LONG w = 1 + below(kPageWidth / per + 1);
            rects.push_back({x, y, x + w, y + h});
            x += w + 1 + below(100);
        }
        y += h;
    }
    return rects;
}

// As the campaign's paths come: most points on the page or just off it, one in ten within
// +-32768 pixels and one in ten anywhere in +-2^26, so that segments run in from far away.
std::vector<POINTFIX> pathPoints(int64_t count)
{
    std::mt19937 random(176);
    auto pixel = [&](LONG size) -> int64_t {
        switch (random() % 10) {
        case 0: return int64_t(random() % 65536) - 32768;
        case 1: return int64_t(random() % (2u << 26)) - (1 << 26);
        default: return int64_t(random() % uint32_t(size + 200)) - 100;
        }
    };
    std::vector<POINTFIX> points(static_cast<size_t>(count));
    for (POINTFIX& p : points)
        p = {static_cast<FIX>(pixel(kPageWidth) * 16 + int64_t(random() % 16)),
             static_cast<FIX>(pixel(kPageHeight) * 16 + int64_t(random() % 16))};
    return points;
}

void BM_WideDashedPenUnderARegion(benchmark::State& state)
{
    BenchBridgeDocument document(u"Wide Pen Bench", "benchwidepen", kPageWidth, kPageHeight);
    if (!document.open()) {
        state.SkipWithError("the document did not start");
        return;
    }
    const std::vector<RECTL> rects = regionRects();
    DdiClip clip = DDI_RegionClip(7, rects.data(), static_cast<ULONG>(rects.size()));
    std::vector<POINTFIX> points = pathPoints(state.range(0));
    const PATHDATA record{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, static_cast<ULONG>(points.size()),
                          points.data()};
    DdiPath path{};
    path.records = &record;
    path.recordCount = 1;
    FLOAT_LONG style[4];
    style[0].e = 12.5f;
    style[1].e = 3.0f;
    style[2].e = 40.0f;
    style[3].e = 0.75f;
    LINEATTRS line{};
    line.fl = LA_GEOMETRIC;
    line.elWidth.e = 1e6f;
    line.iJoin = JOIN_MITER;
    line.iEndCap = ENDCAP_SQUARE;
    line.eMiterLimit = 10;
    line.cstyle = 4;
    line.pstyle = style;
    DdiXform identity{{}, 1, 0, 0, 1, 0, 0};
    BRUSHOBJ stroke{0, nullptr, 0x000000};
    BRUSHOBJ fill{0, nullptr, 0x808080};
    POINTL origin{0, 0};
    int32_t refused = 0;
    for (auto _ : state) {
        if (!pdev_StartPage(document.surface())) {
            state.SkipWithError("the page did not start");
            break;
        }
        refused += !xlt_StrokeAndFillPath(document.surface(), &path.po, &clip.co, &identity.xo, &stroke, &line, &fill,
                                          &origin, kCopyPen, FP_WINDINGMODE);
        if (!pdev_SendPage(document.surface())) {
            state.SkipWithError("the page did not end");
            break;
        }
    }
    state.counters["rectangles"] = static_cast<double>(rects.size());
    state.counters["refused"] = benchmark::Counter(refused, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WideDashedPenUnderARegion)->Arg(16)->Arg(64)->Arg(1365)->Unit(benchmark::kMillisecond);

}  // namespace
