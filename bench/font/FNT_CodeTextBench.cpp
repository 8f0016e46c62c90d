// Text by character codes through HB_DrawCodeFont into the display list: 12-point DejaVu Sans at
// 600 dpi (a 100-pixel em) in lines of 64 characters. Warm: the glyphs come from the glyph cache
// after the first line. Uncached outlines: every line in a new size of a turned italic font, so
// each glyph is fetched as an outline and filled by the engine's rasteriser; uncached glyph
// bitmaps: every line in a new size upright, from the font service's bitmaps. Items per second
// are characters; pages are ended, untimed, before the display list fills.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Imager/HB_Api.h"
#include "SampleJobLinked.h"

namespace {

constexpr int32_t kLinesPerPage = 60;
SjJob g_job; // the colour block alone is 14 KiB

struct TextJob {
    char dir[32] = "/tmp/zeph-bench-XXXXXX";
    SjPaths paths;
    SjEntries hb = SJ_LinkedEntries();
    SjCalls calls;
    std::string log;
    HB_Handle handle = nullptr;
    std::string line;
    std::vector<float> pitches;

    bool open()
    {
        if (mkdtemp(dir) == nullptr)
            return false;
        paths = SJ_LinkedPaths(std::string(dir) + "/", "bench.prn");
        handle = SJ_OpenJob(hb, SjSettings{}, paths, g_job, calls, log);
        for (int i = 0; i < 64; ++i)
            line += static_cast<char>('!' + (i * 7) % 94);
        pitches.assign(line.size(), 58.0f);
        return handle != nullptr && startPage();
    }
    bool startPage()
    {
        SjJob& job = g_job;
        HB_PageDescriptor descriptor;
        HB_PageParameter parameter;
        SJ_MakePageBlocks(job.settings, descriptor, parameter);
        if (HB_StartPage(handle, &descriptor, &job.spool, &parameter) != 0 ||
            HB_SetColorParameter(handle, &job.colour, nullptr, nullptr) != 0)
            return false;
        const uint8_t ink[3] = {255, 255, 255};
        return HB_SetDrawMode(handle, 2) == 0 && HB_SetRopMode(handle, 1, 13) == 0 &&
               HB_SetSolidColor(handle, 2, 3, ink) == 0;
    }
    int32_t draw(float y)
    {
        const uint8_t paper[3] = {0, 0, 0};
        return HB_DrawCodeFont(handle, 200.0f, y, 2, uint16_t(line.size()), pitches.data(), uint16_t(line.size()),
                               line.data(), 1, 22, 1, 4, paper, 0, 0, 0, 0, 0);
    }
    void close()
    {
        if (handle != nullptr)
            SJ_CloseJob(hb, handle, calls);
        std::remove(paths.job.c_str());
        std::remove(paths.imageFile.c_str());
        rmdir(dir);
    }
};

enum class Lines { Warm, UncachedOutlines, UncachedBitmaps };

void runLines(benchmark::State& state, Lines kind)
{
    TextJob t;
    const bool uncached = kind != Lines::Warm;
    const bool outlines = kind == Lines::UncachedOutlines;
    if (!t.open()) {
        state.SkipWithError(("the job did not open: " + t.log).c_str());
        t.close();
        return;
    }
    int32_t n = 0;
    int64_t characters = 0;
    const std::string face = "DejaVu Sans";
    auto setFont = [&](int32_t size) {
        // Turned italic with style bit 1: drawn from outlines by the engine; upright: from glyph
        // bitmaps.
        const int32_t turn = outlines ? 300 : 0;
        uint8_t charSet = 0;
        return HB_SetLogFont(t.handle, -size, 0, turn, turn, 400, outlines ? 1 : 0, 0, 0, 0, 0, 0, 0, 0,
                             uint8_t(face.size()), reinterpret_cast<const uint8_t*>(face.data()), 0,
                             outlines ? 2 : 0, &charSet) == 0;
    };
    if (!setFont(100) || t.draw(400.0f) != 0) {
        state.SkipWithError("the first line failed");
        t.close();
        return;
    }
    for (auto _ : state) {
        if (n % kLinesPerPage == 0 && n > 0) {
            state.PauseTiming();
            const bool paged = HB_EndPage(t.handle, 0) == 0 && t.startPage();
            state.ResumeTiming();
            if (!paged) {
                state.SkipWithError("a new page failed");
                break;
            }
        }
        // Uncached: a size not drawn before in this run (the sizes come round again only after
        // the cache has long dropped them).
        if ((uncached || n % kLinesPerPage == 0) && !setFont(uncached ? 60 + n % 4000 : 100)) {
            state.SkipWithError("the font failed");
            break;
        }
        if (t.draw(300.0f + float(n % kLinesPerPage) * 110.0f) != 0) {
            state.SkipWithError("a line failed");
            break;
        }
        characters += int64_t(t.line.size());
        ++n;
    }
    state.SetItemsProcessed(characters);
    t.close();
}

void BM_CodeTextWarmCache(benchmark::State& state)
{
    runLines(state, Lines::Warm);
}
BENCHMARK(BM_CodeTextWarmCache)->Unit(benchmark::kMillisecond);

void BM_CodeTextUncachedOutlines(benchmark::State& state)
{
    runLines(state, Lines::UncachedOutlines);
}
BENCHMARK(BM_CodeTextUncachedOutlines)->Unit(benchmark::kMillisecond);

void BM_CodeTextUncachedGlyphBitmaps(benchmark::State& state)
{
    runLines(state, Lines::UncachedBitmaps);
}
BENCHMARK(BM_CodeTextUncachedGlyphBitmaps)->Unit(benchmark::kMillisecond);

} // namespace
