/*
 * Resizes 8-bit interleaved rows and whole images in fixed-point integers, either blending
 * neighbours or choosing the nearer one. scaleImage sends source rows through scaleRow into two
 * buffers that trade places as the output moves down, and combine forms each output row from that
 * pair. Blending between rows goes through IMG_BlendRows, which picks the scalar or the SSE2 form
 * by one shared flag; both give the same bytes for weights 0 to 256. The flag starts at 0 and is
 * raised by IMG_ProbeSse2, which IMG_ScaleImageLinear calls before it scales.
 */
#include "IMG_RowScalers.h"

#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <cpuid.h>
#include <emmintrin.h>
#endif

namespace {

std::atomic<int32_t> g_vectorBlend{0};

// A change of length from n to m samples steps through phases of [0, unit); a phase's weight
// is its top 8 bits, rounded: 0..256.
struct Stepping {
    int64_t unit;
    int64_t step;
};

// Making both numbers multiples of the same q keeps step / unit exactly n / m, so the phase
// gathers no error along a row. unit stays below 2^30, and m must not be 0. For n = 2, m = 3, q is
// 357913941, unit 1073741823 and step 715827882.
Stepping stepping(uint32_t n, uint32_t m)
{
    const int64_t q = ((int64_t{1} << 30) - 1) / int64_t{m};
    return {q * int64_t{m}, q * int64_t{n}};
}

// A phase within 32768 of 2^30 gives 256, the right sample alone.
uint32_t weightOf(int64_t phase)
{
    return static_cast<uint32_t>((phase + 32768) >> 22);
}

// The difference is signed, so a falling pair works too: 200 and 100 at weight 64 give (-6400 +
// 128) >> 8 = -25, hence 175. Weight 0 returns left and 256 returns right.
uint8_t blend(uint32_t left, uint32_t right, uint32_t w)
{
    return static_cast<uint8_t>(int32_t(left) + ((int32_t(w) * (int32_t(right) - int32_t(left)) + 128) >> 8));
}

template <bool Linear>
void emit(uint8_t* out, const uint8_t* left, const uint8_t* right, uint32_t w, uint32_t channels)
{
    for (uint32_t c = 0; c < channels; ++c)
        out[c] = Linear ? blend(left[c], right[c], w) : (w < 128 ? left[c] : right[c]);
}

// Between the end pixels each neighbouring pair a, b gives (3a + b + 2) / 4 and (a + 3b + 2) / 4.
template <uint32_t Channels>
void doubleLinear(uint8_t* out, const uint8_t* in, uint32_t n)
{
    for (uint32_t i = 0; i + 1 < n; ++i, in += Channels, out += 2 * Channels)
        for (uint32_t c = 0; c < Channels; ++c) {
            const uint32_t a = in[c], b = in[c + Channels];
            // These equal blend at weights 64 and 192, the ones scaleImage uses between doubled
            // rows: 10 and 20 give 13 and 18.
            out[c] = static_cast<uint8_t>((3 * a + b + 2) >> 2);
            out[c + Channels] = static_cast<uint8_t>((a + 3 * b + 2) >> 2);
        }
}

template <bool Linear>
void doubleRow(uint8_t* out, const uint8_t* in, uint32_t n, uint32_t channels)
{
    if (!Linear) {
        for (uint32_t i = 0; i < n; ++i, in += channels, out += 2 * channels) {
            std::memcpy(out, in, channels);
            std::memcpy(out + channels, in, channels);
        }
        return;
    }
    // The outermost output pixels have a source pixel on one side only, so they are plain copies;
    // the 2n - 2 between them start one pixel in. n must be at least 1, which scaleRow has
    // checked.
    std::memcpy(out, in, channels);
    std::memcpy(out + size_t(2 * n - 1) * channels, in + size_t(n - 1) * channels, channels);
    switch (channels) {
    case 1:
        return doubleLinear<1>(out + 1, in, n);
    case 2:
        return doubleLinear<2>(out + 2, in, n);
    case 3:
        return doubleLinear<3>(out + 3, in, n);
    default:
        return doubleLinear<4>(out + 4, in, n);
    }
}

template <bool Linear>
void scaleRow(uint8_t* out, uint32_t m, const uint8_t* in, uint32_t n, uint32_t channels)
{
    if (m == 0 || n == 0)
        return;
    if (m == n) {
        std::memcpy(out, in, size_t(n) * channels);
        return;
    }
    if (m == 2 * n) {
        doubleRow<Linear>(out, in, n, channels);
        return;
    }
    const Stepping s = stepping(n, m);
    const uint32_t last = n - 1;
    if (n < m) {
        uint32_t left = 0, right = 0;
        // Output pixel j sits at (j + 0.5) * n / m - 0.5 in source pixels. The first lies before
        // pixel 0, so both neighbours start as pixel 0, with the phase late in that step. For n =
        // 2, m = 3 the weights are 213, 128 and 42 between pixels 0 and 0, 0 and 1, 1 and 1.
        int64_t phase = s.unit - (s.unit - s.step) / 2;
        for (uint32_t j = 0; j < m; ++j, out += channels) {
            emit<Linear>(out, in + size_t(left) * channels, in + size_t(right) * channels, weightOf(phase), channels);
            if (phase + s.step < s.unit) {
                phase += s.step;
            } else {
                phase = phase + s.step - s.unit;
                left = right;
                // Stopping at last repeats the edge pixel instead of reading past the row.
                if (right < last)
                    ++right;
            }
        }
        return;
    }
    // n > m >= 1 means at least two source pixels, so pixel 1 exists. For n = 3, m = 2 the phase
    // starts at a quarter of unit: weight 64 between pixels 0 and 1, then 192 between 1 and 2.
    uint32_t left = 0, right = 1;
    int64_t phase = (s.step - s.unit) / 2;
    for (uint32_t j = 0; j < m; ++j, out += channels) {
        emit<Linear>(out, in + size_t(left) * channels, in + size_t(right) * channels, weightOf(phase), channels);
        phase += s.step;
        // One output pixel can pass several source pixels, so a single test would not do here.
        while (phase >= s.unit) {
            phase -= s.unit;
            left = right;
            if (right < last)
                ++right;
        }
    }
}

template <bool Linear>
void combine(uint8_t* out, const uint8_t* upper, const uint8_t* lower, uint32_t w, uint32_t length)
{
    if (Linear)
        IMG_BlendRows(out, upper, lower, w, length);
    else
        std::memcpy(out, w < 128 ? upper : lower, length);
}

template <bool Linear>
int32_t scaleImage(IMG_ScalerImage* image, uint16_t newWidth, uint16_t newHeight)
{
    const uint32_t channels = image->channels, h = image->height, h2 = newHeight;
    const uint32_t outBytes = uint32_t{newWidth} * channels;
    auto source = [&](uint32_t r) { return image->pixels + size_t(r) * image->rowBytes; };
    auto row = [&](uint8_t* out, uint32_t r) { scaleRow<Linear>(out, newWidth, source(r), image->width, channels); };
    uint8_t* out = image->destination;
    uint8_t* upper = image->rows[0];
    uint8_t* lower = image->rows[1];
    if (h != 0 && h2 != 0 && newWidth != 0 && image->width != 0) {
        if (h2 == h) {
            for (uint32_t r = 0; r < h; ++r, out += outBytes)
                row(out, r);
        } else if (h2 == 2 * h) {
            // For h = 3 the six output rows are row 0, two blends of rows 0 and 1, two of rows 1
            // and 2, and row 2. After the last swap upper holds the last source row, also when h
            // is 1 and the loop does not run.
            row(upper, 0);
            std::memcpy(out, upper, outBytes);
            out += outBytes;
            for (uint32_t r = 1; r < h; ++r) {
                row(lower, r);
                combine<Linear>(out, upper, lower, 64, outBytes);
                combine<Linear>(out + outBytes, upper, lower, 192, outBytes);
                out += 2 * size_t(outBytes);
                uint8_t* t = upper;
                upper = lower;
                lower = t;
            }
            std::memcpy(out, upper, outBytes);
        } else {
            const Stepping s = stepping(h, h2);
            uint32_t next;
            int64_t phase;
            if (h < h2) {
                row(upper, 0);
                // No row lies above the first, so row 0 stands on both sides until the phase first
                // reaches unit.
                std::memcpy(lower, upper, outBytes);
                next = 1;
                phase = s.unit - (s.unit - s.step) / 2;
            } else {
                row(upper, 0);
                row(lower, 1);
                next = 2;
                phase = (s.step - s.unit) / 2;
            }
            for (uint32_t j = 0; j < h2; ++j, out += outBytes) {
                combine<Linear>(out, upper, lower, weightOf(phase), outBytes);
                phase += s.step;
                // Below the last source row the buffers still change places: the rows there
                // mirror the ones above.
                while (phase >= s.unit) {
                    phase -= s.unit;
                    // upper is the older row and no longer needed; it takes the next source row
                    // and the swap makes it lower. next only rises, so a source row is scaled at
                    // most once.
                    if (next < h)
                        row(upper, next++);
                    uint8_t* t = upper;
                    upper = lower;
                    lower = t;
                }
            }
        }
    }
    // The sizes are set even when a zero dimension left nothing to draw. pixels is not changed, so
    // from here on they describe destination instead.
    image->width = newWidth;
    image->height = newHeight;
    image->rowBytes = static_cast<uint16_t>(outBytes);
    return 0;
}

}  // namespace

