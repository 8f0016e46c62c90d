// The outline side of the GDI's fonts: outline metrics, text extents and GetGlyphOutline.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "CodePage.h"
#include "FontService.h"
#include "Gdi.h"

namespace {

// Gives null when the context has no font or the font has no face, so callers need a single check
// before they use font->face.
GdiFont* fontOf(HDC dc)
{
    GdiFont* font = GDI_ContextFont(dc);
    return font != nullptr && font->face != nullptr ? font : nullptr;
}

// Appends bytes, or only counts them when there is no buffer or it is full.
struct Writer {
    // Null for a pass that only measures; overflow is then set by the first put although nothing
    // went wrong.
    BYTE* out;
    DWORD capacity;
    DWORD used;
    bool overflow;
    void put(const void* data, DWORD n)
    {
        if (out != nullptr && used + n <= capacity)
            std::memcpy(out + used, data, n);
        else
            overflow = true;
        // Grows even when the bytes did not fit. That yields the full size needed, and it keeps
        // later, smaller pieces from landing behind a gap.
        used += n;
    }
};

// Turns FreeType's 26.6 units into 16.16 by a shift of 10, done unsigned so that negative values
// are well defined. 1.5 pixels is 96, shifted 0x18000: value 1, fract 0x8000. Minus half a pixel
// gives value -1 and fract 0x8000, as the fraction is always added.
FIXED fixedOf(FT_Pos v26)
{
    const auto v = static_cast<int32_t>(static_cast<uint32_t>(v26) << 10);
    return {static_cast<WORD>(v & 0xFFFF), static_cast<SHORT>(v >> 16)};
}

POINTFX pointOf(const FT_Vector& p)
{
    return {fixedOf(p.x), fixedOf(p.y)};
}

enum class Tag { On, Conic, Cubic };

Tag tagOf(char tag)
{
    switch (FT_CURVE_TAG(tag)) {
    case FT_CURVE_TAG_ON:
        return Tag::On;
    case FT_CURVE_TAG_CONIC:
        return Tag::Conic;
    default:
        return Tag::Cubic;
    }
}

// One contour as GDI writes it: the header at an on-curve start point (the midpoint of the
// first and last points when none is on the curve), then records of lines, quadratic
// B-splines (implied midpoints between control points) or cubic segments, the last ending at
// the start point.
void writeContour(Writer& w, const FT_Outline& outline, int first, int last)
{
    // Example: on-curve points 0 and 1, then conic points 2 and 3. The start is point 0 and steps
    // is 4: a line record to point 1, then one spline record with points 2, 3 and 0. That is 16
    // bytes of header, 12 for the line and 28 for the spline, 56 in all.
    const int n = last - first + 1;
    int start = -1;
    for (int i = first; i <= last && start < 0; ++i)
        if (tagOf(outline.tags[i]) == Tag::On)
            start = i;
    FT_Vector startPoint;
    int steps;  // points after the start, the return to it included
    if (start >= 0) {
        startPoint = outline.points[start];
        steps = n;
    } else {
        const FT_Vector& a = outline.points[first];
        const FT_Vector& b = outline.points[last];
        startPoint = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        // One before the first point, so that the index formula below begins at the first point
        // itself; the extra step is the return to the computed midpoint.
        start = first - 1;
        steps = n + 1;
    }
    // Maps step k to a point, going round the contour from the one after the start. The last step
    // is the start point itself, which may not exist in the outline.
    auto point = [&](int k) -> const FT_Vector& {
        return k == steps - 1 ? startPoint : outline.points[first + (start - first + 1 + k) % n];
    };
    auto tag = [&](int k) { return k == steps - 1 ? Tag::On : tagOf(outline.tags[first + (start - first + 1 + k) % n]); };

    // The header goes out with a size of zero, and its place is remembered so the size can be
    // filled in once the records are known.
    const DWORD headerAt = w.used;
    const TTPOLYGONHEADER header{0, TT_POLYGON_TYPE, pointOf(startPoint)};
    w.put(&header, sizeof(header));
    for (int k = 0; k < steps;) {
        int end = k;
        WORD type;
        if (tag(k) == Tag::On) {
            while (end + 1 < steps && tag(end + 1) == Tag::On)
                ++end;
            type = TT_PRIM_LINE;
        } else {
            const Tag control = tag(k);
            // Runs over control points of one kind and stops on the point that follows them, which
            // belongs to the record as its end. Conic points in a row share one record, while a
            // cubic record ends at its on-curve point. The bound keeps the run from going past the
            // closing step.
            while (end < steps - 1 && tag(end) == control)
                ++end;
            type = control == Tag::Conic ? TT_PRIM_QSPLINE : TT_PRIM_CSPLINE;
        }
        const WORD count = static_cast<WORD>(end - k + 1);
        const WORD head[2] = {type, count};
        w.put(head, sizeof(head));
        for (int i = k; i <= end; ++i) {
            const POINTFX p = pointOf(point(i));
            w.put(&p, sizeof(p));
        }
        k = end + 1;
    }
    const DWORD cb = w.used - headerAt;
    // Without overflow the buffer exists and holds the header, so the write stays inside it; a
    // measuring pass skips this.
    if (!w.overflow)
        std::memcpy(w.out + headerAt, &cb, sizeof(cb));
}

// Called twice by glyphOutline: with no buffer it returns the size, with a buffer it writes and
// returns GDI_ERROR if the room runs out.
DWORD writeNative(const FT_Outline& outline, BYTE* out, DWORD capacity)
{
    Writer w{out, capacity, 0, false};
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        // A contour of a single point encloses nothing and is left out, in the measuring pass as
        // well, so both passes agree on the size.
        if (last - first >= 1)
            writeContour(w, outline, first, last);
        first = last + 1;
    }
    return w.overflow && out != nullptr ? GDI_ERROR : w.used;
}

