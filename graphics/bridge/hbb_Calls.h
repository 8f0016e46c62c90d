// The immediate decomposer calls: each wrapper takes the output channel, converts the caller's
// values into the decomposer's form and calls one HB_* entry point through the session's table
// with its handle. Every wrapper answers the HB result unchanged, or -1 when there is no bound
// session or its own allocation failed before the call.
#pragma once
#include "WinTypes.h"
#include "hbb_Session.h"

// An image mask as the wrapper keeps it; polarity 1 when the caller's value is not 0.
struct HbbMaskHeader {
    float x, y;
    WORD width, height;
    WORD polarity;
    float a, b, c, d, tx, ty;
    DWORD dataSize;
};

// An image as the wrapper keeps it. The caller gives its mask and image kinds in mask and image;
// the copy holds 1 where that kind is not 1, else 0 (polarity likewise 1 for non-zero).
struct HbbImageHeader {
    float x, y, a, b, c, d, tx, ty;
    WORD width, height;
    WORD mask;
    WORD polarity;
    DWORD maskSize;
    WORD image;
    WORD colourSpace;
    WORD colourDepth;
    WORD paletteEntries;
    WORD paletteBytes;
    const BYTE* palette;
    WORD order;
    WORD dataDepth;
    WORD compression;
    DWORD imageSize;
};

int hbb_SetAxis(OutputChannel* ch, float a, float b, float c, float d, float tx, float ty);
int hbb_SetRectangleClip(OutputChannel* ch, LONG x1, LONG y1, LONG x2, LONG y2);
int hbb_ClipPath(OutputChannel* ch);
int hbb_SetLineWidth(OutputChannel* ch, WORD width);
int hbb_SetLineWidthF(OutputChannel* ch, float width);
int hbb_SetLineCap(OutputChannel* ch, WORD cap);
int hbb_SetLineJoin(OutputChannel* ch, WORD join);
int hbb_SetMiterLimit(OutputChannel* ch, WORD limit);
int hbb_SetMiterLimitF(OutputChannel* ch, float limit);
int hbb_SetLineType(OutputChannel* ch, WORD type, WORD start, WORD count, const WORD* lengths);
int hbb_SetLineTypeF(OutputChannel* ch, WORD type, float start, WORD count, const float* lengths);
int hbb_AdjustStroke(OutputChannel* ch, LONG value);
int hbb_SetFillMode(OutputChannel* ch, WORD mode);
int hbb_SetDrawMode(OutputChannel* ch, WORD mode);
int hbb_SetRopMode(OutputChannel* ch, WORD mode, LONG rop);
// colour is 0x00RRGGBB: space 4 sends red, green, blue, space 3 its low byte, others -1.
int hbb_SetSolidColor(OutputChannel* ch, WORD method, WORD space, DWORD colour);
// packed: polarity in the high four bits, hatch style in the low four.
int hbb_SetHatchPattern(OutputChannel* ch, LONG x, LONG y, WORD method, WORD foregroundSpace, DWORD foreground,
                        WORD backgroundSpace, DWORD background, WORD transparency, BYTE packed);
// The background space, colour and transparency are the session's.
int hbb_SetMaskPattern(OutputChannel* ch, LONG x, LONG y, WORD method, WORD foregroundSpace, LONG polarity,
                       DWORD foreground, WORD width, WORD height, const BYTE* bits);
int hbb_SetRasterPattern(OutputChannel* ch, SHORT x, SHORT y, WORD method, WORD space, WORD depth, WORD width,
                         WORD height, WORD order, DWORD size, const BYTE* data);
