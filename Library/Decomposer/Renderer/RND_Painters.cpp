#include "RND_Painters.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "RND_ClassMap.h"
#include "RND_ClassRules.h"
#include "RND_DLRasterSupport.h"
#include "RND_DLRenderer.h"
#include "RND_PixelCover.h"
#include "RND_Report.h"
#include "RND_Rop.h"

static const char kUnit[] = "Library/Decomposer/Renderer/RND_Painters.cpp";

constexpr uint32_t kRopCopy = 12;

namespace {

uint32_t* ClassMap(RndDLRenderer* r)
{
    return reinterpret_cast<uint32_t*>(r->classMap);
}

void MarkClass(RndDLRenderer* r, int32_t x0, int32_t x1, int32_t objectClass)
{
    if (objectClass >= 0)
        RND_ClassMap_Fill(ClassMap(r), x0, x1, static_cast<uint32_t>(objectClass));
}

template <class Raster>
Raster* RecordOf(uint64_t source)
{
    return reinterpret_cast<Raster*>(static_cast<uintptr_t>(source));
}

// ---- Whole words of a span, sixteen pixels a step where the processor has the registers

#if defined(__SSE2__)
__m128i Load(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

void Store(void* p, __m128i v)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// All ones in the lanes of four pixel words (quarter q of sixteen) whose tile byte is set.
void SetLanes(const uint8_t* set, __m128i lanes[4])
{
    const __m128i bytes = _mm_cmpeq_epi8(Load(set), _mm_set1_epi8(-1));
    const __m128i low = _mm_unpacklo_epi8(bytes, bytes);
    const __m128i high = _mm_unpackhi_epi8(bytes, bytes);
    lanes[0] = _mm_unpacklo_epi16(low, low);
    lanes[1] = _mm_unpackhi_epi16(low, low);
    lanes[2] = _mm_unpacklo_epi16(high, high);
    lanes[3] = _mm_unpackhi_epi16(high, high);
}

__m128i Pick(__m128i lanes, __m128i where, __m128i elsewhere)
{
    return _mm_or_si128(_mm_and_si128(lanes, where), _mm_andnot_si128(lanes, elsewhere));
}

// Bit k for each of sixteen words a[k] equal to b[k] & mask.
uint32_t Equal16(const uint32_t* a, const uint32_t* b, __m128i mask)
{
    uint32_t bits = 0;
    for (int32_t q = 0; q < 4; ++q) {
        const __m128i equal = _mm_cmpeq_epi32(Load(a + 4 * q), _mm_and_si128(Load(b + 4 * q), mask));
        bits |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(equal))) << (4 * q);
    }
    return bits;
}

uint32_t Equal16(const uint32_t* a, __m128i value)
{
    uint32_t bits = 0;
    for (int32_t q = 0; q < 4; ++q) {
        const __m128i equal = _mm_cmpeq_epi32(Load(a + 4 * q), value);
        bits |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(equal))) << (4 * q);
    }
    return bits;
}
#endif

void Fill32(uint8_t* pixels, int32_t x0, int32_t x1, uint32_t value)
{
    auto* out = reinterpret_cast<uint32_t*>(pixels) + x0;
    const int32_t n = x1 - x0 + 1;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int32_t>(value));
    for (; i + 16 <= n; i += 16)
        for (int32_t q = 0; q < 4; ++q)
            Store(out + i + 4 * q, v);
#endif
    for (; i < n; ++i)
        out[i] = value;
}

// out[i] = value where the tile byte set[i] is set; the rest stay.
template <class Pixel>
void PutWhereSet(Pixel* out, const uint8_t* set, Pixel value, int32_t n)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(Pixel) == 1) {
        const __m128i v = _mm_set1_epi8(static_cast<char>(value));
        for (; i + 16 <= n; i += 16)
            Store(out + i, Pick(_mm_cmpeq_epi8(Load(set + i), _mm_set1_epi8(-1)), v, Load(out + i)));
    } else {
        const __m128i v = _mm_set1_epi32(static_cast<int32_t>(value));
        for (; i + 16 <= n; i += 16) {
            __m128i lanes[4];
            SetLanes(set + i, lanes);
            for (int32_t q = 0; q < 4; ++q)
                Store(out + i + 4 * q, Pick(lanes[q], v, Load(out + i + 4 * q)));
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = set[i] == 0xFF ? value : out[i];
}

// t[i] stays where the tile byte set[i] is set and takes d[i] elsewhere.
void KeepWhereSet(uint32_t* t, const uint32_t* d, const uint8_t* set, int32_t n)
{
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        __m128i lanes[4];
        SetLanes(set + i, lanes);
        for (int32_t q = 0; q < 4; ++q)
            Store(t + i + 4 * q, Pick(lanes[q], Load(t + i + 4 * q), Load(d + i + 4 * q)));
    }
#endif
    for (; i < n; ++i)
        t[i] = set[i] == 0xFF ? t[i] : d[i];
}

