/*
 * Works out which stored pages go on which side, and in which order, and hands each step to a
 * visitor callback without sending anything itself. plan_ReplayJob runs the passes and copies, and
 * puts the covers around either plan_PageSequence or plan_Booklets. The latter splits the pages
 * into booklets and calls plan_Booklet, which pairs pages on each side. Results are OR-ed
 * together, so a visitor's failure does not stop the plan but turns the final result into -1. The
 * sheet count and the sub-booklet test use the same arithmetic as the split and must change with
 * it.
 */
#include "pdev_SidePlan.h"

namespace {

int visitItem(PlanVisit visit, void* context, int kind, int pass, WORD page = kPlanNoPage)
{
    PlanItem item{kind, pass, page, {kPlanNoPage, kPlanNoPage}, 0, false};
    return visit(context, item);
}

// The sides of a booklet and where its single-sided cover sits.
struct BookletShape {
    int sides;
    // 1 sends the outermost side of the booklet first, 0 the innermost.
    int stacking; // after reverse order
    bool cover;   // the booklet starts with the single-sided cover
};

BookletShape shapeOf(const ReplayPlan& plan, WORD first, WORD last)
{
    BookletShape shape{};
    shape.cover = plan.singleCover && first == 0;
    // Four pages fill a sheet of two sides, so 5 pages need 4 sides. A single-sided cover takes
    // two pages on one side: pages 0 to 5 give (11 / 4) * 2 - 1 = 3 sides, pages 0 to 6 give 5.
    shape.sides = shape.cover ? ((last + 6) / 4) * 2 - 1 : ((last - first + 4) / 4) * 2;
    shape.stacking = (plan.stacking != 0) != plan.reverse ? 1 : 0;
    return shape;
}

// The cover is a sheet alone: the sides after it (stacking 1) or before it (stacking 0) pair up
// from the side next to it.
int parityOf(const BookletShape& shape, int c)
{
    // With a cover and 3 sides, stacking 1 yields parities 0, 0, 1 and stacking 0 yields 0, 1, 1:
    // the cover stands alone and the other two sides form a sheet.
    const bool shifted = shape.cover && (shape.stacking == 1 ? c != 0 : c == shape.sides - 1);
    return (c + (shifted ? 1 : 0)) & 1;
}

int sideOfSheet(const BookletShape& shape, int c)
{
    // With stacking 0 the cover comes last with parity 1, which is right for its halves, but it is
    // still the front of its own sheet; hence c & 1 here.
    return shape.stacking == 1 ? parityOf(shape, c) : c & 1;
}

int sendBookletSide(const ReplayPlan& plan, const BookletShape& shape, WORD first, WORD last, int c, int pass,
                    PlanVisit visit, void* context)
{
    PlanItem item{kPlanBookletSide, pass, kPlanNoPage, {kPlanNoPage, kPlanNoPage},
                  static_cast<WORD>(sideOfSheet(shape, c)), false};
    const int p = parityOf(shape, c);
    const int n = shape.sides;
    for (int e = 0; e < 2; ++e) {
        // q picks the half counted down from the far end. Parity, binding and half each flip it,
        // so the two halves never take the same page. For pages 0 to 3 with stacking 1 and a
        // binding other than 1, side 0 gets (0, 3) and side 1 gets (2, 1); binding 1 swaps the
        // halves.
        const bool q = ((p != 0) != (plan.binding == 1)) != (e == 1);
        int page = 0;
        if (shape.stacking == 1)
            page = q ? first + 2 * n - 1 - c : first + c;
        else
            page = q ? first + n - c - 1 : first + n + c;
        if (page <= last)
            item.halves[e] = static_cast<WORD>(page);
    }
    // The job's first page and, unless the cover is single-sided, its second are on the cover.
    const auto holds = [&](WORD page) { return item.halves[0] == page || item.halves[1] == page; };
    item.coverPaper = plan.coverMode == 1 && plan.base == 0 && (holds(0) || (holds(1) && !plan.singleCover));
    if (item.halves[0] == kPlanNoPage && item.halves[1] == kPlanNoPage) {
        // Both halves are empty just for a booklet of one page without a single-sided cover. With
        // stacking 1 the empty side comes after the page and can be dropped; with stacking 0 it
        // comes first and must go out, or the page would land on the wrong side of the sheet.
        if (shape.stacking == 1)
            return 0;
        item.kind = kPlanBlankSide;
    }
    return visit(context, item);
}

// The booklets of a pass as (first, last) ranges, in the order they go out.
template <typename F>
int forEachBooklet(const ReplayPlan& plan, int pass, F&& each)
{
    const int count = plan.count;
    if (count == 0)
        return 0;
    const int s = plan.sheetsPerSub > 0 ? plan.sheetsPerSub : 1;
    const int sheets = (count + 3) / 4;
    const bool cover = plan.singleCover && plan.base == 0;
    int n = 1;
    // Kind 1 spreads the sheets evenly over as few booklets as the limit s allows; kind 2 fills
    // each booklet with s sheets and leaves the rest to the last one. Other kinds make a single
    // booklet.
    if (plan.bookletKind == 1)
        n = (sheets + s - 1) / s;
    else if (plan.bookletKind == 2)
        n = cover ? (count + 1 + 4 * s) / (4 * s) : (count - 1 + 4 * s) / (4 * s); // the cover's is 2 short
    const auto firstOf = [&](int i) {
        // The first sheets % n booklets take one sheet more. 40 pages with s = 4 are 10 sheets in
        // 3 booklets of 4, 3 and 3 sheets, starting at base + 0, 16 and 28.
        if (plan.bookletKind == 1)
            return plan.base + 4 * (i * (sheets / n) + (i < sheets % n ? i : sheets % n));
        // With s = 4 and a single-sided cover the booklets start at 0, 14 and 30, since the first
        // holds 14 pages instead of 16.
        if (plan.bookletKind == 2)
            return plan.base + i * 4 * s - (cover && i > 0 ? 2 : 0);
        return static_cast<int>(plan.base);
    };
    // The backs go out in the opposite order of the fronts, so that each sheet meets its front
    // when the stack is fed again.
    const bool backwards = plan.reverse != (pass == kPlanBacks);
    int result = 0;
    for (int j = 0; j < n; ++j) {
        const int i = backwards ? n - 1 - j : j;
        // A booklet ends just before the next one starts, so the ranges leave no gap; the last one
        // takes what remains.
        const int last = i == n - 1 ? plan.base + count - 1 : firstOf(i + 1) - 1;
        result |= each(static_cast<WORD>(firstOf(i)), static_cast<WORD>(last));
    }
    return result;
}

}

