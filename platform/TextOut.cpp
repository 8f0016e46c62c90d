// TextOut of the GDI's fonts into the DIB section selected into a memory context, or into the
// 32-bit surface of a window's context, within its clip. A mirrored window's text keeps its
// glyphs: only where the run stands is mirrored.
#include <cmath>

#include <ft2build.h>
#include FT_OUTLINE_H

#include "FontService.h"
#include "Gdi.h"

namespace {

// Where ink goes: the bitmap, the value written, and the two steps a glyph pixel takes on the
// page for one column and one row of its own bitmap.
struct Target {
    GdiBitmap* bitmap;
    BYTE value[3];  // 1 bit per pixel: value[0] is 0 or 1; 24 and 32 bits: blue, green, red
    GdiTarget frame;
};

template <int Bits>
void plot(const Target& t, int64_t x, int64_t y)
{
    const GdiBitmap& b = *t.bitmap;
    if (x < t.frame.clipLeft || y < t.frame.clipTop || x >= t.frame.clipRight || y >= t.frame.clipBottom)
        return;
    const int64_t row = b.topDown ? y : b.height - 1 - y;
    BYTE* line = b.bits + row * b.stride;
    if constexpr (Bits == 1) {
        const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
        line[x >> 3] = static_cast<BYTE>(t.value[0] ? line[x >> 3] | mask : line[x >> 3] & ~mask);
    } else if constexpr (Bits == 32) {
        line[x * 4] = t.value[0];
        line[x * 4 + 1] = t.value[1];
        line[x * 4 + 2] = t.value[2];
    } else {
        line[x * 3] = t.value[0];
        line[x * 3 + 1] = t.value[1];
        line[x * 3 + 2] = t.value[2];
    }
}

// Copies the ink of a 1-bit glyph: its pixel (col, row) lands at x0 + col·a + row·b.
template <int Bits>
void blit(const Target& t, const FT_Bitmap& glyph, int64_t x0, int64_t y0, int ax, int ay, int bx, int by)
{
    const int64_t rows = glyph.rows, width = glyph.width;
    for (int64_t row = 0; row < rows; ++row) {
        const BYTE* source = glyph.buffer + row * glyph.pitch;
        for (int64_t col = 0; col < width; ++col)
            if (source[col >> 3] & (0x80 >> (col & 7)))
                plot<Bits>(t, x0 + col * ax + row * bx, y0 + col * ay + row * by);
    }
}

void draw(const Target& t, const FT_Bitmap& glyph, int64_t x0, int64_t y0, int ax, int ay, int bx, int by)
{
    if (t.bitmap->bitCount == 1)
        blit<1>(t, glyph, x0, y0, ax, ay, bx, by);
    else if (t.bitmap->bitCount == 32)
        blit<32>(t, glyph, x0, y0, ax, ay, bx, by);
    else
        blit<24>(t, glyph, x0, y0, ax, ay, bx, by);
}

Target targetOf(const GdiContext& context, GdiBitmap* bitmap, COLORREF colour)
{
    const int r = colour & 0xFF, g = colour >> 8 & 0xFF, b = colour >> 16 & 0xFF;
    Target t{bitmap, {static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r)}, {}};
    GDI_TargetOf(context, *bitmap, &t.frame);
    if (bitmap->bitCount == 1) {
        // The colour-table entry nearest the text colour, as GDI maps it.
        auto distance = [&](const RGBQUAD& q) {
            return (q.rgbRed - r) * (q.rgbRed - r) + (q.rgbGreen - g) * (q.rgbGreen - g) +
                   (q.rgbBlue - b) * (q.rgbBlue - b);
        };
        t.value[0] = distance(bitmap->colours[1]) < distance(bitmap->colours[0]) ? 1 : 0;
    }
    return t;
}

