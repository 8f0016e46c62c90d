/*
 * Resamples an RGB, gray or palette raster into a destination raster, held in memory or written to
 * a file one row at a time. The matrix becomes source steps per destination pixel, with a start
 * corner taken from the orientation class. From those steps and the pixel formats a kernel is
 * chosen, and the outermost samples are checked against both rasters before a walk begins.
 * Nearest-sample kernels pass one sample per pixel to an op, while averaging kernels collect a box
 * of samples in an accumulator. The file-sourced path shares the mapping and the check but seeks
 * and reads its samples instead of indexing memory.
 */
#include "IMG_ImageTransfer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "MEM_Manager.h"

namespace {

using Kernel = IMG_TransferKernel;

// A term within IMG_EPSILON of zero gives step 0, meaning no movement along that axis, instead of
// a division that explodes. A scale of 0.25 gives step 4: one destination pixel advances four
// source samples.
float reciprocal(float v)
{
    return std::fabs(v) < IMG_EPSILON ? 0.0f : 1.0f / v;
}

// Uses the same threshold as reciprocal, so a step of 0 has sign 0 and adds nothing to the box
// steps in walkBoxes.
int16_t signOf(float v)
{
    return std::fabs(v) < IMG_EPSILON ? 0 : v > 0 ? 1 : -1;
}

// A value just below an integer, such as 2.9999999, truncates to 2 and fails here. The later
// integer casts of a step that passes therefore yield the intended number.
bool whole(float v)
{
    return std::fabs(v - std::trunc(v)) < IMG_EPSILON;
}

// Truncation toward zero; values beyond any 16-bit raster are held at +-2^30, so that a
// tiny matrix term gives a sample far outside the source instead of an overflow.
int32_t truncate(float v)
{
    // 2^30 is exact as a float and still leaves room in an int32_t for adding a 16-bit start
    // coordinate.
    constexpr float kFar = 0x1p30f;
    return static_cast<int32_t>(v > kFar ? kFar : v < -kFar ? -kFar : v);
}

int32_t truncProduct(int32_t n, float step)
{
    return truncate(static_cast<float>(n) * step);
}

// Relies on the context beginning with a pointer to the manager, and copies just those bytes
// without knowing the rest of its layout. A null context yields a null manager.
MEM_Manager* memoryOf(const IMG_ImageTransfer* t)
{
    MEM_Manager* manager = nullptr;
    if (t->context != nullptr)
        std::memcpy(&manager, t->context, sizeof manager);
    return manager;
}

bool isRgbSource(const IMG_ImageTransfer* t)
{
    return t->colorKind == IMG_SOURCE_RGB;
}

// Which corner of the source the first destination pixel samples: the last column, the last
// row. False for a class that is neither axis-parallel nor a quarter turn.
bool startCorner(uint32_t orientation, bool* lastColumn, bool* lastRow)
{
    // Each corner serves two classes: one that keeps the axes (0, 100, 18, 118) and one that
    // IMG_ImageTransfer_Map treats as swapped (109, 9, 127, 27). A class added here needs its
    // place in that list too.
    switch (orientation) {
    case 0:
    case 109:
        *lastColumn = false, *lastRow = false;
        return true;
    case 9:
    case 100:
        *lastColumn = false, *lastRow = true;
        return true;
    case 18:
    case 127:
        *lastColumn = true, *lastRow = true;
        return true;
    case 27:
    case 118:
        *lastColumn = true, *lastRow = false;
        return true;
    default:
        // The outputs stay untouched on failure, so callers initialise them first.
        return false;
    }
}

// Index units of the source: bits, nibbles or bytes; a sample is found at
// row * rowUnits + column * columnUnits.
struct Grid {
    // Counted in samples for palette and gray data: a 1-bit row of 3 bytes is 24 units, so column
    // 5 of row 2 is unit 2 * 24 + 5 = 53.
    int64_t rowUnits;
    int64_t columnUnits;
    int32_t column0;  // the sample of destination pixel (0, 0)
    int32_t row0;
    int64_t planeBytes;  // row-planar colour: from one channel to the next
};

Grid gridOf(const IMG_ImageTransfer* t)
{
    Grid g{};
    g.columnUnits = 1;
    if (isRgbSource(t)) {
        g.rowUnits = t->sourceRowBytes;
        g.columnUnits = t->interleaved != 0 ? 3 : 1;
        // In row-planar colour one source row holds all reds, then all greens, then all blues,
        // each run sourceWidth bytes long. The row step is therefore still the full row bytes.
        g.planeBytes = t->interleaved != 0 ? 1 : t->sourceWidth;
    } else if (t->sourceDepth == 1) {
        // Widened to 64 bits before multiplying, because bit indexes grow eight times as fast as
        // byte offsets.
        g.rowUnits = int64_t{t->sourceRowBytes} * 8;
    } else if (t->sourceDepth == 4) {
        g.rowUnits = int64_t{t->sourceRowBytes} * 2;
    } else {
        g.rowUnits = t->sourceRowBytes;
    }
    // The result can be ignored because both entry points run IMG_ImageTransfer_Map first, which
    // refuses an unknown class.
    bool lastColumn = false, lastRow = false;
    (void)startCorner(t->orientation, &lastColumn, &lastRow);
    g.column0 = lastColumn ? t->sourceWidth - 1 : 0;
    g.row0 = lastRow ? t->sourceHeight - 1 : 0;
    return g;
}

// Bytes a source row needs for its width.
int64_t sourceRowNeed(const IMG_ImageTransfer* t)
{
    if (isRgbSource(t))
        return int64_t{t->sourceWidth} * 3;
    // Rounds up to whole bytes: 10 one-bit pixels need 2 bytes, and 5 nibbles need 3.
    if (t->sourceDepth == 1)
        return (int64_t{t->sourceWidth} + 7) / 8;
    if (t->sourceDepth == 4)
        return (int64_t{t->sourceWidth} + 1) / 2;
    return t->sourceWidth;
}

// Bytes a destination row needs for its width under the kernel.
int64_t destinationRowNeed(const IMG_ImageTransfer* t, Kernel k)
{
    const int64_t w = t->destinationWidth;
    switch (k) {
    case Kernel::Rgb_Int:
    case Kernel::Rgb:
    case Kernel::GrayToRgb_Int:
    case Kernel::GrayToRgb:
    case Kernel::AverageRgb:
        // These are the kernels that honour fourBytePixels. The palette averages and the file
        // kernels below write three bytes per pixel regardless of it.
        return w * (t->fourBytePixels != 0 ? 4 : 3);
    case Kernel::AverageBitRgb:
    case Kernel::AverageBitRgb_Upright:
    case Kernel::AverageNibbleRgb:
    case Kernel::AverageByteRgb:
    case Kernel::FileRgb_Int:
    case Kernel::FileRgb:
        return w * 3;
    case Kernel::BitToBit_Int:
    case Kernel::BitToBit:
    case Kernel::ReduceBit:
    case Kernel::ReduceBit_Upright:
    case Kernel::ReduceBitClear:
    case Kernel::ReduceBitClear_Upright:
        return (w + 7) / 8;
    default:
        // The remaining kernels write one byte per pixel.
        return w;
    }
}

// Every sample the walk takes must lie inside the source, and every row must fit its
// destination row: a record that disagrees with itself is refused, not read past its end.
bool consistent(const IMG_ImageTransfer* t, const IMG_TransferMapping* m, Kernel k, bool averaging)
{
    // Wider rows than needed are accepted as padding; shorter ones would let a walk run into the
    // next row or past the buffer.
    if (t->sourceRowBytes < sourceRowNeed(t) || t->destinationRowBytes < destinationRowNeed(t, k))
        return false;
    int32_t lastI = t->destinationHeight - 1;
    int32_t lastJ = t->destinationWidth - 1;
    if (averaging) {
        // A negative remainder means that the steps carry the last destination pixel beyond the
        // source.
        if (m->remainingWidth < 0 || m->remainingHeight < 0)
            return false;
        // A remainder of 0 copies the pixel or row before it instead of sampling.
        lastJ -= m->remainingWidth == 0 ? 1 : 0;
        lastI -= m->remainingHeight == 0 ? 1 : 0;
    }
    // Refuses an empty side, and also a single pixel or row with remainder 0, which would have no
    // predecessor to copy.
    if (lastI < 0 || lastJ < 0)
        return false;
    const Grid g = gridOf(t);
    // The truncated products move in one direction as i and j grow, so the four corners bound
    // every sample start in between. Box samples beyond a start are limited separately in
    // walkBoxes.
    for (int32_t i : {0, lastI}) {
        for (int32_t j : {0, lastJ}) {
            // Summed in 64 bits, so products held at 2^30 cannot overflow before the range test.
            const int64_t column = int64_t{g.column0} + truncProduct(i, m->sxy) + truncProduct(j, m->sxx);
            const int64_t row = int64_t{g.row0} + truncProduct(i, m->syy) + truncProduct(j, m->syx);
            if (column < 0 || column >= t->sourceWidth || row < 0 || row >= t->sourceHeight)
                return false;
        }
    }
    return true;
}

// ---- Destination rows

struct Rows {
    // Hides whether rows land in memory or pass through one shared row buffer. In the second case
    // the next row overwrites the buffer, so rows must be made in order and each finished before
    // the next begins.
    const IMG_ImageTransfer* t;
    MEM_Manager* memory;

