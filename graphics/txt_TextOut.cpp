/*
 * Draws a string by sending its glyphs one at a time as outline or bitmap records. The entry point
 * checks its arguments, starts the drawing and flushes queued images, then applies the clip, fills
 * the opaque rectangle, sets the text colour, sends the glyphs and fills the extra rectangles; the
 * order matters because fills and text share one graphics state. The PDEV's text state carries two
 * things from call to call: the buffer in which records are built and the table that numbers the
 * job's fonts. Font number and character code form the key sent with an outline glyph.
 */
#include "txt_TextOut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "LastError.h"
#include "Loader.h"
#include "Memory.h"
#include "ddm_Value.h"
#include "gsf_Filter.h"
#include "pdev_Entry.h"
#include "pdev_Job.h"
#include "txt_GlyphRecord.h"
#include "util_Module.h"
#include "util_OsVersion.h"
#include "xlt_Hypot.h"
#include "xlt_Services.h"

namespace {

constexpr WORD kDdmHorizontalResolution = 20;
constexpr WORD kDdmCoverOnly = 381;
constexpr WORD kDdmGlyphBitmaps = 1335;
constexpr UINT kBoldResourceString = 18;
constexpr DWORD kMaxJobFonts = 0xFFFF;
constexpr LONG kOpaqueBrush = 2;

LONG setting(PdevState* pdev, WORD id)
{
    return static_cast<LONG>(ddm_GetEffectiveValue(pdev->devmode, pdev->printerData, id));
}

GraphicsStateFilter* filterOf(PdevState* pdev)
{
    return pdev->drawing.filter;
}

// The buffer glyph records are built in, grown on the PDEV heap as glyphs need.
BYTE* recordBuffer(PdevState* pdev, DWORD bytes)
{
    TextOutState& t = pdev->text;
    // The buffer is reused for the next glyph, so a record is valid only until the next call. Old
    // contents are not carried over when it grows, and a failed allocation leaves the old buffer
    // in place.
    if (bytes <= t.recordCapacity)
        return t.record;
    const DWORD capacity = std::max<DWORD>(bytes, 4096);
    auto* grown = static_cast<BYTE*>(HeapAlloc(pdev->heap, 0, capacity));
    if (grown == nullptr)
        return nullptr;
    if (t.record != nullptr)
        HeapFree(pdev->heap, 0, t.record);
    t.record = grown;
    t.recordCapacity = capacity;
    return grown;
}

bool nameIs(const IFIMETRICS* ifi, PTRDIFF offset, const char16_t* name)
{
    const auto* text = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + offset);
    // A leading @ marks the vertical variant of a face and is skipped. The comparison includes the
    // terminator, so a longer name does not match.
    if (*text == u'@')
        ++text;
    return std::char_traits<char16_t>::compare(text, name, std::char_traits<char16_t>::length(name) + 1) == 0;
}

// Bitmaps for item 1335, and for the two Chinese faces whose simulated bold outlines would blot.
bool bitmapForm(PdevState* pdev, FONTOBJ* font)
{
    if (setting(pdev, kDdmGlyphBitmaps) != 0)
        return true;
    if (!util_IsOsVersion51OrLater() || (font->flFontType & FO_SIM_BOLD) == 0)
        return false;
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    if (ifi == nullptr)
        return false;
    for (const char16_t* face : {u"\u4EFF\u5B8B_GB2312", u"\u6977\u4F53_GB2312"})
        if (nameIs(ifi, ifi->dpwszFamilyName, face) && nameIs(ifi, ifi->dpwszFaceName, face))
            return true;
    return false;
}

// The em height under the font's transform, in points.
float emPoints(PdevState* pdev, FONTOBJ* font)
{
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
    const LONG resolution = setting(pdev, kDdmHorizontalResolution);
    if (ifi == nullptr || xform == nullptr || resolution <= 0)
        return 0.0f;
    // A vertical em vector is transformed and its length measured, so rotation does not change the
    // size. The length is taken in sixteenths of a pixel: 1600 at 600 dpi is 100 pixels, or 12
    // points.
    const POINTL in{0, -ifi->fwdUnitsPerEm};
    POINTL out{0, 0};
    XFORMOBJ_Transform(xform, 1, &in, &out);
    return static_cast<float>(xlt_IntHypot(out.x, out.y)) / 16.0f * 72.0f / static_cast<float>(resolution);
}

LONG resourceNumber()
{
    WCHAR text[32] = {};
    if (LoadStringW(util_GetResourceModule(), kBoldResourceString, text, 32) <= 0)
        return 0;
    char narrow[32] = {};
    for (int i = 0; i < 31 && text[i] != 0; ++i)
        narrow[i] = static_cast<char>(text[i] < 0x80 ? text[i] : '?');
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. Text that is no number gives
    // 0, and a character outside ASCII, turned into ?, ends the number.
    return std::strtol(narrow, nullptr, 0);
}

