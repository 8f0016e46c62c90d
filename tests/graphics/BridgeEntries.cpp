/*
 * Adapts the call table a sample job draws through so that its calls land on an output channel.
 * The handle passed to each function is really an OutputChannel pointer, which is cast back and
 * handed to the matching hbb_* wrapper after the arguments are reshaped. Calls or modes that the
 * wrappers are not used for go to the function table of the channel's session, with the session's
 * own handle. The functions keep no state of their own, so the channel and its session carry
 * everything from one call to the next, and results come back as the callee gave them.
 */
#include "BridgeEntries.h"

#include "Loader.h"
#include "chn_Channel.h"
#include "hbb_Calls.h"

namespace {

// Undoes the cast made by BridgeHandle. Nothing checks the handle, so a decomposer's own handle
// passed here would be misread as a channel.
OutputChannel* channelOf(HB_Handle h)
{
    return reinterpret_cast<OutputChannel*>(h);
}

// Reads the session from the channel on every call instead of caching it, so the channel must have
// a session before any function that uses the table or the session runs.
DecomposerSession* sessionOf(HB_Handle h)
{
    return channelOf(h)->session;
}

// Packs colour bytes into the single number the wrappers take. Space 4 reads three bytes, so 12 34
// 56 (hex) becomes 0x00123456; for other spaces only the first byte is read and becomes the value
// itself.
DWORD colourOf(uint16_t space, const uint8_t* bytes)
{
    // A missing colour becomes 0, so callers may pass null where a pattern or fill has no colour
    // to give.
    if (bytes == nullptr)
        return 0;
    return space == 4 ? DWORD{bytes[0]} << 16 | DWORD{bytes[1]} << 8 | bytes[2] : bytes[0];
}

// Sends count bytes in pieces; the first failing piece's answer.
int sendPieces(OutputChannel* ch, const uint8_t* data, uint32_t count)
{
    int rc = 0;
    // With 2500 bytes the pieces are 1000, 1000 and 500, the last one cut to what remains. Testing
    // rc first stops the sending after a failure, and a count of 0 sends nothing and returns 0
    // without reading data.
    for (uint32_t done = 0; rc == 0 && done < count; done += kBridgePiece)
        rc = hbb_SendImageData(ch, data + done, count - done < kBridgePiece ? count - done : kBridgePiece);
    return rc;
}

int32_t startJob(HB_Handle h, uint16_t mode)
{
    // hbb_StartJob sends the smoothing mode behind it; the job's own call of it is then dropped.
    return hbb_StartJob(channelOf(h), mode, 2, 0);
}
// Reports success without touching the channel. Forwarding this call as well would set the mode a
// second time, after startJob has already had it sent.
int32_t smoothing(HB_Handle, uint16_t, uint16_t)
{
    return 0;
}
int32_t endJob(HB_Handle h)
{
    return hbb_EndJob(channelOf(h));
}
int32_t showPage(HB_Handle h)
{
    return hbb_ShowPage(channelOf(h));
}
// The 64-bit argument is dropped because the wrapper is given the channel alone.
int32_t endPage(HB_Handle h, int64_t)
{
    return hbb_EndPage(channelOf(h));
}
int32_t setAxis(HB_Handle h, float a, float b, float c, float d, float tx, float ty)
{
    return hbb_SetAxis(channelOf(h), a, b, c, d, tx, ty);
}
int32_t initClip(HB_Handle h)
{
    return hbb_InitClip(channelOf(h));
}
int32_t rectangleClip(HB_Handle h, uint16_t mode, const HB_IntPoint* p1, const HB_IntPoint* p2)
{
    // The wrapper is given no mode, so it serves mode 1 only; another mode has to go to the table,
    // where the mode can still be passed. On the wrapper route both points are dereferenced and
    // must not be null.
    if (mode != 1)
        return sessionOf(h)->table->SetRectangleClip(sessionOf(h)->handle, mode, p1, p2);
    return hbb_SetRectangleClip(channelOf(h), p1->x, p1->y, p2->x, p2->y);
}
int32_t clipPath(HB_Handle h, uint16_t mode)
{
    // Same split as in rectangleClip, but here the mode the wrapper stands for is 2.
    if (mode != 2)
        return sessionOf(h)->table->ClipPath(sessionOf(h)->handle, mode);
    return hbb_ClipPath(channelOf(h));
}
int32_t fillMode(HB_Handle h, uint16_t mode)
{
    return hbb_SetFillMode(channelOf(h), mode);
}
int32_t drawMode(HB_Handle h, uint16_t mode)
{
    return hbb_SetDrawMode(channelOf(h), mode);
}
int32_t ropMode(HB_Handle h, int32_t mode, int32_t rop)
{
    // The wrapper takes the mode as a WORD, so only the low 16 bits of the job's 32-bit value are
    // passed on.
    return hbb_SetRopMode(channelOf(h), static_cast<WORD>(mode), rop);
}
int32_t solidColor(HB_Handle h, uint16_t method, uint16_t space, const uint8_t* data)
{
    return hbb_SetSolidColor(channelOf(h), method, space, colourOf(space, data));
}
int32_t initPath(HB_Handle h)
{
    return hbb_InitPath(channelOf(h));
}
int32_t movePoint(HB_Handle h, float x, float y)
{
    return hbb_MovePoint(channelOf(h), x, y);
}
int32_t addLinePath(HB_Handle h, uint16_t count, const HB_FloatPoint* points)
{
    return hbb_AddLinePathF(channelOf(h), count, points);
}
int32_t closePath(HB_Handle h)
{
    return hbb_ClosePath(channelOf(h));
}
int32_t addRectanglePath(HB_Handle h, float x, float y)
{
    return hbb_AddRectanglePath(channelOf(h), x, y);
}
int32_t drawPath(HB_Handle h, int32_t)
{
    return hbb_DrawPath(channelOf(h));
}
int32_t drawRectangle(HB_Handle h, float x0, float y0, float x1, float y1, uint16_t flag)
{
    // The wrapper has no flag parameter and stands for flag 1; other flags keep their value by
    // going to the table.
    if (flag != 1)
        return sessionOf(h)->table->DrawRectangle(sessionOf(h)->handle, x0, y0, x1, y1, flag);
    return hbb_DrawRectangle(channelOf(h), x0, y0, x1, y1);
}
int32_t lineWidth(HB_Handle h, float width)
{
    return hbb_SetLineWidthF(channelOf(h), width);
}
int32_t lineCap(HB_Handle h, uint16_t cap)
{
    return hbb_SetLineCap(channelOf(h), cap);
}
int32_t lineJoin(HB_Handle h, uint16_t join)
{
    return hbb_SetLineJoin(channelOf(h), join);
}
int32_t miterLimit(HB_Handle h, float limit)
{
    return hbb_SetMiterLimitF(channelOf(h), limit);
}
int32_t lineType(HB_Handle h, uint16_t line, float offset, uint16_t count, const float* dashes)
{
    return hbb_SetLineTypeF(channelOf(h), line, offset, count, dashes);
}
// Generates a forwarding function for each wrapper that takes a channel and six floats. The
// arguments are passed in the order received, so their meaning is left to the wrapper.
#define BRIDGE_SIX(fn, wrapper)                                                                          \
    int32_t fn(HB_Handle h, float a, float b, float c, float d, float e, float f)                        \
    {                                                                                                    \
        return wrapper(channelOf(h), a, b, c, d, e, f);                                                  \
    }
BRIDGE_SIX(ellipseArcPath, hbb_AddEllipseArcPath)
BRIDGE_SIX(ellipseChordPath, hbb_AddEllipseChordPath)
BRIDGE_SIX(ellipsePiePath, hbb_AddEllipsePiePath)
BRIDGE_SIX(roundRectanglePath, hbb_AddRoundRectanglePath)
BRIDGE_SIX(ellipseArc, hbb_DrawEllipseArc)
BRIDGE_SIX(ellipseChord, hbb_DrawEllipseChord)
BRIDGE_SIX(ellipsePie, hbb_DrawEllipsePie)
BRIDGE_SIX(roundRectangle, hbb_DrawRoundRectangle)
#undef BRIDGE_SIX
int32_t bezierPath(HB_Handle h, uint16_t count, const HB_FloatPoint* points)
{
    // The cast relies on a point being two adjacent floats, x then y. The count is passed as
    // received and is not doubled to a number of floats.
    return hbb_AddBezierPathF(channelOf(h), count, reinterpret_cast<const float*>(points));
}
int32_t drawLine(HB_Handle h, uint16_t count, const HB_ShortPoint* points)
{
    return hbb_DrawLine(channelOf(h), count, points);
}
int32_t drawScanline(HB_Handle h, uint16_t count, const HB_ShortPoint* points, const uint16_t* lengths)
{
    // The job's handle is a channel pointer, which the decomposer would not recognise, so the
    // session's handle takes its place here and in the other direct calls.
    return sessionOf(h)->table->DrawScanline(sessionOf(h)->handle, count, points, lengths);
}
int32_t circleArc(HB_Handle h, float x, float y, float r, float s, float e)
{
    return hbb_DrawCircleArc(channelOf(h), x, y, r, s, e);
}
int32_t circlePie(HB_Handle h, float x, float y, float r, float s, float e)
{
    return hbb_DrawCirclePie(channelOf(h), x, y, r, s, e);
}
int32_t drawBezier(HB_Handle h, uint16_t count, float x, float y, const HB_FloatPoint* points)
{
    return hbb_DrawBezier(channelOf(h), count, x, y, reinterpret_cast<const float*>(points));
}
int32_t hatchPattern(HB_Handle h, const HB_IntPoint* start, uint16_t method, uint16_t fgSpace, uint16_t bgSpace,
                     int32_t polarity, const uint8_t* fg, const uint8_t* bg, uint16_t transparency, uint8_t hatch)
{
    // Polarity goes in the high four bits and the hatch in the low four: polarity 1 with hatch 3
    // gives 0x13. The masks keep a hatch above 15 from spilling into the polarity bits.
    const auto packed = static_cast<BYTE>((polarity & 15) << 4 | (hatch & 15));
    return hbb_SetHatchPattern(channelOf(h), start->x, start->y, method, fgSpace, colourOf(fgSpace, fg), bgSpace,
                               colourOf(bgSpace, bg), transparency, packed);
}
int32_t maskPattern(HB_Handle h, const HB_IntPoint* start, uint16_t method, uint16_t fgSpace, uint16_t bgSpace,
                    int32_t polarity, const uint8_t* fg, const uint8_t* bg, uint16_t transparency, uint16_t width,
                    uint16_t height, const uint8_t* bits)
{
    // The pattern background is the session's, as the emitters set it before the pattern.
    DecomposerSession* s = sessionOf(h);
    // These three fields must be written before the wrapper call, which has no parameters for the
    // background. Nothing here puts the earlier values back afterwards.
    s->backgroundColourSpace = static_cast<BYTE>(bgSpace);
    s->backgroundColour = colourOf(bgSpace, bg);
    s->backgroundTransparency = static_cast<BYTE>(transparency);
    return hbb_SetMaskPattern(channelOf(h), start->x, start->y, method, fgSpace, polarity, colourOf(fgSpace, fg),
                              width, height, bits);
}
int32_t rasterPattern(HB_Handle h, const HB_IntPoint* start, uint16_t method, uint16_t space, uint16_t depth,
                      uint16_t width, uint16_t height, uint16_t order, uint32_t size, const uint8_t* data)
{
    // The start point is narrowed to 16 bits, so coordinates must lie within -32768 to 32767 to
    // arrive unchanged.
    return hbb_SetRasterPattern(channelOf(h), static_cast<SHORT>(start->x), static_cast<SHORT>(start->y), method, space,
                                depth, width, height, order, size, data);
}
int32_t drawImage(HB_Handle h, float x, float y, float a, float b, float c, float d, float tx, float ty, uint16_t width,
                  uint16_t height, int32_t mask, int32_t polarity, uint32_t maskSize, int32_t image, uint16_t space,
                  uint16_t depth, uint16_t entries, uint32_t paletteBytes, const uint8_t* palette, uint16_t order,
                  uint16_t dataDepth, uint16_t compression, uint32_t imageSize, const uint8_t* maskData,
                  const uint8_t* imageData, const char* file)
{
    // An image named by a file goes to the table whole, since the header built below has no place
    // for a file name.
    if (file != nullptr)
        return sessionOf(h)->table->DrawImage(sessionOf(h)->handle, x, y, a, b, c, d, tx, ty, width, height, mask,
                                              polarity, maskSize, image, space, depth, entries, paletteBytes, palette,
                                              order, dataDepth, compression, imageSize, maskData, imageData, file);
    // The mask and image switches turn from zero or nonzero into 1 or 2. The casts are required
    // because brace initialisation rejects narrowing from 32-bit values to WORD.
    HbbImageHeader header{x, y, a, b, c, d, tx, ty, width, height,
                          static_cast<WORD>(mask != 0 ? 2 : 1), static_cast<WORD>(polarity), maskSize,
                          static_cast<WORD>(image != 0 ? 2 : 1), space, depth, entries,
                          static_cast<WORD>(paletteBytes), palette, order, dataDepth, compression, imageSize};
    OutputChannel* ch = channelOf(h);
    int rc = hbb_DrawImage(ch, &header);
    // Data follows only a header that was accepted. The mask goes out completely before the image,
    // and a failure in the mask keeps the image from being sent; if just one of them has a size,
    // the other adds no pieces.
    if (rc == 0 && maskSize + imageSize != 0) {
        rc = sendPieces(ch, maskData, maskSize);
        if (rc == 0)
            rc = sendPieces(ch, imageData, imageSize);
    }
    return rc;
}
int32_t drawImageMask(HB_Handle h, float x, float y, float a, float b, float c, float d, float tx, float ty,
                      uint16_t width, uint16_t height, int32_t polarity, uint32_t size, const uint8_t* data)
{
    HbbMaskHeader header{x, y, width, height, static_cast<WORD>(polarity), a, b, c, d, tx, ty, size};
    OutputChannel* ch = channelOf(h);
    int rc = hbb_DrawImageMask(ch, &header);
    // A mask of size 0 is just its header, and a refused header's answer is returned with no data
    // sent.
    if (rc == 0 && size != 0)
        rc = sendPieces(ch, data, size);
    return rc;
}
int32_t drawFont(HB_Handle h, const HB_IntPoint* at, const void* text, int32_t value)
{
    return sessionOf(h)->table->DrawFont(sessionOf(h)->handle, at, text, value);
}
int32_t drawDataFont(HB_Handle h, float x, float y, int32_t value, const void* data)
{
    return hbb_DrawDataFont(channelOf(h), x, y, value, data);
}
int32_t setLogFont(HB_Handle h, int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                   uint8_t italic, uint8_t underline, uint8_t strikeOut, uint8_t charSet, uint8_t out, uint8_t clip,
                   uint8_t quality, uint8_t pitch, uint8_t faceSize, const uint8_t* face, int32_t encoding,
                   uint8_t style, uint8_t* result)
{
    return sessionOf(h)->table->SetLogFont(sessionOf(h)->handle, height, width, escapement, orientation, weight,
                                           italic, underline, strikeOut, charSet, out, clip, quality, pitch, faceSize,
                                           face, encoding, style, result);
}
int32_t drawCodeFont(HB_Handle h, float x, float y, uint8_t pitchMode, uint16_t pitchLength, const void* pitchData,
                     uint16_t codeSize, const void* codes, uint8_t codeType, uint16_t attribute, uint16_t transparency,
                     uint16_t space, const uint8_t* colour, uint16_t flags, float f0, float f1, float f2, float f3)
{
    // Unlike the wrapper calls, this one passes the colour bytes through unpacked, because the
    // table's function takes them in the job's own form.
    return sessionOf(h)->table->DrawCodeFont(sessionOf(h)->handle, x, y, pitchMode, pitchLength, pitchData, codeSize,
                                             codes, codeType, attribute, transparency, space, colour, flags, f0, f1,
                                             f2, f3);
}
// The font register is not in the graphics library's table: taken from the bound module by name.
template <typename F>
F registerEntry(HB_Handle h, const char* name)
{
    return reinterpret_cast<F>(GetProcAddress(sessionOf(h)->table->module, name));
}
int32_t startRegister(HB_Handle h, void* a, void* b, void* c)
{
    // decltype takes only the type of the declared function, so the signature follows the
    // declaration without this code linking to the function itself.
    auto f = registerEntry<decltype(&HB_StartFontRegister)>(h, "HB_StartFontRegister");
    // A module lacking the entry gives -1, which keeps the job from calling through a null
    // pointer; the two functions below answer the same way.
    return f != nullptr ? f(sessionOf(h)->handle, a, b, c) : -1;
}
int32_t getRegister(HB_Handle h, void** data, int32_t* count, int32_t value)
{
    auto f = registerEntry<decltype(&HB_GetFontRegister)>(h, "HB_GetFontRegister");
    return f != nullptr ? f(sessionOf(h)->handle, data, count, value) : -1;
}
int32_t endRegister(HB_Handle h, void* a, void* b, void* c)
{
    auto f = registerEntry<decltype(&HB_EndFontRegister)>(h, "HB_EndFontRegister");
    return f != nullptr ? f(sessionOf(h)->handle, a, b, c) : -1;
}

}