    uint8_t* row(int32_t i) const
    {
        return t->destination != nullptr ? t->destination + size_t(i) * t->destinationRowBytes : t->rowBuffer;
    }
    // Passes a finished row on; -1 when the file refuses it.
    int32_t finish() const
    {
        if (t->destination != nullptr)
            return 0;
        // Writes the full destinationRowBytes as one item, padding included, so whatever the
        // buffer holds past the last pixel goes to the file too.
        return MEM_WriteFile(memory, t->rowBuffer, t->destinationRowBytes, 1, t->outputFile) == 1 ? 0 : -1;
    }
    // The last row as a copy of the one before it.
    int32_t repeat(int32_t i) const
    {
        // Without a memory destination there is nothing to copy: the row buffer still holds the
        // previous row, and finishing again writes it a second time. Needs i of at least 1.
        if (t->destination != nullptr)
            std::memcpy(row(i), row(i - 1), t->destinationRowBytes);
        return finish();
    }
};

// ---- Samples and pixels of the nearest-sample kernels

struct BitSource {
    const uint8_t* src;
    uint8_t invert;
    // The leftmost pixel is the top bit of its byte: k = 10 reads byte 1, shifted right by 5. The
    // inversion comes last, so users of this source see the bit sense already applied.
    uint8_t at(int64_t k) const { return static_cast<uint8_t>(((src[k >> 3] >> (7 - (k & 7))) & 1) ^ invert); }
};

struct NibbleSource {
    const uint8_t* src;
    // Even indexes take the high nibble and odd ones the low: k = 5 reads the low half of byte 2.
    uint8_t at(int64_t k) const { return static_cast<uint8_t>((src[k >> 1] >> ((k & 1) != 0 ? 0 : 4)) & 0x0F); }
};

struct ByteSource {
    const uint8_t* src;
    uint8_t at(int64_t k) const { return src[k]; }
};

struct BitToByteOp {
    BitSource s;
    // A set sample, after the bit sense is applied, becomes 0x00 and a clear one 0xFF.
    void put(uint8_t* out, int32_t j, int64_t k) const { out[j] = s.at(k) != 0 ? 0x00 : 0xFF; }
};

struct BitToBitOp {
    BitSource s;
    void put(uint8_t* out, int32_t j, int64_t k) const
    {
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (j & 7));
        // Changes a single bit and keeps the other seven, so earlier pixels of the byte survive
        // and unused bits at the row's end keep their former value. Pixel 10 uses mask 0x20 in
        // byte 1.
        out[j >> 3] = static_cast<uint8_t>(s.at(k) != 0 ? out[j >> 3] | mask : out[j >> 3] & ~mask);
    }
};