BYTE boldOf(PdevState* pdev, float em)
{
    const GraphicsStateFilter* filter = filterOf(pdev);
    const LONG mode = filter != nullptr && filter->state != nullptr ? filter->state->graphicsMode[0] : 0;
    return pdev_BoldValue(resourceNumber(), mode, setting(pdev, kDdmHorizontalResolution), em);
}

int setTextColour(PdevState* pdev, BRUSHOBJ* brush, MIX mix)
{
    GraphicsStateFilter* filter = filterOf(pdev);
    if (gsf_SetRopMode(filter, 1, static_cast<LONG>(mix & 0xFF)) != 0)
        return -1;
    // A brush without a solid colour draws the text in black.
    const ULONG solid = brush->iSolidColor == 0xFFFFFFFFu ? 0 : brush->iSolidColor & 0xFFFFFF;
    // The engine's colour is 0x00RRGGBB: blue, green, red in memory, turned round for the filter.
    BYTE pixel[3];
    xlt_PixelOfColour(solid, pixel);
    BYTE bytes[3];
    auto* cell = static_cast<LONG*>(pdev->drawing.encoderState);
    if (pdev_InEscapeMode(pdev) == 1) {
        ienc_CheckImageColour(cell, &pdev->pageColours, pdev, pixel, 1, 1, nullptr, 0, kIencSpaceRgb, 24);
        if (pdev_EscapeModeValue(pdev) != 0)
            return gsf_SetColourPattern(filter, 2, solid);
        xlt_PixelToFilter(pixel, bytes);
        return gsf_SetSolidColor(filter, 2, 4, bytes);
    }
    ienc_CheckImageColour(cell, &pdev->pageColours, pdev, pixel, 1, 1, nullptr, 0, kIencSpaceRgb, 24);
    BYTE converted[3] = {};
    // Result 1 passes through xlt_PixelToFilter before it reaches the filter, result 2 goes there
    // as it is, and anything else fails the call.
    const int colour = clr_ConvertImage(static_cast<ColourRecord*>(pdev->drawing.colourRecord), cell, pdev,
                                        pdev->devmode, pdev->printerData, pixel, converted, 1, 1, kClrText, 1);
    if (colour == 1) {
        xlt_PixelToFilter(converted, bytes);
        return gsf_SetSolidColor(filter, 2, 4, bytes);
    }
    if (colour == 2)
        return gsf_SetSolidColor(filter, 2, 3, converted);
    return -1;
}

int fillRect(PdevState* pdev, BRUSHOBJ* brush, POINTL* origin, MIX mix, const RECTL* rect)
{
    GraphicsStateFilter* filter = filterOf(pdev);
    const ROP4 rop4 = xlt_MixToRop4(mix);
    // This call reports failure as 0, while the filter calls below report success as 0.
    if (xlt_SelectBrush(pdev, kOpaqueBrush, origin, brush, &rop4) == 0)
        return -1;
    if (gsf_SetFillMode(filter, 1) != 0 || gsf_SetDrawMode(filter, 2) != 0)
        return -1;
    return gsf_DrawRectangle(filter, rect);
}

int drawOutline(PdevState* pdev, FONTOBJ* font, const GLYPHPOS& at, DWORD key, BYTE embolden, float em)
{
    HGLYPH hg = at.hg;
    GLYPHDATA* glyph = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &hg, reinterpret_cast<void**>(&glyph)) != 1 || glyph == nullptr)
        return -1;
    OutlineCounts counts{};
    if (!txt_CountOutline(glyph->gdf.ppo, &counts))
        return -1;
    BYTE* record = recordBuffer(pdev, txt_OutlineRecordSize(counts));
    const BYTE italic = (font->flFontType & FO_SIM_ITALIC) != 0 ? 1 : 0;
    if (record == nullptr || !txt_BuildOutlineRecord(glyph->gdf.ppo, counts, embolden, italic, em, record))
        return -1;
    return hbc_DrawDataFont(pdev->channel, static_cast<float>(at.ptl.x), static_cast<float>(at.ptl.y), key,
                            reinterpret_cast<const GlyphRecord*>(record));
}

int drawBitmap(PdevState* pdev, FONTOBJ* font, const GLYPHPOS& at)
{
    HGLYPH hg = at.hg;
    GLYPHDATA* glyph = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<void**>(&glyph)) != 1 || glyph == nullptr ||
        glyph->gdf.pgb == nullptr)
        return -1;
    const DWORD size = txt_BitmapRecordSize(glyph->gdf.pgb);
    // Size 0 means the glyph does not fit the record's fields; it must stop here because the
    // builder does not check.
    BYTE* record = size != 0 ? recordBuffer(pdev, size) : nullptr;
    if (record == nullptr)
        return -1;
    txt_BuildBitmapRecord(glyph->gdf.pgb, record);
    return gsf_DrawDataFont(filterOf(pdev), at.ptl.x, at.ptl.y, reinterpret_cast<const GlyphRecord*>(record));
}

