// The PageManager front: one per job. Every drawing and clip call goes to the clip manager,
// which clips the primitive (or adds it to the clip being built) and hands the visible pieces
// to the generator. Operations return 0 for success and 1 for failure.
#pragma once
#include <cstdint>

#include "PM_DisplayList.h"
#include "PM_Requests.h"

struct MEM_Manager;
struct RndRenderer;
struct PM_Generator;
struct PM_ClipManager;

struct PmPageManager {
    MEM_Manager* memory;
    PM_Generator* generator;
    PM_ClipManager* clipManager;
};

// Resolutions must lie in 1..1200; the page area is resolution + extent in each direction and
// may not exceed 32767 pixels, the reach of the clip's 16-bit coordinates.
[[nodiscard]] PmPageManager* PM_Create(MEM_Manager* memory, RndRenderer* renderer, void* edgeSinkSet,
                                       int32_t resolutionX, int32_t resolutionY, int32_t extentX, int32_t extentY,
                                       int32_t clipSaveDepth);
// The same over a page-buffer generator: pages are painted into a 24-bit buffer that
// PM_GetPageDisplayList hands out with the page-buffer flag set. No job builds one.
[[nodiscard]] PmPageManager* PM_CreatePageBuffer(MEM_Manager* memory, RndRenderer* renderer, int32_t resolutionX,
                                                 int32_t resolutionY, int32_t extentX, int32_t extentY,
                                                 int32_t clipSaveDepth);
int32_t PM_Destroy(PmPageManager* manager);

// The PageManager's stated working-memory need; the resolutions are not used.
uint32_t PM_GetMemorySize(uint16_t resolutionX, uint16_t resolutionY);

int32_t PM_StartJob(PmPageManager* manager);
int32_t PM_EndJob(PmPageManager* manager);

// Pages: the whole page becomes the clip at the start; the clip state is dropped before the
// display list is handed out.
int32_t PM_StartPage(PmPageManager* manager, int32_t width, int32_t height, int32_t flag, const int32_t* colourKind);
int32_t PM_GetPageDisplayList(PmPageManager* manager, PmPageRecord** page);
int32_t PM_EndPage(PmPageManager* manager);

// Clip. Combine modes: 0 intersect (and any value outside 1..4), 1 replace, 2 union,
// 3 difference, 4 xor. Fills between StartClip and EndClip build the new clip.
int32_t PM_InitClip(PmPageManager* manager);
int32_t PM_StartClip(PmPageManager* manager, int32_t mode);
int32_t PM_EndClip(PmPageManager* manager);
int32_t PM_OffsetClip(PmPageManager* manager, int32_t dx, int32_t dy);
int32_t PM_SaveClip(PmPageManager* manager);
int32_t PM_RestoreClip(PmPageManager* manager);
// Tests the box against the clip. Result 0: nothing visible. Result 1: the box (cut down) is
// visible as a whole. Result 2: the visible spans, in an array the caller releases with MEM_Free.
int32_t PM_GetClipSpans(PmPageManager* manager, PmBox* box, int32_t* result, PmClipSpan** spans, int32_t* count);
// The box the current clip's pixels lie in; 1 when there is none to tell (PM_ClipManager.h).
int32_t PM_GetClipBox(PmPageManager* manager, PmBox* box);

// Objects.
int32_t PM_StartDrawing(PmPageManager* manager, uint8_t drawClass, int32_t colour, const PM_Pattern* pattern,
                        int32_t ropWord);
int32_t PM_EndDrawing(PmPageManager* manager);

// While on, the tall trapezoids of a copy object go into the display list as the rows their
// record would paint, so that the overlapping pieces of one stroke merge row by row. For the
// pieces of a stroke: a fill's trapezoid stays one record. Off at the start.
int32_t PM_SetStrokeRows(PmPageManager* manager, int32_t on);

// Primitives, each clipped against the current clip.
int32_t PM_FillRectangleInclusive(PmPageManager* manager, const PmRect* rect);
int32_t PM_FillRectangle(PmPageManager* manager, const PmRect* rect);
int32_t PM_FillTrapezoidInclusive(PmPageManager* manager, const PmTrapezoid* trapezoid);
int32_t PM_FillTrapezoid(PmPageManager* manager, const PmTrapezoid* trapezoid);
int32_t PM_FillSpanInclusive(PmPageManager* manager, const PmSpan* span);
int32_t PM_FillSpan(PmPageManager* manager, const PmSpan* span);
// The column operations read the span as {x, y0, y1}.
int32_t PM_FillColumnInclusive(PmPageManager* manager, const PmSpan* column);
int32_t PM_FillColumn(PmPageManager* manager, const PmSpan* column);
int32_t PM_DrawLine(PmPageManager* manager, const PmLine* line);
int32_t PM_DrawMask(PmPageManager* manager, const PmMask* mask);
int32_t PM_DrawBitmap(PmPageManager* manager, const PmBitmap* bitmap);
int32_t PM_DrawRunBitmap(PmPageManager* manager, const PmRunBitmap* bitmap);

// Images: the start stores the raster and says where the caller puts the pixels; the end
// draws the visible part of the destination box.
int32_t PM_StartImage(PmPageManager* manager, PmImage* image);
int32_t PM_EndImage(PmPageManager* manager);
// Page-buffer mode only: the display list refuses them.
int32_t PM_StartEnlargedImage(PmPageManager* manager, PmEnlargedImage* image);
int32_t PM_EndEnlargedImage(PmPageManager* manager);
