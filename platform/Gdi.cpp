/*
 * Turns logical font requests into sized FreeType fonts and serves their metrics, characters and
 * glyphs. Creation runs through createFont and prepare, which pick a face, give the font its own
 * FT_Size and fill in the metrics once; later calls find the font by its handle and read what was
 * stored. Many fonts can share one FT_Face, whose active size, transform, charmap and glyph slot
 * are common state. That is why the entry points take the GDI lock and why PLT_LoadGlyph sets up
 * the face again before each load.
 */
#include "Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include "CodePage.h"
#include "FontFaces.h"
#include "FontService.h"

namespace {

// A 16-pixel cell, as the stock font and a request of height 0 take.
constexpr LONG kDefaultCell = 16;
// Sizes beyond this many pixels per em are held at it.
constexpr double kLargestEm = 16384.0;

// Cuts the name to capacity - 1 units and always terminates it. The capacity must be at least 1,
// or the subtraction wraps around.
void copyName(WCHAR* out, size_t capacity, const std::u16string& name)
{
    const size_t n = name.size() < capacity - 1 ? name.size() : capacity - 1;
    std::memcpy(out, name.data(), n * sizeof(WCHAR));
    out[n] = 0;
}

// The cast relies on base being the first member of GdiFont. Only the size belongs to the font;
// the face is the table's and stays. The size is null when prepare found no usable face.
void destroyFont(GdiObject* object)
{
    auto* font = reinterpret_cast<GdiFont*>(object);
    if (font->size != nullptr)
        FT_Done_Size(font->size);
    delete font;
}

UINT codePageOf(BYTE charSet)
{
    struct Row {
        BYTE charSet;
        UINT codePage;
    };
    static constexpr Row kRows[] = {
        {ANSI_CHARSET, 1252},    {SYMBOL_CHARSET, 0},     {SHIFTJIS_CHARSET, 932}, {HANGUL_CHARSET, 949},
        {GB2312_CHARSET, 936},   {CHINESEBIG5_CHARSET, 950}, {GREEK_CHARSET, 1253}, {TURKISH_CHARSET, 1254},
        {HEBREW_CHARSET, 1255},  {ARABIC_CHARSET, 1256}, {BALTIC_CHARSET, 1257},  {RUSSIAN_CHARSET, 1251},
        {THAI_CHARSET, 874},     {EASTEUROPE_CHARSET, 1250}, {OEM_CHARSET, 437},   {163, 1258},
    };
    for (const Row& row : kRows)
        if (row.charSet == charSet)
            return row.codePage;
    // A character set without a row, DEFAULT_CHARSET among them, takes the process's ANSI code
    // page.
    return GetACP();
}

double clampEm(double em)
{
    // The lower bound is one 26.6 unit, so an em never rounds to 0 when it is passed to FreeType.
    return em < 1.0 / 64 ? 1.0 / 64 : em > kLargestEm ? kLargestEm : em;
}

// Sizes an outline face: the cell (positive height) or the em (negative) from the win metrics.
bool sizeOutline(GdiFont* f, LONG height)
{
    const FT_Face ft = f->face->ft;
    const double units = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF; the face's own ascender and
    // descender serve then. FreeType's descender is negative below the baseline, hence the sign
    // change.
    double ascent = os2 != nullptr && os2->version != 0xFFFF ? os2->usWinAscent : ft->ascender;
    double descent = os2 != nullptr && os2->version != 0xFFFF ? os2->usWinDescent : -ft->descender;
    if (ascent + descent <= 0) {
        ascent = units * 0.8;
        descent = units * 0.2;
    }
    const double cell = height > 0 ? static_cast<double>(height) : -static_cast<double>(height);
    // With 1000 units per em, ascent 900 and descent 300, a height of 24 gives an em of 24 * 1000
    // / 1200 = 20 pixels, while -24 gives an em of 24.
    f->emY = clampEm(height > 0 ? cell * units / (ascent + descent) : cell);
    const double average = os2 != nullptr && os2->version != 0xFFFF ? os2->xAvgCharWidth : 0;
    // A positive lfWidth asks for an average character width and stretches only the horizontal em:
    // width 10 with an average of 500 out of 1000 units gives 20 pixels. Otherwise both ems are
    // equal.
    f->emX = f->request.lfWidth > 0 && average > 0 ? clampEm(f->request.lfWidth * units / average) : f->emY;
    // Char sizes are in 26.6 points; at 72 dpi a point is a pixel.
    if (FT_Set_Char_Size(ft, std::lround(f->emX * 64), std::lround(f->emY * 64), 72, 72) != 0)
        return false;
    TEXTMETRICW& tm = f->metrics;
    const double scaleY = f->emY / units;
    const double scaleX = f->emX / units;
    tm.tmAscent = static_cast<LONG>(std::lround(ascent * scaleY));
    // For a cell height the descent is what the rounded ascent leaves, so the two add up to
    // exactly the height asked for (24 - 18 = 6 above). Past kLargestEm the em may have been
    // clamped, so the descent is scaled like the ascent.
    tm.tmDescent = height > 0 && cell <= kLargestEm ? std::max<LONG>(0, static_cast<LONG>(cell) - tm.tmAscent)
                                                    : static_cast<LONG>(std::lround(descent * scaleY));
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(std::lround(f->emY)));
    tm.tmExternalLeading = std::max<LONG>(0, static_cast<LONG>(std::lround(ft->height * scaleY)) - tm.tmHeight);
    tm.tmAveCharWidth = static_cast<LONG>(std::lround(average > 0 ? average * scaleX : f->emX / 2));
    tm.tmMaxCharWidth = static_cast<LONG>(std::lround(ft->max_advance_width * scaleX));
    return true;
}

