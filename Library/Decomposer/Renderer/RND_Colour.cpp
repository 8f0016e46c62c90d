/*
 * Brings colours and pixel rows from the order of the display list or image into that of the
 * output. Single colours are reordered, converted and placed through a four-byte buffer; rows go
 * through the span conversion or, without a converter, a plain copy. Channel k then ends up in
 * byte positions[k], unless identity says the order already fits. positions must hold distinct
 * values within the pixel, since a repeated one would make two channels land on the same byte.
 */
#include "RND_Colour.h"

#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CST_Pipeline.h"

void RND_ListColourOrder(uint8_t* colour, int32_t colourKind)
{
    if (colourKind == 2) {
        std::swap(colour[0], colour[3]);
        std::swap(colour[1], colour[2]);
    } else {
        std::swap(colour[0], colour[2]);
    }
}

int32_t RND_OutputColour(uint8_t* colour, const CstColorConverter* converter, int32_t objectType,
                         const int32_t* positions, int32_t identity, int32_t pixelSize)
{
    // A null converter or a negative objectType skips the conversion but not the placing below.
    if (converter != nullptr && objectType >= 0 && CST_ConvertPixel(converter, colour, objectType) != 0)
        return -1;
    if (identity != 0)
        return 0;
    // Placed through a second buffer because writing colour[positions[k]] directly could overwrite
    // a channel not yet moved.
    uint8_t placed[4] = {};
    for (int32_t k = 0; k < pixelSize; ++k)
        placed[positions[k]] = colour[k];
    std::memcpy(colour, placed, sizeof placed);
    return 0;
}

int32_t RND_ConvertPixels(const CstColorConverter* converter, int32_t objectType, const int32_t* positions,
                          int32_t identity, const uint8_t* src, int32_t srcBytes, uint8_t* dst, int32_t dstBytes,
                          uint32_t count)
{
    if (converter != nullptr && objectType >= 0) {
        // CstSpan takes writable channel pointers for the source as well, hence the cast. For
        // three-byte pixels the fourth pointer shares byte 2.
        auto* in = const_cast<uint8_t*>(src);
        uint8_t* inChannels[4] = {in, in + 1, in + 2, in + (srcBytes > 3 ? 3 : 2)};
        // Four-byte pixels are converted in channel order, which takes the conversion's packed
        // loops, and placed afterwards.
        const bool placeAfter = dstBytes == 4 && identity == 0;
        uint8_t* outChannels[4];
        for (int32_t k = 0; k < 4; ++k) {
            // Channels the pixel has no byte for share its last byte; gray writes channel 0 only.
            const bool inOrder = identity != 0 || placeAfter || k >= dstBytes;
            outChannels[k] = dst + (inOrder ? (k < dstBytes ? k : dstBytes - 1) : positions[k]);
        }
        const CstSpan source{static_cast<int16_t>(srcBytes), static_cast<int16_t>(srcBytes), count, inChannels};
        const CstSpan destination{static_cast<int16_t>(dstBytes), static_cast<int16_t>(dstBytes), count,
                                  outChannels};
        if (CST_ConvertSpan(converter, &source, &destination, objectType) != 0)
            return -1;
        if (placeAfter)
            RND_PlacePixels(positions, dst, count);
        return 0;
    }
    // Without a conversion there is only the copy to four bytes; other sizes are refused before
    // dst is touched.
    if (dstBytes != 4 || (srcBytes != 3 && srcBytes != 4))
        return -1;
    const size_t in = static_cast<size_t>(srcBytes);
    // Already four bytes and in place: nothing to copy, at most the bytes change position.
    if (in == 4 && src == dst) {
        if (identity == 0)
            RND_PlacePixels(positions, dst, count);
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Zeroed first, so that a three-byte source leaves pixel[3] at 0.
        uint8_t pixel[4] = {};
        std::memcpy(pixel, src + i * in, in);
        uint8_t* out = dst + 4 * static_cast<size_t>(i);
        if (identity != 0) {
            std::memcpy(out, pixel, 4);
            continue;
        }
        for (int32_t k = 0; k < 4; ++k)
            out[positions[k]] = pixel[k];
    }
    return 0;
}

void RND_PlacePixels(const int32_t* positions, uint8_t* pixels, uint32_t count)
{
    // As words: byte k moves by a shift fixed for the call (pixels are little-endian words).
    const uint32_t s0 = 8 * static_cast<uint32_t>(positions[0]);
    const uint32_t s1 = 8 * static_cast<uint32_t>(positions[1]);
    const uint32_t s2 = 8 * static_cast<uint32_t>(positions[2]);
    const uint32_t s3 = 8 * static_cast<uint32_t>(positions[3]);
    uint32_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time: the shifts are the same for every lane.
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i c0 = _mm_cvtsi32_si128(static_cast<int32_t>(s0));
    const __m128i c1 = _mm_cvtsi32_si128(static_cast<int32_t>(s1));
    const __m128i c2 = _mm_cvtsi32_si128(static_cast<int32_t>(s2));
    const __m128i c3 = _mm_cvtsi32_si128(static_cast<int32_t>(s3));
    // The loads and stores are the unaligned kind, so pixels needs no 16-byte alignment; up to
    // three pixels are left for the loop below.
    for (; i + 4 <= count; i += 4) {
        auto* p = reinterpret_cast<__m128i*>(pixels + 4 * static_cast<size_t>(i));
        const __m128i v = _mm_loadu_si128(p);
        const __m128i b0 = _mm_sll_epi32(_mm_and_si128(v, byte), c0);
        const __m128i b1 = _mm_sll_epi32(_mm_and_si128(_mm_srli_epi32(v, 8), byte), c1);
        const __m128i b2 = _mm_sll_epi32(_mm_and_si128(_mm_srli_epi32(v, 16), byte), c2);
        const __m128i b3 = _mm_sll_epi32(_mm_srli_epi32(v, 24), c3);
        _mm_storeu_si128(p, _mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3)));
    }
#endif
    for (; i < count; ++i) {
        uint8_t* p = pixels + 4 * static_cast<size_t>(i);
        uint32_t v;
        std::memcpy(&v, p, 4);
        // With positions 2, 1, 0, 3 the shifts are 16, 8, 0 and 24, and 0x44332211 becomes
        // 0x44112233.
        v = ((v & 0xFF) << s0) | (((v >> 8) & 0xFF) << s1) | (((v >> 16) & 0xFF) << s2) | ((v >> 24) << s3);
        std::memcpy(p, &v, 4);
    }
}
