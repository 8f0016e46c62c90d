/*
 * Keeps the page's clip region as two clip sets, current and working, and switches between drawing
 * with a clip and building one. StartPage makes the whole page the clip; StartClip chooses a build
 * state and arranges the sets so that the result forms in working, and EndClip swaps it into
 * current and returns to drawing. Saving and restoring flatten current into heap records on a
 * stack and rebuild it from them, and both are refused outside the drawing state. Queries and span
 * output read current, with the page height bounding the row loops.
 */
#include "PM_ClipManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Imager/MEM_Manager.h"
#include "PM_BlockPool.h"
#include "PM_ClipCombine.h"
#include "PM_Generator.h"
#include "PM_Report.h"

static const char kUnit[] = "Library/Decomposer/PageManager/PM_ClipManager.cpp";

// Span coordinates are 16-bit.
constexpr int32_t kLargestPage = 32767;

// Clears the pointer and count after freeing, so a second call finds nothing to free. StartPage
// and Destroy both rely on this.
static void ReleaseImageSpans(PM_ClipManager* clip)
{
    if (clip->imageSpans != nullptr)
        MEM_Free(clip->heap, clip->imageSpans);
    clip->imageSpans = nullptr;
    clip->imageSpanCount = 0;
}

static void EmptySaveStack(PM_ClipManager* clip)
{
    // saveTop is the index of the newest record, and records occupy slots 1 to saveTop. The loop
    // stops at 0 because slot 0 holds no record.
    for (; clip->saveTop > 0; --clip->saveTop) {
        MEM_Free(clip->heap, clip->saveStack[clip->saveTop]);
        clip->saveStack[clip->saveTop] = nullptr;
    }
}

PM_ClipManager* PM_ClipManager_Create(MEM_Manager* heap, int32_t width, int32_t height, int32_t saveDepth,
                                      PM_Generator* generator)
{
    // The page limit is enforced here so that later casts of row and column numbers to int16_t
    // keep their value.
    if (heap == nullptr || generator == nullptr || width < 0 || height < 0 || saveDepth < 0 ||
        width > kLargestPage || height > kLargestPage)
        return nullptr;
    auto* clip = static_cast<PM_ClipManager*>(MEM_Alloc(heap, sizeof(PM_ClipManager)));
    if (clip == nullptr)
        return nullptr;
    *clip = PM_ClipManager{};
    clip->heap = heap;
    clip->maxWidth = width;
    clip->maxHeight = height;
    clip->generator = generator;
    clip->saveDepth = saveDepth;
    // One slot more than the depth, because saving increments saveTop before storing: a depth of 4
    // uses slots 1 to 4 of 5.
    const auto stackBytes = static_cast<uint32_t>(saveDepth + 1) * sizeof(int16_t*);
    // The steps run left to right and stop at the first failure. Destroy then takes down whatever
    // exists, which works because the struct was zeroed beforehand and a null saveStack is skipped
    // there.
    if (PM_ClipSet_Create(&clip->current, heap, height) != 0 || PM_ClipSet_Create(&clip->working, heap, height) != 0 ||
        (clip->saveStack = static_cast<int16_t**>(MEM_Alloc(heap, stackBytes))) == nullptr) {
        PM_ClipManager_Destroy(clip);
        return nullptr;
    }
    std::memset(clip->saveStack, 0, stackBytes);
    return clip;
}

int32_t PM_ClipManager_Destroy(PM_ClipManager* clip)
{
    if (clip == nullptr)
        return 0;
    ReleaseImageSpans(clip);
    if (clip->saveStack != nullptr) {
        // The records go before the array that points to them, and the manager itself is freed
        // last because its heap pointer is needed by the earlier steps.
        EmptySaveStack(clip);
        MEM_Free(clip->heap, clip->saveStack);
    }
    PM_ClipSet_Destroy(&clip->working, clip->heap);
    PM_ClipSet_Destroy(&clip->current, clip->heap);
    MEM_Free(clip->heap, clip);
    return 0;
}

