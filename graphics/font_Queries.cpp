// The engine's font queries on the PDEV's device fonts.
#include <algorithm>
#include <cmath>

#include "DdiFont.h"
#include "DeviceContext.h"
#include "LastError.h"
#include "ddm_Value.h"
#include "font_DeviceFonts.h"
#include "font_GlyphSet.h"
#include "pdev_Entry.h"
#include "xlt_Hypot.h"

namespace {

// A power of two, so a product with the transformed probe is scaled back by a right shift of 12
// instead of a division.
constexpr LONG kScaleProbe = 4096;
constexpr WORD kDdmVerticalResolution = 21;

PdevState* validPdev(DHPDEV dhpdev)
{
    auto* pdev = static_cast<PdevState*>(dhpdev);
    return pdev_IsValid(pdev) ? pdev : nullptr;
}

template <typename T>
T invalid(T answer)
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return answer;
}

// 28.4 rounded to a whole pixel.
LONG wholePixel(LONGLONG value)
{
    // Adding half a pixel (8) and clearing the four fraction bits rounds to the nearest pixel,
    // halves upwards: 24 becomes 32, but -24 becomes -16. The result is still 28.4.
    return static_cast<LONG>((value + 8) & ~LONGLONG{15});
}

// A width in font units at the scale s (the length of the transformed (4096, 0)), as 28.4.
LONG scaledWidth(LONG s, LONG width)
{
    // The product is formed in 64 bits. With s = 1024 and a width of 600, 614400 >> 12 is 150,
    // which rounds to 144, or 9 pixels.
    return wholePixel((LONGLONG{s} * width) >> 12);
}

POINTL transformed(XFORMOBJ* xform, LONG x, LONG y)
{
    const POINTL in{x, y};
    POINTL out{0, 0};
    XFORMOBJ_Transform(xform, 1, &in, &out);
    return out;
}

LONG lengthOf(POINTL p)
{
    return xlt_IntHypot(p.x, p.y);
}

LONG scaleOf(XFORMOBJ* xform)
{
    return lengthOf(transformed(xform, kScaleProbe, 0));
}

// Looks the low 16 bits of the handle up in the font's width table. Without a parsed table, or
// when the look-up answers below zero, the font's average width stands in.
LONG widthOf(DeviceFont* font, HGLYPH glyph)
{
    const auto code = static_cast<WORD>(glyph & 0xFFFF);
    LONG width = -1;
    if (font->widthsParsed != 0)
        width = fax_GlyphWidth(&font->widths, code);
    if (width < 0)
        return font_Ifi(font)->fwdAveCharWidth;
    // The table holds signed widths; a negative one counts as 0, as in the advance table.
    return width > 0x7FFF ? 0 : width;
}

// A length has no sign, so the magnitude is transformed and rounded first and the sign put back
// afterwards. This also makes rounding symmetrical: 24 and -24 give 32 and -32, which wholePixel
// alone would not.
LONG signedLength(XFORMOBJ* xform, LONG y)
{
    const LONG length = wholePixel(lengthOf(transformed(xform, 0, y < 0 ? -y : y)));
    return y < 0 ? -length : length;
}

POINTE unit(POINTL p)
{
    const double length = std::sqrt(double(p.x) * p.x + double(p.y) * p.y);
    // A transform that collapses the vector gives a zero vector rather than a division by zero.
    if (length == 0)
        return {0, 0};
    return {static_cast<float>(p.x / length), static_cast<float>(p.y / length)};
}

