// The operations of the drawing translation that the driver core calls beside the decomposer
// bridge (bridge/hbb_Session.h), the graphics-state filter (state/gsf_Filter.h) and the replay
// of stored pages (record/rec_Replay.h): the drawing bodies, the image queue, the image encoder
// and the colour front end. Until the translation is built they are recording doubles
// (StandIns.cpp).
#pragma once
#include "DdiTypes.h"
#include "HB_Blocks.h"
#include "gsf_Filter.h"
#include "hbb_Session.h"
#include "rec_Replay.h"
#include "clr_Front.h"
#include "ienc_Colour.h"
#include "xlt_Brush.h"
#include "xlt_Clip.h"
#include "xlt_Hypot.h"
#include "xlt_Path.h"
#include "xlt_PathShape.h"

struct PdevState;
struct OutputChannel;
struct GraphicsStateFilter;
struct DddFile;

// Drawing bodies of the DDI calls, with their arguments unchanged.
BOOL xlt_CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                  POINTL* sourcePoint);
BOOL xlt_StretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                    POINTL* maskPoint, ULONG mode);
BOOL xlt_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
BOOL xlt_BltCore(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                 COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                 POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4);

// The image queue.
int xlt_CreateImageQueue(void** queue, void** list, const BYTE* devmode, HMODULE resourceModule);
void xlt_DestroyImageQueue(void* queue, void* list);
int xlt_FlushImageQueue(PdevState* pdev, LONG flag);