FT_Matrix matrixOf(const MAT2* m)
{
    if (m == nullptr)
        return {0x10000, 0, 0, 0x10000};
    // Joins whole and fractional part into 16.16: value 1 with fract 0x8000 becomes 65536 + 32768
    // = 98304, which is 1.5.
    auto value = [](FIXED f) { return static_cast<FT_Fixed>(f.value) * 65536 + f.fract; };
    // FT_Matrix lists xx, xy, yx, yy, so eM21 comes before eM12. Swapping the two would turn
    // rotations the other way.
    return {value(m->eM11), value(m->eM21), value(m->eM12), value(m->eM22)};
}

// A glyph without ink, such as a space, reports a box of one by one at the origin.
void emptyMetrics(GLYPHMETRICS* gm)
{
    gm->gmBlackBoxX = 1;
    gm->gmBlackBoxY = 1;
    gm->gmptGlyphOrigin = {0, 0};
}

DWORD glyphOutline(HDC dc, bool wide, UINT code, UINT format, GLYPHMETRICS* gm, DWORD size, LPVOID buffer,
                   const MAT2* matrix)
{
    // Held to the end, because the glyph slot belongs to the face and the next glyph loaded into
    // it replaces the outline being read.
    GdiLock lock;
    GdiFont* font = fontOf(dc);
    if (font == nullptr || gm == nullptr || !font->face->outline ||
        (format != GGO_METRICS && format != GGO_BITMAP && format != GGO_NATIVE))
        return GDI_ERROR;
    const uint32_t character = wide ? code & 0xFFFF : PLT_DecodeAnsiCode(font, code);
    FT_GlyphSlot slot = PLT_LoadGlyph(font, PLT_GlyphIndex(font, character));
    if (slot == nullptr)
        return GDI_ERROR;
    const FT_Matrix m = matrixOf(matrix);
    FT_Outline_Transform(&slot->outline, &m);
    const double advance = PLT_Advance(font, slot);
    // The advance is a horizontal vector, so only the matrix's first column applies: a quarter
    // turn moves it wholly into gmCellIncY. Set before the test for an empty outline, so a space
    // still advances.
    gm->gmCellIncX = static_cast<SHORT>(std::lround(advance * m.xx / 65536.0));
    gm->gmCellIncY = static_cast<SHORT>(std::lround(advance * m.yx / 65536.0));
    if (slot->outline.n_points == 0) {
        emptyMetrics(gm);
        return 0;
    }
    if (format == GGO_BITMAP) {
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
            return GDI_ERROR;
        const FT_Bitmap& b = slot->bitmap;
        if (b.width == 0 || b.rows == 0) {
            emptyMetrics(gm);
            return 0;
        }
        gm->gmBlackBoxX = b.width;
        gm->gmBlackBoxY = b.rows;
        gm->gmptGlyphOrigin = {slot->bitmap_left, slot->bitmap_top};
        // GDI rows are padded to 32 bits: a width of 10 gives a stride of 4 bytes, of which 2 hold
        // pixels, and 12 rows need 48 bytes.
        const DWORD stride = (b.width + 31) / 32 * 4;
        const DWORD need = stride * b.rows;
        if (buffer == nullptr || size == 0)
            return need;
        if (size < need)
            return GDI_ERROR;
        auto* out = static_cast<BYTE*>(buffer);
        const DWORD rowBytes = (b.width + 7) / 8;
        for (unsigned r = 0; r < b.rows; ++r) {
            // Source and target rows have different lengths, so they are copied one by one. The
            // product with pitch is signed, since FreeType allows a negative pitch.
            std::memcpy(out + r * stride, b.buffer + static_cast<ptrdiff_t>(r) * b.pitch, rowBytes);
            std::memset(out + r * stride + rowBytes, 0, stride - rowBytes);
        }
        return need;
    }
    const FT_Outline& outline = slot->outline;
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    // Widens the box outward to whole pixels of 64 units. With xMin -10 and xMax 650 the edges
    // become -64 and 704, so the box is 12 pixels wide and its origin is at -1. The control box
    // also takes in off-curve points, so it can be larger than the ink.
    const FT_Pos x0 = box.xMin & ~63, y1 = (box.yMax + 63) & ~63;
    const FT_Pos x1 = (box.xMax + 63) & ~63, y0 = box.yMin & ~63;
    gm->gmBlackBoxX = static_cast<UINT>(x1 - x0 > 0 ? (x1 - x0) >> 6 : 1);
    gm->gmBlackBoxY = static_cast<UINT>(y1 - y0 > 0 ? (y1 - y0) >> 6 : 1);
    gm->gmptGlyphOrigin = {static_cast<LONG>(x0 >> 6), static_cast<LONG>(y1 >> 6)};
    if (format == GGO_METRICS)
        return 0;
    // Measured first, so that a buffer that is too small is refused before anything is written to
    // it.
    const DWORD need = writeNative(outline, nullptr, 0);
    if (buffer == nullptr || size == 0)
        return need;
    return size < need ? GDI_ERROR : writeNative(outline, static_cast<BYTE*>(buffer), size);
}

