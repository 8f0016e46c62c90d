// A host's hostile paths through the HB_* calls, one A4 600-dpi page each, from the drawing call
// to the stream written: random points anywhere in +-32768 pixels, so most of each path lies
// off the page and what reaches it crosses it thousands of times. On the printer stream (KWM)
// and on first-generation OVRA pages; the call campaigns' busiest strokes; a raster-operation
// run whose replay fails; dashed lines under a raster operation whose fill strands the heap's
// room; round-capped dashes under an axis stretched 1e20 times up and down; fills that must fail
// on a busy page; and a job opened with a huge display-list arena. Each must stay well under a
// second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "HB_Api.h"
#include "SampleJobLinked.h"
#include "support/BusyStrokes.h"
#include "support/DashedRopLines.h"
#include "support/FailedReplayRun.h"
#include "support/ScratchDir.h"
#include "support/StretchedDashes.h"

namespace {

enum class Shape { Fill, Stroke, WideStroke, NegativeWidthStroke, ShortLines };

struct HostileCase {
    Shape shape;
    int32_t points;
};

// The issue-sized cases, by benchmark argument.
constexpr HostileCase kCases[] = {
    {Shape::Fill, 56988},   {Shape::Fill, 79629},           {Shape::Stroke, 21494},
    {Shape::WideStroke, 91}, {Shape::NegativeWidthStroke, 91}, {Shape::ShortLines, 12264},
};

const char* nameOf(Shape shape)
{
    switch (shape) {
    case Shape::Fill: return "fill";
    case Shape::Stroke: return "stroke";
    case Shape::WideStroke: return "stroke 32768 wide";
    case Shape::NegativeWidthStroke: return "stroke -32768 wide";
    default: return "DrawLine";
    }
}

std::vector<HB_FloatPoint> floatPoints(int32_t n)
{
    std::mt19937 random(120);
    std::uniform_real_distribution<float> coordinate(-32768.0f, 32767.0f);
    std::vector<HB_FloatPoint> points(static_cast<size_t>(n));
    for (HB_FloatPoint& p : points)
        p = {coordinate(random), coordinate(random)};
    return points;
}

std::vector<HB_ShortPoint> shortPoints(int32_t n)
{
    std::mt19937 random(120);
    std::uniform_int_distribution<int32_t> coordinate(-32768, 32767);
    std::vector<HB_ShortPoint> points(static_cast<size_t>(n));
    for (HB_ShortPoint& p : points)
        p = {static_cast<int16_t>(coordinate(random)), static_cast<int16_t>(coordinate(random))};
    return points;
}

int32_t draw(const SjEntries& hb, HB_Handle h, const HostileCase& c, const std::vector<HB_FloatPoint>& points,
             const std::vector<HB_ShortPoint>& shorts)
{
    const uint8_t black[3] = {255, 255, 255};
    int32_t rc = hb.SetRopMode(h, 1, 13) | hb.SetFillMode(h, 2) | hb.InitClip(h) | hb.SetSolidColor(h, 1, 3, black) |
                 hb.SetSolidColor(h, 2, 3, black);
    if (c.shape == Shape::ShortLines)
        return rc | hb.SetDrawMode(h, 1) | hb.SetLineWidth(h, 1) |
               hb.DrawLine(h, static_cast<uint16_t>(shorts.size() - 1), shorts.data());
    const float width = c.shape == Shape::WideStroke ? 32768.0f : c.shape == Shape::NegativeWidthStroke ? -32768.0f : 1;
    rc |= hb.SetDrawMode(h, c.shape == Shape::Fill ? 2 : 1) | hb.SetLineWidth(h, width) | hb.InitPath(h) |
          hb.MovePoint(h, points[0].x, points[0].y) |
          hb.AddLinePath(h, static_cast<uint16_t>(points.size() - 1), points.data() + 1);
    if (c.shape == Shape::Fill)
        rc |= hb.ClosePath(h);
    return rc | hb.DrawPath(h, 0);
}

// Pages of one drawing each, on the printer stream or on first-generation OVRA pages, timed from
// the page's start to its end; `draw` returns nonzero when a call refused.
template <class Draw>
void pages(benchmark::State& state, bool ovraPages, Draw&& draw)
{
    ScratchDir dir;
    const SjEntries hb = SJ_LinkedEntries();
    SjSettings settings;
    if (ovraPages) {
        settings.pageStreamFormatter = 0x6100;
        settings.ovraPages = true;
        settings.perPageFiles = true;
        settings.jobFrame = false;
    }
    SjJob job;
    SjCalls calls;
    std::string log;
    // The spool block points into the paths: they live as long as the job.
    const SjPaths paths = SJ_LinkedPaths(dir.prefix());
    HB_Handle h = SJ_OpenJob(hb, settings, paths, job, calls, log);
    if (h == nullptr) {
        state.SkipWithError(log.c_str());
        return;
    }
    int32_t refused = 0;
    for (auto _ : state) {
        HB_PageDescriptor descriptor;
        HB_PageParameter parameter;
        SJ_MakePageBlocks(job.settings, descriptor, parameter);
        HB_SpoolBlock spool = job.spool;
        if (!job.pagePath.empty())
            std::snprintf(spool.outputFile, sizeof spool.outputFile, "%s1", job.pagePath.c_str());
        if (hb.StartPage(h, &descriptor, &spool, &parameter) != 0 ||
            hb.SetColorParameter(h, &job.colour, nullptr, nullptr) != 0) {
            state.SkipWithError("the page did not start");
            break;
        }
        refused += draw(hb, h) != 0;
        if (hb.ShowPage(h) != 0 || hb.EndPage(h, 0) != 0) {
            state.SkipWithError("the page did not end");
            break;
        }
    }
    // A drawing call that refuses the path costs nothing to speak of: say so beside the time.
    state.counters["refused"] = benchmark::Counter(refused, benchmark::Counter::kAvgIterations);
    SJ_CloseJob(hb, h, calls, !ovraPages);
}

void hostilePage(benchmark::State& state, bool ovraPages)
{
    const HostileCase& c = kCases[state.range(0)];
    state.SetLabel(std::string(nameOf(c.shape)) + ", " + std::to_string(c.points) + " points");
    const std::vector<HB_FloatPoint> points = floatPoints(c.points);
    const std::vector<HB_ShortPoint> shorts = shortPoints(c.points);
    pages(state, ovraPages, [&](const SjEntries& hb, HB_Handle h) { return draw(hb, h, c, points, shorts); });
}

void BM_HostilePathPrinterStream(benchmark::State& state)
{
    hostilePage(state, false);
}
BENCHMARK(BM_HostilePathPrinterStream)->DenseRange(0, std::size(kCases) - 1)->Unit(benchmark::kMillisecond);

void BM_HostilePathOvraPages(benchmark::State& state)
{
    hostilePage(state, true);
}
BENCHMARK(BM_HostilePathOvraPages)->DenseRange(0, std::size(kCases) - 1)->Unit(benchmark::kMillisecond);

// The call campaigns' busiest strokes (tests/support/BusyStrokes.h), whole on the page: each
// once took seconds to minutes.
void BM_BusyStrokePrinterStream(benchmark::State& state)
{
    const BusyStroke& c = kBusyStrokes[state.range(0)];
    state.SetLabel(c.name);
    std::vector<HB_FloatPoint> points(size_t(c.curves) * 3);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {c.points[2 * i], c.points[2 * i + 1]};
    // Each case has a job of its own: what it leaves alone stays as the job starts it.
    pages(state, false, [&](const SjEntries& hb, HB_Handle h) {
        int32_t rc = hb.SetLineWidth(h, c.width);
        if (c.setAxis)
            rc |= hb.SetAxis(h, c.axis[0], c.axis[1], c.axis[2], c.axis[3], c.axis[4], c.axis[5]);
        if (c.join != 0)
            rc |= hb.SetLineJoin(h, c.join);
        if (c.adjust >= 0)
            rc |= HB_AdjustStroke(h, c.adjust);
        if (c.ropMode != 0)
            rc |= hb.SetRopMode(h, c.ropMode, c.rop);
        return rc | hb.DrawBezier(h, c.curves, c.x, c.y, points.data());
    });
}
BENCHMARK(BM_BusyStrokePrinterStream)->DenseRange(0, std::size(kBusyStrokes) - 1)->Unit(benchmark::kMillisecond);

// A raster-operation run over a path the page refused (tests/support/FailedReplayRun.h), whole
// on the page: its failed replay once went again with each later drawing, for minutes.
void BM_FailedReplayRunPrinterStream(benchmark::State& state)
{
    const FailedReplayRun& c = kFailedReplayRun;
    std::vector<HB_FloatPoint> curves;
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 6; i += 2)
            curves.push_back({c.curve[i], c.curve[i + 1]});
    }
    const HB_FloatPoint refused[3] = {{c.refused[0], c.refused[1]}, {c.refused[2], c.refused[3]},
                                      {c.refused[4], c.refused[5]}};
    pages(state, false, [&](const SjEntries& hb, HB_Handle h) {
        // The refused curve and the calls after the run's end fail by design; the page must not.
        (void)hb.SetAxis(h, c.axis[0], c.axis[1], c.axis[2], c.axis[3], c.axis[4], c.axis[5]);
        (void)hb.InitPath(h);
        (void)hb.MovePoint(h, 0, 0);
        for (int32_t call = 0; call < c.curveCalls; ++call)
            (void)hb.AddBezierPath(h, 4, curves.data());
        (void)hb.InitPath(h);
        (void)hb.AddBezierPath(h, 1, refused);
        (void)hb.SetRopMode(h, c.ropMode, c.rop);
        const auto rectangle = [&] {
            (void)hb.DrawRectangle(h, c.rectangle[0], c.rectangle[1], c.rectangle[2], c.rectangle[3], 1);
        };
        rectangle();
        (void)HB_AdjustStroke(h, 0);
        for (int32_t i = 0; i < c.drawingsAfter; ++i)
            rectangle();
        return 0;
    });
}
BENCHMARK(BM_FailedReplayRunPrinterStream)->Unit(benchmark::kMillisecond);