int drawGlyphs(PdevState* pdev, STROBJ* text, FONTOBJ* font)
{
    const bool bitmaps = bitmapForm(pdev, font);
    const float em = emPoints(pdev, font);
    const BYTE embolden = (font->flFontType & FO_SIM_BOLD) != 0 ? boldOf(pdev, em) : 0;
    const DWORD number = bitmaps ? 0 : txt_JobFontNumber(pdev, font->iUniq);
    POINTL first{0, 0};
    // Counts over the whole string, not per batch, because the fixed advance and the character
    // lookup both need the position in the string.
    ULONG index = 0;
    BOOL more = TRUE;
    while (more) {
        ULONG count = 0;
        GLYPHPOS* positions = nullptr;
        if (text->pgp != nullptr) {
            positions = text->pgp;
            count = text->cGlyphs;
            more = FALSE;
        } else {
            more = STROBJ_bEnum(text, &count, &positions);
        }
        for (ULONG i = 0; i < count && positions != nullptr; ++i, ++index) {
            GLYPHPOS at = positions[i];
            if (index == 0)
                first = at.ptl;
            if (text->ulCharInc != 0) {
                // With a fixed advance each position is computed from the first glyph's: at
                // advance 10, glyph 3 lies 30 along the axis, or -30 when reversed.
                const LONG step = static_cast<LONG>(index * text->ulCharInc) * ((text->flAccel & SO_REVERSED) ? -1 : 1);
                at.ptl = first;
                if ((text->flAccel & SO_VERTICAL) != 0)
                    at.ptl.y += step;
                else
                    at.ptl.x += step;
            }
            const WCHAR code = text->pwszOrg != nullptr && index < text->cGlyphs ? text->pwszOrg[index]
                                                                                 : static_cast<WCHAR>(at.hg);
            // Font 3 and code 0x41 give 0x00030041; the number never passes 65535, so it fits the
            // upper half.
            const DWORD key = number != 0 ? number << 16 | code : 0;
            if ((bitmaps ? drawBitmap(pdev, font, at) : drawOutline(pdev, font, at, key, embolden, em)) != 0)
                return -1;
        }
        // An enumeration that claims more but delivers nothing would otherwise loop forever.
        if (count == 0)
            break;
    }
    return 0;
}

// The job's font numbers: an open-addressing table of engine ids on the PDEV heap.
DWORD fontHash(ULONG uniq, DWORD capacity)
{
    // The capacity starts at 64 and doubles, so it is a power of two and the mask works as a
    // remainder.
    return (uniq * 2654435761u) & (capacity - 1);
}

// The slot holding uniq, else the free slot where it would go.
DWORD fontSlot(const TextOutState& t, ULONG uniq)
{
    DWORD slot = fontHash(uniq, t.capacity);
    // A number of 0 marks a free slot, whatever stale id it holds. The search ends because at
    // least half the slots stay free.
    while (t.number[slot] != 0 && t.uniq[slot] != uniq)
        slot = (slot + 1) & (t.capacity - 1);
    return slot;
}

bool fontTableAllocate(PdevState* pdev, TextOutState& t, DWORD capacity)
{
    auto* uniqs = static_cast<ULONG*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, capacity * sizeof(ULONG)));
    auto* numbers = static_cast<DWORD*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, capacity * sizeof(DWORD)));
    if (uniqs == nullptr || numbers == nullptr) {
        HeapFree(pdev->heap, 0, uniqs);
        HeapFree(pdev->heap, 0, numbers);
        return false;
    }
    if (t.uniq != nullptr)
        HeapFree(pdev->heap, 0, t.uniq);
    if (t.number != nullptr)
        HeapFree(pdev->heap, 0, t.number);
    t.uniq = uniqs;
    t.number = numbers;
    t.capacity = capacity;
    return true;
}

// Twice the slots, the numbered fonts moved over.
bool fontTableGrow(PdevState* pdev, TextOutState& t)
{
    TextOutState old = t;
    // Cleared so that the allocation does not free the old arrays, which are still needed for the
    // move; on failure the saved copy is put back.
    t.uniq = nullptr;
    t.number = nullptr;
    if (!fontTableAllocate(pdev, t, old.capacity * 2)) {
        t = old;
        return false;
    }
    for (DWORD i = 0; i < old.capacity; ++i)
        if (old.number[i] != 0) {
            // The slot depends on the capacity, so each font is placed anew but keeps its number,
            // and keys already sent keep their meaning.
            const DWORD slot = fontSlot(t, old.uniq[i]);
            t.uniq[slot] = old.uniq[i];
            t.number[slot] = old.number[i];
        }
    HeapFree(pdev->heap, 0, old.uniq);
    HeapFree(pdev->heap, 0, old.number);
    return true;
}

