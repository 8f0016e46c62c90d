// The combine operations that build a clip: each adds a span or a rectangle of the figure
// being drawn to the working clip. Intersect reads the current clip and adds only what it
// shares. Spans and rectangles off the page add nothing. Results are 0 for success and 1 when
// a node cannot be had (what was changed before stays).
#pragma once
#include <cstdint>

struct PM_ClipManager;

int32_t PM_ClipManager_UnionSpan(PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1);
int32_t PM_ClipManager_SubtractSpan(PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1);
int32_t PM_ClipManager_XorSpan(PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1);
int32_t PM_ClipManager_IntersectSpan(PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1);

int32_t PM_ClipManager_UnionRect(PM_ClipManager* clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t PM_ClipManager_SubtractRect(PM_ClipManager* clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t PM_ClipManager_IntersectRect(PM_ClipManager* clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