static void MakePageRect(PM_ClipManager* clip)
{
    PM_ClipSet_Empty(&clip->current, clip->pageHeight);
    // The kind and edges are set after emptying, so the rectangle is what remains of the set.
    clip->current.kind = PM_CLIP_RECT;
    clip->current.x0 = 0;
    clip->current.y0 = 0;
    // Edges are inclusive: a page 600 wide spans columns 0 to 599. A zero width gives -1, an
    // inverted rectangle.
    clip->current.x1 = clip->pageWidth - 1;
    clip->current.y1 = clip->pageHeight - 1;
}

int32_t PM_ClipManager_StartPage(PM_ClipManager* clip, int32_t width, int32_t height, int32_t flag,
                                 const int32_t* colourKind)
{
    // Checked before anything changes, so a refused size leaves the previous page's state as it
    // was.
    if (width < 0 || height < 0 || width > clip->maxWidth || height > clip->maxHeight) {
        PM_ERROR(clip->heap);
        return 1;
    }
    // Rows of the last page may still hold heads into the pools: clear over both heights.
    const int32_t rows = std::max(clip->pageHeight, height);
    // The row count above must be taken before this overwrites the old height. Going from 100 rows
    // to 60, the sets are cleared over 100 rows.
    clip->pageWidth = width;
    clip->pageHeight = height;
    clip->state = PM_CLIP_DRAWING;
    clip->imageOpen = 0;
    ReleaseImageSpans(clip);
    // Saved clips do not carry over to a new page; their records are freed unread.
    EmptySaveStack(clip);
    PM_ClipSet_Empty(&clip->current, rows);
    PM_ClipSet_Empty(&clip->working, rows);
    MakePageRect(clip);
    return PM_Generator_StartPage(clip->generator, width, height, flag, colourKind);
}

int32_t PM_ClipManager_GetDisplayList(PM_ClipManager* clip, PmPageRecord** page)
{
    // Drops the clip along with any half-built one, so a new StartPage or InitClip is needed
    // before the page rectangle is the clip again.
    PM_ClipSet_Empty(&clip->current, clip->pageHeight);
    PM_ClipSet_Empty(&clip->working, clip->pageHeight);
    return PM_Generator_GetDisplayList(clip->generator, page);
}

int32_t PM_ClipManager_StartDrawing(PM_ClipManager* clip, uint8_t drawClass, int32_t colour,
                                    const PM_Pattern* pattern, int32_t ropWord)
{
    return PM_Generator_SetAttribute(clip->generator, drawClass, colour, pattern, ropWord);
}

int32_t PM_ClipManager_InitClip(PM_ClipManager* clip)
{
    // Replaces only the current clip; the save stack and the build state stay as they are.
    MakePageRect(clip);
    return 0;
}

static void ExchangeSets(PM_ClipManager* clip)
{
    // Swaps the structs whole rather than copying nodes, so a set's rows travel together with the
    // pool pointer that its nodes are returned to.
    std::swap(clip->current, clip->working);
}

// In each mode the result is formed in working. Replace swaps in an emptied set, union and
// difference swap in the old clip to be edited in place, and xor and intersect leave the old clip
// in current, where it can still be read.
int32_t PM_ClipManager_StartClip(PM_ClipManager* clip, int32_t mode)
{
    switch (mode) {
    case 1:
        clip->state = PM_CLIP_BUILD_REPLACE;
        PM_ClipSet_Empty(&clip->current, clip->pageHeight);
        ExchangeSets(clip);
        break;
    case 2:
        clip->state = PM_CLIP_BUILD_UNION;
        ExchangeSets(clip);
        break;
    case 3:
        clip->state = PM_CLIP_BUILD_DIFFERENCE;
        ExchangeSets(clip);
        break;
    case 4:
        clip->state = PM_CLIP_BUILD_XOR;
        break;
    // Any mode other than 1 to 4 means intersect.
    default:
        clip->state = PM_CLIP_BUILD_INTERSECT;
        break;
    }
    return 0;
}

