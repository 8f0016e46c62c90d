// What a host playing the engine puts behind the font, text, path, transform and colour objects
// it hands the driver (DdiFont.h): each host record starts with the public one, so the services
// reach the host's data from the object the driver passes back.
#pragma once
#include "DdiFont.h"

struct DdiXform {
    XFORMOBJ xo;
    float m11, m12, m21, m22; // (x, y) -> (m11 x + m21 y + dx, m12 x + m22 y + dy)
    float dx, dy;             // XFORMOBJ_Transform moves vectors: it leaves them out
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
    ULONG calls;                       // XLATEOBJ_iXlate calls on it
};

// The translations a printer surface meets, as translate functions: the identity (0xFF000000
// kept), red and blue swapped (the top byte dropped), 32-bit pixels' low three bytes as they are.
ULONG DDI_XlateIdentity(ULONG colour);
ULONG DDI_XlateSwapRedBlue(ULONG colour);
ULONG DDI_XlateLow24(ULONG colour);

// A brush the engine has not realised yet: BRUSHOBJ_pvGetRbrush realises it through the driver's
// DrvRealizeBrush with the pattern, the target and the translation kept here.
struct DdiBrush {
    BRUSHOBJ bo;
    BOOL (*realize)(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                    ULONG hatch);
    SURFOBJ* target;
    SURFOBJ* pattern;
    XLATEOBJ* xlate;
    ULONG hatch;
    ULONG realizations; // DrvRealizeBrush calls made for it
};
