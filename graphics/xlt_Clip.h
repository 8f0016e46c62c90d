// Clips of drawing calls as decomposer clips. The page's clip cache (PdevState::clipCache)
// mirrors what the decomposer has in force, so the decomposer sees InitClip, SetRectangleClip and
// ClipPath exactly for the distinct clips of the page: an unchanged clip is not sent again, a
// rectangle inside the one in force is sent alone (the decomposer intersects them).
#pragma once
#include "DdiClip.h"
#include "xlt_PathCopy.h"

struct PdevState;

// Results of xlt_ClipPathChanged.
constexpr int kClipPathFailed = 0;
constexpr int kClipPathSame = 1;
constexpr int kClipPathCached = 2;
constexpr int kClipPathNotCached = 3;

// The cache unset (the next clip begins with InitClip), its copy freed.
void xlt_ResetPageClipCache(PdevState* pdev);
// The clip (none: no clip) in force for drawing inside rect (pixels; none: anywhere): 1, or 0
// when it could not be set.
int xlt_ApplyClip(PdevState* pdev, CLIPOBJ* clip, const RECTL* rect);
// The same with the clip's path already fetched (clipPath), or for a queued image with the flat
// copy of its clip path taken when it was queued (flat).
int xlt_ApplyClipEx(PdevState* pdev, CLIPOBJ* clip, PATHOBJ* clipPath, const RECTL* rect, const FlatPathCopy* flat);
// Compares the clip path (of path, or of flat) with the cached one and keeps it in the cache
// when it differs: kClipPathSame, kClipPathCached, kClipPathNotCached (no memory for the cache,
// which is then empty) or kClipPathFailed (an empty path).
int xlt_ClipPathChanged(PdevState* pdev, PATHOBJ* path, const FlatPathCopy* flat);