// Xor mode's last step: the old clip is toggled into the figure.
static int32_t ToggleCurrentIntoWorking(PM_ClipManager* clip)
{
    const PmClipSet& current = clip->current;
    if (current.kind == PM_CLIP_RECT) {
        // A rectangle has no row lists to walk, so it is fed in as one full-width span per row.
        for (int32_t y = current.y0; y <= current.y1; ++y)
            if (PM_ClipManager_XorSpan(clip, y, current.x0, current.x1) != 0)
                return 1;
    } else if (current.kind == PM_CLIP_FIGURE) {
        for (int32_t y = 0; y < clip->pageHeight; ++y)
            for (const PmClipNode* node = current.rows[y]; node != nullptr; node = node->next)
                if (PM_ClipManager_XorSpan(clip, y, node->x0, node->x1) != 0)
                    return 1;
    }
    return 0;
}

// Ends a build and makes its result the current clip. Calling it while already drawing does
// nothing and succeeds.
int32_t PM_ClipManager_EndClip(PM_ClipManager* clip)
{
    switch (clip->state) {
    case PM_CLIP_DRAWING:
        return 0;
    case PM_CLIP_BUILD_XOR:
        // Must run before the swap, while the old clip is still in current. On failure the sets
        // are not swapped and the state stays xor.
        if (ToggleCurrentIntoWorking(clip) != 0) {
            PM_ERROR(clip->heap);
            return 1;
        }
        [[fallthrough]];
    case PM_CLIP_BUILD_INTERSECT:
        // The old clip has served its purpose. Emptying it before the swap leaves working empty
        // for the next build.
        PM_ClipSet_Empty(&clip->current, clip->pageHeight);
        ExchangeSets(clip);
        break;
    case PM_CLIP_BUILD_REPLACE:
    case PM_CLIP_BUILD_UNION:
    case PM_CLIP_BUILD_DIFFERENCE:
        // The old clip, where still wanted, was already edited inside working, so swapping back is
        // enough.
        ExchangeSets(clip);
        break;
    default:
        PM_ERROR(clip->heap);
        return 1;
    }
    if (clip->current.kind == PM_CLIP_FIGURE) {
        // Only a free figure has row lists to tidy. Its bounding edges are recomputed here because
        // GetClipBox reads them directly.
        PM_ClipSet_MergeTouching(&clip->current, clip->pageHeight);
        PM_ClipSet_Bound(&clip->current, clip->pageHeight);
    }
    clip->state = PM_CLIP_DRAWING;
    return 0;
}

// ---- Offset

// Moves a rectangle edge pair by d and clamps it to 0..size - 1; false when it leaves.
static bool MoveRange(int32_t* low, int32_t* high, int32_t d, int32_t size)
{
    // Added in 64 bits so that a large offset cannot wrap. With low 10, high 50, d -20 and size
    // 100 the sums are -10 and 30, which clamp to 0 and 30. When the range leaves entirely, both
    // values stay untouched.
    const int64_t a = int64_t{*low} + d;
    const int64_t b = int64_t{*high} + d;
    if (b < 0 || a >= size)
        return false;
    *low = static_cast<int32_t>(std::max<int64_t>(a, 0));
    *high = static_cast<int32_t>(std::min<int64_t>(b, size - 1));
    return true;
}