// Sizes a raster face: the strike nearest the cell or em asked for.
bool sizeRaster(GdiFont* f, LONG height)
{
    const FT_Face ft = f->face->ft;
    if (ft->num_fixed_sizes <= 0)
        return false;
    int best = 0;
    double bestDistance = 1e300;
    for (int i = 0; i < ft->num_fixed_sizes; ++i) {
        const FT_Bitmap_Size& strike = ft->available_sizes[i];
        // A cell request is compared with the strike's height, an em request with its 26.6 ppem.
        const double have = height > 0 ? strike.height : strike.y_ppem / 64.0;
        const double distance = std::fabs(have - std::fabs(static_cast<double>(height)));
        // The strict comparison lets the earlier strike win a tie.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // Acts on the face's active size, which is this font's own because prepare activated it.
    if (FT_Select_Size(ft, best) != 0)
        return false;
    const FT_Size_Metrics& m = ft->size->metrics;
    TEXTMETRICW& tm = f->metrics;
    f->emY = m.y_ppem;
    f->emX = m.x_ppem;
    // Rounds 26.6 to whole pixels: 14.5 is 928, and (928 + 32) >> 6 is 15.
    tm.tmAscent = static_cast<LONG>((m.ascender + 32) >> 6);
    tm.tmDescent = static_cast<LONG>((-m.descender + 32) >> 6);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - m.y_ppem);
    tm.tmMaxCharWidth = static_cast<LONG>((m.max_advance + 32) >> 6);
    tm.tmAveCharWidth = ft->available_sizes[best].width > 0 ? ft->available_sizes[best].width : tm.tmMaxCharWidth;
    return true;
}

// Chooses the face and sizes the font; a font without a face has empty metrics.
void prepare(GdiFont* f)
{
    const LOGFONTW& r = f->request;
    f->face = PLT_ChooseFace(r);
    // The font remains a valid object with zeroed metrics; fontOf keeps it away from code that
    // needs a face.
    if (f->face == nullptr || f->face->ft == nullptr)
        return;
    PltFace& face = *f->face;
    f->codePage = codePageOf(face.charSet);
    // The lowest LONG is replaced because its magnitude does not fit in a LONG.
    const LONG height = r.lfHeight == 0 ? kDefaultCell : r.lfHeight == INT32_MIN ? INT32_MAX : r.lfHeight;
    if (FT_New_Size(face.ft, &f->size) != 0) {
        f->size = nullptr;
        f->face = nullptr;
        return;
    }
    // FT_New_Size does not make the new size current, and both sizing functions work on the
    // current one.
    FT_Activate_Size(f->size);
    const bool scalable = FT_IS_SCALABLE(face.ft);
    if (!(scalable ? sizeOutline(f, height) : sizeRaster(f, height))) {
        FT_Done_Size(f->size);
        f->size = nullptr;
        // Clearing the face with the size keeps the rule that a font with a face also has a size.
        // The creation itself still succeeds.
        f->face = nullptr;
        return;
    }
    // Styles are synthesized only for outlines, and only when the chosen face lacks them.
    f->syntheticBold = scalable && r.lfWeight >= 600 && !face.bold;
    f->syntheticItalic = scalable && r.lfItalic != 0 && !face.italic;
    // A 24th of the em in 26.6: an em of 24 pixels gives 64, one pixel.
    f->emboldenBy = f->syntheticBold ? static_cast<FT_Pos>(std::lround(f->emY * 64 / 24)) : 0;
    TEXTMETRICW& tm = f->metrics;
    tm.tmWeight = f->syntheticBold ? r.lfWeight : face.weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = face.italic || f->syntheticItalic ? 1 : 0;
    tm.tmUnderlined = r.lfUnderline != 0 ? 1 : 0;
    tm.tmStruckOut = r.lfStrikeOut != 0 ? 1 : 0;
    // The pitch bit is inverted in GDI, so a fixed-width face leaves it clear. The family bits in
    // the high nibble are copied from the request.
    tm.tmPitchAndFamily = static_cast<BYTE>((FT_IS_FIXED_WIDTH(face.ft) ? 0 : TMPF_FIXED_PITCH) |
                                            (face.outline ? TMPF_VECTOR | TMPF_TRUETYPE : 0) |
                                            (r.lfPitchAndFamily & 0xF0));
    tm.tmCharSet = face.charSet;
}