// Fills in metrics only; the 0 returned means there are no bitmap bytes. The vertical extent is
// that of the font box, so it is the same for each glyph of the font.
LONG glyphAndBitmap(DeviceFont* font, XFORMOBJ* xform, HGLYPH glyph, GLYPHDATA* data)
{
    if (data == nullptr)
        return 0;
    const IFIMETRICS* ifi = font_Ifi(font);
    const POINTL probe = transformed(xform, kScaleProbe, 0);
    const LONG s = lengthOf(probe);
    const LONG w = widthOf(font, glyph);
    *data = GLYPHDATA{};
    data->hg = glyph;
    data->fxInkTop = signedLength(xform, ifi->rclFontBox.top);
    data->fxInkBottom = signedLength(xform, ifi->rclFontBox.bottom);
    data->fxA = 0;
    // With A at zero and A+B equal to the advance, the glyph is described as filling its whole
    // cell, without side bearings.
    data->fxD = data->fxAB = scaledWidth(s, w);
    // The advance vector is rounded separately along x and y, so text turned by 90 degrees carries
    // its advance in y. The low parts stay zero from the initialisation.
    data->ptqD.x.HighPart = wholePixel((LONGLONG{w} * probe.x) >> 12);
    data->ptqD.y.HighPart = wholePixel((LONGLONG{w} * probe.y) >> 12);
    return 0;
}

LONG maxExtents(PdevState* pdev, DeviceFont* font, XFORMOBJ* xform, FD_DEVICEMETRICS* m)
{
    // Without a buffer the caller only learns the size it has to provide.
    if (m == nullptr)
        return sizeof(FD_DEVICEMETRICS);
    const IFIMETRICS* ifi = font_Ifi(font);
    const LONG e = ifi->fwdUnitsPerEm;
    *m = FD_DEVICEMETRICS{};
    m->flRealizedType = 0;
    m->pteBase = unit(transformed(xform, e, 0));
    const POINTL side = transformed(xform, 0, -e);
    m->pteSide = unit(side);
    // Dividing by 16 turns the 28.4 em height into whole pixels; p below is the same height in
    // points, so 100 pixels at a resolution of 600 give 12. A resolution of 0 leaves p at 0.
    const LONG h = lengthOf(side) / 16;
    const auto resolution =
        static_cast<int>(ddm_GetEffectiveValue(pdev->devmode, pdev->printerData, kDdmVerticalResolution));
    const int p = resolution != 0 ? MulDiv(h, 72, resolution) : 0;
    // The line gap in points. With bit 0x10 it is 2; with bit 0x20 it is 2 up to 12 points, 3 at
    // 13 and 4 from 14; otherwise it grows with the size, so 12 points at 1000 units per em give
    // 2.
    int q = 0;
    if ((ifi->jWinPitchAndFamily & 0x10) != 0)
        q = 2;
    else if ((ifi->jWinPitchAndFamily & 0x20) != 0)
        q = p > 12 && p < 14 ? 3 : (p >= 14 ? 4 : 2);
    else
        q = MulDiv(p, 196, e);
    const LONG top = ifi->rclFontBox.top;
    const LONG bottom = ifi->rclFontBox.bottom;
    // The part of the font box that exceeds the em, in pixels and not below 0: top 900, bottom
    // -250 and an em of 1000 at h = 100 give 15.
    const LONG i = std::max(MulDiv(top - bottom - e, h, e), 0);
    const bool dbcsFixed = (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
    const bool fixed = (ifi->jWinPitchAndFamily & 0x01) != 0;
    if (!fixed && !dbcsFixed) {
        m->lNonLinearIntLeading = 16 * i;
        // The internal leading is taken out of the gap: 2 points at 600 are 17 pixels, less 15
        // leaves 2, stored as 32 in 28.4. Fixed-pitch fonts keep both leadings at zero.
        m->lNonLinearExtLeading = std::max(16 * (MulDiv(q, resolution, 72) - i), 0);
    }
    m->cxMax = static_cast<ULONG>(lengthOf(transformed(xform, ifi->fwdMaxCharInc, 0)));
    // A nonzero lD announces one advance for all glyphs; 0 leaves the widths to be asked for glyph
    // by glyph.
    m->lD = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0 ? static_cast<LONG>(m->cxMax) : 0;
    m->fxMaxAscender = wholePixel(lengthOf(transformed(xform, 0, top)));
    LONG descent = bottom < 0 ? -bottom : bottom;
    // For a negative bottom this comes to e - top, so that ascender and descender together make
    // one em: top 850 and bottom -200 give 150 instead of 200.
    if (fixed && !dbcsFixed)
        descent = std::max(descent + e - top + bottom, 0);
    m->fxMaxDescender = wholePixel(lengthOf(transformed(xform, 0, descent)));
    m->ptlUnderline1 = transformed(xform, 0, -ifi->fwdUnderscorePosition);
    m->ptlStrikeOut = transformed(xform, 0, -ifi->fwdStrikeoutPosition);
    m->ptlULThickness = m->ptlSOThickness = transformed(xform, 0, ifi->fwdUnderscoreSize);
    return sizeof(FD_DEVICEMETRICS);
}

}