// Whether no word of the span has bits outside mask: an operation that leaves the destination
// then changes neither a pixel (the result is masked) nor a class.
bool AllWithin(const uint32_t* d, uint32_t mask, int32_t n)
{
    int32_t i = 0;
    uint32_t outside = 0;
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(static_cast<int32_t>(mask));
    __m128i bits = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16)
        for (int32_t q = 0; q < 4; ++q)
            bits = _mm_or_si128(bits, _mm_andnot_si128(m, Load(d + i + 4 * q)));
    outside = _mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) == 0xFFFF ? 0u : 1u;
#endif
    for (; i < n; ++i)
        outside |= d[i] & ~mask;
    return outside == 0;
}

// AllWithin over columns x0..x1 of a row, asking only what the row's known columns leave out.
bool SpanWithin(RndDLRenderer* r, const uint8_t* pixels, int32_t x0, int32_t x1)
{
    const uint32_t* d = reinterpret_cast<const uint32_t*>(pixels);
    if (r->withinRow != pixels)
        return AllWithin(d + x0, r->dlColourMask, x1 - x0 + 1);
    const bool known = r->withinX0 <= r->withinX1;
    if (known && x0 >= r->withinX0 && x1 <= r->withinX1)
        return true;
    if (!AllWithin(d + x0, r->dlColourMask, x1 - x0 + 1))
        return false;
    if (known && x0 <= r->withinX1 + 1 && x1 + 1 >= r->withinX0) {
        r->withinX0 = std::min(r->withinX0, x0);
        r->withinX1 = std::max(r->withinX1, x1);
    } else if (!known || x1 - x0 > r->withinX1 - r->withinX0) {
        r->withinX0 = x0;
        r->withinX1 = x1;
    }
    return true;
}

void ForgetWithin(RndDLRenderer* r)
{
    r->withinX0 = 1;
    r->withinX1 = 0;
}

void MaskWords(uint32_t* t, uint32_t mask, int32_t n)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(static_cast<int32_t>(mask));
    for (; i + 16 <= n; i += 16)
        for (int32_t q = 0; q < 4; ++q)
            Store(t + i + 4 * q, _mm_and_si128(Load(t + i + 4 * q), m));
#endif
    for (; i < n; ++i)
        t[i] &= mask;
}

// ---- Images

// The cached source row an image shows on page row y, with the repeat report of span rows.
template <class Pixel>
const uint8_t* ImageLine(RndDLRenderer* r, PmImageRaster* image, RndImageCache* cache, int32_t row, int32_t x0,
                         int32_t x1)
{
    const int32_t step = static_cast<int32_t>(cache->yScale * 65536.0);
    auto sourceRow = [&](int32_t y) {
        return RND_ScaledIndex(y - image->head.y + cache->clippedY, step) - cache->droppedRows;
    };
    const int32_t source = sourceRow(row);
    if (source < cache->firstRow || source > cache->lastRow || cache->pixelSize != int32_t(sizeof(Pixel)))
        return nullptr;
    if (r->repeatDetection != 0) {
        if (cache->repeatState != 0 && row == cache->previousRow + 1 && x0 == cache->previousX0 &&
            x1 == cache->previousX1 && source == sourceRow(cache->previousRow))
            image->head.reserved = 1;
        cache->repeatState = 1;
    } else {
        cache->repeatState = 0;
    }
    cache->previousRow = row;
    cache->previousX0 = x0;
    cache->previousX1 = x1;
    return cache->rows + static_cast<size_t>(source - cache->firstRow) * image->sourceWidth * sizeof(Pixel);
}

