#include "ES_SQ21Encode_StrictMatch.h"

#include "EdgeSink/ES_Message.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Codec\\Square21\\src\\ES_SQ21Encode_StrictMatch";

constexpr uint32_t kindBits = ES_RUN_IMAGE | ES_RUN_CLASS_MASK;

// Pixels from a on line A that equal those from b on line B, walking both run lists in step:
// a pair of runs of another class or kind ends it, as does a pair that ends apart.
template <int S>
int32_t measure(const EsRun* a, int32_t ax, uint8_t* arow, const EsRun* b, int32_t bx, uint8_t* brow, int32_t width)
{
    int32_t n = 0;
    for (;;) {
        if ((a->attr ^ b->attr) & kindBits)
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
int32_t strictMatch(int32_t x, Sq21MatchQuery* q, int32_t* position, Sq21MatchResult* r)
{
    return ES_SQ21StrictMatchOf<S>(x, q, position, r);
}

}

template <int S>
int32_t ES_SQ21StrictMatchOf(int32_t x, Sq21MatchQuery* q, int32_t* position, Sq21MatchResult* r)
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
    if (((cr->attr ^ lr->attr) & kindBits) == 0 && ES_SQ21SamePixel<S>(cp, lp)) {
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
            from = q->referenceRun;
            row = q->referenceRow;
        }
        const EsRun* pr = ES_SQ21RunAt(from, px);
        uint8_t* pp = ES_SQ21PixelOf<S>(pr, row, px);
        int32_t n = ES_SQ21SamePixel<S>(pp, cp) ? measure<S>(cr, x, crow, pr, px, row, q->width) : 0;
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

template int32_t ES_SQ21StrictMatchOf<1>(int32_t, Sq21MatchQuery*, int32_t*, Sq21MatchResult*);
template int32_t ES_SQ21StrictMatchOf<4>(int32_t, Sq21MatchQuery*, int32_t*, Sq21MatchResult*);

Sq21StrictMatch ES_SQ21GetStrictMatch(const EsPixelFormat* format, HB_HostContext* session)
{
    int32_t space = format != nullptr ? format->colourSpace : -1;
    if (space == 0 || space == 1)
        return strictMatch<1>;
    if (space >= 2 && space <= 4)
        return strictMatch<4>;
    ES_ReportFailure(session, modulePath, 449);
    return nullptr;
}
