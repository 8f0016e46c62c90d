// The host document's page of paths: strokes of cosmetic and geometric pens with their joins,
// caps and dashes (one under a world transform), Bézier curves, ellipses, a star filled in both
// fill modes, bars clipped by a region of rectangles, and a line of text in a TrueType face
// clipped by another region. Each drawing is described here in surface pixels, so a referee can
// send the same drawing to the decomposer by hand.
#pragma once
#include <string>
#include <vector>

#include "DdiClip.h"
#include "DdiJob.h"
#include "SampleGlyphs.h"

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

// A line of text set along a baseline by the face's advances, outlines handed over as glyph paths.
struct DjClippedText {
    const char* face; // a TrueType file
    int pixels;       // the em
    std::string text; // printable ASCII
    POINTL origin;    // the first glyph's, on the baseline
    std::vector<RECTL> clip;
};

// The ellipse in the box (its edges through the box's sides) as four Bézier quarters from its
// right end, as the engine hands an ellipse over.
DjRun DJ_EllipseRun(const RECTL& box);

// The page's drawings in order, all in black; the text comes after them.
const std::vector<DjPathDrawing>& DJ_PathPage();
const DjClippedText& DJ_PathPageText();
// The text's glyphs (spaces left out) at their whole-pixel origins, with their outline records;
// false with the reason in log when the face does not load.
struct DjGlyphPlace {
    char character;
    POINTL origin;
    const SjGlyph* glyph;
};
bool DJ_PlaceText(const DjClippedText& text, std::vector<DjGlyphPlace>& places, std::string& log);
// Draws the drawings through the document's DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath
// on a started page; false at the first refused call, named in log.
bool DJ_DrawPaths(DjDocument& d, const std::vector<DjPathDrawing>& drawings, std::string& log);
// Draws them through the document's DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath, and the
// text through DrvTextOut, on a started page; false at the first refused call (or a face that
// does not load), named in log.
bool DJ_DrawPathPage(DjDocument& d, std::string& log);