struct NibbleToByteOp {
    NibbleSource s;
    // The value stays 0 to 15; it is not stretched to the 0 to 255 range.
    void put(uint8_t* out, int32_t j, int64_t k) const { out[j] = s.at(k); }
};

struct ByteOp {
    ByteSource s;
    static constexpr int64_t kRunUnits = 1;
    static constexpr int32_t kRunBytes = 1;
    const uint8_t* runSource() const { return s.src; }
    void put(uint8_t* out, int32_t j, int64_t k) const { out[j] = s.at(k); }
};

template <int32_t Bytes>
struct GrayToRgbOp {
    ByteSource s;
    void put(uint8_t* out, int32_t j, int64_t k) const
    {
        // Source bytes are inverted on the way to RGB: 0 becomes white and 255 black.
        const uint8_t v = static_cast<uint8_t>(255 - s.at(k));
        // With four-byte pixels the fourth byte is left as it was.
        uint8_t* p = out + size_t(j) * Bytes;
        p[0] = v, p[1] = v, p[2] = v;
    }
};

template <int32_t Bytes>
struct RgbOp {
    const uint8_t* src;
    int64_t plane;  // 1 interleaved, else the width
    void put(uint8_t* out, int32_t j, int64_t k) const
    {
        uint8_t* p = out + size_t(j) * Bytes;
        // k addresses the first channel. In a planar row 100 pixels wide the other two lie at k +
        // 100 and k + 200; interleaved, at k + 1 and k + 2.
        p[0] = src[k], p[1] = src[k + plane], p[2] = src[k + 2 * plane];
    }
};

// Interleaved colour into 3-byte pixels copies whole rows when the samples run forwards.
struct RgbRunOp : RgbOp<3> {
    // Declaring kRunUnits is what makes an op satisfy CopiesRuns, so kRunBytes and runSource must
    // be provided along with it.
    static constexpr int64_t kRunUnits = 3;
    static constexpr int32_t kRunBytes = 3;
    const uint8_t* runSource() const { return src; }
};

// Ops whose samples, taken kRunUnits apart, are the destination bytes themselves.
template <class Op>
concept CopiesRuns = requires { Op::kRunUnits; };

// The nearest-sample walk: destination pixel (i, j) takes the source sample at
// column0 + trunc(i sxy) + trunc(j sxx), row0 + trunc(i syy) + trunc(j syx).
template <class Op>
int32_t walkNearest(const IMG_ImageTransfer* t, const IMG_TransferMapping* m, const Op& op, bool integral)
{
    const Rows rows{t, memoryOf(t)};
    const Grid g = gridOf(t);
    // Index of the sample for pixel (0, 0). For mirrored classes it lies at the far end of a row
    // or of the raster, and the steps then run backwards.
    const int64_t base = int64_t{g.row0} * g.rowUnits + int64_t{g.column0} * g.columnUnits;
    const int32_t width = t->destinationWidth;
    if (integral) {
        // Whole steps: one add per pixel and one per row.
        const int64_t dj = int64_t(m->sxx) * g.columnUnits + int64_t(m->syx) * g.rowUnits;
        // With interleaved colour, 300 row bytes, sxx = 2 and syy = 1, a pixel step dj is 2 * 3 =
        // 6 and a row step di is 300.
        const int64_t di = int64_t(m->sxy) * g.columnUnits + int64_t(m->syy) * g.rowUnits;
        int64_t rowStart = base;
        for (int32_t i = 0; i < t->destinationHeight; ++i, rowStart += di) {
            uint8_t* out = rows.row(i);
            bool copied = false;
            if constexpr (CopiesRuns<Op>) {
                // Tests the actual step, not the orientation: a mirrored row has a negative step
                // and a halved one a larger step, and both fall through to the loop.
                if (dj == Op::kRunUnits) {
                    std::memcpy(out, op.runSource() + rowStart, size_t(width) * Op::kRunBytes);
                    copied = true;
                }
            }
            if (!copied) {
                int64_t k = rowStart;
                for (int32_t j = 0; j < width; ++j, k += dj)
                    op.put(out, j, k);
            }
            // A failed write ends the walk; rows already written stay in the output file.
            if (rows.finish() != 0)
                return -1;
        }
        return 0;
    }
    for (int32_t i = 0; i < t->destinationHeight; ++i) {
        uint8_t* out = rows.row(i);
        // Fractional steps are truncated per product, as in consistent. Adding a rounded step
        // repeatedly could drift to samples that were not checked.
        const int32_t column = g.column0 + truncProduct(i, m->sxy);
        const int32_t row = g.row0 + truncProduct(i, m->syy);
        for (int32_t j = 0; j < width; ++j) {
            const int64_t k = int64_t(column + truncProduct(j, m->sxx)) * g.columnUnits +
                              int64_t(row + truncProduct(j, m->syx)) * g.rowUnits;
            op.put(out, j, k);
        }
        if (rows.finish() != 0)
            return -1;
    }
    return 0;
}


// ---- Box averaging

const uint8_t* paletteEntries(const IMG_ImageTransfer* t)
{
    // Colour users read three bytes per entry from this pointer, while AverageByteLookup reads it
    // as a flat table of single bytes.
    return t->palette != nullptr ? t->palette->entries : nullptr;
}

template <int32_t Bytes>
void copyPixelBefore(uint8_t* out, int32_t j)
{
    // Needs j of at least 1, which consistent ensures by refusing a one-pixel row with remainder
    // 0.
    std::memcpy(out + size_t(j) * Bytes, out + size_t(j - 1) * Bytes, Bytes);
}