// Dashed lines under a raster operation (tests/support/DashedRopLines.h), whole on the page: the
// second line's list blocks must find the room the first line's fill left in the heap's bottom,
// not render the page into the page file for each block (and lose the page when a fallback finds
// no room for its pattern).
void BM_DashedRopLinesPrinterStream(benchmark::State& state)
{
    const DashedRopLines& c = kDashedRopLines;
    std::mt19937 random(c.seed);
    std::vector<std::vector<HB_ShortPoint>> lines;
    for (uint16_t n : c.lines)
        lines.push_back(DashedRopLinePoints<HB_ShortPoint>(random, n));
    pages(state, false, [&](const SjEntries& hb, HB_Handle h) {
        int32_t rc = hb.SetLineWidth(h, c.width) | hb.SetRopMode(h, c.ropMode, c.rop) |
                     hb.SetLineType(h, c.dashStyle, c.dashOffset, 4, c.dashes);
        for (const std::vector<HB_ShortPoint>& points : lines)
            rc |= hb.DrawLine(h, static_cast<uint16_t>(points.size() - 1), points.data());
        return rc;
    });
}
BENCHMARK(BM_DashedRopLinesPrinterStream)->Unit(benchmark::kMillisecond);

// Round-capped dashes under an axis stretched 1e20 times up and down
// (tests/support/StretchedDashes.h), whole on the page: each cap is a column of the page, tens
// of thousands of them on each column the path crosses.
void BM_StretchedDashesPrinterStream(benchmark::State& state)
{
    const StretchedDashes& c = kStretchedDashes;
    std::vector<HB_FloatPoint> points;
    for (int32_t k = 1; k <= 14 * c.lines; ++k)
        points.push_back({StretchedDashesX(k), 0});
    pages(state, false, [&](const SjEntries& hb, HB_Handle h) {
        int32_t rc = hb.SetAxis(h, c.axis[0], c.axis[1], c.axis[2], c.axis[3], c.axis[4], c.axis[5]) |
                     hb.SetLineWidth(h, c.width) | hb.SetLineCap(h, c.cap) |
                     hb.SetLineType(h, c.dashStyle, 0, 2, c.dashes) | hb.InitPath(h) | hb.MovePoint(h, c.startX, 0);
        for (int32_t line = 0; line < c.lines; ++line)
            rc |= hb.AddLinePath(h, 14, points.data() + 14 * line);
        return rc | hb.DrawPath(h, 0);
    });
}
BENCHMARK(BM_StretchedDashesPrinterStream)->Unit(benchmark::kMillisecond);