IFIMETRICS* font_QueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG_PTR* id)
{
    if (id != nullptr)
        *id = 0;
    PdevState* pdev = validPdev(dhpdev);
    DeviceFont* font = font_OfFace(pdev, face);
    return font != nullptr ? font_Ifi(font) : invalid<IFIMETRICS*>(nullptr);
}

void* font_QueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id)
{
    if (id != nullptr)
        *id = 0;
    PdevState* pdev = validPdev(dhpdev);
    DeviceFont* font = font_OfFace(pdev, face);
    if (font == nullptr)
        return invalid<void*>(nullptr);
    // A font without kerning pairs answers null without setting an error, unlike a bad face or an
    // unknown mode.
    if (mode == QFT_KERNPAIRS)
        return font->kerningCount != 0 ? font_KerningPairs(font) : nullptr;
    if (mode == QFT_GLYPHSET)
        return font_GetGlyphSet(font_Ifi(font)->jWinCharSet);
    return invalid<void*>(nullptr);
}

LONG font_QueryFontData(DHPDEV dhpdev, FONTOBJ* fo, ULONG mode, HGLYPH glyph, GLYPHDATA* data, void* buffer, ULONG)
{
    PdevState* pdev = validPdev(dhpdev);
    if (pdev == nullptr)
        return invalid<LONG>(FD_ERROR);
    // A missing font object answers 0, whereas a bad PDEV or face answers FD_ERROR.
    if (fo == nullptr)
        return invalid<LONG>(0);
    DeviceFont* font = font_OfFace(pdev, fo->iFace);
    if (font == nullptr)
        return invalid<LONG>(FD_ERROR);
    XFORMOBJ* xform = FONTOBJ_pxoGetXform(fo);
    if (xform == nullptr)
        return FD_ERROR;
    if (mode == QFD_GLYPHANDBITMAP)
        return glyphAndBitmap(font, xform, glyph, data);
    if (mode == QFD_MAXEXTENTS)
        return maxExtents(pdev, font, xform, static_cast<FD_DEVICEMETRICS*>(buffer));
    return FD_ERROR;
}

BOOL font_QueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* fo, ULONG mode, HGLYPH* glyphs, void* widths, ULONG count)
{
    PdevState* pdev = validPdev(dhpdev);
    if (pdev == nullptr || fo == nullptr || glyphs == nullptr || widths == nullptr ||
        (mode != QAW_GETWIDTHS && mode != QAW_GETEASYWIDTHS))
        return invalid<BOOL>(FALSE);
    // Tested after the arguments but before the face, so an empty request succeeds whatever face
    // the font object names.
    if (count == 0)
        return TRUE;
    DeviceFont* font = font_OfFace(pdev, fo->iFace);
    XFORMOBJ* xform = FONTOBJ_pxoGetXform(fo);
    if (font == nullptr || xform == nullptr)
        return invalid<BOOL>(FALSE);
    // One transform serves the whole run, so the scale is worked out once, outside the loop.
    const LONG s = scaleOf(xform);
    auto* out = static_cast<USHORT*>(widths);
    for (ULONG i = 0; i < count; ++i)
        out[i] = static_cast<USHORT>(scaledWidth(s, widthOf(font, glyphs[i])));
    return TRUE;
}

ULONG font_GetGlyphMode(DHPDEV dhpdev, FONTOBJ*)
{
    return validPdev(dhpdev) != nullptr ? FO_HGLYPHS : invalid<ULONG>(0);
}
