#include "SIF_JbigCore.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The probability estimation of the QM coder: Qe, next state after a less and after a more
// probable symbol, and whether a less probable symbol swaps the sense of the context.
struct QeRow {
    uint16_t qe;
    uint8_t nlps;
    uint8_t nmps;
    uint8_t swap;
};

constexpr QeRow qeTable[113] = {
    {0x5A1D, 1, 1, 1},     {0x2586, 14, 2, 0},    {0x1114, 16, 3, 0},    {0x080B, 18, 4, 0},
    {0x03D8, 20, 5, 0},    {0x01DA, 23, 6, 0},    {0x00E5, 25, 7, 0},    {0x006F, 28, 8, 0},
    {0x0036, 30, 9, 0},    {0x001A, 33, 10, 0},   {0x000D, 35, 11, 0},   {0x0006, 9, 12, 0},
    {0x0003, 10, 13, 0},   {0x0001, 12, 13, 0},   {0x5A7F, 15, 15, 1},   {0x3F25, 36, 16, 0},
    {0x2CF2, 38, 17, 0},   {0x207C, 39, 18, 0},   {0x17B9, 40, 19, 0},   {0x1182, 42, 20, 0},
    {0x0CEF, 43, 21, 0},   {0x09A1, 45, 22, 0},   {0x072F, 46, 23, 0},   {0x055C, 48, 24, 0},
    {0x0406, 49, 25, 0},   {0x0303, 51, 26, 0},   {0x0240, 52, 27, 0},   {0x01B1, 54, 28, 0},
    {0x0144, 56, 29, 0},   {0x00F5, 57, 30, 0},   {0x00B7, 59, 31, 0},   {0x008A, 60, 32, 0},
    {0x0068, 62, 33, 0},   {0x004E, 63, 34, 0},   {0x003B, 32, 35, 0},   {0x002C, 33, 9, 0},
    {0x5AE1, 37, 37, 1},   {0x484C, 64, 38, 0},   {0x3A0D, 65, 39, 0},   {0x2EF1, 67, 40, 0},
    {0x261F, 68, 41, 0},   {0x1F33, 69, 42, 0},   {0x19A8, 70, 43, 0},   {0x1518, 72, 44, 0},
    {0x1177, 73, 45, 0},   {0x0E74, 74, 46, 0},   {0x0BFB, 75, 47, 0},   {0x09F8, 77, 48, 0},
    {0x0861, 78, 49, 0},   {0x0706, 79, 50, 0},   {0x05CD, 48, 51, 0},   {0x04DE, 50, 52, 0},
    {0x040F, 50, 53, 0},   {0x0363, 51, 54, 0},   {0x02D4, 52, 55, 0},   {0x025C, 53, 56, 0},
    {0x01F8, 54, 57, 0},   {0x01A4, 55, 58, 0},   {0x0160, 56, 59, 0},   {0x0125, 57, 60, 0},
    {0x00F6, 58, 61, 0},   {0x00CB, 59, 62, 0},   {0x00AB, 61, 63, 0},   {0x008F, 61, 32, 0},
    {0x5B12, 65, 65, 1},   {0x4D04, 80, 66, 0},   {0x412C, 81, 67, 0},   {0x37D8, 82, 68, 0},
    {0x2FE8, 83, 69, 0},   {0x293C, 84, 70, 0},   {0x2379, 86, 71, 0},   {0x1EDF, 87, 72, 0},
    {0x1AA9, 87, 73, 0},   {0x174E, 72, 74, 0},   {0x1424, 72, 75, 0},   {0x119C, 74, 76, 0},
    {0x0F6B, 74, 77, 0},   {0x0D51, 75, 78, 0},   {0x0BB6, 77, 79, 0},   {0x0A40, 77, 48, 0},
    {0x5832, 80, 81, 1},   {0x4D1C, 88, 82, 0},   {0x438E, 89, 83, 0},   {0x3BDD, 90, 84, 0},
    {0x34EE, 91, 85, 0},   {0x2EAE, 92, 86, 0},   {0x299A, 93, 87, 0},   {0x2516, 86, 71, 0},
    {0x5570, 88, 89, 1},   {0x4CA9, 95, 90, 0},   {0x44D9, 96, 91, 0},   {0x3E22, 97, 92, 0},
    {0x3824, 99, 93, 0},   {0x32B4, 99, 94, 0},   {0x2E17, 93, 86, 0},   {0x56A8, 95, 96, 1},
    {0x4F46, 101, 97, 0},  {0x47E5, 102, 98, 0},  {0x41CF, 103, 99, 0},  {0x3C3D, 104, 100, 0},
    {0x375E, 99, 93, 0},   {0x5231, 105, 102, 0}, {0x4C0F, 106, 103, 0}, {0x4639, 107, 104, 0},
    {0x415E, 103, 99, 0},  {0x5627, 105, 106, 1}, {0x50E7, 108, 107, 0}, {0x4B85, 109, 103, 0},
    {0x5597, 110, 109, 0}, {0x504F, 111, 107, 0}, {0x5A10, 110, 111, 1}, {0x5522, 112, 109, 0},
    {0x59EB, 112, 111, 1},
};

