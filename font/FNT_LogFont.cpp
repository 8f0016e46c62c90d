// The logical font: the caller's font record under the current matrix becomes a GDI font in the
// page's memory context, with the geometry the text runs work with and the choice between the
// outline-capable path and TextOut.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "FNT_EngineState.h"
#include "FNT_GlyphData.h"
#include "MEM_Manager.h"

namespace {
// One less than GDI's array, so the zero left by the cleared structure still ends a name of full
// length.
constexpr size_t kFaceChars = LF_FACESIZE - 1;
constexpr int32_t kSmallFont = 50;

// Brings an angle into [0, 360) a whole turn at a time: -90 becomes 270 and 360 becomes 0.
double turn(double degrees)
{
    while (degrees < 0.0)
        degrees += 360.0;
    while (degrees >= 360.0)
        degrees -= 360.0;
    return degrees;
}

// What the engine may vary between two tries at the same font record; height and width are device
// pixels, escapement is tenths of a degree.
struct FontRequest {
    int32_t height;
    int32_t width;
    int32_t escapement;
    int32_t weight;
};

// The fields both kinds of GDI logical font share.
template <class LogFont> LogFont logFont(const IMG_LogFont& f, const FontRequest& r)
{
    LogFont lf{};
    lf.lfHeight = r.height;
    lf.lfWidth = r.width;
    lf.lfEscapement = lf.lfOrientation = r.escapement;
    lf.lfWeight = r.weight;
    lf.lfItalic = f.italic;
    lf.lfUnderline = f.underline;
    lf.lfStrikeOut = f.strikeOut;
    lf.lfCharSet = f.charSet;
    lf.lfOutPrecision = f.outPrecision;
    lf.lfClipPrecision = f.clipPrecision;
    lf.lfQuality = f.quality;
    lf.lfPitchAndFamily = f.pitchAndFamily;
    return lf;
}

// UTF-16 names come big-endian, two bytes a character; either kind holds at most 31.
HGDIOBJ createFont(const IMG_LogFont& f, const FontRequest& r)
{
    if (f.faceNameEncoding == 2) {
        LOGFONTW lf = logFont<LOGFONTW>(f, r);
        // Rounds an odd byte count up to a whole character: 5 bytes make 3 characters.
        const size_t chars = std::min<size_t>((f.lfFaceNameSize - 1) / 2 + 1, kFaceChars);
        // The second condition keeps the low byte of the last pair inside the record's name array,
        // whatever size the record states.
        for (size_t i = 0; i < chars && 2 * i + 1 < IMG_FACE_NAME_BYTES; ++i)
            lf.lfFaceName[i] = static_cast<WCHAR>(f.faceName[2 * i] << 8 | f.faceName[2 * i + 1]);
        return CreateFontIndirectW(&lf);
    }
    LOGFONTA lf = logFont<LOGFONTA>(f, r);
    std::memcpy(lf.lfFaceName, f.faceName, std::min<size_t>(f.lfFaceNameSize, kFaceChars));
    return CreateFontIndirectA(&lf);
}

// Puts the saved font back and deletes the current one.
void dropFont(FntGdiEngine* e)
{
    // A null savedFont means that none of the engine's fonts is selected, so there is nothing to
    // delete.
    if (e->savedFont == nullptr)
        return;
    // The saved font must go in first, because GDI does not delete a font that is still selected;
    // SelectObject hands back the one it replaced.
    HGDIOBJ current = SelectObject(e->memoryContext, e->savedFont);
    if (current != nullptr)
        DeleteObject(current);
    e->savedFont = nullptr;
}

// Dropping the old font first means savedFont holds the context's own font and not one made here.
// If creation or selection fails, the context stays on its own font and savedFont stays null.
void selectFont(FntGdiEngine* e, const FontRequest& r)
{
    dropFont(e);
    HGDIOBJ font = createFont(e->font, r);
    HGDIOBJ previous = font != nullptr ? SelectObject(e->memoryContext, font) : nullptr;
    if (previous != nullptr)
        e->savedFont = previous;
    else if (font != nullptr)
        DeleteObject(font);
}

// The zero-terminated string at an offset of the outline metrics, or null when it lies outside.
const char* metricString(const uint8_t* metrics, uint32_t size, const void* field)
{
    // GDI declares these fields as pointers but stores byte offsets from the start of the metrics
    // block.
    const auto offset = reinterpret_cast<uintptr_t>(field);
    if (offset == 0 || offset >= size || std::memchr(metrics + offset, 0, size - offset) == nullptr)
        return nullptr;
    return reinterpret_cast<const char*>(metrics + offset);
}

enum class StyleName { Other, Regular, Bold };

// Whether the font can be drawn from outlines; the face's style name when it can.
bool outlineCapable(FntGdiEngine* e, int32_t lfHeight, StyleName* style)
{
    const IMG_LogFont& f = e->font;
    // Asked without a buffer, GDI returns the bytes needed, or 0 when the selected font has no
    // outline metrics, as with raster fonts.
    const UINT n = GetOutlineTextMetricsA(e->memoryContext, 0, nullptr);
    // Heights from -49 to 49 count as small, whichever sign convention the record uses.
    const bool small = lfHeight > -kSmallFont && lfHeight < kSmallFont;
    if (e->noOutline != 0 || static_cast<int32_t>(n) <= 0 || (small && (f.style & 1) != 0 && f.weight > 400) ||
        (small && e->rotation != 0.0 && (f.style & 2) != 0 && (f.italic == 1 || f.width != 0)))
        return false;
    auto* metrics = static_cast<uint8_t*>(MEM_Alloc(e->pool, n));
    if (metrics == nullptr)
        return false;
    std::memset(metrics, 0, n);
    // Stays true with style Other when the second metrics call fails, so only a name that was read
    // can rule the font out here.
    bool capable = true;
    *style = StyleName::Other;
    if (GetOutlineTextMetricsA(e->memoryContext, n, reinterpret_cast<OUTLINETEXTMETRICA*>(metrics)) != 0) {
        const auto* otm = reinterpret_cast<const OUTLINETEXTMETRICA*>(metrics);
        const char* full = metricString(metrics, n, otm->otmpFullName);
        capable = full == nullptr || std::strncmp(full, "JUSTSYSTEM", 10) != 0;
        if (const char* name = metricString(metrics, n, otm->otmpStyleName)) {
            if (std::strcmp(name, "Regular") == 0 || std::strcmp(name, "\x95\x57\x8F\x80") == 0)
                *style = StyleName::Regular;
            else if (std::strcmp(name, "Bold") == 0 || std::strcmp(name, "Bold Italic") == 0)
                *style = StyleName::Bold;
        }
    }
    MEM_Free(e->pool, metrics);
    return capable;
}
} // namespace

