// What the filter always sends: clips, paths, shapes, patterns, images, text, the job and page
// frame; each coordinate command in its integer form when the values fit, else its float form.
#include "Memory.h"
#include "gsf_Filter.h"

// gsf_AddLinePath and gsf_AddBezierPath read an array of POINTL as a plain run of LONG, x and y in
// turn; padding in the structure would shift the coordinates.
static_assert(sizeof(POINTL) == 2 * sizeof(LONG) && sizeof(RECTL) == 4 * sizeof(LONG));

namespace {

// The 16-bit pixel range in sixteenths: -32768 x 16 = -524288, and 32767 x 16 + 15 = 524287. The
// largest whole pixel is 524272; the 15 values above it fail the test of the low bits.
constexpr LONG kFixedMin = -524288;
constexpr LONG kFixedMax = 524287;
// A power of two, so multiplying by it gives exactly what dividing by 16 gives.
constexpr float kSixteenth = 0.0625f;

OutputChannel* channelOf(GraphicsStateFilter* filter)
{
    // Lets the short forwarding functions take a null filter without reading it; the emitter then
    // gets a null channel and gives the answer.
    return filter != nullptr ? filter->channel : nullptr;
}

// Nonzero unless v is in -32768..32767, and unless v (28.4) is a whole pixel in that range: a
// rectangle's four answers are joined without a branch, as each rectangle drawn asks.
DWORD missesInt16(LONG v)
{
    // The offset moves the range to 0..65535, so one shift tests both ends: 32767 gives 65535 >>
    // 16 = 0, 32768 gives 1, and -32769 wraps to 0xFFFFFFFF and gives 0xFFFF.
    return (static_cast<DWORD>(v) + 0x8000u) >> 16;
}

// The range must span exactly 2 to the power 20 values for the shift by 20 in missesFixed16 to
// test both its ends.
static_assert(kFixedMax - kFixedMin == (1 << 20) - 1);
DWORD missesFixed16(LONG v)
{
    // The low four bits are the fraction: 24 (1.5 pixels) leaves 8 and misses, 32 (2 pixels)
    // leaves 0. The second part is nonzero outside the range, as values below it wrap to large
    // unsigned numbers.
    return (static_cast<DWORD>(v) & 15) | (static_cast<DWORD>(v) - static_cast<DWORD>(kFixedMin)) >> 20;
}

bool fits16(LONG v)
{
    return missesInt16(v) == 0;
}

// After a pattern the solid colour and the raster pattern must be sent anew.
int patternSent(GraphicsStateFilter* filter, int rc)
{
    // When the emitter failed, the pattern is not taken as sent, so the kept colour and raster
    // copy stay valid for comparison.
    if (rc != 0)
        return -1;
    gst_ForgetSolidColour(filter->state);
    gst_FreeRasterCopy(filter->state);
    return 0;
}

// Whole pixels of 28.4 points for the integer form: on the stack for a short run.
constexpr DWORD kStackPoints = 128;

}

bool gsf_IntsFitInt16(const LONG* values, DWORD count)
{
    // A count of 0 fits, here and in the two tests below, so an empty run takes the integer form.
    for (DWORD i = 0; i < count; ++i)
        if (!fits16(values[i]))
            return false;
    return true;
}

bool gsf_FloatsFitInt16(const float* values, DWORD count)
{
    for (DWORD i = 0; i < count; ++i) {
        const float v = values[i];
        // Written as a negated range so that NaN, which fails each comparison, is refused before
        // the cast, which is undefined for it.
        if (!(v >= -32768.0f && v <= 32767.0f) || v != static_cast<float>(static_cast<LONG>(v)))
            return false;
    }
    return true;
}

bool gsf_FixedFitInt16(const LONG* values, DWORD count)
{
    for (DWORD i = 0; i < count; ++i)
        if (missesFixed16(values[i]) != 0)
            return false;
    return true;
}

int gsf_SetRectangleClip(GraphicsStateFilter* filter, const RECTL* r)
{
    if (filter == nullptr || r == nullptr)
        return -1;
    const LONG v[4] = {r->left, r->top, r->right, r->bottom};
    // All four edges must fit: a single edge at 40000 sends the whole rectangle as floats.
    if (gsf_IntsFitInt16(v, 4))
        return hbc_SetRectangleClip(filter->channel, v[0], v[1], v[2], v[3]) != 0 ? -1 : 0;
    return hbc_SetRectangleClipF(filter->channel, static_cast<float>(v[0]), static_cast<float>(v[1]),
                                 static_cast<float>(v[2]), static_cast<float>(v[3])) != 0
               ? -1
               : 0;
}

int gsf_InitClip(GraphicsStateFilter* filter)
{
    // Here and in the other plain forwards the emitter's answer is returned as it is, not turned
    // into -1.
    return hbc_InitClip(channelOf(filter));
}

int gsf_ClipPath(GraphicsStateFilter* filter)
{
    return hbc_ClipPath(channelOf(filter));
}

