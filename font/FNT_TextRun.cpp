/*
 * Draws one run of text from its code bytes and pitch values. FNT_Engine_DrawText first turns the
 * pitches into whole-pixel advances, which the measuring, the recording and the glyph loops all
 * share, and then aligns the start point in user units before transforming it to device pixels.
 * Clip, fills, decorations, recording and glyphs follow in that order, so later ones lie over
 * earlier ones, and each is skipped once a step has failed. The caller's position moves only when
 * all the drawing succeeded, while a pushed clip is restored either way.
 */
#include "FNT_TextRun.h"

#include <cmath>

#include "FNT_EngineState.h"
#include "FNT_GlyphData.h"
#include "FNT_GlyphRender.h"
#include "FNT_Register.h"
#include "Imager/IMG_TextRecords.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PageManager.h"

namespace {

int32_t saturate(int64_t v)
{
    // The comparison is made in 64 bits, before the cast, so sums beyond the int32 range stop at
    // its ends instead of wrapping.
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

int32_t truncated(double v)
{
    return FNT_SaturateInt32(std::trunc(v));
}

// k: 0 left, 1/2 centre, 1 right.
double horizontal(int32_t alignment)
{
    switch (alignment & 0x0C) {
    case 8:
        return 0.5;
    case 12:
        return 1.0;
    default:
        return 0.0;
    }
}

FntPoint transform(const double* m, const double* v)
{
    return FntPoint{m[0] * v[0] + m[2] * v[1] + m[4], m[1] * v[0] + m[3] * v[1] + m[5]};
}

// Gives the run's block back to the pool on every way out of FNT_Engine_DrawText, including its
// early returns.
struct RunMemory {
    MEM_Manager* pool;
    void* block;
    ~RunMemory()
    {
        if (block != nullptr)
            MEM_Free(pool, block);
    }
};
} // namespace

// In mode 1 a value is the distance from the run's start to the end of its character; in mode 2 it
// is that character's own width. Both are first made into a reach from the start, and the advance
// is what is left after the advances already given out.
bool FNT_Advances(int32_t pitchMode, const float* v, int32_t n, double sx, int32_t* p)
{
    if (pitchMode != 1 && pitchMode != 2)
        return false;
    int64_t sum = 0;
    double total = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        total += v[i];
        // Truncating the reach instead of each width keeps rounding errors from adding up. In mode
        // 2 with scale 1, three widths of 3.4 reach 3, 6 and 10, so the advances are 3, 3 and 4
        // and not 3, 3 and 3.
        const int32_t reach = truncated((pitchMode == 1 ? double(v[i]) : total) * sx);
        p[i] = i == 0 && pitchMode == 1 ? reach : saturate(int64_t{reach} - sum);
        sum += p[i];
    }
    return true;
}

// The width is all advances but the last, plus the measured width of the last character, so the
// last pitch value has no effect on it. Advances 10, 15 and 6 with a last character 7 wide give
// 32.
int32_t FNT_MeasureText(FntGdiEngine* e, const IMG_CodeText* text, const int32_t* p, FntTextExtents* out)
{
    if (!FNT_CodeTypeKnown(text->codeType))
        return 1;
    // Zeroed because the result of the metrics call is not checked.
    TEXTMETRICA tm{};
    (void)GetTextMetricsA(e->memoryContext, &tm);
    *out = FntTextExtents{tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading, 0};
    int64_t width = 0;
    for (int32_t i = 0; i + 1 < text->pitchLength; ++i)
        width += p[i];
    FntCharacter last{};
    const auto* codes = static_cast<const uint8_t*>(text->codePtr);
    if (FNT_LastCharacter(text->codeType, codes, text->codeSize, &last)) {
        SIZE size{};
        if (FNT_CodeTypeWide(text->codeType)) {
            const WCHAR wide = static_cast<WCHAR>(last.code);
            (void)GetTextExtentPoint32W(e->memoryContext, &wide, 1, &size);
        } else {
            // A two-byte character is split back into lead and trail; for a single byte the length
            // of 1 leaves the second element unread.
            const char bytes[2] = {static_cast<char>(last.size == 2 ? last.code >> 8 : last.code),
                                   static_cast<char>(last.code & 0xFF)};
            (void)GetTextExtentPoint32A(e->memoryContext, bytes, last.size, &size);
        }
        width += size.cx;
    }
    out->width = saturate(width);
    return 0;
}

