// Thin gates: each checks the handle and hands its arguments, unchanged and in order, to the
// session or the Imager job.
#include "HBS_Output.h"
#include "HBS_Session.h"
#include "HB_Handle.h"
#include "IMG_Imager.h"

// Gates from here to HB_SendJobTrailer call into h->session; from HB_SetPatternResolution on they
// use h->job. Both members are passed on untested, so whoever builds the handle must fill them in.
int32_t HB_StartJob(HB_Handle h, uint16_t patternMode)
{
    if (h == nullptr)
        return -1;
    return HBS_StartJob(h->session, patternMode);
}

// A -1 can come from the null test or from the session, and the caller can't tell which.
int32_t HB_EndJob(HB_Handle h)
{
    if (h == nullptr)
        return -1;
    return HBS_EndJob(h->session);
}

// The descriptor goes on as the caller's own pointer, not as a copy, because the session writes
// the colour mode back into it.
int32_t HB_StartPage(HB_Handle h, HB_PageDescriptor* descriptor, const HB_SpoolBlock* spool, const HB_PageParameter* parameter)
{
    if (h == nullptr)
        return -1;
    return HBS_StartPage(h->session, descriptor, spool, parameter);
}

// The value stays 64 bits wide on its way to the session. Narrowing the parameter to 32 bits would
// turn 0x100000000 into 0.
int32_t HB_EndPage(HB_Handle h, int64_t value)
{
    if (h == nullptr)
        return -1;
    return HBS_EndPage(h->session, value);
}

// Goes through the session although it concerns the Imager page, because the session tracks
// whether the page is started, shown or ended. Calling the job directly would bypass that state.
int32_t HB_ShowPage(HB_Handle h)
{
    if (h == nullptr)
        return -1;
    return HBS_ShowPage(h->session);
}

// The two unused pointers are still handed on, so this list has to stay in step with that of
// HBS_SetColorParameter.
int32_t HB_SetColorParameter(HB_Handle h, const HB_ColorBlock* color, const void* unused1, const void* unused2)
{
    if (h == nullptr)
        return -1;
    return HBS_SetColorParameter(h->session, color, unused1, unused2);
}

// Six floats in a row: the compiler can't notice two of them swapped, so keep the order a, b, c,
// d, tx, ty in both lists.
int32_t HB_SetAxis(HB_Handle h, float a, float b, float c, float d, float tx, float ty)
{
    if (h == nullptr)
        return -1;
    return HBS_SetAxis(h->session, a, b, c, d, tx, ty);
}

// Header and trailer use the same record type but different session functions, so exchanging the
// two targets would compile without a warning.
int32_t HB_SendJobHeader(HB_Handle h, const HB_ByteRecord* header)
{
    if (h == nullptr)
        return -1;
    return HBS_WriteBytes(h->session, header);
}

int32_t HB_SendJobTrailer(HB_Handle h, const HB_ByteRecord* trailer)
{
    if (h == nullptr)
        return -1;
    return HBS_KeepTrailer(h->session, trailer);
}

// The first gate that reaches the job directly. The session isn't consulted from here on, so these
// gates do not check whether a job or page has been started.
int32_t HB_SetPatternResolution(HB_Handle h, uint16_t resolution)
{
    if (h == nullptr)
        return -1;
    return IMG_SetPatternResolution(h->job, resolution);
}

int32_t HB_SetRasterSmoothingMode(HB_Handle h, uint16_t mode, uint16_t parameter)
{
    if (h == nullptr)
        return -1;
    return IMG_SetRasterSmoothingMode(h->job, mode, parameter);
}

// Only the handle is tested; a null point1 or point2 passes through to the job.
int32_t HB_SetRectangleClip(HB_Handle h, uint16_t clipMode, const HB_IntPoint* point1, const HB_IntPoint* point2)
{
    if (h == nullptr)
        return -1;
    return IMG_SetRectangleClip(h->job, clipMode, point1, point2);
}

int32_t HB_ClipPath(HB_Handle h, uint16_t clipMode)
{
    if (h == nullptr)
        return -1;
    return IMG_ClipPath(h->job, clipMode);
}

int32_t HB_SetLineWidth(HB_Handle h, float width)
{
    if (h == nullptr)
        return -1;
    return IMG_SetLineWidth(h->job, width);
}

int32_t HB_SetLineCap(HB_Handle h, uint16_t cap)
{
    if (h == nullptr)
        return -1;
    return IMG_SetLineCap(h->job, cap);
}

int32_t HB_SetLineJoin(HB_Handle h, uint16_t join)
{
    if (h == nullptr)
        return -1;
    return IMG_SetLineJoin(h->job, join);
}

