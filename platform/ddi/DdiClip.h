// The engine's clip object and line attributes as the driver's drawing entry points receive them,
// with the services that read a clip: its outline as a path, or its rectangles. A host describes
// a clip with a DdiClip (below): the public record first, then the region behind it.
#pragma once
#include <cstddef>

#include "DdiFont.h"

// What a drawing call is clipped to: the engine's serial number of the region (0: none kept),
// its bounds in pixels, and how complex it is.
struct CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity; // DC_*
    BYTE iFComplexity; // FC_*
    BYTE iMode;        // TC_*
    BYTE fjOptions;    // OC_*
};
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, iDComplexity) == 20 && offsetof(CLIPOBJ, fjOptions) == 23);

// Complexity as the drawing sees it: nothing clipped, one rectangle (the bounds), a region.
constexpr BYTE DC_TRIVIAL = 0;
constexpr BYTE DC_RECT = 1;
constexpr BYTE DC_COMPLEX = 3;
// Complexity of the whole region: one rectangle, up to four, more.
constexpr BYTE FC_RECT = 1;
constexpr BYTE FC_RECT4 = 2;
constexpr BYTE FC_COMPLEX = 3;
// The form the region is kept in.
constexpr BYTE TC_RECTANGLES = 0;
constexpr BYTE TC_PATHOBJ = 2;
constexpr BYTE OC_BANK_CLIP = 1;

// Rectangles of a clip as CLIPOBJ_bEnum hands them out: a count, then that many rectangles.
struct ENUMRECTS {
    ULONG c;
    RECTL arcl[1];
};
static_assert(offsetof(ENUMRECTS, arcl) == 4);

constexpr ULONG CT_RECTANGLES = 0;
constexpr ULONG CD_ANY = 4;

// A 32-bit value that is a float or an integer, as the line attributes say.
union FLOAT_LONG {
    float e;
    LONG l;
};

// How a path is stroked: geometric (a width in world units under the path's transform) or
// cosmetic (a width in pixels), joins, caps, dashes.
struct LINEATTRS {
    FLONG fl;        // LA_*
    ULONG iJoin;     // JOIN_*
    ULONG iEndCap;   // ENDCAP_*
    FLOAT_LONG elWidth;
    float eMiterLimit;
    ULONG cstyle;    // entries of pstyle
    FLOAT_LONG* pstyle;
    FLOAT_LONG elStyleState;
};
static_assert(offsetof(LINEATTRS, cstyle) == 20);
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, pstyle) == 24 && offsetof(LINEATTRS, elStyleState) == 32);
#endif

constexpr FLONG LA_GEOMETRIC = 0x1;
constexpr FLONG LA_ALTERNATE = 0x2;
constexpr FLONG LA_STARTGAP = 0x4;
constexpr FLONG LA_STYLED = 0x8;
constexpr ULONG JOIN_ROUND = 0;
constexpr ULONG JOIN_BEVEL = 1;
constexpr ULONG JOIN_MITER = 2;
constexpr ULONG ENDCAP_ROUND = 0;
constexpr ULONG ENDCAP_SQUARE = 1;
constexpr ULONG ENDCAP_BUTT = 2;

// Fill options of the fill calls.
constexpr FLONG FP_ALTERNATEMODE = 1;
constexpr FLONG FP_WINDINGMODE = 2;

extern "C" {
// The clip's outline as a path the caller frees with EngDeletePath; null when the engine cannot
// make one.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip);
// Starts handing out the clip's rectangles; their count, or 0xFFFFFFFF when there are more than
// the limit (0: no limit).
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL all, ULONG type, ULONG direction, ULONG limit);
// As many of the next rectangles as the buffer of bytes holds; TRUE while more follow.
BOOL CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG bytes, ULONG* buffer);
}

// A host's clip: a single-rectangle clip has its bounds only; a region is a list of rectangles
// that do not overlap, or a path of its own (path records in 28.4, pathCount of them), which its
// outline is then.
struct DdiClip {
    CLIPOBJ co;
    const RECTL* rects;
    ULONG rectCount;
    const PATHDATA* path;
    ULONG pathCount;
    ULONG next; // the next rectangle CLIPOBJ_bEnum hands out
};

// The clip of one rectangle (DC_RECT) or of the rectangles of a region (DC_COMPLEX, bounds their
// union), with the serial number.
DdiClip DDI_RectClip(ULONG uniq, RECTL bounds);
DdiClip DDI_RegionClip(ULONG uniq, const RECTL* rects, ULONG count);
