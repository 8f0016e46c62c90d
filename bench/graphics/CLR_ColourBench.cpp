// The page colour test (exact and near grey) over grey image rows, the worst case: every pixel
// is looked at; the row translation of each translation class through xlt_CopySourceRows; and the
// image steps of clr_ConvertImageRows (built-in transform, RGB adjustment, grey output). Each on
// one core, million pixels a second as items.
#include <benchmark/benchmark.h>

#include <vector>

#include "DdiFontHost.h"
#include "Memory.h"
#include "clr_Front.h"
#include "ienc_Colour.h"
#include "xlt_Pixels.h"

namespace {

// 2048 by 64 is 131,072 pixels an iteration. A row takes 6144 bytes at 24 bits and 8192 at 32,
// both multiples of four, so rows need no padding.
constexpr LONG kWidth = 2048;
constexpr LONG kRows = 64;

// Grey pixels of every level, with a little near-grey noise when asked.
std::vector<BYTE> greyRows(bool near)
{
    std::vector<BYTE> rows(size_t(kWidth) * kRows * 3);
    for (size_t i = 0; i < rows.size(); i += 3) {
        // The level runs from 0 to 250 and starts over. The width is no multiple of 251, so rows
        // start at different levels: the second at 2048 % 251 = 40.
        const BYTE g = static_cast<BYTE>(i / 3 % 251);
        rows[i] = rows[i + 1] = rows[i + 2] = g;
        // Only green moves, by 1 at even pixels and 2 at odd ones: pixel 10 becomes 10, 11, 10 and
        // pixel 11 becomes 11, 13, 11. The upper bound keeps the sum at 191 or less, so the byte
        // cannot wrap.
        if (near && g > 2 && g < 190)
            rows[i + 1] = static_cast<BYTE>(g + 1 + (i / 3) % 2);
    }
    return rows;
}

void BM_ColourTestExact(benchmark::State& state)
{
    const std::vector<BYTE> rows = greyRows(false);
    for (auto _ : state) {
        const LONG c = ienc_ClassifyRgbRows(rows.data(), kWidth, kRows, kIencExact);
        benchmark::DoNotOptimize(c);
        if (c != kIencGrey)
            state.SkipWithError("grey rows were not grey");
    }
    // The 64-bit iteration count comes first, so the whole product is computed in 64 bits.
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}
BENCHMARK(BM_ColourTestExact);

void BM_ColourTestNearGrey(benchmark::State& state)
{
    const std::vector<BYTE> rows = greyRows(true);
    for (auto _ : state) {
        const LONG c = ienc_ClassifyRgbRows(rows.data(), kWidth, kRows, kIencNear);
        benchmark::DoNotOptimize(c);
        if (c != kIencNearGrey)
            state.SkipWithError("near-grey rows were not near grey");
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}
BENCHMARK(BM_ColourTestNearGrey);

ULONG darker(ULONG colour)
{
    // Halves the three channels in one shift; the mask drops the bit each one receives from its
    // upper neighbour. 0x010203 shifts to 0x008101 and is masked to 0x000101.
    return colour >> 1 & 0x7F7F7F;
}

// Argument: the translation class wanted (0 identity at 24 bits, 6 swap, 10 32-bit copy, 2 every
// pixel through the engine).
void BM_RowTranslation(benchmark::State& state)
{
    const LONG wanted = static_cast<LONG>(state.range(0));
    const LONG bits = wanted == 10 ? 32 : 24;
    const LONG stride = kWidth * bits / 8;
    std::vector<BYTE> pixels(size_t(stride) * kRows);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<BYTE>(i * 7);
    SURFOBJ source{};
    source.sizlBitmap = {kWidth, kRows};
    source.iBitmapFormat = bits == 32 ? BMF_32BPP : BMF_24BPP;
    source.lDelta = stride;
    source.pvScan0 = pixels.data();
    DdiXlate xlate{};
    // The callback is what sets the classes apart here; a value other than 0, 6 and 10 falls
    // through to darker.
    xlate.translate = wanted == 0 ? DDI_XlateIdentity : wanted == 6 ? DDI_XlateSwapRedBlue
                                                      : wanted == 10 ? DDI_XlateLow24
                                                                     : darker;
    // Without this test a change in the classifier would silently time another path under the same
    // argument.
    if (xlt_ClassifyTranslation(&xlate.xo, bits) != wanted) {
        state.SkipWithError("the translation is of another class");
        return;
    }
    const POINTL at{0, 0};
    for (auto _ : state) {
        HGLOBAL block = nullptr;
        // The copy comes back in a global block, locked while rows is in use. It is unlocked and
        // freed in each iteration, so the time includes the release.
        BYTE* rows = xlt_CopySourceRows(&source, kWidth, kRows, &at, &xlate.xo, 0, &block);
        benchmark::DoNotOptimize(rows);
        if (rows == nullptr) {
            state.SkipWithError("no rows");
            break;
        }
        GlobalUnlock(block);
        GlobalFree(block);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}
BENCHMARK(BM_RowTranslation)->Arg(0)->Arg(6)->Arg(10)->Arg(2);

void BM_ConvertImageRows(benchmark::State& state)
{
    // Static, so its contents outlast a call; the modes are set again each time because the end of
    // the function releases the first transform.
    static ColourRecord record{};
    record.transforms[0].mode = record.transforms[1].mode = -1;
    if (ct_BuildBuiltIn(&record.transforms[0], 5000, 22) == 0)
        record.builtIn = &record.transforms[0];
    if (clr_BuildAdjustMatrix(&record.adjust[2], 20, -10, 30) != 0) {
        state.SkipWithError("no adjustment");
        return;
    }
    // Like builtIn, this points into the record itself, so a copy of the record would still refer
    // to the original.
    record.imageAdjust = &record.adjust[2];
    record.imageSteps = kStepBuiltIn | kStepRgbAdjust | kStepKeepWhite;
    const std::vector<BYTE> rows = greyRows(true);
    std::vector<BYTE> out(rows.size());
    for (auto _ : state) {
        const int answer =
            clr_ConvertImageRows(&record, rows.data(), out.data(), kWidth, kRows, nullptr, nullptr, 0, 4, 24, 0);
        benchmark::DoNotOptimize(out.data());
        // The answer is checked in the loop so that a run without grey output is not reported as a
        // valid time.
        if (answer != 2)
            state.SkipWithError("no grey output");
    }
    ct_Release(&record.transforms[0]);
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}
BENCHMARK(BM_ConvertImageRows);

}
