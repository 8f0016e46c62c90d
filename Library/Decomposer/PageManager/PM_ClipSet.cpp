/*
 * Edits a clip region held as sorted span lists, one per page row, whose nodes come from the set's
 * own pool. A region begins null or as a rectangle; turning it into a figure gives it lists that
 * the union, subtract and xor edits then change row by row. Xor builds on subtract, cutting the
 * range out and putting the row's former gaps in its place. The edits rely on each row being
 * sorted and free of overlaps, and they keep it so. Merging touching spans and computing the box
 * are separate passes over the finished rows.
 */
#include "PM_ClipSet.h"

#include <algorithm>
#include <cstring>

#include "Imager/MEM_Manager.h"
#include "PM_BlockPool.h"

constexpr int32_t kNodeChunkBytes = 0x20000;
constexpr int32_t kNodeLimitBytes = 0x3E800000;

int32_t PM_ClipSet_Create(PmClipSet* set, MEM_Manager* memory, int32_t maxHeight)
{
    *set = PmClipSet{};
    // At least one head is requested, so a maximum height of 0 still gives a non-empty allocation.
    const auto headBytes = static_cast<uint32_t>(std::max(maxHeight, 1)) * sizeof(PmClipNode*);
    set->rows = static_cast<PmClipNode**>(MEM_Alloc(memory, headBytes));
    if (set->rows == nullptr)
        return 1;
    std::memset(set->rows, 0, headBytes);
    set->pool = PM_BlockPool_Create(memory, nullptr, 0, sizeof(PmClipNode), kNodeChunkBytes, kNodeLimitBytes,
                                    PmPoolSide::Bottom);
    if (set->pool == nullptr) {
        MEM_Free(memory, set->rows);
        set->rows = nullptr;
        return 1;
    }
    return 0;
}

void PM_ClipSet_Destroy(PmClipSet* set, MEM_Manager* memory)
{
    PM_BlockPool_Destroy(set->pool);
    if (set->rows != nullptr)
        MEM_Free(memory, set->rows);
    *set = PmClipSet{};
}

void PM_ClipSet_Empty(PmClipSet* set, int32_t height)
{
    // The pool reset below takes back every node at once, so height must reach past the last row
    // in use; a head left uncleared would point at a reclaimed node.
    if (height > 0)
        std::memset(set->rows, 0, static_cast<size_t>(height) * sizeof(PmClipNode*));
    set->kind = PM_CLIP_NULL;
    set->x0 = set->y0 = set->x1 = set->y1 = 0;
    PM_BlockPool_Reset(set->pool);
}

static PmClipNode* NewNode(PmClipSet* set, int32_t x0, int32_t x1, PmClipNode* next)
{
    auto* node = static_cast<PmClipNode*>(PM_BlockPool_Get(set->pool));
    if (node != nullptr) {
        node->next = next;
        node->x0 = static_cast<int16_t>(x0);
        node->x1 = static_cast<int16_t>(x1);
    }
    return node;
}

// The heads of rows y0..y1 are overwritten without releasing anything, so they must be empty
// beforehand. The rectangle's coordinates stay and serve as the figure's box.
int32_t PM_ClipSet_RectToFigure(PmClipSet* set)
{
    set->kind = PM_CLIP_FIGURE;
    for (int32_t y = set->y0; y <= set->y1; ++y) {
        set->rows[y] = NewNode(set, set->x0, set->x1, nullptr);
        if (set->rows[y] == nullptr)
            return 1;
    }
    return 0;
}

int32_t PM_ClipSet_UnionRow(PmClipSet* set, int32_t y, int32_t x0, int32_t x1)
{
    PmClipNode** link = &set->rows[y];
    // Only spans that leave a gap before x0 are passed over: with x0 = 5, a span 2..4 is kept for
    // joining, since 4 + 1 is not below 5.
    while (*link != nullptr && (*link)->x1 + 1 < x0)
        link = &(*link)->next;
    PmClipNode* node = *link;
    if (node == nullptr || node->x0 > x1 + 1) {
        PmClipNode* fresh = NewNode(set, x0, x1, node);
        if (fresh == nullptr)
            return 1;
        *link = fresh;
        return 0;
    }
    // The first span that overlaps or touches grows over the range and swallows its followers.
    node->x0 = static_cast<int16_t>(std::min<int32_t>(node->x0, x0));
    int32_t right = std::max<int32_t>(node->x1, x1);
    // For spans 2..4, 6..9 and 12..15 and the range 5..10, right starts at 10, 6..9 is swallowed,
    // and 12 > 11 stops the loop, leaving 2..10 and 12..15.
    while (node->next != nullptr && node->next->x0 <= right + 1) {
        PmClipNode* gone = node->next;
        right = std::max<int32_t>(right, gone->x1);
        node->next = gone->next;
        PM_BlockPool_Put(set->pool, gone);
    }
    node->x1 = static_cast<int16_t>(right);
    return 0;
}