HFONT createFont(const LOGFONTW& request, bool stock)
{
    auto* font = new (std::nothrow) GdiFont{};
    if (font == nullptr)
        return nullptr;
    font->base = {destroyFont, GDI_KIND_FONT, GDI_SELECT_FONT, 0, stock ? 1 : 0};
    font->request = request;
    // The caller's name may fill the whole array without a terminator.
    font->request.lfFaceName[LF_FACESIZE - 1] = 0;
    // GDI_StockFont already holds the lock when it gets here, so GdiLock has to allow nesting.
    GdiLock lock;
    prepare(font);
    return GDI_AddObject(&font->base);
}

// Treats a font without a face like no font, so callers may use face and size unchecked.
GdiFont* fontOf(HDC dc)
{
    GdiFont* font = GDI_ContextFont(dc);
    return font != nullptr && font->face != nullptr ? font : nullptr;
}

} // namespace

HGDIOBJ GDI_StockFont()
{
    // Taken before the static is initialized: in the other order, one thread could hold the
    // initialization and wait for the lock while another held the lock and waited for the
    // initialization.
    GdiLock lock;
    static HGDIOBJ stock = [] {
        LOGFONTW request{};
        request.lfHeight = kDefaultCell;
        request.lfWeight = FW_NORMAL;
        copyName(request.lfFaceName, LF_FACESIZE, PLT_DEFAULT_FACE);
        return createFont(request, true);
    }();
    return stock;
}

GdiFont* GDI_ContextFont(HDC dc)
{
    GdiContext* context = GDI_Context(dc);
    if (context == nullptr)
        return nullptr;
    return reinterpret_cast<GdiFont*>(GDI_LookUpObject(context->state.selected[GDI_SELECT_FONT], GDI_KIND_FONT));
}

bool PLT_FontFace(HFONT handle, PltChosenFace* chosen)
{
    GdiLock lock;
    auto* font = reinterpret_cast<GdiFont*>(GDI_LookUpObject(handle, GDI_KIND_FONT));
    if (font == nullptr || font->face == nullptr || chosen == nullptr)
        return false;
    // The pointers handed out lead into the face record and stay usable after the lock is
    // released, since records are never freed.
    const PltFace& face = *font->face;
    *chosen = {face.family.c_str(), face.style.c_str(), face.fullName.c_str(), face.file.c_str(), face.charSet,
               face.outline, font->syntheticBold, font->syntheticItalic};
    return true;
}