template <typename Char, typename Decode>
BOOL textExtent(HDC dc, const Char* text, int count, SIZE* size, Decode decode)
{
    GdiLock lock;
    GdiFont* font = fontOf(dc);
    if (font == nullptr || size == nullptr || count < 0 || (text == nullptr && count > 0))
        return FALSE;
    LONG width = 0;
    for (int i = 0; i < count;) {
        int used = 1;
        // The decoder sees only the units that are left and reports how many it took, since a
        // character may need more than one. It has to report at least one for the loop to advance.
        const uint32_t character = decode(font, text + i, count - i, &used);
        if (FT_GlyphSlot slot = PLT_LoadGlyph(font, PLT_GlyphIndex(font, character)))
            width += PLT_Advance(font, slot);
        i += used;
    }
    // The height is the font's and does not depend on the text: an empty string measures 0 by
    // tmHeight.
    size->cx = width;
    size->cy = font->metrics.tmHeight;
    return TRUE;
}

// Names follow the record as ANSI strings; the record holds their offsets.
UINT appendName(BYTE* base, UINT at, UINT capacity, const std::u16string& name)
{
    // The length -1 makes the count include the terminating zero. Without a base the call only
    // measures, and the same function thus serves the size pass and the write pass.
    const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(name.c_str()), -1,
                                      base != nullptr ? reinterpret_cast<LPSTR>(base + at) : nullptr,
                                      base != nullptr ? static_cast<int>(capacity - at) : 0, nullptr, nullptr);
    return n > 0 ? static_cast<UINT>(n) : 0;
}

LONG scaled(double units, double perUnit)
{
    return static_cast<LONG>(std::lround(units * perUnit));
}

} // namespace

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size)
{
    // Read as BYTE so that codes above 0x7F do not turn negative on their way to the decoder. The
    // count is in bytes, not characters.
    return textExtent(dc, reinterpret_cast<const BYTE*>(text), count, size,
                      [](const GdiFont* f, const BYTE* t, int n, int* used) { return PLT_DecodeAnsi(f, t, n, used); });
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size)
{
    return textExtent(dc, text, count, size,
                      [](const GdiFont*, const WCHAR* t, int n, int* used) { return PLT_DecodeWide(t, n, used); });
}

DWORD GetGlyphOutlineA(HDC dc, UINT code, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                       const MAT2* matrix)
{
    return glyphOutline(dc, false, code, format, metrics, size, buffer, matrix);
}

DWORD GetGlyphOutlineW(HDC dc, UINT code, UINT format, GLYPHMETRICS* metrics, DWORD size, LPVOID buffer,
                       const MAT2* matrix)
{
    return glyphOutline(dc, true, code, format, metrics, size, buffer, matrix);
}

