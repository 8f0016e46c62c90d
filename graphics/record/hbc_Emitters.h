// The dual-mode emitters: every drawing operation bound for the decomposer passes one of them.
// By the output channel's mode an emitter calls the decomposer at once (1), records the
// operation as a command (2 and 3), does both, the call first and the record only after it
// succeeded (4), or does nothing (0, 5 and any other). Each takes the channel first and answers
// 0, or -1 when the call or a write failed; a command already partly written stays written.
#pragma once
#include "WinTypes.h"
#include "hbb_Session.h"
#include "rec_Commands.h"

struct OutputChannel;

// An image mask as the caller describes it; its data follows through hbc_SendImageData.
struct HbMaskHeader {
    float x, y;
    WORD width, height;
    BYTE polarity; // 0 or not 0
    float a, b, c, d, tx, ty;
    DWORD maskSize;
};

// An image as the caller describes it; mask bytes and then image bytes follow through
// hbc_SendImageData. Kinds are 2 (present) or 1 (absent); a palette goes with spaces 8 to 11.
struct HbImageHeader {
    float x, y, a, b, c, d, tx, ty;
    WORD width, height;
    BYTE maskKind;
    BYTE polarity;
    DWORD maskSize;
    BYTE imageKind;
    BYTE colourSpace;
    BYTE colourDepth;
    WORD paletteEntries;
    WORD paletteBytes;
    const BYTE* palette;
    BYTE order;
    BYTE dataDepth;
    BYTE compression;
    DWORD imageSize;
};

// A block of glyph data from the text path: four leading bytes, the block's whole length
// (these eight bytes included) as a little-endian 32-bit value, then the glyph data.
struct GlyphRecord {
    BYTE lead[4];
    BYTE length[4];
    BYTE data[1];
};

int hbc_SetAxis(OutputChannel* ch, float a, float b, float c, float d, float tx, float ty);
// Written as int16 each; the float form's call truncates its values.
int hbc_SetRectangleClip(OutputChannel* ch, LONG x1, LONG y1, LONG x2, LONG y2);
int hbc_SetRectangleClipF(OutputChannel* ch, float x1, float y1, float x2, float y2);
int hbc_ClipPath(OutputChannel* ch);
int hbc_InitClip(OutputChannel* ch);
int hbc_SetLineWidth(OutputChannel* ch, WORD width);
int hbc_SetLineWidthF(OutputChannel* ch, float width);
int hbc_SetLineCap(OutputChannel* ch, BYTE cap);
int hbc_SetLineJoin(OutputChannel* ch, BYTE join);
int hbc_AdjustStroke(OutputChannel* ch, BYTE value);
int hbc_SetFillMode(OutputChannel* ch, BYTE mode);
int hbc_SetDrawMode(OutputChannel* ch, BYTE mode);
int hbc_SetMiterLimit(OutputChannel* ch, BYTE limit);
int hbc_SetMiterLimitF(OutputChannel* ch, float limit);
// Only type 6 records its dash start and lengths; the call always gets every value. At most
// 255 lengths (the record counts them in a byte).
int hbc_SetLineType(OutputChannel* ch, BYTE type, WORD start, WORD count, const WORD* lengths);
int hbc_SetLineTypeF(OutputChannel* ch, BYTE type, float start, WORD count, const float* lengths);
int hbc_SetRopMode(OutputChannel* ch, BYTE modeValue, DWORD rop);
// Colours are 0x00RRGGBB; space 3 (grey) sends the low byte, 4 (RGB) three bytes, others fail.
int hbc_SetSolidColor(OutputChannel* ch, BYTE method, BYTE space, DWORD colour);
// packed: polarity x 16 + hatch style. The background is the session's (hbc_SetPatternBackground).
int hbc_SetHatchPattern(OutputChannel* ch, LONG x, LONG y, BYTE method, BYTE space, BYTE packed, DWORD colour);
int hbc_SetHatchPatternF(OutputChannel* ch, float x, float y, BYTE method, BYTE space, BYTE packed, DWORD colour);
// bits: ((width + 7) / 8) x height bytes, polarity 1.
int hbc_SetMaskPattern(OutputChannel* ch, LONG x, LONG y, BYTE method, BYTE space, DWORD colour, WORD width,
                       WORD height, const BYTE* bits);