int plan_BookletSideCount(const ReplayPlan& plan, WORD first, WORD last)
{
    return last < first ? 0 : shapeOf(plan, first, last).sides;
}

int plan_Booklet(const ReplayPlan& plan, WORD first, WORD last, int pass, PlanVisit visit, void* context)
{
    if (last < first)
        return -1;
    if (pass == kPlanCounting)
        return 0;
    const BookletShape shape = shapeOf(plan, first, last);
    const int n = shape.sides;
    int result = 0;
    if (pass == kPlanBacks) {
        for (int c = n - 1; c >= 0; --c)
            if (sideOfSheet(shape, c) == 1)
                result |= sendBookletSide(plan, shape, first, last, c, pass, visit, context);
    } else {
        for (int c = 0; c < n; ++c)
            if (pass == kPlanAllSides || sideOfSheet(shape, c) == 0)
                result |= sendBookletSide(plan, shape, first, last, c, pass, visit, context);
    }
    // Sent after the sides of every pass, even when one of them failed, so the visitor can close
    // the booklet.
    result |= visitItem(visit, context, kPlanBookletDone, pass);
    return result != 0 ? -1 : 0;
}

int plan_Booklets(const ReplayPlan& plan, int pass, PlanVisit visit, void* context)
{
    return forEachBooklet(plan, pass, [&](WORD first, WORD last) {
               return plan_Booklet(plan, first, last, pass, visit, context);
           }) != 0
               ? -1
               : 0;
}

