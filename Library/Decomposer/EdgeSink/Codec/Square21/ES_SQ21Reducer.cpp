/*
 * Holds pushed page lines in a ring until a window and the line below it are there, then reduces
 * the window in place and hands its lines to the sink in page order. ES_SQ21ReducerPushLine
 * decides when a window is complete, releaseWindow lays out its line pointers with a neighbour at
 * either end, and ES_SQ21ReduceWindow picks the function for method and format, which walks the
 * blocks from left to right. As the ring rows themselves are changed, a window sees the line above
 * already reduced and the line below still as pushed.
 */
#include "ES_SQ21Reducer.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr int32_t maxLines = SQ21_REDUCE_MAX_BLOCK + 2;

// (S + floor(k / 2)) div k, the mean every method writes.
inline uint8_t roundedMean(uint32_t sum, uint32_t k)
{
    // Adding half the divisor rounds halves up: sum 7 over 2 pixels gives (7 + 1) / 2 = 4. Callers
    // return early when k is below 2, so k is never 0.
    return uint8_t((sum + k / 2) / k);
}

// Every pixel of the block takes the block's mean, byte by byte over First to First + Count - 1.
template <int S, int First, int Count>
void averageBlock(uint8_t* const* lines, int32_t n, int32_t x0, int32_t bw)
{
    // bw can be below the block size at the right edge of the page, so the count comes from the
    // real extent.
    const uint32_t k = uint32_t(n) * uint32_t(bw);
    if (k < 2)
        return;
    uint32_t sum[S] = {};
    for (int32_t l = 1; l <= n; ++l) {
        const uint8_t* p = lines[l] + ptrdiff_t(x0) * S;
        for (int32_t c = 0; c < bw; ++c, p += S)
            for (int32_t i = First; i < First + Count; ++i)
                sum[i] += p[i];
    }
    uint8_t mean[S];
    for (int32_t i = First; i < First + Count; ++i)
        mean[i] = roundedMean(sum[i], k);
    for (int32_t l = 1; l <= n; ++l) {
        uint8_t* p = lines[l] + ptrdiff_t(x0) * S;
        for (int32_t c = 0; c < bw; ++c, p += S)
            for (int32_t i = First; i < First + Count; ++i)
                p[i] = mean[i];
    }
}

template <int Format>
inline bool marked(const uint8_t* p)
{
    if constexpr (Format == SQ21_REDUCE_CLASSED)
        return (p[0] & 3) == 1;
    else
        return p[0] == 0xFF;
}

// The marked pixels of the block take their mean in bytes 1 to 3; the rest stay.
template <int Format>
void averageMarked(uint8_t* const* lines, int32_t n, int32_t x0, int32_t bw)
{
    uint32_t k = 0;
    uint32_t sum[4] = {};
    for (int32_t l = 1; l <= n; ++l) {
        const uint8_t* p = lines[l] + ptrdiff_t(x0) * 4;
        for (int32_t c = 0; c < bw; ++c, p += 4)
            if (marked<Format>(p)) {
                ++k;
                sum[1] += p[1];
                sum[2] += p[2];
                sum[3] += p[3];
            }
    }
    if (k < 2)
        return;
    const uint8_t mean[4] = {0, roundedMean(sum[1], k), roundedMean(sum[2], k), roundedMean(sum[3], k)};
    // The marker in byte 0 is not written, so this pass selects the same pixels as the first.
    for (int32_t l = 1; l <= n; ++l) {
        uint8_t* p = lines[l] + ptrdiff_t(x0) * 4;
        for (int32_t c = 0; c < bw; ++c, p += 4)
            if (marked<Format>(p))
                std::memcpy(p + 1, mean + 1, 3);
    }
}

// The value a pixel is compared by: the bytes First to First + Count - 1.
template <int S, int First, int Count>
inline uint32_t valueAt(const uint8_t* line, int32_t x)
{
    if constexpr (S == 1) {
        return line[x];
    } else {
        uint32_t v;
        std::memcpy(&v, line + ptrdiff_t(x) * 4, 4);
        // First 1 and Count 3 give 0xFFFFFF00, which drops byte 0 where the low byte comes first
        // in memory. The 64-bit shift is needed for Count 4, as shifting a 32-bit value by 32 is
        // undefined.
        constexpr uint32_t mask = uint32_t((uint64_t(1) << (8 * Count)) - 1) << (8 * First);
        return v & mask;
    }
}