// Writes the image's pixels of [x0, x1] on row into out (indexed by x). 1 when the image has
// no cached row for it or the span lies outside the image.
template <class Pixel>
int32_t FetchImage(RndDLRenderer* r, PmImageRaster* image, int32_t row, int32_t x0, int32_t x1, uint8_t* pixels)
{
    RndImageCache* cache = RND_ImageCacheOf(image);
    const int32_t width = image->sourceWidth;
    const int64_t offset = int64_t{x0} - image->head.x;
    if (cache == nullptr || offset < 0 || x1 < x0) {
        RND_ERROR(r->memory);
        return 1;
    }
    const uint8_t* line = ImageLine<Pixel>(r, image, cache, row, x0, x1);
    if (line == nullptr) {
        RND_ERROR(r->memory);
        return 1;
    }
    Pixel* out = reinterpret_cast<Pixel*>(pixels) + x0;
    const int64_t count = int64_t{x1} - x0 + 1;
    if (cache->xScale == 1.0) {
        const int64_t first = offset + cache->clippedX - cache->droppedColumns;
        if (first < 0 || first + count > width) {
            RND_ERROR(r->memory);
            return 1;
        }
        std::memcpy(out, line + first * int64_t(sizeof(Pixel)), static_cast<size_t>(count) * sizeof(Pixel));
        return 0;
    }
    // A 16.16 accumulator starting half a step in: after d columns of the destination the list
    // gave it has passed (step / 2 + d x step) >> 16 source pixels.
    const int64_t step = static_cast<int32_t>(cache->xScale * 65536.0);
    const int64_t start = step / 2 + (offset + cache->clippedX) * step - (int64_t{cache->droppedColumns} << 16);
    if (step <= 0 || start < 0 || ((start + (count - 1) * step) >> 16) >= width) {
        RND_ERROR(r->memory);
        return 1;
    }
    const Pixel* in = reinterpret_cast<const Pixel*>(line) + (start >> 16);
    uint32_t acc = static_cast<uint32_t>(start & 0xFFFF);
    const auto stepBits = static_cast<uint32_t>(step);
    for (int64_t i = 0; i < count; ++i) {
        Pixel value;
        std::memcpy(&value, in, sizeof value);
        out[i] = value;
        acc += stepBits;
        in += acc >> 16;
        acc &= 0xFFFF;
    }
    return 0;
}

// ---- Patterns

struct Tile {
    const uint8_t* line;  // the tile row of the page row
    int32_t phase;        // tile column of x0
    int32_t width;
};

// pixelBytes: of a four-byte pattern's tile as prepared, 4 or (converted to one byte) 1.
Tile TileOf(const PmPatternRaster* p, int32_t row, int32_t x0, size_t pixelBytes = 4)
{
    const int32_t w = p->head.width;
    const int32_t h = p->head.height;
    const int32_t ox = p->head.x;
    const int32_t oy = p->head.y;
    // Most tiles are a power of two wide and high: a mask, not a division a span.
    auto phaseOf = [](int32_t offset, int32_t size) {
        return (size & (size - 1)) == 0 ? offset & (size - 1) : offset % size;
    };
    const int32_t xPhase = x0 < ox ? w - ox + x0 : phaseOf(x0 - ox, w);
    const int32_t yPhase = row < oy ? h - oy + row : phaseOf(row - oy, h);
    const size_t pixel = p->head.pixelKind == 2 ? pixelBytes : 1;
    return Tile{p->pixels + static_cast<size_t>(yPhase) * static_cast<size_t>(w) * pixel, xPhase, w};
}

// Asked of every pattern object on every row it steps: in line.
[[gnu::always_inline]] inline bool UsablePattern(const PmPatternRaster* p)
{
    return p->head.width > 0 && p->head.height > 0 && p->pixels != nullptr && p->head.pixelKind <= 2 &&
           p->head.x >= 0 && p->head.x < p->head.width && p->head.y >= 0 && p->head.y < p->head.height;
}