// Per-channel sums of colours.
template <int32_t Bytes>
struct ColourSum {
    // 32 bits hold the sum of 16,843,009 samples of value 255, which sets the largest box that can
    // be averaged exactly.
    uint32_t r = 0, g = 0, b = 0;
    void add(const uint8_t* c) { r += c[0], g += c[1], b += c[2]; }
    void write(uint8_t* out, int32_t j, uint32_t n) const
    {
        uint8_t* p = out + size_t(j) * Bytes;
        // The division drops the fraction: a sum of 10 over 4 samples gives 2. The count n is at
        // least 1 because walkBoxes raises both box sides to 1.
        p[0] = static_cast<uint8_t>(r / n), p[1] = static_cast<uint8_t>(g / n), p[2] = static_cast<uint8_t>(b / n);
    }
    static void copyBefore(uint8_t* out, int32_t j) { copyPixelBefore<Bytes>(out, j); }
};

template <int32_t Bytes>
struct AverageRgbAcc : ColourSum<Bytes> {
    const uint8_t* src;
    int64_t plane;
    void add(int64_t k)
    {
        const uint8_t c[3] = {src[k], src[k + plane], src[k + 2 * plane]};
        // This add hides the inherited one, so the call names the base class to reach the version
        // taking a colour.
        ColourSum<Bytes>::add(c);
    }
};

struct AverageBitRgbAcc : ColourSum<3> {
    BitSource s;
    const uint8_t* entries;
    // The sample, 0 or 1, selects the three bytes at offset 0 or 3 of the palette.
    void add(int64_t k) { ColourSum<3>::add(entries + 3 * s.at(k)); }
};

struct AverageNibbleRgbAcc : ColourSum<3> {
    NibbleSource s;
    const uint8_t* entries;
    void add(int64_t k) { ColourSum<3>::add(entries + 3 * s.at(k)); }
};

struct AverageByteRgbAcc : ColourSum<3> {
    ByteSource s;
    const uint8_t* entries;
    void add(int64_t k) { ColourSum<3>::add(entries + 3 * size_t(s.at(k))); }
};

struct LevelSum {
    uint32_t sum = 0;
    // The base for one-byte results. Accumulators derived from it fill sum and inherit this
    // truncating average, unless they supply their own write.
    void write(uint8_t* out, int32_t j, uint32_t n) const { out[j] = static_cast<uint8_t>(sum / n); }
    static void copyBefore(uint8_t* out, int32_t j) { out[j] = out[j - 1]; }
};

// Ink of the selected entry: 255 minus its first byte.
struct AverageBitInkAcc : LevelSum {
    BitSource s;
    uint8_t ink[2];
    void add(int64_t k) { sum += ink[s.at(k)]; }
};

// The same values for a black-and-white palette, counting the samples on the black entry.
struct CountBitInkAcc : LevelSum {
    BitSource s;
    uint8_t blackBit;
    uint32_t black = 0;
    void add(int64_t k) { black += s.at(k) == blackBit ? 1u : 0u; }
    // Equals the average of an ink of 255 for black and 0 for white, but divides just once: 3
    // black samples of 8 give 765 / 8 = 95.
    void write(uint8_t* out, int32_t j, uint32_t n) const { out[j] = static_cast<uint8_t>(255u * black / n); }
};

struct AverageByteLookupAcc : LevelSum {
    ByteSource s;
    const uint8_t* lookup;
    // The table is indexed by the raw sample and holds one byte per value, so it must cover every
    // byte value present in the source.
    void add(int64_t k) { sum += lookup[s.at(k)]; }
};

struct AverageByteAcc : LevelSum {
    ByteSource s;
    void add(int64_t k) { sum += s.at(k); }
};

// One-bit reduction: the destination bit is set when any sample equals `wanted`.
struct ReduceBitAcc {
    BitSource s;
    uint8_t wanted;
    bool any = false;
    // One matching sample settles the result, so thin lines survive a reduction that plain
    // sampling could skip. Once found, later samples are no longer read.
    void add(int64_t k) { any = any || s.at(k) == wanted; }
    void write(uint8_t* out, int32_t j, uint32_t) const
    {
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (j & 7));
        out[j >> 3] = static_cast<uint8_t>(any ? out[j >> 3] | mask : out[j >> 3] & ~mask);
    }
    static void copyBefore(uint8_t* out, int32_t j)
    {
        // The predecessor can sit in the previous byte: for j = 8 the lowest bit of byte 0 is
        // copied to the top bit of byte 1.
        const bool before = (out[(j - 1) >> 3] & (0x80 >> ((j - 1) & 7))) != 0;
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (j & 7));
        out[j >> 3] = static_cast<uint8_t>(before ? out[j >> 3] | mask : out[j >> 3] & ~mask);
    }
};

// How many box samples fit between a coordinate and the source edge it walks towards.
int32_t roomAlong(int32_t coordinate, int16_t sign, int32_t extent)
{
    // The sample at the coordinate counts. With extent 10 and coordinate 7 there is room for 3
    // samples forwards (7, 8, 9) and 8 backwards (7 down to 0). Sign 0 does not move, so it sets
    // no limit.
    return sign > 0 ? extent - coordinate : sign < 0 ? coordinate + 1 : INT_MAX;
}

