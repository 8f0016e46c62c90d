// The image transfer's kernels: whole steps and fractional steps in destination pixels per
// second, box averaging in source pixels per second, and a full A4 600-dpi RGB page into a
// spool file through one row buffer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <vector>

#include "IMG_ImageTransfer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The seed is fixed, so a given length yields the same bytes in each run and timings stay
// comparable; the cast keeps the low eight bits of each draw.
Bytes randomBytes(size_t n)
{
    std::mt19937 random(5);
    Bytes b(n);
    for (uint8_t& v : b)
        v = static_cast<uint8_t>(random());
    return b;
}

// One table row per benchmark case. fourBytes changes the pixel size only when the destination is
// IMG_DEST_RGB, and averaging stays 0 where pixels are merely stepped over.
struct Setup {
    const char* name;
    IMG_Matrix matrix;
    uint8_t depth;
    uint32_t colorKind;
    uint32_t destinationKind;
    uint32_t fourBytes;
    uint32_t averaging;
};

// One source of w x h into the destination its matrix gives; rows into memory.
void runTransfer(benchmark::State& state, const Setup& s, uint16_t w, uint16_t h, bool countSource)
{
    const bool rgb = s.colorKind == IMG_SOURCE_RGB;
    // One-bit rows round up to whole bytes, so 1024 pixels take 128 bytes, while RGB takes 3072.
    // The result must fit 16 bits.
    const uint16_t rowBytes = static_cast<uint16_t>(s.depth == 1 ? (w + 7) / 8 : rgb ? 3 * w : w);
    const Bytes source = randomBytes(size_t(rowBytes) * h);
    // A zero a term means a quarter turn: source rows then run down the destination, so the scales
    // come from c and b, and w and h trade places below.
    const bool swapped = s.matrix.a == 0;
    const float scaleX = swapped ? std::fabs(s.matrix.c) : std::fabs(s.matrix.a);
    const float scaleY = swapped ? std::fabs(s.matrix.b) : std::fabs(s.matrix.d);
    // The cast truncates. For 1536 pixels at one third the product does not fall below 512, so no
    // column is lost.
    const auto dw = static_cast<uint16_t>((swapped ? h : w) * scaleX);
    const auto dh = static_cast<uint16_t>((swapped ? w : h) * scaleY);
    const uint32_t pixelBytes = s.destinationKind == IMG_DEST_RGB ? (s.fourBytes != 0 ? 4 : 3) : 1;
    // Sized as destinationRowBytes times destinationHeight, as set below; the three must change
    // together.
    Bytes destination(size_t(dw) * pixelBytes * dh);
    IMG_ImageTransfer t{};
    t.matrix = &s.matrix;
    t.colorKind = s.colorKind;
    t.sourceDepth = s.depth;
    t.sourceWidth = w;
    t.sourceRowBytes = rowBytes;
    t.sourceHeight = h;
    t.interleaved = 1;
    t.bitSense = 1;
    t.source = source.data();
    t.destinationKind = s.destinationKind;
    t.destinationDepth = 8;
    t.orientation = static_cast<uint32_t>(IMG_Matrix_GetOrientation(&s.matrix));
    t.destinationWidth = dw;
    t.destinationRowBytes = static_cast<uint16_t>(dw * pixelBytes);
    t.destinationHeight = dh;
    t.fourBytePixels = s.fourBytes;
    t.destination = destination.data();
    t.averagingMode = s.averaging;
    // Two three-byte colours, white then black. The transfer holds only pointers to the palette
    // and its entries, so both must outlive the loop.
    uint8_t entries[6] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
    IMG_Palette palette{1, 2, 6, entries, 0};
    t.palette = &palette;
    for (auto _ : state) {
        if (IMG_ImageTransfer_Execute(&t) != 0) {
            state.SkipWithError("transfer refused");
            // Leaves before the rate and label are set, so a refused case reports only its error.
            return;
        }
        benchmark::DoNotOptimize(destination.data());
    }
    // Halving 1536 x 1536 counts 2,359,296 source pixels per iteration, where the destination
    // would give only 589,824.
    state.SetItemsProcessed(int64_t(state.iterations()) * (countSource ? int64_t(w) * h : int64_t(dw) * dh));
    state.SetLabel(s.name);
}

// The benchmark argument is the index into this table, so reordering rows changes which case a
// numbered result refers to.
const Setup kWhole[] = {
    {"8-bit, class 0", {1, 0, 0, 1, 0, 0}, 8, IMG_SOURCE_GRAY, IMG_DEST_CHANNEL, 0, 0},
    {"8-bit, class 118", {-1, 0, 0, 1, 0, 0}, 8, IMG_SOURCE_GRAY, IMG_DEST_CHANNEL, 0, 0},
    {"8-bit, class 9", {0, 1, -1, 0, 0, 0}, 8, IMG_SOURCE_GRAY, IMG_DEST_CHANNEL, 0, 0},
    {"8-bit halved, class 0", {0.5f, 0, 0, 0.5f, 0, 0}, 8, IMG_SOURCE_GRAY, IMG_DEST_CHANNEL, 0, 0},
    {"1-bit to bytes, class 0", {1, 0, 0, 1, 0, 0}, 1, IMG_SOURCE_INDEXED, IMG_DEST_CHANNEL, 0, 0},
    {"1-bit to bytes, class 127", {0, -1, -1, 0, 0, 0}, 1, IMG_SOURCE_INDEXED, IMG_DEST_CHANNEL, 0, 0},
    {"RGB to 4-byte RGB, class 0", {1, 0, 0, 1, 0, 0}, 8, IMG_SOURCE_RGB, IMG_DEST_RGB, 1, 0},
    {"RGB, class 18", {-1, 0, 0, -1, 0, 0}, 8, IMG_SOURCE_RGB, IMG_DEST_RGB, 0, 0},
    {"gray to RGB, class 0", {1, 0, 0, 1, 0, 0}, 8, IMG_SOURCE_GRAY, IMG_DEST_RGB, 0, 0},
};