int hbb_SetGraphicsMode(OutputChannel* ch, WORD fill, WORD line);
int hbb_SetPatternResolution(OutputChannel* ch, WORD resolution);
int hbb_InitClip(OutputChannel* ch);
int hbb_InitPath(OutputChannel* ch);
int hbb_ClosePath(OutputChannel* ch);
int hbb_DrawPath(OutputChannel* ch);
int hbb_EndJob(OutputChannel* ch);
int hbb_ShowPage(OutputChannel* ch);
int hbb_EndPage(OutputChannel* ch);
int hbb_MovePoint(OutputChannel* ch, float x, float y);
// count pairs of signed 16-bit values.
int hbb_AddLinePath(OutputChannel* ch, WORD count, const SHORT* pairs);
int hbb_AddLinePathF(OutputChannel* ch, WORD count, const HB_FloatPoint* points);
// Six values per segment; 28.4 fixed point (x 0.0625) in the first form. 0 segments: 0, no call.
int hbb_AddBezierPath(OutputChannel* ch, WORD segments, const LONG* fixed);
int hbb_AddBezierPathF(OutputChannel* ch, WORD segments, const float* values);
int hbb_AddRectanglePath(OutputChannel* ch, float x, float y);
int hbb_AddEllipseArcPath(OutputChannel* ch, float a, float b, float c, float d, float e, float f);
int hbb_AddEllipseChordPath(OutputChannel* ch, float a, float b, float c, float d, float e, float f);
int hbb_AddEllipsePiePath(OutputChannel* ch, float a, float b, float c, float d, float e, float f);
int hbb_AddRoundRectanglePath(OutputChannel* ch, float a, float b, float c, float d, float e, float f);
int hbb_DrawEllipseArc(OutputChannel* ch, float a, float b, float c, float d, float e, float f);
int hbb_DrawEllipseChord(OutputChannel* ch, float a, float b, float c, float d, float e, float f);
int hbb_DrawEllipsePie(OutputChannel* ch, float a, float b, float c, float d, float e, float f);
int hbb_DrawRoundRectangle(OutputChannel* ch, float a, float b, float c, float d, float e, float f);
int hbb_DrawCircleArc(OutputChannel* ch, float a, float b, float c, float d, float e);
int hbb_DrawCirclePie(OutputChannel* ch, float a, float b, float c, float d, float e);
int hbb_DrawRectangle(OutputChannel* ch, float x1, float y1, float x2, float y2);
int hbb_DrawBezier(OutputChannel* ch, WORD segments, float startX, float startY, const float* values);
int hbb_DrawLine(OutputChannel* ch, WORD count, const HB_ShortPoint* points);
int hbb_DrawDataFont(OutputChannel* ch, float x, float y, LONG count, const void* glyph);

// The header waits in the session for its data (drawn at once when it has none); a header that
// finds another one waiting drops that one first.
int hbb_DrawImageMask(OutputChannel* ch, const HbbMaskHeader* header);
int hbb_DrawImage(OutputChannel* ch, const HbbImageHeader* header);
// Collects the waiting header's data; the piece that completes it draws it. Data beyond what
// the header announced drops the image: -1.
int hbb_SendImageData(OutputChannel* ch, const BYTE* bytes, DWORD length);
// Frees a waiting image or mask (header, data, palette copy).
void hbb_DropPendingImage(OutputChannel* ch);
int hbb_DrawImageMaskDirect(OutputChannel* ch, const HbbMaskHeader* header, const BYTE* data);
int hbb_DrawImageDirect(OutputChannel* ch, const HbbImageHeader* header, const BYTE* mask, const BYTE* image);

// HB_StartJob, then on success HB_SetRasterSmoothingMode.
int hbb_StartJob(OutputChannel* ch, WORD mode, WORD smoothing, WORD parameter);
// HB_StartPage, then on success HB_SetColorParameter with the session's colour block.
int hbb_StartPage(OutputChannel* ch, HB_PageDescriptor* descriptor, const HB_SpoolBlock* spool,
                  const HB_PageParameter* parameter);
// header 1: HB_SendJobHeader, 0: HB_SendJobTrailer; -1 only when the call answers -1.
int hbb_SendJobText(OutputChannel* ch, const JobTextBlock* block, LONG header);
int hbb_IgnorePoint(OutputChannel* ch, SHORT x, SHORT y);
int hbb_Refuse(OutputChannel* ch);