static void MoveFigureRows(PmClipSet* set, int32_t dy, int32_t height)
{
    // Every row leaves the page. The kind is put back to figure after emptying, so the caller goes
    // on treating the set as a figure without spans.
    if (dy >= height || dy <= -height) {
        PM_ClipSet_Empty(set, height);
        set->kind = PM_CLIP_FIGURE;
        return;
    }
    // With height 10 and dy 3, kept is 7: rows 7 to 9 are released, rows 0 to 6 move to 3 to 9,
    // and rows 0 to 2 are cleared.
    const int32_t kept = height - (dy > 0 ? dy : -dy);
    const size_t keptBytes = static_cast<size_t>(kept) * sizeof(PmClipNode*);
    if (dy > 0) {
        // The rows pushed off must be released before the move overwrites their heads, or their
        // nodes could no longer be reached.
        for (int32_t y = kept; y < height; ++y)
            PM_ClipSet_ReleaseRow(set, y);
        std::memmove(set->rows + dy, set->rows, keptBytes);
        // The vacated heads still point at chains that have moved; without clearing, two rows
        // would share the same nodes.
        std::memset(set->rows, 0, static_cast<size_t>(dy) * sizeof(PmClipNode*));
    } else {
        for (int32_t y = 0; y < -dy; ++y)
            PM_ClipSet_ReleaseRow(set, y);
        // dy is negative, so rows - dy points further down the array: for dy -3 the copy starts at
        // row 3.
        std::memmove(set->rows, set->rows - dy, keptBytes);
        std::memset(set->rows + kept, 0, static_cast<size_t>(-dy) * sizeof(PmClipNode*));
    }
}

static void MoveFigureColumns(PmClipSet* set, int32_t dx, int32_t width, int32_t height)
{
    // Besides the quick exit, this bounds dx by the page width, so the sums below stay far inside
    // 32 bits.
    if (dx >= width || dx <= -width) {
        PM_ClipSet_Empty(set, height);
        set->kind = PM_CLIP_FIGURE;
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        // link is the address of the pointer that leads to the node, so removing the first node of
        // a row works like removing a later one.
        PmClipNode** link = &set->rows[y];
        while (*link != nullptr) {
            PmClipNode* node = *link;
            const int32_t x0 = node->x0 + dx;
            const int32_t x1 = node->x1 + dx;
            if (x1 < 0 || x0 >= width) {
                *link = node->next;
                // The node is unlinked before it goes back to the pool, and link stays put because
                // it already leads to the next node.
                PM_BlockPool_Put(set->pool, node);
                continue;
            }
            // On a page 100 wide with dx 30, a span 60 to 80 becomes 90 to 99, while 75 to 90
            // starts at 105 and is dropped.
            node->x0 = static_cast<int16_t>(std::max(x0, 0));
            node->x1 = static_cast<int16_t>(std::min(x1, width - 1));
            link = &node->next;
        }
    }
}

// Parts moved off the page are lost for good: on a page 100 wide, columns 0 to 99 moved by 30
// become 30 to 99, and moving back by -30 gives 0 to 69.
int32_t PM_ClipManager_OffsetClip(PM_ClipManager* clip, int32_t dx, int32_t dy)
{
    PmClipSet& current = clip->current;
    if (current.kind == PM_CLIP_RECT) {
        // The rows may already have moved when the columns turn out to leave the page; that does
        // not matter, since the set is then emptied.
        if (!MoveRange(&current.y0, &current.y1, dy, clip->pageHeight) ||
            !MoveRange(&current.x0, &current.x1, dx, clip->pageWidth))
            PM_ClipSet_Empty(&current, clip->pageHeight);
    } else if (current.kind == PM_CLIP_FIGURE) {
        if (dy != 0)
            MoveFigureRows(&current, dy, clip->pageHeight);
        if (dx != 0)
            MoveFigureColumns(&current, dx, clip->pageWidth, clip->pageHeight);
        PM_ClipSet_Bound(&current, clip->pageHeight);
    }
    return 0;
}

// ---- Save and restore
//
// A saved clip is a block of 16-bit triples: {kind, count high, count low}, then for a rect
// {y0, x0, x1} and {y1, x0, x1}, for a free figure {row, x0, x1} per span in row order.

static int32_t CountSpans(const PmClipSet& set, int32_t height)
{
    int32_t count = 0;
    for (int32_t y = 0; y < height; ++y)
        for (const PmClipNode* node = set.rows[y]; node != nullptr; node = node->next)
            ++count;
    return count;
}

static void PutTriple(int16_t* at, int32_t a, int32_t b, int32_t c)
{
    at[0] = static_cast<int16_t>(a);
    at[1] = static_cast<int16_t>(b);
    at[2] = static_cast<int16_t>(c);
}

