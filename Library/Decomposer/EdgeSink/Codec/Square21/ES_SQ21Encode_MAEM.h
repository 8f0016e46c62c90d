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

// The bytes First to First + Count - 1 of a four-byte pixel word.
template <int First, int Count>
inline constexpr uint32_t SQ21_BYTE_MASK = uint32_t((uint64_t(1) << (8 * Count)) - 1) << (8 * First);

// The near match on four-byte pixels: the five distances side by side, each keyed as distance,
// order position, so the least key is the nearest with ties to the earlier position.
template <int First, int Count>
[[gnu::always_inline]] inline int32_t ES_SQ21NearMatchWords(Sq21MatchResult* r, int8_t* error,
                                                            Sq21Predictor* const* order, int32_t* position,
                                                            int32_t tolerance)
{
    constexpr uint32_t mask = SQ21_BYTE_MASK<First, Count>;
    uint8_t* cur = r->current;
    uint32_t c;
    std::memcpy(&c, cur, 4);
    uint32_t w[SQ21_PREDICTORS];
    int32_t far[SQ21_PREDICTORS]; // 0, or a key above every distance for a predictor not class 2
    #pragma GCC unroll 5
    for (int32_t p = 0; p < SQ21_PREDICTORS; ++p) {
        const int32_t kind = order[p]->kind;
        const bool near = (r->words[kind] & ES_RUN_CLASS_MASK) == 2;
        // A predictor left unmeasured may hold no pixel: read the current one in its place.
        std::memcpy(&w[p], near ? r->predicted[kind] : cur, 4);
        far[p] = near ? 0 : 0x7FF8;
    }
    const __m128i cv = _mm_set1_epi32(int32_t(c));
    const __m128i bytes = _mm_set1_epi32(int32_t(mask));
    auto keys = [&](__m128i v, __m128i positions, __m128i farKeys) {
        __m128i d = _mm_or_si128(_mm_subs_epu8(v, cv), _mm_subs_epu8(cv, v));
        d = _mm_and_si128(d, bytes);
        d = _mm_max_epu8(d, _mm_srli_epi32(d, 16));
        d = _mm_max_epu8(d, _mm_srli_epi32(d, 8));
        d = _mm_and_si128(d, _mm_set1_epi32(0xFF));
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(d, 3), positions), farKeys);
    };
    __m128i k = keys(_mm_setr_epi32(int32_t(w[0]), int32_t(w[1]), int32_t(w[2]), int32_t(w[3])),
                     _mm_setr_epi32(0, 1, 2, 3), _mm_setr_epi32(far[0], far[1], far[2], far[3]));
    __m128i k4 = keys(_mm_cvtsi32_si128(int32_t(w[4])), _mm_cvtsi32_si128(4), _mm_setr_epi32(far[4], 0x7FFF, 0x7FFF, 0x7FFF));
    // Keys stay below 0x8000 in the low half of each lane, the high halves are 0.
    k = _mm_min_epi16(k, k4);
    k = _mm_min_epi16(k, _mm_shuffle_epi32(k, _MM_SHUFFLE(1, 0, 3, 2)));
    k = _mm_min_epi16(k, _mm_shuffle_epi32(k, _MM_SHUFFLE(2, 3, 0, 1)));
    const int32_t best = _mm_cvtsi128_si32(k);
    if ((best >> 3) > tolerance)
        return 0;
    const int32_t winner = best & 7;
    const uint32_t v = w[winner];
    const uint32_t taken = (c & ~mask) | (v & mask);
    const int32_t e = _mm_cvtsi128_si32(
        _mm_and_si128(_mm_sub_epi8(_mm_cvtsi32_si128(int32_t(c)), _mm_cvtsi32_si128(int32_t(v))), bytes));
    std::memcpy(error, &e, 4);
    std::memcpy(cur, &taken, 4);
    *position = winner;
    return taken == v ? 1 : 0;
}

// The predicted pixels the near match may take: class 2 only.
template <int S, int First, int Count>
inline int32_t ES_SQ21NearMatchOf(Sq21MatchResult* r, int8_t* error, Sq21Predictor* const* order, int32_t* position,
                                  int32_t tolerance)
{
    if constexpr (S == 4)
        return ES_SQ21NearMatchWords<First, Count>(r, error, order, position, tolerance);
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

// Four signed bytes of a word widened to 16-bit lanes.
inline __m128i ES_SQ21WidenErrors(const int8_t* error)
{
    int32_t v;
    std::memcpy(&v, error, 4);
    __m128i x = _mm_cvtsi32_si128(v);
    return _mm_srai_epi16(_mm_unpacklo_epi8(x, x), 8);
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
        // The four bytes at once in 16-bit lanes; the unsigned pack clamps to 0..255.
        auto avg = [](__m128i a, __m128i b) { return _mm_srai_epi16(_mm_add_epi16(a, b), 1); }; // floor
        __m128i f = avg(ES_SQ21WidenErrors(error + offsets[0] * 4),
                        avg(ES_SQ21WidenErrors(error + offsets[1] * 4),
                            avg(ES_SQ21WidenErrors(error + offsets[2] * 4), ES_SQ21WidenErrors(error + offsets[3] * 4))));
        uint32_t old;
        std::memcpy(&old, pixel, 4);
        const __m128i zero = _mm_setzero_si128();
        __m128i v = _mm_add_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(old)), zero), f);
        constexpr uint32_t mask = SQ21_BYTE_MASK<First, Count>;
        const uint32_t fed = (uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero))) & mask) | (old & ~mask);
        changed = fed != old;
        std::memcpy(pixel, &fed, 4);
    }
    return changed;
}
