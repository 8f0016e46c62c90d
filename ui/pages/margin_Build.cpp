/*
 * Builds the work area in a fixed order: the range, the oriented defaults, the registry path, the
 * model's papers and last the listed papers. The path has to be there before the listed papers,
 * because each of their lookups uses it. A failed step skips the later lookups and frees the whole
 * area, so the caller gets a complete area or none.
 */
#include "margin_Build.h"

#include "Memory.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Context.h"
#include "reg_PaperMargins.h"

namespace {

constexpr int kPaperKind = 10;

bool fillModelPapers(const MarginBuildInput* in, MarginWorkArea* area)
{
    for (WORD i = 0; i < area->modelPaperCount; ++i) {
        DddRecord* record = nullptr;
        // Record indexes start at 1, so slot 0 receives record 1.
        if (ddd_GetRecordByIndex(TRUE, ddm_Pair(in->context), kPaperKind, static_cast<WORD>(i + 1), &record) !=
                kDddOk ||
            record == nullptr)
            return false;
        const DddPaper& paper = record->paper;
        // The id and the two pairs are copied out because the record is freed before they are
        // used.
        const WORD third[2] = {paper.pairs[2].first, paper.pairs[2].second};
        const WORD fourth[2] = {paper.pairs[3].first, paper.pairs[3].second};
        const WORD id = record->id;
        (void)ddd_FreeRecord(&record, kPaperKind);
        LONG stored[4] = {};
        LONG oriented[4] = {};
        margin_StoreFromModelPairs(third, fourth, stored);
        if (!reg_OrientMargins(2, in->orientation, stored, oriented))
            return false;
        area->modelPapers[i].paperId = id;
        margin_SidesFromStore(oriented, area->modelPapers[i].side);
    }
    return true;
}

bool fillListPapers(const MarginBuildInput* in, MarginWorkArea* area)
{
    // The printer's list is loaded once and serves all lookups; it is freed after the loop whether
    // or not they succeeded.
    PaperMarginList* list = reg_LoadPaperMarginArray(in->printer);
    if (list == nullptr)
        return false;
    bool ok = true;
    for (LONG i = 0; ok && i < area->listPaperCount; ++i) {
        LONG margins[4] = {};
        const WORD id = in->listPaperIds[i];
        ok = reg_GetPaperMargin(in->printer, in->context, id, margins, area->registryPath, list, in->perUser,
                                in->orientation) == kMarginOk;
        area->listPapers[i].paperId = id;
        margin_SidesFromStore(margins, area->listPapers[i].side);
    }
    (void)reg_FreePaperMarginArray(list);
    return ok;
}

}  // namespace

int margin_BuildWorkArea(const MarginBuildInput* in, MarginWorkArea** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (in == nullptr || in->context == nullptr || in->listPaperCount < 0 ||
        (in->listPaperCount > 0 && in->listPaperIds == nullptr))
        return 0;
    const WORD modelPapers = ddd_GetRecordCount(in->context->primary, kPaperKind);
    MarginWorkArea* area = margin_NewWorkArea(modelPapers, in->listPaperCount);
    if (area == nullptr)
        return 0;
    for (int side = 0; side < 4; ++side) {
        // All four sides share one range, given by the caller.
        area->minimum.side[side] = in->minimum;
        area->maximum.side[side] = in->maximum;
    }
    LONG defaults[4] = {};
    bool ok = reg_GetDefaultMarginsOriented(defaults, in->orientation) == kMarginOk;
    if (ok)
        margin_SidesFromStore(defaults, area->defaults.side);
    // No per-user path leaves the user's store out; the printer's list and the defaults remain.
    if (ok && ddd_GetModelStringB(in->context->primary, 0, &area->registryPath) != kDddOk &&
        area->registryPath != nullptr) {
        // A path left behind by a failed query is dropped, so that a null path is the one sign for
        // having none.
        GlobalFree(area->registryPath);
        area->registryPath = nullptr;
    }
    ok = ok && fillModelPapers(in, area) && fillListPapers(in, area);
    if (!ok) {
        margin_FreeWorkArea(&area);
        return 0;
    }
    *out = area;
    return 1;
}