// Returns 1 only before the engine is touched. After that the order matters: the unturned font is
// selected and examined, perhaps replaced by a turned or regular one, and measured last.
int32_t FNT_Engine_SetLogFont(FntGdiEngine* e, FntFontRecord* font, const double* matrix)
{
    if (e == nullptr || font == nullptr || matrix == nullptr || font->escapement != font->orientation)
        return 1;
    const double escapement = turn(font->escapement / 10.0);
    double angle = 0.0, sx = 0.0, sy = 0.0;
    if (FNT_DecomposeMatrix(matrix, &angle, &sx, &sy) != 0)
        return 1;
    e->rotation = turn(font->orientation / 10.0 + angle);
    e->escapement = escapement;
    e->scaleX = sx;
    e->scaleY = sy;
    // Written to the caller's record before it is copied, so both records carry the same style.
    if (font->style == 0)
        font->style = e->defaultStyleFlags;
    std::memcpy(e->matrix, matrix, sizeof(e->matrix));
    e->font = *font;
    const double h = font->height * sy;
    // Rounds halves away from zero: height -10 at scale 1.25 gives -12.5, then -13. The sign must
    // survive, as GDI reads a negative height as character height and a positive one as cell
    // height.
    const int32_t lfHeight = FNT_SaturateInt32(std::trunc(font->height >= 0 ? h + 0.5 : h - 0.5));
    const int32_t lfWidth = FNT_SaturateInt32(std::trunc(font->width * sx + 0.5));
    FontRequest request{lfHeight, lfWidth, 0, font->weight};
    // outlineCapable queries whatever font the context holds, so the font has to be selected
    // before the test.
    selectFont(e, request);
    StyleName style = StyleName::Other;
    e->outlineCapable = outlineCapable(e, lfHeight, &style) ? 1 : 0;
    if (e->outlineCapable == 0 && e->rotation != 0.0) {
        // GDI turns the glyphs itself.
        request.escapement = FNT_SaturateInt32(std::trunc(3600.0 - e->rotation * 10.0));
        selectFont(e, request);
    } else if (e->outlineCapable != 0 && font->weight > 400 && (font->style & 1) != 0) {
        if (style == StyleName::Regular) {
            // No bold face: GDI draws the regular one and the engine emboldens its outlines.
            request.weight = 400;
            selectFont(e, request);
        } else if (style == StyleName::Bold) {
            // The face GDI picked is already bold, so the engine's copy loses its bold weight and
            // low six style bits; the caller's record keeps both.
            e->font.style &= 0xC0;
            e->font.weight = 400;
        } else {
            // With no recognised style name only the lowest style bit is cleared, and the weight
            // stays as requested.
            e->font.style &= static_cast<uint8_t>(~1u);
        }
    }
    // Read after the last selectFont, so the numbers describe the font that will be drawn with.
    TEXTMETRICA tm{};
    (void)GetTextMetricsA(e->memoryContext, &tm);
    // A positive height covers the whole cell; otherwise the internal leading is taken off to
    // leave the character height.
    const double em = font->height >= 0 ? tm.tmHeight : tm.tmHeight - tm.tmInternalLeading;
    // At 600 dots per inch an em of 100 pixels gives 12 points; without a resolution the size is
    // 0.
    e->pointSize = e->resolutionY > 0 ? static_cast<float>(72.0 / e->resolutionY * em) : 0.0f;
    font->result = tm.tmCharSet;
    e->font.result = tm.tmCharSet;
    return 0;
}
