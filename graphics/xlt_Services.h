// The operations of the drawing translation that the driver core calls beside the decomposer
// bridge (bridge/hbb_Session.h), the graphics-state filter (state/gsf_Filter.h) and the replay
// of stored pages (record/rec_Replay.h): the drawing bodies, clips, the image queue, the image
// encoder and the colour front end.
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
#include "xlt_Clip.h"
#include "xlt_Hypot.h"
#include "xlt_Image.h"
#include "xlt_Path.h"
#include "xlt_PathShape.h"

struct PdevState;
struct OutputChannel;
struct GraphicsStateFilter;
struct DddFile;

