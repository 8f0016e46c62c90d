// The operations of the drawing translation that the driver core calls beside the decomposer
// bridge (bridge/hbb_Session.h) and the replay (bridge/rec_Replay.h): the graphics-state filter,
// the drawing bodies, the image queue, the image encoder and the colour front end. Until the
// translation is built they are recording doubles (StandIns.cpp).
#pragma once
#include "DdiTypes.h"
#include "HB_Blocks.h"
#include "hbb_Session.h"
#include "rec_Replay.h"

struct PdevState;
struct OutputChannel;
struct GraphicsStateFilter;
struct DddFile;

// The filter's current graphics state: the page transform first.
struct GsfState {
    float axis[6];
    LONG mode; // 0: immediate decomposer calls
    LONG penKnown;
};

// The dual-mode glyph emitter.
int hbc_DrawDataFont(OutputChannel* channel, LONG x, LONG y, DWORD key, const void* glyph);

// Graphics-state filter.
GraphicsStateFilter* gsf_Create(PdevState* pdev, LONG mode);
void gsf_Destroy(GraphicsStateFilter* filter);
int gsf_GetState(GraphicsStateFilter* filter, GsfState* out);
LONG gsf_SwapStateMode(GraphicsStateFilter* filter, LONG mode);
void gsf_SetModes(GraphicsStateFilter* filter, LONG mode, LONG storing);
void gsf_ClearState(GraphicsStateFilter* filter);
int gsf_Reset(GraphicsStateFilter* filter);
int gsf_StartJob(GraphicsStateFilter* filter, LONG a, LONG b, LONG c, LONG d, LONG e);
int gsf_EndJob(GraphicsStateFilter* filter);
int gsf_StartPage(GraphicsStateFilter* filter, const LONG* customSize);
int gsf_ShowPage(GraphicsStateFilter* filter);
int gsf_EndPage(GraphicsStateFilter* filter);
int gsf_SetAxis(GraphicsStateFilter* filter, const float* matrix);
int gsf_StoreAxis(GraphicsStateFilter* filter, const float* matrix);
int gsf_SendJobText(GraphicsStateFilter* filter, DWORD totalSize, const JobTextBlock* block, LONG kind);
int gsf_InitClip(GraphicsStateFilter* filter);
int gsf_SetRectangleClip(GraphicsStateFilter* filter, const RECTL* rectangle);
int gsf_SetLineWidth(GraphicsStateFilter* filter, LONG width);
int gsf_SetLineCap(GraphicsStateFilter* filter, LONG cap);
int gsf_SetLineJoin(GraphicsStateFilter* filter, LONG join);
int gsf_SetLineType(GraphicsStateFilter* filter, LONG type, LONG offset, LONG count, const LONG* dashes);
int gsf_SetFillMode(GraphicsStateFilter* filter, LONG mode);
int gsf_SetDrawMode(GraphicsStateFilter* filter, LONG mode);
int gsf_SetRopMode(GraphicsStateFilter* filter, LONG kind, LONG rop);
int gsf_SetSolidColor(GraphicsStateFilter* filter, LONG kind, LONG colourKind, const BYTE* bytes);
int gsf_SetColourPattern(GraphicsStateFilter* filter, LONG kind, DWORD colour);
int gsf_SetGraphicsMode(GraphicsStateFilter* filter, LONG a, LONG b);
int gsf_AdjustStroke(GraphicsStateFilter* filter, LONG value);
int gsf_SetPatternResolution(GraphicsStateFilter* filter, LONG kind, LONG resolution);
int gsf_MovePoint(GraphicsStateFilter* filter, LONG x, LONG y);
int gsf_AddLinePath(GraphicsStateFilter* filter, const POINTL* points, ULONG count);
int gsf_DrawPath(GraphicsStateFilter* filter, const POINTL* points, ULONG count);
int gsf_DrawRectangle(GraphicsStateFilter* filter, const RECTL* rectangle);
int gsf_DrawDataFont(GraphicsStateFilter* filter, const POINTL* placement, const void* glyph);
int gsf_DrawImage(GraphicsStateFilter* filter, const void* header);
int gsf_SendImageData(GraphicsStateFilter* filter, const void* data, DWORD length);
int gsf_WriteComment(GraphicsStateFilter* filter, DWORD length, const char* text);

// Drawing bodies of the DDI calls, with their arguments unchanged.
BOOL xlt_CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                  POINTL* sourcePoint);
BOOL xlt_StretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                    POINTL* maskPoint, ULONG mode);
BOOL xlt_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
BOOL xlt_StrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                    POINTL* brushOrigin, LINEATTRS* line, MIX mix);
BOOL xlt_FillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                  FLONG options);
BOOL xlt_StrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
                           LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG options);
BOOL xlt_BltCore(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                 COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                 POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4);

// Image queue, clipping and brushes.
int xlt_CreateImageQueue(void** queue, void** list, const BYTE* devmode, HMODULE resourceModule);
void xlt_DestroyImageQueue(void* queue, void* list);
int xlt_FlushImageQueue(PdevState* pdev, LONG flag);
void xlt_ResetPageClipCache(PdevState* pdev);
int xlt_ApplyClip(PdevState* pdev, CLIPOBJ* clip, const RECTL* bounds);
int xlt_SelectBrush(PdevState* pdev, LONG kind, const POINTL* origin, BRUSHOBJ* brush, ROP4 rop4);
ROP4 xlt_MixToRop4(MIX mix);
void xlt_MakeRect(RECTL* out, LONG left, LONG top, LONG right, LONG bottom);
LONG xlt_IntHypot(LONG a, LONG b);

// Image encoding and colour.
int ienc_CreateState(void** out);
int ienc_CheckImageColour(PdevState* pdev, const BYTE* pixels, LONG width, LONG height, LONG bitsPerPixel,
                          const BYTE* palette);
void ienc_FreeState(void* state);
void ienc_FreeRotationBuffer(void* buffer);
int clr_Create(void** slot, const BYTE* settings, HMODULE resourceModule, DddFile* model);
int clr_ConvertImage(void* record, const BYTE* source, BYTE* out, LONG width, LONG height);
void clr_Destroy(void* record);