int32_t PM_ClipSet_SubtractRow(PmClipSet* set, int32_t y, int32_t x0, int32_t x1)
{
    PmClipNode** link = &set->rows[y];
    while (*link != nullptr && (*link)->x0 <= x1) {
        PmClipNode* node = *link;
        if (node->x1 < x0) {
            link = &node->next;
        } else if (node->x0 < x0 && node->x1 > x1) {
            // Cutting 4..6 out of 2..9 leaves 2..3 and 7..9. The right part is made before the old
            // span is shortened, so a failure leaves the row unchanged.
            PmClipNode* right = NewNode(set, x1 + 1, node->x1, node->next);
            if (right == nullptr)
                return 1;
            node->x1 = static_cast<int16_t>(x0 - 1);
            node->next = right;
            return 0;
        } else if (node->x0 < x0) {
            node->x1 = static_cast<int16_t>(x0 - 1);
            link = &node->next;
        } else if (node->x1 > x1) {
            node->x0 = static_cast<int16_t>(x1 + 1);
            // The list is sorted, so the spans after this one start beyond x1 as well.
            return 0;
        } else {
            *link = node->next;
            PM_BlockPool_Put(set->pool, node);
        }
    }
    return 0;
}

static void ReleaseChain(PmClipSet* set, PmClipNode* node)
{
    while (node != nullptr) {
        // The link is read first because the node belongs to the pool once it is put back.
        PmClipNode* next = node->next;
        PM_BlockPool_Put(set->pool, node);
        node = next;
    }
}

int32_t PM_ClipSet_XorRow(PmClipSet* set, int32_t y, int32_t x0, int32_t x1)
{
    // The gaps of the row inside x0..x1 are collected first, so that a failure leaves the row
    // as it was; then the range is cut out and the gaps are woven in.
    PmClipNode* gaps = nullptr;
    PmClipNode** gapEnd = &gaps;
    int32_t from = x0;
    // With spans 2..4 and 8..12 and the range 3..9, from moves to 5, the gap 5..7 is recorded, and
    // from ends at 13, so no tail gap follows. The cut leaves 2..2 and 10..12, and weaving gives
    // 2..2, 5..7, 10..12.
    for (PmClipNode* node = set->rows[y]; node != nullptr && node->x0 <= x1; node = node->next) {
        if (node->x1 < from)
            continue;
        if (node->x0 > from) {
            *gapEnd = NewNode(set, from, node->x0 - 1, nullptr);
            if (*gapEnd == nullptr) {
                ReleaseChain(set, gaps);
                return 1;
            }
            gapEnd = &(*gapEnd)->next;
        }
        from = node->x1 + 1;
    }
    if (from <= x1) {
        *gapEnd = NewNode(set, from, x1, nullptr);
        if (*gapEnd == nullptr) {
            ReleaseChain(set, gaps);
            return 1;
        }
    }
    // Cutting needs a node only when one span covers the range on both sides, and then there
    // are no gaps.
    if (PM_ClipSet_SubtractRow(set, y, x0, x1) != 0) {
        ReleaseChain(set, gaps);
        return 1;
    }
    // Both lists are sorted, so one forward walk places every gap. It only relinks nodes and
    // cannot fail. A gap may end up touching a neighbour, which is left for
    // PM_ClipSet_MergeTouching.
    PmClipNode** link = &set->rows[y];
    while (gaps != nullptr) {
        while (*link != nullptr && (*link)->x0 < gaps->x0)
            link = &(*link)->next;
        PmClipNode* gap = gaps;
        gaps = gap->next;
        gap->next = *link;
        *link = gap;
        link = &gap->next;
    }
    return 0;
}

void PM_ClipSet_MergeTouching(PmClipSet* set, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        for (PmClipNode* node = set->rows[y]; node != nullptr; node = node->next) {
            // The same node is tested again after each join, so 0..1, 2..3 and 4..5 become a
            // single 0..5.
            while (node->next != nullptr && node->x1 + 1 == node->next->x0) {
                PmClipNode* gone = node->next;
                node->x1 = gone->x1;
                node->next = gone->next;
                PM_BlockPool_Put(set->pool, gone);
            }
        }
    }
}

void PM_ClipSet_Bound(PmClipSet* set, int32_t height)
{
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = -1, y1 = -2;
    for (int32_t y = 0; y < height; ++y) {
        const PmClipNode* node = set->rows[y];
        if (node == nullptr)
            continue;
        if (y0 < 0)
            y0 = y;
        y1 = y;
        // In a sorted row the first span holds the smallest x and the last span the largest.
        x0 = std::min<int32_t>(x0, node->x0);
        while (node->next != nullptr)
            node = node->next;
        x1 = std::max<int32_t>(x1, node->x1);
    }
    // With no spans the box is made inverted, so a loop from y0 to y1 runs zero times.
    if (y0 < 0) {
        set->x0 = set->y0 = 0;
        set->x1 = set->y1 = -1;
        return;
    }
    set->x0 = x0;
    set->y0 = y0;
    set->x1 = x1;
    set->y1 = y1;
}

void PM_ClipSet_ReleaseRow(PmClipSet* set, int32_t y)
{
    ReleaseChain(set, set->rows[y]);
    set->rows[y] = nullptr;
}