// The box walk: from each pixel's sample, boxWidth samples along the destination x direction
// and boxHeight along y; the last column and row take what remains of the source. Upright
// serves class 0 with plain one-pixel and one-row steps.
template <class Acc, bool Upright>
int32_t walkBoxes(const IMG_ImageTransfer* t, const IMG_TransferMapping* m, const Acc& prototype)
{
    const Rows rows{t, memoryOf(t)};
    const Grid g = gridOf(t);
    const int32_t width = t->destinationWidth;
    const int32_t height = t->destinationHeight;
    // Moves one source sample along destination x. When the axes are swapped signXX is 0 and
    // signYX is not, so the step is a whole source row, forwards or backwards.
    const int64_t stepX = Upright ? g.columnUnits : m->signXX * g.columnUnits + m->signYX * g.rowUnits;
    const int64_t stepY = Upright ? g.rowUnits : m->signXY * g.columnUnits + m->signYY * g.rowUnits;
    const bool swapped = m->swapped != 0;
    for (int32_t i = 0; i < height; ++i) {
        const bool lastRow = i == height - 1;
        // Remainder 0 means that the last row's start lies just past the source, so the row before
        // it is repeated.
        if (lastRow && m->remainingHeight == 0) {
            if (rows.repeat(i) != 0)
                return -1;
            break;
        }
        uint8_t* out = rows.row(i);
        const int32_t boxRows = lastRow ? m->remainingHeight : m->boxHeight;
        const int32_t column = g.column0 + truncProduct(i, m->sxy);
        const int32_t row = g.row0 + truncProduct(i, m->syy);
        for (int32_t j = 0; j < width; ++j) {
            const bool lastColumn = j == width - 1;
            if (lastColumn && m->remainingWidth == 0) {
                Acc::copyBefore(out, j);
                // Ends the pixel loop only; the row still has to be finished below.
                break;
            }
            const int32_t c = column + truncProduct(j, m->sxx);
            const int32_t r = row + truncProduct(j, m->syx);
            int32_t across = lastColumn ? m->remainingWidth : m->boxWidth;
            int32_t down = boxRows;
            if constexpr (Upright) {
                // Limits the box even where the rounded-up box size reaches past the edge, since
                // consistent verified the starting sample alone.
                across = std::min(across, t->sourceWidth - c);
                down = std::min(down, t->sourceHeight - r);
            } else if (!swapped) {
                across = std::min(across, roomAlong(c, m->signXX, t->sourceWidth));
                down = std::min(down, roomAlong(r, m->signYY, t->sourceHeight));
            } else {
                // With swapped axes destination x runs along source rows, so the width of the box
                // is limited by the source height and its height by the source width.
                across = std::min(across, roomAlong(r, m->signYX, t->sourceHeight));
                down = std::min(down, roomAlong(c, m->signXY, t->sourceWidth));
            }
            // A box side of 0, as left by a zero step, still takes its starting sample and keeps
            // the divisor nonzero.
            across = std::max(across, 1);
            down = std::max(down, 1);
            // A fresh copy per pixel clears the sums while keeping the source and palette pointers
            // set up in runKernel.
            Acc acc = prototype;
            int64_t k = int64_t(c) * g.columnUnits + int64_t(r) * g.rowUnits;
            for (int32_t y = 0; y < down; ++y, k += stepY) {
                int64_t p = k;
                for (int32_t x = 0; x < across; ++x, p += stepX)
                    acc.add(p);
            }
            // Divides by the clipped number of samples, not the nominal box size, so pixels at the
            // edge do not come out too low.
            acc.write(out, j, static_cast<uint32_t>(across) * static_cast<uint32_t>(down));
        }
        if (rows.finish() != 0)
            return -1;
    }
    return 0;
}

uint32_t brightness(const uint8_t* entry)
{
    // Ranges from 0 to 765 and serves purely to compare two entries.
    return uint32_t{entry[0]} + entry[1] + entry[2];
}