// The isolated pixels of the block take their common mean. A mirrored block reads, for its
// missing side columns, its second column on the left and its second-to-last on the right (the
// pixel itself when the block is one pixel wide).
template <int S, int First, int Count>
void smoothIsolated(uint8_t* const* lines, int32_t n, int32_t x0, int32_t bw, bool mirrored)
{
    const int32_t last = x0 + bw - 1;
    // Mirroring replaces both sides at once: a block of 8 at x0 = 0 reads column 1 on the left and
    // column 6 on the right.
    const int32_t left = mirrored ? (bw >= 2 ? x0 + 1 : x0) : x0 - 1;
    const int32_t right = mirrored ? (bw >= 2 ? last - 1 : x0) : last + 1;
    uint8_t* found[SQ21_REDUCE_MAX_BLOCK * SQ21_REDUCE_MAX_BLOCK];
    int32_t k = 0;
    for (int32_t l = 1; l <= n; ++l) {
        const uint8_t* above = lines[l - 1];
        const uint8_t* line = lines[l];
        const uint8_t* below = lines[l + 1];
        for (int32_t c = x0; c <= last; ++c) {
            const uint32_t v = valueAt<S, First, Count>(line, c);
            const int32_t cl = c == x0 ? left : c - 1;
            const int32_t cr = c == last ? right : c + 1;
            // The left neighbour first: on most pages it is the one that matches.
            if (v == valueAt<S, First, Count>(line, cl) || v == valueAt<S, First, Count>(line, cr) ||
                v == valueAt<S, First, Count>(above, c) || v == valueAt<S, First, Count>(below, c) ||
                v == valueAt<S, First, Count>(above, cl) || v == valueAt<S, First, Count>(above, cr) ||
                v == valueAt<S, First, Count>(below, cl) || v == valueAt<S, First, Count>(below, cr))
                continue;
            // Only the address is kept; writing waits until the scan ends, so a new mean cannot
            // change the neighbour tests of this block.
            found[k++] = lines[l] + ptrdiff_t(c) * S;
        }
    }
    if (k < 2)
        return;
    uint32_t sum[S] = {};
    for (int32_t j = 0; j < k; ++j)
        for (int32_t i = First; i < First + Count; ++i)
            sum[i] += found[j][i];
    for (int32_t i = First; i < First + Count; ++i) {
        const uint8_t mean = roundedMean(sum[i], uint32_t(k));
        for (int32_t j = 0; j < k; ++j)
            found[j][i] = mean;
    }
}

template <int S, int First, int Count>
void isolatedWindow(int32_t width, int32_t blockSize, int32_t n, uint8_t* const* lines)
{
    for (int32_t x0 = 0; x0 < width; x0 += blockSize) {
        const int32_t bw = width - x0 < blockSize ? width - x0 : blockSize;
        // Other blocks read their side columns from the blocks beside them, of which the left one
        // is already smoothed.
        const bool mirrored = x0 == 0 || x0 + bw == width;
        smoothIsolated<S, First, Count>(lines, n, x0, bw, mirrored);
    }
}

template <int S, int First, int Count>
void averageWindow(int32_t width, int32_t blockSize, int32_t n, uint8_t* const* lines)
{
    for (int32_t x0 = 0; x0 < width; x0 += blockSize) {
        const int32_t bw = width - x0 < blockSize ? width - x0 : blockSize;
        averageBlock<S, First, Count>(lines, n, x0, bw);
    }
}

template <int Format>
void markedWindow(int32_t width, int32_t blockSize, int32_t n, uint8_t* const* lines)
{
    for (int32_t x0 = 0; x0 < width; x0 += blockSize) {
        const int32_t bw = width - x0 < blockSize ? width - x0 : blockSize;
        averageMarked<Format>(lines, n, x0, bw);
    }
}

using WindowFunction = void (*)(int32_t width, int32_t blockSize, int32_t n, uint8_t* const* lines);

// By method and format.
WindowFunction windowFunction(int32_t method, int32_t format)
{
    const int32_t f = format == SQ21_REDUCE_GREY     ? 0
                      : format == SQ21_REDUCE_FOUR   ? 1
                      : format == SQ21_REDUCE_CLASSED ? 2
                      : format == SQ21_REDUCE_LEVELLED ? 3
                                                       : -1;
    if (f < 0 || method < 0 || method > 2)
        return nullptr;
    // Rows go by method, columns by f. The two marker formats differ only under method 0, where
    // the marker is tested.
    static constexpr WindowFunction table[3][4] = {
        {averageWindow<1, 0, 1>, averageWindow<4, 0, 4>, markedWindow<SQ21_REDUCE_CLASSED>,
         markedWindow<SQ21_REDUCE_LEVELLED>},
        {isolatedWindow<1, 0, 1>, isolatedWindow<4, 0, 4>, isolatedWindow<4, 1, 3>, isolatedWindow<4, 1, 3>},
        {averageWindow<1, 0, 1>, averageWindow<4, 0, 4>, averageWindow<4, 1, 3>, averageWindow<4, 1, 3>},
    };
    return table[method][f];
}

