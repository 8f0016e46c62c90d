// A4 pages at 600 dpi painted straight into the page buffer: whitening a new page, solid
// copy, a two-operand raster operation, and images copied at scale 1 and enlarged twice.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "PageManager/PM_Generator.h"
#include "PmBenchHeap.h"

namespace {

constexpr int32_t kPageWidth = 4960;
constexpr int32_t kPageHeight = 7016;
// The braces make the product 64-bit, and so the totals later multiplied by the iteration count.
constexpr int64_t kPagePixels = int64_t{kPageWidth} * kPageHeight;

class Bench {
public:
    // Like a failed creation, a heap without a manager leaves generator_ null; PM_MODE_PAGE_BUFFER
    // is what selects painting into a page buffer.
    Bench()
    {
        if (heap_.memory() != nullptr)
            generator_ = PM_CreateGenerator(heap_.memory(), PmBenchHeap::renderer(), nullptr, kPageWidth, kPageHeight,
                                            PM_MODE_PAGE_BUFFER);
    }
    ~Bench() { PM_DestroyGenerator(generator_); }
    bool ready() const { return generator_ != nullptr; }
    PM_Generator* generator() const { return generator_; }
    // Turns the call's zero-for-success result into true, so callers can chain it after ready().
    bool startPage() { return PM_Generator_StartPage(generator_, kPageWidth, kPageHeight, 0, nullptr) == 0; }

private:
    PmBenchHeap heap_;
    PM_Generator* generator_ = nullptr;
};

void BM_PageBufferStart(benchmark::State& state)
{
    Bench bench;
    // The first page touches the arena's memory for the first time; that is not whitening.
    if (!bench.ready() || !bench.startPage()) {
        state.SkipWithError("no page");
        return;
    }
    // Closes the warm-up page, so that the timed loop begins with no page open.
    PM_Generator_EndPage(bench.generator());
    for (auto _ : state) {
        if (!bench.startPage()) {
            state.SkipWithError("page failed");
            return;
        }
        PM_Generator_EndPage(bench.generator());
    }
    // Three bytes a pixel, which makes 104,398,080 bytes for one page.
    state.SetBytesProcessed(int64_t(state.iterations()) * kPagePixels * 3);
}
BENCHMARK(BM_PageBufferStart)->Unit(benchmark::kMillisecond);

// The whole page as one box in the given code: one span a row.
void FillPage(benchmark::State& state, int32_t rop)
{
    // The page is started once and stays open through the loop, so each pass paints over the last
    // one's pixels and page start is not timed.
    Bench bench;
    if (!bench.ready() || !bench.startPage()) {
        state.SkipWithError("no page");
        return;
    }
    // Bounds are inclusive, hence the last row 7015 and the last column 4959.
    const PmBox box{0, kPageHeight - 1, 0, kPageWidth - 1};
    uint32_t colour = 0x12345600;
    for (auto _ : state) {
        PM_Generator_SetAttribute(bench.generator(), 0, static_cast<int32_t>(colour), nullptr, rop);
        if (PM_Generator_FillBox(bench.generator(), &box) != 0) {
            state.SkipWithError("fill failed");
            return;
        }
        PM_Generator_EndDrawing(bench.generator());
        // Gives each pass a new colour: 0x12345600 is followed by 0x13355700. The low byte stays
        // zero, and being unsigned the value may wrap without undefined behaviour.
        colour += 0x01010100;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPagePixels);
}

void BM_PageBufferSolidCopy(benchmark::State& state)
{
    FillPage(state, 12);
}
BENCHMARK(BM_PageBufferSolidCopy)->Unit(benchmark::kMillisecond);

void BM_PageBufferXor(benchmark::State& state)
{
    // Page, box and colours match the solid copy; only the raster code differs, so the gap between
    // the two results is that code's cost.
    FillPage(state, 6);
}
BENCHMARK(BM_PageBufferXor)->Unit(benchmark::kMillisecond);

// A 24-bit image of half the page's size drawn at scale 1 (range 0) or twice its size (1).
void BM_PageBufferImage(benchmark::State& state)
{
    const bool enlarged = state.range(0) != 0;
    Bench bench;
    if (!bench.ready() || !bench.startPage()) {
        state.SkipWithError("no page");
        return;
    }
    // The source is 2480 by 3508 pixels in both cases; only the drawn size changes.
    constexpr int32_t kSourceWidth = kPageWidth / 2;
    constexpr int32_t kSourceHeight = kPageHeight / 2;
    const int32_t width = enlarged ? kPageWidth : kSourceWidth;
    const int32_t height = enlarged ? kPageHeight : kSourceHeight;
    // One inclusive span for each drawn row, covering the full width. The largest values, 7015 and
    // 4959, fit in int16_t.
    std::vector<PmClipSpan> spans;
    for (int32_t y = 0; y < height; ++y)
        spans.push_back({int16_t(y), 0, int16_t(width - 1)});
    std::vector<uint8_t> pixels(size_t(kSourceWidth) * kSourceHeight * 3);
    // A byte pattern that varies from pixel to pixel, so the image is not one flat colour.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    for (auto _ : state) {
        // Setting up the image and copying in its 26,099,520 bytes are kept out of the timing;
        // EndImage and EndDrawing are what is measured.
        state.PauseTiming();
        PM_Generator_SetAttribute(bench.generator(), 0, 0, nullptr, 12);
        // Made afresh for each pass because StartImage fills in its buffer and inFile fields.
        PmImage image{0, 0, width, height, kSourceWidth, kSourceHeight, 0, 0, 0, nullptr, nullptr};
        // An image held in a file has to stop here, since the copy below writes straight to
        // image.buffer.
        if (PM_Generator_StartImage(bench.generator(), &image) != 0 || image.inFile != 0) {
            state.SkipWithError("image not in memory");
            return;
        }
        std::memcpy(image.buffer, pixels.data(), pixels.size());
        state.ResumeTiming();
        if (PM_Generator_EndImage(bench.generator(), spans.data(), height) != 0) {
            state.SkipWithError("image failed");
            return;
        }
        PM_Generator_EndDrawing(bench.generator());
    }
    // Counts drawn pixels, not source pixels, so the enlarged case reports four times as many for
    // each pass.
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
}
BENCHMARK(BM_PageBufferImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