// A context's entry (see SIF_JbigState::st) for a state byte: sense in bit 7, state in bits 0-6.
constexpr uint32_t entry(uint32_t stateByte)
{
    return uint32_t(qeTable[stateByte & 0x7F].qe) | (stateByte >> 7) << 16 | stateByte << 24;
}

// The entry that follows a more probable symbol (at the state byte) and a less probable one
// (at 256 + the state byte), with the costs it gives the context's two pixel values.
struct Successors {
    uint32_t next[512];
    // The costs of pixel 0 (low half) and pixel 1 (high half) under that entry, stored as one
    // word over the context's two costs.
    uint32_t costs[512];
};
static_assert(std::endian::native == std::endian::little, "a cost pair is stored as one word");

constexpr Successors makeSuccessors()
{
    Successors t{};
    for (uint32_t s = 0; s < 256; ++s) {
        const uint32_t index = s & 0x7F;
        if (index >= 113)
            continue;
        const QeRow& row = qeTable[index];
        const uint32_t sense = s & 0x80;
        t.next[s] = entry(sense | row.nmps);
        t.next[256 + s] = entry((row.swap != 0 ? sense ^ 0x80 : sense) | row.nlps);
        for (uint32_t i = s; i < 512; i += 256) {
            const uint32_t qe = t.next[i] & 0xFFFF;
            t.costs[i] = (t.next[i] & 0x10000) != 0 ? 0xFFFFu | qe << 16 : qe | 0xFFFFu << 16;
        }
    }
    return t;
}

constexpr Successors successors = makeSuccessors();
constexpr uint32_t freshEntry = entry(0);

constexpr uint8_t markerEsc = 0xFF;
constexpr uint8_t markerStuff = 0x00;
constexpr uint8_t markerSdnorm = 0x02;

bool inside(uint32_t state, uint32_t mask)
{
    return (state & ~mask) == 0;
}

int32_t fail(SIF_JbigState* s, int32_t error)
{
    if (s->error == SIF_JBIG_OK)
        s->error = error;
    return s->error;
}

// 0 when an operation allowed in the states of mask may run now; else the error it answers.
int32_t admit(SIF_JbigState* s, uint32_t mask)
{
    if (s->error != SIF_JBIG_OK)
        return s->error;
    return inside(s->state, mask) ? SIF_JBIG_OK : fail(s, SIF_JBIG_ERR_STATE);
}

void dropByte(uint8_t, void*) {}

// Hands the gathered bytes on.
void flushOut(SIF_JbigState* s)
{
    if (s->outCount == 0)
        return;
    if (s->blockOut != nullptr) {
        s->blockOut(s->out, s->outCount, s->byteOutContext);
    } else {
        for (uint32_t i = 0; i < s->outCount; ++i)
            s->byteOut(s->out[i], s->byteOutContext);
    }
    s->outCount = 0;
}

void put(SIF_JbigState* s, uint8_t byte)
{
    s->out[s->outCount++] = byte;
    if (s->outCount == SIF_JBIG_OUT_BYTES) [[unlikely]]
        flushOut(s);
}

