// TextOut of the GDI's fonts into the bitmap selected into a memory context, or into the
// 32-bit surface of a window's context, within its clip, aligned by the context's text
// alignment and over an opaque background box when the background mode asks for one. A mirrored
// context's text keeps its glyphs: only where the run stands is mirrored. DrawTextW lays lines
// out with the same advances and draws them through TextOutW.
#include <cmath>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_OUTLINE_H

#include "FontService.h"
#include "Gdi.h"
#include "GdiDevice.h"
#include "GdiDraw.h"

namespace {

// Where ink goes: the bitmap, the value written, and the two steps a glyph pixel takes on the
// page for one column and one row of its own bitmap.
struct Target {
    GdiBitmap* bitmap;
    uint32_t value;  // the bitmap's pixel value
    GdiTarget frame;
};

template <int Bits>
void plot(const Target& t, int64_t x, int64_t y)
{
    const GdiBitmap& b = *t.bitmap;
    if (x < t.frame.clipLeft || y < t.frame.clipTop || x >= t.frame.clipRight || y >= t.frame.clipBottom)
        return;
    GDI_WritePixel(GDI_Row(b, static_cast<int32_t>(y)), static_cast<int32_t>(x), Bits, t.value);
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
    switch (t.bitmap->bitCount) {
    case 1:
        blit<1>(t, glyph, x0, y0, ax, ay, bx, by);
        break;
    case 4:
        blit<4>(t, glyph, x0, y0, ax, ay, bx, by);
        break;
    case 8:
        blit<8>(t, glyph, x0, y0, ax, ay, bx, by);
        break;
    case 32:
        blit<32>(t, glyph, x0, y0, ax, ay, bx, by);
        break;
    default:
        blit<24>(t, glyph, x0, y0, ax, ay, bx, by);
    }
}

Target targetOf(const GdiContext& context, GdiBitmap* bitmap, COLORREF colour)
{
    // The colour as the bitmap's pixel value: the nearest table entry for fewer than 24 bits.
    const uint32_t v = GDI_PixelOf(*bitmap, &context, colour);
    Target t{bitmap, v, {}};
    GDI_TargetOf(context, bitmap, &t.frame);
    return t;
}

// The advance of the whole run, whole pixels per character.
template <typename Char, typename Decode>
double runWidth(GdiFont* font, const Char* text, int count, Decode decode)
{
    double width = 0;
    for (int i = 0; i < count;) {
        int used = 1;
        const uint32_t character = decode(font, text + i, count - i, &used);
        i += used;
        if (FT_GlyphSlot slot = PLT_LoadGlyph(font, PLT_GlyphIndex(font, character)))
            width += PLT_Advance(font, slot);
    }
    return width;
}

template <typename Char>
void recordText(GdiContext& context, int x, int y, const Char* text, int count)
{
    if (context.recorder == nullptr && context.device == nullptr)
        return;
    std::string narrow;
    for (int i = 0; i < count && i < 200; ++i) {
        const auto c = static_cast<uint32_t>(text[i]) & (sizeof(Char) == 1 ? 0xFF : 0xFFFF);
        narrow += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    GDI_Record(context, sizeof(Char) == 1 ? "TextOutA" : "TextOutW", "%d %d %d \"%s\"", x, y, count, narrow.c_str());
}

// Where a run stands: the direction the escapement turns it to and its cell's top-left corner
// from the logical origin, placed by the text alignment along and across the run.
struct RunPlace {
    LONG tenths;
    double c, s;
    double ascent, width;
    double startX, startY;
};

constexpr int kCos[4] = {1, 0, -1, 0};
constexpr int kSin[4] = {0, 1, 0, -1};

template <typename Char, typename Decode>
RunPlace placeRun(const GdiContext& context, GdiFont* font, int x, int y, const Char* text, int count, Decode decode)
{
    RunPlace r{};
    // The run turns counter-clockwise on the page: along (cos, -sin), down (sin, cos), y down.
    r.tenths = ((font->request.lfEscapement % 3600) + 3600) % 3600;
    const bool quarter = r.tenths % 900 == 0;
    const int turns = r.tenths / 900;
    const double angle = r.tenths / 10.0 * 3.14159265358979323846 / 180.0;
    r.c = quarter ? kCos[turns] : std::cos(angle);
    r.s = quarter ? kSin[turns] : std::sin(angle);
    r.ascent = font->metrics.tmAscent;
    r.width = runWidth(font, text, count, decode);
    const UINT align = context.state.textAlign;
    const double along =
        (align & TA_CENTER) == TA_CENTER ? -std::floor(r.width / 2) : (align & TA_RIGHT) ? -r.width : 0;
    const double across = (align & TA_BASELINE) == TA_BASELINE ? -r.ascent
                          : (align & TA_BOTTOM)                ? -static_cast<double>(font->metrics.tmHeight)
                                                               : 0;
    r.startX = x + along * r.c + across * r.s;
    r.startY = y - along * r.s + across * r.c;
    return r;
}

// A device that draws text itself gets the glyphs at their origins in device pixels.
template <typename Char, typename Decode>
bool sendText(GdiContext& context, GdiFont* font, int x, int y, const Char* text, int count, Decode decode)
{
    GdiDevice* device = context.device;
    if (device == nullptr || device->text == nullptr || count == 0)
        return true;
    const RunPlace r = placeRun(context, font, x, y, text, count, decode);
    const GdiDcState& st = context.state;
    const double originX = st.viewportX - st.windowX + r.startX + r.ascent * r.s;
    const double originY = st.viewportY - st.windowY + r.startY + r.ascent * r.c;
    GdiTextRun run{font, {}, r.c, r.s, st.textColour, st.rop2};
    double pen = 0;
    for (int i = 0; i < count;) {
        int used = 1;
        const uint32_t character = decode(font, text + i, count - i, &used);
        i += used;
        const FT_UInt glyph = PLT_GlyphIndex(font, character);
        FT_GlyphSlot slot = PLT_LoadGlyph(font, glyph);
        if (slot == nullptr)
            continue;
        run.glyphs.push_back({glyph, character, originX + pen * r.c, originY - pen * r.s});
        pen += PLT_Advance(font, slot);
    }
    return device->text(device, context, run);
}

template <typename Char, typename Decode>
BOOL textOut(HDC dc, int x, int y, const Char* text, int count, Decode decode)
{
    GdiLock lock;
    GdiContext* context = GDI_Context(dc);
    GdiFont* font = GDI_ContextFont(dc);
    if (context == nullptr || count < 0 || (text == nullptr && count > 0) || font == nullptr || font->face == nullptr)
        return FALSE;
    recordText(*context, x, y, text, count);
    if (!sendText(*context, font, x, y, text, count, decode))
        return FALSE;
    auto* bitmap = GDI_ContextBitmap(*context);
    if (bitmap == nullptr || count == 0)
        return TRUE;  // a display context has no pixels to draw into
    const Target target = targetOf(*context, bitmap, context->state.textColour);

    const RunPlace r = placeRun(*context, font, x, y, text, count, decode);
    const LONG tenths = r.tenths;
    const double c = r.c, s = r.s, ascent = r.ascent, width = r.width;
    double startX = r.startX;
    const double startY = r.startY;
    if (target.frame.mirrored) {
        // The run ends where it would start unmirrored.
        startX = target.frame.right - target.frame.left - startX - width;
    }
    if (context->state.backMode == OPAQUE && tenths == 0) {
        const int32_t left = target.frame.left + static_cast<int32_t>(std::lround(startX));
        const int32_t top = target.frame.top + static_cast<int32_t>(std::lround(startY));
        const int32_t box[4] = {left, top, left + static_cast<int32_t>(width), top + font->metrics.tmHeight};
        GDI_FillDevice(*context, *bitmap, box, GdiPaint{GDI_PAINT_SOLID, context->state.backColour, nullptr});
    }
    const double originX = target.frame.left + startX + ascent * s;
    const double originY = target.frame.top + startY + ascent * c;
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

namespace {

// One line of DrawTextW: the characters to draw and their width.
struct Line {
    std::u16string text;
    LONG width;
};

LONG widthOf(HDC dc, const std::u16string& text)
{
    SIZE size{0, 0};
    if (!text.empty())
        GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Splits the text into lines, drops the mnemonic marks and breaks long lines between words.
std::vector<Line> layOut(HDC dc, const WCHAR* text, int count, UINT format, LONG limit)
{
    std::vector<std::u16string> paragraphs(1);
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i];
        if (!(format & DT_SINGLELINE) && (c == u'\n' || c == u'\r')) {
            if (c == u'\r' && i + 1 < count && text[i + 1] == u'\n')
                ++i;
            paragraphs.emplace_back();
            continue;
        }
        if (c == u'&' && !(format & DT_NOPREFIX)) {
            if (i + 1 < count && text[i + 1] == u'&')
                paragraphs.back() += u'&', ++i;
            continue;
        }
        paragraphs.back() += c;
    }
    std::vector<Line> lines;
    for (const std::u16string& p : paragraphs) {
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            lines.push_back({p, widthOf(dc, p)});
            continue;
        }
        size_t start = 0;
        while (true) {
            // The longest run of whole words from start that fits; at least one word.
            size_t end = start, fit = std::u16string::npos;
            while (end <= p.size()) {
                const size_t space = p.find(u' ', end);
                const size_t wordEnd = space == std::u16string::npos ? p.size() : space;
                if (fit != std::u16string::npos && widthOf(dc, p.substr(start, wordEnd - start)) > limit)
                    break;
                fit = wordEnd;
                if (space == std::u16string::npos)
                    break;
                end = space + 1;
            }
            const std::u16string piece = p.substr(start, fit - start);
            lines.push_back({piece, widthOf(dc, piece)});
            if (fit >= p.size())
                break;
            start = fit + 1;
        }
    }
    return lines;
}

} // namespace

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format)
{
    TEXTMETRICW metrics;
    if (text == nullptr || rect == nullptr || GetTextMetricsW(dc, &metrics) == FALSE)
        return 0;
    if (count < 0)
        for (count = 0; text[count] != 0;)
            ++count;
    const std::vector<Line> lines = layOut(dc, text, count, format, rect->right - rect->left);
    const LONG lineHeight = metrics.tmHeight;
    const LONG height = lineHeight * static_cast<LONG>(lines.size());
    if (format & DT_CALCRECT) {
        LONG widest = 0;
        for (const Line& line : lines)
            widest = line.width > widest ? line.width : widest;
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    LONG y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    const int saved = SaveDC(dc);
    if (saved == 0)
        return 0;
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    if (!(format & DT_NOCLIP))
        IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
    for (const Line& line : lines) {
        LONG x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - line.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - line.width;
        TextOutW(dc, x, y, reinterpret_cast<LPCWSTR>(line.text.data()), static_cast<int>(line.text.size()));
        y += lineHeight;
    }
    RestoreDC(dc, saved);
    return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - rect->top : height;
}