// Pushes a flattened copy of the current clip, which itself stays unchanged. The record goes on
// the stack only once it is complete, so a failure leaves the stack as it was.
int32_t PM_ClipManager_SaveClip(PM_ClipManager* clip)
{
    if (clip->state != PM_CLIP_DRAWING) {
        PM_ERROR(clip->heap);
        return 1;
    }
    if (clip->saveTop >= clip->saveDepth) {
        MEM_Log(clip->heap, "Clip Save Limit, Current Level %d\n", clip->saveTop);
        PM_ERROR(clip->heap);
        return 1;
    }
    const PmClipSet& current = clip->current;
    int32_t count = 0;
    // Counts the header triple. A rectangle needs 3 triples in all and a figure 1 plus its spans,
    // at 6 bytes each: 5 spans take 36 bytes. Any other kind stores the header alone.
    int64_t triples = 1;
    if (current.kind == PM_CLIP_RECT) {
        triples = 3;
    } else if (current.kind == PM_CLIP_FIGURE) {
        count = CountSpans(current, clip->pageHeight);
        triples += count;
    }
    auto* record = static_cast<int16_t*>(MEM_Alloc(clip->heap, static_cast<uint32_t>(triples * 6)));
    if (record == nullptr) {
        PM_ERROR(clip->heap);
        return 1;
    }
    // The count is split because one 16-bit field may be too small: 70000 is stored as 1 and 4464.
    PutTriple(record, current.kind, static_cast<int32_t>(static_cast<uint32_t>(count) >> 16), count & 0xFFFF);
    if (current.kind == PM_CLIP_RECT) {
        PutTriple(record + 3, current.y0, current.x0, current.x1);
        PutTriple(record + 6, current.y1, current.x0, current.x1);
    } else if (current.kind == PM_CLIP_FIGURE) {
        int16_t* at = record + 3;
        for (int32_t y = 0; y < clip->pageHeight; ++y)
            for (const PmClipNode* node = current.rows[y]; node != nullptr; node = node->next, at += 3)
                PutTriple(at, y, node->x0, node->x1);
    }
    clip->saveStack[++clip->saveTop] = record;
    return 0;
}

// Rebuilds the current clip from a saved record; 1 when a node fails (the spans so far stay).
static int32_t RestoreFrom(PM_ClipManager* clip, const int16_t* record)
{
    PmClipSet& current = clip->current;
    // The old clip is given up before the new kind is written, so a restore that fails halfway
    // cannot bring it back.
    PM_ClipSet_Empty(&current, clip->pageHeight);
    current.kind = record[0];
    if (current.kind == PM_CLIP_RECT) {
        current.y0 = record[3];
        current.x0 = record[4];
        current.x1 = record[5];
        // Only y1 is new in the second triple; its columns repeat those of the first.
        current.y1 = record[6];
        return 0;
    }
    if (current.kind != PM_CLIP_FIGURE)
        return 0;
    // Each half passes through uint16_t to avoid sign extension: a low half of 40000 is held as
    // -25536 and must be read back as 40000.
    const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(record[1])) << 16 |
                                               static_cast<uint16_t>(record[2]));
    PmClipNode** tail = nullptr;
    // No saved row is -1, so the first span sets tail before it is used.
    int32_t row = -1;
    for (int32_t i = 1; i <= count; ++i) {
        const int16_t* triple = record + 3 * i;
        // Spans were saved in row order, so a changed row number means a new row starts. Appending
        // at tail keeps the saved left-to-right order.
        if (triple[0] != row) {
            row = triple[0];
            tail = &current.rows[row];
        }
        auto* node = static_cast<PmClipNode*>(PM_BlockPool_Get(current.pool));
        if (node == nullptr)
            return 1;
        // Ended before it is linked in, so the row's list is properly terminated even if the next
        // node cannot be had.
        node->next = nullptr;
        node->x0 = triple[1];
        node->x1 = triple[2];
        *tail = node;
        tail = &node->next;
    }
    return 0;
}

