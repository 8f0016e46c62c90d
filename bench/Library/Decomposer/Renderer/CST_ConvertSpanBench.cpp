// CST_ConvertSpan over a 4800-pixel image row (8 inches at 600 dpi), three-byte source pixels
// into four-byte ink pixels, through the class's grid; alone, with input matching and
// adjustment, with separate planes, the simple rule, and an ICC profile in front.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "RES_ColorTables.h"
#include "Renderer/CST_Adjust.h"
#include "Renderer/CST_HostTables.h"
#include "Renderer/CST_IccProfile.h"
#include "Renderer/CST_InputMatch.h"
#include "Renderer/CST_Pipeline.h"

namespace {

constexpr uint32_t kPixels = 4800;

// Grid table 0 of our resource library.
constexpr auto kGrid = res::gridTable();

// Owns the converter, the profile and both pixel buffers for one run. The converter holds plain
// pointers to the grid and the profile, so they have to stay alive while it converts.
struct Setup {
    std::unique_ptr<CstColorConverter> cv = std::make_unique<CstColorConverter>();
    std::unique_ptr<CstIccProfile> profile = std::make_unique<CstIccProfile>();
    std::vector<uint8_t> src = std::vector<uint8_t>(3 * kPixels);
    std::vector<uint8_t> dst = std::vector<uint8_t>(4 * kPixels);

    Setup(uint32_t flags, int32_t iccMode)
    {
        // A fixed seed keeps the source bytes the same from run to run and from one benchmark to
        // the next.
        std::mt19937 random(3);
        for (uint8_t& b : src)
            b = static_cast<uint8_t>(random());
        cv->outputMode = 3;
        // The classes get identical settings, so the timing does not hang on which one is
        // converted.
        for (int t = 0; t < CST_CLASS_COUNT; ++t) {
            cv->classFlags[t] = flags;
            cv->source[t] = {9300, 18};
            cv->adjustSettings[t] = {10, 20, -30, 0};
            // Both builders read the settings stored just above, so those must be set first. The
            // tables are built whatever the flags say.
            CST_BuildInputMatch(&cv->inputMatch[t], &cv->source[t]);
            CST_BuildAdjust(&cv->adjust[t], &cv->adjustSettings[t]);
            for (int i = 0; i < 256; ++i) {
                // An identity curve: gray values pass through unchanged.
                cv->curves[t].grayCurve[i] = static_cast<uint8_t>(i);
                for (int k = 0; k < 4; ++k)
                    cv->curves[t].outputCurves[k][i] = res::dotGainCurve(16, i);
            }
            // The classes share one constant table with static lifetime, so nothing has to free
            // it.
            cv->grid[t] = kGrid.data();
        }
        // Curves, matrix and grid are filled in for each run; the mode alone tells the ICC
        // benchmarks apart.
        profile->mode = iccMode;
        // Multiplying by 257 stretches a byte over the full 16-bit range: 0 stays 0, 128 becomes
        // 32896 and 255 becomes 65535.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                profile->curves[c][i] = static_cast<uint16_t>(i * 257);
        // A strong diagonal with small non-zero terms beside it, so each channel mixes in the
        // other two.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                profile->matrix[r][c] = r == c ? 60000 : 3000;
        // A synthetic pattern, offset for each channel and masked to 16 bits, not a real profile's
        // colours.
        for (int i = 0; i < CST_ICC_GRID_SIZE; ++i)
            for (int c = 0; c < 3; ++c)
                profile->grid[i][c] = static_cast<uint16_t>((i * 13 + c * 4099) & 0xFFFF);
        cv->profile2 = profile.get();
    }
};

void runSpan(benchmark::State& state, uint32_t flags, bool planes, int32_t iccMode = CST_ICC_MODE_NONE)
{
    Setup s(flags, iccMode);
    // Source channels are interleaved: the pointers start one byte apart and step 3 bytes a pixel.
    uint8_t* srcCh[3] = {&s.src[0], &s.src[1], &s.src[2]};
    uint8_t* dstCh[4] = {&s.dst[0], &s.dst[1], &s.dst[2], &s.dst[3]};
    // Plane k starts at k * 4800, so four planes fill the 19,200-byte buffer exactly.
    if (planes)
        for (int k = 0; k < 4; ++k)
            dstCh[k] = &s.dst[k * kPixels];
    CstSpan src{3, 3, kPixels, srcCh};
    // The step follows the layout: pixel 10 of channel 2 lands at byte 42 when interleaved and at
    // byte 9610 in planes.
    CstSpan dst{4, static_cast<int16_t>(planes ? 1 : 4), kPixels, dstCh};
    for (auto _ : state) {
        benchmark::DoNotOptimize(CST_ConvertSpan(s.cv.get(), &src, &dst, 2));
        // Together with the clobber below, this makes the compiler treat the written pixels as
        // used, so the stores cannot be dropped.
        benchmark::DoNotOptimize(s.dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_SpanGrid(benchmark::State& state)
{
    runSpan(state, 0x0000, false);
}
BENCHMARK(BM_SpanGrid);

void BM_SpanGridMatchAdjust(benchmark::State& state)
{
    runSpan(state, 0x0399, false);
}
BENCHMARK(BM_SpanGridMatchAdjust);

void BM_SpanGridPlanes(benchmark::State& state)
{
    // Same flags as BM_SpanGrid, so the difference between them is the destination layout.
    runSpan(state, 0x0000, true);
}
BENCHMARK(BM_SpanGridPlanes);

void BM_SpanSimpleRule(benchmark::State& state)
{
    runSpan(state, 0x1000, false);
}
BENCHMARK(BM_SpanSimpleRule);

void BM_SpanIccMatrixGrid(benchmark::State& state)
{
    runSpan(state, 0x0041, false, CST_ICC_MODE_MATRIX);
}
BENCHMARK(BM_SpanIccMatrixGrid);

void BM_SpanIccGridGrid(benchmark::State& state)
{
    // Flags match the matrix case, so comparing the two sets the profile's grid against its
    // matrix.
    runSpan(state, 0x0041, false, CST_ICC_MODE_GRID);
}
BENCHMARK(BM_SpanIccGridGrid);

}  // namespace
