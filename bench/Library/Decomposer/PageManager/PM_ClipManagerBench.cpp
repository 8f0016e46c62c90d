// Cost of clipping: primitives under a rectangular clip (flat in the primitive's size), spans
// under a free-form clip, and building a free-form clip of 7,000 rows.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "PageManager/PM_PageManager.h"
#include "PmBenchHeap.h"

namespace {

constexpr int32_t kPageWidth = 4960;  // A4 at 600 dpi
constexpr int32_t kPageHeight = 7016;

// A page manager over the bench heap.
class Bench {
public:
    Bench()
    {
        if (heap_.memory() != nullptr)
            manager_ = PM_Create(heap_.memory(), PmBenchHeap::renderer(), nullptr, 600, 600, kPageWidth - 600,
                                 kPageHeight - 600, 33);
    }
    ~Bench() { PM_Destroy(manager_); }
    bool ready() const { return manager_ != nullptr; }
    PmPageManager* manager() const { return manager_; }
    // A new page, its clip a rectangle inset by 100 pixels, one object open.
    void startPage()
    {
        const int32_t kind = 2;
        PM_StartPage(manager_, kPageWidth, kPageHeight, 0, &kind);
        PM_StartClip(manager_, 1);
        const PmRect inset{100, kPageHeight - 101, 100.0, double(kPageWidth - 101)};
        PM_FillRectangleInclusive(manager_, &inset);
        PM_EndClip(manager_);
        PM_StartDrawing(manager_, 0, 0x10203000, nullptr, 12);
    }
    void endPage()
    {
        PM_EndDrawing(manager_);
        PM_EndPage(manager_);
    }

private:
    PmBenchHeap heap_;
    PmPageManager* manager_ = nullptr;
};

constexpr int32_t kPerPage = 20000;

// Positions spread over the page so that about half the primitives cross the clip's edge.
std::vector<int32_t> positions(int32_t count, int32_t range, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<int32_t> out(static_cast<size_t>(count));
    for (int32_t& v : out)
        v = int32_t(random() % uint32_t(range));
    return out;
}

template <class Draw>
void UnderRectangle(benchmark::State& state, Draw&& draw)
{
    Bench bench;
    if (!bench.ready()) {
        state.SkipWithError("no page manager");
        return;
    }
    const auto xs = positions(kPerPage, kPageWidth, 1);
    const auto ys = positions(kPerPage, kPageHeight, 2);
    const auto size = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        bench.startPage();
        state.ResumeTiming();
        for (int32_t i = 0; i < kPerPage; ++i)
            if (draw(bench.manager(), xs[size_t(i)], ys[size_t(i)], size) != 0)
                state.SkipWithError("draw failed");
        state.PauseTiming();
        bench.endPage();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPerPage);
}

// Rectangles of `size` x `size` pixels: whole, cut to a box, or dropped.
void BM_RectangleUnderRectClip(benchmark::State& state)
{
    UnderRectangle(state, [](PmPageManager* m, int32_t x, int32_t y, int32_t size) {
        const PmRect rect{y, y + size - 1, double(x), double(x + size)};
        return PM_FillRectangle(m, &rect);
    });
}
BENCHMARK(BM_RectangleUnderRectClip)->Arg(1)->Arg(64)->Arg(4096);

void BM_SpanUnderRectClip(benchmark::State& state)
{
    UnderRectangle(state, [](PmPageManager* m, int32_t x, int32_t y, int32_t size) {
        const PmSpan span{y, double(x), double(x + size)};
        return PM_FillSpan(m, &span);
    });
}
BENCHMARK(BM_SpanUnderRectClip)->Arg(1)->Arg(64)->Arg(4096);

void BM_ColumnUnderRectClip(benchmark::State& state)
{
    UnderRectangle(state, [](PmPageManager* m, int32_t x, int32_t y, int32_t size) {
        const PmSpan column{x, double(y), double(y + size)};
        return PM_FillColumn(m, &column);
    });
}
BENCHMARK(BM_ColumnUnderRectClip)->Arg(1)->Arg(64)->Arg(4096);

// A free-form clip: every row shows eight stretches of 300 pixels, 300 apart, shifted by row.
void BuildStripes(PmPageManager* m)
{
    PM_StartClip(m, 1);
    for (int32_t y = 0; y < kPageHeight; ++y)
        for (int32_t k = 0; k < 8; ++k) {
            const int32_t x0 = k * 600 + (y % 97);
            const PmSpan span{y, double(x0), double(x0 + 299)};
            PM_FillSpanInclusive(m, &span);
        }
    PM_EndClip(m);
}

// Spans of 400 pixels under the stripes: each shows in one or two pieces. Filled: objects of
// 50 rows drawn top to bottom, as fills come. Scattered: every span on a random row, the
// worst case for the row lists' caches and for the generator.
void BM_SpanUnderFreeFormClip(benchmark::State& state)
{
    Bench bench;
    if (!bench.ready()) {
        state.SkipWithError("no page manager");
        return;
    }
    constexpr int32_t kSpans = 200000;
    const bool scattered = state.range(0) != 0;
    const auto xs = positions(kSpans, kPageWidth - 400, 3);
    auto ys = positions(kSpans, kPageHeight - 50, 4);
    if (!scattered)
        for (int32_t i = 0; i < kSpans; ++i)
            ys[size_t(i)] = ys[size_t(i - i % 50)] + i % 50;
    int64_t spans = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.startPage();
        BuildStripes(bench.manager());
        state.ResumeTiming();
        for (int32_t i = 0; i < kSpans; ++i) {
            const int32_t x = scattered ? xs[size_t(i)] : xs[size_t(i - i % 50)] + (i % 50);
            const PmSpan span{ys[size_t(i)], double(x), double(x + 400)};
            if (PM_FillSpan(bench.manager(), &span) != 0)
                state.SkipWithError("span failed");
        }
        state.PauseTiming();
        bench.endPage();
        state.ResumeTiming();
        spans += kSpans;
    }
    state.SetItemsProcessed(spans);
}
BENCHMARK(BM_SpanUnderFreeFormClip)->ArgName("scattered")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 7,000-row free-form clip from one inclusive span per row, in the given combine mode over
// the page's inset rectangle.
void BM_BuildFreeFormClip(benchmark::State& state)
{
    Bench bench;
    if (!bench.ready()) {
        state.SkipWithError("no page manager");
        return;
    }
    bench.startPage();
    const auto mode = static_cast<int32_t>(state.range(0));
    const auto xs = positions(7000, kPageWidth - 1000, 5);
    for (auto _ : state) {
        PM_InitClip(bench.manager());
        PM_StartClip(bench.manager(), mode);
        for (int32_t y = 0; y < 7000; ++y) {
            const PmSpan span{y, double(xs[size_t(y)]), double(xs[size_t(y)] + 700)};
            if (PM_FillSpanInclusive(bench.manager(), &span) != 0)
                state.SkipWithError("span failed");
        }
        if (PM_EndClip(bench.manager()) != 0)
            state.SkipWithError("end failed");
    }
    bench.endPage();
    state.SetItemsProcessed(int64_t(state.iterations()) * 7000);
}
BENCHMARK(BM_BuildFreeFormClip)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
