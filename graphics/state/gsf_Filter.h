// The graphics-state filter: the drawing code sets every attribute before each drawing call; the
// filter passes a setting on to its emitter only when it differs from the last one sent, and
// picks the integer or float form of every command that carries coordinates. Coordinates from
// the DDI come as plain integers or as 28.4 fixed point (sixteenths of a pixel). Every operation
// answers 0, or -1 when its emitter failed; the state is then left as it was, so the same
// setting is tried again next time.
#pragma once
#include "DdiTypes.h"
#include "gst_State.h"
#include "hbc_Emitters.h"

struct OutputChannel;
struct PdevState;

struct GraphicsStateFilter {
    LONG resetsResolutions; // 1: a reset also forgets the pattern resolutions
    GraphicsState* state;
    OutputChannel* channel;
};

// The filter on the PDEV's output channel, filtering on; null for no PDEV, a job value of 0 or
// no memory.
GraphicsStateFilter* gsf_Create(PdevState* pdev, LONG value);
void gsf_Destroy(GraphicsStateFilter* filter);
// The first word is not used.
void gsf_SetModes(GraphicsStateFilter* filter, LONG first, LONG resetsResolutions);
int gsf_Reset(GraphicsStateFilter* filter);
void gsf_ClearState(GraphicsStateFilter* filter);
// Filtering on (1) or off (0); the previous value.
LONG gsf_SwapStateMode(GraphicsStateFilter* filter, LONG filtering);
int gsf_GetState(GraphicsStateFilter* filter, float* matrix);
int gsf_GetRopMode(GraphicsStateFilter* filter, SHORT* modeValue, LONG* rop);
// Points where the core has nothing to send.
int gsf_WriteComment(GraphicsStateFilter* filter, DWORD length, const char* text);
int gsf_ReturnZero(GraphicsStateFilter* filter);

// Sent when changed.
int gsf_SetAxis(GraphicsStateFilter* filter, const float* matrix);
// Keeps the matrix as the current one without sending it (the page store holds it).
int gsf_StoreAxis(GraphicsStateFilter* filter, const float* matrix);
int gsf_SetLineWidth(GraphicsStateFilter* filter, float width);
int gsf_SetLineCap(GraphicsStateFilter* filter, LONG cap);
int gsf_SetLineJoin(GraphicsStateFilter* filter, LONG join);
int gsf_AdjustStroke(GraphicsStateFilter* filter, LONG value);
int gsf_SetMiterLimit(GraphicsStateFilter* filter, float limit);
int gsf_SetFillMode(GraphicsStateFilter* filter, LONG mode);
int gsf_SetDrawMode(GraphicsStateFilter* filter, LONG mode);
int gsf_SetRopMode(GraphicsStateFilter* filter, LONG modeValue, LONG rop);
// colour: one byte for space 3, red, green, blue otherwise.
int gsf_SetSolidColor(GraphicsStateFilter* filter, LONG method, LONG space, const BYTE* colour);
// The same with the colour as gsf_ColourOf gives it.
int gsf_SetSolidColorValue(GraphicsStateFilter* filter, LONG method, LONG space, LONG colour);
int gsf_SetRasterPattern(GraphicsStateFilter* filter, LONG x, LONG y, BYTE method, BYTE space, BYTE depth,
                         WORD width, WORD height, BYTE order, DWORD size, const BYTE* data);
// Types other than 6 are sent when changed, without dashes; type 6 (user dashes, at most 255)
// always.
int gsf_SetLineType(GraphicsStateFilter* filter, LONG type, float start, LONG count, const float* values);
int gsf_SetLineTypeInt(GraphicsStateFilter* filter, LONG type, LONG start, LONG count, const LONG* values);
int gsf_SetPatternBackground(GraphicsStateFilter* filter, BYTE method, BYTE space, BYTE flag, const BYTE* colour);
int gsf_SetGraphicsMode(GraphicsStateFilter* filter, LONG first, LONG second);
// Selector 1 and any other selector each keep their own resolution.
int gsf_SetPatternResolution(GraphicsStateFilter* filter, LONG selector, LONG resolution);