void IMG_BlendRowsScalar(uint8_t* destination, const uint8_t* first, const uint8_t* second, uint32_t weight,
                         uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        destination[i] = blend(first[i], second[i], weight);
}

#if defined(__SSE2__)
namespace {

// With keep = 256 - weight a sum is at most 255 * 256 + 128 = 65408, which fits an unsigned 16-bit
// lane but not a signed one, so the shift must be the logical one.
inline __m128i blend16(const uint8_t* first, const uint8_t* second, __m128i keep, __m128i take)
{
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second));
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), keep),
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), take)),
                      round),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), keep),
                                    _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), take)),
                      round),
        8);
    return _mm_packus_epi16(lo, hi);
}

}  // namespace

void IMG_BlendRowsSse2(uint8_t* destination, const uint8_t* first, const uint8_t* second, uint32_t weight,
                       uint32_t length)
{
    const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
    const __m128i take = _mm_set1_epi16(static_cast<int16_t>(weight));
    alignas(16) uint8_t block[16];
    // Bytes up to the next 16-byte boundary of destination, which _mm_store_si128 requires; an
    // address ending in hex 5 gives 11. The sources may have any alignment.
    uint32_t head = static_cast<uint32_t>((16 - (reinterpret_cast<uintptr_t>(destination) & 15)) & 15);
    if (head > length)
        head = 0;  // the whole row lies before the first boundary: the tail block does it
    if (head != 0) {
        _mm_store_si128(reinterpret_cast<__m128i*>(block), blend16(first, second, keep, take));
        std::memcpy(destination, block, head);
    }
    uint32_t i = head;
    for (; i + 16 <= length; i += 16)
        _mm_store_si128(reinterpret_cast<__m128i*>(destination + i), blend16(first + i, second + i, keep, take));
    if (i < length) {
        _mm_store_si128(reinterpret_cast<__m128i*>(block), blend16(first + i, second + i, keep, take));
        std::memcpy(destination + i, block, length - i);
    }
}

