#include "ES_SQ21Encode_EL_OVRA.h"

#include <algorithm>
#include <cstring>

#include "ES_SQ21Encode_Diff.h"
#include "ES_SQ21Encode_MAEM.h"
#include "ES_SQ21Encode_StrictMatch.h"
#include "ES_SQ21Encoder.h"

namespace {

// Byte 0 of pixel x of a line, searched back from its last run; fill left of the line.
uint8_t firstByteAt(const EsLineNode* line, int32_t x, int32_t pixelBytes, uint8_t fill)
{
    if (x < 0)
        return fill;
    const EsRun* r = ES_SQ21RunAt(line->runs + line->runCount - 1, x);
    if (r->attr & ES_RUN_IMAGE)
        return line->pixels[ptrdiff_t(x) * pixelBytes];
    return r->colour[0];
}

void copyLine(const EsLineNode* from, EsLineNode* to, int32_t pixelBytes)
{
    to->runCount = from->runCount;
    to->imageKind = from->imageKind;
    for (int32_t i = 0; i < from->runCount; ++i) {
        EsRun& run = to->runs[i];
        run = from->runs[i];
        if (run.attr & ES_RUN_IMAGE) {
            size_t at = size_t(run.x0) * size_t(pixelBytes);
            std::memcpy(to->pixels + at, from->pixels + at, size_t(run.x1 - run.x0 + 1) * size_t(pixelBytes));
            run.image = to->pixels + at;
        }
    }
}

// Whether every predictor at x reads the image run holding x or the one above it: x is not the
// first pixel of its run (nor is x - p1 left of it), the run above holds x - 1 to x + 2, and the
// same-as-above mark does not stand in for the match.
inline bool insideImages(const EsRun* cr, const EsRun* ar, int32_t x, int32_t p1, int32_t mask)
{
    return (cr->attr & ar->attr & ES_RUN_IMAGE) && p1 >= 1 && x - p1 >= cr->x0 &&
           ar->x0 <= x - 1 && ar->x1 >= x + 2 && !((mask & SQ21_SHORTCUT) && (cr->attr & ES_RUN_SAME_AS_ABOVE));
}

// The strict match where insideImages holds and no predictor equals the pixel: the result as
// the full match leaves it, from fixed offsets in the two pixel rows. False (nothing stored)
// when a predictor does equal it; the full match measures that run.
template <int S>
[[gnu::always_inline]] inline bool strictMissInside(int32_t x, int32_t p1, const Sq21MatchQuery& q, Sq21MatchResult& r)
{
    uint8_t* cp = q.currentRow + ptrdiff_t(x) * S;
    uint8_t* ap = q.referenceRow + ptrdiff_t(x) * S;
    uint8_t* const predicted[SQ21_PREDICTORS] = {cp - S, ap, ap - S, ap + S,
                                                 p1 == 1 ? ap + 2 * S : cp - ptrdiff_t(p1) * S};
    const uint32_t enabled = 1u | (uint32_t(q.mask) & 0x1Eu); // kind 0 is always measured
    uint32_t same = 0;
#pragma GCC unroll 5
    for (int32_t k = 0; k < SQ21_PREDICTORS; ++k)
        same |= uint32_t(ES_SQ21SamePixel<S>(predicted[k], cp)) << k;
    if (same & enabled)
        return false;
    const int32_t current = int32_t(q.currentRun->attr);
    const int32_t above = int32_t(q.referenceRun->attr);
    r.current = cp;
    r.currentWord = current;
#pragma GCC unroll 5
    for (int32_t k = 0; k < SQ21_PREDICTORS; ++k)
        if (enabled & (1u << k)) {
            r.predicted[k] = predicted[k];
            r.words[k] = k == 0 || (k == 4 && p1 != 1) ? current : above;
        }
    return true;
}

// Image reduction on four-byte pixels from x on, while insideImages holds (through pixel last):
// every pixel no predictor equals is near matched or written as a literal here, its predicted
// pixels read from fixed offsets and the five distances taken side by side. Returns the first
// pixel left to the full match, or last + 1.
template <Sq21ByteRange Near, Sq21ByteRange Fed>
int32_t reduceInsideImages(Sq21Encoder* e, Sq21Bits& b, int32_t& score, bool& altered, const Sq21MatchQuery& q,
                           const Sq21LiteralLayout& layout, int32_t x, int32_t last)
{
    Sq21LineCoder* c = &e->coder;
    const int32_t p1 = q.p1;
    const uint32_t current = q.currentRun->attr;
    const uint32_t above = q.referenceRun->attr;
    const uint32_t enabled = 1u | (uint32_t(q.mask) & 0x1Eu);
    const bool reduce = (current & ES_RUN_CLASS_MASK) == 2;
    const bool aboveNear = (above & ES_RUN_CLASS_MASK) == 2;
    // A key above every distance for a predictor the near match may not take.
    auto barred = [&](int32_t kind, bool near) { return near && (enabled >> kind & 1) ? 0 : 0x7FC0; };
    const __m128i far = _mm_setr_epi32(barred(0, true), barred(1, aboveNear), barred(2, aboveNear),
                                       barred(3, aboveNear));
    const __m128i far4 = _mm_setr_epi32(barred(4, p1 == 1 ? aboveNear : true), 0x7FFF, 0x7FFF, 0x7FFF);
    const __m128i kinds = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i bytes = _mm_set1_epi32(int32_t(SQ21_BYTE_MASK<Near.first, Near.count>));
    const __m128i low = _mm_set1_epi32(0xFF);
    const uint8_t attribute =
        ES_SQ21AttributeDifference(int32_t(current), int32_t(current), e->depth, e->outputLevels, e->componentMask);
    const int32_t* inverse = e->inverseOrder;
    int8_t* const errors = c->currentErrors;
    for (; x <= last; ++x) {
        uint8_t* cp = q.currentRow + ptrdiff_t(x) * 4;
        const uint8_t* ap = q.referenceRow + ptrdiff_t(x) * 4;
        uint32_t cw, left, fifth;
        std::memcpy(&cw, cp, 4);
        std::memcpy(&left, cp - 4, 4);
        std::memcpy(&fifth, p1 == 1 ? ap + 8 : cp - ptrdiff_t(p1) * 4, 4);
        // Kinds 2, 1, 3 and the one two right above, then kinds 0 to 3 in order.
        const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ap - 4));
        const __m128i w = _mm_castps_si128(_mm_move_ss(
            _mm_castsi128_ps(_mm_shuffle_epi32(row, _MM_SHUFFLE(2, 0, 1, 3))), _mm_castsi128_ps(_mm_cvtsi32_si128(int32_t(left)))));
        const __m128i cv = _mm_set1_epi32(int32_t(cw));
        const uint32_t same = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(w, cv)))) | uint32_t(fifth == cw) << 4;
        if (same & enabled)
            return x;
        int32_t o = 0;
        int32_t position = 0;
        int8_t* at = errors + ptrdiff_t(x) * 4;
        if (reduce) {
            auto distances = [&](__m128i v) {
                __m128i d = _mm_and_si128(_mm_or_si128(_mm_subs_epu8(v, cv), _mm_subs_epu8(cv, v)), bytes);
                d = _mm_max_epu8(d, _mm_srli_epi32(d, 16));
                d = _mm_max_epu8(d, _mm_srli_epi32(d, 8));
                return _mm_slli_epi32(_mm_and_si128(d, low), 6);
            };
            // Key: distance, order position, kind; the least is the nearest, ties to the front.
            const __m128i positions = _mm_slli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(inverse)), 3);
            __m128i k = _mm_or_si128(_mm_or_si128(distances(w), positions), _mm_or_si128(kinds, far));
            const __m128i k4 = _mm_or_si128(distances(_mm_cvtsi32_si128(int32_t(fifth))),
                                            _mm_or_si128(_mm_cvtsi32_si128(inverse[4] << 3 | 4), far4));
            k = _mm_min_epi16(k, k4);
            k = _mm_min_epi16(k, _mm_shuffle_epi32(k, _MM_SHUFFLE(1, 0, 3, 2)));
            k = _mm_min_epi16(k, _mm_shuffle_epi32(k, _MM_SHUFFLE(2, 3, 0, 1)));
            const int32_t best = _mm_cvtsi128_si32(k);
            if ((best >> 6) <= ES_SQ21ToleranceFor(c->tolerance, c->pendingRun)) {
                alignas(16) uint32_t words[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(words), w);
                const int32_t kind = best & 7;
                const uint32_t v = kind == 4 ? fifth : words[kind];
                constexpr uint32_t mask = SQ21_BYTE_MASK<Near.first, Near.count>;
                const uint32_t taken = (cw & ~mask) | (v & mask);
                const int32_t error = _mm_cvtsi128_si32(
                    _mm_and_si128(_mm_sub_epi8(cv, _mm_cvtsi32_si128(int32_t(v))), bytes));
                std::memcpy(at, &error, 4);
                std::memcpy(cp, &taken, 4);
                altered |= error != 0;
                position = best >> 3 & 7;
                o = taken == v;
            }
            if (o == 0)
                altered |= ES_SQ21FeedbackOf<4, Fed.first, Fed.count>(cp, at, c->feedback);
        }
        if (o > 0) {
            ES_SQ21DecideRun(c, b, position, 1, score);
        } else {
            ES_SQ21BeginLiteral(c, b, score);
            ES_SQ21PutLiteralBytes(b, cp, cp - 4, layout, attribute);
        }
    }
    return x;
}