// Repeats the first `period` elements of out until count are written: whole copies that double
// each time, so a row of a small tile costs a few block copies, not a phase test a pixel.
template <class T>
void RepeatPeriod(T* out, int32_t period, int32_t count)
{
    for (int32_t filled = period; filled < count;) {
        const int32_t chunk = filled < count - filled ? filled : count - filled;
        std::memcpy(out + filled, out, static_cast<size_t>(chunk) * sizeof(T));
        filled += chunk;
    }
}

// count elements of a tile row of width elements, starting at column phase, into out.
template <class T>
void TileRow(const T* line, int32_t width, int32_t phase, T* out, int32_t count)
{
    const int32_t head = width - phase < count ? width - phase : count;
    std::memcpy(out, line + phase, static_cast<size_t>(head) * sizeof(T));
    const int32_t period = width < count ? width : count;
    std::memcpy(out + head, line, static_cast<size_t>(period - head) * sizeof(T));
    RepeatPeriod(out, period, count);
}

// Tiles the pattern over [x0, x1] of out (indexed by x); set/unset choose the colours of the
// mask kinds, a transparent pattern leaves its unset pixels. pixelBytes of a type-2 tile: 4 or 1.
// mask: room for the span's tile bytes (x1 - x0 + 1), for a transparent pattern.
template <class Pixel>
void FetchPattern(const PmPatternRaster* p, int32_t row, int32_t x0, int32_t x1, uint8_t* pixels, uint8_t* mask)
{
    const Tile t = TileOf(p, row, x0, sizeof(Pixel));
    Pixel* out = reinterpret_cast<Pixel*>(pixels) + x0;
    const int32_t n = x1 - x0 + 1;
    if (n <= 0)
        return;
    const uint8_t kind = p->head.pixelKind;
    if (kind == 2) {
        TileRow(reinterpret_cast<const Pixel*>(t.line), t.width, t.phase, out, n);
        return;
    }
    Pixel set;
    Pixel unset;
    std::memcpy(&set, p->foreground, sizeof set);
    std::memcpy(&unset, p->background, sizeof unset);
    if (kind == 1) {
        // One period of colours, then copies of it.
        const int32_t period = t.width < n ? t.width : n;
        for (int32_t i = 0, phase = t.phase; i < period; ++i) {
            out[i] = t.line[phase] == 0xFF ? set : unset;
            if (++phase == t.width)
                phase = 0;
        }
        RepeatPeriod(out, period, n);
        return;
    }
    TileRow(t.line, t.width, t.phase, mask, n);
    PutWhereSet(out, mask, set, n);
}

template <class Pixel>
int32_t PaintPattern(RndDLRenderer* r, uint64_t source, int32_t row, int32_t x0, int32_t x1, uint8_t* pixels,
                     int32_t objectClass)
{
    const auto* pattern = RecordOf<PmPatternRaster>(source);
    if (!UsablePattern(pattern)) {
        RND_ERROR(r->memory);
        return 1;
    }
    FetchPattern<Pixel>(pattern, row, x0, x1, pixels, r->patternMask);
    MarkClass(r, x0, x1, objectClass);
    return 0;
}

template <class Pixel>
int32_t PaintImage(RndDLRenderer* r, uint64_t source, int32_t row, int32_t x0, int32_t x1, uint8_t* pixels,
                   int32_t objectClass)
{
    if (FetchImage<Pixel>(r, RecordOf<PmImageRaster>(source), row, x0, x1, pixels) != 0)
        return 1;
    MarkClass(r, x0, x1, objectClass);
    return 0;
}

// ---- Class rules after a raster operation