extern "C" int EnumFontFamiliesW(HDC, LPCWSTR family, FONTENUMPROCW callback, LPARAM data)
{
    if (callback == nullptr)
        return 0;
    // The rows are copied under the lock and the callback runs without it, so the callback may
    // create fonts or change the table without disturbing this loop.
    std::vector<PltFace> faces;
    {
        GdiLock lock;
        for (const PltFace* face : PLT_Faces())
            faces.push_back(*face);
    }
    const std::u16string wanted = family != nullptr ? std::u16string(family) : std::u16string();
    std::vector<std::u16string> familiesSeen;
    int answer = 1;
    for (const PltFace& face : faces) {
        if (family != nullptr) {
            if (face.family != wanted)
                continue;
        } else {
            // Without a family name, the first row of each family in table order stands for it.
            if (std::find(familiesSeen.begin(), familiesSeen.end(), face.family) != familiesSeen.end())
                continue;
            familiesSeen.push_back(face.family);
        }
        const bool trueType = (face.fontType & TRUETYPE_FONTTYPE) != 0;
        ENUMLOGFONTW font{};
        font.elfLogFont.lfHeight = -kDefaultCell;
        font.elfLogFont.lfWeight = face.weight;
        font.elfLogFont.lfItalic = face.italic ? 1 : 0;
        font.elfLogFont.lfCharSet = face.charSet;
        font.elfLogFont.lfOutPrecision = trueType ? 4 : 0;
        copyName(font.elfLogFont.lfFaceName, LF_FACESIZE, face.family);
        copyName(font.elfFullName, LF_FULLFACESIZE, face.fullName);
        copyName(font.elfStyle, LF_FACESIZE, face.style);
        NEWTEXTMETRICW metric{};
        metric.tm.tmHeight = kDefaultCell;
        metric.tm.tmWeight = face.weight;
        metric.tm.tmCharSet = face.charSet;
        metric.tm.tmPitchAndFamily = trueType ? TMPF_TRUETYPE : 0;
        // 2048 is used for a row without a file or a face that reports no units.
        metric.ntmSizeEM = face.ft != nullptr && face.ft->units_per_EM != 0 ? face.ft->units_per_EM : 2048;
        // Both pointers lead to the first member of a larger record, so the callback can cast them
        // to ENUMLOGFONTW and NEWTEXTMETRICW. The records last only for this call.
        answer = callback(&font.elfLogFont, &metric.tm, face.fontType, data);
        if (answer == 0)
            break;
    }
    return answer;
}

HFONT CreateFontIndirectW(const LOGFONTW* font)
{
    return font != nullptr ? createFont(*font, false) : nullptr;
}

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (font == nullptr)
        return nullptr;
    LOGFONTW wide{};
    // The fields before the face name have the same layout in both structures.
    std::memcpy(&wide, font, offsetof(LOGFONTA, lfFaceName));
    // The bounded scan copes with a name that fills its array; an empty or unconvertible name
    // leaves the wide one empty.
    const int length = static_cast<int>(strnlen(font->lfFaceName, LF_FACESIZE - 1));
    if (length > 0) {
        const int n = MultiByteToWideChar(CP_ACP, 0, font->lfFaceName, length, wide.lfFaceName, LF_FACESIZE - 1);
        wide.lfFaceName[n > 0 ? n : 0] = 0;
    }
    return createFont(wide, false);
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics)
{
    GdiLock lock;
    GdiFont* font = fontOf(dc);
    if (font == nullptr || metrics == nullptr)
        return FALSE;
    *metrics = font->metrics;
    return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics)
{
    TEXTMETRICW wide;
    if (metrics == nullptr || GetTextMetricsW(dc, &wide) == FALSE)
        return FALSE;
    // The leading LONG fields match in both records. The character fields differ in width, and the
    // wide last character 0xFFFC does not fit a BYTE, so they are set separately below.
    std::memcpy(metrics, &wide, offsetof(TEXTMETRICA, tmFirstChar));
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFF;
    metrics->tmDefaultChar = 0x1F;
    metrics->tmBreakChar = 0x20;
    metrics->tmItalic = wide.tmItalic;
    metrics->tmUnderlined = wide.tmUnderlined;
    metrics->tmStruckOut = wide.tmStruckOut;
    metrics->tmPitchAndFamily = wide.tmPitchAndFamily;
    metrics->tmCharSet = wide.tmCharSet;
    return TRUE;
}

uint32_t PLT_DecodeAnsi(const GdiFont* font, const BYTE* text, int count, int* used)
{
    *used = 1;
    // Every code page here keeps ASCII as it is.
    if (font->codePage == 0 || text[0] < 0x80)
        return text[0];
    // A lead byte with nothing after it is decoded alone. The first byte is read unconditionally,
    // so count must be at least 1.
    const int length = count >= 2 && IsDBCSLeadByteEx(font->codePage, text[0]) ? 2 : 1;
    *used = length;
    WCHAR wide[2] = {};
    const int n = MultiByteToWideChar(font->codePage, 0, reinterpret_cast<LPCSTR>(text), length, wide, 2);
    // A failed conversion gives U+FFFD, with *used still set so a caller's loop moves on.
    return n >= 1 ? wide[0] : 0xFFFD;
}

