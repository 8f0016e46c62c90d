/*
 * Measures how strongly block steps show in an 8-bit image and runs its enhancement from buffer
 * set-up to delivery. Setup settles the reading order and allocates the work buffers, recording
 * them in the enhancer's block list. Run then analyses the source, smooths it when the type is 0,
 * doubles it and, without destination memory, writes the rows to the file. The enhancer struct
 * carries the state between these steps, so Setup must succeed before Run. Release walks the block
 * list and may be called again after Run, which has already called it.
 */
#include "IMG_ImageEnhancer.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "IMG_RowScalers.h"
#include "MEM_Manager.h"

namespace {

constexpr int64_t kAnalysisLimit = 1228800;
constexpr int64_t kSizeClass = 19200;
constexpr int64_t kLargeImage = 250000;
constexpr int32_t kFlatLimit = 16;
constexpr int32_t kCrossing = 20;

// The set-up's buffers come through here so that Release finds them in the block list. A zero size
// becomes 16 bytes, and a size above 0xFFFFFF00 is refused before the cast to 32 bits could cut
// it. A full list also gives null.
void* take(IMG_ImageEnhancer* e, uint64_t bytes)
{
    if (bytes == 0)
        bytes = 16;
    if (bytes > 0xFFFFFF00u || e->blockCount >= int32_t(sizeof e->blocks / sizeof e->blocks[0]))
        return nullptr;
    void* p = MEM_Alloc(e->memory, static_cast<uint32_t>(bytes));
    if (p != nullptr)
        e->blocks[e->blockCount++] = p;
    return p;
}

// A negative count is taken as 0: a processed width of 3 makes (2 x 3 - 8) x channels negative,
// and the row then gets take's 16 bytes. The counted entries start at 0.
int32_t* takeInts(IMG_ImageEnhancer* e, int64_t count)
{
    void* p = take(e, uint64_t(count > 0 ? count : 0) * sizeof(int32_t));
    if (p != nullptr)
        std::memset(p, 0, size_t(count > 0 ? count : 0) * sizeof(int32_t));
    return static_cast<int32_t*>(p);
}

// Where processed pixel (0, 0) is in the source and how to step through it, by class.
bool readingOrder(IMG_ImageEnhancer* e)
{
    const int32_t c = e->channels, s = e->rowStride;
    const int32_t w = e->width, h = e->height;
    const int32_t lastRow = h > 0 ? (h - 1) * s : 0, lastPixel = w > 0 ? (w - 1) * c : 0;
    struct Order {
        int32_t startOffset, pixelStep, rowStep;
        bool turned;
    } o{};
    // For a 3 x 2 image of one channel, class 9 starts at byte 3 with steps -3 and 1: the
    // processed rows are bytes 3 0, 4 1 and 5 2, so 2 wide and 3 high.
    switch (e->orientation) {
    case 0: o = {0, c, s, false}; break;
    case 9: o = {lastRow, -s, c, true}; break;
    case 18: o = {lastRow + lastPixel, -c, -s, false}; break;
    case 27: o = {lastPixel, s, -c, true}; break;
    // y mirrored: the last row comes first.
    case 100: o = {lastRow, c, -s, false}; break;
    case 109: o = {0, s, c, true}; break;
    // x mirrored: each row from its last pixel.
    case 118: o = {lastPixel, -c, s, false}; break;
    case 127: o = {lastRow + lastPixel, -s, -c, true}; break;
    // Setup turns this into its -1 before anything is allocated.
    default: return false;
    }
    e->start = e->pixels + o.startOffset;
    e->pixelStep = o.pixelStep;
    e->rowStep = o.rowStep;
    e->processedWidth = o.turned ? e->height : e->width;
    e->processedHeight = o.turned ? e->width : e->height;
    e->gather = e->orientation != 0 ? 1 : 0;
    return true;
}

// All six pairs must differ by less than 16, so the four samples span at most 15: 100 115 100 115
// is flat, 100 108 116 108 is not.
bool flat(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return std::abs(a - b) < kFlatLimit && std::abs(a - c) < kFlatLimit && std::abs(a - d) < kFlatLimit &&
           std::abs(b - c) < kFlatLimit && std::abs(b - d) < kFlatLimit && std::abs(c - d) < kFlatLimit;
}

int32_t crossing(const int32_t a[4], const int32_t b[4])
{
    // A clean step of d gives d - 3d = -2d, an alternation of d gives 3d. Over both lines a step
    // of 6 makes -24 and passes -kCrossing, a step of 5 makes -20 and does not; an alternation of
    // 4 makes 24.
    auto line = [](const int32_t v[4]) {
        return std::abs(v[0] - v[1]) + std::abs(v[1] - v[2]) + std::abs(v[2] - v[3]) -
               3 * (std::abs(v[0] - v[2]) + std::abs(v[1] - v[3])) / 2;
    };
    return line(a) + line(b);
}

// The source in storage order: the middle (or only) channel and the outer two.
struct Samples {
    const uint8_t* p;
    int32_t stride, channels;
    const uint8_t* at(int32_t x, int32_t y) const { return p + std::ptrdiff_t(y) * stride + x * channels; }
    int32_t g(int32_t x, int32_t y) const { return at(x, y)[channels == 3 ? 1 : 0]; }
    int32_t c0(int32_t x, int32_t y) const { return at(x, y)[0]; }
    int32_t c2(int32_t x, int32_t y) const { return at(x, y)[2]; }
};

// Lowers the measure of a colour image by its mean colour difference n, the share o of pixels
// whose middle channel dominates, and the mean change p between flat runs. With n 15, o 0.06, p 5
// and a ratio under 1.4 the weight is 0.5 x 0.7 = 0.35, which Analyse turns into q 2.
double colourWeight(double n, double o, double p, int64_t dominant, int64_t pairs)
{
    const double faint = o >= 0.05 ? 0.5 : 0.3;
    double w;
    if (n < 20)
        w = faint;
    else if (p < 10)
        w = n >= 40 ? 0.7 : faint;
    else
        w = p < 15 ? 0.8 : 1.0;
    // pairs starts at 1 in Analyse, so the division is defined. Once more than a few pixels are
    // counted, a low ratio means that dominant pixels mostly have another one two columns to their
    // left.
    if (double(dominant) / double(pairs) < 1.4) {
        if (o > 0.2)
            w *= 0.3;
        else if (o > 0.15 && p < 10)
            w *= 0.5;
        else if (o > 0.05 && p < 10)
            w *= 0.7;
    }
    return w;
}

// Steps where block corners meet: crossings of the block boundaries in flat surroundings.
// false when the image is too low to count them (type 2).
bool adjustByCorners(const Samples& s, int32_t w, int32_t h, int64_t groups, int32_t q, double* m)
{
    // Below 4 rows the measure is left as it is and the analysis goes on. Heights 4 to 7 make (h -
    // 4) / 4 zero, so they return false further down.
    if (h < 4)
        return true;
    int64_t quietPlus = 0, quietMinus = 0, busyPlus = 0, busyMinus = 0, flips = 0;
    for (int32_t y = 2; y <= h - 3; y += 4)
        for (int32_t x = 8; x + 9 <= w; x += 8) {
            auto tally = [&](int32_t X, bool quiet) {
                if (X > kCrossing)
                    ++(quiet ? quietPlus : busyPlus);
                else if (X < -kCrossing)
                    ++(quiet ? quietMinus : busyMinus);
            };
            // The run through the corner must be flat to be tallied at all; the parallel run
            // beside it then decides between the quiet and the busy counters.
            const int32_t across[4] = {s.g(x - 2, y), s.g(x - 1, y), s.g(x, y), s.g(x + 1, y)};
            if (flat(across[0], across[1], across[2], across[3])) {
                const int32_t above[4] = {s.g(x - 2, y - 1), s.g(x - 1, y - 1), s.g(x, y - 1), s.g(x + 1, y - 1)};
                tally(crossing(across, above), flat(above[0], above[1], above[2], above[3]));
            }
            const int32_t down[4] = {s.g(x, y - 2), s.g(x, y - 1), s.g(x, y), s.g(x, y + 1)};
            if (flat(down[0], down[1], down[2], down[3])) {
                const int32_t left[4] = {s.g(x - 1, y - 2), s.g(x - 1, y - 1), s.g(x - 1, y), s.g(x - 1, y + 1)};
                tally(crossing(down, left), flat(left[0], left[1], left[2], left[3]));
            }
            if (s.channels == 3) {
                auto below0 = [&](int32_t X, int32_t Y) { return s.c0(X, Y) < s.g(X, Y); };
                auto below2 = [&](int32_t X, int32_t Y) { return s.c2(X, Y) < s.g(X, Y); };
                // A flip means that an outer channel is below the middle one on one side of the
                // boundary and not on the other. It has to occur both across and down to be
                // counted.
                const bool acrossFlip = below0(x - 1, y) != below0(x, y) || below2(x - 1, y) != below2(x, y);
                const bool downFlip = below0(x, y - 1) != below0(x, y) || below2(x, y - 1) != below2(x, y);
                if (acrossFlip && downFlip)
                    ++flips;
            }
        }
    const int64_t cells = (s.channels == 3 ? groups : int64_t((w - 8) / 8)) * int64_t((h - 4) / 4);
    if (h == 4 || cells <= 0)
        return false;
    const double c = double(cells);
    // The product needs both signs: over 100 cells, 10 plus and 10 minus crossings give 0.1 x 0.1
    // x 1000 = 10, while 20 of one sign and none of the other give 0.
    double fq = double(quietPlus) / c * (double(quietMinus) / c) * 1000;
    double fb = double(busyPlus) / c * (double(busyMinus) / c) * 1000;
    if (s.channels == 3 && double(flips) / c > 0.1) {
        fq *= 2;
        fb *= 2;
    }
    // The result is capped at 1.4. With q 0, a measure of 0.8, fq 1.2 and fb 0.1, the addition is
    // 1.2 - 0.5 = 0.7 and the cap turns 1.5 into 1.4.
    auto raise = [m](double by) { *m = *m + by < 1.4 ? *m + by : 1.4; };
    if (fq > 0.2) {
        if (q == 1) {
            if ((fq > 0.7 || fb > 0.7) && *m > 0.5)
                raise(0.5);
        } else if (fq + fb > 2) {
            raise(0.8);
        } else if (*m > 0.4 && *m < 1.2 && (fq > 1 || fb > 1.5)) {
            raise(fq > fb ? fq - 0.5 : fb > 5 * fq ? fb - 0.5 : fb - 1);
        } else if (*m > 0.4 && *m < 1.2 && (fq > 0.7 || fb > 0.7)) {
            raise(fq > fb ? fq - 0.5 : fb > 5 * fq ? fb - 0.2 : fb - 0.5);
        }
    } else if (fq < 0.2 && fb > 0.7 && *m > 0.75) {
        *m -= 0.5;
    }
    return true;
}

}  // namespace