int32_t HB_SetMiterLimit(HB_Handle h, float limit)
{
    if (h == nullptr)
        return -1;
    return IMG_SetMiterLimit(h->job, limit);
}

// The gate can't check that dashes really holds count floats; that is up to the caller.
int32_t HB_SetLineType(HB_Handle h, uint16_t line, float dashOffset, uint16_t count, const float* dashes)
{
    if (h == nullptr)
        return -1;
    return IMG_SetLineType(h->job, line, dashOffset, count, dashes);
}

int32_t HB_AdjustStroke(HB_Handle h, int32_t strokeMode)
{
    if (h == nullptr)
        return -1;
    return IMG_AdjustStroke(h->job, strokeMode);
}

int32_t HB_SetFillMode(HB_Handle h, uint16_t fillMode)
{
    if (h == nullptr)
        return -1;
    return IMG_SetFillMode(h->job, fillMode);
}

int32_t HB_SetDrawMode(HB_Handle h, uint16_t drawMethod)
{
    if (h == nullptr)
        return -1;
    return IMG_SetDrawMode(h->job, drawMethod);
}

// Both values are 32 bits wide, unlike the 16-bit argument of HB_SetDrawMode, so nothing is cut
// off on the way.
int32_t HB_SetRopMode(HB_Handle h, int32_t ropModeValue, int32_t ropCode)
{
    if (h == nullptr)
        return -1;
    return IMG_SetRopMode(h->job, ropModeValue, ropCode);
}

// Fill comes before line, and both have the same type, so a swap would go unnoticed.
int32_t HB_SetGraphicsMode(HB_Handle h, uint16_t fill, uint16_t line)
{
    if (h == nullptr)
        return -1;
    return IMG_SetGraphicsMode(h->job, fill, line);
}

int32_t HB_InitClip(HB_Handle h)
{
    if (h == nullptr)
        return -1;
    return IMG_InitClip(h->job);
}

// The colour bytes come without a length, so this gate can't tell whether data is long enough for
// the given colour space.
int32_t HB_SetSolidColor(HB_Handle h, uint16_t drawMethod, uint16_t colorSpace, const uint8_t* data)
{
    if (h == nullptr)
        return -1;
    return IMG_SetSolidColor(h->job, drawMethod, colorSpace, data);
}

// Foreground precedes background in both pairs, the colour spaces and the colour pointers, with
// polarity between the pairs. Each pair has one type, so only the order keeps them apart.
int32_t HB_SetHatchPattern(HB_Handle h, const HB_IntPoint* startPoint, uint16_t drawMethod, uint16_t foregroundColorSpace, uint16_t backgroundColorSpace, int32_t polarity, const uint8_t* foregroundColor, const uint8_t* backgroundColor, uint16_t transparency, uint8_t hatch)
{
    if (h == nullptr)
        return -1;
    return IMG_SetHatchPattern(h->job, startPoint, drawMethod, foregroundColorSpace, backgroundColorSpace, polarity, foregroundColor, backgroundColor, transparency, hatch);
}

// The first nine parameters match those of HB_SetHatchPattern; then a width, height and bitmap
// pointer take the place of the hatch number. A change to the shared part belongs in both gates.
int32_t HB_SetMaskPattern(HB_Handle h, const HB_IntPoint* startPoint, uint16_t drawMethod, uint16_t foregroundColorSpace, uint16_t backgroundColorSpace, int32_t polarity, const uint8_t* foregroundColor, const uint8_t* backgroundColor, uint16_t transparency, uint16_t width, uint16_t height, const uint8_t* pattern)
{
    if (h == nullptr)
        return -1;
    return IMG_SetMaskPattern(h->job, startPoint, drawMethod, foregroundColorSpace, backgroundColorSpace, polarity, foregroundColor, backgroundColor, transparency, width, height, pattern);
}

// Here the caller states the data's byte size. It isn't compared with width, height and depth at
// this level.
int32_t HB_SetRasterPattern(HB_Handle h, const HB_IntPoint* startPoint, uint16_t drawMethod, uint16_t colorSpace, uint16_t depth, uint16_t width, uint16_t height, uint16_t order, uint32_t size, const uint8_t* pattern)
{
    if (h == nullptr)
        return -1;
    return IMG_SetRasterPattern(h->job, startPoint, drawMethod, colorSpace, depth, width, height, order, size, pattern);
}

// The path gates keep nothing themselves. What links this call to the later add, clip and draw
// calls is the shared h->job, so one path has to be built and used through the same handle.
int32_t HB_InitPath(HB_Handle h)
{
    if (h == nullptr)
        return -1;
    return IMG_InitPath(h->job);
}