// Masks the result t with the list's colour bits and changes the classes of [x0, x0 + n) by
// the rule: d is the destination before the operation, s the source (row or constant).
void ApplyClassRules(RndDLRenderer* r, uint32_t* t, const uint32_t* d, const uint32_t* s, uint32_t sConstant,
                     int32_t x0, int32_t n, int32_t objectClass, RndClassRule rule)
{
    const uint32_t mask = r->dlColourMask;
    MaskWords(t, mask, n);
    if (objectClass < 0)
        return;
    uint32_t* map = ClassMap(r);
    const bool toggle = rule == RndClassRule::ToggleChanged;
    const uint32_t c = toggle ? static_cast<uint32_t>(objectClass)
                              : RND_ClassRuleApply(rule, 0, static_cast<uint32_t>(objectClass));
    const uint32_t source = sConstant & mask;
    auto changed = [t, d](int32_t i) { return t[i] != d[i]; };
    auto sameAsRow = [t, s, mask](int32_t i) { return t[i] == (s[i] & mask); };
    auto sameAsConstant = [t, source](int32_t i) { return t[i] == source; };
#if defined(__SSE2__)
    const __m128i all = _mm_set1_epi32(-1);
    const __m128i colourBits = _mm_set1_epi32(static_cast<int32_t>(mask));
    const __m128i sourceBits = _mm_set1_epi32(static_cast<int32_t>(source));
    auto changed16 = [t, d, all](int32_t i) { return Equal16(t + i, d + i, all) ^ 0xFFFFu; };
    auto sameAsRow16 = [t, s, colourBits](int32_t i) { return Equal16(t + i, s + i, colourBits); };
    auto sameAsConstant16 = [t, sourceBits](int32_t i) { return Equal16(t + i, sourceBits); };
#else
    auto bits16 = [](auto hit) {
        return [hit](int32_t i) {
            uint32_t bits = 0;
            for (int32_t k = 0; k < 16; ++k)
                bits |= uint32_t{hit(i + k)} << k;
            return bits;
        };
    };
    auto changed16 = bits16(changed);
    auto sameAsRow16 = bits16(sameAsRow);
    auto sameAsConstant16 = bits16(sameAsConstant);
#endif
    if (rule != RndClassRule::ClearWhereSource)
        RND_ClassMap_ChangeWhere(map, x0, n, c, toggle, changed, changed16);
    else if (s != nullptr)
        RND_ClassMap_ChangeWhere(map, x0, n, c, false, sameAsRow, sameAsRow16);
    else
        RND_ClassMap_ChangeWhere(map, x0, n, c, false, sameAsConstant, sameAsConstant16);
}

// Spans of this many pixels or fewer take a raster operation a pixel at a time.
constexpr int32_t kShortSpan = 16;
// The kind of a solid colour's operation in ShortRop; patterns have theirs (0..2).
constexpr int kSolidKind = 3;

// A raster operation over a short span, a pixel at a time in one pass: a busy row is mostly
// spans of a few pixels, where the copies and tiled rows of the long path cost more than the
// pixels. The same results and classes as the long path. kind: the pattern's (p), or
// kSolidKind for the colour solid (p null).
template <int Kind>
void ShortRop(RndDLRenderer* r, const PmPatternRaster* p, uint32_t solid, uint32_t code, RndClassRule rule,
              int32_t row, int32_t x0, int32_t n, uint32_t* d, int32_t objectClass)
{
    Tile tile{nullptr, 0, 1};
    uint32_t set = solid;
    uint32_t unset = solid;
    if constexpr (Kind != kSolidKind) {
        tile = TileOf(p, row, x0);
        std::memcpy(&set, p->foreground, sizeof set);
        std::memcpy(&unset, p->background, sizeof unset);
    }
    const uint32_t mask = r->dlColourMask;
    // A transparent pattern has no source row to compare: AND marks what changed.
    if (Kind == 0 && rule == RndClassRule::ClearWhereSource)
        rule = RndClassRule::SetChanged;
    const bool sameAsSource = rule == RndClassRule::ClearWhereSource;
    const bool toggle = rule == RndClassRule::ToggleChanged;
    const bool classes = objectClass >= 0;
    const uint32_t c = toggle ? static_cast<uint32_t>(objectClass)
                              : RND_ClassRuleApply(rule, 0, static_cast<uint32_t>(objectClass));
    const uint32_t classWord = (c & 3) * 0x55555555u;
    uint32_t* map = ClassMap(r);
    int32_t phase = tile.phase;
    // A map word at a time: its sixteen pixels' hits gather into its slots.
    for (int32_t i = 0; i < n;) {
        const auto x = static_cast<uint32_t>(x0 + i);
        const int32_t end = std::min(n, i + static_cast<int32_t>(16 - (x & 15)));
        uint32_t slots = 0;
        uint32_t shift = 30 - 2 * (x & 15);
        for (; i < end; ++i, shift -= 2) {
            const uint32_t before = d[i];
            uint32_t s;
            uint32_t result;
            if constexpr (Kind == kSolidKind) {
                s = set;
                result = RND_Rop2Word(code, s, before);
            } else if constexpr (Kind == 2) {
                std::memcpy(&s, tile.line + static_cast<size_t>(phase) * 4, sizeof s);
                result = RND_Rop2Word(code, s, before);
            } else {
                const bool on = tile.line[phase] == 0xFF;
                s = on ? set : unset;
                result = Kind == 0 && !on ? before : RND_Rop2Word(code, s, before);
            }
            if (Kind != kSolidKind && ++phase == tile.width)
                phase = 0;
            const uint32_t t = result & mask;
            d[i] = t;
            const bool hit = sameAsSource ? t == (s & mask) : t != before;
            slots |= (hit ? 3u : 0u) << shift;
        }
        if (classes) {
            uint32_t& w = map[x >> 4];
            w = toggle ? w ^ (classWord & slots) : (w & ~slots) | (classWord & slots);
        }
    }
}

