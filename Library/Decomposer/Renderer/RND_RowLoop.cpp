/*
 * Renders a page line by line: takes a node from the distributor, prepares the objects that start
 * on that row, paints, and puts the node back. Flagged rows are painted pixel by pixel; the others
 * are rendered as runs and, where the node arrived with a background, laid over it. One loop body
 * serves both public functions, and ropLoop decides whether colours are converted before painting
 * or once the row is finished. The active list is carried from row to row in the renderer, with
 * its direction recorded beside it because the two kinds of row need opposite orders.
 */
#include "RND_RowLoop.h"

#include <cstring>

#include "EdgeSink/ES_Distributor.h"
#include "RND_Colour.h"
#include "RND_DLObject.h"
#include "RND_DLRasterSupport.h"
#include "RND_DLRenderer.h"
#include "RND_PixelRow.h"
#include "RND_Report.h"
#include "RND_RunConvert.h"
#include "RND_SpanRow.h"

static const char kUnit[] = "Library/Decomposer/Renderer/RND_RowLoop.cpp";

// The last solid colour converted for the page, with its class: objects of one colour (text,
// a page of glyphs) convert it once.
struct LastColour {
    // False until a first conversion has succeeded, so the zeroed fields cannot pass for a cached
    // colour of class 0.
    bool valid;
    uint32_t objectClass;
    // The key, taken after byte ordering and masking. All eight bytes are compared although only
    // the first four are masked; a difference in the rest merely costs another conversion.
    uint8_t list[8];
    uint8_t converted[8];
};

// Readies the objects that start on a row: solid colours into the Renderer's byte order (and,
// in the copy loop, into the output format), pattern sources prepared once, images given the
// band cache of the row with their attached pattern prepared.
static int32_t PrepareNewObjects(RndDLRenderer* r, int32_t row, PmDlObject* fresh, const CstColorConverter* converter,
                                 bool ropLoop, LastColour& last)
{
    for (PmDlObject* object = fresh; object != nullptr; object = object->next) {
        const int32_t objectClass = static_cast<int32_t>(object->word & ES_RUN_CLASS_MASK);
        if ((object->word & PM_OBJECT_RASTER) == 0) {
            // The colour is rewritten in place inside the list object, so an object may pass here
            // only once, on its first row; a second pass would reorder and convert it again.
            uint8_t* colour = object->source;
            RND_ListColourOrder(colour, r->colourKind);
            // The raster-operation loop combines list colours, so it leaves conversion to the
            // finished row.
            if (ropLoop)
                continue;
            uint32_t value;
            std::memcpy(&value, colour, sizeof value);
            // Masking before the lookup lets colours that differ only outside the mask share one
            // result: with a mask of 0x00FFFFFF, 0x12ABCDEF and 0x34ABCDEF both become 0x00ABCDEF.
            value &= r->dlColourMask;
            std::memcpy(colour, &value, sizeof value);
            if (last.valid && last.objectClass == static_cast<uint32_t>(objectClass) &&
                std::memcmp(last.list, colour, sizeof last.list) == 0) {
                std::memcpy(colour, last.converted, sizeof last.converted);
                continue;
            }
            // Saved before the conversion, which overwrites colour with its result.
            std::memcpy(last.list, colour, sizeof last.list);
            if (RND_OutputColour(colour, converter, objectClass, r->positions, r->identity, r->pixelSize) != 0) {
                RND_ERROR(r->memory);
                return 1;
            }
            last.valid = true;
            last.objectClass = static_cast<uint32_t>(objectClass);
            std::memcpy(last.converted, colour, sizeof last.converted);
            continue;
        }
        // For raster objects the source bytes hold a pointer, copied out because the record may
        // not be aligned for one.
        PmRaster* raster;
        std::memcpy(&raster, object->source, sizeof raster);
        if (raster == nullptr || raster->rasterKind > PM_RASTER_IMAGE) {
            RND_ERROR(r->memory);
            return 1;
        }
        // In the raster-operation loop, type -1 and identity 1 hold back conversion and byte
        // placement, which the finished row gets from ConvertRuns; doing both would apply them
        // twice.
        const int32_t objectType = ropLoop || converter == nullptr ? -1 : objectClass;
        const int32_t identity = ropLoop ? 1 : r->identity;
        // A raster that is not an image is itself the pattern. For an image this is replaced below
        // by its attached pattern, which may be null.
        PmPatternRaster* pattern = reinterpret_cast<PmPatternRaster*>(raster);
        if (raster->rasterKind == PM_RASTER_IMAGE) {
            auto* image = reinterpret_cast<PmImageRaster*>(raster);
            if (RND_DLRasterSupport_PrepareImage(r->raster, image, row, objectType, identity) != 0)
                return 1;
            pattern = image->pattern;
        }
        if (pattern != nullptr && RND_DLRasterSupport_PreparePattern(r->raster, pattern, objectType, identity) != 0)
            return 1;
    }
    return 0;
}

// Both lists run newest first (span rows) or oldest first (pixel rows); on equal numbers the
// new object goes first. List records are only 4-byte aligned, so links are set through the
// records themselves.
static PmDlObject* MergeByNumber(PmDlObject* active, PmDlObject* fresh, bool ascending)
{
    PmDlObject* merged = nullptr;
    PmDlObject* last = nullptr;
    auto append = [&](PmDlObject* object) {
        if (last != nullptr)
            last->next = object;
        else
            merged = object;
        last = object;
    };
    while (active != nullptr && fresh != nullptr) {
        const uint32_t f = RND_ObjectNumber(fresh);
        const uint32_t a = RND_ObjectNumber(active);
        // Picks the list head to advance. Descending, active 9, 5, 2 and fresh 7, 5 merge to 9, 7,
        // 5 (fresh), 5 (active), 2.
        PmDlObject*& from = (ascending ? f <= a : f >= a) ? fresh : active;
        PmDlObject* taken = from;
        from = taken->next;
        append(taken);
    }
    // At least one list is used up here, so the remainder is already in order and is attached
    // whole; this also covers either list being empty from the start.
    PmDlObject* rest = active != nullptr ? active : fresh;
    if (last != nullptr)
        last->next = rest;
    else
        merged = rest;
    return merged;
}