int gsf_InitPath(GraphicsStateFilter* filter)
{
    return hbc_InitPath(channelOf(filter));
}

int gsf_ClosePath(GraphicsStateFilter* filter)
{
    return hbc_ClosePath(channelOf(filter));
}

int gsf_DrawPath(GraphicsStateFilter* filter)
{
    return hbc_DrawPath(channelOf(filter));
}

int gsf_MovePoint(GraphicsStateFilter* filter, LONG x, LONG y)
{
    if (filter == nullptr)
        return -1;
    const LONG v[2] = {x, y};
    // The shift is exact once the test has passed: 32 becomes pixel 2. With x = 40 both
    // coordinates go as floats, x as 2.5.
    if (gsf_FixedFitInt16(v, 2))
        return hbc_MovePoint(filter->channel, x >> 4, y >> 4);
    return hbc_MovePointF(filter->channel, static_cast<float>(x) / 16.0f, static_cast<float>(y) / 16.0f);
}

int gsf_AddLinePath(GraphicsStateFilter* filter, ULONG count, const POINTL* points)
{
    // The emitter takes the count as a WORD, so a larger one would be cut. The limit also keeps n
    // at 131070 or less, so its size in bytes cannot overflow.
    if (filter == nullptr || count > 0xFFFF || (count != 0 && points == nullptr))
        return -1;
    const auto* values = reinterpret_cast<const LONG*>(points);
    const DWORD n = 2 * count;
    // The float form is handed the 28.4 values as they are; only the integer form needs a
    // converted copy.
    if (!gsf_FixedFitInt16(values, n))
        return hbc_AddLinePathF(filter->channel, static_cast<WORD>(count), values);
    LONG local[2 * kStackPoints] = {};
    LONG* pixels = local;
    // Up to 128 points, 256 values, stay on the stack; 129 points or more take a block, and
    // without memory nothing is sent.
    if (count > kStackPoints) {
        pixels = static_cast<LONG*>(GlobalAlloc(GMEM_FIXED, n * sizeof(LONG)));
        if (pixels == nullptr)
            return -1;
    }
    for (DWORD i = 0; i < n; ++i)
        pixels[i] = values[i] >> 4;
    const int rc = hbc_AddLinePath(filter->channel, static_cast<WORD>(count), pixels);
    // Only a block from GlobalAlloc may be freed, and it goes whether or not the emitter failed.
    if (pixels != local)
        GlobalFree(pixels);
    return rc != 0 ? -1 : 0;
}

int gsf_AddBezierPath(GraphicsStateFilter* filter, ULONG segments, const POINTL* points)
{
    if (filter == nullptr || segments > 0xFFFF || (segments != 0 && points == nullptr))
        return -1;
    // No form is chosen here: the emitter gets the 28.4 points unchanged, and the caller must
    // supply as many as the segments need.
    return hbc_AddBezierPath(filter->channel, static_cast<WORD>(segments), reinterpret_cast<const LONG*>(points));
}

int gsf_DrawRectangle(GraphicsStateFilter* filter, const RECTL* r)
{
    if (filter == nullptr || r == nullptr)
        return -1;
    const LONG v[4] = {r->left, r->top, r->right, r->bottom};
    // Joined with | and not ||, so the four answers are merged into one test; a nonzero result
    // means that at least one edge misses.
    if ((missesInt16(v[0]) | missesInt16(v[1]) | missesInt16(v[2]) | missesInt16(v[3])) == 0)
        return hbc_DrawRectangle(filter->channel, v[0], v[1], v[2], v[3]);
    return hbc_DrawRectangleF(filter->channel, static_cast<float>(v[0]), static_cast<float>(v[1]),
                              static_cast<float>(v[2]), static_cast<float>(v[3]));
}

int gsf_DrawRectangleFixed(GraphicsStateFilter* filter, const RECTL* r)
{
    if (filter == nullptr || r == nullptr)
        return -1;
    const LONG v[4] = {r->left, r->top, r->right, r->bottom};
    // Edges 16, 32, 160, 328 fail because 328 is 20.5 pixels (328 & 15 = 8), so they go as 1.0,
    // 2.0, 10.0, 20.5. With 320 as the last they go as 1, 2, 10, 20.
    if ((missesFixed16(v[0]) | missesFixed16(v[1]) | missesFixed16(v[2]) | missesFixed16(v[3])) == 0)
        return hbc_DrawRectangle(filter->channel, v[0] >> 4, v[1] >> 4, v[2] >> 4, v[3] >> 4);
    return hbc_DrawRectangleF(filter->channel, static_cast<float>(v[0]) * kSixteenth,
                              static_cast<float>(v[1]) * kSixteenth, static_cast<float>(v[2]) * kSixteenth,
                              static_cast<float>(v[3]) * kSixteenth);
}

int gsf_DrawEllipseArc(GraphicsStateFilter* filter, float a, float b, float c, float d, float e, float f)
{
    return hbc_DrawEllipseArc(channelOf(filter), a, b, c, d, e, f);
}

