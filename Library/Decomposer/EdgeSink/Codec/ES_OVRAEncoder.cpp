#include "ES_OVRAEncoder.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "EdgeSink/ES_Message.h"
#include "EdgeSink/ES_Reorder.h"
#include "EdgeSink/SIF_LevelTables.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Codec\\OVRA\\src\\ES_OVRAEncoder";

// Key buffers hold guard keys this far left of pixel 0 (the far reference of grey pages) and
// right of the last pixel (the far reference of colour pages reads two past it).
constexpr int32_t keyLead = 8;
constexpr int32_t keyTail = 3;

// Facts about a line handed to the line coder.
constexpr int32_t factImage = 1;       // some run is an image run
constexpr int32_t factSameAsAbove = 2; // some image run says it repeats the line above
constexpr int32_t factKeys = 4;        // compare through pixel keys, not runs

// Lines whose runs are this long or shorter on average are compared through pixel keys, which
// sixteen bytes at a time find a match's end without a branch per run.
constexpr int32_t keyRunLength = 8;

OvraV1Encoder* asEncoder(EsEncoder* e)
{
    return reinterpret_cast<OvraV1Encoder*>(e);
}

// ---- pixel keys: the value in the low bytes, the run's flags byte above it. Two pixels are
// equal when value and class agree.

template <int S>
struct Keys;

template <>
struct Keys<1> {
    using Key = uint16_t;
    static constexpr int shift = 8;
    static constexpr Key equal = 0x03FF;
    static Key value(const uint8_t* p) { return p[0]; }
    static void bytes(Key k, uint8_t out[4])
    {
        out[0] = uint8_t(k);
        out[1] = out[2] = out[3] = 0;
    }
};

template <>
struct Keys<4> {
    using Key = uint64_t;
    static constexpr int shift = 32;
    static constexpr Key equal = 0x3FFFFFFFFull;
    static Key value(const uint8_t* p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static void bytes(Key k, uint8_t out[4])
    {
        uint32_t v = uint32_t(k);
        std::memcpy(out, &v, 4);
    }
};

template <int S>
uint32_t keyFlags(typename Keys<S>::Key k)
{
    return uint32_t(k >> Keys<S>::shift) & 0xFF;
}

// Keys x0 to x1, in whole blocks of sixteen bytes: the last may reach past x1 into keys that a
// later run or the tail guard writes again, and never further than a block past the line's
// last pixel. The buffer holds that: it has eight bytes for every key and keyTail keys past
// the line.
template <int S>
void fillKeys(typename Keys<S>::Key* k, int32_t x0, int32_t x1, typename Keys<S>::Key key)
{
#if defined(__SSE2__)
    using K = typename Keys<S>::Key;
    constexpr int32_t perBlock = int32_t(16 / sizeof(K));
    const __m128i block = sizeof(K) == 2 ? _mm_set1_epi16(int16_t(key)) : _mm_set1_epi64x(int64_t(key));
    for (int32_t x = x0; x <= x1; x += perBlock)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k + x), block);
#else
    std::fill(k + x0, k + x1 + 1, key);
#endif
}

template <int S>
void buildKeys(const OvraV1Encoder* e, const EsLineNode* node, void* buffer)
{
    using K = typename Keys<S>::Key;
    K* k = static_cast<K*>(buffer) + keyLead;
    K guard = Keys<S>::value(e->outside) | K(e->backgroundClass) << Keys<S>::shift;
    std::fill(k - keyLead, k, guard);
    for (int32_t r = 0; r < node->runCount; ++r) {
        const EsRun& run = node->runs[r];
        K flags = K(run.attr & 0xFF) << Keys<S>::shift;
        if (run.attr & ES_RUN_IMAGE) {
            const uint8_t* p = node->pixels + run.x0 * S;
            for (int32_t x = run.x0; x <= run.x1; ++x, p += S)
                k[x] = Keys<S>::value(p) | flags;
        } else {
            fillKeys<S>(k, run.x0, run.x1, K(Keys<S>::value(run.colour) | flags));
        }
    }
    std::fill(k + e->width, k + e->width + keyTail, guard);
}

// ---- matching. A match counts the pixels from x on that equal their source pixels; it never
// reaches past the line end (limit).

template <int S>
struct Match {
    using K = typename Keys<S>::Key;
    const EsRun* cur;
    const EsRun* ref;
    int32_t ci; // run of the current line that holds x
    int32_t ri; // run of the reference line near x
    int32_t fi; // run of the current line at or left of x - 8 (grey lines of runs)
    const K* ck;
    const K* rk;
    bool sameAsAbove;
};

