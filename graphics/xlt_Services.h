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
#include "xlt_Blt.h"
#include "xlt_Brush.h"
#include "xlt_Image.h"
#include "xlt_Hypot.h"

struct PdevState;
struct OutputChannel;
struct GraphicsStateFilter;
struct DddFile;

// Drawing bodies of the DDI calls, with their arguments unchanged.
BOOL xlt_StrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                    POINTL* brushOrigin, LINEATTRS* line, MIX mix);
BOOL xlt_FillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                  FLONG options);
BOOL xlt_StrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
                           LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG options);

// Clipping.
void xlt_ResetPageClipCache(PdevState* pdev);
int xlt_ApplyClip(PdevState* pdev, CLIPOBJ* clip, const RECTL* bounds);