// Fills that must fail on a busy page: each round draws rectangles of many colours, then a path
// of 400,000 points whose last is no number. Its edge table would run out of room before the
// walk met that point, and the need-memory fallback rendered and coded the whole page for a
// fill that then failed anyway (the call campaign's kwm seed 1 call 211).
void BM_FailingFillsOnABusyPage(benchmark::State& state)
{
    constexpr int32_t kRounds = 3;
    constexpr int32_t kRectangles = 1500;
    constexpr int32_t kPathPoints = 400000;
    std::mt19937 random(211);
    std::uniform_real_distribution<float> x(0.0f, 4900.0f), y(0.0f, 6900.0f), side(2.0f, 60.0f);
    std::vector<HB_FloatPoint> rectangles;
    std::vector<uint8_t> colours;
    for (int32_t i = 0; i < kRounds * kRectangles; ++i) {
        const float x0 = x(random), y0 = y(random), w = side(random), hgt = side(random);
        rectangles.insert(rectangles.end(), {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + hgt}, {x0, y0 + hgt}});
        for (int k = 0; k < 3; ++k)
            colours.push_back(static_cast<uint8_t>(random()));
    }
    std::vector<HB_FloatPoint> path(kPathPoints);
    for (int32_t i = 0; i < kPathPoints; ++i)
        path[size_t(i)] = {static_cast<float>(i % 2 == 0 ? 100 : 4800), 100.0f + static_cast<float>(i) * 0.017f};
    path.back().x = std::nanf("");
    pages(state, false, [&](const SjEntries& hb, HB_Handle h) {
        int32_t rc = hb.SetRopMode(h, 1, 13) | hb.SetFillMode(h, 2) | hb.SetDrawMode(h, 2);
        for (int32_t round = 0; round < kRounds; ++round) {
            for (int32_t i = round * kRectangles; i < (round + 1) * kRectangles; ++i) {
                rc |= hb.SetSolidColor(h, 2, 3, &colours[size_t(i) * 3]) | hb.InitPath(h) |
                      hb.MovePoint(h, rectangles[size_t(i) * 4].x, rectangles[size_t(i) * 4].y) |
                      hb.AddLinePath(h, 3, &rectangles[size_t(i) * 4 + 1]) | hb.ClosePath(h) | hb.DrawPath(h, 0);
            }
            // Refused by design.
            (void)hb.InitPath(h);
            (void)hb.MovePoint(h, path[0].x, path[0].y);
            for (size_t i = 1; i < path.size(); i += 50000)
                (void)hb.AddLinePath(h, static_cast<uint16_t>(std::min<size_t>(50000, path.size() - i)), &path[i]);
            (void)hb.ClosePath(h);
            (void)hb.DrawPath(h, 0);
        }
        return rc;
    });
}
BENCHMARK(BM_FailingFillsOnABusyPage)->Unit(benchmark::kMillisecond);

// A job opened and closed with a display-list arena of 16 MiB up to 4 GiB: the arena's pages
// are made only as the job touches them.
void BM_JobWithHugeListArena(benchmark::State& state)
{
    ScratchDir dir;
    const SjEntries hb = SJ_LinkedEntries();
    SjSettings settings;
    settings.listArenaSize = static_cast<uint32_t>(state.range(0));
    const SjPaths paths = SJ_LinkedPaths(dir.prefix());
    for (auto _ : state) {
        SjJob job;
        SjCalls calls;
        std::string log;
        HB_Handle h = SJ_OpenJob(hb, settings, paths, job, calls, log);
        if (h == nullptr || !SJ_CloseJob(hb, h, calls)) {
            state.SkipWithError(log.c_str());
            break;
        }
    }
}
BENCHMARK(BM_JobWithHugeListArena)->Arg(16 << 20)->Arg(1 << 30)->Arg(0xFFFFFFF0)->Unit(benchmark::kMillisecond);

}  // namespace