int32_t HB_ClosePath(HB_Handle h)
{
    if (h == nullptr)
        return -1;
    return IMG_ClosePath(h->job);
}

int32_t HB_MovePoint(HB_Handle h, float x, float y)
{
    if (h == nullptr)
        return -1;
    return IMG_MovePoint(h->job, x, y);
}

// Despite its name the argument is forwarded to the job, so a caller's value does get past this
// gate.
int32_t HB_DrawPath(HB_Handle h, int32_t unused)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawPath(h->job, unused);
}

// A count of 0 is not filtered out here; it reaches the job like any other.
int32_t HB_AddLinePath(HB_Handle h, uint16_t count, const HB_FloatPoint* points)
{
    if (h == nullptr)
        return -1;
    return IMG_AddLinePath(h->job, count, points);
}

int32_t HB_AddRectanglePath(HB_Handle h, float x, float y)
{
    if (h == nullptr)
        return -1;
    return IMG_AddRectanglePath(h->job, x, y);
}

// Arc, chord and pie have identical parameter lists, here and in the HB_DrawEllipse gates. The
// compiler would accept a call to the wrong one, so check the target's name when copying a gate.
int32_t HB_AddEllipseArcPath(HB_Handle h, float x, float y, float rx, float ry, float sangle, float eangle)
{
    if (h == nullptr)
        return -1;
    return IMG_AddEllipseArcPath(h->job, x, y, rx, ry, sangle, eangle);
}

int32_t HB_AddEllipseChordPath(HB_Handle h, float x, float y, float rx, float ry, float sangle, float eangle)
{
    if (h == nullptr)
        return -1;
    return IMG_AddEllipseChordPath(h->job, x, y, rx, ry, sangle, eangle);
}

int32_t HB_AddEllipsePiePath(HB_Handle h, float x, float y, float rx, float ry, float sangle, float eangle)
{
    if (h == nullptr)
        return -1;
    return IMG_AddEllipsePiePath(h->job, x, y, rx, ry, sangle, eangle);
}

int32_t HB_AddBezierPath(HB_Handle h, uint16_t count, const HB_FloatPoint* points)
{
    if (h == nullptr)
        return -1;
    return IMG_AddBezierPath(h->job, count, points);
}

// Two coordinate pairs first, then the two radii, in the same order as HB_DrawRoundRectangle.
int32_t HB_AddRoundRectanglePath(HB_Handle h, float x0, float y0, float x1, float y1, float rx, float ry)
{
    if (h == nullptr)
        return -1;
    return IMG_AddRoundRectanglePath(h->job, x0, y0, x1, y1, rx, ry);
}

int32_t HB_DrawLine(HB_Handle h, uint16_t count, const HB_ShortPoint* points)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawLine(h->job, count, points);
}

// One count serves both arrays, so points and lengths can't be given different sizes.
int32_t HB_DrawScanline(HB_Handle h, uint16_t count, const HB_ShortPoint* points, const uint16_t* lengths)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawScanline(h->job, count, points, lengths);
}

// Unlike HB_DrawRoundRectangle it ends in a 16-bit flag, which is passed on without
// interpretation.
int32_t HB_DrawRectangle(HB_Handle h, float x0, float y0, float x1, float y1, uint16_t flag)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawRectangle(h->job, x0, y0, x1, y1, flag);
}

// A single image plane with one size and one pointer; HB_DrawImage takes separate mask and image
// data.
int32_t HB_DrawImageMask(HB_Handle h, float x, float y, float a, float b, float c, float d, float tx, float ty, uint16_t width, uint16_t height, int32_t polarity, uint32_t dataSize, const uint8_t* maskData)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawImageMask(h->job, x, y, a, b, c, d, tx, ty, width, height, polarity, dataSize, maskData);
}

// With 27 parameters after the handle, many of them neighbours of the same type, a misplaced
// argument would often compile. Add or move a parameter in the declaration, this definition, the
// forwarded list and the job's function together. Which of maskData, imageData and dataFileName
// may be null isn't decided here.
int32_t HB_DrawImage(HB_Handle h, float x, float y, float a, float b, float c, float d, float tx, float ty, uint16_t width, uint16_t height, int32_t mask, int32_t polarity, uint32_t maskSize, int32_t image, uint16_t colorSpace, uint16_t colorDepth, uint16_t paletteEntries, uint32_t paletteByteSize, const uint8_t* paletteData, uint16_t order, uint16_t imageDataDepth, uint16_t compressionMethod, uint32_t imageSize, const uint8_t* maskData, const uint8_t* imageData, const char* dataFileName)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawImage(h->job, x, y, a, b, c, d, tx, ty, width, height, mask, polarity, maskSize, image, colorSpace, colorDepth, paletteEntries, paletteByteSize, paletteData, order, imageDataDepth, compressionMethod, imageSize, maskData, imageData, dataFileName);
}