// Near and Fed: the bytes the pixel type lets near matches take and feedback change.
template <int S, bool Reduce, Sq21ByteRange Near = Sq21ByteRange{0, 0}, Sq21ByteRange Fed = Sq21ByteRange{0, 0}>
int32_t encodeLine(Sq21Encoder* e, EsLineNode* node)
{
    Sq21LineCoder* c = &e->coder;
    e->currentReference = node;
    if (ES_SQ21OpenLine(e) != 0)
        return -1;
    const int32_t start = c->outputLength;
    EsLineNode* line = node;
    int8_t* errors = nullptr;
    if constexpr (Reduce) {
        line = ES_GetLineNode(e->pool);
        if (line == nullptr)
            return -1;
        copyLine(node, line, S);
        e->currentReference = line;
        ES_SQ21SetOffsets(c, ES_SQ21SelectRows(c));
        errors = c->currentErrors;
        std::memset(errors, 0, size_t(c->width) * S);
    }
    const EsLineNode* above = e->previousReference;
    const int32_t width = c->width;
    const int32_t p1 = c->p1;
    Sq21LiteralLayout layout{};
    const EsPixelFormat format = ES_SQ21KernelFormat(e);
    if (ES_SQ21LiteralLayout(&format, e->depth, e->orderFlag, &layout) != 0)
        return -1;

    ES_SQ21BuildGuardRuns(e, line, above);
    // A line above that near matches or feedback changed is not the one the renderer compared.
    const bool shortcut = !Reduce || c->lines == 0 || !e->altered[(c->lines - 1) & 1];
    bool altered = false;
    Sq21MatchQuery q{};
    q.p1 = p1;
    q.order = c->order;
    q.inverseOrder = e->inverseOrder;
    q.currentRow = line->pixels;
    q.referenceRow = above->pixels;
    q.width = width;
    Sq21MatchResult r{};
    const EsRun* cr = line->runs;
    const EsRun* ar = above->runs;
    int32_t mask = e->stateWord;
    int32_t score = 0;
    Sq21Bits b = ES_SQ21LoadBits(c);
    for (int32_t x = 0; x < width;) {
        if (p1 != 1 && width - x < p1)
            ES_SQ21BuildGuardRuns(e, line, above);
        mask = Reduce || (cr->attr & ES_RUN_CLASS_MASK) != 2 ? e->p2 : e->p3;
        q.mask = shortcut ? mask : mask & ~SQ21_SHORTCUT;
        q.currentRun = cr;
        q.referenceRun = ar;
        // A predictor that is not measured here reads as no class at all.
        std::memset(r.words, 0, sizeof r.words);
        if constexpr (S == 4 && Reduce) {
            if (insideImages(cr, ar, x, p1, q.mask)) {
                int32_t last = std::min<int32_t>(cr->x1, ar->x1 - 2);
                if (p1 != 1)
                    last = std::min(last, width - p1); // the guards are built again beyond
                const int32_t stop = reduceInsideImages<Near, Fed>(e, b, score, altered, q, layout, x, last);
                if (stop > x) {
                    x = stop;
                    if (x < width) {
                        cr = ES_SQ21RunAt(cr, x);
                        ar = ES_SQ21RunAt(ar, x);
                    }
                    continue;
                }
            }
        }
        int32_t position = 0;
        int32_t o = 0;
        if (!insideImages(cr, ar, x, p1, q.mask) || !strictMissInside<S>(x, p1, q, r))
            o = ES_SQ21StrictMatchOf<S>(x, &q, &position, &r);
        if (o > width - x)
            o = width - x;
        if constexpr (Reduce) {
            if (o == 0 && (cr->attr & ES_RUN_CLASS_MASK) == 2) {
                const int32_t t = ES_SQ21ToleranceFor(c->tolerance, c->pendingRun);
                int8_t* at = errors + ptrdiff_t(x) * S;
                o = ES_SQ21NearMatchOf<S, Near.first, Near.count>(&r, at, c->order, &position, t);
                // A near match that took another value leaves its error behind.
                for (int32_t i = Near.first; i < Near.first + Near.count; ++i)
                    altered |= at[i] != 0;
                if (o == 0)
                    altered |= ES_SQ21FeedbackOf<S, Fed.first, Fed.count>(r.current, at, c->feedback);
            }
        }
        if (o > 0) {
            ES_SQ21DecideRun(c, b, position, o, score);
            x += o;
        } else {
            ES_SQ21BeginLiteral(c, b, score);
            uint8_t attribute =
                ES_SQ21AttributeDifference(r.currentWord, r.words[0], e->depth, e->outputLevels, e->componentMask);
            ES_SQ21PutLiteralBytes(b, r.current, r.predicted[0], layout, attribute);
            ++x;
        }
        if (x < width) {
            cr = ES_SQ21RunAt(cr, x);
            ar = ES_SQ21RunAt(ar, x);
        }
    }
    // The next line reads fill beyond this one's end.
    if (line->imageKind == ES_IMAGE_FULL)
        line->pixels[ptrdiff_t(width) * S] = uint8_t(c->fill);
    else
        line->runs[line->runCount].colour[0] = uint8_t(c->fill);
    e->stateWord = mask;
    e->altered[c->lines & 1] = altered;
    ES_SQ21StoreBits(c, b);
    ES_SQ21UpdateSelector(c, score);
    ++c->lines;
    const int32_t size = ES_SQ21CloseLine(e, start);
    if (Reduce && e->pageBytes > e->pageTarget) {
        e->pageOverflow = 1;
        return 0;
    }
    return size > e->lineTarget ? 1 : 0;
}

