/*
 * Edits the working clip, which can be null, a rectangle or a figure made of rows. Union, subtract
 * and xor of a span share one frame that drops what is off the page, turns the working clip into a
 * figure and trims the span. Intersect instead reads the current clip and unions the shared pieces
 * into the working one. The rectangle operations first look for an answer that needs no rows, then
 * fall back on one span operation per row. Both ends of every range are inclusive.
 */
#include "PM_ClipCombine.h"

#include <algorithm>

#include "PM_ClipManager.h"
#include "PM_Report.h"

static const char kUnit[] = "Library/Decomposer/PageManager/PM_ClipCombine.cpp";

// An empty span counts as off the page. On a page 100 wide, a span starting at 99 is still on it
// and one starting at 100 is not.
static bool SpanOffPage(const PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1)
{
    return x1 < x0 || y < 0 || y >= clip->pageHeight || x1 < 0 || x0 >= clip->pageWidth;
}

using RowEdit = int32_t (*)(PmClipSet* set, int32_t y, int32_t x0, int32_t x1);

// The common frame of union, subtract and xor on the working clip. A null working clip
// becomes a free figure unless the edit can only remove.
static int32_t EditWorkingRow(PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1, RowEdit edit,
                              bool keepsNull)
{
    // Tested before any conversion, so a span that changes nothing does not turn a rectangle into
    // a figure.
    if (SpanOffPage(clip, y, x0, x1))
        return 0;
    PmClipSet* working = &clip->working;
    // A rectangle cannot hold a change to a single row, so it becomes a figure first.
    if (working->kind == PM_CLIP_RECT && PM_ClipSet_RectToFigure(working) != 0) {
        PM_ERROR(clip->heap);
        return 1;
    }
    if (working->kind == PM_CLIP_NULL) {
        // Subtracting from nothing leaves nothing, so the clip stays null and no figure is
        // started.
        if (keepsNull)
            return 0;
        working->kind = PM_CLIP_FIGURE;
    }
    // Trims the span to the page: on a width of 100, -5..120 becomes 0..99. It cannot come out
    // empty, as the test above has dropped spans that miss the page.
    if (edit(working, y, std::max(x0, 0), std::min(x1, clip->pageWidth - 1)) != 0) {
        PM_ERROR(clip->heap);
        return 1;
    }
    return 0;
}

int32_t PM_ClipManager_UnionSpan(PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1)
{
    return EditWorkingRow(clip, y, x0, x1, PM_ClipSet_UnionRow, false);
}

int32_t PM_ClipManager_SubtractSpan(PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1)
{
    return EditWorkingRow(clip, y, x0, x1, PM_ClipSet_SubtractRow, true);
}

// On a null working clip this acts as a union, since there is nothing yet to cancel.
int32_t PM_ClipManager_XorSpan(PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1)
{
    return EditWorkingRow(clip, y, x0, x1, PM_ClipSet_XorRow, false);
}

// Adds to the working clip and removes nothing from it; the narrowing comes from walking only the
// pieces of the current clip on row y.
int32_t PM_ClipManager_IntersectSpan(PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1)
{
    if (SpanOffPage(clip, y, x0, x1))
        return 0;
    return PM_ClipManager_ForEachPiece(clip, x0, y, x1, y, [clip](int32_t row, int32_t a, int32_t b) {
        return PM_ClipManager_UnionSpan(clip, row, a, b);
    });
}

// Rows y0..y1 of the page, one span operation each, stopping at the first failure. Rows off
// the page would add nothing, so they are not visited.
static int32_t EachRow(PM_ClipManager* clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       int32_t (*operation)(PM_ClipManager*, int32_t, int32_t, int32_t))
{
    // Trimming first keeps a huge rectangle from costing a call for each row off the page: rows
    // -10..5 are walked as 0..5.
    const int32_t last = std::min(y1, clip->pageHeight - 1);
    for (int32_t y = std::max(y0, 0); y <= last; ++y)
        if (operation(clip, y, x0, x1) != 0)
            return 1;
    return 0;
}

static bool Contains(const PmClipSet& set, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return x0 >= set.x0 && y0 >= set.y0 && x1 <= set.x1 && y1 <= set.y1;
}

int32_t PM_ClipManager_UnionRect(PM_ClipManager* clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (x1 < x0 || y1 < y0)
        return 0;
    PmClipSet& working = clip->working;
    // A first rectangle is kept as a trimmed rectangle, which needs no nodes; one wholly off the
    // page leaves the clip null.
    if (working.kind == PM_CLIP_NULL) {
        if (x1 < 0 || x0 > clip->pageWidth - 1 || y1 < 0 || y0 > clip->pageHeight - 1)
            return 0;
        working.kind = PM_CLIP_RECT;
        working.x0 = std::max(x0, 0);
        working.y0 = std::max(y0, 0);
        working.x1 = std::min(x1, clip->pageWidth - 1);
        working.y1 = std::min(y1, clip->pageHeight - 1);
        return 0;
    }
    // Already covered, so the clip can stay a rectangle instead of being turned into a figure by
    // the rows.
    if (working.kind == PM_CLIP_RECT && Contains(working, x0, y0, x1, y1))
        return 0;
    return EachRow(clip, x0, y0, x1, y1, PM_ClipManager_UnionSpan);
}

int32_t PM_ClipManager_SubtractRect(PM_ClipManager* clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (x1 < x0 || y1 < y0)
        return 0;
    PmClipSet& working = clip->working;
    if (working.kind == PM_CLIP_NULL)
        return 0;
    // Holds only when the rectangle reaches past all four sides. With a working clip of 10..20
    // both ways, 9..21 empties it at once, while an exact 10..20 goes row by row.
    if (working.kind == PM_CLIP_RECT && x0 < working.x0 && y0 < working.y0 && x1 > working.x1 && y1 > working.y1) {
        PM_ClipSet_Empty(&working, clip->pageHeight);
        return 0;
    }
    return EachRow(clip, x0, y0, x1, y1, PM_ClipManager_SubtractSpan);
}

int32_t PM_ClipManager_IntersectRect(PM_ClipManager* clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (x1 < x0 || y1 < y0)
        return 0;
    const PmClipSet& current = clip->current;
    // Two rectangles share at most one rectangle, so their overlap is added whole: columns 0..50
    // and 30..80 give 30..50. This lets a null working clip become a plain rectangle.
    if (current.kind == PM_CLIP_RECT) {
        if (x1 < current.x0 || x0 > current.x1 || y1 < current.y0 || y0 > current.y1)
            return 0;
        return PM_ClipManager_UnionRect(clip, std::max(x0, current.x0), std::max(y0, current.y0),
                                        std::min(x1, current.x1), std::min(y1, current.y1));
    }
    // A null current clip shares nothing, so the working clip stays as it is.
    if (current.kind != PM_CLIP_FIGURE)
        return 0;
    return EachRow(clip, x0, y0, x1, y1, PM_ClipManager_IntersectSpan);
}