// Only four zeros end the list; an empty rectangle elsewhere, such as one with all sides at 5,
// does not.
bool rectEnds(const RECTL& r)
{
    return r.left == r.right && r.top == r.bottom && r.left == 0 && r.top == 0;
}

}

DWORD txt_JobFontNumber(PdevState* pdev, ULONG uniq)
{
    TextOutState& t = pdev->text;
    if (t.jobId != pdev->jobId || t.capacity == 0) {
        // A new job numbers its fonts from 1 again.
        if (t.capacity == 0 && !fontTableAllocate(pdev, t, 64))
            return 0;
        // Clearing the numbers alone empties the table; the ids left behind are ignored.
        if (t.jobId != pdev->jobId)
            std::memset(t.number, 0, t.capacity * sizeof(DWORD));
        t.count = 0;
        t.jobId = pdev->jobId;
    }
    DWORD slot = fontSlot(t, uniq);
    if (t.number[slot] != 0)
        return t.number[slot] <= kMaxJobFonts ? t.number[slot] : 0;
    // The table stays at most half full.
    if ((t.count + 1) * 2 > t.capacity) {
        // With 64 slots the 33rd font comes here, as 33 x 2 is above 64. The slot must then be
        // looked up again, because growing moves the entries.
        if (!fontTableGrow(pdev, t))
            return 0;
        slot = fontSlot(t, uniq);
    }
    t.uniq[slot] = uniq;
    t.number[slot] = ++t.count;
    return t.count <= kMaxJobFonts ? t.count : 0;
}

BYTE pdev_BoldValue(LONG a, LONG graphicsMode, LONG resolution, float emPoints)
{
    double c = 0;
    if (graphicsMode == 1 || graphicsMode == 2)
        c = a != 0 ? 360 : 485;
    else if (a != 0)
        c = 640;
    else
        return 0;
    // At 600 dpi and 12 points x is 1200; with graphics mode 1 and a at 0 the divisor is 485, 2.47
    // rounds to 2 and the result is 10.
    const double x = static_cast<double>(resolution) * emPoints * 100.0 / 600.0;
    LONG n = 0;
    // Past 2900 the value grows by one per 600 whatever the divisor, and the fraction is cut, not
    // rounded: x 3500 with divisor 485 gives 1 + 5.98 = 6.98, so 6 and a result of 14. The cap of
    // 247 keeps n + 8 within a byte.
    if (x > 2900)
        n = static_cast<LONG>(std::min((x - 2900) / 600 + 2900 / c, 247.0));
    else
        n = std::lround(x / c);
    return n == 0 ? 0 : static_cast<BYTE>(n + 8);
}

BOOL pdev_TextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                  BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix)
{
    auto* pdev = surface != nullptr ? static_cast<PdevState*>(surface->dhpdev) : nullptr;
    if (text == nullptr || font == nullptr || foreground == nullptr || !pdev_IsValid(pdev))
        return FALSE;
    if ((pdev->ddiFlags & kDdiError) != 0)
        return FALSE;
    // For a fax device with this setting at 1 the text is reported as drawn, but nothing is sent.
    if (pdev->fax.device != 0 && setting(pdev, kDdmCoverOnly) == 1)
        return TRUE;
    if (pdev_BeginDrawing(pdev) == -1 || xlt_FlushImageQueue(pdev, 0) != 0)
        return FALSE;
    if (pdev_EscapeModeDraws(pdev) == 0 &&
        xlt_ApplyClip(pdev, pdev_InEscapeMode(pdev) == 1 ? nullptr : clip, nullptr) == 0)
        return FALSE;
    if (opaque != nullptr && fillRect(pdev, opaqueBrush, origin, mix, opaque) != 0)
        return FALSE;
    // Must follow the opaque fill, which selects its own brush.
    if (gsf_SetDrawMode(filterOf(pdev), 2) != 0 || setTextColour(pdev, foreground, mix) != 0)
        return FALSE;
    if (drawGlyphs(pdev, text, font) != 0)
        return FALSE;
    // These use the text's own brush and come last, since fillRect selects a brush and sets the
    // modes again.
    for (const RECTL* r = extra; r != nullptr && !rectEnds(*r); ++r)
        if (fillRect(pdev, foreground, origin, mix, r) != 0)
            return FALSE;
    return TRUE;
}