// T as a copy of the destination span; the painters combine into it and copy it back.
uint32_t* StartResult(RndDLRenderer* r, const uint32_t* d, int32_t x0, int32_t n)
{
    uint32_t* t = r->workRows[0] + x0;
    std::memcpy(t, d, static_cast<size_t>(n) * sizeof(uint32_t));
    return t;
}

void FinishResult(uint32_t* d, const uint32_t* t, int32_t n)
{
    std::memcpy(d, t, static_cast<size_t>(n) * sizeof(uint32_t));
}

}  // namespace

int32_t RND_PaintSolid32Masked(RndDLRenderer* r, uint64_t source, int32_t, int32_t x0, int32_t x1, uint8_t* pixels,
                               int32_t objectClass)
{
    Fill32(pixels, x0, x1, static_cast<uint32_t>(source) & r->fillMask);
    MarkClass(r, x0, x1, objectClass);
    return 0;
}

int32_t RND_PaintSolid32(RndDLRenderer* r, uint64_t source, int32_t, int32_t x0, int32_t x1, uint8_t* pixels,
                         int32_t objectClass)
{
    Fill32(pixels, x0, x1, static_cast<uint32_t>(source));
    MarkClass(r, x0, x1, objectClass);
    return 0;
}

int32_t RND_PaintSolid8(RndDLRenderer* r, uint64_t source, int32_t, int32_t x0, int32_t x1, uint8_t* pixels,
                        int32_t objectClass)
{
    if (x1 >= x0)
        std::memset(pixels + x0, static_cast<uint8_t>(source), static_cast<size_t>(x1 - x0 + 1));
    MarkClass(r, x0, x1, objectClass);
    return 0;
}

int32_t RND_PaintImage32(RndDLRenderer* r, uint64_t source, int32_t row, int32_t x0, int32_t x1, uint8_t* pixels,
                         int32_t objectClass)
{
    return PaintImage<uint32_t>(r, source, row, x0, x1, pixels, objectClass);
}

int32_t RND_PaintImage8(RndDLRenderer* r, uint64_t source, int32_t row, int32_t x0, int32_t x1, uint8_t* pixels,
                        int32_t objectClass)
{
    return PaintImage<uint8_t>(r, source, row, x0, x1, pixels, objectClass);
}

int32_t RND_PaintPattern32(RndDLRenderer* r, uint64_t source, int32_t row, int32_t x0, int32_t x1, uint8_t* pixels,
                           int32_t objectClass)
{
    return PaintPattern<uint32_t>(r, source, row, x0, x1, pixels, objectClass);
}

int32_t RND_PaintPattern8(RndDLRenderer* r, uint64_t source, int32_t row, int32_t x0, int32_t x1, uint8_t* pixels,
                          int32_t objectClass)
{
    return PaintPattern<uint8_t>(r, source, row, x0, x1, pixels, objectClass);
}