// Always sent.
int gsf_SetRectangleClip(GraphicsStateFilter* filter, const RECTL* rectangle);
int gsf_InitClip(GraphicsStateFilter* filter);
int gsf_ClipPath(GraphicsStateFilter* filter);
int gsf_InitPath(GraphicsStateFilter* filter);
int gsf_ClosePath(GraphicsStateFilter* filter);
int gsf_DrawPath(GraphicsStateFilter* filter);
// 28.4 points.
int gsf_MovePoint(GraphicsStateFilter* filter, LONG x, LONG y);
int gsf_AddLinePath(GraphicsStateFilter* filter, ULONG count, const POINTL* points);
int gsf_AddBezierPath(GraphicsStateFilter* filter, ULONG segments, const POINTL* points);
int gsf_DrawRectangle(GraphicsStateFilter* filter, const RECTL* rectangle);
int gsf_DrawRectangleFixed(GraphicsStateFilter* filter, const RECTL* rectangle);
int gsf_DrawEllipseArc(GraphicsStateFilter* filter, float a, float b, float c, float d, float e, float f);
// The pattern forgets the solid colour and the raster pattern.
int gsf_SetHatchPattern(GraphicsStateFilter* filter, LONG x, LONG y, BYTE method, BYTE space, BYTE packed,
                        const BYTE* colour);
int gsf_SetMaskPattern(GraphicsStateFilter* filter, LONG x, LONG y, BYTE method, BYTE space, const BYTE* colour,
                       WORD width, WORD height, const BYTE* bits);
// A solid colour 0x00RRGGBB drawn through an 8 x 8 mask pattern.
int gsf_SetColourPattern(GraphicsStateFilter* filter, BYTE method, DWORD colour);
int gsf_DrawImage(GraphicsStateFilter* filter, const HbImageHeader* header);
int gsf_DrawImageMask(GraphicsStateFilter* filter, const HbMaskHeader* header);
int gsf_SendImageData(GraphicsStateFilter* filter, const BYTE* data, DWORD length);
int gsf_DrawDataFont(GraphicsStateFilter* filter, LONG x, LONG y, const GlyphRecord* glyph);
// The job byte is a x 64 + b x 16 + c.
int gsf_StartJob(GraphicsStateFilter* filter, LONG a, LONG b, LONG c, LONG smoothing1, LONG smoothing2);
int gsf_EndJob(GraphicsStateFilter* filter);
// The page blocks the core filled in the session; a page started forgets every attribute sent
// (not the pattern resolutions), since the decomposer's page begins with its defaults.
int gsf_StartPage(GraphicsStateFilter* filter);
// A page start the page store holds: the decomposer starts that page with its own defaults when
// it is sent, so what was sent before is not in force in it.
int gsf_StorePageStart(GraphicsStateFilter* filter);
int gsf_ShowPage(GraphicsStateFilter* filter);
int gsf_EndPage(GraphicsStateFilter* filter);
int gsf_SendJobText(GraphicsStateFilter* filter, DWORD totalLength, const JobTextBlock* block, LONG header);

// A colour's bytes as 0x00RRGGBB: a grey byte g gives g x 0x010101. Inline: a brush's bytes
// made just before stay in registers.
inline LONG gsf_ColourOf(LONG space, const BYTE* c)
{
    if (space == kRecGrey)
        return static_cast<LONG>(c[0] * 0x010101u);
    return static_cast<LONG>(DWORD{c[0]} << 16 | DWORD{c[1]} << 8 | c[2]);
}

// Fit tests of the integer forms: whole numbers in -32768..32767 (floats), whole pixels in that
// range (28.4).
bool gsf_IntsFitInt16(const LONG* values, DWORD count);
bool gsf_FloatsFitInt16(const float* values, DWORD count);
bool gsf_FixedFitInt16(const LONG* values, DWORD count);
