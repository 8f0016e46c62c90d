/*
 * Converts between source lines of pixels and the coded lines of units, in both directions. For
 * the encoder, read_line fetches a source line through the callback, applies the colour transform
 * and lets fill merge it into the current line by the sample pattern. For the decoder, write_line
 * lets build expand the current line and hands the result to the callback. Both work in one block
 * of two lines with margins and, where needed, a separate source line. With vertical sampling 2
 * one coded line stands for two source lines, so calls come in pairs and the lines trade places
 * once per pair.
 */
#include "OVRA_ImageBuffer.h"

#include <cstring>

namespace ovra {

namespace {

// In hex the digits read as arrangement, horizontal sampling and vertical sampling: 290 is 0x122,
// one unit for two pixels by two lines, and 546 is 0x222, the same group split over two units.
bool knownPattern(int32_t p)
{
    switch (p) {
    case 17: case 18: case 33: case 34: case 273: case 274: case 289: case 290:
    case 529: case 530: case 545: case 546: return true;
    default: return false;
    }
}

}

// Margins are counted for both lines. A separate source line gets one pixel more than its length,
// because an odd width still writes the second pixel of its last pair: read_line does so on input,
// build on output.
int32_t ImageBuffer::block_size(const Info& info, int32_t unit, bool separateSource)
{
    int32_t size = 2 * (unit * info.samples + LINE_MARGIN_UNITS * unit);
    if (separateSource)
        size += info.source_line_bytes() + info.source_pixel_bytes();
    return size;
}

ImageBuffer::ImageBuffer(const Info& info, int32_t unit, bool separateSource)
    : Buffer(info, block_size(info, unit, separateSource), info.image_user[0]), unit_(unit),
      pixel_(info.source_pixel_bytes()), sourceLine_(info.source_line_bytes()), pattern_(info.sample_pattern()),
      tagFirst_(info.tag_bits != 0 && info.tag_position == 1), hasTag_(info.tag_bits != 0)
{
    // Without a block every line pointer stays null, and the lines must not be touched.
    if (!data_)
        return;
    int32_t lineBytes = unit * info.samples;
    lineA_ = data_ + LEADING_MARGIN_UNITS * unit;
    // Stepping by a line and a full set of margins puts the trailing margin of lineA_ and the
    // leading margin of lineB_ between the two, so neither line's margins overlap the other's
    // samples.
    lineB_ = lineA_ + lineBytes + LINE_MARGIN_UNITS * unit;
    cur_ = lineA_;
    prev_ = lineB_;
    if (separateSource)
        source_ = data_ + 2 * (lineBytes + LINE_MARGIN_UNITS * unit);
    std::memset(data_, 0, size_t(size_));
}

void ImageBuffer::fill_lines(const uint8_t* unitBytes)
{
    // Counts units, not lines: both lines with all their margins. The separate source line lies
    // behind them and is left alone.
    int32_t lines = 2 * (info_.samples + LINE_MARGIN_UNITS);
    for (int32_t i = 0; i < lines; ++i)
        std::memcpy(data_ + i * unit_, unitBytes, size_t(unit_));
}

void ImageBuffer::fill_current(uint8_t value)
{
    std::memset(cur_, value, size_t(unit_ * info_.samples));
}

namespace {

// Source-pixel and unit layouts: the tag first or last, the colour bytes (R, G, B or B, G, R;
// after the forward transform Y, Cb, Cr) beside it.
struct Layout {
    // Has to be 0 or 1, since it is also added as the byte offset of a unit's first component.
    int32_t tagFirst;
    int32_t hasTag;
    int32_t pixel;
    int32_t col; // offset of the first colour byte in a pixel
    int32_t tag; // offset of the tag in a pixel; 0 without one, so a read of it stays in the pixel
    int32_t unit;
    int32_t ncomp;