// Scales whose inverse is not whole: 1.5 advances two thirds of a source pixel per destination
// pixel, 2.5 advances 0.4.
const Setup kFractional[] = {
    {"8-bit x1.5, class 0", {1.5f, 0, 0, 1.5f, 0, 0}, 8, IMG_SOURCE_GRAY, IMG_DEST_CHANNEL, 0, 0},
    {"8-bit x1.5, class 9", {0, 1.5f, -1.5f, 0, 0, 0}, 8, IMG_SOURCE_GRAY, IMG_DEST_CHANNEL, 0, 0},
    {"1-bit x2.5 to bytes, class 0", {2.5f, 0, 0, 2.5f, 0, 0}, 1, IMG_SOURCE_INDEXED, IMG_DEST_CHANNEL, 0, 0},
    {"RGB x1.5, class 0", {1.5f, 0, 0, 1.5f, 0, 0}, 8, IMG_SOURCE_RGB, IMG_DEST_RGB, 0, 0},
};

const Setup kAveraging[] = {
    {"RGB 2x2 boxes, class 0", {0.5f, 0, 0, 0.5f, 0, 0}, 8, IMG_SOURCE_RGB, IMG_DEST_RGB, 0, IMG_AVERAGE_BOX},
    {"RGB 3x3 boxes, class 9", {0, 1 / 3.0f, -1 / 3.0f, 0, 0, 0}, 8, IMG_SOURCE_RGB, IMG_DEST_RGB, 0, IMG_AVERAGE_BOX},
    {"gray 2x2 boxes, class 0", {0.5f, 0, 0, 0.5f, 0, 0}, 8, IMG_SOURCE_GRAY, IMG_DEST_CHANNEL, 0, IMG_AVERAGE_BOX},
    {"1-bit ink count 4x4, class 0", {0.25f, 0, 0, 0.25f, 0, 0}, 1, IMG_SOURCE_INDEXED, IMG_DEST_CHANNEL, 0,
     IMG_AVERAGE_BOX},
};

void BM_TransferWholeSteps(benchmark::State& state)
{
    runTransfer(state, kWhole[state.range(0)], 1024, 1024, false);
}
// DenseRange includes both ends, hence the minus one; a row added to the table is picked up by
// itself.
BENCHMARK(BM_TransferWholeSteps)->DenseRange(0, std::size(kWhole) - 1);

void BM_TransferFractionalSteps(benchmark::State& state)
{
    runTransfer(state, kFractional[state.range(0)], 1024, 1024, false);
}
BENCHMARK(BM_TransferFractionalSteps)->DenseRange(0, std::size(kFractional) - 1);

void BM_TransferBoxAveraging(benchmark::State& state)
{
    // 1536 divides evenly by 2, 3 and 4, so no box is cut off at an edge.
    runTransfer(state, kAveraging[state.range(0)], 1536, 1536, true);
}
BENCHMARK(BM_TransferBoxAveraging)->DenseRange(0, std::size(kAveraging) - 1);

// An A4 page at 600 dpi, RGB, from memory into a spool file one row at a time.
void BM_TransferPageToSpoolFile(benchmark::State& state)
{
    const uint16_t w = 4960, h = 7016;
    const Bytes source = randomBytes(size_t(w) * 3 * h);
    Bytes row(size_t(w) * 3);
    // The temporary file is removed when it is closed.
    FILE* spool = std::tmpfile();
    if (spool == nullptr) {
        state.SkipWithError("no spool file");
        return;
    }
    const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
    IMG_ImageTransfer t{};
    t.matrix = &identity;
    t.colorKind = IMG_SOURCE_RGB;
    t.sourceDepth = 8;
    t.sourceWidth = w;
    t.sourceRowBytes = static_cast<uint16_t>(3 * w);
    t.sourceHeight = h;
    t.interleaved = 1;
    t.source = source.data();
    t.destinationKind = IMG_DEST_RGB;
    t.destinationDepth = 8;
    t.destinationWidth = w;
    t.destinationRowBytes = static_cast<uint16_t>(3 * w);
    t.destinationHeight = h;
    t.outputFile = spool;
    // Holds exactly one destination row of 14,880 bytes; the destination pointer stays null here.
    t.rowBuffer = row.data();
    for (auto _ : state) {
        // Each iteration overwrites the same 104,398,080 bytes instead of growing the file.
        std::rewind(spool);
        // Flushing inside the timed loop charges buffered bytes to the iteration that wrote them
        // and exposes late write errors.
        if (IMG_ImageTransfer_Execute(&t) != 0 || std::fflush(spool) != 0) {
            state.SkipWithError("spool write failed");
            // Breaks rather than returns, so that the file is still closed below.
            break;
        }
    }
    std::fclose(spool);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
// A fixed count bounds the output at three page writes instead of letting the library choose.
BENCHMARK(BM_TransferPageToSpoolFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