int gsf_SetHatchPattern(GraphicsStateFilter* filter, LONG x, LONG y, BYTE method, BYTE space, BYTE packed,
                        const BYTE* colour)
{
    if (filter == nullptr || colour == nullptr)
        return -1;
    const auto c = static_cast<DWORD>(gsf_ColourOf(space, colour));
    // Both coordinates must fit, as the two go in one form. patternSent then updates the state for
    // either form.
    if (fits16(x) && fits16(y))
        return patternSent(filter, hbc_SetHatchPattern(filter->channel, x, y, method, space, packed, c));
    return patternSent(filter, hbc_SetHatchPatternF(filter->channel, static_cast<float>(x), static_cast<float>(y),
                                                    method, space, packed, c));
}

int gsf_SetMaskPattern(GraphicsStateFilter* filter, LONG x, LONG y, BYTE method, BYTE space, const BYTE* colour,
                       WORD width, WORD height, const BYTE* bits)
{
    if (filter == nullptr || colour == nullptr)
        return -1;
    const auto c = static_cast<DWORD>(gsf_ColourOf(space, colour));
    if (fits16(x) && fits16(y))
        return patternSent(filter, hbc_SetMaskPattern(filter->channel, x, y, method, space, c, width, height, bits));
    return patternSent(filter, hbc_SetMaskPatternF(filter->channel, static_cast<float>(x), static_cast<float>(y),
                                                   method, space, c, width, height, bits));
}

int gsf_SetColourPattern(GraphicsStateFilter* filter, BYTE method, DWORD colour)
{
    static const BYTE kBits[8] = {0xBB, 0xBB, 0xEE, 0xEE, 0xBB, 0xBB, 0xEE, 0xEE};
    // Red first, the order gsf_ColourOf reads: 0x00112233 gives the bytes 0x11, 0x22, 0x33.
    const BYTE foreground[3] = {static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8),
                                static_cast<BYTE>(colour)};
    // The background goes as the colour's bytes in memory order (blue first); it is transparent,
    // so the swap draws nothing.
    const BYTE background[3] = {static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8),
                                static_cast<BYTE>(colour >> 16)};
    // The background goes through the filter, so repeating a colour with the same method sends
    // only the mask pattern. If the background fails, no pattern is sent.
    if (gsf_SetPatternBackground(filter, method, kRecRgb, 2, background) != 0)
        return -1;
    return gsf_SetMaskPattern(filter, 0, 0, method, kRecRgb, foreground, 8, 8, kBits);
}

int gsf_DrawImage(GraphicsStateFilter* filter, const HbImageHeader* header)
{
    return hbc_DrawImage(channelOf(filter), header);
}

int gsf_DrawImageMask(GraphicsStateFilter* filter, const HbMaskHeader* header)
{
    return hbc_DrawImageMask(channelOf(filter), header);
}

int gsf_SendImageData(GraphicsStateFilter* filter, const BYTE* data, DWORD length)
{
    return hbc_SendImageData(channelOf(filter), data, length);
}

int gsf_DrawDataFont(GraphicsStateFilter* filter, LONG x, LONG y, const GlyphRecord* glyph)
{
    return hbc_DrawDataFontAt(channelOf(filter), x, y, glyph);
}

int gsf_StartJob(GraphicsStateFilter* filter, LONG a, LONG b, LONG c, LONG smoothing1, LONG smoothing2)
{
    // a = 1, b = 2, c = 3 gives 64 + 32 + 3 = 99. Only the low byte is kept, and a c above 15 runs
    // into the bits of b.
    const auto jobByte = static_cast<BYTE>(a * 64 + b * 16 + c);
    return hbc_StartJob(channelOf(filter), jobByte, static_cast<WORD>(smoothing1), static_cast<WORD>(smoothing2));
}

int gsf_EndJob(GraphicsStateFilter* filter)
{
    return hbc_EndJob(channelOf(filter));
}

int gsf_StartPage(GraphicsStateFilter* filter)
{
    // The reset waits for the emitter's success; after a failure the kept values still count.
    if (hbc_StartPage(channelOf(filter)) != 0)
        return -1;
    // The decomposer starts every page with its own defaults: what was sent before is not in force.
    gst_Reset(filter->state);
    return 0;
}

int gsf_StorePageStart(GraphicsStateFilter* filter)
{
    if (filter == nullptr)
        return -1;
    // Nothing goes to the channel here; only the kept values are forgotten, so that the stored
    // page sets its attributes again.
    gst_Reset(filter->state);
    return 0;
}

int gsf_ShowPage(GraphicsStateFilter* filter)
{
    return hbc_ShowPage(channelOf(filter));
}

int gsf_EndPage(GraphicsStateFilter* filter)
{
    return hbc_EndPage(channelOf(filter));
}

int gsf_SendJobText(GraphicsStateFilter* filter, DWORD totalLength, const JobTextBlock* block, LONG header)
{
    return hbc_SendJobText(channelOf(filter), totalLength, block, header);
}