// One byte of coded data. Zero bytes wait until something else follows, since a stripe's
// trailing zeros are implied; the 0x00 that follows every 0xFF is stuffing and goes at once.
void sendByte(SIF_JbigState* s, uint8_t byte)
{
    if (byte == 0) {
        ++s->zeros;
        return;
    }
    for (; s->zeros != 0; --s->zeros)
        put(s, 0);
    put(s, byte);
    if (byte == markerEsc)
        put(s, markerStuff);
}

// Takes the byte above the 19 low bits of C; a byte of 0xFF, or one that a carry may still
// reach, is held back until the next byte settles it.
void byteOut(SIF_JbigState* s, uint32_t temp)
{
    if (temp > 0xFF) {
        if (s->held >= 0)
            sendByte(s, uint8_t(s->held + 1));
        for (; s->sc != 0; --s->sc)
            sendByte(s, 0x00);
        s->held = int32_t(temp & 0xFF);
    } else if (temp == 0xFF) {
        ++s->sc;
    } else {
        if (s->held >= 0)
            sendByte(s, uint8_t(s->held));
        for (; s->sc != 0; --s->sc)
            sendByte(s, 0xFF);
        s->held = int32_t(temp);
    }
}

void startStripe(SIF_JbigState* s)
{
    s->a = 0x10000;
    s->c = 0;
    s->ct = 11;
    s->held = -1;
    s->sc = 0;
    s->zeros = 0;
}

// The probability states run on across stripes; only the image's start sets them afresh.
void resetContexts(SIF_JbigState* s)
{
    for (uint32_t& e : s->st)
        e = freshEntry;
    for (uint32_t v = 0; v < 2 * SIF_JBIG_CONTEXTS; ++v)
        s->cost[v] = (v & 1) == 0 ? uint16_t(freshEntry) : 0xFFFF;
}

void putWord(SIF_JbigState* s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        put(s, uint8_t(v >> shift));
}

// Takes out the bytes completed in C (oldest first, with what a carry added to them), until
// the next byte is incomplete again.
void settle(SIF_JbigState* s, uint64_t& c, int32_t& ct)
{
    for (; ct <= 0; ct += 8) {
        const int32_t shift = 19 - ct;
        byteOut(s, uint32_t(c >> shift));
        c &= (uint64_t(1) << shift) - 1;
    }
}

// Codes pixels: the QM coder's ENCODE with its renormalisation, registers in locals. A pixel
// comes as v = context << 1 | pixel.
struct Coder {
    SIF_JbigState* s;
    uint32_t* st;
    uint16_t* cost;
    uint32_t a;
    uint64_t c;
    int32_t ct;

    inline __attribute__((always_inline)) void code(uint32_t v)
    {
        // One load and one test find a more probable symbol that does not renormalise.
        const int32_t t = int32_t(a) - int32_t(cost[v]);
        if (t >= 0x8000) [[likely]] {
            a = uint32_t(t);
            return;
        }
        event(v >> 1, st[v >> 1], v & 1);
    }

    // The successor at index i of the table: both stores go to addresses known before the
    // table is read, so later loads of other contexts need not wait for them.
    inline __attribute__((always_inline)) void moveTo(uint32_t cx, uint32_t i)
    {
        st[cx] = successors.next[i];
        const uint32_t pair = successors.costs[i];
        std::memcpy(cost + 2 * cx, &pair, sizeof pair);
    }

    // A pixel that renormalises: the conditional exchange (a more probable symbol takes the
    // larger part, so it swaps when A < Qe, a less probable one when A >= Qe), the state's
    // successor, the shifts. Without branches: which one it is, is hard to predict.
    inline __attribute__((always_inline)) void event(uint32_t cx, uint32_t e, uint32_t pix)
    {
        const uint32_t qe = e & 0xFFFF;
        const uint32_t lps = pix ^ ((e >> 16) & 1);
        a -= qe;
        const uint32_t exchange = 0 - uint32_t((a < qe) != (lps != 0));
        c += a & exchange;
        a = (qe & exchange) | (a & ~exchange);
        moveTo(cx, lps << 8 | e >> 24);
        renormalize();
    }