// Pops the newest record and makes it the current clip. The record is used up even when the
// rebuild fails, so a retry would take the one below it.
int32_t PM_ClipManager_RestoreClip(PM_ClipManager* clip)
{
    if (clip->state != PM_CLIP_DRAWING) {
        PM_ERROR(clip->heap);
        return 1;
    }
    if (clip->saveTop <= 0) {
        MEM_Log(clip->heap, "Clip Restore Limit, Current Level %d\n", 0);
        PM_ERROR(clip->heap);
        return 1;
    }
    int16_t* record = clip->saveStack[clip->saveTop];
    const int32_t result = RestoreFrom(clip, record);
    // A figure's record holds no bounding edges, so they are worked out again from the rows,
    // including after a partial rebuild.
    if (clip->current.kind == PM_CLIP_FIGURE)
        PM_ClipSet_Bound(&clip->current, clip->pageHeight);
    MEM_Free(clip->heap, record);
    clip->saveStack[clip->saveTop--] = nullptr;
    if (result != 0)
        PM_ERROR(clip->heap);
    return result;
}

// ---- Queries and drawing

int32_t PM_ClipManager_GetClipBox(const PM_ClipManager* clip, PmBox* box)
{
    // For a figure this gives the bounding edges, not the exact shape. When there is no box to
    // give, the caller's struct is left alone. PmBox lists both rows before both columns.
    const PmClipSet& current = clip->current;
    if (clip->state != PM_CLIP_DRAWING || (current.kind != PM_CLIP_RECT && current.kind != PM_CLIP_FIGURE))
        return 1;
    *box = PmBox{current.y0, current.y1, current.x0, current.x1};
    return 0;
}

// Walks the clip twice, first to count the pieces and then to fill an array of exactly that size,
// so the clip must not change in between. The array comes from the manager's heap and passes to
// the caller; no pieces is a success with a null array.
int32_t PM_ClipManager_CollectSpans(PM_ClipManager* clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                    PmClipSpan** spans, int32_t* count)
{
    *spans = nullptr;
    *count = 0;
    int64_t pieces = 0;
    (void)PM_ClipManager_ForEachPiece(clip, x0, y0, x1, y1, [&](int32_t, int32_t, int32_t) { return ++pieces, 0; });
    if (pieces == 0)
        return 0;
    const int64_t bytes = pieces * static_cast<int64_t>(sizeof(PmClipSpan));
    // A size above INT32_MAX is not requested at all and ends in the same failure path as a
    // refused allocation.
    auto* array = bytes <= INT32_MAX ? static_cast<PmClipSpan*>(MEM_Alloc(clip->heap, static_cast<uint32_t>(bytes)))
                                     : nullptr;
    if (array == nullptr) {
        PM_ERROR(clip->heap);
        return 1;
    }
    PmClipSpan* at = array;
    (void)PM_ClipManager_ForEachPiece(clip, x0, y0, x1, y1, [&](int32_t y, int32_t a, int32_t b) {
        *at++ = PmClipSpan{static_cast<int16_t>(y), static_cast<int16_t>(a), static_cast<int16_t>(b)};
        return 0;
    });
    *spans = array;
    *count = static_cast<int32_t>(pieces);
    return 0;
}

// One span per row on consecutive rows, all with the first one's columns: a box.
static bool FormsBox(const PmClipSpan* spans, int32_t count)
{
    // Rows 5, 6 and 7, each spanning 10 to 20, form a box. Rows 5 and 7 alone do not, and neither
    // do two spans on one row. A single span passes without a comparison.
    for (int32_t i = 1; i < count; ++i)
        if (spans[i].y != spans[0].y + i || spans[i].x0 != spans[0].x0 || spans[i].x1 != spans[0].x1)
            return false;
    return true;
}