uint8_t* ringRow(const Sq21Reducer* r, int32_t line)
{
    return r->ring + ptrdiff_t(line % (r->blockSize + 2)) * r->rowBytes;
}

// The window that ends before page line c (c = H at the end of the page).
void releaseWindow(Sq21Reducer* r, int32_t c)
{
    const int32_t blockSize = r->blockSize;
    // With N = 8, c = 16 gives 15 % 8 + 1 = 8 lines, and the end of a 20-line page gives 19 % 8 +
    // 1 = 4.
    const int32_t n = (c - 1) % blockSize + 1;
    // The pointer array has room for 16 lines and two neighbours; longer windows go to the sink
    // unchanged.
    if (n > SQ21_REDUCE_MAX_BLOCK) {
        for (int32_t k = 0; k < n; ++k)
            if (r->sink != nullptr)
                r->sink(ringRow(r, c - n + k), r->sinkContext);
        return;
    }
    uint8_t* lines[maxLines];
    for (int32_t k = 1; k <= n; ++k)
        lines[k] = ringRow(r, c - n + k - 1);
    const bool single = r->height == 1;
    if (c > blockSize)
        lines[0] = ringRow(r, c - n - 1);
    else
        lines[0] = single ? lines[1] : lines[2];
    // At the page end the line before the last stands in for the one below. In a last window of
    // one line that is lines[0], which must be set by now.
    if (c < r->height)
        lines[n + 1] = ringRow(r, c);
    else
        lines[n + 1] = single ? lines[n] : lines[n - 1];
    ES_SQ21ReduceWindow(r->width, blockSize, n, lines, r->format, r->method);
    // The sink gets pointers into the ring, which later pushes overwrite, so it must copy what it
    // wants to keep.
    if (r->sink != nullptr)
        for (int32_t k = 1; k <= n; ++k)
            r->sink(lines[k], r->sinkContext);
}

}

int32_t ES_SQ21ReducerBytesPerPixel(int32_t format)
{
    switch (format) {
    case SQ21_REDUCE_GREY:
        return 1;
    case SQ21_REDUCE_FOUR:
    case SQ21_REDUCE_CLASSED:
    case SQ21_REDUCE_LEVELLED:
        return 4;
    default:
        return 0;
    }
}

void ES_SQ21ReducerSetSink(Sq21Reducer* r, Sq21ReducerSink sink, void* context)
{
    r->sink = sink;
    r->sinkContext = context;
}

void ES_SQ21ReducerPushLine(Sq21Reducer* r, const uint8_t* line)
{
    // A block size below 1 has no windows; the encoder never makes such a reducer.
    if (r->blockSize < 1 || r->height < 1 || r->ring == nullptr)
        return;
    for (;;) {
        const int32_t c = r->lineCount;
        if (c > r->height)
            return;
        // The copy comes before the release, as line c is the lower neighbour of the window that
        // ends before it.
        if (c < r->height)
            std::memcpy(ringRow(r, c), line, size_t(r->rowBytes));
        if ((c > 0 && c % r->blockSize == 0) || c == r->height)
            releaseWindow(r, c);
        // The last line goes round once more with c = height to release the remainder: 20 lines
        // with N = 8 are released at c = 8, 16 and 20. The count then stands past the height, so
        // further pushes return at the top.
        if (++r->lineCount != r->height)
            return;
    }
}

void ES_SQ21ReduceWindow(int32_t width, int32_t blockSize, int32_t n, uint8_t* const* lines, int32_t format,
                         int32_t method)
{
    // These limits keep a block within the 16 * 16 entries of the found array.
    if (blockSize < 1 || (blockSize == 1 && n == 1) || blockSize > SQ21_REDUCE_MAX_BLOCK || n < 1 ||
        n > SQ21_REDUCE_MAX_BLOCK || width < 1)
        return;
    if (WindowFunction f = windowFunction(method, format))
        f(width, blockSize, n, lines);
}