    // n pixels that are all the more probable symbol of context cx, as n calls of code() would
    // code them: each lowers A by Qe, and only the one that takes A below 0x8000 moves the state
    // and renormalises. A symbol of the more probable sense never swaps it, so the run stays one.
    void codeRun(uint32_t cx, uint32_t n)
    {
        while (n != 0) {
            const uint32_t e = st[cx];
            const uint32_t qe = e & 0xFFFF;
            if (n * qe <= a - 0x8000) {
                a -= n * qe;
                return;
            }
            // The k-th pixel takes A below 0x8000.
            const uint32_t k = (a - 0x8000) / qe + 1;
            a -= k * qe;
            n -= k;
            if (a < qe) {
                c += a;
                a = qe;
            }
            moveTo(cx, e >> 24);
            renormalize();
        }
    }

    // n pixels of one v, as n calls of code() would code them. The rare case runs out of line
    // on a copy: a coder whose address is taken keeps A in memory, in the hot loop too.
    inline __attribute__((always_inline)) void codeSame(uint32_t v, uint32_t n)
    {
        const int32_t t = int32_t(a) - int32_t(cost[v] * n);
        if (t >= 0x8000) [[likely]] {
            a = uint32_t(t);
            return;
        }
        Coder apart = *this;
        apart.codeSameSlowly(v, n);
        *this = apart;
    }

    // Less probable symbols one at a time until the context's sense turns to the pixel; the
    // rest are then its more probable symbol.
    __attribute__((noinline)) void codeSameSlowly(uint32_t v, uint32_t n)
    {
        const uint32_t cx = v >> 1, pix = v & 1;
        for (; n != 0; --n) {
            const uint32_t e = st[cx];
            if (((e >> 16) & 1) == pix) {
                codeRun(cx, n);
                return;
            }
            event(cx, e, pix);
        }
    }

    // Shifts A back above 0x8000. A byte is complete every 8 shifts and is taken out at once:
    // a carry that comes later must reach it through the next byte, as the stream's blocks
    // follow the moments bytes are settled.
    inline __attribute__((always_inline)) void renormalize()
    {
        const int32_t shifts = __builtin_clz(a) - 16;
        a <<= shifts;
        c <<= shifts;
        ct -= shifts;
        if (ct <= 0) [[unlikely]] {
            // Copies: a register whose address is taken would live in memory.
            uint64_t wide = c;
            int32_t count = ct;
            settle(s, wide, count);
            c = wide;
            ct = count;
        }
    }
};

// context << 1 | pixel for the pixels 8j+k, k = 0..7, with the three-line template: row y-2
// gives x-1..x+1, row y-1 x-2..x+2, row y x-2 and x-1. In the windows pixel 8j+k sits at bit
// 15-k (rows above) and bit 7-k (this row); pixel k's bits of a window u lie at bits 7..
// of u << k, so a multiply by 1 << k per lane places all eight at once.
inline __attribute__((always_inline)) void byteContexts(uint32_t w2, uint32_t w1, uint32_t w0, uint16_t* v)
{
    const uint32_t u2 = (w2 >> 7) & 0x3FF, u1 = (w1 >> 6) & 0xFFF, u0 = w0 & 0x3FF;
#if defined(__SSE2__)
    const __m128i lanes = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    const __m128i p2 = _mm_mullo_epi16(_mm_set1_epi16(int16_t(u2)), lanes);
    const __m128i p1 = _mm_mullo_epi16(_mm_set1_epi16(int16_t(u1)), lanes);
    const __m128i p0 = _mm_mullo_epi16(_mm_set1_epi16(int16_t(u0)), lanes);
    const __m128i r2 = _mm_and_si128(_mm_slli_epi16(p2, 1), _mm_set1_epi16(0x700));
    const __m128i r1 = _mm_and_si128(_mm_srli_epi16(p1, 4), _mm_set1_epi16(0xF8));
    const __m128i r0 = _mm_and_si128(_mm_srli_epi16(p0, 7), _mm_set1_epi16(0x7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v), _mm_or_si128(_mm_or_si128(r2, r1), r0));
#else
    for (uint32_t k = 0; k < 8; ++k)
        v[k] = uint16_t(((u2 >> (7 - k)) & 0x7) << 8 | ((u1 >> (7 - k)) & 0x1F) << 3 | ((u0 >> (7 - k)) & 0x7));
#endif
}

uint64_t load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

