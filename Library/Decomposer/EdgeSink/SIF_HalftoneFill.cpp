#include "SIF_HalftoneFill.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint64_t allOnes = ~uint64_t(0);

// The top n bits, n 0..63.
uint64_t topBits(int32_t n)
{
    return ~(allOnes >> n);
}

uint64_t inStoreOrder(uint64_t bits)
{
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(bits);
    else
        return bits;
}

void storeWord(uint8_t* out, uint64_t bits)
{
    const uint64_t bytes = inStoreOrder(bits);
    std::memcpy(out, &bytes, 8);
}

// The writer's output side, held in registers along a row.
struct Lane {
    uint8_t* out;
    uint64_t pending; // only the top count bits may be set
    int32_t count;
};

// n (1..64) bits at the top of bits, the rest of bits 0.
inline void put(Lane& lane, uint64_t bits, int32_t n)
{
    lane.pending |= bits >> lane.count;
    const int32_t total = lane.count + n;
    if (total >= 64) {
        storeWord(lane.out, lane.pending);
        lane.out += 8;
        lane.pending = bits << 1 << (63 - lane.count);
        lane.count = total - 64;
    } else {
        lane.count = total;
    }
}

void fillWords(uint8_t* out, uint64_t pattern, int64_t words)
{
    if (words > 4 && (pattern == 0 || pattern == allOnes)) {
        std::memset(out, int(pattern & 0xFF), size_t(words) * 8);
        return;
    }
    const uint64_t bytes = inStoreOrder(pattern);
    for (int64_t k = 0; k < words; ++k)
        std::memcpy(out + 8 * k, &bytes, 8);
}

// n pixels whose bit at each position of an output word is that bit of pattern: white (0)
// and full ink (all ones) alike.
inline void lay(Lane& lane, uint64_t pattern, int64_t n)
{
    const int64_t total = lane.count + n;
    if (total < 64) {
        lane.pending |= pattern & (allOnes >> lane.count) & topBits(int32_t(total));
        lane.count = int32_t(total);
        return;
    }
    storeWord(lane.out, lane.pending | (pattern & (allOnes >> lane.count)));
    const int64_t rest = total - 64;
    fillWords(lane.out + 8, pattern, rest >> 6);
    lane.out += 8 + (rest >> 6) * 8;
    lane.count = int32_t(rest & 63);
    lane.pending = pattern & topBits(lane.count);
}

// n (1..63) pixels without a branch on where they end, for rows of many short runs: here are
// their bits at the positions of the current word (from the pending count on), next those of
// the word after from its top. The bits after the pending count are left as they come (the
// next run or the word's store overwrites them; tidy clears them). The current word is stored
// even when it is not full yet, so at least 8 bytes of the row must be left from lane.out on.
inline void layShort(Lane& lane, uint64_t here, uint64_t next, int32_t n)
{
    const uint64_t kept = topBits(lane.count);
    const uint64_t word = (lane.pending & kept) | (here & ~kept);
    storeWord(lane.out, word);
    const int32_t total = lane.count + n;
    // All ones when the run fills the word: masks rather than branches, which would guess
    // wrong on every other short run.
    const uint64_t spill = 0 - uint64_t(total >> 6);
    lane.pending = word ^ ((word ^ next) & spill);
    lane.out += 8 * (total >> 6);
    lane.count = total & 63;
}

// Clears the bits layShort left after the pending count.
inline void tidy(Lane& lane)
{
    lane.pending &= topBits(lane.count);
}

// Column after count more pixels: runs are mostly shorter than a period, so the division is
// kept for the long ones.
inline int32_t advanceColumn(int32_t column, int64_t count, int32_t width)
{
    const int64_t next = column + count;
    if (next < width)
        return int32_t(next);
    if (next < 2 * int64_t(width))
        return int32_t(next - width);
    return int32_t(next % width);
}

// The comparison bits of one value against a screen row, column 0 at the top of word 0,
// repeated past the period so that any column's next 64 bits are two words apart at most.
struct Period {
    uint64_t words[SIF_HALFTONE_MAX_PERIOD / 64 + 2];
    int32_t width;
    int32_t step; // 64 mod W: one word further on, the column moves by this
};

void startPeriod(Period& p, int32_t width)
{
    p.width = width;
    p.step = 64 % width;
}

