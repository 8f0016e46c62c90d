// The decomposer bridge on one core: an A4 600-dpi 24-bit image (104 MB) collected from 64 KiB
// pieces by hbb_SendImageData (the decomposer's draw stood in by a call that returns, so only the
// collection is timed), and a document's hbb_Start plus hbb_Stop on the real decomposer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchDecomposer.h"
#include "DdiHarness.h"
#include "chn_Channel.h"
#include "ddm_Context.h"
#include "ddm_DcDevmode.h"
#include "ddm_Value.h"
#include "hbb_Calls.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"

namespace {

constexpr WORD kWidth = 4960;
constexpr WORD kHeight = 7016;
// 4960 * 7016 * 3 is 104,398,080 bytes, which fits a DWORD; the first factor is widened so the
// product is computed unsigned.
constexpr DWORD kImageBytes = DWORD{kWidth} * kHeight * 3;
constexpr DWORD kPiece = 64 * 1024;

// The parameter list has to match the DrawImage slot's function pointer type exactly. Returning 0
// reports success to the bridge.
int32_t drawn(HB_Handle, float, float, float, float, float, float, float, float, uint16_t, uint16_t, int32_t, int32_t,
              uint32_t, int32_t, uint16_t, uint16_t, uint16_t, uint32_t, const uint8_t*, uint16_t, uint16_t, uint16_t,
              uint32_t, const uint8_t* mask, const uint8_t*, const char*)
{
    benchmark::DoNotOptimize(mask);
    return 0;
}

void BM_CollectA4ImageIn64KiBPieces(benchmark::State& state)
{
    // The channel is static but the session it points to is a local, so the pointer is cleared at
    // the end of the function; otherwise it would dangle once the function returns.
    static OutputChannel channel{};
    DecomposerSession session{};
    HbFunctionTable table{};
    // The only slot filled. The others stay null, so this benchmark must not reach another
    // decomposer call.
    table.DrawImage = drawn;
    session.table = &table;
    channel.session = &session;
    const std::vector<BYTE> piece(kPiece, 0x5A);
    HbbImageHeader header{};
    header.a = header.d = 1.0f;
    header.width = kWidth;
    header.height = kHeight;
    header.mask = 1; // no mask
    header.image = 2;
    header.colourSpace = 4;
    header.colourDepth = 24;
    header.dataDepth = 24;
    header.compression = 1;
    // Has to equal the total that the loop below sends, since the image is handed over in pieces
    // and this is the size announced for it.
    header.imageSize = kImageBytes;
    for (auto _ : state) {
        if (hbb_DrawImage(&channel, &header) != 0) {
            state.SkipWithError("no room for the image");
            break;
        }
        DWORD sent = 0;
        int rc = 0;
        while (rc == 0 && sent < kImageBytes) {
            // The image is not a whole number of pieces: 1592 full ones leave 64,768 bytes for the
            // last, so the 1593rd call sends less than 64 KiB.
            const DWORD n = kImageBytes - sent < kPiece ? kImageBytes - sent : kPiece;
            rc = hbb_SendImageData(&channel, piece.data(), n);
            sent += n;
        }
        // A return of 0 is not enough: a session that still has something pending after the last
        // byte means the image was never completed and the timing would be of a partial job.
        if (rc != 0 || session.pendingKind != kHbbPendingNone) {
            state.SkipWithError("the image was not drawn");
            break;
        }
    }
    // Computed in 64 bits because the total passes 4 GiB at the 42nd iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * kImageBytes);
    channel.session = nullptr;
}
BENCHMARK(BM_CollectA4ImageIn64KiBPieces)->Unit(benchmark::kMillisecond);

void BM_StartAndStopTheDecomposer(benchmark::State& state)
{
    HANDLE printer = benchBridgePrinter(u"Bridge Bench", "benchbridge");
    if (printer == nullptr) {
        state.SkipWithError("no printer");
        return;
    }
    PdevState* pdev = benchBridgePdev(printer, u"Bridge Bench");
    // The order matters: the PDEV first, then its channel, then opening that channel on the
    // printer, each tried only if the one before succeeded.
    if (pdev == nullptr || pdev_CreateChannel(pdev) != 0 || chn_OpenOnPrinter(pdev->channel, printer) != 0) {
        state.SkipWithError("no PDEV");
        ClosePrinter(printer);
        return;
    }
    for (auto _ : state) {
        // The channel is opened once outside the loop, so an iteration times just one start and
        // one stop. The stop runs even after a failed start, and both results are checked
        // together.
        const int started = hbb_Start(pdev);
        const int stopped = hbb_Stop(pdev->channel);
        if (started != 0 || stopped != 0) {
            state.SkipWithError("the decomposer did not start");
            break;
        }
    }
    // Takes things down in the reverse order of setup: the channel is closed and destroyed while
    // its PDEV still exists, and the printer handle goes last.
    chn_Close(pdev->channel, 0);
    pdev_DestroyChannel(pdev);
    pdev_DisablePdev(pdev);
    ClosePrinter(printer);
}
BENCHMARK(BM_StartAndStopTheDecomposer)->Unit(benchmark::kMillisecond);

}