void FNT_AlignBaseline(const FntGdiEngine* e, int32_t alignment, double* s, double* end,
                       const FntTextExtents& x)
{
    // The extents are device pixels while start and end are in user units, so they are divided by
    // the scales.
    const double w = x.width / e->scaleX;
    const double a = x.ascent / e->scaleY;
    const double d = x.descent / e->scaleY;
    const double k = horizontal(alignment);
    double m = 0.0;
    // The given point may lie on the baseline (2), at the bottom (3) or at the top of the text; m
    // is the way down from it to the baseline, so bottom alignment gives a negative one.
    switch (alignment & 3) {
    case 2:
        break;
    case 3:
        m = -d;
        break;
    default:
        m = a;
        break;
    }
    const bool update = (alignment & 0x30) == FNT_ALIGN_UPDATE;
    // Left runs leave the point at their end, right runs at their start less the width.
    const double forward = k == 0.0 ? 1.0 : k == 1.0 ? -1.0 : 0.0;
    // Without escapement the run lies along x and the offsets apply directly.
    if (e->escapement == 0.0) {
        s[0] -= k * w;
        s[1] += m;
        if (update)
            end[0] += forward * w;
        return;
    }
    const FntPoint along = FNT_Along(e->rotation);
    // The shift along the run follows its direction, the vertical one the perpendicular. A centred
    // run 40 wide at 90 degrees moves its start by -20 in y.
    s[0] -= k * w * along.x;
    s[1] -= k * w * along.y;
    s[0] += m * -along.y;
    s[1] += m * along.x;
    if (update) {
        end[0] += forward * w * along.x;
        end[1] += forward * w * along.y;
    }
}

void FNT_AlignCell(const FntGdiEngine* e, int32_t alignment, double* q, const FntTextExtents& x)
{
    const double w = x.width / e->scaleX;
    const double a = x.ascent / e->scaleY;
    const double h = x.height / e->scaleY;
    const double k = horizontal(alignment);
    double m = 0.0;
    // Here the target is the top of the cell, so top alignment needs no shift, the baseline goes
    // up by the ascent and the bottom by the full height.
    switch (alignment & 3) {
    case 2:
        m = -a;
        break;
    case 3:
        m = -h;
        break;
    default:
        break;
    }
    const FntPoint along = FNT_Along(e->escapement);
    q[0] += -k * w * along.x + m * -along.y;
    q[1] += -k * w * along.y + m * along.x;
}

int32_t FNT_RegisterText(FntGdiEngine* e, FntPoint sd, const IMG_CodeText* text, const FntTextExtents& x,
                         const int32_t* p, const FntCharacter* characters, int32_t count)
{
    const FntPoint along = FNT_Along(e->rotation);
    // A font result of 2 records the characters under type 4 whatever the run's own type is.
    const int32_t codeType = e->font.result == 2 ? 4 : text->codeType;
    int64_t s = 0;
    for (int32_t i = 0; i < count; ++i) {
        const double u0 = double(s);
        const double u1 = double(s + p[i]);
        const double up = -x.ascent;
        const double down = x.descent;
        // Corners run top left, top right, bottom right, bottom left as seen along the run. Each
        // cell starts where the one before it ended.
        const double corners[8] = {
            sd.x + u0 * along.x - up * along.y,   sd.y + u0 * along.y + up * along.x,
            sd.x + u1 * along.x - up * along.y,   sd.y + u1 * along.y + up * along.x,
            sd.x + u1 * along.x - down * along.y, sd.y + u1 * along.y + down * along.x,
            sd.x + u0 * along.x - down * along.y, sd.y + u0 * along.y + down * along.x,
        };
        if (FNT_Register_Add(e->fontRegister, codeType, characters[i].code, corners) != 0)
            return 1;
        s += p[i];
    }
    return 0;
}