// Class and colour of two runs agree; one test, no branch per byte.
template <int S>
bool samePixel(const EsRun& a, const EsRun& b)
{
    uint32_t differ = (a.attr ^ b.attr) & ES_RUN_CLASS_MASK;
    if constexpr (S == 1) {
        differ |= uint32_t(a.colour[0] ^ b.colour[0]);
    } else {
        uint32_t ca;
        uint32_t cb;
        std::memcpy(&ca, a.colour, 4);
        std::memcpy(&cb, b.colour, 4);
        differ |= ca ^ cb;
    }
    return differ == 0;
}

// Where a match stopped: the runs that hold its first unequal pixel on both lines.
struct Stop {
    int32_t ci;
    int32_t si;
};

// Lines of colour runs only: extent arithmetic, one step per run. ci and si hold pixels a and
// b of their lines; the match stops at the line's end, which is a + limit.
template <int S>
[[gnu::always_inline]] inline int32_t runMatch(const EsRun* cur, int32_t ci, int32_t a, const EsRun* src, int32_t si,
                                               int32_t b, int32_t limit, Stop* at)
{
    const int32_t shift = a - b; // a pixel of the current line at p is compared with p - shift
    const int32_t stop = a + limit;
    int32_t from = a;
    for (;;) {
        const EsRun& rc = cur[ci];
        const EsRun& rs = src[si];
        if (!samePixel<S>(rc, rs)) {
            *at = {ci, si};
            return from - a;
        }
        // The pieces end where the first of the two runs ends; the other goes on.
        const int32_t curEnd = rc.x1;
        const int32_t srcEnd = rs.x1 + shift;
        const int32_t end = std::min(curEnd, srcEnd) + 1;
        if (end >= stop)
            return limit;
        from = end;
        ci += curEnd < end;
        si += srcEnd < end;
    }
}

// The run of a line that holds p, from a run at or left of it.
[[gnu::always_inline]] inline int32_t runFrom(const EsRun* runs, int32_t i, int32_t p)
{
    while (runs[i].x1 < p)
        ++i;
    return i;
}

// The run of a line that holds p, from the run i that holds p - 1, p or p + 1.
[[gnu::always_inline]] inline int32_t runNear(const EsRun* runs, int32_t i, int32_t p)
{
    i -= runs[i].x0 > p;
    return i + (runs[i].x1 < p);
}

template <int S>
int32_t keyMatchFrom(const typename Keys<S>::Key* c, const typename Keys<S>::Key* s, int32_t i, int32_t limit)
{
    while (i < limit && ((c[i] ^ s[i]) & Keys<S>::equal) == 0)
        ++i;
    return i;
}

// Sixteen bytes of keys at a time while they lie inside the line: the first unequal key is
// found without a branch per pixel; the line's last keys one by one.
template <int S>
[[gnu::always_inline]] inline int32_t keyMatch(const typename Keys<S>::Key* c, const typename Keys<S>::Key* s,
                                               int32_t limit)
{
    int32_t i = 0;
#if defined(__SSE2__)
    using K = typename Keys<S>::Key;
    constexpr int32_t perBlock = int32_t(16 / sizeof(K));
    const __m128i equal = sizeof(K) == 2 ? _mm_set1_epi16(int16_t(Keys<S>::equal))
                                         : _mm_set1_epi64x(int64_t(Keys<S>::equal));
    const __m128i zero = _mm_setzero_si128();
    for (; i + perBlock <= limit; i += perBlock) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i differ = _mm_and_si128(_mm_xor_si128(a, b), equal);
        const uint32_t unequal = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(differ, zero))) ^ 0xFFFF;
        if (unequal != 0)
            return i + int32_t(__builtin_ctz(unequal) / sizeof(K));
    }
#endif
    return keyMatchFrom<S>(c, s, i, limit);
}

// The renderer marks image runs that repeat the line above: against image pixels above of the
// same class they count as matching unseen, and the other references are not tried.
template <int S>
int32_t keyMatchAbove(const typename Keys<S>::Key* c, const typename Keys<S>::Key* s, int32_t limit, bool* met)
{
    int32_t i = 0;
    for (; i < limit; ++i) {
        uint32_t cf = keyFlags<S>(c[i]);
        uint32_t sf = keyFlags<S>(s[i]);
        if ((cf & 0xC0) == 0xC0 && (sf & ES_RUN_IMAGE) && ((cf ^ sf) & ES_RUN_CLASS_MASK) == 0) {
            *met = true;
            continue;
        }
        if (((c[i] ^ s[i]) & Keys<S>::equal) != 0)
            break;
    }
    return i;
}

