// An application's hostile paths through the DDI path calls, one A4 600-dpi page each (StartPage,
// the call, SendPage), the real decomposer behind the bridge: random 28.4 points anywhere in
// +-32768 pixels, or anywhere in the engine's 2^27-pixel space, so most of each path lies off the
// page. Each page must stay well under a second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "BenchDecomposer.h"
#include "DdiFontHost.h"
#include "xlt_Path.h"

namespace {

constexpr LONG kPageWidth = 4960;
constexpr LONG kPageHeight = 7016;
constexpr MIX kCopyPen = 0x0D0D;

enum class Call { Fill, CosmeticStroke, GeometricStroke };

struct HostileCase {
    Call call;
    ULONG points;
    LONG reach;        // pixels either side of 0
    LONG width;  // cosmetic: pixels; geometric: world units
};

constexpr LONG kSpace = 1 << 27;

// The issue-sized cases, by benchmark argument.
constexpr HostileCase kCases[] = {
    {Call::Fill, 56988, 32768, 0},
    {Call::Fill, 79629, 32768, 0},
    {Call::Fill, 56988, kSpace - 1, 0},
    {Call::CosmeticStroke, 21494, 32768, 1},
    {Call::CosmeticStroke, 21494, kSpace - 1, 1},
    {Call::CosmeticStroke, 91, 32768, -32768},
    {Call::GeometricStroke, 21494, 32768, 3},
};

std::string labelOf(const HostileCase& c)
{
    const char* call = c.call == Call::Fill ? "fill" : c.call == Call::CosmeticStroke ? "cosmetic" : "geometric";
    return std::string(call) + ", " + std::to_string(c.points) + " points in +-" + std::to_string(c.reach) +
           (c.call == Call::Fill ? "" : ", width " + std::to_string(c.width));
}

std::vector<POINTFIX> fixPoints(const HostileCase& c)
{
    std::mt19937 random(120);
    std::uniform_int_distribution<int64_t> coordinate(-16 * int64_t(c.reach), 16 * int64_t(c.reach) - 1);
    std::vector<POINTFIX> points(c.points);
    for (POINTFIX& p : points)
        p = {static_cast<FIX>(coordinate(random)), static_cast<FIX>(coordinate(random))};
    return points;
}

bool drawCall(SURFOBJ* surface, const HostileCase& c, const std::vector<POINTFIX>& points)
{
    const PATHDATA record{PD_BEGINSUBPATH | PD_ENDSUBPATH | (c.call == Call::Fill ? PD_CLOSEFIGURE : 0),
                          static_cast<ULONG>(points.size()), const_cast<POINTFIX*>(points.data())};
    DdiPath path{};
    path.records = &record;
    path.recordCount = 1;
    BRUSHOBJ brush{0, nullptr, 0};
    if (c.call == Call::Fill)
        return xlt_FillPath(surface, &path.po, nullptr, &brush, nullptr, kCopyPen, FP_WINDINGMODE) != 0;
    LINEATTRS line{};
    if (c.call == Call::GeometricStroke) {
        line.fl = LA_GEOMETRIC;
        line.elWidth.e = static_cast<float>(c.width);
        line.eMiterLimit = 10;
    } else {
        line.elWidth.l = c.width;
    }
    DdiXform identity{{}, 1, 0, 0, 1, 0, 0};
    return xlt_StrokePath(surface, &path.po, nullptr, &identity.xo, &brush, nullptr, &line, kCopyPen) != 0;
}

void BM_HostileDdiPath(benchmark::State& state)
{
    const HostileCase& c = kCases[state.range(0)];
    state.SetLabel(labelOf(c));
    BenchBridgeDocument document(u"Hostile Path Bench", "benchhostile", kPageWidth, kPageHeight);
    if (!document.open()) {
        state.SkipWithError("the document did not start");
        return;
    }
    const std::vector<POINTFIX> points = fixPoints(c);
    int32_t refused = 0;
    for (auto _ : state) {
        if (!pdev_StartPage(document.surface())) {
            state.SkipWithError("the page did not start");
            break;
        }
        refused += !drawCall(document.surface(), c, points);
        if (!pdev_SendPage(document.surface())) {
            state.SkipWithError("the page did not end");
            break;
        }
    }
    // A refused call costs nothing to speak of: say so beside the time.
    state.counters["refused"] = benchmark::Counter(refused, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HostileDdiPath)->DenseRange(0, std::size(kCases) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