int32_t runKernel(const IMG_ImageTransfer* t, const IMG_TransferMapping* m, Kernel k)
{
    const uint8_t* src = t->source;
    // A zero bitSense flips each bit on reading, so the bit kernels can treat the sample values
    // alike for either sense.
    const BitSource bits{src, static_cast<uint8_t>(t->bitSense != 0 ? 0 : 1)};
    const bool four = t->fourBytePixels != 0;
    const int64_t plane = t->interleaved != 0 ? 1 : t->sourceWidth;
    const uint8_t* entries = paletteEntries(t);
    const bool integral = [k] {
        switch (k) {
        case Kernel::Rgb_Int:
        case Kernel::BitToByte_Int:
        case Kernel::BitToBit_Int:
        case Kernel::NibbleToByte_Int:
        case Kernel::Byte_Int:
        case Kernel::GrayToRgb_Int:
            return true;
        default:
            return false;
        }
    }();
    switch (k) {
    case Kernel::Rgb_Int:
    case Kernel::Rgb:
        if (four)
            return walkNearest(t, m, RgbOp<4>{src, plane}, integral);
        // The run op assumes three adjacent channel bytes, so planar colour has to use the plain
        // op below.
        if (t->interleaved != 0) {
            return walkNearest(t, m, RgbRunOp{{src, 1}}, integral);
        }
        return walkNearest(t, m, RgbOp<3>{src, plane}, integral);
    case Kernel::BitToByte_Int:
    case Kernel::BitToByte:
        return walkNearest(t, m, BitToByteOp{bits}, integral);
    case Kernel::BitToBit_Int:
    case Kernel::BitToBit:
        return walkNearest(t, m, BitToBitOp{bits}, integral);
    case Kernel::NibbleToByte_Int:
    case Kernel::NibbleToByte:
        return walkNearest(t, m, NibbleToByteOp{NibbleSource{src}}, integral);
    case Kernel::Byte_Int:
    case Kernel::Byte:
        return walkNearest(t, m, ByteOp{ByteSource{src}}, integral);
    case Kernel::GrayToRgb_Int:
    case Kernel::GrayToRgb:
        return four ? walkNearest(t, m, GrayToRgbOp<4>{ByteSource{src}}, integral)
                    : walkNearest(t, m, GrayToRgbOp<3>{ByteSource{src}}, integral);
    case Kernel::AverageRgb:
        if (four) {
            // The empty braces zero the inherited sums; walkBoxes copies this prototype for each
            // pixel.
            AverageRgbAcc<4> acc{};
            acc.src = src, acc.plane = plane;
            return walkBoxes<AverageRgbAcc<4>, false>(t, m, acc);
        } else {
            AverageRgbAcc<3> acc{};
            acc.src = src, acc.plane = plane;
            return walkBoxes<AverageRgbAcc<3>, false>(t, m, acc);
        }
    default:
        break;
    }
    // The rest read a palette.
    if (k != Kernel::ReduceBit && k != Kernel::ReduceBit_Upright && k != Kernel::ReduceBitClear &&
        k != Kernel::ReduceBitClear_Upright && k != Kernel::AverageByte && entries == nullptr)
        return -1;
    switch (k) {
    case Kernel::AverageBitRgb:
    case Kernel::AverageBitRgb_Upright: {
        AverageBitRgbAcc acc{};
        acc.s = bits, acc.entries = entries;
        return k == Kernel::AverageBitRgb_Upright ? walkBoxes<AverageBitRgbAcc, true>(t, m, acc)
                                                  : walkBoxes<AverageBitRgbAcc, false>(t, m, acc);
    }
    case Kernel::AverageBitInk: {
        AverageBitInkAcc acc{};
        acc.s = bits;
        acc.ink[0] = static_cast<uint8_t>(255 - entries[0]);
        acc.ink[1] = static_cast<uint8_t>(255 - entries[3]);
        return walkBoxes<AverageBitInkAcc, false>(t, m, acc);
    }
    case Kernel::CountBitInk_Upright: {
        CountBitInkAcc acc{};
        acc.s = bits;
        // The kernel choice guarantees that one entry begins with 0x00 and the other with 0xFF, so
        // testing the first settles which index is black.
        acc.blackBit = entries[0] == 0x00 ? 0 : 1;
        return walkBoxes<CountBitInkAcc, true>(t, m, acc);
    }
    case Kernel::AverageNibbleRgb: {
        AverageNibbleRgbAcc acc{};
        acc.s = NibbleSource{src}, acc.entries = entries;
        return walkBoxes<AverageNibbleRgbAcc, false>(t, m, acc);
    }
    case Kernel::AverageByteRgb: {
        AverageByteRgbAcc acc{};
        acc.s = ByteSource{src}, acc.entries = entries;
        return walkBoxes<AverageByteRgbAcc, false>(t, m, acc);
    }
    case Kernel::AverageByteLookup: {
        AverageByteLookupAcc acc{};
        acc.s = ByteSource{src}, acc.lookup = entries;
        return walkBoxes<AverageByteLookupAcc, false>(t, m, acc);
    }
    case Kernel::AverageByte: {
        AverageByteAcc acc{};
        acc.s = ByteSource{src};
        return walkBoxes<AverageByteAcc, false>(t, m, acc);
    }
    case Kernel::ReduceBit:
    case Kernel::ReduceBit_Upright:
    case Kernel::ReduceBitClear:
    case Kernel::ReduceBitClear_Upright: {
        ReduceBitAcc acc{};
        acc.s = bits;
        // The plain variants look for set samples and the Clear variants for clear ones; in both,
        // a hit produces a set destination bit.
        acc.wanted = k == Kernel::ReduceBit || k == Kernel::ReduceBit_Upright ? 1 : 0;
        const bool upright = k == Kernel::ReduceBit_Upright || k == Kernel::ReduceBitClear_Upright;
        return upright ? walkBoxes<ReduceBitAcc, true>(t, m, acc) : walkBoxes<ReduceBitAcc, false>(t, m, acc);
    }
    default:
        // The file kernels arrive here if passed in, as they have no source in memory to walk.
        return -1;
    }
}

bool nothingToDo(const IMG_ImageTransfer* t)
{
    // A side counts as empty when both of its dimensions are 0. If just one is 0 the transfer goes
    // on and consistent refuses it.
    return (t->sourceWidth == 0 && t->sourceHeight == 0) ||
           (t->destinationWidth == 0 && t->destinationHeight == 0);
}

bool integralSteps(const IMG_TransferMapping* m)
{
    return whole(m->sxx) && whole(m->syx) && whole(m->sxy) && whole(m->syy);
}

}  // namespace