int32_t RND_PaintRopSolid(RndDLRenderer* r, uint64_t source, int32_t, int32_t x0, int32_t x1, uint8_t* pixels,
                          int32_t objectClass)
{
    const auto word = static_cast<uint32_t>(source);
    const uint32_t code = word >> 24;
    const uint32_t colour = word & 0xFFFFFF;
    if (code == kRopCopy) {
        ForgetWithin(r);
        Fill32(pixels, x0, x1, colour);
        MarkClass(r, x0, x1, objectClass);
        return 0;
    }
    const int32_t n = x1 - x0 + 1;
    uint32_t* d = reinterpret_cast<uint32_t*>(pixels) + x0;
    if (RND_Rop2LeavesDestination(code) && SpanWithin(r, pixels, x0, x1))
        return 0;
    ForgetWithin(r);
    if (n <= kShortSpan) {
        ShortRop<kSolidKind>(r, nullptr, colour, code, RND_ClassRuleOf(code, r->fallbackTaken), 0, x0, n, d,
                             objectClass);
        return 0;
    }
    uint32_t* t = StartResult(r, d, x0, n);
    RND_Rop2Constant(code, t, colour, n);
    ApplyClassRules(r, t, d, nullptr, colour, x0, n, objectClass, RND_ClassRuleOf(code, r->fallbackTaken));
    FinishResult(d, t, n);
    return 0;
}

uint32_t RND_PainterRole(RndPainter painter, uint64_t source)
{
    // Solids first: most objects of a busy row.
    if (painter == RND_PaintRopSolid)
        return static_cast<uint32_t>(source) >> 24 == kRopCopy ? RND_SPAN_HIDEABLE | RND_SPAN_COVERS
                                                               : RND_SPAN_HIDEABLE;
    if (painter == RND_PaintSolid32Masked || painter == RND_PaintSolid32 || painter == RND_PaintSolid8)
        return RND_SPAN_HIDEABLE | RND_SPAN_COVERS;
    // Patterns next: the raster objects of a busy row.
    if (painter == RND_PaintRopPattern || painter == RND_PaintPattern32 || painter == RND_PaintPattern8) {
        const auto* pattern = RecordOf<const PmPatternRaster>(source);
        if (!UsablePattern(pattern))
            return 0;
        const bool copies = painter != RND_PaintRopPattern || pattern->head.code == kRopCopy;
        return copies && pattern->head.pixelKind != 0 ? RND_SPAN_HIDEABLE | RND_SPAN_COVERS : RND_SPAN_HIDEABLE;
    }
    if (painter == RND_PaintImage32 || painter == RND_PaintImage8)
        return RND_SPAN_COVERS;
    if (painter == RND_PaintRopImage) {
        const auto* image = RecordOf<const PmImageRaster>(source);
        return image->pattern == nullptr && image->head.code == kRopCopy ? RND_SPAN_COVERS : 0;
    }
    return 0;
}

bool RND_PainterCovers(RndPainter painter, uint64_t source)
{
    // A pattern under another operation than copy never covers, whether or not it can paint.
    if (painter == RND_PaintRopPattern && RecordOf<const PmPatternRaster>(source)->head.code != kRopCopy)
        return false;
    return (RND_PainterRole(painter, source) & RND_SPAN_COVERS) != 0;
}

bool RND_SolidPaintOf(const RndDLRenderer* r, RndPainter painter, uint32_t word, int32_t objectClass,
                      RndSolidPaint* paint)
{
    *paint = RndSolidPaint{false, 0, word, 0, RndClassRule::SetChanged, objectClass};
    if (painter == RND_PaintRopSolid) {
        paint->code = word >> 24;
        paint->value = word & 0xFFFFFF;
        paint->rop = paint->code != kRopCopy;
        paint->resultMask = r->dlColourMask;
        paint->rule = RND_ClassRuleOf(paint->code, r->fallbackTaken);
        return true;
    }
    if (painter == RND_PaintSolid32Masked)
        paint->value = word & r->fillMask;
    else if (painter == RND_PaintSolid8)
        paint->value = word & 0xFF;
    return painter == RND_PaintSolid32Masked || painter == RND_PaintSolid8 || painter == RND_PaintSolid32;
}