template <int S, bool UseKeys>
[[gnu::always_inline]] inline int32_t measure(const Match<S>& m, int32_t reference, int32_t x, int32_t limit, bool* met)
{
    // Grey pages repeat the current line 8 back; colour pages reach 2 right on the line above.
    if constexpr (UseKeys) {
        const auto* c = m.ck + x;
        switch (reference) {
        case OVRA_LEFT:
            return keyMatch<S>(c, c - 1, limit);
        case OVRA_ABOVE:
            return m.sameAsAbove ? keyMatchAbove<S>(c, m.rk + x, limit, met) : keyMatch<S>(c, m.rk + x, limit);
        case OVRA_ABOVE_LEFT:
            return keyMatch<S>(c, m.rk + x - 1, limit);
        case OVRA_ABOVE_RIGHT:
            return keyMatch<S>(c, m.rk + x + 1, limit);
        default:
            return S == 1 ? keyMatch<S>(c, c - 8, limit) : keyMatch<S>(c, m.rk + x + 2, limit);
        }
    } else {
        // m.ci and m.ri hold pixel x of their lines.
        Stop at{};
        switch (reference) {
        case OVRA_LEFT:
            return runMatch<S>(m.cur, m.ci, x, m.cur, runNear(m.cur, m.ci, x - 1), x - 1, limit, &at);
        case OVRA_ABOVE:
            return runMatch<S>(m.cur, m.ci, x, m.ref, m.ri, x, limit, &at);
        case OVRA_ABOVE_LEFT:
            return runMatch<S>(m.cur, m.ci, x, m.ref, runNear(m.ref, m.ri, x - 1), x - 1, limit, &at);
        case OVRA_ABOVE_RIGHT:
            return runMatch<S>(m.cur, m.ci, x, m.ref, runNear(m.ref, m.ri, x + 1), x + 1, limit, &at);
        default:
            return S == 1 ? runMatch<S>(m.cur, m.ci, x, m.cur, ES_OVRARunAt(m.cur, m.ci, x - 8), x - 8, limit, &at)
                          : runMatch<S>(m.cur, m.ci, x, m.ref, ES_OVRARunAt(m.ref, m.ri, x + 2), x + 2, limit, &at);
        }
    }
}

// The value bytes and flags byte of pixel x (x = -1: the outside).
template <int S, bool UseKeys>
uint32_t pixelAt(const Match<S>& m, int32_t x, uint8_t value[4])
{
    if constexpr (UseKeys) {
        auto k = m.ck[x];
        Keys<S>::bytes(k, value);
        return keyFlags<S>(k);
    } else {
        const EsRun& run = m.cur[ES_OVRARunAt(m.cur, m.ci, x)];
        std::memcpy(value, run.colour, 4);
        return run.attr & 0xFF;
    }
}

template <int S, bool UseKeys>
uint32_t flagsAt(const Match<S>& m, int32_t x)
{
    if constexpr (UseKeys)
        return keyFlags<S>(m.ck[x]);
    else
        return m.cur[m.ci].attr & 0xFF;
}

// ---- the reference list

// The list holds every reference once; summed without a branch to guess.
int32_t positionOf(const OvraV1Encoder* e, int32_t reference)
{
    int32_t p = 0;
    for (int32_t i = 0; i < OVRA_REFERENCES; ++i)
        p += (i + 1) * (e->references[i] == reference);
    return p;
}

// ---- the writers, called directly on the per-token path

int32_t emitLiteral(OvraV1StreamCoder* w, const uint8_t* components, int32_t count, int32_t tagged, uint8_t tag,
                    int32_t tagFirst)
{
    uint8_t d[OVRA_MAX_PLANES + 1];
    int32_t n = 0;
    if (tagged && tagFirst)
        d[n++] = tag;
    for (int32_t i = 0; i < count; ++i)
        d[n++] = components[i];
    if (tagged && !tagFirst)
        d[n++] = tag;
    return ES_OVRAStreamLiteral(w, d, n);
}

int32_t emitLiteral(OvraV1PlaneCoder* w, const uint8_t* components, int32_t, int32_t, uint8_t tag, int32_t)
{
    return ES_OVRAPlaneLiteral(w, components, tag);
}

int32_t emitRun(OvraV1StreamCoder* w, int32_t symbol, int64_t length)
{
    return ES_OVRAStreamRun(w, symbol, length);
}

int32_t emitRun(OvraV1PlaneCoder* w, int32_t symbol, int64_t length)
{
    return ES_OVRAPlaneRun(w, symbol, length);
}

int32_t emitToggle(OvraV1StreamCoder* w)
{
    return ES_OVRAStreamToggle(w);
}