int32_t FNT_Engine_DrawText(FntGdiEngine* e, double* position, IMG_CodeText* text, int32_t flags,
                            const double* rectangle)
{
    if (e == nullptr || position == nullptr || text == nullptr || text->pitchData == nullptr ||
        text->codePtr == nullptr || text->pitchLength <= 0 || text->codeSize < 0)
        return 1;
    const int32_t n = text->pitchLength;
    // Computed in 64 bits, so a pitch count too large for the allocator's 32-bit size is refused
    // instead of wrapping to a small block.
    const uint64_t bytes = uint64_t(n) * (sizeof(int32_t) + sizeof(FntCharacter));
    RunMemory memory{e->pool, bytes <= UINT32_MAX ? MEM_Alloc(e->pool, static_cast<uint32_t>(bytes)) : nullptr};
    if (memory.block == nullptr)
        return 1;
    auto* p = static_cast<int32_t*>(memory.block);
    // The characters share the block, behind the n advances; this order keeps both arrays aligned.
    auto* characters = reinterpret_cast<FntCharacter*>(p + n);
    if (!FNT_Advances(text->pitchMode, static_cast<const float*>(text->pitchData), n, e->scaleX, p))
        return 1;
    FntTextExtents extents{};
    if (FNT_MeasureText(e, text, p, &extents) != 0)
        return 1;
    double start[2] = {position[0], position[1]};
    double end[2] = {position[0], position[1]};
    // When the run's alignment equals the engine's, start and end both stay at the given position.
    if (text->attribute != e->alignment)
        FNT_AlignBaseline(e, text->attribute, start, end, extents);
    // Starts again from the given position, not from the aligned start, because the cell path has
    // its own alignment.
    double cell[2] = {position[0], position[1]};
    if (e->outlineCapable == 0)
        FNT_AlignCell(e, text->attribute, cell, extents);
    bool pushed = false;
    int32_t result = 0;
    // The clip comes before any filling, so the background and decorations are confined to the
    // rectangle as well as the glyphs.
    if ((flags & 1) != 0)
        result = FNT_PrepareTextClip(e, rectangle, &pushed);
    // The three colour bytes fill the upper bytes and the lowest stays 0: 0x12, 0x34, 0x56 become
    // 0x12345600.
    const int32_t background = static_cast<int32_t>(uint32_t(text->bkColor[0]) << 24 |
                                                    uint32_t(text->bkColor[1]) << 16 | uint32_t(text->bkColor[2]) << 8);
    if (result == 0 && (flags & 2) != 0)
        result = FNT_FillOpaqueRect(e, rectangle, background);
    const FntPoint sd = transform(e->matrix, start);
    const FntPoint qd = transform(e->matrix, cell);
    if (result == 0 && text->bkTransparency == 2)
        result = FNT_DrawBackgroundBox(e, sd, extents, background);
    if (result == 0 && e->font.underline == 1)
        result = FNT_DrawUnderline(e, sd, extents);
    if (result == 0 && e->font.strikeOut == 1)
        result = FNT_DrawStrikeOut(e, sd, extents);
    // Writes at most n characters, which is the room kept for them and the number of advances they
    // are paired with.
    const int32_t count = FNT_DrawnCharacters(text->codeType, static_cast<const uint8_t*>(text->codePtr),
                                              text->codeSize, n, characters);
    if (result == 0 && e->recording != 0)
        result = FNT_RegisterText(e, sd, text, extents, p, characters, count);
    if (result == 0) {
        // Outline glyphs start from the baseline origin, the others from the cell corner; the
        // decorations above use the baseline origin in both cases.
        const FntPoint origin = e->outlineCapable != 0 ? sd : qd;
        const FntPoint from{double(truncated(origin.x + 0.5)), double(truncated(origin.y + 0.5))};
        result = e->outlineCapable != 0 ? FNT_DrawGlyphsOutline(e, from, text->codeType, characters, count, p)
                                        : FNT_DrawGlyphsGdi(e, from, text->codeType, characters, count, p);
    }
    if (result == 0)
        position[0] = end[0], position[1] = end[1];
    // Runs after a failure too, so the caller's clip does not stay replaced; a failed restore
    // makes the whole call fail.
    if (pushed && PM_RestoreClip(e->pageManager) != 0)
        result = 1;
    return result;
}