// Turns the matrix and orientation into start position, steps, signs, box size and remainders. It
// fails before touching the mapping on a null argument or unknown class, and afterwards if the row
// bytes do not suit a mirrored packed source.
int32_t IMG_ImageTransfer_Map(const IMG_ImageTransfer* t, IMG_TransferMapping* m)
{
    if (t == nullptr || m == nullptr || t->matrix == nullptr)
        return -1;
    bool lastColumn = false, lastRow = false;
    if (!startCorner(t->orientation, &lastColumn, &lastRow))
        return -1;
    *m = IMG_TransferMapping{};
    int64_t offset = lastRow ? int64_t{t->sourceHeight - 1} * t->sourceRowBytes : 0;
    m->startBit = 7;
    if (isRgbSource(t)) {
        // Counted from the width, not the row bytes, so that padded rows mirror correctly.
        if (lastColumn)
            offset += t->interleaved != 0 ? 3 * (int64_t{t->sourceWidth} - 1) : int64_t{t->sourceWidth} - 1;
    } else if (t->sourceDepth == 1 || t->sourceDepth == 4) {
        const int32_t perByte = t->sourceDepth == 1 ? 8 : 2;
        if (lastColumn) {
            // Pixels of padding at the row's end. One-bit data 27 pixels wide in 4-byte rows has
            // pad 5, so the last pixel is bit 5 of byte 3. A negative pad means the row is too
            // short for its width.
            const int32_t pad = t->sourceRowBytes * perByte - t->sourceWidth;
            if (pad < 0 || pad > 127)
                return -1;
            offset += t->sourceRowBytes - 1 - pad / perByte;
            m->startBit = static_cast<int8_t>(pad % perByte);
        } else {
            // The first pixel is the top bit, or for nibbles index 1, the high half.
            m->startBit = static_cast<int8_t>(t->sourceDepth == 1 ? 7 : 1);
        }
    } else if (lastColumn) {
        offset += int64_t{t->sourceWidth} - 1;
    }
    // The walks here start from gridOf instead, so the corner rules of both must be changed
    // together.
    m->start = t->sourceOffset + static_cast<uintptr_t>(offset);

    const IMG_Matrix& x = *t->matrix;
    const bool swapped = t->orientation == 9 || t->orientation == 27 || t->orientation == 109 ||
                         t->orientation == 127;
    // Swapped means that moving along destination x moves along source rows, as in a quarter turn.
    m->swapped = swapped ? 1 : 0;
    if (!swapped) {
        // Only the two steps that the class uses are set; the other pair keeps the 0 from the
        // reset above. The reciprocal converts destination pixels per source sample into source
        // samples per destination pixel.
        m->sxx = reciprocal(x.a);
        m->syy = reciprocal(x.d);
    } else {
        m->sxy = reciprocal(x.b);
        m->syx = reciprocal(x.c);
    }
    // Nearest-sample kernels need just the steps, so signs, boxes and remainders stay 0.
    if (t->averagingMode == IMG_AVERAGE_NONE)
        return 0;

    m->signXX = signOf(m->sxx), m->signYX = signOf(m->syx);
    m->signXY = signOf(m->sxy), m->signYY = signOf(m->syy);
    const float lastW = static_cast<float>(t->destinationWidth - 1);
    const float lastH = static_cast<float>(t->destinationHeight - 1);
    // Distance from the first sample to that of the last pixel. With source width 10, step 2.5 and
    // 4 pixels it is 7, leaving a remainder of 3 samples for the last box.
    const int32_t reachX = truncate(lastH * m->sxy + lastW * m->sxx);
    const int32_t reachY = truncate(lastH * m->syy + lastW * m->syx);
    // A reach beyond the source leaves a negative remainder, which the kernels refuse.
    auto remainder = [](int32_t extent, int32_t reach) {
        // Held at the 16-bit minimum so that a very long reach stays negative when narrowed
        // instead of wrapping to a plausible remainder.
        return static_cast<int16_t>(std::max(extent - std::abs(reach), int32_t{INT16_MIN}));
    };
    int16_t remainingWidth = remainder(t->sourceWidth, reachX);
    int16_t remainingHeight = remainder(t->sourceHeight, reachY);
    // The remainders were measured along source axes; the kernels want them along destination
    // axes.
    if (swapped)
        std::swap(remainingWidth, remainingHeight);
    m->remainingWidth = remainingWidth;
    m->remainingHeight = remainingHeight;
    // Rounding up leaves no gaps between boxes but lets them overlap. Step 2.5 gives boxes of 3
    // starting at 0, 2 and 5, so sample 2 counts in two pixels.
    float boxWidth = std::ceil(std::max(std::fabs(m->sxx), std::fabs(m->syx)));
    float boxHeight = std::ceil(std::max(std::fabs(m->sxy), std::fabs(m->syy)));
    // A cap shrinks the box but not the step, so samples between boxes are then skipped. Zero
    // means no cap.
    if (t->maximumBox != 0) {
        boxWidth = std::min(boxWidth, static_cast<float>(t->maximumBox));
        boxHeight = std::min(boxHeight, static_cast<float>(t->maximumBox));
    }
    const float limitWidth = swapped ? t->sourceHeight : t->sourceWidth;
    const float limitHeight = swapped ? t->sourceWidth : t->sourceHeight;
    // Bounded by the source extent first, so that a huge step cannot overflow the 16-bit field.
    m->boxWidth = static_cast<uint16_t>(std::min(boxWidth, limitWidth));
    m->boxHeight = static_cast<uint16_t>(std::min(boxHeight, limitHeight));
    return 0;
}

// Picks the kernel from formats, averaging mode and the steps in the mapping, so the mapping must
// be filled first. None means that the combination is unsupported, which makes
// IMG_ImageTransfer_Execute fail.
IMG_TransferKernel IMG_ImageTransfer_Kernel(const IMG_ImageTransfer* t, const IMG_TransferMapping* m)
{
    if (t == nullptr || m == nullptr)
        return Kernel::None;
    const bool upright = t->orientation == 0;
    const uint8_t* entries = paletteEntries(t);
    if (t->averagingMode == IMG_AVERAGE_NONE) {
        const bool integral = integralSteps(m);
        // The _Int variants advance by integer addition, valid only when all four steps are whole.
        auto pick = [integral](Kernel whole, Kernel fractional) { return integral ? whole : fractional; };
        if (isRgbSource(t))
            return pick(Kernel::Rgb_Int, Kernel::Rgb);
        switch (t->sourceDepth) {
        case 1:
            if (t->destinationDepth == 8)
                return pick(Kernel::BitToByte_Int, Kernel::BitToByte);
            if (t->destinationDepth == 1)
                return pick(Kernel::BitToBit_Int, Kernel::BitToBit);
            return Kernel::None;
        case 4:
            return pick(Kernel::NibbleToByte_Int, Kernel::NibbleToByte);
        case 8:
            return t->destinationKind != IMG_DEST_RGB ? pick(Kernel::Byte_Int, Kernel::Byte)
                                                      : pick(Kernel::GrayToRgb_Int, Kernel::GrayToRgb);
        default:
            return Kernel::None;
        }
    }
    if (isRgbSource(t))
        return Kernel::AverageRgb;
    switch (t->sourceDepth) {
    case 1:
        if (t->averagingMode == IMG_AVERAGE_REDUCE_BITS) {
            // The darker entry is taken as ink. If entry 1 is brighter than entry 0, clear samples
            // are the ink; on a tie, or without a palette, set samples are.
            const bool clearIsInk = entries != nullptr && brightness(entries + 3) > brightness(entries);
            if (clearIsInk)
                return upright ? Kernel::ReduceBitClear_Upright : Kernel::ReduceBitClear;
            return upright ? Kernel::ReduceBit_Upright : Kernel::ReduceBit;
        }
        if (t->paletteToRgb == 1)
            return upright ? Kernel::AverageBitRgb_Upright : Kernel::AverageBitRgb;
        // Compares just the first byte of each entry, the same byte that AverageBitInk uses, so
        // the faster counting gives the same values.
        if (upright && entries != nullptr &&
            ((entries[0] == 0x00 && entries[3] == 0xFF) || (entries[0] == 0xFF && entries[3] == 0x00)))
            return Kernel::CountBitInk_Upright;
        return Kernel::AverageBitInk;
    case 4:
        return t->destinationKind == IMG_DEST_RGB ? Kernel::AverageNibbleRgb : Kernel::None;
    case 8:
        if (t->destinationKind == IMG_DEST_RGB)
            return Kernel::AverageByteRgb;
        // Lookup and gray sources differ only in whether samples pass through the table before
        // summing.
        if (t->colorKind == IMG_SOURCE_LOOKUP)
            return Kernel::AverageByteLookup;
        if (t->colorKind == IMG_SOURCE_GRAY)
            return Kernel::AverageByte;
        return Kernel::None;
    default:
        return Kernel::None;
    }
}

