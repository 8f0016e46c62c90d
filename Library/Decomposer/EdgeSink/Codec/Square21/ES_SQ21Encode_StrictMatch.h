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

inline constexpr uint32_t SQ21_KIND_BITS = ES_RUN_IMAGE | ES_RUN_CLASS_MASK;

// Pixels from a on line A that equal those from b on line B, walking both run lists in step:
// a pair of runs of another class or kind ends it, as does a pair that ends apart.
template <int S>
inline int32_t ES_SQ21Measure(const EsRun* a, int32_t ax, uint8_t* arow, const EsRun* b, int32_t bx, uint8_t* brow, int32_t width)
{
    int32_t n = 0;
    for (;;) {
        if ((a->attr ^ b->attr) & SQ21_KIND_BITS)
            return n;
        int32_t ra = a->x1 - ax + 1;
        int32_t rb = b->x1 - bx + 1;
        int32_t m = ra < rb ? ra : rb;
        if (a->attr & ES_RUN_IMAGE) {
            const uint8_t* pa = arow + ptrdiff_t(ax) * S;
            const uint8_t* pb = brow + ptrdiff_t(bx) * S;
            int32_t i = 0;
            while (i < m && ES_SQ21SamePixel<S>(pa + ptrdiff_t(i) * S, pb + ptrdiff_t(i) * S))
                ++i;
            n += i;
            if (i < m)
                return n;
        } else {
            n += m;
        }
        if (ra != rb)
            return n;
        ++a;
        ++b;
        ax = a->x0;
        bx = b->x0;
        if (ax >= width)
            return n;
        if (!ES_SQ21SamePixel<S>(ES_SQ21PixelOf<S>(a, arow, ax), ES_SQ21PixelOf<S>(b, brow, bx)))
            return n;
    }
}

template <int S>
[[gnu::always_inline]] inline int32_t ES_SQ21StrictMatchOf(int32_t x, Sq21MatchQuery* q, int32_t* position, Sq21MatchResult* r)
{
    const EsRun* cr = q->currentRun;
    uint8_t* crow = q->currentRow;
    uint8_t* cp = ES_SQ21PixelOf<S>(cr, crow, x);
    r->current = cp;
    r->currentWord = int32_t(cr->attr);
    if ((q->mask & SQ21_SHORTCUT) && (cr->attr & ES_RUN_SAME_AS_ABOVE)) {
        *position = q->inverseOrder[1];
        return cr->x1 - x + 1;
    }
    int32_t best = 0;
    int32_t bestKind = 0;
    const EsRun* lr = x > cr->x0 ? cr : cr - 1;
    uint8_t* lp = ES_SQ21PixelOf<S>(lr, crow, x - 1);
    if (((cr->attr ^ lr->attr) & SQ21_KIND_BITS) == 0 && ES_SQ21SamePixel<S>(cp, lp)) {
        if (!(cr->attr & ES_RUN_IMAGE)) {
            best = cr->x1 - x + 1;
        } else {
            int32_t rest = cr->x1 - x + 1;
            while (best < rest && ES_SQ21SamePixel<S>(cp + ptrdiff_t(best) * S, cp))
                ++best;
        }
    } else {
        r->predicted[0] = lp;
        r->words[0] = int32_t(lr->attr);
    }
    static constexpr int32_t above[SQ21_PREDICTORS] = {0, 0, -1, 1, 2};
    // Inside a long run above, every predictor of the line above reads that run.
    const EsRun* ar = q->referenceRun;
    const bool within = ar->x0 <= x - 1 && ar->x1 >= x + 2;
    #pragma GCC unroll 4
    for (int32_t k = 1; k < SQ21_PREDICTORS; ++k) {
        if (!(q->mask & (1 << k)))
            continue;
        const EsRun* from;
        uint8_t* row;
        int32_t px;
        if (k == 4 && q->p1 != 1) {
            px = x - q->p1;
            // Nothing of the line lies that far left, not even its guard.
            if (px < -SQ21_LEFT_GUARD)
                continue;
            from = cr;
            row = crow;
        } else {
            px = x + above[k];
            from = ar;
            row = q->referenceRow;
        }
        const EsRun* pr = within && from == ar ? ar : ES_SQ21RunAt(from, px);
        uint8_t* pp = ES_SQ21PixelOf<S>(pr, row, px);
        int32_t n = ES_SQ21SamePixel<S>(pp, cp) ? ES_SQ21Measure<S>(cr, x, crow, pr, px, row, q->width) : 0;
        if (n > 0) {
            if (n > best || (n == best && q->inverseOrder[k] < q->inverseOrder[bestKind])) {
                best = n;
                bestKind = k;
            }
        } else {
            r->predicted[k] = pp;
            r->words[k] = int32_t(pr->attr);
        }
    }
    if (best > 0)
        *position = q->inverseOrder[bestKind];
    return best;
}

