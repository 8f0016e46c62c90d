// The path calls of the DDI (stroke, fill, stroke and fill) as decomposer drawing: an ellipse as
// an ellipse, a lone closed axis-aligned rectangle as a rectangle, anything else as a path of
// moves, lines and Béziers, each under its clip, brushes, line attributes and fill mode.
#pragma once
#include "DdiClip.h"

struct PdevState;

// Path modes, also the draw modes the decomposer is given.
constexpr LONG kPathStroke = 1;
constexpr LONG kPathFill = 2;
constexpr LONG kPathStrokeAndFill = 3;

// Kinds a path is drawn as.
enum class PathKind { Ellipse = 1, Rectangle = 2, Path = 3 };

// Bodies of the traced exports: TRUE drawn, FALSE not (the engine draws with simpler calls), or
// DDI_ERROR (-1). Missing arguments: ERROR_INVALID_PARAMETER and FALSE.
BOOL xlt_StrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                    POINTL* brushOrigin, LINEATTRS* line, MIX mix);
BOOL xlt_FillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                  FLONG options);
BOOL xlt_StrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
                           LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG options);
// 1 drawn, 0 not drawn, -1 error.
int xlt_PathCore(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* penBrush,
                 const LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG options, LONG mode);
// Line attributes (stroking), the ROP4 of the mix, the pen and fill brushes and the fill mode
// (fill options 1 alternate, 2 winding): 1, or 0 when one could not be set.
int xlt_SetPathAttributes(PdevState* pdev, LONG mode, const LINEATTRS* line, BRUSHOBJ* penBrush, BRUSHOBJ* fillBrush,
                          const POINTL* brushOrigin, MIX mix, FLONG options);
// The path's 28.4 bounds as whole pixels holding it.
[[nodiscard]] RECTL xlt_PixelBounds(const RECTFX& bounds);