template <typename Char, typename Decode>
BOOL textOut(HDC dc, int x, int y, const Char* text, int count, Decode decode)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    GdiFont* font = GDI_ContextFont(dc);
    if (context == nullptr || count < 0 || (text == nullptr && count > 0) || font == nullptr || font->face == nullptr)
        return FALSE;
    auto* bitmap = reinterpret_cast<GdiBitmap*>(GDI_LookUpObject(context->selected[GDI_SELECT_BITMAP], GDI_KIND_BITMAP));
    if (bitmap == nullptr || count == 0)
        return TRUE;  // a display context has no pixels to draw into
    const Target target = targetOf(*context, bitmap, context->textColour);

    // The run turns counter-clockwise on the page: along (cos, -sin), down (sin, cos), y down.
    const LONG tenths = ((font->request.lfEscapement % 3600) + 3600) % 3600;
    const bool quarter = tenths % 900 == 0;
    const int turns = tenths / 900;
    static constexpr int kCos[4] = {1, 0, -1, 0};
    static constexpr int kSin[4] = {0, 1, 0, -1};
    const double angle = tenths / 10.0 * 3.14159265358979323846 / 180.0;
    const double c = quarter ? kCos[turns] : std::cos(angle);
    const double s = quarter ? kSin[turns] : std::sin(angle);
    const double ascent = font->metrics.tmAscent;
    if (target.frame.mirrored) {
        // The run ends where it would start unmirrored: measure it first.
        double width = 0;
        for (int i = 0; i < count;) {
            int used = 1;
            const uint32_t character = decode(font, text + i, count - i, &used);
            i += used;
            if (FT_GlyphSlot slot = PLT_LoadGlyph(font, PLT_GlyphIndex(font, character)))
                width += PLT_Advance(font, slot);
        }
        x = static_cast<int>(target.frame.right - target.frame.left - x - width);
    }
    const double originX = target.frame.left + x + ascent * s;
    const double originY = target.frame.top + y + ascent * c;
    const bool scalable = FT_IS_SCALABLE(font->face->ft);
    const FT_Matrix turn{std::lround(c * 65536), std::lround(-s * 65536), std::lround(s * 65536), std::lround(c * 65536)};
    // A raster face turns by whole quarters only.
    const int q = static_cast<int>(std::lround(tenths / 900.0)) % 4;
    const int ax = kCos[q], ay = -kSin[q], bx = kSin[q], by = kCos[q];

    double pen = 0;
    for (int i = 0; i < count;) {
        int used = 1;
        const uint32_t character = decode(font, text + i, count - i, &used);
        i += used;
        FT_GlyphSlot slot = PLT_LoadGlyph(font, PLT_GlyphIndex(font, character));
        if (slot == nullptr)
            continue;
        const LONG advance = PLT_Advance(font, slot);
        const double px = originX + pen * c;
        const double py = originY - pen * s;
        pen += advance;
        if (scalable) {
            const double fx = std::floor(px), fy = std::floor(py);
            FT_Outline_Transform(&slot->outline, &turn);
            FT_Outline_Translate(&slot->outline, std::lround((px - fx) * 64), -std::lround((py - fy) * 64));
            if (!PLT_OutlineFits(slot->outline) || FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
                continue;
            draw(target, slot->bitmap, static_cast<int64_t>(fx) + slot->bitmap_left,
                 static_cast<int64_t>(fy) - slot->bitmap_top, 1, 0, 0, 1);
        } else {
            const int64_t left = slot->bitmap_left, top = slot->bitmap_top;
            const int64_t gx = std::llround(px), gy = std::llround(py);
            draw(target, slot->bitmap, gx + left * ax - top * bx, gy + left * ay - top * by, ax, ay, bx, by);
        }
    }
    return TRUE;
}

} // namespace

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count)
{
    return textOut(dc, x, y, reinterpret_cast<const BYTE*>(text), count,
                   [](const GdiFont* f, const BYTE* t, int n, int* used) { return PLT_DecodeAnsi(f, t, n, used); });
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count)
{
    return textOut(dc, x, y, text, count,
                   [](const GdiFont*, const WCHAR* t, int n, int* used) { return PLT_DecodeWide(t, n, used); });
}