int32_t emitToggle(OvraV1PlaneCoder* w)
{
    return ES_OVRAPlaneToggle(w);
}

uint8_t tagOf(const OvraV1Encoder* e, uint32_t flags, uint32_t leftFlags)
{
    if (e->selection.depth == OVRA_DEPTH_FLAGS)
        return uint8_t(flags - leftFlags);
    uint8_t level = e->levelTable[flags & ES_RUN_CLASS_MASK];
    // Separations carry the level itself; every other stream the change from the left pixel.
    if (e->mode != 0 && e->kind == OVRA_PAGE_FOUR)
        return uint8_t(level & e->tagMask);
    return uint8_t((level - e->levelTable[leftFlags & ES_RUN_CLASS_MASK]) & e->tagMask);
}

template <int S, bool UseKeys, class W>
void codeLiteral(OvraV1Encoder* e, W* w, const Match<S>& m, int32_t x)
{
    uint8_t value[4];
    uint8_t left[4];
    uint32_t flags = pixelAt<S, UseKeys>(m, x, value);
    uint32_t leftFlags = pixelAt<S, UseKeys>(m, x - 1, left);
    uint8_t components[4];
    int32_t count = e->kind == OVRA_PAGE_GREY ? 1 : e->kind == OVRA_PAGE_THREE ? 3 : 4;
    int32_t first = e->kind == OVRA_PAGE_THREE ? e->colourOffset : 0;
    for (int32_t i = 0; i < count; ++i)
        components[i] = uint8_t(value[first + i] - left[first + i]);
    const OvraSelection& set = e->selection;
    emitLiteral(w, components, count, set.depth != OVRA_DEPTH_NONE, tagOf(e, flags, leftFlags), set.orderFlag != 0);
}

// Matches shorter than this are measured outright: their first block of keys tells.
constexpr int32_t longMatch = 16;

// A source beats a long match of best pixels only if it matches pixel best too: one key tells
// most losers apart before their whole match is measured again.
template <int S>
[[gnu::always_inline]] inline bool mayBeat(const typename Keys<S>::Key* c, const typename Keys<S>::Key* s,
                                           int32_t best, int32_t limit)
{
    return best < longMatch || (best < limit && ((c[best] ^ s[best]) & Keys<S>::equal) == 0);
}

// The longest match at x and its reference. Ties go to the earlier candidate: left, above,
// above-left, above-right, far.
template <int S>
[[gnu::always_inline]] inline int32_t bestMatch(Match<S>& m, int32_t x, int32_t limit, int32_t* winner)
{
    using K = typename Keys<S>::Key;
    const K* c = m.ck + x;
    const K* above = m.rk + x;
    const uint32_t flags = keyFlags<S>(c[0]);
    *winner = OVRA_ABOVE;
    bool met = false;
    if (flags & ES_RUN_SAME_AS_ABOVE)
        return m.sameAsAbove ? keyMatchAbove<S>(c, above, limit, &met) : keyMatch<S>(c, above, limit);
    int32_t best;
    if (m.sameAsAbove) {
        // Above first: what it meets decides which references follow. Left wins ties, so it
        // needs only reach pixel best - 1.
        best = keyMatchAbove<S>(c, above, limit, &met);
        if (best == 0 || mayBeat<S>(c, c - 1, best - 1, limit)) {
            if (int32_t left = keyMatch<S>(c, c - 1, limit); left >= best) {
                best = left;
                *winner = OVRA_LEFT;
            }
        }
    } else {
        // Left first, which wins ties; above then must be longer.
        best = keyMatch<S>(c, c - 1, limit);
        *winner = OVRA_LEFT;
        if (mayBeat<S>(c, above, best, limit)) {
            if (int32_t length = keyMatch<S>(c, above, limit); length > best) {
                best = length;
                *winner = OVRA_ABOVE;
            }
        }
    }
    if (met || (flags & ES_RUN_CLASS_MASK) == 2)
        return best;
    const auto take = [&](const K* s, int32_t reference) {
        if (!mayBeat<S>(c, s, best, limit))
            return;
        if (int32_t length = keyMatch<S>(c, s, limit); length > best) {
            best = length;
            *winner = reference;
        }
    };
    take(above - 1, OVRA_ABOVE_LEFT);
    take(above + 1, OVRA_ABOVE_RIGHT);
    take(S == 1 ? c - 8 : above + 2, OVRA_FAR);
    return best;
}

