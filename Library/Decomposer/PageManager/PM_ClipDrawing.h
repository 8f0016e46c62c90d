// The clip manager's drawing operations. In the drawing state each primitive is clipped
// against the current clip: inside a rectangular clip it goes to the generator whole, off it
// it is dropped, otherwise its visible pieces go as boxes, spans or sub-trapezoids. While a
// clip is being built the same rows go to the build's combine operations instead (images add
// nothing). Results are 0 for success and 1 for failure.
#pragma once
#include <cstdint>

#include "PM_Requests.h"

struct PM_ClipManager;

int32_t PM_ClipManager_FillRectangleInclusive(PM_ClipManager* clip, const PmRect* rect);
int32_t PM_ClipManager_FillRectangle(PM_ClipManager* clip, const PmRect* rect);
int32_t PM_ClipManager_FillTrapezoidInclusive(PM_ClipManager* clip, const PmTrapezoid* trapezoid);
int32_t PM_ClipManager_FillTrapezoid(PM_ClipManager* clip, const PmTrapezoid* trapezoid);
int32_t PM_ClipManager_FillSpanInclusive(PM_ClipManager* clip, const PmSpan* span);
int32_t PM_ClipManager_FillSpan(PM_ClipManager* clip, const PmSpan* span);
int32_t PM_ClipManager_FillColumnInclusive(PM_ClipManager* clip, const PmSpan* column);
int32_t PM_ClipManager_FillColumn(PM_ClipManager* clip, const PmSpan* column);
int32_t PM_ClipManager_DrawLine(PM_ClipManager* clip, const PmLine* line);
int32_t PM_ClipManager_DrawMask(PM_ClipManager* clip, const PmMask* mask);
int32_t PM_ClipManager_DrawBitmap(PM_ClipManager* clip, const PmBitmap* bitmap);
int32_t PM_ClipManager_DrawRunBitmap(PM_ClipManager* clip, const PmRunBitmap* bitmap);

int32_t PM_ClipManager_StartImage(PM_ClipManager* clip, PmImage* image);
int32_t PM_ClipManager_EndImage(PM_ClipManager* clip);
int32_t PM_ClipManager_StartEnlargedImage(PM_ClipManager* clip, PmEnlargedImage* image);
int32_t PM_ClipManager_EndEnlargedImage(PM_ClipManager* clip);