    // Unit component c (tag excluded) and the unit's tag.
    uint8_t& comp(uint8_t* u, int32_t c) const { return u[tagFirst + c]; }
    // A trailing tag follows the last component, not the padding: with ncomp 5 in an 8-byte unit
    // it is byte 4. Without a tag this would be a colour byte, so hasTag is checked first.
    uint8_t& unitTag(uint8_t* u) const { return u[tagFirst ? 0 : ncomp - 1]; }
    void setTag(uint8_t* u, uint8_t t) const
    {
        if (hasTag)
            unitTag(u) = t;
    }
};

// Chroma are stored in unsigned bytes but are signed: 0xFE has to enter a mean as -2, not as 254.
inline int8_t s8(uint8_t v)
{
    return int8_t(v);
}

// Keeps the low 8 bits, so a negative chroma is stored as the bit pattern s8 reads back.
inline uint8_t u8(int32_t v)
{
    return uint8_t(v);
}

}

// Only sampling by 2 needs the separate line. Otherwise the raw line is read into the current line
// itself, and fill widens it in place.
InImageBuffer::InImageBuffer(const Info& info)
    : ImageBuffer(info, info.unit, info.bprm.h_sampling == 2 || info.bprm.v_sampling == 2)
{
}

bool InImageBuffer::read_line(int32_t k)
{
    if (!knownPattern(pattern_)) {
        info_.fail(IN_IMAGE_UNKNOWN_PATTERN);
        return false;
    }
    // Completes a pair that has no second source line: adding the last line again as k = 1
    // supplies the share of the sums that k = 0 left open.
    if (k < 0) {
        // The source line still holds the last line, transformed already.
        if (source_)
            fill(source_, 1);
        return true;
    }
    // Only the first line of a pair moves on to the other coded line. A swap at k = 1 would part
    // the second line from the sums begun at k = 0.
    if (k == 0)
        swap_lines();
    uint8_t* src = source_ ? source_ : cur_;
    int32_t got = info_.callback_in ? info_.callback_in(src, sourceLine_, user_) : 0;
    if (got != sourceLine_) {
        info_.fail(IN_IMAGE_BAD_BYTES);
        return false;
    }
    // An odd width pairs its last pixel with this copy. Only pairs need it, and they have a
    // separate source line: in the current line it would land in the margin the references read.
    const int32_t copies = source_ && info_.image_width > 0 ? 1 : 0;
    // With width 5 the copy becomes pixel 5, the partner of pixel 4. It is made before the
    // transform, whose loop counts it as well.
    if (copies)
        std::memcpy(src + sourceLine_, src + sourceLine_ - pixel_, size_t(pixel_));
    if (info_.bprm.color_transform != 0) {
        // Offset of red among the colour bytes: 0 for R, G, B and 2 for B, G, R. Blue is then at 2
        // - ri.
        const int32_t ri = info_.bprm.color_transform == 1 ? 0 : 2;
        const int32_t pixels = info_.image_width + copies;
        const int32_t step = pixel_;
        uint8_t* p = src + tagFirst_;
        for (int32_t i = 0; i < pixels; ++i, p += step) {
            // All three colours are read before any is overwritten, which lets the transform run
            // in place. A tag byte is stepped over and stays as it was.
            Ycc c = forward_transform(p[ri], p[1], p[2 - ri]);
            p[0] = c.y;
            p[1] = uint8_t(c.cb);
            p[2] = uint8_t(c.cr);
        }
    }
    fill(src, k);
    return true;
}

// In the two-line patterns k = 0 stores and k = 1 adds to it, so the order of the calls matters;
// the other patterns ignore k. The patterns without colour zero the padding of a unit, the pair
// patterns with colour leave it as it was.
void InImageBuffer::fill(const uint8_t* src, int32_t k)
{
    uint8_t* dst = cur_;
    const int32_t U = unit_;
    const int32_t P = pixel_;
    const int32_t n = info_.samples;
    // The byte that is copied instead of averaged. The -1 matches no j, so without a tag every
    // byte is averaged.
    const int32_t tagIdx = hasTag_ ? (tagFirst_ ? 0 : P - 1) : -1;
    const Layout L{tagFirst_, hasTag_, P, tagFirst_, hasTag_ && !tagFirst_ ? 3 : 0, U, info_.ncomp};
    switch (pattern_) {
    case 17:
    case 273:
    case 529:
        if (U == P && src == dst)
            return;
        // Backwards: the source may lie at the start of the same line.
        for (int32_t i = n - 1; i >= 0; --i) {
            uint8_t* u = dst + i * U;
            const uint8_t* p = src + i * P;
            // With 3-byte pixels in 4-byte units, pixel 1 moves from bytes 3 to 5 to bytes 4 to 6.
            // Going upwards would overwrite byte 4 before it was read.
            for (int32_t j = P - 1; j >= 0; --j)
                u[j] = p[j];
            for (int32_t j = P; j < U; ++j)
                u[j] = 0;
        }
        return;
    case 33:
        for (int32_t i = 0; i < n; ++i) {
            uint8_t* u = dst + i * U;
            const uint8_t* a = src + 2 * i * P;
            const uint8_t* b = a + P;
            // The sum is an int, so 201 and 100 give 301 >> 1 = 150 without wrapping. The tag is
            // the first pixel's.
            for (int32_t j = 0; j < P; ++j)
                u[j] = j == tagIdx ? a[j] : u8((a[j] + b[j]) >> 1);
            for (int32_t j = P; j < U; ++j)
                u[j] = 0;
        }
        return;
    case 18:
        for (int32_t i = 0; i < n; ++i) {
            uint8_t* u = dst + i * U;
            const uint8_t* a = src + i * P;
            for (int32_t j = 0; j < P; ++j) {
                // Each line is halved before it is added: 255 and 255 give 127 + 127 = 254, so the
                // byte cannot overflow. The tag stays that of the first line.
                if (k == 0)
                    u[j] = j == tagIdx ? a[j] : u8(a[j] >> 1);
                else if (j != tagIdx)
                    u[j] = u8(u[j] + (a[j] >> 1));
            }
            if (k == 0)
                for (int32_t j = P; j < U; ++j)
                    u[j] = 0;
        }
        return;
    case 34:
        for (int32_t i = 0; i < n; ++i) {
            uint8_t* u = dst + i * U;
            const uint8_t* a = src + 2 * i * P;
            const uint8_t* b = a + P;
            for (int32_t j = 0; j < P; ++j) {
                // Each line adds a quarter of its two pixels, at most (255 + 255) >> 2 = 127, so
                // both lines together stay within 254.
                if (k == 0)
                    u[j] = j == tagIdx ? a[j] : u8((a[j] + b[j]) >> 2);
                else if (j != tagIdx)
                    u[j] = u8(u[j] + ((a[j] + b[j]) >> 2));
            }
            if (k == 0)
                for (int32_t j = P; j < U; ++j)
                    u[j] = 0;
        }
        return;
    default: break;
    }

    // Colour patterns: Y, Cb, Cr at L.col of every source pixel.
    const int32_t c = L.col;
    const int32_t t = L.tag;
    const int32_t pairs = (info_.image_width + 1) / 2;
    switch (pattern_) {
    // One unit per pair: two luma, the shared Cb and Cr, and the first pixel's tag. The division
    // rounds toward zero, so chroma -3 and -2 give -2.
    case 289:
        for (int32_t i = 0; i < pairs; ++i) {
            uint8_t* u = dst + i * U;
            const uint8_t* a = src + 2 * i * P;
            const uint8_t* b = a + P;
            L.comp(u, 0) = a[c];
            L.comp(u, 1) = b[c];
            L.comp(u, 2) = u8((s8(a[c + 1]) + s8(b[c + 1])) / 2);
            L.comp(u, 3) = u8((s8(a[c + 2]) + s8(b[c + 2])) / 2);
            L.setTag(u, a[t]);
        }
        return;
    case 545:
        // The same pair as two units, Y with Cb and Y with Cr, so each pixel keeps its own tag.
        for (int32_t i = 0; i < pairs; ++i) {
            uint8_t* u0 = dst + 2 * i * U;
            uint8_t* u1 = u0 + U;
            const uint8_t* a = src + 2 * i * P;
            const uint8_t* b = a + P;
            L.comp(u0, 0) = a[c];
            L.comp(u0, 1) = u8((s8(a[c + 1]) + s8(b[c + 1])) / 2);
            L.setTag(u0, a[t]);
            L.comp(u1, 0) = b[c];
            L.comp(u1, 1) = u8((s8(a[c + 2]) + s8(b[c + 2])) / 2);
            L.setTag(u1, b[t]);
        }
        return;
    case 274:
        for (int32_t i = 0; i < n; ++i) {
            uint8_t* u = dst + i * U;
            const uint8_t* a = src + i * P;
            // The first line overwrites what the swapped-in line held and zeroes the second luma
            // until k = 1 supplies it. Chroma is halved per line: -5 and -4 give -2 + -2 = -4.
            if (k == 0) {
                L.comp(u, 0) = a[c];
                L.comp(u, 1) = 0;
                L.comp(u, 2) = u8(s8(a[c + 1]) / 2);
                L.comp(u, 3) = u8(s8(a[c + 2]) / 2);
                L.setTag(u, a[t]);
            } else {
                L.comp(u, 1) = a[c];
                L.comp(u, 2) = u8(s8(L.comp(u, 2)) + s8(a[c + 1]) / 2);
                L.comp(u, 3) = u8(s8(L.comp(u, 3)) + s8(a[c + 2]) / 2);
            }
        }
        return;
    case 530:
        // Two units per pixel, the upper luma with Cb and the lower with Cr. The sample count is
        // twice the width here, so the loop runs over pixels instead.
        for (int32_t i = 0; i < info_.image_width; ++i) {
            uint8_t* u0 = dst + 2 * i * U;
            uint8_t* u1 = u0 + U;
            const uint8_t* a = src + i * P;
            if (k == 0) {
                L.comp(u0, 0) = a[c];
                L.comp(u0, 1) = u8(s8(a[c + 1]) / 2);
                L.setTag(u0, a[t]);
                L.comp(u1, 0) = 0;
                L.comp(u1, 1) = u8(s8(a[c + 2]) / 2);
                L.setTag(u1, 0);
            } else {
                L.comp(u1, 0) = a[c];
                L.setTag(u1, a[t]);
                L.comp(u0, 1) = u8(s8(L.comp(u0, 1)) + s8(a[c + 1]) / 2);
                L.comp(u1, 1) = u8(s8(L.comp(u1, 1)) + s8(a[c + 2]) / 2);
            }
        }
        return;
    case 290:
        for (int32_t i = 0; i < pairs; ++i) {
            uint8_t* u = dst + i * U;
            const uint8_t* a = src + 2 * i * P;
            const uint8_t* b = a + P;
            // A quarter of the pair's sum, since a second line adds its own: at the extreme -256 /
            // 4 = -64 per line and -128 for both, which still fits a signed byte.
            int32_t cb = (s8(a[c + 1]) + s8(b[c + 1])) / 4;
            int32_t cr = (s8(a[c + 2]) + s8(b[c + 2])) / 4;
            if (k == 0) {
                L.comp(u, 0) = a[c];
                L.comp(u, 1) = b[c];
                L.comp(u, 2) = 0;
                L.comp(u, 3) = 0;
                L.comp(u, 4) = u8(cb);
                L.comp(u, 5) = u8(cr);
                L.setTag(u, a[t]);
            } else {
                L.comp(u, 2) = a[c];
                L.comp(u, 3) = b[c];
                L.comp(u, 4) = u8(s8(L.comp(u, 4)) + cb);
                L.comp(u, 5) = u8(s8(L.comp(u, 5)) + cr);
            }
        }
        return;
    case 546:
        for (int32_t i = 0; i < pairs; ++i) {
            uint8_t* u0 = dst + 2 * i * U;
            uint8_t* u1 = u0 + U;
            const uint8_t* a = src + 2 * i * P;
            const uint8_t* b = a + P;
            int32_t cb = (s8(a[c + 1]) + s8(b[c + 1])) / 4;
            int32_t cr = (s8(a[c + 2]) + s8(b[c + 2])) / 4;
            // The upper line's two luma go to u0 with Cb, the lower line's to u1 with Cr. Each
            // unit takes the tag of the first pixel of its own line.
            if (k == 0) {
                L.comp(u0, 0) = a[c];
                L.comp(u0, 1) = b[c];
                L.comp(u0, 2) = u8(cb);
                L.setTag(u0, a[t]);
                L.comp(u1, 0) = 0;
                L.comp(u1, 1) = 0;
                L.comp(u1, 2) = u8(cr);
                L.setTag(u1, 0);
            } else {
                L.comp(u1, 0) = a[c];
                L.comp(u1, 1) = b[c];
                L.setTag(u1, a[t]);
                L.comp(u0, 2) = u8(s8(L.comp(u0, 2)) + cb);
                L.comp(u1, 2) = u8(s8(L.comp(u1, 2)) + cr);
            }
        }
        return;
    default: return;
    }
}

// Without sampling or transform a unit has the same bytes as a source pixel, so the current line
// can go to the callback directly.
OutImageBuffer::OutImageBuffer(const Info& info)
    : ImageBuffer(info, info.ncomp,
                  info.bprm.h_sampling == 2 || info.bprm.v_sampling == 2 || info.bprm.color_transform != 0)
{
}

bool OutImageBuffer::write_line(int32_t first)
{
    if (!knownPattern(pattern_)) {
        info_.fail(OUT_IMAGE_UNKNOWN_PATTERN);
        return false;
    }
    uint8_t* dst = source_ ? source_ : cur_;
    if (source_)
        build(dst, first);
    // A null callback counts as 0 bytes taken, which fails below for a line that is not empty.
    int32_t taken = info_.callback_out ? info_.callback_out(dst, sourceLine_, user_) : 0;
    // With vertical sampling 2 the coded line is needed twice: first = 1 writes the upper source
    // line and keeps it current, first = 0 writes the lower one and moves on.
    if (info_.bprm.v_sampling != 2 || first == 0)
        swap_lines();
    if (taken != sourceLine_) {
        info_.fail(OUT_IMAGE_BAD_BYTES);
        return false;
    }
    return true;
}

namespace {

// One output pixel from its tag and Y, Cb, Cr: the inverse transform in R, G, B or B, G, R order.
struct PixelWriter {
    int32_t col;
    int32_t tag;
    int32_t hasTag;
    int32_t redAt; // 0 for R, G, B; 2 for B, G, R
    void put(uint8_t* p, uint8_t t, uint8_t y, uint8_t cb, uint8_t cr) const
    {
        uint8_t r, g, b;
        inverse_transform(y, int8_t(cb), int8_t(cr), r, g, b);
        p[col + redAt] = r;
        p[col + 1] = g;
        p[col + 2 - redAt] = b;
        if (hasTag)
            p[tag] = t;
    }
};

}

// The counterpart of InImageBuffer::fill. It only reads the coded line, so the second call of a
// pair finds it unchanged; first selects the luma in the colour patterns of two lines.
void OutImageBuffer::build(uint8_t* dst, int32_t first)
{
    uint8_t* src = cur_;
    const int32_t U = unit_;
    const int32_t P = pixel_;
    const int32_t W = info_.image_width;
    const int32_t n = info_.samples;
    const Layout L{tagFirst_, hasTag_, P, tagFirst_, hasTag_ && !tagFirst_ ? 3 : 0, U, info_.ncomp};
    switch (pattern_) {
    case 17:
    case 18:
        // In pattern 18 both source lines of a pair get this same copy, as the coded line holds
        // only their average.
        std::memcpy(dst, src, size_t(sourceLine_));
        return;
    case 33:
    case 34:
        // An odd width fills one pixel past the line: width 5 has 3 units and so 6 pixels. The
        // last lands in the spare pixel, and the callback is given only the length of the line.
        for (int32_t i = 0; i < n; ++i) {
            std::memcpy(dst + 2 * i * P, src + i * U, size_t(P));
            std::memcpy(dst + (2 * i + 1) * P, src + i * U, size_t(P));
        }
        return;
    default: break;
    }
    const PixelWriter w{L.col, L.tag, hasTag_, info_.bprm.color_transform == 1 ? 0 : 2};
    const int32_t pairs = (W + 1) / 2;
    switch (pattern_) {
    case 273:
    case 529:
        for (int32_t i = 0; i < W; ++i) {
            uint8_t* u = src + i * U;
            w.put(dst + i * P, hasTag_ ? L.unitTag(u) : 0, L.comp(u, 0), L.comp(u, 1), L.comp(u, 2));
        }
        return;
    case 289:
        // Both pixels take the unit's one tag and one chroma pair; only their luma differ.
        for (int32_t i = 0; i < pairs; ++i) {
            uint8_t* u = src + i * U;
            uint8_t t = hasTag_ ? L.unitTag(u) : 0;
            w.put(dst + 2 * i * P, t, L.comp(u, 0), L.comp(u, 2), L.comp(u, 3));
            w.put(dst + (2 * i + 1) * P, t, L.comp(u, 1), L.comp(u, 2), L.comp(u, 3));
        }
        return;
    case 545:
        for (int32_t i = 0; i < pairs; ++i) {
            uint8_t* u0 = src + 2 * i * U;
            uint8_t* u1 = u0 + U;
            uint8_t cb = L.comp(u0, 1);
            uint8_t cr = L.comp(u1, 1);
            w.put(dst + 2 * i * P, hasTag_ ? L.unitTag(u0) : 0, L.comp(u0, 0), cb, cr);
            w.put(dst + (2 * i + 1) * P, hasTag_ ? L.unitTag(u1) : 0, L.comp(u1, 0), cb, cr);
        }
        return;
    case 274:
        for (int32_t i = 0; i < W; ++i) {
            uint8_t* u = src + i * U;
            w.put(dst + i * P, hasTag_ ? L.unitTag(u) : 0, L.comp(u, first ? 0 : 1), L.comp(u, 2), L.comp(u, 3));
        }
        return;
    case 530:
        for (int32_t i = 0; i < W; ++i) {
            uint8_t* u0 = src + 2 * i * U;
            uint8_t* u1 = u0 + U;
            // The chosen unit gives luma and tag. Cb sits in u0 and Cr in u1, so both units are
            // read for either line.
            uint8_t* u = first ? u0 : u1;
            w.put(dst + i * P, hasTag_ ? L.unitTag(u) : 0, L.comp(u, 0), L.comp(u0, 1), L.comp(u1, 1));
        }
        return;
    case 290:
        for (int32_t i = 0; i < pairs; ++i) {
            uint8_t* u = src + i * U;
            uint8_t t = hasTag_ ? L.unitTag(u) : 0;
            // Luma 0 and 1 belong to the upper line, 2 and 3 to the lower.
            int32_t y = first ? 0 : 2;
            w.put(dst + 2 * i * P, t, L.comp(u, y), L.comp(u, 4), L.comp(u, 5));
            w.put(dst + (2 * i + 1) * P, t, L.comp(u, y + 1), L.comp(u, 4), L.comp(u, 5));
        }
        return;
    case 546:
        for (int32_t i = 0; i < pairs; ++i) {
            uint8_t* u0 = src + 2 * i * U;
            uint8_t* u1 = u0 + U;
            uint8_t* u = first ? u0 : u1;
            uint8_t t = hasTag_ ? L.unitTag(u) : 0;
            w.put(dst + 2 * i * P, t, L.comp(u, 0), L.comp(u0, 2), L.comp(u1, 2));
            w.put(dst + (2 * i + 1) * P, t, L.comp(u, 1), L.comp(u0, 2), L.comp(u1, 2));
        }
        return;
    default: return;
    }
}

}