// bestMatch for lines of colour runs, written out so that each candidate finds its first run
// from those of x without a walk. When a run is found, m.ci and m.ri move to the runs that hold
// its end, as far as the winner's stop tells them.
template <int S>
[[gnu::always_inline]] inline int32_t bestRunMatch(Match<S>& m, int32_t x, int32_t limit, int32_t* winner)
{
    const uint32_t flags = m.cur[m.ci].attr;
    const EsRun* cur = m.cur;
    const EsRun* ref = m.ref;
    Stop at{};
    Stop won{};
    int32_t best = runMatch<S>(cur, m.ci, x, ref, m.ri, x, limit, &won);
    *winner = OVRA_ABOVE;
    const auto take = [&](int32_t length, int32_t reference) {
        if (length > best) {
            best = length;
            *winner = reference;
            won = at;
        }
    };
    if (!(flags & ES_RUN_SAME_AS_ABOVE)) {
        // Left wins ties with above.
        take(runMatch<S>(cur, m.ci, x, cur, runNear(cur, m.ci, x - 1), x - 1, limit, &at) + 1, OVRA_LEFT);
        best -= *winner == OVRA_LEFT;
        if ((flags & ES_RUN_CLASS_MASK) != 2) {
            take(runMatch<S>(cur, m.ci, x, ref, runNear(ref, m.ri, x - 1), x - 1, limit, &at), OVRA_ABOVE_LEFT);
            take(runMatch<S>(cur, m.ci, x, ref, runNear(ref, m.ri, x + 1), x + 1, limit, &at), OVRA_ABOVE_RIGHT);
            if constexpr (S == 1) {
                m.fi = runFrom(cur, m.fi, x - 8);
                take(runMatch<S>(cur, m.ci, x, cur, m.fi, x - 8, limit, &at), OVRA_FAR);
            } else {
                int32_t i = runNear(ref, m.ri, x + 1);
                take(runMatch<S>(cur, m.ci, x, ref, runNear(ref, i, x + 2), x + 2, limit, &at), OVRA_FAR);
            }
        }
    }
    if (best == 0 || best == limit)
        return best;
    const int32_t end = x + best;
    m.ci = won.ci;
    switch (*winner) {
    case OVRA_ABOVE:
        m.ri = won.si;
        break;
    case OVRA_ABOVE_LEFT:
    case OVRA_ABOVE_RIGHT:
        m.ri = runNear(ref, won.si, end);
        break;
    case OVRA_FAR:
        if constexpr (S == 4)
            m.ri = runNear(ref, won.si - (ref[won.si].x0 > end + 1), end);
        break;
    default:
        break;
    }
    return best;
}

template <int S, bool UseKeys, class W>
void codeRuns(OvraV1Encoder* e, W* w, Match<S>& m)
{
    const int32_t width = e->width;
    int32_t x = 0;
    int32_t n = 0; // run-1 symbols minus literals: decides the toggle at the line end
    if (e->pending > 0) {
        bool met = false;
        int32_t reference = e->references[e->pendingPosition - 1];
        x = measure<S, UseKeys>(m, reference, 0, width, &met);
        e->pending += x;
        if (x == width)
            return;
        int32_t symbol = e->pendingPosition - e->afterRun;
        emitRun(w, symbol, e->pending);
        ES_OVRAMoveToFront(e->references, e->pendingPosition);
        e->afterRun = e->pending % OVRA_MAX_RUN != 0;
        e->pending = 0;
        n = symbol == OVRA_RUN1;
    }
    while (x < width) {
        if constexpr (!UseKeys) {
            m.ci = runFrom(m.cur, m.ci, x);
            m.ri = runFrom(m.ref, m.ri, x);
        }
        const int32_t limit = width - x;
        int32_t winner;
        int32_t best;
        if constexpr (UseKeys)
            best = bestMatch<S>(m, x, limit, &winner);
        else
            best = bestRunMatch<S>(m, x, limit, &winner);
        if (best == 0) {
            codeLiteral<S, UseKeys>(e, w, m, x);
            ++x;
            e->afterRun = 0;
            --n;
            continue;
        }
        const int32_t position = positionOf(e, winner);
        x += best;
        if (x == width) {
            // The run may go on in the next line; it is written when it ends.
            e->pending = best;
            e->pendingPosition = position;
            break;
        }
        // The reference of the run before cannot continue here (its run would have been
        // longer), so after a run every position moves up by one.
        const int32_t symbol = position - e->afterRun;
        emitRun(w, symbol, best);
        ES_OVRAMoveToFront(e->references, position);
        e->afterRun = best % OVRA_MAX_RUN != 0;
        n += symbol == OVRA_RUN1;
    }
    if ((n <= -8 && e->selection.orderFlag != 1) || (n >= 8 && e->selection.orderFlag != 0))
        emitToggle(w);
}

