// The bit-block transfers' hot loops on one core: the black-and-white test over a 24-bit and an
// 8-bit source, the quarter turn of a 24-bit image into a reused buffer, and an A4 600-dpi 24-bit
// image drawn through DrvBitBlt by a PDEV whose decomposer returns at once (the road's own work:
// rows copied, page colour, conversion, header and rows through the filter). Pixels per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchDecomposer.h"
#include "Memory.h"
#include "NothingChannel.h"
#include "pdev_Exports.h"
#include "pdev_Job.h"
#include "rot_Rotate.h"
#include "xlt_Blt.h"

namespace {

// Times the blit road at two depths: three benchmarks call one kernel directly on synthetic
// pixels, and the last opens a document and page and sends whole blits down the road. Source
// supplies the bitmaps. Each loop checks the call's answer and ends in SkipWithError on a failure,
// so a refused call is not reported as a fast one. The item count is pixels per iteration, which
// makes the library's items per second pixels per second.
constexpr LONG kWidth = 2000;
constexpr LONG kHeight = 1000;
// A4 at 600 dpi.
constexpr LONG kA4Width = 4960;
constexpr LONG kA4Height = 7016;

struct Source {
    // Rows are padded to a multiple of 4 bytes, as GDI bitmaps need: 5 pixels of 3 bytes give (15
    // + 3) / 4 * 4 = 16. pvScan0 points into this object's own vector, so a copy would still refer
    // to the original's pixels.
    Source(ULONG format, LONG width, LONG height, LONG bytesPerPixel)
        : stride((width * bytesPerPixel + 3) / 4 * 4), bytes(static_cast<size_t>(stride) * height)
    {
        surface.iType = STYPE_BITMAP;
        surface.iBitmapFormat = format;
        surface.sizlBitmap = {width, height};
        surface.lDelta = stride;
        surface.pvScan0 = bytes.data();
    }
    // Must stay declared before bytes: members are initialised in declaration order, and the size
    // of bytes is worked out from stride.
    LONG stride;
    std::vector<BYTE> bytes;
    SURFOBJ surface{};
};

void BM_IsBlackWhiteSource24(benchmark::State& state)
{
    Source s(BMF_24BPP, kWidth, kHeight, 3);
    // White and black in alternate runs: every pixel passes, all are looked at.
    for (size_t i = 0; i < s.bytes.size(); ++i)
        s.bytes[i] = (i / 96) % 2 == 0 ? 0xFF : 0x00;
    // Gives the three bytes of a pixel one value, so none can mix white and black, whatever the
    // run length. A run of 96 bytes is 32 pixels.
    for (LONG y = 0; y < kHeight; ++y)
        for (LONG x = 0; x < kWidth; ++x) {
            BYTE* p = s.bytes.data() + static_cast<size_t>(y) * s.stride + 3 * x;
            p[1] = p[2] = p[0];
        }
    const BRUSHOBJ brush{0, nullptr, 0};
    const SIZEL size{kWidth, kHeight};
    const POINTL at{0, 0};
    for (auto _ : state)
        if (xlt_IsBlackWhiteSource(&s.surface, &size, &at, nullptr, &brush, nullptr, 2, 0xB8) != 1) {
            state.SkipWithError("not black and white");
            break;
        }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_IsBlackWhiteSource24)->Unit(benchmark::kMillisecond);

void BM_IsBlackWhiteSource8(benchmark::State& state)
{
    Source s(BMF_8BPP, kWidth, kHeight, 1);
    // Indices alternate 0, 1, and the even stride of 2000 starts each row at 0, so the image is
    // one-pixel vertical stripes of the table's black and white.
    for (size_t i = 0; i < s.bytes.size(); ++i)
        s.bytes[i] = static_cast<BYTE>(i % 2);
    std::vector<ULONG> table = {0x000000, 0xFFFFFF};
    XLATEOBJ xlate{};
    xlate.flXlate = XO_TABLE;
    xlate.cEntries = 2;
    // Borrows the vector's storage, so table must outlive the calls and not grow.
    xlate.pulXlate = table.data();
    const BRUSHOBJ brush{0, nullptr, 0};
    const SIZEL size{kWidth, kHeight};
    const POINTL at{0, 0};
    for (auto _ : state)
        if (xlt_IsBlackWhiteSource(&s.surface, &size, &at, &xlate, &brush, nullptr, 2, 0xE2) != 1) {
            state.SkipWithError("not black and white");
            break;
        }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_IsBlackWhiteSource8)->Unit(benchmark::kMillisecond);

void BM_Rotate24(benchmark::State& state)
{
    const LONG stride = 3 * kWidth;
    std::vector<BYTE> rows(static_cast<size_t>(stride) * kHeight);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<BYTE>(i * 7);
    // Starts empty and lives outside the loop, so storage left in it by one turn is there for the
    // next; it is released once, after the timing.
    RotationBuffer buffer{};
    BYTE* out = nullptr;
    for (auto _ : state) {
        if (rot_Rotate(&buffer, kWidth, kHeight, stride, 24, rows.data(), 1, &out) != 0) {
            state.SkipWithError("no turn");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    if (buffer.data != nullptr)
        GlobalFree(buffer.data);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Rotate24)->Unit(benchmark::kMillisecond);

void BM_A4ImageThroughDrvBitBlt(benchmark::State& state)
{
    HANDLE printer = benchBridgePrinter(u"Blt Bench", "benchblt");
    PdevState* pdev = printer != nullptr ? benchBridgePdev(printer, u"Blt Bench") : nullptr;
    if (pdev == nullptr || pdev_EnableSurface(pdev) == nullptr) {
        state.SkipWithError("no PDEV");
        if (printer != nullptr)
            ClosePrinter(printer);
        return;
    }
    SURFOBJ surface = DDI_MakeSurface(pdev, kA4Width, kA4Height);
    std::u16string name = u"Bench";
    DOC_INFO_1W docInfo{name.data(), nullptr, nullptr};
    const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&docInfo));
    // Fills each slot named by HBB_SLOTS with a stub whose type is taken from the slot itself, so
    // the signatures match.
    HbFunctionTable nothing{};
#define NOTHING(slot) nothing.slot = &Nothing<decltype(nothing.slot)>::call;
    HBB_SLOTS(NOTHING)
#undef NOTHING
    bool ok = job != 0 && pdev_StartDoc(&surface, name.data(), job) && pdev_StartPage(&surface);
    // The swap waits until the document and page have started, so these go through the session's
    // own table. A null here means the set-up failed and there is nothing to restore.
    HbFunctionTable* real = ok ? pdev->channel->session->table : nullptr;
    if (ok)
        pdev->channel->session->table = &nothing;
    Source image(BMF_24BPP, kA4Width, kA4Height, 3);
    for (size_t i = 0; i < image.bytes.size(); ++i)
        image.bytes[i] = static_cast<BYTE>(i * 13);
    RECTL rect{0, 0, kA4Width, kA4Height};
    POINTL at{0, 0};
    for (auto _ : state) {
        // A failed set-up leaves before the first blit, and a failed blit stops the loop on the
        // next round; both are reported below.
        if (!ok)
            break;
        ok = DrvBitBlt(&surface, &image.surface, nullptr, nullptr, nullptr, &rect, &at, nullptr, nullptr, nullptr,
                       0xCCCC) == TRUE;
    }
    if (!ok)
        state.SkipWithError("the blit failed");
    // Put back before the page and document end, so that they reach the real decomposer; the stub
    // table is a local and must not stay in the session after the return.
    if (real != nullptr)
        pdev->channel->session->table = real;
    pdev_SendPage(&surface);
    pdev_EndDoc(&surface, 0);
    EndDocPrinter(printer);
    pdev_DisableSurface(pdev);
    pdev_DisablePdev(pdev);
    ClosePrinter(printer);
    state.SetItemsProcessed(state.iterations() * kA4Width * kA4Height);
}
BENCHMARK(BM_A4ImageThroughDrvBitBlt)->Unit(benchmark::kMillisecond);

}
