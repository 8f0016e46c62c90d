// Glyphs per second through the outline driver: the letters, digits and signs of a DejaVu font
// at a 100-pixel em (outlines from FreeType, taken once), as 1-bit spans (the text path's
// mode), as packed bitmaps, emboldened, and as grey spans. Items per second are glyphs.
// BM_GlyphOfScatteredPoints: one contour through hundreds or a thousand points scattered over
// a 1000 x 400 pixel box (tests/support/ScatteredGlyph.h), as a TextOut glyph drawn from a
// path can be: each row is crossed hundreds of times. It alternates with its copy a quarter
// pixel over, so that each is scan-converted (an iteration is two glyphs).
// BM_ScatteredGlyphAgain: the same glyph over and over, as a TextOut of thousands of copies of
// one path glyph too big for the glyph cache draws it: the rasteriser takes the spans it kept.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "FNT_OutlineDriver.h"
#include "MEM_Manager.h"
#include "support/FreeTypeGlyphs.h"
#include "support/ScatteredGlyph.h"

namespace {

constexpr uint32_t kListBytes = 16u << 20;
constexpr uint32_t kRenderBytes = 256u << 10;

std::vector<OutlineBuilder>& glyphs()
{
    static std::vector<OutlineBuilder> outlines = [] {
        std::vector<OutlineBuilder> all;
        FreeTypeFace face(ZEPH_REFEREE_FONT, 100);
        for (char32_t c = U'!'; c <= U'~'; ++c) {
            OutlineBuilder b;
            if (face.outline(c, b) && !b.empty())
                all.push_back(b);
        }
        return all;
    }();
    return outlines;
}

void rasterizeGlyphs(benchmark::State& state, int32_t mode, int16_t emboldening,
                     std::vector<OutlineBuilder>& outlines = glyphs())
{
    void* list = std::aligned_alloc(64, kListBytes);
    void* render = std::aligned_alloc(64, kRenderBytes);
    MEM_Manager* memory = MEM_CreateManager(list, render, kListBytes, kRenderBytes, 2, "/tmp/");
    FntOutlineDriver* driver = FNT_OutlineDriver_Create(memory, 600, 600);
    std::vector<FntOutlinePath> paths;
    for (OutlineBuilder& b : outlines)
        paths.push_back(b.path());
    if (driver == nullptr || paths.empty())
        state.SkipWithError("no driver or no glyphs");
    int64_t failed = 0;
    for (auto _ : state) {
        for (const FntOutlinePath& path : paths) {
            FntRasterResult result{};
            if (FNT_OutlineDriver_Run(driver, &result, mode, &path, emboldening, 12.0f, 0, false) != 0 ||
                result.output == nullptr)
                ++failed;
            benchmark::DoNotOptimize(result.output);
            FNT_OutlineDriver_Release(driver, &result);
        }
    }
    if (failed != 0)
        state.SkipWithError("a glyph failed");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
    FNT_OutlineDriver_Destroy(driver);
    MEM_DestroyManager(memory);
    std::free(list);
    std::free(render);
}

void BM_GlyphSpans100px(benchmark::State& state)
{
    rasterizeGlyphs(state, FNT_MODE_GLYPH_SPANS, 0);
}
BENCHMARK(BM_GlyphSpans100px);

void BM_GlyphBitmap100px(benchmark::State& state)
{
    rasterizeGlyphs(state, FNT_MODE_GLYPH_BITMAP, 0);
}
BENCHMARK(BM_GlyphBitmap100px);

void BM_GlyphEmboldened100px(benchmark::State& state)
{
    rasterizeGlyphs(state, FNT_MODE_GLYPH_SPANS, 7);
}
BENCHMARK(BM_GlyphEmboldened100px);

void BM_GlyphGreySpans100px(benchmark::State& state)
{
    rasterizeGlyphs(state, 0x3256, 0);
}
BENCHMARK(BM_GlyphGreySpans100px);

OutlineBuilder scatteredOutline(int64_t points, float dx)
{
    OutlineBuilder b;
    ScatteredGlyph shape = kScatteredGlyph;
    shape.points = static_cast<int32_t>(points);
    bool first = true;
    scatteredGlyphPoints(shape, [&](float x, float y) {
        if (first)
            b.move(x + dx, y);
        else
            b.line(x + dx, y);
        first = false;
    });
    b.close();
    return b;
}

void BM_GlyphOfScatteredPoints(benchmark::State& state)
{
    std::vector<OutlineBuilder> two{scatteredOutline(state.range(0), 0.0f), scatteredOutline(state.range(0), 0.25f)};
    rasterizeGlyphs(state, FNT_MODE_GLYPH_SPANS, 0, two);
}
BENCHMARK(BM_GlyphOfScatteredPoints)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ScatteredGlyphAgain(benchmark::State& state)
{
    std::vector<OutlineBuilder> one{scatteredOutline(state.range(0), 0.0f)};
    rasterizeGlyphs(state, FNT_MODE_GLYPH_SPANS, 0, one);
}
BENCHMARK(BM_ScatteredGlyphAgain)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