// Pixels 8b..8b+63 (bit 63 first) of row y that cannot be in a run of the ink that flip turns
// to 0: the pixel or a pixel of its context is not that ink. Row y-2 reaches x-1..x+1, row y-1
// x-2..x+2, row y x-2..x.
inline __attribute__((always_inline)) uint64_t runBreakers(const uint8_t* above2, const uint8_t* above1,
                                                           const uint8_t* current, int32_t b, uint64_t flip)
{
    const uint64_t w2 = load64(above2 + b) ^ flip;
    const uint64_t p2 = uint64_t(above2[b - 1]) ^ flip;
    const uint64_t n2 = uint64_t(above2[b + 8] ^ uint8_t(flip));
    const uint64_t w1 = load64(above1 + b) ^ flip;
    const uint64_t p1 = uint64_t(above1[b - 1]) ^ flip;
    const uint64_t n1 = uint64_t(above1[b + 8] ^ uint8_t(flip));
    const uint64_t w0 = load64(current + b) ^ flip;
    const uint64_t p0 = uint64_t(current[b - 1]) ^ flip;
    const uint64_t m2 = w2 | (w2 >> 1 | p2 << 63) | (w2 << 1 | n2 >> 7);
    const uint64_t m1 = w1 | (w1 >> 1 | p1 << 63) | (w1 >> 2 | p1 << 62) | (w1 << 1 | n1 >> 7) | (w1 << 2 | n1 >> 6);
    const uint64_t m0 = w0 | (w0 >> 1 | p0 << 63) | (w0 >> 2 | p0 << 62);
    return m2 | m1 | m0;
}

// Length of the run of ink from pixel 8j on, a word at a time, at most to the end of the row.
uint32_t runLength(const uint8_t* above2, const uint8_t* above1, const uint8_t* current, uint32_t j,
                   uint32_t xd, uint64_t flip)
{
    uint32_t n = 0;
    for (uint32_t b = j;; b += 8) {
        const uint64_t breakers = runBreakers(above2, above1, current, int32_t(b), flip);
        if (breakers != 0) {
            n += uint32_t(__builtin_clzll(breakers));
            break;
        }
        n += 64;
        if (8 * (b + 8) >= xd)
            break;
    }
    return n < xd - 8 * j ? n : xd - 8 * j;
}

// The template's reach over the pixels of byte j, in windows of bytes j-1..j+1 (rows above)
// and j-1..j (this row): row y-2 x-1..x+8, row y-1 x-2..x+9, row y x-2..x+7.
constexpr uint32_t reach2 = 0x1FF80, reach1 = 0x3FFC0, reach0 = 0x3FF;

