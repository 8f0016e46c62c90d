// The paths page's drawings as the decomposer is asked for them by hand, straight through the
// HB_* calls (what each DDI call means: the pen's width and dashes taken through the world
// transform, a region clip as the path of its rectangles, an ellipse as an ellipse): the other
// road of the referees and of the road benchmarks.
#pragma once
#include <string>
#include <vector>

#include "DdiPagePaths.h"
#include "SampleJob.h"

// A region clip as the path of its rectangles, in force until InitClip.
bool DJ_StraightRegionClip(const SjEntries& hb, HB_Handle h, const std::vector<RECTL>& region);
// One drawing; false when a call was refused.
bool DJ_DrawStraight(const SjEntries& hb, HB_Handle h, const DjPathDrawing& p);
// The text as DrvTextOut means it: black glyph outlines, uncached, at their places in the clip.
bool DJ_DrawStraightText(const SjEntries& hb, HB_Handle h, const DjClippedText& text, std::string& log);
// The paths page: its drawings, then its text.
bool DJ_DrawPathPageStraight(const SjEntries& hb, HB_Handle h, std::string& log);