int32_t IMG_ImageEnhance_Analyse(IMG_ImageEnhancer* e, double limit1, double limit2, double limit3)
{
    const int32_t w = e->width, h = e->height;
    const int64_t area = int64_t{w} * h;
    e->mode = 0;
    e->strong = 0;
    e->measure = 0;
    e->phase = 0;
    // Large images, from 1280 x 960 pixels on, skip the analysis; type 2 also keeps Run from
    // smoothing them.
    if (area >= kAnalysisLimit) {
        e->mode = 1;
        return 2;
    }
    const Samples s{e->pixels, e->rowStride, e->channels};
    const bool colour = e->channels == 3;
    int64_t count[8] = {}, sum[8] = {}, variation = 0, dominant = 0, pairs = 1, chroma = 0;
    // A phase tests the step between columns x - 1 and x, for x = phase + 4 and on in steps of 8.
    // Phase 4 thus matches a block grid that starts at column 0.
    for (int32_t phase = 0; phase < 8; ++phase) {
        bool havePrevious = false;
        int32_t previous = 0;
        for (int32_t y = 1; y <= h - 1; y += 4)
            for (int32_t x = phase + 4; x + 13 <= w; x += 8) {
                const int32_t t = s.g(x - 2, y), o = s.g(x - 1, y), u = s.g(x, y), v = s.g(x + 1, y);
                if (flat(t, o, u, v)) {
                    ++count[phase];
                    // The inner step less the mean of the outer two: 100 100 106 106 adds 6, the
                    // ramp 100 102 104 106 adds 2 - 2 = 0, so even gradients do not count as block
                    // steps.
                    sum[phase] += std::abs(o - u) - (std::abs(u - v) + std::abs(t - o)) / 2;
                    if (colour && havePrevious)
                        variation += std::abs(u - previous);
                    havePrevious = true;
                    previous = u;
                }
                if (colour) {
                    const int32_t g = s.g(x, y), c0 = s.c0(x, y), c2 = s.c2(x, y);
                    if (c0 < g - 10 && c2 < g - 10) {
                        ++dominant;
                        if (s.c0(x - 2, y) < s.g(x - 2, y) - 10 && s.c2(x - 2, y) < s.g(x - 2, y) - 10)
                            ++pairs;
                    }
                    chroma += std::abs(g - c0) + std::abs(g - c2);
                }
            }
    }
    int32_t best = 0;
    // The absolute sum decides, and on a tie the lower phase stays.
    for (int32_t phase = 1; phase < 8; ++phase)
        if (std::llabs(sum[phase]) > std::llabs(sum[best]))
            best = phase;
    e->phase = static_cast<uint8_t>(best);
    const double strength = double(std::llabs(sum[best]));
    const int64_t runs = count[best];
    if (runs == 0)
        return 2;
    double m;
    int32_t q = 0;
    const int64_t groups = (3 * int64_t{w} - 26) / 24;
    if (!colour) {
        if (int64_t((w - 8) / 8) * int64_t((h + 2) / 4) == 0)
            return 2;
        m = strength / double(runs);
    } else {
        // Sampling rows 1, 5, 9 and on gives (h + 2) / 4 rows, 2 of them for a height of 8; the
        // factor 8 stands for the eight phases.
        const int64_t samples = groups * int64_t((h + 2) / 4) * 8;
        if (samples <= 0)
            return 2;
        int64_t allRuns = 0;
        for (int64_t n : count)
            allRuns += n;
        const double n = double(chroma) / double(samples), o = double(dominant) / double(samples);
        const double p = double(variation) / double(allRuns);
        const double weight = colourWeight(n, o, p, dominant, pairs);
        // The exact comparison works because a weight of 1.0 comes straight from the literal, with
        // no multiplication. A q of 2 skips the corner count below.
        q = weight < 0.5 ? 2 : weight == 1.0 ? 0 : 1;
        m = strength / double(runs) * weight;
    }
    if (m > 0.3 && m < 1.7 && q != 2 && !adjustByCorners(s, w, h, groups, q, &m))
        return 2;
    e->measure = static_cast<float>(m);
    // With Run's limits of 0.5 and 1.0, a measure of 0.8 is type 1. At 160 x 120 = 19200 pixels
    // the mode is 2, with one pixel more it is 1.
    if (m < limit2) {
        e->mode = area <= kSizeClass ? 2 : 1;
        return m < limit1 ? 2 : 1;
    }
    e->strong = area > kLargeImage && m > limit3 ? 1 : 0;
    return 0;
}