template <int S, class W>
void lineCoder(OvraV1Encoder* e, EsLineNode* node, int32_t facts)
{
    W* w = reinterpret_cast<W*>(e->writer);
    Match<S> m{};
    m.cur = node->runs;
    m.ref = e->reference->runs;
    m.sameAsAbove = facts & factSameAsAbove;
    m.fi = -1; // the guard run before pixel 0
    if (facts & factKeys) {
        using K = typename Keys<S>::Key;
        m.ck = static_cast<const K*>(e->keys[0]) + keyLead;
        m.rk = static_cast<const K*>(e->keys[1]) + keyLead;
        buildKeys<S>(e, node, e->keys[0]);
        if (!e->referenceKeysBuilt)
            buildKeys<S>(e, e->reference, e->keys[1]);
        codeRuns<S, true>(e, w, m);
    } else {
        codeRuns<S, false>(e, w, m);
    }
}

// ---- lines

// The runs must tile the line exactly; the rest of the coder relies on it.
bool examine(const EsLineNode* node, int32_t width, int32_t* facts)
{
    if (node->runs == nullptr || node->runCount < 1 || node->runCount > width)
        return false;
    int32_t next = 0;
    int32_t found = 0;
    for (int32_t i = 0; i < node->runCount; ++i) {
        const EsRun& run = node->runs[i];
        if (run.x0 != next || run.x1 < run.x0)
            return false;
        next = run.x1 + 1;
        if (run.attr & ES_RUN_IMAGE)
            found |= factImage | ((run.attr & ES_RUN_SAME_AS_ABOVE) ? factSameAsAbove : 0);
    }
    *facts = found;
    return next == width;
}

int32_t giveBack(OvraV1Encoder* e, EsLineNode* node, int32_t result)
{
    ES_PutLineNode(e->pool, node);
    return result;
}

void releaseReference(OvraV1Encoder* e)
{
    if (e->reference != nullptr)
        ES_PutLineNode(e->pool, e->reference);
    e->reference = nullptr;
}

bool writerFailed(const OvraV1Encoder* e)
{
    return e->mode == 0 ? reinterpret_cast<const OvraV1StreamCoder*>(e->writer)->failed != 0
                        : reinterpret_cast<const OvraV1PlaneCoder*>(e->writer)->failed != 0;
}

// 0 when the line may be coded; otherwise the node is back in the pool and the result given.
int32_t admit(OvraV1Encoder* e, EsLineNode* node, int32_t* facts)
{
    if (e->reference == nullptr || e->lines >= e->height)
        return giveBack(e, node, -1);
    if (e->failed) {
        ++e->lines;
        return giveBack(e, node, -1);
    }
    if (!examine(node, e->width, facts)) {
        ES_ReportFailure(e->context, modulePath, 340);
        e->failed = 1;
        ++e->lines;
        return giveBack(e, node, -1);
    }
    return 0;
}

int32_t codeLine(OvraV1Encoder* e, EsLineNode* node, int32_t facts)
{
    if (facts & factImage || e->referenceHasImage || node->runCount * keyRunLength >= e->width)
        facts |= factKeys;
    ES_OVRAWriteGuards(node, e->width, e->backgroundClass, e->outside);
    e->lineCoder(e, node, facts);
    ++e->lines;
    // The line becomes the reference of the next one, also when its code was refused: the
    // pool gets the old reference back either way.
    ES_PutLineNode(e->pool, e->reference);
    e->reference = node;
    std::swap(e->keys[0], e->keys[1]);
    e->referenceKeysBuilt = (facts & factKeys) != 0;
    e->referenceHasImage = (facts & factImage) != 0;
    if (writerFailed(e)) {
        ES_ReportFailure(e->context, modulePath, 415);
        e->failed = 1;
        return -1;
    }
    return 0;
}

// Pixels of one or four bytes are coded as they are; three-byte pixels are widened in place to
// four bytes first (colour in bytes 0 to 2).
int32_t encodeAny(EsEncoder* self, EsLineNode* node, bool widen)
{
    if (node == nullptr)
        return -1;
    OvraV1Encoder* e = asEncoder(self);
    int32_t facts = 0;
    if (int32_t refused = admit(e, node, &facts); refused != 0)
        return refused;
    static constexpr int32_t widening[4] = {0, 1, 2, -1};
    if (widen && ES_ReorderLineNode(node, 3, 4, widening, 0) != 0)
        return giveBack(e, node, 1);
    return codeLine(e, node, facts);
}

int32_t encodeLine(EsEncoder* self, EsLineNode* node)
{
    return encodeAny(self, node, false);
}

int32_t encodeWidenedLine(EsEncoder* self, EsLineNode* node)
{
    return encodeAny(self, node, true);
}

