// Throughput of the display-list span writer and of the 1-bit mask scan into it.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "PageManager/PM_DLGenerator.h"
#include "PageManager/PM_Generator.h"
#include "PmBenchHeap.h"

namespace {

constexpr int32_t kPageWidth = 4960;  // A4 at 600 dpi
constexpr int32_t kPageHeight = 7016;

// A generator over the bench heap with one page started per use.
class Bench {
public:
    // Without a memory manager no generator is created and generator_ stays null, which ready()
    // reports, so a caller tests ready() before any other call.
    Bench()
    {
        if (heap_.memory() != nullptr)
            generator_ =
                PM_CreateGenerator(heap_.memory(), PmBenchHeap::renderer(), nullptr, kPageWidth, kPageHeight, 0);
    }
    // Runs before the members are destroyed, so the generator is taken down while the heap it was
    // created over still exists.
    ~Bench() { PM_DestroyGenerator(generator_); }
    bool ready() const { return generator_ != nullptr; }
    PM_Generator* generator() const { return generator_; }
    // static_cast checks nothing at run time, so this holds only as long as the generator's record
    // really is a PM_DLGenerator.
    PM_DLGenerator* record() const { return static_cast<PM_DLGenerator*>(generator_->record); }
    void startPage()
    {
        const int32_t kind = 2;
        PM_Generator_StartPage(generator_, kPageWidth, kPageHeight, 0, &kind);
    }

private:
    // Declared ahead of generator_ because the constructor body needs a finished heap to create
    // the generator from.
    PmBenchHeap heap_;
    PM_Generator* generator_ = nullptr;
};

// Both ends are inclusive: a span one pixel wide has x0 equal to x1.
struct Span {
    int32_t row;
    int32_t x0;
    int32_t x1;
};

// Glyph-like objects: a few spans per row over a dozen rows, x moving a little each row.
std::vector<std::vector<Span>> textObjects(int32_t count)
{
    // The fixed seed gives the same objects on each run, so timings can be compared.
    std::mt19937 random(3);
    std::vector<std::vector<Span>> objects(static_cast<size_t>(count));
    for (auto& object : objects) {
        // Keeps the 16 rows on the page: top is at most 6995, so the last row is at most 7010 of
        // 7015.
        const int32_t top = int32_t(random() % uint32_t(kPageHeight - 20));
        // Leaves room on the right: x is at most 4759, and with the largest jitter, widths and gap
        // the second span ends at 4801, well inside 4960.
        int32_t x = int32_t(random() % uint32_t(kPageWidth - 200));
        for (int32_t row = top; row < top + 16; ++row) {
            // The jitter of 0 to 4 is added to the object's own x, not to the previous row's, so
            // rows wobble without drifting away.
            int32_t at = x + int32_t(random() % 5);
            for (int32_t k = 0; k < 2; ++k) {
                const int32_t width = 1 + int32_t(random() % 9);
                object.push_back({row, at, at + width - 1});
                // at moves past the span and a gap of 2 to 21 pixels, so the two spans of a row
                // come left to right and never touch.
                at += width + 2 + int32_t(random() % 20);
            }
        }
    }
    return objects;
}

void BM_SpanWriter(benchmark::State& state)
{
    Bench bench;
    if (!bench.ready()) {
        state.SkipWithError("no generator");
        return;
    }
    // Built ahead of the loop so that the random generator is not timed. 20,000 objects of 16 rows
    // with two spans make 640,000 spans a page.
    const auto objects = textObjects(20000);
    int64_t spans = 0;
    for (auto _ : state) {
        // Starting and ending the page are timed too, but their cost is spread over the page's
        // 640,000 spans.
        bench.startPage();
        for (const auto& object : objects) {
            PM_Generator_SetAttribute(bench.generator(), 1, 0x10203000, nullptr, 12);
            for (const Span& s : object)
                PM_DLGenerator_PutSpan(bench.record(), s.row, s.x0, s.x1);
            PM_Generator_EndDrawing(bench.generator());
            spans += int64_t(object.size());
        }
        PM_Generator_EndPage(bench.generator());
    }
    state.SetItemsProcessed(spans);
}
BENCHMARK(BM_SpanWriter)->Unit(benchmark::kMillisecond);

// A full page of 1-bit text: lines of 40 rows with runs of 1..24 pixels, 20 blank rows between.
std::vector<uint8_t> textPage()
{
    const int32_t rowBytes = (kPageWidth + 7) / 8;
    std::vector<uint8_t> bits(size_t(rowBytes) * kPageHeight, 0);
    std::mt19937 random(5);
    for (int32_t y = 0; y < kPageHeight; ++y) {
        // Rows 0 to 39 of each 60 carry runs; rows 40 to 59 keep the zeros the vector was filled
        // with.
        if (y % 60 >= 40)
            continue;
        // Each inked row begins with a white run, then black and white alternate.
        bool on = false;
        for (int32_t x = 0; x < kPageWidth;) {
            const int32_t run = 1 + int32_t(random() % 24);
            // The last run is cut at the page's edge. The leftmost pixel is the byte's high bit:
            // pixel 10 sets 0x20 in byte 1 of its row.
            for (int32_t i = x; i < std::min(kPageWidth, x + run); ++i)
                if (on)
                    bits[size_t(y * rowBytes + i / 8)] |= uint8_t(0x80 >> (i % 8));
            x += run;
            on = !on;
        }
    }
    return bits;
}

void MaskPage(benchmark::State& state, const std::vector<uint8_t>& bits)
{
    Bench bench;
    if (!bench.ready()) {
        state.SkipWithError("no generator");
        return;
    }
    // The mask only points at the caller's bits, which must outlive the loop; the temporaries
    // passed in below last until MaskPage returns.
    const PmMask mask{0, 0, kPageHeight, kPageWidth, kPageHeight, kPageWidth, 1, bits.data()};
    for (auto _ : state) {
        bench.startPage();
        PM_Generator_SetAttribute(bench.generator(), 2, 0, nullptr, 12);
        if (PM_Generator_DrawMask(bench.generator(), &mask) != 0)
            state.SkipWithError("mask failed");
        PM_Generator_EndDrawing(bench.generator());
        PM_Generator_EndPage(bench.generator());
    }
    // Items are pixels, 34,799,360 a page. The 64-bit count matters, as 62 pages already exceed a
    // 32-bit int.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPageWidth * kPageHeight);
}

void BM_MaskScanTextPage(benchmark::State& state)
{
    MaskPage(state, textPage());
}
BENCHMARK(BM_MaskScanTextPage)->Unit(benchmark::kMillisecond);

void BM_MaskScanBlankPage(benchmark::State& state)
{
    // Same size as the text page but with no bit set, so it shows what the scan costs when there
    // is nothing to draw.
    MaskPage(state, std::vector<uint8_t>(size_t((kPageWidth + 7) / 8) * kPageHeight, 0));
}
BENCHMARK(BM_MaskScanBlankPage)->Unit(benchmark::kMillisecond);

}  // namespace
