// The host document's page of paths: strokes of cosmetic and geometric pens with their joins,
// caps and dashes (one under a world transform), Bézier curves, ellipses, a star filled in both
// fill modes, and bars clipped by a region of rectangles. Each drawing is described here in
// surface pixels, so a referee can send the same drawing to the decomposer by hand.
#pragma once
#include <string>
#include <vector>

#include "DdiClip.h"
#include "DdiJob.h"

struct DjRun {
    FLONG flags; // PD_*
    std::vector<POINTFIX> points;
};

struct DjPathDrawing {
    enum Kind { Stroke, Fill, StrokeAndFill } kind;
    std::vector<DjRun> runs;
    bool ellipse = false;  // the runs are the ellipse of ellipseBox
    RECTL ellipseBox{};
    // The pen: geometric (width in world units) or cosmetic (one pixel), with dashes in world
    // units; the world transform scales by worldScale.
    bool geometric = false;
    float width = 1;
    ULONG join = JOIN_ROUND;
    ULONG cap = ENDCAP_ROUND;
    float miterLimit = 10;
    std::vector<float> dashes;
    float worldScale = 1;
    FLONG fillMode = FP_ALTERNATEMODE;
    std::vector<RECTL> clip; // a region of these rectangles; none: no clip
};

// The page's drawings in order, all in black.
const std::vector<DjPathDrawing>& DJ_PathPage();
// Draws them through the document's DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath on a
// started page; false at the first refused call, named in log.
bool DJ_DrawPathPage(DjDocument& d, std::string& log);