int plan_PageSequence(const ReplayPlan& plan, int pass, PlanVisit visit, void* context)
{
    if (pass == kPlanCounting)
        return 0;
    const int count = plan.count;
    int result = 0;
    // A pass of manual two-sided printing sends its own half only: the backs (odd sides), then
    // the fronts; the backs always last first, the fronts last first only in reverse order.
    const int step = pass == kPlanAllSides ? 1 : 2;
    const int from = pass == kPlanBacks ? 1 : 0;
    const bool backwards = pass == kPlanBacks || plan.reverse;
    if (backwards) {
        int top = count - 1;
        // Moves top down to a side of this pass. With 5 pages the backs go out as 3, 1 and
        // reversed fronts as 4, 2, 0; with one page top becomes -1 and no back is sent.
        if (step == 2 && (top - from) % 2 != 0)
            --top;
        for (int i = top; i >= from; i -= step)
            result |= visitItem(visit, context, kPlanStoredSide, pass, static_cast<WORD>(plan.base + i));
    } else {
        for (int i = from; i < count; i += step)
            result |= visitItem(visit, context, kPlanStoredSide, pass, static_cast<WORD>(plan.base + i));
    }
    return result != 0 ? -1 : 0;
}

int plan_ReplayJob(const ReplayPlan& plan, PlanVisit visit, void* context)
{
    const int copies = plan.copies > 1 ? plan.copies : 1;
    // Manual two-sided printing sends the backs of all copies before the first front, so the stack
    // is fed again once for the whole job and not once per copy.
    const int passes[2] = {plan.manual ? kPlanBacks : kPlanAllSides, kPlanFronts};
    int result = 0;
    for (int k = 0; k < (plan.manual ? 2 : 1); ++k) {
        const int pass = passes[k];
        for (int copy = 0; copy < copies; ++copy) {
            // Reverse order swaps the covers too: the cover side then ends each copy and the back
            // cover starts it. Both are visited in each pass, with the pass in the item.
            if (!plan.reverse && plan.coverMode == 2)
                result |= visitItem(visit, context, kPlanCoverSide, pass);
            if (plan.reverse && plan.backCover)
                result |= visitItem(visit, context, kPlanBackCover, pass);
            result |= plan.booklet ? plan_Booklets(plan, pass, visit, context)
                                   : plan_PageSequence(plan, pass, visit, context);
            if (!plan.reverse && plan.backCover)
                result |= visitItem(visit, context, kPlanBackCover, pass);
            if (plan.reverse && plan.coverMode == 2)
                result |= visitItem(visit, context, kPlanCoverSide, pass);
        }
    }
    return result != 0 ? -1 : 0;
}

WORD plan_FirstPassSheets(const ReplayPlan& plan)
{
    int counted = 0;
    if (plan.booklet) {
        // Counted as without reverse order.
        ReplayPlan forward = plan;
        forward.reverse = false;
        forEachBooklet(forward, kPlanCounting, [&](WORD first, WORD last) {
            counted += plan_BookletSideCount(forward, first, last);
            return 0;
        });
    } else {
        counted = plan.count;
    }
    const int copies = plan.copies > 1 ? plan.copies : 1;
    // Halving rounds down because a last front without a back has no sheet in the first pass: 5
    // pages and 3 copies give 2 * 3 = 6 sheets.
    return static_cast<WORD>((counted / 2) * copies);
}

bool plan_SubBookletFull(const ReplayPlan& plan)
{
    if (!plan.booklet || plan.bookletKind != 2)
        return false;
    const int s = plan.sheetsPerSub > 0 ? plan.sheetsPerSub : 1;
    // Matches the kind 2 split in forEachBooklet: with s = 4 a sub-booklet is full at 16 pages, or
    // at 14 when it starts the job with a single-sided cover.
    const int needed = plan.singleCover && plan.base == 0 ? 4 * s - 2 : 4 * s;
    return plan.count >= needed;
}