// The cleared block count makes a second call free nothing. The buffer pointers are cleared too,
// since they pointed into the freed blocks.
void IMG_ImageEnhance_Release(IMG_ImageEnhancer* e)
{
    for (int32_t i = e->blockCount - 1; i >= 0; --i)
        MEM_Free(e->memory, e->blocks[i]);
    e->blockCount = 0;
    std::memset(e->valueRows, 0, sizeof e->valueRows);
    std::memset(e->sumRows, 0, sizeof e->sumRows);
    std::memset(e->scalerRows, 0, sizeof e->scalerRows);
    std::memset(e->windowRows, 0, sizeof e->windowRows);
    std::memset(e->sumOutRows, 0, sizeof e->sumOutRows);
    std::memset(e->counts, 0, sizeof e->counts);
    e->ownOutput = e->sharpened = e->gathered = nullptr;
}

int32_t IMG_ImageEnhance_Setup(IMG_ImageEnhancer* e)
{
    if (e == nullptr)
        return -1;
    // Cleared ahead of the class check, so that a Release after a refused class has nothing to
    // free.
    e->blockCount = 0;
    e->mode = e->strong = e->phase = 0;
    e->measure = 0;
    e->channels = e->kind == 0 ? 3 : 1;
    if (!readingOrder(e))
        return -1;
    const int64_t c = e->channels, w = e->width;
    // The smoothing rows below use the storage width w, the later buffers the processed size.
    // Three channels allow a processed width up to 10922, since 6 x 10923 = 65538 passes 0xFFFF.
    const int64_t pw = e->processedWidth, ph = e->processedHeight;
    // The doubled rows and their byte counts travel as 16-bit sizes.
    if (2 * pw * c > 0xFFFF || 2 * ph > 0xFFFF)
        return -1;
    bool ok = true;
    // Once ok is false the short circuit stops further allocation, and the Release at the end
    // gives back what was already taken.
    for (int32_t*& row : e->valueRows)
        ok = ok && (row = takeInts(e, w)) != nullptr;
    for (int32_t*& row : e->sumRows)
        ok = ok && (row = takeInts(e, w)) != nullptr;
    for (uint8_t*& row : e->scalerRows)
        ok = ok && (row = static_cast<uint8_t*>(take(e, IMG_ScalerRowBytes(uint32_t(2 * pw), uint32_t(c))))) != nullptr;
    ok = ok && (e->ownOutput = static_cast<uint8_t*>(take(e, uint64_t(4 * pw * ph * c)))) != nullptr;
    for (int32_t*& row : e->windowRows)
        ok = ok && (row = takeInts(e, (pw - 2) * c)) != nullptr;
    for (int32_t*& row : e->sumOutRows)
        ok = ok && (row = takeInts(e, (2 * pw - 8) * c)) != nullptr;
    for (uint8_t*& row : e->counts) {
        ok = ok && (row = static_cast<uint8_t*>(take(e, uint64_t(pw)))) != nullptr;
        if (ok)
            std::memset(row, 0, size_t(pw));
    }
    ok = ok && (e->sharpened = static_cast<uint8_t*>(take(e, uint64_t(pw * ph * c)))) != nullptr;
    if (e->gather != 0)
        ok = ok && (e->gathered = static_cast<uint8_t*>(take(e, uint64_t(pw * ph * c)))) != nullptr;
    if (!ok) {
        IMG_ImageEnhance_Release(e);
        return -1;
    }
    return 0;
}

