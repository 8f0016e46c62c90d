// The text output: every glyph of a laid-out string goes to the decomposer as a data font, its
// outline (hbc_DrawDataFont) or, for item 1335 and the two simulated-bold faces, its bitmap
// (gsf_DrawDataFont); the opaque rectangle and the extra rectangles are filled as rectangles.
#pragma once
#include "DdiFont.h"
#include "pdev_State.h"

// The key number of an engine font in the PDEV's job: 1, 2, ... in the order the job first
// draws them, 0 past 65535 fonts (not cached) or without memory.
DWORD txt_JobFontNumber(PdevState* pdev, ULONG uniq);
// The emboldening value of a simulated-bold glyph of em size e points: resource number a,
// graphics mode, horizontal resolution.
BYTE pdev_BoldValue(LONG a, LONG graphicsMode, LONG resolution, float emPoints);
