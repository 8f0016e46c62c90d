// One clip region: nothing, a rectangle, or per-row lists of spans (a free figure). The clip
// manager keeps two, the current clip and the one being built, and swaps them instead of
// copying. Lists are sorted by x and never overlap; spans of the clip being built may touch
// until the build ends. Nodes come from the set's own pool, so emptying a set is clearing the
// row heads and resetting the pool.
#pragma once
#include <cstdint>

struct MEM_Manager;
struct PM_BlockPool;

constexpr int32_t PM_CLIP_NULL = 0;
constexpr int32_t PM_CLIP_RECT = 1;
constexpr int32_t PM_CLIP_FIGURE = 2;

struct PmClipNode {
    PmClipNode* next;
    int16_t x0;
    int16_t x1;
};
static_assert(sizeof(PmClipNode) == 16);

struct PmClipSet {
    PmClipNode** rows;  // one list head per row of the maximum page height
    PM_BlockPool* pool;
    int32_t kind;
    // The rectangle of a rect clip, inclusive; of a bounded free figure, the box its spans lie
    // in (empty, x1 < x0 and y1 < y0, when it has none).
    int32_t x1;
    int32_t y1;
    int32_t x0;
    int32_t y0;
};

// Takes the row heads and the pool with its first chunk; 1 when either fails (nothing kept).
[[nodiscard]] int32_t PM_ClipSet_Create(PmClipSet* set, MEM_Manager* memory, int32_t maxHeight);
void PM_ClipSet_Destroy(PmClipSet* set, MEM_Manager* memory);

// The set becomes null: rows 0..height - 1 cleared, rectangle zero, pool reset.
void PM_ClipSet_Empty(PmClipSet* set, int32_t height);
// A rect set becomes the free figure of the same pixels. 1 when a node fails; the rows made
// so far stay.
[[nodiscard]] int32_t PM_ClipSet_RectToFigure(PmClipSet* set);

// Row edits of a free figure; x0 <= x1, both within the page. 1 when a node cannot be had.
[[nodiscard]] int32_t PM_ClipSet_UnionRow(PmClipSet* set, int32_t y, int32_t x0, int32_t x1);
[[nodiscard]] int32_t PM_ClipSet_SubtractRow(PmClipSet* set, int32_t y, int32_t x0, int32_t x1);
// Leaves the row covering the pixels that were in exactly one of the row and x0..x1; on
// failure the row is unchanged.
[[nodiscard]] int32_t PM_ClipSet_XorRow(PmClipSet* set, int32_t y, int32_t x0, int32_t x1);
// Joins spans that touch (one's x1 + 1 is the next one's x0) in rows 0..height - 1.
void PM_ClipSet_MergeTouching(PmClipSet* set, int32_t height);
// A free figure's box becomes the one its spans in rows 0..height - 1 lie in. The clip manager
// bounds its current clip whenever that becomes a figure, so that drawings pass over the rows
// and columns it cannot show.
void PM_ClipSet_Bound(PmClipSet* set, int32_t height);
// Gives every node of row y back to the pool.
void PM_ClipSet_ReleaseRow(PmClipSet* set, int32_t y);