uint32_t PLT_DecodeAnsiCode(const GdiFont* font, UINT code)
{
    // High byte first: code 0x82A0 becomes lead 0x82, trail 0xA0. A one-byte code sits in the
    // second element, hence bytes + 1 below.
    const BYTE bytes[2] = {static_cast<BYTE>(code >> 8), static_cast<BYTE>(code)};
    int used = 0;
    if (code <= 0xFF || font->codePage == 0)
        return font->codePage == 0 ? code & 0xFFFF : PLT_DecodeAnsi(font, bytes + 1, 1, &used);
    return PLT_DecodeAnsi(font, bytes, 2, &used);
}

uint32_t PLT_DecodeWide(const WCHAR* text, int count, int* used)
{
    *used = 1;
    const uint32_t first = text[0];
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired surrogate is returned as it
    // is and takes one unit.
    if (first >= 0xD800 && first <= 0xDBFF && count >= 2 && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        *used = 2;
        return 0x10000 + ((first - 0xD800) << 10) + (text[1] - 0xDC00);
    }
    return first;
}

FT_UInt PLT_GlyphIndex(const GdiFont* font, uint32_t character)
{
    const FT_Face ft = font->face->ft;
    if (font->face->charSet == SYMBOL_CHARSET) {
        for (int i = 0; i < ft->num_charmaps; ++i) {
            if (ft->charmaps[i]->encoding != FT_ENCODING_MS_SYMBOL)
                continue;
            // The selected charmap is shared by every font on the face, so it is put back after
            // the lookup.
            FT_CharMap previous = ft->charmap;
            FT_Set_Charmap(ft, ft->charmaps[i]);
            // Byte 0x41 is tried as U+F041 first, then as 0x41. If both miss, the face's usual map
            // decides, where 0 means the missing glyph.
            FT_UInt glyph = character <= 0xFF ? FT_Get_Char_Index(ft, 0xF000 | character) : 0;
            if (glyph == 0)
                glyph = FT_Get_Char_Index(ft, character);
            if (previous != nullptr)
                FT_Set_Charmap(ft, previous);
            if (glyph != 0)
                return glyph;
            break;
        }
    }
    return FT_Get_Char_Index(ft, character);
}

FT_GlyphSlot PLT_LoadGlyph(GdiFont* font, FT_UInt glyph)
{
    const FT_Face ft = font->face->ft;
    // Another font on the same face may have left its own size active. The slot returned below
    // belongs to the face as well, and the next load overwrites it.
    if (FT_Activate_Size(font->size) != 0)
        return nullptr;
    // FreeType applies the face's transform while loading, so one left from earlier use must be
    // cleared.
    FT_Set_Transform(ft, nullptr, nullptr);
    if (!FT_IS_SCALABLE(ft)) {
        if (FT_Load_Glyph(ft, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0 ||
            ft->glyph->format != FT_GLYPH_FORMAT_BITMAP || ft->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            return nullptr;
        return ft->glyph;
    }
    // Without FT_LOAD_NO_BITMAP an embedded bitmap could come back in place of the outline.
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    FT_Outline* outline = &ft->glyph->outline;
    if (font->syntheticItalic) {
        // The slant of an oblique style, about 12 degrees.
        const FT_Matrix slant{0x10000, 0x3600, 0, 0x10000};
        // Each point moves right by 0x3600 / 0x10000, about 0.21, of its height: 10 pixels up
        // shifts by 2.1, and the baseline stays put.
        FT_Outline_Transform(outline, &slant);
    }
    if (font->emboldenBy != 0)
        FT_Outline_EmboldenXY(outline, font->emboldenBy, font->emboldenBy);
    return ft->glyph;
}

LONG PLT_Advance(const GdiFont* font, FT_GlyphSlot slot)
{
    if (!FT_IS_SCALABLE(font->face->ft))
        return static_cast<LONG>((slot->advance.x + 32) >> 6);
    // linearHoriAdvance is the unhinted 16.16 advance and knows nothing of the synthetic bold, so
    // that is added before rounding: 13.4 + 1 pixel gives 14.
    return static_cast<LONG>(std::lround(slot->linearHoriAdvance / 65536.0 + font->emboldenBy / 64.0));
}

bool PLT_OutlineFits(const FT_Outline& outline)
{
    // 32767 pixels in 26.6, within what the SHORT part of a FIXED can hold. Control points are
    // checked too, and an outline without points fits.
    constexpr FT_Pos kLimit = FT_Pos{32767} * 64;
    for (int i = 0; i < outline.n_points; ++i)
        if (outline.points[i].x < -kLimit || outline.points[i].x > kLimit || outline.points[i].y < -kLimit ||
            outline.points[i].y > kLimit)
            return false;
    return true;
}
