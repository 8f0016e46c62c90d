// The lossy half of the image-reduction mode: the near match, which lets an image pixel take
// the value of a predictor within the run tolerance and keeps the error it makes, and the
// error feedback, which adds the neighbouring errors to a pixel that is written as a literal.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

#include "ES_SQ21Encode_StrictMatch.h"
#include "ES_SQ21LineCoder.h"

struct HB_HostContext;

// True when the pixel now equals the winner's predicted pixel (its order position in
// position); false when no class-2 predictor lies within the tolerance or a byte kept differs.
using Sq21NearMatch = int32_t (*)(int32_t x, Sq21MatchResult* result, int8_t* error, Sq21Predictor* const* order,
                                  int32_t* position, int32_t tolerance);
// Adds the errors around the pixel's position (error points at its own slot) to the pixel.
using Sq21ErrorFeedback = void (*)(uint8_t* pixel, const int8_t* error, const int32_t offsets[4]);

// 0: the byte; 3: four bytes; 4 and 31: bytes 0 to 2; 5 and 55: bytes 1 to 3; null otherwise.
Sq21NearMatch ES_SQ21GetNearMatch(int32_t pixelType);
// 0: the byte; 4 and 31: bytes 0 to 2; 3, 5 and 55: four bytes; null (reported) otherwise.
Sq21ErrorFeedback ES_SQ21GetErrorFeedback(int32_t pixelType, int32_t feature, HB_HostContext* session);

// ---- Shared with the line coders.

// The bytes a near match compares and copies.
struct Sq21ByteRange {
    int32_t first;
    int32_t count;
};
// The range of a pixel type (count 0 for an unknown type).
Sq21ByteRange ES_SQ21NearRange(int32_t pixelType);
Sq21ByteRange ES_SQ21FeedRange(int32_t pixelType);

// The largest difference over the bytes First to First + Count - 1 of two four-byte pixels
// held in words as they lie in memory.
template <int First, int Count>
[[gnu::always_inline]] inline int32_t ES_SQ21WordDistance(uint32_t u, uint32_t v)
{
    // Four bytes side by side: |a - b| per byte, then the largest of those asked for.
    __m128i x = _mm_cvtsi32_si128(int32_t(u));
    __m128i y = _mm_cvtsi32_si128(int32_t(v));
    __m128i d = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
    constexpr uint32_t mask = uint32_t((uint64_t(1) << (8 * Count)) - 1) << (8 * First);
    d = _mm_and_si128(d, _mm_cvtsi32_si128(int32_t(mask)));
    d = _mm_max_epu8(d, _mm_srli_epi32(d, 16));
    d = _mm_max_epu8(d, _mm_srli_epi32(d, 8));
    return _mm_cvtsi128_si32(d) & 0xFF;
}

// The largest difference over the bytes First to First + Count - 1 of two pixels.
template <int S, int First, int Count>
[[gnu::always_inline]] inline int32_t ES_SQ21Distance(const uint8_t* a, const uint8_t* b)
{
    if constexpr (S == 1) {
        return std::abs(int32_t(a[0]) - int32_t(b[0]));
    } else {
        uint32_t u, v;
        std::memcpy(&u, a, 4);
        std::memcpy(&v, b, 4);
        return ES_SQ21WordDistance<First, Count>(u, v);
    }
}

// The predicted pixels the near match may take: class 2 only.
template <int S, int First, int Count>
inline int32_t ES_SQ21NearMatchOf(Sq21MatchResult* r, int8_t* error, Sq21Predictor* const* order, int32_t* position,
                                  int32_t tolerance)
{
    constexpr Sq21ByteRange bytes = {First, Count};
    uint8_t* cur = r->current;
    int32_t bestDistance = tolerance + 1;
    int32_t winner = -1;
    const uint8_t* winnerPixel = nullptr;
    #pragma GCC unroll 5
    for (int32_t p = 0; p < SQ21_PREDICTORS; ++p) {
        int32_t kind = order[p]->kind;
        if ((r->words[kind] & ES_RUN_CLASS_MASK) != 2)
            continue;
        const uint8_t* pp = r->predicted[kind];
        int32_t distance = ES_SQ21Distance<S, First, Count>(cur, pp);
        if (distance < bestDistance) {
            bestDistance = distance;
            winner = p;
            winnerPixel = pp;
            if (distance == 0)
                break; // nothing comes closer; later positions lose ties
        }
    }
    if (winner < 0)
        return 0;
    for (int32_t i = 0; i < S; ++i)
        error[i] = 0;
    for (int32_t i = bytes.first; i < bytes.first + bytes.count; ++i) {
        error[i] = int8_t(uint8_t(cur[i] - winnerPixel[i]));
        cur[i] = winnerPixel[i];
    }
    *position = winner;
    return ES_SQ21SamePixel<S>(cur, winnerPixel) ? 1 : 0;
}

inline uint8_t ES_SQ21Clamp(int32_t v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// True when a byte changed.
template <int S, int First, int Count>
inline bool ES_SQ21FeedbackOf(uint8_t* pixel, const int8_t* error, const int32_t offsets[4])
{
    bool changed = false;
    if constexpr (S == 1) {
        int32_t f = (4 * error[offsets[0]] + 2 * error[offsets[1]] + error[offsets[2]] + error[offsets[3]]) / 8;
        uint8_t v = ES_SQ21Clamp(pixel[0] + f);
        changed = v != pixel[0];
        pixel[0] = v;
    } else {
        auto avg = [](int32_t a, int32_t b) { return (a + b) >> 1; }; // floor
        #pragma GCC unroll 4
        for (int32_t i = First; i < First + Count; ++i) {
            int32_t f = avg(error[offsets[0] * 4 + i],
                            avg(error[offsets[1] * 4 + i], avg(error[offsets[2] * 4 + i], error[offsets[3] * 4 + i])));
            uint8_t v = ES_SQ21Clamp(pixel[i] + f);
            changed |= v != pixel[i];
            pixel[i] = v;
        }
    }
    return changed;
}