// Runs a transfer from memory. A null source or an empty side is success with nothing written; a
// missing destination, bad mapping, unsupported format or failed write returns -1.
int32_t IMG_ImageTransfer_Execute(const IMG_ImageTransfer* t)
{
    if (t == nullptr)
        return -1;
    if (t->source == nullptr || nothingToDo(t))
        return 0;
    if (t->destination == nullptr && (t->outputFile == nullptr || t->rowBuffer == nullptr))
        return -1;
    IMG_TransferMapping m;
    if (IMG_ImageTransfer_Map(t, &m) != 0)
        return -1;
    const Kernel k = IMG_ImageTransfer_Kernel(t, &m);
    // Comes before any pixel is read, because the walks themselves do not test their sample
    // indexes.
    if (k == Kernel::None || !consistent(t, &m, k, t->averagingMode != IMG_AVERAGE_NONE))
        return -1;
    return runKernel(t, &m, k);
}

// Nearest-sample transfer of interleaved RGB straight from a file, needing no source raster in
// memory. Without a source file or with an empty side it returns 0 and writes nothing.
int32_t IMG_ImageTransfer_FromFile(const IMG_ImageTransfer* t)
{
    if (t == nullptr)
        return -1;
    if (t->sourceFile == nullptr || nothingToDo(t))
        return 0;
    if (t->destination == nullptr && (t->outputFile == nullptr || t->rowBuffer == nullptr))
        return -1;
    IMG_TransferMapping m;
    if (IMG_ImageTransfer_Map(t, &m) != 0 || !isRgbSource(t))
        return -1;
    // Three bytes a pixel are read per sample; row-planar colour has no such samples.
    const Kernel k = integralSteps(&m) ? Kernel::FileRgb_Int : Kernel::FileRgb;
    if (t->interleaved == 0 || !consistent(t, &m, k, false))
        return -1;
    MEM_Manager* memory = memoryOf(t);
    const Grid g = gridOf(t);
    const int32_t width = t->destinationWidth;
    const size_t rowNeed = size_t(width) * 3;
    // Whole steps one pixel to the right: the row's samples lie side by side in the file.
    const bool runs = k == Kernel::FileRgb_Int && int32_t(m.sxx) == 1 && int32_t(m.syx) == 0;
    auto offsetOf = [&](int32_t column, int32_t row) {
        // The image may begin anywhere in the file, so sourceOffset is added to the position
        // inside the raster.
        return static_cast<long>(t->sourceOffset + uint64_t(row) * t->sourceRowBytes + uint64_t(column) * 3);
    };
    for (int32_t i = 0; i < t->destinationHeight; ++i) {
        const int32_t column = g.column0 + truncProduct(i, m.sxy);
        const int32_t row = g.row0 + truncProduct(i, m.syy);
        // Rows go straight into a destination in memory, else through the row buffer.
        uint8_t* out = t->destination != nullptr ? t->destination + size_t(i) * t->destinationRowBytes : t->rowBuffer;
        if (runs) {
            // Never more than the row buffer holds, nor past the source row.
            const size_t left = size_t(t->sourceRowBytes) - size_t(column) * 3;
            // May read beyond the pixels needed, filling destination padding from source padding.
            // With 10 pixels, 32-byte source rows and 40-byte destination rows, it reads 32 bytes
            // at column 0.
            const size_t bytes = std::min<size_t>(t->destinationRowBytes, left);
            // A short read is accepted as long as the rowNeed bytes of real pixels arrive, so a
            // file that ends without its last padding still works.
            if (MEM_SeekFile(memory, t->sourceFile, offsetOf(column, row), SEEK_SET) != 0 ||
                MEM_ReadFile(memory, out, 1, bytes, t->sourceFile) < rowNeed)
                return -1;
        } else {
            // Samples are not adjacent here, so each pixel has its own seek and a three-byte read.
            for (int32_t j = 0; j < width; ++j) {
                const long at = offsetOf(column + truncProduct(j, m.sxx), row + truncProduct(j, m.syx));
                if (MEM_SeekFile(memory, t->sourceFile, at, SEEK_SET) != 0 ||
                    MEM_ReadFile(memory, out + size_t(j) * 3, 3, 1, t->sourceFile) != 1)
                    return -1;
            }
        }
        // The full row length is written, so the row buffer must hold destinationRowBytes even
        // when the pixels need less.
        if (t->destination == nullptr && MEM_WriteFile(memory, out, t->destinationRowBytes, 1, t->outputFile) != 1)
            return -1;
    }
    return 0;
}

// Rounds each coordinate before subtracting, so rectangles that share an edge share its pixel
// position too: 0.4 to 2.6 becomes 0 to 3, an extent of 3. The second point must not precede the
// first, since a difference of -1 would be stored as 65535.
int32_t IMG_Point_PixelExtent(const IMG_Point* first, const IMG_Point* second, uint16_t* width, uint16_t* height)
{
    // Halves round away from zero, 2.5 to 3 and -2.5 to -3, because the truncation that follows
    // goes towards zero.
    auto round = [](float v) { return truncate(v < 0 ? v - 0.5f : v + 0.5f); };
    *width = static_cast<uint16_t>(round(second->x) - round(first->x));
    *height = static_cast<uint16_t>(round(second->y) - round(first->y));
    return 0;
}