// Codes the pixels of one row, a byte of each row at a time. With runs, a byte whose pixels
// and contexts are all white (all black) while that is the context's more probable symbol
// starts a run, coded in closed form up to the last whole byte in it (or the row's end).
template <bool runs>
void codeRow(SIF_JbigState* s)
{
    const uint8_t* above2 = s->lines[0];
    const uint8_t* above1 = s->lines[1];
    const uint8_t* current = s->lines[2];
    Coder coder{s, s->st, s->cost, s->a, s->c, s->ct};
    const uint32_t xd = s->xd;
    const uint32_t full = xd / 8;
    constexpr uint32_t white = 0, black = SIF_JBIG_CONTEXTS - 1;

    // Windows of bytes j-1 and j; byte j+1 of the rows above comes in at each step.
    uint32_t w2 = 0, w1 = 0, w0 = 0;
    const auto reload = [&](uint32_t j) {
        w2 = uint32_t(above2[int32_t(j) - 1]) << 8 | above2[j];
        w1 = uint32_t(above1[int32_t(j) - 1]) << 8 | above1[j];
        w0 = uint32_t(current[int32_t(j) - 1]) << 8 | current[j];
    };
    reload(0);
    uint32_t j = 0;
    // The next byte's contexts are made before this byte's pixels are coded: they depend on
    // the rows only, and so survive the flush after a mispredicted renormalisation. Not for a
    // byte that may start a run (all white or all black around it).
    alignas(16) uint16_t v[2][8];
    uint32_t ready = 0, now = 0;
    while (j < full) {
        w2 = (w2 << 8 | above2[j + 1]) & 0xFFFFFF;
        w1 = (w1 << 8 | above1[j + 1]) & 0xFFFFFF;
        if constexpr (runs) {
            uint32_t n = 0;
            const uint32_t r0 = w0 & reach0;
            if (r0 == 0) {
                if (((w2 & reach2) | (w1 & reach1)) == 0 && (coder.st[white] & 0x10000) == 0)
                    n = runLength(above2, above1, current, j, xd, 0);
            } else if (r0 == reach0) {
                if (((~w2 & reach2) | (~w1 & reach1)) == 0 && (coder.st[black] & 0x10000) != 0)
                    n = runLength(above2, above1, current, j, xd, ~uint64_t(0));
            }
            // Whole bytes, so that the plain path never starts inside one.
            const bool toTheEnd = n != 0 && 8 * j + n == xd;
            if (!toTheEnd)
                n &= ~7u;
            if (n != 0) {
                coder.codeRun(r0 != 0 ? black : white, n);
                if (toTheEnd) {
                    j = full + 1;
                    break;
                }
                j += n / 8;
                reload(j);
                ready = 0;
                continue;
            }
        }
        if (ready == 0)
            byteContexts(w2, w1, w0, v[now]);
        const uint32_t w0Next = (w0 << 8 | current[j + 1]) & 0xFFFF;
        const uint32_t r0Next = w0Next & reach0;
        ready = r0Next != 0 && r0Next != reach0;
        if (ready)
            byteContexts((w2 << 8 | above2[j + 2]) & 0xFFFFFF, (w1 << 8 | above1[j + 2]) & 0xFFFFFF, w0Next, v[now ^ 1]);
        const uint16_t* c = v[now];
        coder.code(c[0]);
        coder.code(c[1]);
        coder.code(c[2]);
        coder.code(c[3]);
        coder.code(c[4]);
        coder.code(c[5]);
        coder.code(c[6]);
        coder.code(c[7]);
        now ^= 1;
        ++j;
        w0 = w0Next;
    }
    // The last byte's pixels, unless a run reached the row's end.
    if (xd % 8 != 0 && j == full) {
        reload(full);
        w2 = w2 << 8 | above2[full + 1];
        w1 = w1 << 8 | above1[full + 1];
        alignas(16) uint16_t v[8];
        byteContexts(w2, w1, w0, v);
        for (uint32_t k = 0; k < xd % 8; ++k)
            coder.code(v[k]);
    }
    s->a = coder.a;
    s->c = coder.c;
    s->ct = coder.ct;
}

// The current row's pixels as runs of one v; false when there are more than the store holds.
bool makeRowRuns(SIF_JbigState* s)
{
    const uint8_t* above2 = s->lines[0];
    const uint8_t* above1 = s->lines[1];
    const uint8_t* current = s->lines[2];
    const uint32_t xd = s->xd;
    uint32_t count = 0, last = 0xFFFF, n = 0;
    uint32_t w2 = above2[0], w1 = above1[0], w0 = current[0];
    for (uint32_t j = 0; 8 * j < xd; ++j) {
        w2 = (w2 << 8 | above2[j + 1]) & 0xFFFFFF;
        w1 = (w1 << 8 | above1[j + 1]) & 0xFFFFFF;
        const uint32_t pixels = xd - 8 * j < 8 ? xd - 8 * j : 8;
        // White (black) with all of its context, going on from a run of the same.
        const uint32_t inWhite = (w2 & reach2) | (w1 & reach1) | (w0 & reach0);
        const uint32_t inBlack = (~w2 & reach2) | (~w1 & reach1) | (~w0 & reach0);
        if (pixels == 8 && ((inWhite == 0 && last == 0) || (inBlack == 0 && last == 2 * SIF_JBIG_CONTEXTS - 1))) {
            w0 = (w0 << 8 | current[j + 1]) & 0xFFFF;
            n += 8;
            continue;
        }
        alignas(16) uint16_t v[8];
        byteContexts(w2, w1, w0, v);
        w0 = (w0 << 8 | current[j + 1]) & 0xFFFF;
        uint64_t lo, hi;
        std::memcpy(&lo, v, 8);
        std::memcpy(&hi, v + 4, 8);
        const uint64_t same = last * 0x0001000100010001ull;
        if (pixels == 8 && lo == same && hi == same) {
            n += 8;
            continue;
        }
        for (uint32_t k = 0; k < pixels; ++k) {
            if (v[k] == last) {
                ++n;
                continue;
            }
            if (n != 0) {
                if (count == SIF_JBIG_ROW_RUNS)
                    return false;
                s->runs[count++] = n << 11 | last;
            }
            last = v[k];
            n = 1;
        }
    }
    if (count == SIF_JBIG_ROW_RUNS)
        return false;
    s->runs[count++] = n << 11 | last;
    s->rowRuns = count;
    return true;
}