// Pages the codec does not code.
int32_t encodeNothing(EsEncoder* self, EsLineNode* node)
{
    if (node != nullptr)
        ES_PutLineNode(asEncoder(self)->pool, node);
    return 1;
}

// ---- slots

int32_t selectPlane(EsEncoder* self, int32_t select, HB_Session*)
{
    ES_OVRASelect(&asEncoder(self)->selection, select);
    return 0;
}

int32_t reset(EsEncoder* self)
{
    ES_OVRAUnselect(&asEncoder(self)->selection);
    return 0;
}

// The line nodes of the pool must hold the page's lines with their guard runs.
bool fitsPool(const OvraV1Encoder* e, int32_t width, int32_t height, int32_t pixelBytes)
{
    const EsLinePool* pool = e->pool;
    return width >= 1 && width <= OVRA_MAX_WIDTH && height >= 0 && width <= pool->width &&
           pixelBytes <= pool->bytesPerPixel && pool->leftMargin >= 1 && pool->rightMargin >= 1;
}

bool reserveKeys(OvraV1Encoder* e, int32_t width)
{
    int32_t needed = width + keyLead + keyTail;
    if (e->keyCapacity >= needed)
        return true;
    for (void*& buffer : e->keys) {
        if (buffer != nullptr)
            HBS_Free(e->context, buffer);
        buffer = HBS_Alloc(e->context, uint32_t(needed) * sizeof(uint64_t));
    }
    e->keyCapacity = e->keys[0] != nullptr && e->keys[1] != nullptr ? needed : 0;
    return e->keyCapacity != 0;
}

int32_t startPage(EsEncoder* self, int32_t width, int32_t height, const EsPixelFormat* format)
{
    OvraV1Encoder* e = asEncoder(self);
    if (e->selection.format == nullptr || format == nullptr)
        return -1;
    // A page that never reached its end leaves its reference line behind.
    releaseReference(e);
    e->pageFormat = *format;
    e->width = width;
    e->height = height;
    e->lines = 0;
    e->pending = 0;
    e->pendingPosition = 1;
    e->afterRun = 0;
    e->failed = 0;
    e->tagMask = ES_OVRATagMask(e->selection.depth);
    e->levelTable = SIF_GetLevelTable();
    e->kind = ES_OVRAPageKind(e->selection.format->colourSpace);

    int32_t (*encode)(EsEncoder*, EsLineNode*) = encodeLine;
    int32_t components = 1;
    if (e->kind == OVRA_PAGE_THREE) {
        components = 3;
        encode = format->components == 3 ? encodeWidenedLine : format->components == 4 ? encodeLine : encodeNothing;
    } else if (e->kind == OVRA_PAGE_FOUR) {
        components = 4;
    } else if (e->kind == OVRA_PAGE_NONE) {
        encode = encodeNothing;
    }
    int32_t pixelBytes = e->kind == OVRA_PAGE_GREY ? 1 : 4;
    if (!fitsPool(e, width, height, pixelBytes)) {
        ES_ReportFailure(e->context, modulePath, 266);
        return -1;
    }
    e->reference = ES_GetLineNode(e->pool);
    if (e->reference == nullptr) {
        ES_ReportFailure(e->context, modulePath, 273);
        return -1;
    }
    e->lineEntry = encode;
    e->ops.EncodeLine = encode;
    if (encode == encodeNothing) {
        // Nothing is coded, so the page cannot end well.
        e->failed = 1;
        return 0;
    }
    if (!reserveKeys(e, width)) {
        ES_ReportFailure(e->context, modulePath, 280);
        releaseReference(e);
        return -1;
    }
    e->colourOffset = ES_OVRAColourOffset(format);
    e->backgroundClass = ES_OVRABackgroundClass(e->selection.depth, e->kind);
    ES_OVRAOutsideValue(e->kind, e->mode, e->outside);
    ES_OVRAMakeBlankLine(e->reference, width, e->backgroundClass, e->outside);
    e->referenceHasImage = 0;
    e->referenceKeysBuilt = 0;
    const OvraSelection& set = e->selection;
    if (e->writer->ops.Init(e->writer, e->output, components, set.depth != OVRA_DEPTH_NONE, set.orderFlag) != 0) {
        ES_ReportFailure(e->context, modulePath, 300);
        releaseReference(e);
        return -1;
    }
    if (e->kind == OVRA_PAGE_GREY)
        e->lineCoder = e->mode == 0 ? lineCoder<1, OvraV1StreamCoder> : lineCoder<1, OvraV1PlaneCoder>;
    else
        e->lineCoder = e->mode == 0 ? lineCoder<4, OvraV1StreamCoder> : lineCoder<4, OvraV1PlaneCoder>;
    std::copy(OVRA_START_LIST, OVRA_START_LIST + OVRA_REFERENCES, e->references);
    return 0;
}

