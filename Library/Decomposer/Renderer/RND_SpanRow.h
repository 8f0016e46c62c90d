// Span-mode rows: every active object inserts the x ranges it covers on the row, front-most
// first, the background fills the gaps, and the runs go straight into the line node.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"
#include "PageManager/PM_DisplayList.h"
#include "RND_DLRenderer.h"

// Renders the row of the renderer's active list into node; backgroundChoice 1 takes the
// converted background run, 0 the list's own. Finished objects leave the active list. 0 or 1.
int32_t RND_DLRenderer_RenderRow(RndDLRenderer* renderer, int32_t row, EsLineNode* node, int32_t backgroundChoice);
// Before a row that is painted pixel by pixel (pixelRow), every parked object, and before a
// row that starts the objects fresh (newest first), the parked stretches holding objects newer
// than the oldest of them, take the rows they missed and go on behind the active ones. 0, or 1
// on a broken object.
int32_t RND_DLRenderer_UnparkStretches(RndDLRenderer* renderer, int32_t row, const PmDlObject* fresh, bool pixelRow);
// The same, asked on every row: most rows have nothing parked.
inline int32_t RND_DLRenderer_Unpark(RndDLRenderer* renderer, int32_t row, const PmDlObject* fresh, bool pixelRow)
{
    return renderer->parkedCount == 0 ? 0 : RND_DLRenderer_UnparkStretches(renderer, row, fresh, pixelRow);
}
// Where in base (room for most runs) to keep count runs that rows will copy into to: half a
// 4 KiB page apart from to in the low address bits, or at base when that leaves too little
// room. A copy whose loads meet the low address bits of its own stores a few hundred bytes
// back waits on them, and a repeat copies its runs on every row: where the two buffers fell
// by chance cost a fifth of the time of a page of glyph rows.
EsRun* RND_RepeatRunsPlace(EsRun* base, int32_t most, const EsRun* to, int32_t count);
// Gives the active objects the steps of the rows repeated so far and ends the repeat, before
// a row that starts objects or is painted pixel by pixel, and at the page's end.
void RND_DLRenderer_EndRepeat(RndDLRenderer* renderer);
// Inserts the solid stretches of a two-colour or transparent pattern over [x0, x1] of row.
int32_t RND_DLRenderer_PatternSpans(RndDLRenderer* renderer, const PmPatternRaster* pattern, int32_t row,
                                    int32_t x0, int32_t x1, uint32_t objectClass);