void replayRow(SIF_JbigState* s)
{
    Coder coder{s, s->st, s->cost, s->a, s->c, s->ct};
    const uint32_t* runs = s->runs;
    for (uint32_t i = 0, count = s->rowRuns; i < count; ++i)
        coder.codeSame(runs[i] & 0x7FF, runs[i] >> 11);
    s->a = coder.a;
    s->c = coder.c;
    s->ct = coder.ct;
}

}

int32_t SIF_JbigInit(SIF_JbigState* s, int32_t mode, int32_t version, int32_t unit, int32_t size)
{
    if (version != 1 || unit != 4 || size != int32_t(sizeof(SIF_JbigState))) {
        s->error = SIF_JBIG_ERR_INTERFACE;
        return s->error;
    }
    std::memset(s, 0, sizeof *s);
    if (mode == 3) {
        s->error = SIF_JBIG_ERR_MODE;
        return s->error;
    }
    s->mode = mode;
    s->p = 1;
    s->xd = 1;
    s->yd = 1;
    s->l0 = 128;
    for (int i = 0; i < 3; ++i)
        s->lines[i] = s->rowStore[i] + SIF_JBIG_GUARD;
    s->held = -1;
    s->byteOut = dropByte;
    s->state = SIF_JBIG_CREATED;
    return SIF_JBIG_OK;
}

int32_t SIF_JbigSetSize(SIF_JbigState* s, uint32_t xd, uint32_t yd)
{
    if (const int32_t refused = admit(s, 0xC001))
        return refused;
    s->xd = xd;
    s->yd = yd;
    return SIF_JBIG_OK;
}

int32_t SIF_JbigSetStripeRows(SIF_JbigState* s, uint32_t l0)
{
    if (const int32_t refused = admit(s, 0xC001))
        return refused;
    s->l0 = l0;
    return SIF_JBIG_OK;
}

int32_t SIF_JbigSetOutput(SIF_JbigState* s, SifJbigByteOut out, void* context)
{
    if (const int32_t refused = admit(s, SIF_JBIG_CREATED))
        return refused;
    s->byteOut = out != nullptr ? out : dropByte;
    s->blockOut = nullptr;
    s->byteOutContext = context;
    return SIF_JBIG_OK;
}

int32_t SIF_JbigSetBlockOutput(SIF_JbigState* s, SifJbigBlockOut out, void* context)
{
    if (const int32_t refused = admit(s, SIF_JBIG_CREATED))
        return refused;
    s->blockOut = out;
    s->byteOutContext = context;
    return SIF_JBIG_OK;
}

int32_t SIF_JbigSetPerPixel(SIF_JbigState* s, int32_t perPixel)
{
    if (const int32_t refused = admit(s, 0x803F))
        return refused;
    s->perPixel = perPixel != 0 ? 1 : 0;
    return SIF_JBIG_OK;
}

int32_t SIF_JbigWriteHeader(SIF_JbigState* s)
{
    if (const int32_t refused = admit(s, SIF_JBIG_CREATED))
        return refused;
    if (s->dl != 0)
        return fail(s, SIF_JBIG_ERR_DL);
    if (s->d != 0)
        return fail(s, SIF_JBIG_ERR_D);
    if (s->p != 1)
        return fail(s, SIF_JBIG_ERR_P);
    if (s->xd == 0 || s->xd > SIF_JBIG_MAX_WIDTH)
        return fail(s, SIF_JBIG_ERR_XD);
    if (s->yd == 0)
        return fail(s, SIF_JBIG_ERR_YD);
    if (s->l0 == 0)
        return fail(s, SIF_JBIG_ERR_L0);
    if (s->mx >= 128)
        return fail(s, SIF_JBIG_ERR_MX);
    if (s->my != 0)
        return fail(s, SIF_JBIG_ERR_MY);
    const uint8_t lead[4] = {s->dl, s->d, s->p, 0};
    for (uint8_t b : lead)
        put(s, b);
    putWord(s, s->xd);
    putWord(s, s->yd);
    putWord(s, s->l0);
    const uint8_t tail[4] = {s->mx, s->my, s->order, s->options};
    for (uint8_t b : tail)
        put(s, b);
    flushOut(s);
    s->state = SIF_JBIG_HEADER_WRITTEN;
    return SIF_JBIG_OK;
}