int32_t IMG_ImageEnhance_Run(IMG_ImageEnhancer* e)
{
    if (e == nullptr)
        return -1;
    int32_t result = 0;
    if (e->pixels == nullptr || (e->width == 0 && e->height == 0) ||
        (e->destinationWidth == 0 && e->destinationHeight == 0)) {
        // Nothing to read or nowhere to draw counts as done, not as failed; the buffers are still
        // released below.
        result = 0;
    } else if (e->destinationMemory == nullptr && (e->destinationFile == nullptr || e->transferBuffer == nullptr)) {
        result = -1;
    } else {
        // With destination memory the doubling writes straight into it. Otherwise it fills
        // ownOutput, which goes to the file in one piece afterwards.
        e->output = e->destinationMemory != nullptr ? e->destinationMemory : e->ownOutput;
        const int64_t area = int64_t{e->width} * e->height;
        const int32_t type = IMG_ImageEnhance_Analyse(e, 0.5, 1.0, area <= kLargeImage ? 5.0 : 1.5);
        // The image is doubled whatever the smoothing returns.
        if (type == 0)
            (void)IMG_ImageEnhance_Smooth(e);
        result = IMG_ImageEnhance_Double(e, type);
        if (result == 0 && e->destinationMemory == nullptr) {
            const size_t rows = e->destinationHeight;
            if (MEM_WriteFile(e->memory, e->ownOutput, e->destinationRowBytes, rows, e->destinationFile) != rows)
                result = -1;
        }
    }
    IMG_ImageEnhance_Release(e);
    return result;
}
