// The strict match of the run-line modes: the longest exact run of the five predictors at a
// position, measured over the run lists of the current line and the line above.
#pragma once
#include <cstdint>
#include <cstring>

#include "EdgeSink/ES_LineNode.h"
#include "ES_SQ21LineCoder.h"

struct HB_HostContext;

// Guard runs around a line reach this far left and right of it.
constexpr int32_t SQ21_LEFT_GUARD = 32;
constexpr int32_t SQ21_RIGHT_GUARD = 3;

constexpr int32_t SQ21_SHORTCUT = int32_t(0x80000000); // mask bit: trust runs marked same as above

struct Sq21MatchQuery {
    int32_t p1;
    int32_t mask; // bit k enables predictor k (1 to 4); SQ21_SHORTCUT
    Sq21Predictor* const* order;
    const int32_t* inverseOrder;
    const EsRun* currentRun; // holds x
    uint8_t* currentRow;
    const EsRun* referenceRun; // at or near x on the line above
    uint8_t* referenceRow;
    int32_t width; // no match reaches past the last pixel
};

// What the near match and the difference coder read: the pixels the predictors that did not
// match exactly point at, and the first words of the runs holding them.
struct Sq21MatchResult {
    uint8_t* current;
    uint8_t* predicted[SQ21_PREDICTORS]; // kind 0: the pixel to the left
    int32_t currentWord;
    int32_t words[SQ21_PREDICTORS];
};

// The length (0: none) and, when positive, the order position of the winner.
using Sq21StrictMatch = int32_t (*)(int32_t x, Sq21MatchQuery* query, int32_t* position, Sq21MatchResult* result);

// 1-byte pixels for colour spaces 0 and 1, 4-byte for 2 to 4; null (reported) otherwise.
Sq21StrictMatch ES_SQ21GetStrictMatch(const EsPixelFormat* format, HB_HostContext* session);

// ---- Shared with the line coders, which call them directly.

template <int S>
inline bool ES_SQ21SamePixel(const uint8_t* a, const uint8_t* b)
{
    if constexpr (S == 1) {
        return a[0] == b[0];
    } else {
        uint32_t u, v;
        std::memcpy(&u, a, 4);
        std::memcpy(&v, b, 4);
        return u == v;
    }
}

// The pixel of position x in run r of a line whose pixel row is row.
template <int S>
inline uint8_t* ES_SQ21PixelOf(const EsRun* r, uint8_t* row, int32_t x)
{
    return (r->attr & ES_RUN_IMAGE) ? row + ptrdiff_t(x) * S : const_cast<uint8_t*>(r->colour);
}

inline const EsRun* ES_SQ21RunAt(const EsRun* r, int32_t x)
{
    while (r->x0 > x)
        --r;
    while (r->x1 < x)
        ++r;
    return r;
}

template <int S>
int32_t ES_SQ21StrictMatchOf(int32_t x, Sq21MatchQuery* q, int32_t* position, Sq21MatchResult* r);
extern template int32_t ES_SQ21StrictMatchOf<1>(int32_t, Sq21MatchQuery*, int32_t*, Sq21MatchResult*);
extern template int32_t ES_SQ21StrictMatchOf<4>(int32_t, Sq21MatchQuery*, int32_t*, Sq21MatchResult*);