// Returns the filled table by value. It names no channel, so one table can serve several channels,
// provided each call is given the handle that BridgeHandle makes for its channel.
SjEntries BridgeEntries()
{
    SjEntries e;
    e.StartJob = startJob;
    e.SetRasterSmoothingMode = smoothing;
    e.EndJob = endJob;
    e.ShowPage = showPage;
    e.EndPage = endPage;
    e.SetAxis = setAxis;
    e.InitClip = initClip;
    e.SetRectangleClip = rectangleClip;
    e.ClipPath = clipPath;
    e.SetFillMode = fillMode;
    e.SetDrawMode = drawMode;
    e.SetRopMode = ropMode;
    e.SetSolidColor = solidColor;
    e.InitPath = initPath;
    e.MovePoint = movePoint;
    e.AddLinePath = addLinePath;
    e.ClosePath = closePath;
    e.AddRectanglePath = addRectanglePath;
    e.DrawPath = drawPath;
    e.DrawRectangle = drawRectangle;
    e.SetLineWidth = lineWidth;
    e.SetLineCap = lineCap;
    e.SetLineJoin = lineJoin;
    e.SetMiterLimit = miterLimit;
    e.SetLineType = lineType;
    e.AddEllipseArcPath = ellipseArcPath;
    e.AddEllipseChordPath = ellipseChordPath;
    e.AddEllipsePiePath = ellipsePiePath;
    e.AddBezierPath = bezierPath;
    e.AddRoundRectanglePath = roundRectanglePath;
    e.DrawLine = drawLine;
    e.DrawScanline = drawScanline;
    e.DrawCircleArc = circleArc;
    e.DrawCirclePie = circlePie;
    e.DrawEllipseArc = ellipseArc;
    e.DrawEllipseChord = ellipseChord;
    e.DrawEllipsePie = ellipsePie;
    e.DrawBezier = drawBezier;
    e.DrawRoundRectangle = roundRectangle;
    e.SetHatchPattern = hatchPattern;
    e.SetMaskPattern = maskPattern;
    e.SetRasterPattern = rasterPattern;
    e.DrawImage = drawImage;
    e.DrawImageMask = drawImageMask;
    e.DrawFont = drawFont;
    e.DrawDataFont = drawDataFont;
    e.SetLogFont = setLogFont;
    e.DrawCodeFont = drawCodeFont;
    e.StartFontRegister = startRegister;
    e.GetFontRegister = getRegister;
    e.EndFontRegister = endRegister;
    return e;
}
