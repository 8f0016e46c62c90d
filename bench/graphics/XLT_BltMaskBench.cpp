// A 256 x 256 24-bit icon drawn through DrvBitBlt on the DDI road (the engine harness,
// libzephren.so, the real libzephdec.so), with a disc for its mask (ROP4 0xAACC) and without one
// (0xCCCC), on one core: what a mask costs. Icons go 64 a page in a grid; the page changes are
// not timed. And the campaign's busy masked blits: a 24-bit source of 197 x 1492 under a mask of
// noise stretched to 1044 x 5523 (0xAACC: some 67,000 tiles, each an image of the page), four a
// page over one another. And the campaign's widest: a 4-bit source of 3306 x 522 through a 16-entry
// table under a 1:1 mask of noise (0xCCAA: some 395,000 tiles), one a page.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "BenchDecomposer.h"
#include "DdiHarness.h"
#include "DdiJob.h"

namespace {

constexpr LONG kIcon = 256;
constexpr LONG kPerRow = 8;
constexpr LONG kPerPage = kPerRow * kPerRow;

struct Bitmap {
    Bitmap(ULONG format, LONG bitsPerPixel, LONG width = kIcon, LONG height = kIcon)
        : stride((width * bitsPerPixel + 31) / 32 * 4), bytes(static_cast<size_t>(stride) * height)
    {
        surface.iType = STYPE_BITMAP;
        surface.iBitmapFormat = format;
        surface.sizlBitmap = {width, height};
        surface.lDelta = stride;
        surface.pvScan0 = bytes.data();
        surface.fjBitmap = BMF_TOPDOWN;
    }
    LONG stride;
    std::vector<BYTE> bytes;
    SURFOBJ surface{};
};

// A document on the DDI road whose pages take perPage drawings each (the page changes not
// timed); draw(document, n) makes the page's nth and answers whether it succeeded.
template <class Draw>
void drawPages(benchmark::State& state, LONG perPage, Draw draw)
{
    if (benchDdiFolder().empty()) {
        state.SkipWithError("no driver folder");
        return;
    }
    DjDocument d;
    std::string log;
    if (!DJ_OpenDocument(d, benchDdiFolder(), log)) {
        DJ_CloseDocument(d, nullptr);
        state.SkipWithError(log.c_str());
        return;
    }
    bool ok = DDI_Call<PFN_DrvStartPage>(&d.driver, INDEX_DrvStartPage, &d.surface) == TRUE;
    LONG drawn = 0;
    for (auto _ : state) {
        if (!ok)
            break;
        if (drawn == perPage) {
            state.PauseTiming();
            ok = DDI_Call<PFN_DrvSendPage>(&d.driver, INDEX_DrvSendPage, &d.surface) == TRUE &&
                 DDI_Call<PFN_DrvStartPage>(&d.driver, INDEX_DrvStartPage, &d.surface) == TRUE;
            drawn = 0;
            state.ResumeTiming();
        }
        ok = ok && draw(d, drawn);
        ++drawn;
    }
    if (!ok)
        state.SkipWithError("a drawing or a page failed");
    DDI_Call<PFN_DrvSendPage>(&d.driver, INDEX_DrvSendPage, &d.surface);
    DJ_CloseDocument(d, nullptr);
    state.SetItemsProcessed(state.iterations());
}

void BM_IconThroughDdi(benchmark::State& state)
{
    const bool masked = state.range(0) != 0;
    Bitmap icon(BMF_24BPP, 24);
    for (size_t i = 0; i < icon.bytes.size(); ++i)
        icon.bytes[i] = static_cast<BYTE>(i * 13 / 7);
    Bitmap disc(BMF_1BPP, 1);
    for (LONG y = 0; y < kIcon; ++y)
        for (LONG x = 0; x < kIcon; ++x) {
            const LONG dx = 2 * x + 1 - kIcon, dy = 2 * y + 1 - kIcon;
            if (dx * dx + dy * dy <= kIcon * kIcon)
                disc.bytes[static_cast<size_t>(y * disc.stride + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    drawPages(state, kPerPage, [&](DjDocument& d, LONG drawn) {
        const LONG x = 200 + (kIcon + 40) * (drawn % kPerRow), y = 200 + (kIcon + 40) * (drawn / kPerRow);
        RECTL rect{x, y, x + kIcon, y + kIcon};
        POINTL at{0, 0};
        return DDI_Call<PFN_DrvBitBlt>(&d.driver, INDEX_DrvBitBlt, &d.surface, &icon.surface,
                                       masked ? &disc.surface : static_cast<SURFOBJ*>(nullptr),
                                       static_cast<CLIPOBJ*>(nullptr), static_cast<XLATEOBJ*>(nullptr), &rect, &at,
                                       masked ? &at : static_cast<POINTL*>(nullptr),
                                       static_cast<BRUSHOBJ*>(nullptr), &at,
                                       ROP4{masked ? 0xAACCu : 0xCCCCu}) == TRUE;
    });
}
BENCHMARK(BM_IconThroughDdi)->ArgName("masked")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Noise from the seed into each bitmap's bytes; the seed goes on.
void fillWithNoise(uint32_t& noise, std::initializer_list<Bitmap*> bitmaps)
{
    for (Bitmap* bitmap : bitmaps)
        for (BYTE& b : bitmap->bytes)
            b = static_cast<BYTE>((noise = noise * 1103515245u + 12345u) >> 16);
}

void BM_NoiseMaskedImageThroughDdi(benchmark::State& state)
{
    constexpr LONG kWidth = 197, kHeight = 1492;
    Bitmap source(BMF_24BPP, 24, kWidth, kHeight), mask(BMF_1BPP, 1, kWidth, kHeight);
    uint32_t noise = 11;
    fillWithNoise(noise, {&source, &mask});
    drawPages(state, 4, [&](DjDocument& d, LONG drawn) {
        RECTL dest{2914 - 300 * drawn, 1297, 3958 - 300 * drawn, 6820};
        RECTL src{0, 0, kWidth, kHeight};
        POINTL at{0, 0};
        return DDI_Call<PFN_DrvStretchBltROP>(&d.driver, INDEX_DrvStretchBltROP, &d.surface, &source.surface,
                                              &mask.surface, static_cast<CLIPOBJ*>(nullptr),
                                              static_cast<XLATEOBJ*>(nullptr), static_cast<COLORADJUSTMENT*>(nullptr),
                                              &at, &dest, &src, &at, ULONG{3}, static_cast<BRUSHOBJ*>(nullptr),
                                              ROP4{0xAACC}) == TRUE;
    });
}
BENCHMARK(BM_NoiseMaskedImageThroughDdi)->Unit(benchmark::kMillisecond);

void BM_WideIndexedNoiseMaskThroughDdi(benchmark::State& state)
{
    constexpr LONG kWidth = 3306, kHeight = 522;
    Bitmap source(BMF_4BPP, 4, kWidth, kHeight), mask(BMF_1BPP, 1, kWidth, kHeight);
    uint32_t noise = 5;
    fillWithNoise(noise, {&source, &mask});
    std::vector<ULONG> table(16);
    for (ULONG& c : table)
        c = ((noise = noise * 1103515245u + 12345u) >> 8) & 0xFFFFFF;
    XLATEOBJ xlate{};
    xlate.flXlate = XO_TABLE;
    xlate.cEntries = static_cast<ULONG>(table.size());
    xlate.pulXlate = table.data();
    drawPages(state, 1, [&](DjDocument& d, LONG) {
        RECTL dest{554, 4611, 554 + kWidth, 4611 + kHeight};
        POINTL at{0, 0};
        return DDI_Call<PFN_DrvBitBlt>(&d.driver, INDEX_DrvBitBlt, &d.surface, &source.surface, &mask.surface,
                                       static_cast<CLIPOBJ*>(nullptr), &xlate, &dest, &at, &at,
                                       static_cast<BRUSHOBJ*>(nullptr), &at, ROP4{0xCCAA}) == TRUE;
    });
}
BENCHMARK(BM_WideIndexedNoiseMaskThroughDdi)->Unit(benchmark::kMillisecond);

}