int32_t HB_DrawFont(HB_Handle h, const HB_IntPoint* position, const void* text, int32_t value)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawFont(h->job, position, text, value);
}

// A circle has its own job function with a single radius; it isn't turned into an ellipse with two
// equal radii at this level.
int32_t HB_DrawCircleArc(HB_Handle h, float x, float y, float r, float sangle, float eangle)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawCircleArc(h->job, x, y, r, sangle, eangle);
}

int32_t HB_DrawCirclePie(HB_Handle h, float x, float y, float r, float sangle, float eangle)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawCirclePie(h->job, x, y, r, sangle, eangle);
}

int32_t HB_DrawEllipseArc(HB_Handle h, float x, float y, float rx, float ry, float sangle, float eangle)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawEllipseArc(h->job, x, y, rx, ry, sangle, eangle);
}

int32_t HB_DrawEllipseChord(HB_Handle h, float x, float y, float rx, float ry, float sangle, float eangle)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawEllipseChord(h->job, x, y, rx, ry, sangle, eangle);
}

int32_t HB_DrawEllipsePie(HB_Handle h, float x, float y, float rx, float ry, float sangle, float eangle)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawEllipsePie(h->job, x, y, rx, ry, sangle, eangle);
}

// The start coordinates precede the points pointer and are forwarded as separate floats, not
// merged into the array.
int32_t HB_DrawBezier(HB_Handle h, uint16_t count, float startX, float startY, const HB_FloatPoint* points)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawBezier(h->job, count, startX, startY, points);
}

int32_t HB_DrawRoundRectangle(HB_Handle h, float x0, float y0, float x1, float y1, float rx, float ry)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawRoundRectangle(h->job, x0, y0, x1, y1, rx, ry);
}

// With a null handle the function returns before result can be written, so the caller must check
// the status before reading it.
int32_t HB_SetLogFont(HB_Handle h, int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight, uint8_t italic, uint8_t underline, uint8_t strikeOut, uint8_t charSet, uint8_t outPrecision, uint8_t clipPrecision, uint8_t quality, uint8_t pitchAndFamily, uint8_t lfFaceNameSize, const uint8_t* lfFaceName, int32_t faceNameEncoding, uint8_t style, uint8_t* result)
{
    if (h == nullptr)
        return -1;
    return IMG_SetLogFont(h->job, height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily, lfFaceNameSize, lfFaceName, faceNameEncoding, style, result);
}

// Three untyped or byte pointers pass through here (pitchData, codePtr and bkColor), and none is
// tested for null or checked against the lengths beside it.
int32_t HB_DrawCodeFont(HB_Handle h, float x, float y, uint8_t pitchMode, uint16_t pitchLength, const void* pitchData, uint16_t codeSize, const void* codePtr, uint8_t codeType, uint16_t attribute, uint16_t bkTransparency, uint16_t bkColorSpace, const uint8_t* bkColor, uint16_t flags, float f0, float f1, float f2, float f3)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawCodeFont(h->job, x, y, pitchMode, pitchLength, pitchData, codeSize, codePtr, codeType, attribute, bkTransparency, bkColorSpace, bkColor, flags, f0, f1, f2, f3);
}

// The data pointer has no accompanying length, and the gate doesn't interpret value.
int32_t HB_DrawDataFont(HB_Handle h, float x, float y, int32_t value, const void* dataPtr)
{
    if (h == nullptr)
        return -1;
    return IMG_DrawDataFont(h->job, x, y, value, dataPtr);
}

// The three untyped pointers must keep their order, since any mix-up between them would compile.
// HB_EndFontRegister takes the same list.
int32_t HB_StartFontRegister(HB_Handle h, void* a0, void* a1, void* a2)
{
    if (h == nullptr)
        return -1;
    return IMG_StartFontRegister(h->job, a0, a1, a2);
}

int32_t HB_EndFontRegister(HB_Handle h, void* a0, void* a1, void* a2)
{
    if (h == nullptr)
        return -1;
    return IMG_EndFontRegister(h->job, a0, a1, a2);
}

// Neither output is cleared first: after a null handle, *dataAddress and *numOfChar still hold
// what the caller had in them, so they mean something only once the status is 0.
int32_t HB_GetFontRegister(HB_Handle h, void** dataAddress, int32_t* numOfChar, int32_t value)
{
    if (h == nullptr)
        return -1;
    return IMG_GetFontRegister(h->job, dataAddress, numOfChar, value);
}