UINT GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA* metrics)
{
    GdiLock lock;
    GdiFont* font = fontOf(dc);
    if (font == nullptr || !font->face->outline)
        return 0;
    const PltFace& face = *font->face;
    // The order has to match the fields array further down, as one index ties a string to its
    // member.
    const std::u16string* names[4] = {&face.family, &face.fullName, &face.style, &face.fullName};
    UINT need = sizeof(OUTLINETEXTMETRICA);
    for (const std::u16string* name : names)
        need += appendName(nullptr, 0, 0, *name);
    if (metrics == nullptr || size == 0)
        return need;
    if (size < need)
        return 0;
    // Filled in a local and copied out at the end, so a failure of GetTextMetricsA leaves the
    // caller's buffer as it was.
    OUTLINETEXTMETRICA otm{};
    otm.otmSize = need;
    if (GetTextMetricsA(dc, &otm.otmTextMetrics) == FALSE)
        return 0;
    const FT_Face ft = face.ft;
    // Pixels per font unit: with 2048 units to the em and emY of 16, an ascender of 1854 becomes
    // 14.48, rounded to 14.
    const double perUnitY = font->emY / ft->units_per_EM;
    const double perUnitX = font->emX / ft->units_per_EM;
    otm.otmEMSquare = ft->units_per_EM;
    otm.otmrcFontBox = {scaled(ft->bbox.xMin, perUnitX), scaled(ft->bbox.yMax, perUnitY),
                        scaled(ft->bbox.xMax, perUnitX), scaled(ft->bbox.yMin, perUnitY)};
    otm.otmMacAscent = scaled(ft->ascender, perUnitY);
    otm.otmMacDescent = scaled(ft->descender, perUnitY);
    // The descender is negative below the baseline, so adding it subtracts its depth: 2355 - 1854
    // - 434 leaves 67 units. The floor of zero keeps a negative gap from becoming a huge unsigned
    // number.
    otm.otmMacLineGap = static_cast<UINT>(std::max<LONG>(0, scaled(ft->height - ft->ascender + ft->descender, perUnitY)));
    otm.otmsUnderscoreSize = scaled(ft->underline_thickness, perUnitY);
    otm.otmsUnderscorePosition = scaled(ft->underline_position, perUnitY);
    // Rise 1 with run 0 describes an upright caret, for fonts without an hhea table to say
    // otherwise.
    otm.otmsCharSlopeRise = 1;
    // FreeType marks a missing OS/2 table with version 0xFFFF. The members set in this block then
    // stay zero from the initialisation.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 != nullptr && os2->version != 0xFFFF) {
        std::memcpy(&otm.otmPanoseNumber, os2->panose, sizeof(PANOSE));
        otm.otmfsSelection = os2->fsSelection;
        otm.otmfsType = os2->fsType;
        otm.otmAscent = scaled(os2->sTypoAscender, perUnitY);
        otm.otmDescent = scaled(os2->sTypoDescender, perUnitY);
        otm.otmLineGap = static_cast<UINT>(std::max<LONG>(0, scaled(os2->sTypoLineGap, perUnitY)));
        otm.otmsCapEmHeight = static_cast<UINT>(std::max<LONG>(0, scaled(os2->sCapHeight, perUnitY)));
        otm.otmsXHeight = static_cast<UINT>(std::max<LONG>(0, scaled(os2->sxHeight, perUnitY)));
        otm.otmsStrikeoutSize = static_cast<UINT>(std::max<LONG>(0, scaled(os2->yStrikeoutSize, perUnitY)));
        otm.otmsStrikeoutPosition = scaled(os2->yStrikeoutPosition, perUnitY);
        otm.otmptSubscriptSize = {scaled(os2->ySubscriptXSize, perUnitX), scaled(os2->ySubscriptYSize, perUnitY)};
        otm.otmptSubscriptOffset = {scaled(os2->ySubscriptXOffset, perUnitX), scaled(os2->ySubscriptYOffset, perUnitY)};
        otm.otmptSuperscriptSize = {scaled(os2->ySuperscriptXSize, perUnitX), scaled(os2->ySuperscriptYSize, perUnitY)};
        otm.otmptSuperscriptOffset = {scaled(os2->ySuperscriptXOffset, perUnitX),
                                      scaled(os2->ySuperscriptYOffset, perUnitY)};
    }
    if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA))) {
        otm.otmsCharSlopeRise = hhea->caret_Slope_Rise;
        otm.otmsCharSlopeRun = hhea->caret_Slope_Run;
    }
    if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST)))
        otm.otmItalicAngle = static_cast<INT>(std::lround(post->italicAngle / 65536.0 * 10));
    if (const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HEAD)))
        otm.otmusMinimumPPEM = head->Lowest_Rec_PPEM;
    auto* base = reinterpret_cast<BYTE*>(metrics);
    UINT at = sizeof(OUTLINETEXTMETRICA);
    LPSTR* fields[4] = {&otm.otmpFamilyName, &otm.otmpFaceName, &otm.otmpStyleName, &otm.otmpFullName};
    for (int i = 0; i < 4; ++i) {
        *fields[i] = reinterpret_cast<LPSTR>(static_cast<uintptr_t>(at));
        // Each name begins right after the terminator of the one before: with the family "Arial"
        // the face name's offset is 6 bytes further on.
        at += appendName(base, at, need, *names[i]);
    }
    // Covers only the fixed part, so the names already written behind it stay intact.
    std::memcpy(metrics, &otm, sizeof(otm));
    return need;
}
