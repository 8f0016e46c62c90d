// What a host playing the engine puts behind the font, text, path, transform and colour objects
// it hands the driver (DdiFont.h): each host record starts with the public one, so the services
// reach the host's data from the object the driver passes back.
#pragma once
#include "DdiFont.h"

struct DdiXform {
    XFORMOBJ xo;
    float m11, m12, m21, m22; // (x, y) -> (m11 x + m21 y, m12 x + m22 y)
};

struct DdiPath {
    PATHOBJ po;
    const PATHDATA* records;
    ULONG recordCount;
    ULONG next;
};

struct DdiGlyph {
    HGLYPH hg;
    DdiPath* path;    // FO_PATHOBJ
    GLYPHBITS* bits;  // FO_GLYPHBITS
};

struct DdiFontObject {
    FONTOBJ fo;
    DdiXform* xform;
    IFIMETRICS* ifi;
    const DdiGlyph* glyphs;
    ULONG glyphCount;
    GLYPHDATA handed; // what the last FONTOBJ_cGetGlyphs handed out
};

struct DdiString {
    STROBJ so;
    GLYPHPOS* positions; // every glyph, for STROBJ_bEnum
    ULONG batch;         // positions per batch (0: all at once)
    ULONG next;
};

struct DdiXlate {
    XLATEOBJ xo;
    ULONG (*translate)(ULONG colour); // without a table; null: the colour unchanged
};