int32_t SIF_JbigStart(SIF_JbigState* s)
{
    if (const int32_t refused = admit(s, 0xC003))
        return refused;
    s->row = 0;
    s->stripeRow = 0;
    s->state = SIF_JBIG_READY;
    return SIF_JBIG_OK;
}

int32_t SIF_JbigEncodeRow(SIF_JbigState* s, const uint8_t* row)
{
    if (const int32_t refused = admit(s, 0x801C))
        return refused;
    if (s->row >= s->yd)
        return SIF_JBIG_OK;
    if (s->row == 0) {
        s->state = SIF_JBIG_READY;
        resetContexts(s);
    }
    if (s->row % s->l0 == 0) {
        startStripe(s);
        s->stripeRow = 0;
        s->state = SIF_JBIG_IN_STRIPE;
    }

    // The oldest row's buffer takes the new row.
    uint8_t* fresh = s->lines[0];
    s->lines[0] = s->lines[1];
    s->lines[1] = s->lines[2];
    s->lines[2] = fresh;
    const uint32_t bytes = (s->xd + 7) / 8;
    std::memcpy(fresh, row, bytes);
    if (s->xd % 8 != 0)
        fresh[bytes - 1] &= uint8_t(0xFF << (8 - s->xd % 8));

    if (s->row == 0) {
        s->repeats = 0;
        s->rowRuns = 0;
        s->runsRefused = 0;
    }
    if (s->perPixel != 0) {
        codeRow<false>(s);
    } else {
        if (std::memcmp(s->lines[2], s->lines[1], bytes) == 0) {
            ++s->repeats;
        } else {
            s->repeats = 0;
            s->rowRuns = 0;
            s->runsRefused = 0;
        }
        // The row that completes three equal rows is the first one coded from the runs.
        if (s->rowRuns == 0 && s->repeats >= 2 && s->runsRefused == 0 && !makeRowRuns(s))
            s->runsRefused = 1;
        if (s->rowRuns != 0)
            replayRow(s);
        else
            codeRow<true>(s);
    }

    if ((s->row + 1) % s->l0 == 0 || s->row + 1 == s->yd) {
        SIF_JbigEndStripe(s);
        s->state = SIF_JBIG_STRIPE_ENDED;
    }
    ++s->row;
    ++s->stripeRow;
    flushOut(s);
    return SIF_JBIG_OK;
}

int32_t SIF_JbigEnd(SIF_JbigState* s)
{
    if (const int32_t refused = admit(s, 0x801C))
        return refused;
    s->state = SIF_JBIG_FINISHED;
    return SIF_JBIG_OK;
}

void SIF_JbigEndStripe(SIF_JbigState* s)
{
    // Every completed byte has left already (CT >= 1): C holds the last partial byte alone.
    // Choose C in the final interval with the most trailing zero bits.
    uint32_t c = uint32_t(s->c);
    const uint32_t temp = (s->a - 1 + c) & 0xFFFF0000u;
    c = temp < c ? temp + 0x8000 : temp;
    c <<= s->ct;
    if (c > 0x7FFFFFF) {
        if (s->held >= 0)
            sendByte(s, uint8_t(s->held + 1));
        for (; s->sc != 0; --s->sc)
            sendByte(s, 0x00);
    } else {
        if (s->held >= 0)
            sendByte(s, uint8_t(s->held));
        for (; s->sc != 0; --s->sc)
            sendByte(s, 0xFF);
    }
    sendByte(s, uint8_t(c >> 19));
    sendByte(s, uint8_t(c >> 11));
    s->zeros = 0;
    s->held = -1;
    s->c = 0;
    put(s, markerEsc);
    put(s, markerSdnorm);
    flushOut(s);
}