static PmDlObject* Reverse(PmDlObject* list)
{
    PmDlObject* reversed = nullptr;
    while (list != nullptr) {
        PmDlObject* next = list->next;
        list->next = reversed;
        reversed = list;
        list = next;
    }
    return reversed;
}

// Span rows want the active list newest first, pixel rows oldest first.
static void OrderActive(RndDLRenderer* r, bool ascending)
{
    // Reverses only when the direction changes, so consecutive rows of the same kind leave the
    // list alone.
    if ((r->activeAscending != 0) != ascending) {
        r->active = Reverse(r->active);
        r->activeAscending = ascending ? 1 : 0;
    }
}

static int32_t RenderRowsOf(RndDLRenderer* r, const PmRowTables* rows, const CstColorConverter* converter,
                            bool ropLoop)
{
    EsDistributor* distributor = r->distributor;
    const int32_t background = ropLoop ? 0 : 1;
    // Local to one page, so a cached result is not carried over to a page with another converter.
    LastColour last{};
    for (int32_t y = 0; y < r->height; ++y) {
        EsLineNode* node = ES_GetDistributorLine(distributor);
        if (node == nullptr || node->runCount < 0 || node->runCount > r->maxWidth) {
            RND_ERROR(r->memory);
            return 1;
        }
        // Noted before the run count is set to 1 below, since the span branch must still know
        // whether the node arrived with runs of its own.
        const bool hasBackground = node->runCount > 0;
        if (!hasBackground) {
            node->imageKind = ES_IMAGE_NONE;
            node->runCount = 1;
            node->runs[0] = r->backgroundRuns[0];
        }
        const uint8_t flag = rows->rowFlags[y];
        PmDlObject* fresh = rows->rowHeads[y];
        // A row that starts objects or is painted pixel by pixel repeats nothing.
        if (flag != 0 || fresh != nullptr)
            RND_DLRenderer_EndRepeat(r);
        if (RND_DLRenderer_Unpark(r, y, fresh, flag != 0) != 0)
            return 1;
        if (flag != 0) {
            // Raster operations work on 4-byte list pixels whatever the output size. The copy loop
            // converts the background runs first, so that they match the output-format pixels
            // painted over them.
            const int32_t bytes = ropLoop ? 4 : r->pixelSize;
            if ((!ropLoop && RND_DLRenderer_ConvertRuns(r, node, converter) != 0) ||
                RND_DLRenderer_PaintRunsToPixels(r, node, bytes) != 0)
                return 1;
            // The row's chain arrives newest first, as the span branch merges it, while the pixel
            // painter takes it oldest first.
            fresh = Reverse(fresh);
            OrderActive(r, true);
            if (RND_DLRasterSupport_StartRow(r->raster, y) != 0 ||
                PrepareNewObjects(r, y, fresh, converter, ropLoop, last) != 0)
                return 1;
            // The pixel row merges the fresh objects in as it steps the list.
            if (RND_DLRenderer_PaintRow(r, y, node, flag, ropLoop ? 0 : 1, fresh) != 0)
                return 1;
        } else {
            OrderActive(r, false);
            if (RND_DLRasterSupport_StartRow(r->raster, y) != 0 ||
                PrepareNewObjects(r, y, fresh, converter, ropLoop, last) != 0)
                return 1;
            // Merging must follow the preparation, which walks fresh to the end of its chain: once
            // merged, that walk would also reach active objects whose colours are already
            // converted.
            r->active = MergeByNumber(r->active, fresh, false);
            if (!hasBackground) {
                if (RND_DLRenderer_RenderRow(r, y, node, background) != 0)
                    return 1;
            } else {
                // Rendered into a scratch node so that the background runs in the distributor's
                // node survive until the overlay.
                EsLineNode* rendered = &r->scratch[0];
                if (RND_DLRenderer_RenderRow(r, y, rendered, background) != 0)
                    return 1;
                // Both layers must share one format when overlaid: in the copy loop the new runs
                // are already converted, so the background is too; in the other loop both stay in
                // list colours.
                if (!ropLoop && RND_DLRenderer_ConvertRuns(r, node, converter) != 0)
                    return 1;
                if (RND_DLRenderer_OverlayRuns(r, node, rendered, &r->scratch[1], ropLoop ? 4 : r->pixelSize) != 0)
                    return 1;
            }
        }
        // Converts background and objects together, after the last operation on the row and before
        // the node is handed on.
        if (ropLoop && RND_DLRenderer_ConvertRuns(r, node, converter) != 0)
            return 1;
        if (ES_PutDistributorLine(distributor) != 0) {
            RND_ERROR(r->memory);
            return 1;
        }
    }
    // No further row will end a repeat still open after the last one.
    RND_DLRenderer_EndRepeat(r);
    return 0;
}

int32_t RND_DLRenderer_RenderRows(RndDLRenderer* r, const PmRowTables* rows, const CstColorConverter* converter)
{
    return RenderRowsOf(r, rows, converter, false);
}

int32_t RND_DLRenderer_RenderRowsRop(RndDLRenderer* r, const PmRowTables* rows, const CstColorConverter* converter)
{
    return RenderRowsOf(r, rows, converter, true);
}
