// The display-list generator's drawing operations: each takes one primitive that the clip
// manager has already clipped and turns it into records through the generator's writers.
// Results are 0 for success and 1 for failure.
#pragma once
#include <cstdint>

#include "PM_Requests.h"

struct PM_DLGenerator;

int32_t PM_DLGenerator_FillRectangleInclusive(PM_DLGenerator* g, const PmRect* rect);
int32_t PM_DLGenerator_FillRectangle(PM_DLGenerator* g, const PmRect* rect);
int32_t PM_DLGenerator_FillBox(PM_DLGenerator* g, const PmBox* box);
int32_t PM_DLGenerator_FillClipSpan(PM_DLGenerator* g, const PmClipSpan* span);
int32_t PM_DLGenerator_FillClipColumn(PM_DLGenerator* g, const PmClipColumn* column);
int32_t PM_DLGenerator_FillTrapezoidInclusive(PM_DLGenerator* g, const PmTrapezoid* trapezoid);
int32_t PM_DLGenerator_FillTrapezoid(PM_DLGenerator* g, const PmTrapezoid* trapezoid);
int32_t PM_DLGenerator_DrawLine(PM_DLGenerator* g, const PmLine* line);
int32_t PM_DLGenerator_DrawLineEdge(PM_DLGenerator* g, const PmLineEdge* edge);
int32_t PM_DLGenerator_FillCentreEdges(PM_DLGenerator* g, const PmCentreEdges* edges);
int32_t PM_DLGenerator_DrawMask(PM_DLGenerator* g, const PmMask* mask);
int32_t PM_DLGenerator_DrawBitmap(PM_DLGenerator* g, const PmBitmap* bitmap);
int32_t PM_DLGenerator_DrawRunBitmap(PM_DLGenerator* g, const PmRunBitmap* bitmap);

// The image is stored and the heap locked until its spans arrive, so that the buffer the
// caller fills cannot move.
int32_t PM_DLGenerator_StartImage(PM_DLGenerator* g, PmImage* image);
int32_t PM_DLGenerator_EndImage(PM_DLGenerator* g, const PmClipSpan* spans, int32_t count);
int32_t PM_DLGenerator_BeginImageSpans(PM_DLGenerator* g);
int32_t PM_DLGenerator_AddImageSpan(PM_DLGenerator* g, const PmClipSpan* span);
int32_t PM_DLGenerator_EndImageSpans(PM_DLGenerator* g);

// Enlarged images belong to the page-buffer mode: each of these reports and fails.
int32_t PM_DLGenerator_StartEnlargedImage(PM_DLGenerator* g, PmEnlargedImage* image);
int32_t PM_DLGenerator_EndEnlargedImage(PM_DLGenerator* g, const PmClipSpan* spans, int32_t count);
int32_t PM_DLGenerator_BeginEnlargedImageSpans(PM_DLGenerator* g);
int32_t PM_DLGenerator_AddEnlargedImageSpan(PM_DLGenerator* g, const PmClipSpan* span);
int32_t PM_DLGenerator_EndEnlargedImageSpans(PM_DLGenerator* g);
