/*
 * Carries out raster operations that combine a pattern, a source bitmap and the target, row by row
 * on unpacked pixel values. The exported calls resolve device contexts under a lock, turn logical
 * runs into device rectangles with mirror flags, and hand these to one core routine. The core
 * clips, takes a direct 32-bit loop where it can, and otherwise converts source and pattern to the
 * target's pixel values in per-thread scratch rows, combines them and writes them back. Masked
 * painting shares the same rows, pattern and combining step, so neither may run inside the other
 * on one thread while rows are in use.
 */
#include "GdiBlit.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "GdiDevice.h"
#include "GdiDraw.h"

namespace {

// Scratch rows of the generic path; they grow to the widest row once per thread.
struct Scratch {
    std::vector<uint32_t> s, p, d;
    std::vector<int32_t> columns;
    // The four vectors are resized together, so testing one is enough. They keep old contents
    // between calls, so a row must be filled before an operation that depends on it.
    void reserve(size_t n)
    {
        if (s.size() < n) {
            s.resize(n);
            p.resize(n);
            d.resize(n);
            columns.resize(n);
        }
    }
};

Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

// Bit i of the index is the result for i = p·4 + s·2 + d, so the source matters only if some bits
// differ between s = 1 and s = 0. The shift lays one group over the other: 0xCC gives 0x33 against
// 0x00 and reads the source, 0xF0 gives 0x30 against 0x30 and does not.
bool readsSource(uint8_t rop)
{
    return ((rop >> 2) & 0x33) != (rop & 0x33);
}

// Compares the half with p = 1 to the half with p = 0: 0xF0 gives F against 0 and needs the
// pattern, 0xCC gives C against C and does not.
bool readsPattern(uint8_t rop)
{
    return ((rop >> 4) & 0x0F) != (rop & 0x0F);
}

// Compares the odd bits (d = 1) with the even ones: 0x55 gives 0x00 against 0x55 and reads the
// target, 0xCC gives 0x44 twice and does not.
bool readsTarget(uint8_t rop)
{
    return ((rop >> 1) & 0x55) != (rop & 0x55);
}

// A COLORREF holds red in its low byte, pixel values hold blue there, so the outer bytes swap:
// 0x000000FF becomes 0x00FF0000. The top byte is dropped.
uint32_t bgrOf(COLORREF c)
{
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// Turns pixel values of one bitmap into those of the target.
class Converter {
public:
    // Picks one mode for the pair of bitmaps so that the work per pixel stays small. Sources of up
    // to 8 bits have at most 256 values and are converted in advance; deeper ones are converted
    // pixel by pixel.
    Converter(const GdiBitmap& from, const GdiBitmap& to, COLORREF backColour, COLORREF monoZero, COLORREF monoOne)
        : to_(to)
    {
        if (from.bitCount <= 8) {
            mode_ = Mode::Table;
            // The counts are compared first, so memcmp runs only when both tables have the same
            // length.
            const bool sameTable = to.bitCount == from.bitCount && to.colourCount == from.colourCount &&
                                   std::memcmp(to.colours, from.colours, sizeof(RGBQUAD) * from.colourCount) == 0;
            const int n = 1 << from.bitCount;
            for (int i = 0; i < n; ++i) {
                // With equal tables an index stands for itself, so an entry whose colour occurs
                // twice is not renumbered. A 1-bit device source is excluded because its two
                // values take the colours passed in, not those of its table.
                if (sameTable && !(from.device && from.bitCount == 1)) {
                    table_[i] = static_cast<uint32_t>(i);
                    continue;
                }
                uint32_t colour = GDI_ColourOfPixel(from, static_cast<uint32_t>(i));
                if (from.device && from.bitCount == 1)
                    colour = bgrOf(i == 0 ? monoZero : monoOne);
                table_[i] = toTarget(colour);
            }
        } else if (to.bitCount == 32 && from.bitCount == 32) {
            // Copies between 32-bit bitmaps keep the top byte, while Mask24 clears it.
            mode_ = Mode::Same;
        } else if (to.bitCount >= 24) {
            mode_ = Mode::Mask24;
        } else if (to.device && to.bitCount == 1) {
            // Colour to a 1-bit device bitmap is no nearest-colour search: pixels equal to the
            // background become 1, the others 0.
            mode_ = Mode::Back;
            back_ = bgrOf(backColour);
        } else {
            mode_ = Mode::Nearest;
        }
    }

    uint32_t operator()(uint32_t v)
    {
        switch (mode_) {
        case Mode::Same:
            return v;
        case Mode::Table:
            return table_[v & 0xFF];
        case Mode::Mask24:
            return v & 0xFFFFFF;
        case Mode::Back:
            return (v & 0xFFFFFF) == back_ ? 1 : 0;
        default:
            // Neighbouring pixels often share a colour, so the last search result is kept. The top
            // byte is cleared first, so colours differing only there share one result.
            v &= 0xFFFFFF;
            if (v != cachedColour_) {
                cachedColour_ = v;
                cachedIndex_ = GDI_NearestIndex(to_.colours, to_.colourCount, v);
            }
            return cachedIndex_;
        }
    }

    // A row of source pixels at the columns given, the depth's and mode's loop chosen once.
    void row(const BYTE* in, const int32_t* columns, int32_t n, int bits, uint32_t* out)
    {
        if (mode_ == Mode::Table && bits == 8) {
            for (int32_t i = 0; i < n; ++i)
                out[i] = table_[in[columns[i]]];
        } else if (mode_ == Mode::Same && bits == 32) {
            const auto* words = reinterpret_cast<const uint32_t*>(in);
            for (int32_t i = 0; i < n; ++i)
                out[i] = words[columns[i]];
        } else {
            for (int32_t i = 0; i < n; ++i)
                out[i] = (*this)(GDI_ReadPixel(in, columns[i], bits));
        }
    }

private:
    enum class Mode { Same, Table, Mask24, Back, Nearest };

    // Targets of 24 and 32 bits store the colour itself, shallower ones an index into their table.
    uint32_t toTarget(uint32_t colour) const
    {
        if (to_.bitCount >= 24)
            return colour;
        return GDI_NearestIndex(to_.colours, to_.colourCount, colour);
    }

    // Held by reference: the target bitmap must outlive the converter, and its colour table must
    // not change meanwhile, or the prepared table and the cached index go stale.
    const GdiBitmap& to_;
    Mode mode_ = Mode::Same;
    uint32_t table_[256] = {};
    uint32_t back_ = 0;
    // No value masked to 24 bits equals this, so the first pixel always does a search.
    uint32_t cachedColour_ = 0xFFFFFFFF;
    uint32_t cachedIndex_ = 0;
};

// The bits a pixel value may occupy, for example 0xF at 4 bits. Inverting operations set the bits
// above the depth too, and this mask clears them.
uint32_t valueMask(const GdiBitmap& b)
{
    return b.bitCount == 32 ? 0xFFFFFFFF : b.bitCount == 24 ? 0xFFFFFF : (1u << b.bitCount) - 1;
}

// The pattern's values along row y of the target, columns x0 .. x0 + n.
class PatternRows {
public:
    // A missing paint becomes solid 0, and a pattern style without a bitmap falls back to the
    // solid colour. In a 1-bit device pattern, 0 takes the text colour and 1 the background;
    // without a context these are black and white.
    PatternRows(const GdiBitmap& target, const GdiContext* context, const GdiPaint* paint)
    {
        if (paint == nullptr || paint->style == GDI_PAINT_NONE) {
            solid_ = 0;
        } else if (paint->style == GDI_PAINT_SOLID || paint->pattern == nullptr) {
            solid_ = GDI_PixelOf(target, context, paint->colour);
        } else {
            pattern_ = paint->pattern;
            const COLORREF text = context != nullptr ? context->state.textColour : 0;
            const COLORREF back = context != nullptr ? context->state.backColour : 0xFFFFFF;
            converter_.emplace(*pattern_, target, back, text, back);
        }
    }

    bool solid() const { return pattern_ == nullptr; }
    uint32_t value() const { return solid_; }

    void fill(int32_t y, int32_t x0, int32_t n, uint32_t* out)
    {
        if (pattern_ == nullptr) {
            for (int32_t i = 0; i < n; ++i)
                out[i] = solid_;
            return;
        }
        const GdiBitmap& p = *pattern_;
        // The double modulo also brings negative coordinates into the tile: -3 with height 8 gives
        // -3, then 5. Tiles are anchored at the target's origin, not at the rectangle, so adjacent
        // fills line up. Width and height must not be zero.
        const BYTE* row = GDI_Row(p, ((y % p.height) + p.height) % p.height);
        int32_t px = ((x0 % p.width) + p.width) % p.width;
        for (int32_t i = 0; i < n; ++i) {
            out[i] = (*converter_)(GDI_ReadPixel(row, px, p.bitCount));
            if (++px == p.width)
                px = 0;
        }
    }

private:
    uint32_t solid_ = 0;
    const GdiBitmap* pattern_ = nullptr;
    // Engaged only together with pattern_; fill relies on that when it dereferences it.
    std::optional<Converter> converter_;
};

void readRow(const GdiBitmap& b, int32_t y, int32_t x0, int32_t n, uint32_t* out)
{
    const BYTE* row = GDI_Row(b, y);
    if (b.bitCount == 32) {
        std::memcpy(out, row + 4 * x0, 4 * static_cast<size_t>(n));
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        out[i] = GDI_ReadPixel(row, x0 + i, b.bitCount);
}

// A null mask writes the whole run; otherwise pixels with a zero mask byte keep their value. At 1
// and 4 bits GDI_WritePixel also preserves the neighbours that share a byte.
void writeRow(GdiBitmap& b, int32_t y, int32_t x0, int32_t n, const uint32_t* in, const BYTE* mask)
{
    BYTE* row = GDI_Row(b, y);
    if (b.bitCount == 32 && mask == nullptr) {
        std::memcpy(row + 4 * x0, in, 4 * static_cast<size_t>(n));
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        if (mask == nullptr || mask[i] != 0)
            GDI_WritePixel(row, x0 + i, b.bitCount, in[i]);
}

// d is both the old target row and the result. The plain copies and the and, or and xor cases set
// no bit that was clear in their inputs, so only the inverting case and the general formula need
// keep.
void combine(uint8_t rop, const uint32_t* p, const uint32_t* s, uint32_t* d, int32_t n, uint32_t keep)
{
    switch (rop) {
    case 0xCC:
        std::memcpy(d, s, 4 * static_cast<size_t>(n));
        return;
    case 0x66:
        for (int32_t i = 0; i < n; ++i)
            d[i] ^= s[i];
        return;
    case 0x88:
        for (int32_t i = 0; i < n; ++i)
            d[i] &= s[i];
        return;
    case 0xEE:
        for (int32_t i = 0; i < n; ++i)
            d[i] |= s[i];
        return;
    case 0xF0:
        std::memcpy(d, p, 4 * static_cast<size_t>(n));
        return;
    case 0x55:
        for (int32_t i = 0; i < n; ++i)
            d[i] = ~d[i] & keep;
        return;
    default:
        for (int32_t i = 0; i < n; ++i)
            d[i] = GDI_Rop3(rop, p[i], s[i], d[i]) & keep;
    }
}

// Whole rows of 32 bits, one size, no mirror: the operations pages use most, on their own loops.
bool fastCopy(const GdiBlitTarget& t, const GdiBlitSource& src, uint8_t rop, int32_t x0, int32_t x1, int32_t y0,
              int32_t y1)
{
    GdiBitmap& b = *t.bitmap;
    const GdiBitmap& s = *src.bitmap;
    // Equal sizes and no mirroring mean target offset i is source offset i, which lets whole rows
    // be addressed by pointer. A false result has changed nothing, so the caller can go on to the
    // general path.
    if (b.bitCount != 32 || s.bitCount != 32 || t.flipX || t.flipY || src.width != t.rect[2] - t.rect[0] ||
        src.height != t.rect[3] - t.rect[1])
        return false;
    if (rop != 0xCC && rop != 0x66 && rop != 0x88 && rop != 0xEE)
        return false;
    const int32_t n = x1 - x0;
    for (int32_t y = y0; y < y1; ++y) {
        // The offsets are taken from the unclipped rectangle, so cutting 5 columns off the left
        // also starts 5 columns further into the source. The caller has already trimmed the range
        // to the source bitmap.
        const int32_t sy = src.top + (y - t.rect[1]);
        const int32_t sx = src.left + (x0 - t.rect[0]);
        auto* d = reinterpret_cast<uint32_t*>(GDI_Row(b, y)) + x0;
        const auto* sp = reinterpret_cast<const uint32_t*>(GDI_Row(s, sy)) + sx;
        switch (rop) {
        case 0xCC:
            // Both runs may overlap in one row when source and target are the same bitmap, which
            // memcpy does not allow.
            std::memmove(d, sp, 4 * static_cast<size_t>(n));
            break;
        case 0x66:
            for (int32_t i = 0; i < n; ++i)
                d[i] ^= sp[i];
            break;
        case 0x88:
            for (int32_t i = 0; i < n; ++i)
                d[i] &= sp[i];
            break;
        default:
            for (int32_t i = 0; i < n; ++i)
                d[i] |= sp[i];
        }
    }
    return true;
}

// The source index of target offset i of n, for a source run of m.
inline int32_t mapIndex(int32_t i, int32_t n, int32_t m, bool flip)
{
    // Maps the centre of the target pixel, (i + 1/2)·m/n, in whole numbers. For n = 4 and m = 2
    // the offsets 0 to 3 give 0, 0, 1, 1, and mirrored 1, 1, 0, 0; for n = m the result is i. The
    // 64-bit product avoids overflow, and n must be positive.
    const int32_t k = static_cast<int32_t>((int64_t{2} * i + 1) * m / (int64_t{2} * n));
    return flip ? m - 1 - k : k;
}

} // namespace

bool GDI_Place(HDC dc, GdiPlaced* out)
{
    // On failure only the context field is written, so callers must not look at the bitmap or
    // frame then.
    out->context = GDI_Context(dc);
    if (out->context == nullptr)
        return false;
    out->bitmap = GDI_ContextBitmap(*out->context);
    GDI_TargetOf(*out->context, out->bitmap, &out->frame);
    return true;
}

uint8_t GDI_Rop3OfRop2(int rop2)
{
    // A pen mix is a four-entry table over pen and target, numbered from 1. Each entry is spread
    // over both source values, so the result never reads the source. Mode 13 gives table 12, set
    // where p = 1, and so 0xF0; mode 7 gives table 6 and so 0x5A.
    const int table = (rop2 - 1) & 0xF;
    uint8_t rop = 0;
    for (int i = 0; i < 8; ++i) {
        const int p = i >> 2, d = i & 1;
        if ((table >> (p << 1 | d)) & 1)
            rop = static_cast<uint8_t>(rop | 1 << i);
    }
    return rop;
}

void GDI_Blit(const GdiBlitTarget& t, const GdiBlitSource* source, const GdiPaint* paint, uint8_t rop)
{
    GdiBitmap& b = *t.bitmap;
    const bool useSource = readsSource(rop) && source != nullptr && source->bitmap != nullptr;
    if (readsSource(rop) && !useSource)
        return;
    const int32_t width = t.rect[2] - t.rect[0], height = t.rect[3] - t.rect[1];
    if (width <= 0 || height <= 0)
        return;
    // Only the loop bounds are clipped; t.rect stays whole, because the stretch mapping is
    // measured from its edges. Clipping the rectangle itself would change the scale.
    int32_t x0 = t.rect[0] > t.clip[0] ? t.rect[0] : t.clip[0];
    int32_t x1 = t.rect[2] < t.clip[2] ? t.rect[2] : t.clip[2];
    int32_t y0 = t.rect[1] > t.clip[1] ? t.rect[1] : t.clip[1];
    int32_t y1 = t.rect[3] < t.clip[3] ? t.rect[3] : t.clip[3];
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > b.width ? b.width : x1;
    y1 = y1 > b.height ? b.height : y1;
    Scratch& w = scratch();
    if (useSource) {
        // Only the target pixels whose source lies inside the source bitmap are touched.
        const GdiBitmap& s = *source->bitmap;
        // Mirroring is carried by the flip flags, so sizes have to be positive here.
        if (source->width <= 0 || source->height <= 0)
            return;
        auto inside = [&](int32_t i, int32_t n, int32_t m, bool flip, int32_t start, int32_t limit) {
            const int32_t v = start + mapIndex(i, n, m, flip);
            return v >= 0 && v < limit;
        };
        // The mapping runs in one direction, so once both ends lie inside the source, so does
        // everything between. An unscaled copy with source left = -2 skips its first two target
        // columns.
        while (x0 < x1 && !inside(x0 - t.rect[0], width, source->width, t.flipX, source->left, s.width))
            ++x0;
        while (x1 > x0 && !inside(x1 - 1 - t.rect[0], width, source->width, t.flipX, source->left, s.width))
            --x1;
        while (y0 < y1 && !inside(y0 - t.rect[1], height, source->height, t.flipY, source->top, s.height))
            ++y0;
        while (y1 > y0 && !inside(y1 - 1 - t.rect[1], height, source->height, t.flipY, source->top, s.height))
            --y1;
    }
    if (x0 >= x1 || y0 >= y1)
        return;
    if (useSource && fastCopy(t, *source, rop, x0, x1, y0, y1))
        return;
    // Gives what the general path would, as the value mask at 32 bits keeps every bit, but without
    // the trip through the scratch rows.
    if (rop == 0x55 && b.bitCount == 32) {
        // DSTINVERT in place.
        for (int32_t y = y0; y < y1; ++y) {
            auto* d = reinterpret_cast<uint32_t*>(GDI_Row(b, y)) + x0;
            for (int32_t i = 0; i < x1 - x0; ++i)
                d[i] = ~d[i];
        }
        return;
    }
    const int32_t n = x1 - x0;
    // Growing may move the buffers, so the pointers below are taken only afterwards.
    w.reserve(static_cast<size_t>(n));
    uint32_t* S = w.s.data();
    uint32_t* P = w.p.data();
    uint32_t* D = w.d.data();
    const uint32_t keep = valueMask(b);
    PatternRows pattern(b, t.context, paint);
    const bool usePattern = readsPattern(rop);
    // A solid row is the same for each y, so it is filled once here; a tiled one is filled inside
    // the loop.
    if (usePattern && pattern.solid())
        pattern.fill(0, 0, n, P);
    std::optional<Converter> convert;
    if (useSource) {
        const COLORREF text = t.context != nullptr ? t.context->state.textColour : 0;
        const COLORREF back = t.context != nullptr ? t.context->state.backColour : 0xFFFFFF;
        // CLR_INVALID means that the caller named no colour, and the target context's text or
        // background colour steps in.
        convert.emplace(*source->bitmap, b, source->backColour, source->monoZero != CLR_INVALID ? source->monoZero : text,
                        source->monoOne != CLR_INVALID ? source->monoOne : back);
        // The column mapping does not depend on y, so its division is done once per column rather
        // than once per pixel.
        for (int32_t i = 0; i < n; ++i)
            w.columns[static_cast<size_t>(i)] =
                source->left + mapIndex(x0 + i - t.rect[0], width, source->width, t.flipX);
    }
    for (int32_t y = y0; y < y1; ++y) {
        if (useSource) {
            const GdiBitmap& s = *source->bitmap;
            const int32_t sy = source->top + mapIndex(y - t.rect[1], height, source->height, t.flipY);
            convert->row(GDI_Row(s, sy), w.columns.data(), n, s.bitCount, S);
        }
        if (usePattern && !pattern.solid())
            pattern.fill(y, x0, n, P);
        // Rows the operation does not read stay unfilled and hold leftovers. That is harmless
        // because the result does not depend on them: 0x33 gives the inverted source whatever P
        // and D contain.
        if (readsTarget(rop))
            readRow(b, y, x0, n, D);
        combine(rop, P, S, D, n, keep);
        writeRow(b, y, x0, n, D, nullptr);
    }
}

// The operation must not read the source, since the source row passed on holds whatever an earlier
// call left. Codes from GDI_Rop3OfRop2 meet this.
void GDI_PaintMask(GdiBitmap& b, const GdiContext* context, const int32_t clip[4], int32_t left, int32_t top,
                   int32_t width, int32_t height, const BYTE* mask, int32_t maskStride, const GdiPaint& paint,
                   uint8_t rop)
{
    if (paint.style == GDI_PAINT_NONE)
        return;
    const int32_t x0 = std::max({left, clip[0], 0});
    const int32_t x1 = std::min({left + width, clip[2], b.width});
    const int32_t y0 = std::max({top, clip[1], 0});
    const int32_t y1 = std::min({top + height, clip[3], b.height});
    if (x0 >= x1 || y0 >= y1)
        return;
    const int32_t n = x1 - x0;
    Scratch& w = scratch();
    w.reserve(static_cast<size_t>(n));
    PatternRows pattern(b, context, &paint);
    const uint32_t keep = valueMask(b);
    for (int32_t y = y0; y < y1; ++y) {
        pattern.fill(y, x0, n, w.p.data());
        readRow(b, y, x0, n, w.d.data());
        combine(rop, w.p.data(), w.s.data(), w.d.data(), n, keep);
        // Steps past the clipped part of the mask: with left = -3, x0 is 0 and the row starts at
        // mask byte 3.
        writeRow(b, y, x0, n, w.d.data(), mask + static_cast<ptrdiff_t>(y - top) * maskStride + (x0 - left));
    }
}

namespace {

// A logical run of a context to device pixels: its start and whether it runs backwards. A
// negative width runs from x leftwards, x itself included.
void runToDevice(const GdiTarget& f, int32_t x, int32_t width, int32_t* start, int32_t* length, bool* backwards)
{
    int32_t r[4];
    // For x = 10 and width = -4 the run covers 7 to 10, passed on as the half-open 7 to 11.
    if (width < 0)
        GDI_RectToDevice(f, x + width + 1, 0, x + 1, 0, r);
    else
        GDI_RectToDevice(f, x, 0, x + width, 0, r);
    *start = r[0];
    *length = r[2] - r[0];
    *backwards = (width < 0) != (f.mirrored != 0);
}

BOOL stretch(HDC dc, int x, int y, int width, int height, HDC sourceDc, int sx, int sy, int sw, int sh, DWORD code,
             const char* name)
{
    const auto rop = static_cast<uint8_t>(code >> 16);
    // Taken before the contexts are looked up and held until the drawing is done, as the placed
    // pointers are valid only under it.
    GdiLock lock;
    GdiPlaced target;
    if (!GDI_Place(dc, &target))
        return FALSE;
    GdiPlaced source{};
    // sourceDc is looked up only if the operation reads it, so a null handle is fine for pattern
    // fills.
    if (readsSource(rop) && !GDI_Place(sourceDc, &source))
        return FALSE;
    GDI_Record(*target.context, name, "%d %d %d %d %p %d %d %d %d 0x%08X", x, y, width, height, sourceDc, sx, sy, sw,
               sh, code);
    if (target.bitmap == nullptr)
        return TRUE;
    GdiBlitTarget t{target.bitmap, target.context, {}, {}, false, false};
    int32_t tx, tw, ty, th;
    bool tBack, tUp;
    runToDevice(target.frame, x, width, &tx, &tw, &tBack);
    // Same rule as for columns: y = 10 with height = -4 starts at row 7 and covers 7 to 10.
    ty = target.frame.top + (height < 0 ? y + height + 1 : y);
    th = height < 0 ? -height : height;
    tUp = height < 0;
    t.rect[0] = tx;
    t.rect[1] = ty;
    t.rect[2] = tx + tw;
    t.rect[3] = ty + th;
    t.clip[0] = target.frame.clipLeft;
    t.clip[1] = target.frame.clipTop;
    t.clip[2] = target.frame.clipRight;
    t.clip[3] = target.frame.clipBottom;
    // Zeroed, it has the style GDI_PAINT_NONE, which suits operations that read no pattern.
    GdiPaint paint{};
    if (readsPattern(rop))
        GDI_ContextPaint(*target.context, &paint);
    if (!readsSource(rop)) {
        GDI_Blit(t, nullptr, &paint, rop);
        return TRUE;
    }
    if (source.bitmap == nullptr)
        return TRUE;
    int32_t fx, fw;
    bool sBack;
    runToDevice(source.frame, sx, sw, &fx, &fw, &sBack);
    const int32_t fy = source.frame.top + (sh < 0 ? sy + sh + 1 : sy);
    const int32_t fh = sh < 0 ? -sh : sh;
    // Two reversals cancel out; the picture is mirrored only if exactly one side runs backwards.
    t.flipX = tBack != sBack;
    t.flipY = tUp != (sh < 0);
    const GdiBlitSource from{source.bitmap, fx, fy, fw, fh, source.context->state.backColour, CLR_INVALID,
                             CLR_INVALID};
    GDI_Blit(t, &from, &paint, rop);
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    // The source gets the target's size, signs included, so a negative width or height by itself
    // does not mirror.
    return stretch(dc, x, y, width, height, source, sx, sy, width, height, rop, "BitBlt");
}

BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
                int sourceHeight, DWORD rop)
{
    return stretch(dc, x, y, width, height, source, sx, sy, sourceWidth, sourceHeight, rop, "StretchBlt");
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    // There is no source to offer here, so such codes are refused before the context is looked up.
    if (readsSource(static_cast<uint8_t>(rop >> 16)))
        return FALSE;
    return stretch(dc, x, y, width, height, nullptr, 0, 0, width, height, rop, "PatBlt");
}