// Cuts the box to the clip and says how to use it: result 0 means nothing is visible, 1 that the
// whole of the updated box is visible, and 2 that the visible parts are in spans, which the caller
// then owns. The box is both input and output.
int32_t PM_ClipManager_GetClipSpans(PM_ClipManager* clip, PmBox* box, int32_t* result, PmClipSpan** spans,
                                    int32_t* count)
{
    if (box == nullptr || result == nullptr || spans == nullptr || count == nullptr) {
        PM_ERROR(clip->heap);
        return 1;
    }
    *spans = nullptr;
    *count = 0;
    const PmClipSet& current = clip->current;
    if (current.kind == PM_CLIP_RECT) {
        // An inverted box shows nothing either.
        if (box->x1 < current.x0 || box->x0 > current.x1 || box->y1 < current.y0 || box->y0 > current.y1 ||
            box->x1 < box->x0 || box->y1 < box->y0) {
            *result = 0;
            return 0;
        }
        // A rectangular clip is answered by intersecting edges, without allocating: 0 to 50
        // against 20 to 80 gives 20 to 50.
        box->x0 = std::max(box->x0, current.x0);
        box->y0 = std::max(box->y0, current.y0);
        box->x1 = std::min(box->x1, current.x1);
        box->y1 = std::min(box->y1, current.y1);
        *result = 1;
        return 0;
    }
    // Limited to the page first, since CollectSpans stores coordinates in 16 bits.
    box->x0 = std::max(box->x0, 0);
    box->y0 = std::max(box->y0, 0);
    box->x1 = std::min(box->x1, clip->pageWidth - 1);
    box->y1 = std::min(box->y1, clip->pageHeight - 1);
    *result = 2;
    if (PM_ClipManager_CollectSpans(clip, box->x0, box->y0, box->x1, box->y1, spans, count) != 0)
        return 1;
    if (*count == 0) {
        *result = 0;
    } else if (FormsBox(*spans, *count)) {
        *box = PmBox{(*spans)[0].y, (*spans)[*count - 1].y, (*spans)[0].x0, (*spans)[0].x1};
        // The box now says everything the spans did, so the array is freed here and the caller
        // gets none to release.
        MEM_Free(clip->heap, *spans);
        *spans = nullptr;
        *count = 0;
        *result = 1;
    }
    return 0;
}

// Sends the visible parts of one row to the generator. If the clip holds 10 to 20 and 40 to 60 on
// that row, a span 0 to 50 yields 10 to 20 and 40 to 50.
int32_t PM_ClipManager_EmitSpan(PM_ClipManager* clip, int32_t y, int32_t x0, int32_t x1)
{
    // Inverted spans and rows off the page count as success with nothing drawn.
    if (x1 < x0 || y < 0 || y >= clip->pageHeight)
        return 0;
    return PM_ClipManager_ForEachPiece(clip, x0, y, x1, y, [clip](int32_t row, int32_t a, int32_t b) {
        const PmClipSpan span{static_cast<int16_t>(row), static_cast<int16_t>(a), static_cast<int16_t>(b)};
        if (PM_Generator_FillClipSpan(clip->generator, &span) == 0)
            return 0;
        PM_ERROR(clip->heap);
        return 1;
    });
}

void PM_ClipManager_Dump(const PM_ClipManager* clip)
{
    // Prints the current set only, whatever the state. A figure's rows without spans are left out;
    // a row with two spans prints like [12](3,9)(20,31).
    const PmClipSet& current = clip->current;
    if (current.kind == PM_CLIP_RECT) {
        std::printf("Clip : Rect (%d,%d) - (%d,%d)\n", current.x0, current.y0, current.x1, current.y1);
        return;
    }
    if (current.kind != PM_CLIP_FIGURE) {
        std::printf("Clip : NULL \n");
        return;
    }
    std::printf("Clip : Free Figure \n");
    for (int32_t y = 0; y < clip->pageHeight; ++y) {
        if (current.rows[y] == nullptr)
            continue;
        std::printf("[%d]", y);
        for (const PmClipNode* node = current.rows[y]; node != nullptr; node = node->next)
            std::printf("(%d,%d)", node->x0, node->x1);
        std::printf("\n");
    }
}