inline uint64_t windowAt(const uint64_t* words, int32_t bit)
{
    const int32_t i = bit >> 6, s = bit & 63;
    return words[i] << s | words[i + 1] >> 1 >> (63 - s);
}

// The next 64 pixels of the value from column on.
inline uint64_t window(const Period& p, int32_t column)
{
    return windowAt(p.words, column);
}

#if defined(__SSE2__)
constexpr std::array<uint8_t, 256> reversedBytes = [] {
    std::array<uint8_t, 256> table{};
    for (int32_t b = 0; b < 256; ++b)
        for (int32_t k = 0; k < 8; ++k)
            if ((b >> k) & 1)
                table[size_t(b)] |= uint8_t(0x80 >> k);
    return table;
}();

// Columns 0..15 of t met by the values (one per column), column 0 at bit 15.
inline uint32_t meets16(const uint8_t* t, __m128i values)
{
    const __m128i thresholds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    const uint32_t mask = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(thresholds, values), values)));
    return uint32_t(reversedBytes[mask & 0xFF]) << 8 | reversedBytes[mask >> 8];
}

// 16 pixels Stride (1 or 4) bytes apart. For 4 the last load ends at the 16th pixel's byte,
// not 3 bytes after it, which may be past the row when p is a later component's byte.
template <int32_t Stride>
inline __m128i load16(const uint8_t* p)
{
    const auto at = [&](int32_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)); };
    if constexpr (Stride == 1) {
        return at(0);
    } else {
        const __m128i low = _mm_set1_epi32(0xFF);
        const __m128i q0 = _mm_and_si128(at(0), low), q1 = _mm_and_si128(at(16), low);
        const __m128i q2 = _mm_and_si128(at(32), low), q3 = _mm_and_si128(_mm_srli_si128(at(45), 3), low);
        return _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
    }
}
#endif

// The bits of the value for a Period set up by startPeriod.
void buildPeriod(Period& p, const uint8_t* row, uint8_t value)
{
    const int32_t width = p.width;
    if (p.step == 0) {
        // W divides 64: one word holds whole periods, and the window of any column stays
        // within it and its copy.
        uint64_t bits = 0;
        int32_t k = 0;
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi8(char(value));
        for (; k + 16 <= width; k += 16)
            bits |= uint64_t(meets16(row + k, v)) << (48 - k);
#endif
        for (; k < width; ++k)
            bits |= uint64_t(value >= row[k]) << (63 - k);
        for (int32_t n = width; n < 64; n *= 2)
            bits |= bits >> n;
        p.words[0] = p.words[1] = bits;
        return;
    }
    std::fill(std::begin(p.words), std::end(p.words), 0);
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(char(value));
    for (; k + 16 <= width; k += 16)
        p.words[k >> 6] |= uint64_t(meets16(row + k, v)) << (48 - (k & 63));
#endif
    for (; k < width; ++k)
        p.words[k >> 6] |= uint64_t(value >= row[k]) << (63 - (k & 63));
    // Bit i repeats bit i - span for any multiple span of W up to i: the span doubles as the
    // laid bits allow.
    const int32_t end = 64 * (((width + 62) >> 6) + 1);
    int32_t span = width;
    for (int32_t i = width; i < end;) {
        const int32_t n = std::min({64, end - i, span});
        const uint64_t bits = windowAt(p.words, i - span) & (allOnes << (64 - n));
        p.words[i >> 6] |= bits >> (i & 63);
        if ((i & 63) + n > 64)
            p.words[(i >> 6) + 1] |= bits << (64 - (i & 63));
        i += n;
        if (2 * span <= i)
            span *= 2;
    }
}

// n pixels of the period's value from column on; the column after them.
inline int32_t layPeriod(Lane& lane, const Period& p, int32_t column, int64_t n)
{
    const int32_t width = p.width;
    const int64_t total = lane.count + n;
    const uint64_t first = window(p, column) >> lane.count;
    if (total < 64) {
        lane.pending |= first & topBits(int32_t(total));
        lane.count = int32_t(total);
        return advanceColumn(column, n, width);
    }
    storeWord(lane.out, lane.pending | first);
    lane.out += 8;
    int32_t c = advanceColumn(column, 64 - lane.count, width);
    const int64_t rest = total - 64;
    int64_t words = rest >> 6;
    if (p.step == 0) {
        // W divides 64: every word of the run is the same.
        fillWords(lane.out, window(p, c), words);
        lane.out += 8 * words;
    } else {
        for (; words > 0; --words) {
            storeWord(lane.out, window(p, c));
            lane.out += 8;
            c += p.step;
            if (c >= width)
                c -= width;
        }
    }
    lane.count = int32_t(rest & 63);
    lane.pending = window(p, c) & topBits(lane.count);
    return advanceColumn(c, lane.count, width);
}

// The per-pixel rule for count pixels from column on. Stride > 0 is fixed at compile time, 0
// repeats one value, -1 takes the run-time stride.
template <int32_t Stride>
Lane threshold(Lane lane, int32_t column, const uint8_t* screenRow, int32_t width, const uint8_t* p,
               int32_t runtimeStride, int32_t count)
{
    const int32_t step = Stride >= 0 ? Stride : runtimeStride;
    while (count > 0) {
        // Up to the screen row's end no column wraps.
        const int32_t segment = std::min(count, width - column);
        const uint8_t* t = screenRow + column;
        int32_t i = 0;
#if defined(__SSE2__)
        if constexpr (Stride == 1 || Stride == 4)
            for (; i + 16 <= segment; i += 16)
                put(lane, uint64_t(meets16(t + i, load16<Stride>(p + i * Stride))) << 48, 16);
#endif
        for (; i + 8 <= segment; i += 8) {
            uint32_t byte = 0;
            for (int32_t k = 0; k < 8; ++k)
                byte |= uint32_t(p[(i + k) * step] >= t[i + k]) << (7 - k);
            put(lane, uint64_t(byte) << 56, 8);
        }
        if (i < segment) {
            uint32_t bits = 0;
            const int32_t n = segment - i;
            for (int32_t k = 0; k < n; ++k)
                bits |= uint32_t(p[(i + k) * step] >= t[i + k]) << (7 - k);
            put(lane, uint64_t(bits) << 56, n);
        }
        p += segment * step;
        count -= segment;
        column = 0;
    }
    return lane;
}

Lane thresholdPixels(Lane lane, int32_t column, const uint8_t* screenRow, int32_t width, const uint8_t* pixels,
                     int32_t stride, int32_t count)
{
    if (stride == 1)
        return threshold<1>(lane, column, screenRow, width, pixels, 1, count);
    if (stride == 4)
        return threshold<4>(lane, column, screenRow, width, pixels, 4, count);
    return threshold<-1>(lane, column, screenRow, width, pixels, stride, count);
}

uint64_t loadWord(const uint8_t* in)
{
    uint64_t bytes;
    std::memcpy(&bytes, in, 8);
    return inStoreOrder(bytes);
}

// Each bit becomes the parity of itself and all bits before it in the row; carry is that of
// the bits before the word (0 or all ones).
inline uint64_t runningParity(uint64_t bits, uint64_t carry)
{
    bits ^= bits >> 1;
    bits ^= bits >> 2;
    bits ^= bits >> 4;
    bits ^= bits >> 8;
    bits ^= bits >> 16;
    bits ^= bits >> 32;
    return bits ^ carry;
}

// The run's length, or 0 for a run that is empty or longer than the room left in the row (one
// comparison for both).
inline int32_t lengthWithin(const EsRun& run, int32_t room)
{
    const int32_t length = int32_t(run.x1) - run.x0 + 1;
    return uint32_t(length - 1) < uint32_t(room) ? length : 0;
}

// A row of white and full-ink runs alone (a line of text): only where the colour changes is a
// bit set, and a running parity then fills the row a word at a time, so a run costs the same
// whatever its length and no run waits for the one before. Writes the row's (width + 7) / 8
// bytes from out; false, with those bytes left undefined, for a row with a run of another
// value or of pixels, or one whose runs do not tile it.
bool layChanges(uint8_t* out, const EsLineNode* node, int32_t component, int32_t width, uint8_t least,
                uint8_t greatest)
{
    const int32_t bytes = (width + 7) / 8;
    bool cleared = false;
    uint32_t ink = 0; // the colour before done
    int32_t done = 0;
    // In locals: the byte stores below might otherwise alias them.
    const EsRun* const runs = node->runs;
    const int32_t runCount = node->runCount;
    for (int32_t i = 0; i < runCount; ++i) {
        const EsRun& run = runs[i];
        const int32_t length = lengthWithin(run, width - done);
        if (length == 0 || (run.attr & ES_RUN_IMAGE) != 0)
            return false;
        const uint8_t value = run.colour[component];
        if (value >= least && value < greatest)
            return false;
        const uint32_t change = uint32_t(value >= greatest) ^ ink;
        // White margins before the first change cost nothing.
        if (change != 0 && !cleared) {
            std::memset(out, 0, size_t(bytes));
            cleared = true;
        }
        out[done >> 3] ^= uint8_t(change << (7 - (done & 7)));
        ink ^= change;
        done += length;
    }
    if (done != width)
        return false;
    if (!cleared) {
        std::memset(out, 0, size_t(bytes));
        return true;
    }
    // Ink up to the end changes back to white for the bits that pad the last byte.
    if ((width & 7) != 0)
        out[width >> 3] ^= uint8_t(ink << (7 - (width & 7)));
    uint64_t carry = 0;
    int32_t k = 0;
    for (; k + 8 <= bytes; k += 8) {
        const uint64_t bits = runningParity(loadWord(out + k), carry);
        storeWord(out + k, bits);
        carry = 0 - (bits & 1);
    }
    if (k < bytes) {
        uint8_t tail[8] = {};
        std::memcpy(tail, out + k, size_t(bytes - k));
        storeWord(tail, runningParity(loadWord(tail), carry));
        std::memcpy(out + k, tail, size_t(bytes - k));
    }
    return true;
}

Lane laneOf(const SifBitWriter* w)
{
    return Lane{w->out, w->pending, w->pendingCount};
}

void keep(SifBitWriter* w, const Lane& lane, int32_t column)
{
    w->out = lane.out;
    w->pending = lane.pending;
    w->pendingCount = lane.count;
    w->column = column;
}

}

int32_t SIF_ReadScreen(const void* table, SifScreen* screen)
{
    if (table == nullptr)
        return -1;
    SIF_ScreenHeader header;
    std::memcpy(&header, table, sizeof header);
    if (header.width == 0 || header.height == 0)
        return -1;
    screen->width = header.width;
    screen->height = header.height;
    screen->shift = header.shift;
    screen->thresholds = static_cast<const uint8_t*>(table) + sizeof header;
    return 0;
}

void SIF_Halftone_StartRow(SifBitWriter* w, const SifScreen* screen, int32_t y, uint8_t* out)
{
    const int32_t r = y % screen->height;
    w->out = out;
    w->pending = 0;
    w->pendingCount = 0;
    w->row = screen->thresholds + int64_t(r) * screen->width;
    w->width = screen->width;
    w->column = int32_t(int64_t(r) * screen->shift % screen->width);
    uint8_t least = 255, greatest = 0;
    int32_t k = 0;
#if defined(__SSE2__)
    if (screen->width >= 16) {
        __m128i low = _mm_set1_epi8(char(0xFF)), high = _mm_setzero_si128();
        for (; k + 16 <= screen->width; k += 16) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w->row + k));
            low = _mm_min_epu8(low, t);
            high = _mm_max_epu8(high, t);
        }
        // Fold the 16 lanes onto lane 0.
        low = _mm_min_epu8(low, _mm_srli_si128(low, 8));
        high = _mm_max_epu8(high, _mm_srli_si128(high, 8));
        low = _mm_min_epu8(low, _mm_srli_si128(low, 4));
        high = _mm_max_epu8(high, _mm_srli_si128(high, 4));
        low = _mm_min_epu8(low, _mm_srli_si128(low, 2));
        high = _mm_max_epu8(high, _mm_srli_si128(high, 2));
        low = _mm_min_epu8(low, _mm_srli_si128(low, 1));
        high = _mm_max_epu8(high, _mm_srli_si128(high, 1));
        least = uint8_t(_mm_cvtsi128_si32(low));
        greatest = uint8_t(_mm_cvtsi128_si32(high));
    }
#endif
    for (; k < screen->width; ++k) {
        least = std::min(least, w->row[k]);
        greatest = std::max(greatest, w->row[k]);
    }
    w->rowMin = least;
    w->rowMax = greatest;
}

void SIF_Halftone_Pixels(SifBitWriter* w, const uint8_t* pixels, int32_t stride, int32_t count)
{
    const Lane lane = thresholdPixels(laneOf(w), w->column, w->row, w->width, pixels, stride, count);
    keep(w, lane, advanceColumn(w->column, count, w->width));
}

void SIF_Halftone_Solid(SifBitWriter* w, uint8_t value, int32_t count)
{
    const Lane lane = threshold<0>(laneOf(w), w->column, w->row, w->width, &value, 0, count);
    keep(w, lane, advanceColumn(w->column, count, w->width));
}

void SIF_Halftone_FillRun(SifBitWriter* w, uint8_t value, int32_t count)
{
    Lane lane = laneOf(w);
    int32_t column = advanceColumn(w->column, count, w->width);
    // White paper and full ink meet no threshold and every one: no comparison needed.
    if (value < w->rowMin || value >= w->rowMax) {
        lay(lane, value < w->rowMin ? 0 : allOnes, count);
    } else if (w->width <= SIF_HALFTONE_MAX_PERIOD) {
        Period period;
        startPeriod(period, w->width);
        buildPeriod(period, w->row, value);
        column = layPeriod(lane, period, w->column, count);
    } else {
        lane = threshold<0>(lane, w->column, w->row, w->width, &value, 0, count);
    }
    keep(w, lane, column);
}

int32_t SIF_Halftone_Runs(SifBitWriter* w, const EsLineNode* node, int32_t component, int32_t stride, int32_t width)
{
    Lane lane = laneOf(w);
    const int32_t screenWidth = w->width;
    const uint8_t* const screenRow = w->row;
    const uint8_t least = w->rowMin, greatest = w->rowMax;
    // Columns are worked out only where a run needs them.
    const int64_t firstColumn = w->column;
    const bool wholeBits = (screenWidth & (screenWidth - 1)) == 0;
    const auto columnAt = [&](int64_t x) {
        return int32_t(wholeBits ? (firstColumn + x) & (screenWidth - 1) : (firstColumn + x) % screenWidth);
    };
    if (w->pendingCount == 0 && width > 0 && layChanges(w->out, node, component, width, least, greatest)) {
        // As if laid by the runs below: whole bytes written, the last one's bits pending.
        w->out += width / 8;
        w->pendingCount = width % 8;
        w->pending = w->pendingCount != 0 ? uint64_t(*w->out) << 56 : 0;
        w->column = columnAt(width);
        return 0;
    }
    uint8_t* const rowEnd = w->out + (int64_t(w->pendingCount) + width + 7) / 8;
    // Rows alternate few colours: the period of the last one is kept.
    Period period;
    startPeriod(period, screenWidth);
    int32_t periodValue = -1;
    int32_t done = 0;
    const EsRun* const runs = node->runs;
    const int32_t runCount = node->runCount;
    for (int32_t i = 0; i < runCount; ++i) {
        const EsRun& run = runs[i];
        const int32_t length = lengthWithin(run, width - done);
        if (length == 0)
            return -1;
        const bool roomForAWord = rowEnd - lane.out >= 8;
        if ((run.attr & ES_RUN_IMAGE) != 0) {
            tidy(lane);
            lane = thresholdPixels(lane, columnAt(done), screenRow, screenWidth,
                                   node->pixels + component + int64_t(done) * stride, stride, length);
            done += length;
            continue;
        }
        const uint8_t value = run.colour[component];
        if (value < least || value >= greatest) {
            const uint64_t pattern = value < least ? 0 : allOnes;
            if (length < 64 && roomForAWord) {
                layShort(lane, pattern, pattern, length);
            } else {
                tidy(lane);
                lay(lane, pattern, length);
            }
        } else if (screenWidth <= SIF_HALFTONE_MAX_PERIOD) {
            if (value != periodValue) {
                buildPeriod(period, screenRow, value);
                periodValue = value;
            }
            const int32_t column = columnAt(done);
            if (length < 64 && roomForAWord) {
                const uint64_t bits = window(period, column);
                layShort(lane, bits >> lane.count, bits << 1 << (63 - lane.count), length);
            } else {
                tidy(lane);
                layPeriod(lane, period, column, length);
            }
        } else {
            tidy(lane);
            lane = threshold<0>(lane, columnAt(done), screenRow, screenWidth, &value, 0, length);
        }
        done += length;
    }
    if (done != width)
        return -1;
    tidy(lane);
    keep(w, lane, columnAt(done));
    return 0;
}

void SIF_Halftone_Finish(SifBitWriter* w)
{
    const int32_t bytes = (w->pendingCount + 7) / 8;
    const uint64_t stored = inStoreOrder(w->pending);
    std::memcpy(w->out, &stored, size_t(bytes));
    w->out += bytes;
    w->pending = 0;
    w->pendingCount = 0;
}