int32_t RND_PaintRopImage(RndDLRenderer* r, uint64_t source, int32_t row, int32_t x0, int32_t x1, uint8_t* pixels,
                          int32_t objectClass)
{
    auto* image = RecordOf<PmImageRaster>(source);
    const uint32_t code = image->head.code;
    const PmPatternRaster* pattern = image->pattern;
    if (pattern == nullptr && code == kRopCopy)
        return RND_PaintImage32(r, source, row, x0, x1, pixels, objectClass);
    const int32_t n = x1 - x0 + 1;
    uint32_t* d = reinterpret_cast<uint32_t*>(pixels) + x0;
    uint32_t* s = r->workRows[1] + x0;
    if (FetchImage<uint32_t>(r, image, row, x0, x1, reinterpret_cast<uint8_t*>(r->workRows[1])) != 0)
        return 1;
    uint32_t* t = StartResult(r, d, x0, n);
    if (pattern == nullptr) {
        RND_Rop2(code, t, s, n);
        ApplyClassRules(r, t, d, s, 0, x0, n, objectClass, RND_ClassRuleOf(code, r->fallbackTaken));
    } else {
        if (!UsablePattern(pattern)) {
            RND_ERROR(r->memory);
            return 1;
        }
        // Where a transparent pattern is not set, P stays all ones.
        uint32_t* p = r->workRows[2] + x0;
        std::memset(p, 0xFF, static_cast<size_t>(n) * sizeof(uint32_t));
        FetchPattern<uint32_t>(pattern, row, x0, x1, reinterpret_cast<uint8_t*>(r->workRows[2]), r->patternMask);
        RND_Rop3(code, t, s, p, n);
        ApplyClassRules(r, t, d, s, 0, x0, n, objectClass, RndClassRule::SetChanged);
    }
    FinishResult(d, t, n);
    return 0;
}

int32_t RND_PaintRopPattern(RndDLRenderer* r, uint64_t source, int32_t row, int32_t x0, int32_t x1, uint8_t* pixels,
                            int32_t objectClass)
{
    const auto* pattern = RecordOf<PmPatternRaster>(source);
    const uint32_t code = pattern->head.code;
    if (code == kRopCopy) {
        ForgetWithin(r);
        return RND_PaintPattern32(r, source, row, x0, x1, pixels, objectClass);
    }
    if (!UsablePattern(pattern)) {
        RND_ERROR(r->memory);
        return 1;
    }
    const int32_t n = x1 - x0 + 1;
    uint32_t* d = reinterpret_cast<uint32_t*>(pixels) + x0;
    if (RND_Rop2LeavesDestination(code) && SpanWithin(r, pixels, x0, x1))
        return 0;
    ForgetWithin(r);
    RndClassRule rule = RND_ClassRuleOf(code, r->fallbackTaken);
    if (n <= kShortSpan) {
        const uint8_t kind = pattern->head.pixelKind;
        if (kind == 0)
            ShortRop<0>(r, pattern, 0, code, rule, row, x0, n, d, objectClass);
        else if (kind == 1)
            ShortRop<1>(r, pattern, 0, code, rule, row, x0, n, d, objectClass);
        else
            ShortRop<2>(r, pattern, 0, code, rule, row, x0, n, d, objectClass);
        return 0;
    }
    uint32_t* t = StartResult(r, d, x0, n);
    if (pattern->head.pixelKind == 0) {
        // Only the set pixels meet colour 1: the operation runs over the whole span and the
        // unset pixels take the destination back. With no source row to compare, the AND rule
        // falls back to marking what changed.
        uint32_t colour;
        std::memcpy(&colour, pattern->foreground, sizeof colour);
        const Tile tile = TileOf(pattern, row, x0);
        uint8_t* set = r->patternMask;
        TileRow(tile.line, tile.width, tile.phase, set, n);
        RND_Rop2Constant(code, t, colour, n);
        KeepWhereSet(t, d, set, n);
        if (rule == RndClassRule::ClearWhereSource)
            rule = RndClassRule::SetChanged;
        ApplyClassRules(r, t, d, nullptr, 0, x0, n, objectClass, rule);
    } else {
        uint32_t* s = r->workRows[1] + x0;
        std::memset(s, 0, static_cast<size_t>(n) * sizeof(uint32_t));
        FetchPattern<uint32_t>(pattern, row, x0, x1, reinterpret_cast<uint8_t*>(r->workRows[1]), r->patternMask);
        RND_Rop2(code, t, s, n);
        ApplyClassRules(r, t, d, s, 0, x0, n, objectClass, rule);
    }
    FinishResult(d, t, n);
    return 0;
}
