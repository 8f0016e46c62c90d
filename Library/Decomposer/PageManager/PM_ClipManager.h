// The clip manager: the clip of the page being drawn. It keeps the current clip, builds a new
// one from ordinary fills and combines it with the old (intersect, replace, union, difference,
// xor), moves it, saves and restores it on a stack, and answers box queries. One serves every
// page of a job. Results are 0 for success and 1 for failure.
#pragma once
#include <cstdint>

#include "PM_ClipSet.h"
#include "PM_DisplayList.h"
#include "PM_Requests.h"

struct MEM_Manager;
struct PM_Generator;
struct PM_ClipManager;

// States: 0 drawing, 1..5 building with intersect, replace, union, difference, xor.
constexpr int32_t PM_CLIP_DRAWING = 0;
constexpr int32_t PM_CLIP_BUILD_INTERSECT = 1;
constexpr int32_t PM_CLIP_BUILD_REPLACE = 2;
constexpr int32_t PM_CLIP_BUILD_UNION = 3;
constexpr int32_t PM_CLIP_BUILD_DIFFERENCE = 4;
constexpr int32_t PM_CLIP_BUILD_XOR = 5;

using PmClipRowOperation = int32_t (*)(PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1);
using PmClipRectOperation = int32_t (*)(PM_ClipManager* clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

struct PM_ClipManager {
    MEM_Manager* heap;
    int32_t state;
    int32_t maxWidth;
    int32_t maxHeight;
    int32_t pageWidth;
    int32_t pageHeight;
    PM_Generator* generator;
    PmClipSet current;
    PmClipSet working;  // empty whenever the state is 0

    // The open image: its spans, or count -1 and its box when they could not be collected.
    int32_t imageX1;
    int32_t imageY1;
    int32_t imageX0;
    int32_t imageY0;
    int32_t imageOpen;
    int32_t imageSpanCount;
    PmClipSpan* imageSpans;

    int16_t** saveStack;  // slots 1..saveDepth; slot 0 stays empty
    int32_t saveTop;
    int32_t saveDepth;

    // The combine operations of the build in progress, set as each primitive arrives.
    PmClipRowOperation rowOperation;
    PmClipRectOperation rectOperation;
};

// Null for a null heap or generator, a negative size or depth, a size beyond 32767 (the reach
// of the 16-bit span coordinates), or a failed allocation (nothing is kept then).
[[nodiscard]] PM_ClipManager* PM_ClipManager_Create(MEM_Manager* heap, int32_t width, int32_t height,
                                                    int32_t saveDepth, PM_Generator* generator);
int32_t PM_ClipManager_Destroy(PM_ClipManager* clip);

int32_t PM_ClipManager_StartPage(PM_ClipManager* clip, int32_t width, int32_t height, int32_t flag,
                                 const int32_t* colourKind);
int32_t PM_ClipManager_GetDisplayList(PM_ClipManager* clip, PmPageRecord** page);
int32_t PM_ClipManager_StartDrawing(PM_ClipManager* clip, uint8_t drawClass, int32_t colour,
                                    const PM_Pattern* pattern, int32_t ropWord);

int32_t PM_ClipManager_InitClip(PM_ClipManager* clip);
int32_t PM_ClipManager_StartClip(PM_ClipManager* clip, int32_t mode);
int32_t PM_ClipManager_EndClip(PM_ClipManager* clip);
int32_t PM_ClipManager_OffsetClip(PM_ClipManager* clip, int32_t dx, int32_t dy);
int32_t PM_ClipManager_SaveClip(PM_ClipManager* clip);
int32_t PM_ClipManager_RestoreClip(PM_ClipManager* clip);

// Result 0: nothing of the box is visible. 1: the box, cut down in place, is visible whole.
// 2: the visible spans, in an array the caller releases with MEM_Free.
int32_t PM_ClipManager_GetClipSpans(PM_ClipManager* clip, PmBox* box, int32_t* result, PmClipSpan** spans,
                                    int32_t* count);
// The box the current clip's pixels lie in while drawing (a rect clip's rectangle, a free
// figure's box, empty when it has none); 1 with no box to tell: a clip is being built or the
// clip shows nothing.
int32_t PM_ClipManager_GetClipBox(const PM_ClipManager* clip, PmBox* box);
// The pieces of a box inside a free-figure (or null) current clip, in row order; the array is
// the caller's (MEM_Free). No spans: null and 0.
int32_t PM_ClipManager_CollectSpans(PM_ClipManager* clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                    PmClipSpan** spans, int32_t* count);
// Draws one span through the current clip.
int32_t PM_ClipManager_EmitSpan(PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1);

// Calls piece(y, x0, x1) for each part of rows y0..y1, columns x0..x1 that the current clip
// shows, in row order, and stops at the first piece that fails (1).
template <class Piece>
int32_t PM_ClipManager_ForEachPiece(const PM_ClipManager* clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                    Piece&& piece)
{
    if (x1 < x0 || y1 < y0)
        return 0;
    const PmClipSet& current = clip->current;
    if (current.kind == PM_CLIP_RECT) {
        x0 = x0 > current.x0 ? x0 : current.x0;
        x1 = x1 < current.x1 ? x1 : current.x1;
        y0 = y0 > current.y0 ? y0 : current.y0;
        y1 = y1 < current.y1 ? y1 : current.y1;
        if (x1 < x0)
            return 0;
        for (int32_t y = y0; y <= y1; ++y)
            if (piece(y, x0, x1) != 0)
                return 1;
        return 0;
    }
    // A figure's spans lie within its box.
    if (current.kind != PM_CLIP_FIGURE || x1 < current.x0 || x0 > current.x1)
        return 0;
    const int32_t first = y0 > current.y0 ? y0 : current.y0;
    const int32_t last = y1 < current.y1 ? y1 : current.y1;
    for (int32_t y = first; y <= last; ++y)
        for (const PmClipNode* node = current.rows[y]; node != nullptr && node->x0 <= x1; node = node->next)
            if (node->x1 >= x0 && piece(y, node->x0 > x0 ? node->x0 : x0, node->x1 < x1 ? node->x1 : x1) != 0)
                return 1;
    return 0;
}

// Debug print of the current clip on standard output.
void PM_ClipManager_Dump(const PM_ClipManager* clip);
