// Geometric pens stroking and filling paths on an A4 600-dpi page under clip regions, through the
// DDI path call and the real decomposer (StartPage, the call, SendPage), as the DDI campaign's
// slow calls came. A dashed pen far wider than the page (a million world units, square caps)
// crossing the page again and again under 1340 rectangles in bands: the caps of dashes that lie
// off the page and face it hold the page; the page shows the region once. Dots of a wide round
// pen: a disc every few pixels.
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

// A geometric pen of the width, join and cap, dashed by the four lengths (kept in style).
LINEATTRS dashedPen(FLOAT_LONG (&style)[4], const float (&dashes)[4], float width, ULONG join, ULONG cap)
{
    for (int32_t i = 0; i < 4; ++i)
        style[i].e = dashes[i];
    LINEATTRS line{};
    line.fl = LA_GEOMETRIC;
    line.elWidth.e = width;
    line.iJoin = join;
    line.iEndCap = cap;
    line.eMiterLimit = 10;
    line.cstyle = 4;
    line.pstyle = style;
    return line;
}

// Pages of one drawing call each (StartPage, draw(surface), SendPage); calls the road refuses
// are counted.
template <class Draw>
void drawingPages(benchmark::State& state, const char16_t* title, const char* documentName, Draw&& draw)
{
    BenchBridgeDocument document(title, documentName, kPageWidth, kPageHeight);
    if (!document.open()) {
        state.SkipWithError("the document did not start");
        return;
    }
    int32_t refused = 0;
    for (auto _ : state) {
        if (!pdev_StartPage(document.surface())) {
            state.SkipWithError("the page did not start");
            break;
        }
        refused += !draw(document.surface());
        if (!pdev_SendPage(document.surface())) {
            state.SkipWithError("the page did not end");
            break;
        }
    }
    state.counters["refused"] = benchmark::Counter(refused, benchmark::Counter::kAvgIterations);
}

// Pages of one stroke-and-fill call each under a region of the rectangles, with the stroke's
// line and transform.
void strokeAndFillPages(benchmark::State& state, const char16_t* title, const char* documentName,
                        const std::vector<RECTL>& rects, std::vector<POINTFIX>& points, FLONG flags, DdiXform& xform,
                        LINEATTRS& line)
{
    DdiClip clip = DDI_RegionClip(7, rects.data(), static_cast<ULONG>(rects.size()));
    const PATHDATA record{flags, static_cast<ULONG>(points.size()), points.data()};
    DdiPath path{};
    path.records = &record;
    path.recordCount = 1;
    BRUSHOBJ stroke{0, nullptr, 0x000000};
    BRUSHOBJ fill{0, nullptr, 0x808080};
    POINTL origin{0, 0};
    drawingPages(state, title, documentName, [&](SURFOBJ* surface) {
        return xlt_StrokeAndFillPath(surface, &path.po, &clip.co, &xform.xo, &stroke, &line, &fill, &origin, kCopyPen,
                                     FP_WINDINGMODE);
    });
    state.counters["rectangles"] = static_cast<double>(rects.size());
}

void BM_WideDashedPenUnderARegion(benchmark::State& state)
{
    std::vector<POINTFIX> points = pathPoints(state.range(0));
    FLOAT_LONG style[4];
    LINEATTRS line = dashedPen(style, {12.5f, 3.0f, 40.0f, 0.75f}, 1e6f, JOIN_MITER, ENDCAP_SQUARE);
    DdiXform identity{{}, 1, 0, 0, 1, 0, 0};
    strokeAndFillPages(state, u"Wide Pen Bench", "benchwidepen", regionRects(), points,
                       PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, identity, line);
}
BENCHMARK(BM_WideDashedPenUnderARegion)->Arg(16)->Arg(64)->Arg(1365)->Unit(benchmark::kMillisecond);

// Round-capped dashes under a pen stretched 50 times taller than wide (each cap a disc 20 pixels
// across and 1000 rows tall) over page points, under a region of ten rectangles in bands 155 rows
// tall: the DDI campaign's seed 7 call 221. The caps beyond the region's box are not built and
// the rest walk only its rows.
void BM_StretchedRoundCapsUnderASmallRegion(benchmark::State& state)
{
    const std::vector<RECTL> rects = {{138, 2417, 900, 2470},    {1000, 2417, 1685, 2470}, {1800, 2417, 2804, 2470},
                                      {200, 2470, 700, 2500},    {760, 2470, 1500, 2500},  {1600, 2470, 2600, 2500},
                                      {150, 2500, 1200, 2540},   {1300, 2500, 2400, 2540}, {300, 2540, 1100, 2572},
                                      {1250, 2540, 2750, 2572}};
    std::mt19937 random(221);
    std::vector<POINTFIX> points(static_cast<size_t>(state.range(0)));
    for (POINTFIX& p : points)
        p = {static_cast<FIX>(random() % uint32_t(kPageWidth * 16)), static_cast<FIX>(random() % uint32_t(kPageHeight * 16))};
    FLOAT_LONG style[4];
    LINEATTRS line = dashedPen(style, {38.5f, 37.0f, 1.0f, 1.0f}, 10.0f, JOIN_BEVEL, ENDCAP_ROUND);
    DdiXform stretch{{}, 2, 0, 0, 100, 0, 0};
    strokeAndFillPages(state, u"Stretched Caps Bench", "benchstretchedcaps", rects, points,
                       PD_BEGINSUBPATH | PD_ENDSUBPATH, stretch, line);
}
BENCHMARK(BM_StretchedRoundCapsUnderASmallRegion)->Arg(64)->Arg(1396)->Unit(benchmark::kMillisecond);

// Dots of a round pen 300 pixels wide, a disc every few pixels of path (the DDI campaign's seed 20
// call 365): the discs overlap some sixty deep, and their rows reach the page as their union.
void BM_DottedWideRoundPen(benchmark::State& state)
{
    std::mt19937 random(365);
    std::vector<POINTFIX> points(static_cast<size_t>(state.range(0)));
    for (POINTFIX& p : points)
        p = {static_cast<FIX>(random() % uint32_t(kPageWidth * 16)), static_cast<FIX>(random() % uint32_t(kPageHeight * 16))};
    const PATHDATA record{PD_BEGINSUBPATH | PD_ENDSUBPATH, static_cast<ULONG>(points.size()), points.data()};
    DdiPath path{};
    path.records = &record;
    path.recordCount = 1;
    // The campaign's entries: one-pixel dashes and a dash of none, each a disc or two.
    FLOAT_LONG style[5];
    const float entries[5] = {1.0f, 1.0f, 3.25f, 0.0f, 3.5f};
    for (int32_t i = 0; i < 5; ++i)
        style[i].e = entries[i];
    LINEATTRS line{};
    line.fl = LA_GEOMETRIC;
    line.elWidth.e = 300.0f;
    line.iJoin = JOIN_ROUND;
    line.iEndCap = ENDCAP_ROUND;
    line.eMiterLimit = 10;
    line.cstyle = 5;
    line.pstyle = style;
    DdiXform identity{{}, 1, 0, 0, 1, 0, 0};
    DdiClip clip = DDI_RectClip(9, RECTL{0, 0, kPageWidth, kPageHeight});
    BRUSHOBJ pen{0, nullptr, 0x000000};
    POINTL origin{0, 0};
    drawingPages(state, u"Dotted Pen Bench", "benchdottedpen", [&](SURFOBJ* surface) {
        return xlt_StrokePath(surface, &path.po, &clip.co, &identity.xo, &pen, &origin, &line, kCopyPen);
    });
}
BENCHMARK(BM_DottedWideRoundPen)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace
