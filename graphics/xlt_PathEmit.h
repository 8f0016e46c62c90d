// A path sent to the decomposer as moves, line runs, Bézier runs and closes, from the engine's
// path object or from a flat copy. The decomposer takes at most 65535 points a run: longer runs go
// in pieces, each going on from where the last ended.
#pragma once
#include "DdiFont.h"
#include "xlt_PathCopy.h"

struct GraphicsStateFilter;

// Points of one line-run piece, and curves of one Bézier piece while 65536 or more remain.
constexpr ULONG kLinePiece = 65535;
constexpr ULONG kBezierPiece = 21845;

// InitPath, then every subpath of records (count of them) or, without records, of the path.
// *emitted (when given) tells whether a line or curve went out. 1, or 0 when a call failed or a
// Bézier run's points are no whole curves (ERROR_INVALID_PARAMETER).
int xlt_EmitPath(GraphicsStateFilter* filter, PATHOBJ* path, const FlatPathRecord* records, DWORD count,
                 int* emitted);

// InitPath after a path the decomposer could not take whole, draw or clip to: it stays the
// decomposer's current path until the next InitPath, its points held meanwhile; on a busy page
// they can fill the heap for the calls after it. Returns 0, the failure being passed on.
int xlt_DropPath(GraphicsStateFilter* filter);