void IMG_ProbeSse2()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0)
        g_vectorBlend.store(1, std::memory_order_relaxed);
}
#else
void IMG_BlendRowsSse2(uint8_t* destination, const uint8_t* first, const uint8_t* second, uint32_t weight,
                       uint32_t length)
{
    IMG_BlendRowsScalar(destination, first, second, weight, length);
}

void IMG_ProbeSse2()
{
}
#endif

bool IMG_VectorBlendOn()
{
    return g_vectorBlend.load(std::memory_order_relaxed) != 0;
}

void IMG_BlendRows(uint8_t* destination, const uint8_t* first, const uint8_t* second, uint32_t weight,
                   uint32_t length)
{
    // A caller that comes here before any probe gets the scalar form.
    if (IMG_VectorBlendOn())
        IMG_BlendRowsSse2(destination, first, second, weight, length);
    else
        IMG_BlendRowsScalar(destination, first, second, weight, length);
}

void IMG_ScaleRowLinear(uint8_t* destination, uint32_t targetLength, const uint8_t* source, uint32_t sourceLength,
                        uint32_t channels)
{
    scaleRow<true>(destination, targetLength, source, sourceLength, channels);
}

void IMG_ScaleRowNearest(uint8_t* destination, uint32_t targetLength, const uint8_t* source, uint32_t sourceLength,
                         uint32_t channels)
{
    scaleRow<false>(destination, targetLength, source, sourceLength, channels);
}

int32_t IMG_ScaleImageLinear(IMG_ScalerImage* image, uint16_t newWidth, uint16_t newHeight)
{
    IMG_ProbeSse2();
    return scaleImage<true>(image, newWidth, newHeight);
}

int32_t IMG_ScaleImageNearest(IMG_ScalerImage* image, uint16_t newWidth, uint16_t newHeight)
{
    // No probe is needed: the nearest path copies pixels and rows and never blends.
    return scaleImage<false>(image, newWidth, newHeight);
}