int hbc_SetMaskPatternF(OutputChannel* ch, float x, float y, BYTE method, BYTE space, DWORD colour, WORD width,
                        WORD height, const BYTE* bits);
int hbc_SetRasterPattern(OutputChannel* ch, SHORT x, SHORT y, BYTE method, BYTE space, BYTE depth, WORD width,
                         WORD height, BYTE order, DWORD size, const BYTE* data);
// Keeps the background of later hatch and mask patterns in the session, in every mode: the
// space, transparency 2 for flag 1 and 1 otherwise, and the colour. -1 without a session.
int hbc_SetPatternBackground(OutputChannel* ch, BYTE method, BYTE space, BYTE flag, DWORD colour);

int hbc_InitPath(OutputChannel* ch);
int hbc_ClosePath(OutputChannel* ch);
int hbc_DrawPath(OutputChannel* ch);
// Written as int16 each.
int hbc_MovePoint(OutputChannel* ch, LONG x, LONG y);
int hbc_MovePointF(OutputChannel* ch, float x, float y);
// count points as x, y pairs of whole pixels, written as int16.
int hbc_AddLinePath(OutputChannel* ch, WORD count, const LONG* pairs);
// count points as x, y pairs in 28.4 fixed point, recorded as floats.
int hbc_AddLinePathF(OutputChannel* ch, WORD count, const LONG* fixed);
// Three 28.4 points per segment, recorded as floats.
int hbc_AddBezierPath(OutputChannel* ch, WORD segments, const LONG* fixed);
int hbc_DrawRectangle(OutputChannel* ch, LONG x1, LONG y1, LONG x2, LONG y2);
int hbc_DrawRectangleF(OutputChannel* ch, float x1, float y1, float x2, float y2);
int hbc_DrawEllipseArc(OutputChannel* ch, float a, float b, float c, float d, float e, float f);

// Headers whose kinds, sizes or palette the recorded form cannot carry are refused before
// anything is called or written.
int hbc_DrawImageMask(OutputChannel* ch, const HbMaskHeader* header);
int hbc_DrawImage(OutputChannel* ch, const HbImageHeader* header);
// The part of an image header from the colour space on, recorded only for image kind 2.
int hbc_WriteImageTail(OutputChannel* ch, const HbImageHeader* header);
int hbc_SendImageData(OutputChannel* ch, const BYTE* bytes, DWORD length);
// The record's own length says how many bytes are recorded; below 8 it is refused.
int hbc_DrawDataFont(OutputChannel* ch, float x, float y, DWORD count, const GlyphRecord* glyph);
int hbc_DrawDataFontAt(OutputChannel* ch, LONG x, LONG y, const GlyphRecord* glyph);
int hbc_DrawDataFontF(OutputChannel* ch, float x, float y, const GlyphRecord* glyph);

// jobByte carries the decomposer's job mode in bits 6-7.
int hbc_StartJob(OutputChannel* ch, BYTE jobByte, WORD smoothing1, WORD smoothing2);
int hbc_EndJob(OutputChannel* ch);
// The session's page parameter, spool block and page descriptor, as they are now.
int hbc_StartPage(OutputChannel* ch);
int hbc_EndPage(OutputChannel* ch);
int hbc_ShowPage(OutputChannel* ch);
int hbc_SetPatternResolution(OutputChannel* ch, LONG selector, WORD resolution);
// Recorded as one byte: (first != 0) + 4 x (second != 0); the call gets the same two flags.
int hbc_SetGraphicsMode(OutputChannel* ch, LONG first, LONG second);
// header 1: the job header, 0: the trailer. Recorded as the text bytes alone.
int hbc_SendJobText(OutputChannel* ch, DWORD totalLength, const JobTextBlock* block, LONG header);
