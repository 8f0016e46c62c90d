/*
 * Turns the manager's current clip and the finished page into the same kind of map of ones and
 * zeros, so that a test can compare them row by row. A clip is built by filling spans through the
 * manager, then read back from its rectangle or its per-row span lists. The page goes through the
 * display list reader first. Separate checks cover what a pixel map cannot show, such as touching
 * spans or pool nodes that no list holds.
 */
#include "PmClipFixture.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "Imager/MEM_Heap.h"
#include "PageManager/PM_BlockPool.h"

void PmClipTest::clipTo(const std::vector<RefRow>& rows)
{
    build(1, [&] {
        for (const RefRow& r : rows) {
            const PmSpan span{r.y, double(r.x0), double(r.x1)};
            ASSERT_EQ(PM_FillSpanInclusive(manager, &span), 0);
        }
    });
}

// A clip that is neither rectangle nor figure gives a blank map. Spans are cut to the page width,
// but a rectangle is taken as lying on the page, which checkLists() tests.
RefPage PmClipTest::clipPixels() const
{
    RefPage page(clip->pageWidth, clip->pageHeight);
    const PmClipSet& c = clip->current;
    if (c.kind == PM_CLIP_RECT) {
        for (int32_t y = c.y0; y <= c.y1; ++y)
            for (int32_t x = c.x0; x <= c.x1; ++x)
                page.at(x, y) = 1;
    } else if (c.kind == PM_CLIP_FIGURE) {
        for (int32_t y = 0; y < clip->pageHeight; ++y)
            for (const PmClipNode* n = c.rows[y]; n != nullptr; n = n->next)
                for (int32_t x = std::max<int32_t>(n->x0, 0); x <= std::min<int32_t>(n->x1, page.width - 1); ++x)
                    page.at(x, y) = 1;
    }
    return page;
}

// Returns a description of the first broken rule, or an empty string if all hold.
std::string PmClipTest::checkLists() const
{
    const PmClipSet& c = clip->current;
    const int32_t w = clip->pageWidth;
    const int32_t h = clip->pageHeight;
    if (c.kind == PM_CLIP_RECT && (c.x0 < 0 || c.y0 < 0 || c.x1 >= w || c.y1 >= h || c.x1 < c.x0 || c.y1 < c.y0))
        return "rectangle off the page";
    int32_t nodes = 0;
    // A drawn figure's box is the one its spans lie in, exactly.
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    // Runs to maxHeight, not the page height, so that spans left on rows below the page are found
    // too.
    for (int32_t y = 0; y < clip->maxHeight; ++y) {
        if (c.kind != PM_CLIP_FIGURE || y >= h) {
            if (c.rows[y] != nullptr)
                return "row " + std::to_string(y) + " holds spans outside a free figure";
            continue;
        }
        for (const PmClipNode* n = c.rows[y]; n != nullptr; n = n->next, ++nodes) {
            x0 = std::min<int32_t>(x0, n->x0);
            x1 = std::max<int32_t>(x1, n->x1);
            y0 = std::min(y0, y);
            y1 = y;
            if (n->x0 > n->x1 || n->x0 < 0 || n->x1 >= w)
                return "bad span on row " + std::to_string(y);
            // Spans ascend with at least one clear pixel between them: after 3..5 a span starting
            // at 6 fails, one starting at 7 passes.
            if (n->next != nullptr && n->x1 + 1 >= n->next->x0)
                return "spans overlap or touch on row " + std::to_string(y);
        }
    }
    if (clip->state == PM_CLIP_DRAWING && c.kind == PM_CLIP_FIGURE) {
        // A figure without spans passes only if its box is inverted in both directions.
        const bool none = nodes == 0 && c.x1 < c.x0 && c.y1 < c.y0;
        if (!none && (c.x0 != x0 || c.y0 != y0 || c.x1 != x1 || c.y1 != y1))
            return "the figure's box " + std::to_string(c.x0) + "," + std::to_string(c.y0) + " - " +
                   std::to_string(c.x1) + "," + std::to_string(c.y1) + " is not its spans' " + std::to_string(x0) +
                   "," + std::to_string(y0) + " - " + std::to_string(x1) + "," + std::to_string(y1);
    }
    // A node lost from the lists, or linked into two of them, makes these counts differ.
    if (nodes != PM_BlockPool_GetInUseCount(c.pool))
        return "the pool has " + std::to_string(PM_BlockPool_GetInUseCount(c.pool)) + " nodes out, the lists " +
               std::to_string(nodes);
    if (clip->state == PM_CLIP_DRAWING &&
        (clip->working.kind != PM_CLIP_NULL || PM_BlockPool_GetInUseCount(clip->working.pool) != 0))
        return "the working clip is not empty";
    return "";
}

const PmPageRecord* PmClipTest::finish()
{
    // Stays null if the call fails, so callers must check, as paint() does.
    PmPageRecord* page = nullptr;
    EXPECT_EQ(PM_GetPageDisplayList(manager, &page), 0);
    return page;
}

DlCanvas PmClipTest::paint()
{
    DlCanvas canvas;
    const PmPageRecord* page = finish();
    if (page != nullptr) {
        EXPECT_EQ(DlReader_Paint(*page, canvas), "");
    }
    return canvas;
}

int32_t PmBottomUnitsInUse(const PmTestHeap& heap)
{
    MEM_Heap* h = heap.listHeap();
    int32_t free = 0;
    // The list is circular, so the walk ends back at its head. With 100 bottom units and free
    // blocks of 30 and 20, 50 are in use.
    if (h->bottomRover != nullptr)
        for (MEM_Block* b = h->bottomList.next; b != &h->bottomList; b = b->next)
            free += b->size;
    return h->bottomUnits - free;
}

RefPage PmPainted(const DlCanvas& canvas)
{
    RefPage page(canvas.width, canvas.height);
    for (int32_t y = 0; y < canvas.height; ++y)
        for (int32_t x = 0; x < canvas.width; ++x)
            page.at(x, y) = canvas.painted(x, y) ? 1 : 0;
    return page;
}

RefPage PmBoth(const RefPage& a, const RefPage& b)
{
    RefPage page(a.width, a.height);
    // Keeps pixels set in both. The pages must be equal in size, as a's pixel count indexes b as
    // well.
    for (size_t i = 0; i < page.pixels.size(); ++i)
        page.pixels[i] = a.pixels[i] & b.pixels[i];
    return page;
}

std::string PmCompare(const RefPage& expected, const RefPage& actual)
{
    // Sizes come first, because the loop reads rows of both pages by the expected height.
    if (expected.width != actual.width || expected.height != actual.height)
        return "sizes differ";
    for (int32_t y = 0; y < expected.height; ++y)
        if (expected.rowText(y) != actual.rowText(y))
            return "row " + std::to_string(y) + ": expected [" + expected.rowText(y) + "] got [" + actual.rowText(y) +
                   "]";
    return "";
}