void setRun(EsRun& run, uint32_t attr, int32_t x0, int32_t x1)
{
    run.attr = attr;
    run.x0 = int16_t(x0);
    run.x1 = int16_t(x1);
}

}

uint8_t ES_SQ21GuardByte(uint8_t above, uint8_t last, uint8_t fill, uint8_t far)
{
    return uint8_t((~above & 0x40) | (~last & 0x20) | (~fill & 0x80) | (~far & 0x10));
}

void ES_SQ21BuildGuardRuns(Sq21Encoder* e, EsLineNode* line, const EsLineNode* above)
{
    const Sq21LineCoder* c = &e->coder;
    const int32_t width = c->width;
    const int32_t s = c->coderBytes;
    const uint8_t fill = uint8_t(c->fill);
    uint8_t far = c->p1 == 1 ? fill : firstByteAt(line, width - c->p1, s, fill);
    uint8_t g = ES_SQ21GuardByte(firstByteAt(above, width - 1, s, fill), firstByteAt(line, width - 1, s, fill), fill,
                                 far);
    const uint32_t cls = uint32_t(e->fillClass) & ES_RUN_CLASS_MASK;
    EsRun& left = line->runs[-1];
    EsRun& right = line->runs[line->runCount];
    if (line->imageKind != ES_IMAGE_FULL) {
        setRun(left, cls, -SQ21_LEFT_GUARD, -1);
        std::memset(left.colour, fill, 4);
        setRun(right, cls, width, width + SQ21_RIGHT_GUARD - 1);
        std::memset(right.colour, fill, 4);
        right.colour[0] = g;
        return;
    }
    setRun(left, cls | ES_RUN_IMAGE, -SQ21_LEFT_GUARD, -1);
    left.image = line->pixels - SQ21_LEFT_GUARD * s;
    std::memset(left.image, fill, size_t(SQ21_LEFT_GUARD) * size_t(s));
    setRun(right, cls | ES_RUN_IMAGE, width, width + SQ21_RIGHT_GUARD - 1);
    right.image = line->pixels + ptrdiff_t(width) * s;
    std::memset(right.image, fill, size_t(SQ21_RIGHT_GUARD) * size_t(s));
    right.image[0] = g;
}

int32_t ES_SQ21EncodeLineOVRA(Sq21Encoder* e, EsLineNode* node)
{
    return e->coder.coderBytes == 1 ? encodeLine<1, false>(e, node) : encodeLine<4, false>(e, node);
}

int32_t ES_SQ21EncodeLineImageReduction(Sq21Encoder* e, EsLineNode* node)
{
    switch (e->coder.pixelType) {
    case SQ21_GREY:
        return encodeLine<1, true, Sq21ByteRange{0, 1}, Sq21ByteRange{0, 1}>(e, node);
    case SQ21_FOUR:
        return encodeLine<4, true, Sq21ByteRange{0, 4}, Sq21ByteRange{0, 4}>(e, node);
    case SQ21_RGB_LOW:
    case SQ21_RGB_ATTRIBUTE:
        return encodeLine<4, true, Sq21ByteRange{0, 3}, Sq21ByteRange{0, 3}>(e, node);
    default:
        return encodeLine<4, true, Sq21ByteRange{1, 3}, Sq21ByteRange{0, 4}>(e, node);
    }
}