int32_t writePending(OvraV1Encoder* e)
{
    if (e->pending == 0)
        return 0;
    int32_t symbol = e->pendingPosition - e->afterRun;
    if (e->mode == 0)
        return ES_OVRAStreamRun(reinterpret_cast<OvraV1StreamCoder*>(e->writer), symbol, e->pending);
    return ES_OVRAPlaneRun(reinterpret_cast<OvraV1PlaneCoder*>(e->writer), symbol, e->pending);
}

int32_t endPage(EsEncoder* self)
{
    OvraV1Encoder* e = asEncoder(self);
    if (e->reference == nullptr || e->lines != e->height)
        return -1;
    releaseReference(e);
    if (e->failed)
        return -1;
    OvraV1Writer* w = e->writer;
    if (writePending(e) != 0 || w->ops.EndPage(w) != 0) {
        ES_ReportFailure(e->context, modulePath, 470);
        return -1;
    }
    int32_t bytes = w->ops.Flush(w);
    if (bytes < 0 || e->output->Sync(e->output) != 0)
        return -1;
    ++e->pages;
    return bytes;
}

EsLineNode* getLine(EsEncoder* self)
{
    return ES_GetLineNode(asEncoder(self)->pool);
}

int32_t destroy(EsEncoder* self)
{
    OvraV1Encoder* e = asEncoder(self);
    releaseReference(e);
    for (void* buffer : e->keys)
        if (buffer != nullptr)
            HBS_Free(e->context, buffer);
    e->writer->ops.Destroy(e->writer);
    ES_ReleaseLinePool(e->pool);
    HBS_Free(e->context, e);
    return 0;
}

bool acceptedDepth(int32_t mode, int32_t typeWord)
{
    int32_t depth = ES_OVRADepthCode(typeWord);
    if (mode == 0)
        return depth == 0 || depth == 8 || depth == OVRA_DEPTH_FLAGS;
    return depth == 0 || depth == 2;
}

}

EsEncoder* ES_CreateOVRAEncoder(int32_t mode, int32_t planeBits1, int32_t typeWord1, const EsPixelFormat* format1,
                                int32_t planeBits0, int32_t typeWord0, const EsPixelFormat* format0, EsLinePool* pool,
                                EsStream* output, EsStream* second, HB_HostContext* context)
{
    if (format1 == nullptr || format0 == nullptr || pool == nullptr || output == nullptr)
        return nullptr;
    if (!acceptedDepth(mode, typeWord1) || !acceptedDepth(mode, typeWord0))
        return nullptr;
    auto* e = static_cast<OvraV1Encoder*>(HBS_Alloc(context, sizeof(OvraV1Encoder)));
    if (e == nullptr)
        return nullptr;
    *e = OvraV1Encoder{};
    e->pool = pool;
    e->output = output;
    e->second = second;
    e->context = context;
    e->mode = mode != 0 ? 1 : 0;
    ES_OVRAInitSelection(&e->selection, planeBits1, typeWord1, format1, planeBits0, typeWord0, format0);
    e->lineEntry = encodeNothing;
    e->writer = e->mode == 0 ? ES_CreateOVRAStreamCoder(context) : ES_CreateOVRAPlaneCoder(context);
    if (e->writer == nullptr) {
        HBS_Free(context, e);
        return nullptr;
    }
    ES_SetOVRAEncoderOps(&e->ops);
    return &e->ops;
}

void ES_SetOVRAEncoderOps(EsEncoder* self)
{
    self->SelectPlane = selectPlane;
    self->Reset = reset;
    self->StartPage = startPage;
    self->EndPage = endPage;
    self->GetLineNode = getLine;
    self->Reserved = ES_StubReserved;
    self->EncodeLine = asEncoder(self)->lineEntry;
    self->EncodeBuffer = ES_StubEncodeBuffer;
    self->Destroy = destroy;
}

void ES_GetOVRAEncoderByteCounts(EsEncoder* self, int32_t counts[4])
{
    OvraV1Encoder* e = asEncoder(self);
    std::fill(counts, counts + 4, 0);
    if (e->mode == 0) {
        counts[0] = reinterpret_cast<const OvraV1StreamCoder*>(e->writer)->sink.bytes;
        return;
    }
    const auto* c = reinterpret_cast<const OvraV1PlaneCoder*>(e->writer);
    for (int32_t i = 0; i < c->planeCount; ++i)
        counts[i] = c->planes[i].bytes;
}
