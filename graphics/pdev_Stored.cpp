// The job engine's stored sides: held sides (automatic colour), poster pages, booklet pages and
// the sides kept for host replay go into the page store as they are drawn; held sides and
// poster pages go out when they end, full sub-booklets when they fill, everything else at the
// end of the job in the order the side plan gives.
#include "Memory.h"
#include "chn_Channel.h"
#include "chn_PageStore.h"
#include "fax_Fax.h"
#include "gsf_Filter.h"
#include "pdev_Job.h"
#include "pdev_PagePlan.h"
#include "pdev_JobSettings.h"
#include "pdev_Pdev.h"
#include "pdev_Replay.h"
#include "pdev_SidePlan.h"

namespace {

// Bit 0x02, named by kWaitsForEnd below, is part of the replay, poster and booklet options but not
// of kOptionsHeld. A new option set needs that bit if its pages must stay until the end of the
// side or job.
constexpr DWORD kOptionsHeld = 0x04;
constexpr DWORD kOptionsReplay = 0x06;
constexpr DWORD kOptionsPoster = 0x26;
constexpr DWORD kOptionsBooklet = 0x3E;
constexpr DWORD kWaitsForEnd = 0x02;
// Held growth is for a set that lives for one side; kept growth is for a set that gathers many
// sides.
constexpr WORD kGrowthHeld = 1;
constexpr WORD kGrowthKept = 80;
// Shares replayPassFlags with the pass value, so code that sets or clears the pass must mask this
// bit through.
constexpr DWORD kPassAbandoned = 0x100;

bool setOpen(const PdevState* pdev)
{
    return (pdev->jobState.pageStoreFlags & kStoreOpen) != 0;
}

bool pageOpen(const PdevState* pdev)
{
    return (pdev->jobState.pageStoreFlags & kStorePageOpen) != 0;
}

// While a page is open this is that page's own number; once it has ended it is the number after
// it. With storeFirstPage 5 and two stored pages it gives 7. Callers must therefore mind whether
// they ask before or after endPage.
WORD nextPage(const PdevState* pdev)
{
    return static_cast<WORD>(pdev->storeFirstPage + pdev->storedPages);
}

int openSet(PdevState* pdev, WORD growth)
{
    // An open set is kept as it is, so pageSetBase stays the number of sides ended when the set
    // was opened, and growth matters only to the call that opens it.
    if (setOpen(pdev))
        return 0;
    EngineCounters& c = pdev->jobState.counters;
    c.pageSetBase = c.sidesEnded;
    c.pagesInSet = 0;
    return pdev_OpenPageStore(pdev, c.sidesEnded, growth);
}

int beginPage(PdevState* pdev, DWORD options)
{
    const JobSettings& job = pdev->job;
    const WORD page = nextPage(pdev);
    int result = pdev_BeginStoredPage(pdev, page, static_cast<LONG>(pdev->jobState.counters.sideColourState), options,
                                      job.automaticColour, static_cast<WORD>(job.detectionByte), job.detectionFlag);
    // A stored page may go out after any other: it carries its whole drawing state.
    result |= gsf_StorePageStart(pdev->drawing.filter);
    result |= pdev_PutPageHead(pdev, &pdev->layout.physical, static_cast<LONG>(pdev->layout.landscape), page);
    return result;
}

int endPage(PdevState* pdev)
{
    // With no open page this does nothing and succeeds, so pagesInSet is counted once for each
    // page that was begun.
    if (!pageOpen(pdev))
        return 0;
    const int result = pdev_EndStoredPage(pdev, nextPage(pdev));
    ++pdev->jobState.counters.pagesInSet;
    return result;
}

// Copies the settings into the form the side plan works on. The stored count is taken at the
// moment of the call, so the last page must have ended first or the plan misses it.
ReplayPlan planOf(PdevState* pdev)
{
    const JobSettings& job = pdev->job;
    ReplayPlan plan{};
    plan.base = pdev->storeFirstPage;
    plan.count = pdev->storedPages;
    // With three copies and host collation the plan walks the job three times; without host
    // collation it walks it once and the printer multiplies.
    plan.copies = job.hostCollation ? job.copies : 1;
    plan.reverse = job.reverseOrder != 0;
    plan.manual = job.manualTwoSided != 0;
    plan.hostReplay = job.hostReplay != 0;
    plan.booklet = job.booklet != 0;
    plan.bookletKind = job.bookletKind;
    plan.sheetsPerSub = job.sheetsPerSubBooklet;
    plan.stacking = job.bookletStacking;
    plan.binding = pdev_BookletBinding(pdev);
    plan.singleCover = job.singleSidedCover != 0;
    plan.coverMode = job.coverMode;
    plan.backCover = job.backCover != 0;
    return plan;
}

// The job output of a booklet starts right before its first side, with the blank cover when the
// host does not replay the job (it then has no other place).
int startDeferredOutput(PdevState* pdev)
{
    JobSettings& job = pdev->job;
    if (!job.outputDeferred)
        return 0;
    // Cleared before the output starts, so the later items of the same walk, and the call at the
    // end of the job, find nothing left to do even if the start failed.
    job.outputDeferred = 0;
    int result = pdev_StartJobOutput(pdev, 0);
    if (job.coverMode == 2 && !job.hostReplay)
        result |= pdev_PrintCoverSide(pdev, job.coverSource, false);
    return result;
}

int sendPosterPage(PdevState* pdev, WORD page)
{
    // A working copy: the stored page's own paper head replaces the physical one here, and the
    // layout in the PDEV stays untouched.
    LayoutRecord layout = pdev->layout;
    LONG orientation = 0;
    ImpPosterGrid grid{};
    if (pdev_GetPageHead(pdev, &layout.physical, &orientation, page) != 0 || imp_PosterGrid(&layout, &grid) != 0)
        return -1;
    const int tiles = grid.columns * grid.rows;
    int result = 0;
    for (int i = 0; i < tiles; ++i) {
        // A grid of 2 by 2 has tiles 0 to 3; in reverse order i = 0 gives tile 3 and i = 3 gives
        // tile 0. A tile whose matrix fails is skipped and the rest still go out.
        const int tile = pdev->job.reverseOrder ? tiles - 1 - i : i;
        ImpMatrix m{};
        if (imp_PosterTileMatrix(grid, tile, &m) != 0) {
            result = -1;
            continue;
        }
        result |= pdev_SendStoredPage(pdev, page, kReplayFirstOfSide, m, kNoPage, pdev->job.colourMode,
                                      kNoMediaOverride);
    }
    return result;
}

int sendBookletSide(PdevState* pdev, const PlanItem& item)
{
    const JobSettings& job = pdev->job;
    const WORD a = item.halves[0], b = item.halves[1];
    const LONG media = item.coverPaper ? pdev_TrayMediaCode(pdev, job.coverSource) : kNoMediaOverride;
    const WORD first = pdev->storeFirstPage;
    int result = 0;
    const bool both = a != kPlanNoPage && b != kPlanNoPage;
    // Both halves: the higher page first, starting the side; the other shows and ends it.
    int order[2] = {0, 1};
    // Halves {2, 7} swap, so page 7 in half 1 goes first; halves {8, 1} keep their order. The test
    // on both matters because kPlanNoPage is 0x8000 and would otherwise compare as a high page
    // number.
    if (both && b > a) {
        order[0] = 1;
        order[1] = 0;
    }
    for (int k = 0; k < 2; ++k) {
        const int half = order[k];
        const WORD page = item.halves[half];
        if (page == kPlanNoPage)
            continue;
        LayoutRecord layout = pdev->layout;
        LONG orientation = 0;
        if (pdev_GetPageHead(pdev, &layout.physical, &orientation, page) != 0) {
            result = -1;
            continue;
        }
        const bool turned = item.sideOfSheet == 1 && pdev_IsSideTurned(pdev) != 0;
        // Binding 2 and a turned back each mirror the halves, and together they cancel out: the
        // inequality is an exclusive or.
        const bool mirror = (pdev_BookletBinding(pdev) == 2) != turned;
        ImpMatrix m{};
        // The matrix takes the page's position within the set, counted from 0: page 7 of a set
        // that starts at 5 is position 2.
        if (imp_BookletHalfMatrix(&layout, half, mirror, page - first, &m) != 0) {
            result = -1;
            continue;
        }
        // k is the place in the sending order, not the half, so the higher page starts the side
        // whichever half it lies in. A lone page both starts and ends its side.
        const DWORD kind = !both ? kReplayOnlyOfSide : k == 0 ? kReplayFirstOfSide : kReplaySecondOfSide;
        const WORD other = both ? item.halves[1 - half] : kNoPage;
        // Set before the send, because the counter describes the side now going out and the
        // drawing phase left its own value there.
        pdev->jobState.counters.sideOfSheet = item.sideOfSheet;
        result |= pdev_SendStoredPage(pdev, page, kind, m, other, job.colourMode, media);
    }
    return result;
}

int visitPlanned(void* context, const PlanItem& item)
{
    auto* pdev = static_cast<PdevState*>(context);
    const JobSettings& job = pdev->job;
    int result = startDeferredOutput(pdev);
    // All sides (0) is recorded as 1, the same as the backs, and the fronts as 2, so the pass bits
    // are nonzero during a replay. The abandoned bit is carried over.
    pdev->jobState.replayPassFlags = (pdev->jobState.replayPassFlags & kPassAbandoned) |
                                     static_cast<DWORD>(item.pass == kPlanAllSides ? 1 : item.pass);
    switch (item.kind) {
    case kPlanStoredSide:
        result |= job.poster ? sendPosterPage(pdev, item.page)
                             : pdev_SendStoredPage(pdev, item.page, kReplayWholeSide, imp_Identity(), kNoPage,
                                                   job.colourMode, kNoMediaOverride);
        break;
    case kPlanBookletSide: result |= sendBookletSide(pdev, item); break;
    case kPlanBlankSide:
        pdev->jobState.counters.sideOfSheet = item.sideOfSheet;
        result |= pdev_PrintBlankSide(pdev, pdev->jobState.counters.currentSource);
        break;
    case kPlanCoverSide: result |= pdev_PrintCoverSide(pdev, job.coverSource, item.pass == kPlanBacks); break;
    case kPlanBackCover:
        result |= pdev_ResetGraphicsState(pdev, 0);
        result |= pdev_PrintCoverSide(pdev, job.backCoverSource, item.pass == kPlanBacks);
        break;
    case kPlanBookletDone: result |= pdev_ResetGraphicsState(pdev, 0); break;
    default: result = -1; break;
    }
    // The side plan expects 0 or -1 from its visitor, so ORed results are folded to -1.
    return result != 0 ? -1 : 0;
}

// The replay runs with the filter passing everything on, as the stored commands expect.
template <typename F>
int immediate(PdevState* pdev, F&& run)
{
    GraphicsStateFilter* filter = pdev->drawing.filter;
    // The previous mode is put back after run whatever it answers; an early return between the two
    // swaps would leave the filter passing everything on for later drawing.
    const LONG previous = gsf_SwapStateMode(filter, 0);
    const int result = run();
    gsf_SwapStateMode(filter, previous);
    // Drops the pass bits but keeps the abandoned mark, which pdev_EndStoredJob and
    // pdev_CountManualDuplexSheets still test.
    pdev->jobState.replayPassFlags &= kPassAbandoned;
    return result;
}

}

// Both the plan and the half matrices take the binding from here, so the page order and the
// placement agree. Values other than 2 count as 1.
int pdev_BookletBinding(PdevState* pdev)
{
    return pdev->layout.item322Mode == 2 ? 2 : 1;
}

// Opens the set if needed and begins a page in it, according to the road the side takes. A direct
// side leaves the store alone, and pdev_EndStoredSide then finds no open page and does nothing.
int pdev_BeginStoredSide(PdevState* pdev)
{
    JobSettings& job = pdev->job;
    int result = 0;
    switch (plan_SideRoad(job)) {
    case SideRoad::Poster:
        result = openSet(pdev, job.hostReplay ? kGrowthKept : kGrowthHeld);
        result |= beginPage(pdev, kOptionsPoster);
        break;
    case SideRoad::Booklet:
        // Read once per set, and before openSet, since afterwards the set counts as open. Without
        // model bit 10 the stacking is 1.
        if (!setOpen(pdev)) {
            ModelBits bits;
            pdev_ReadModelBits(pdev, &bits);
            job.bookletStacking = pdev_ModelBit(bits, 10) ? 0 : 1;
        }
        // Several logical pages per side cannot be combined with a booklet; refusing here comes
        // before a set or page is opened.
        if (pdev->layout.pagesPerSheet > 1)
            return -1;
        result = openSet(pdev, kGrowthKept);
        result |= beginPage(pdev, kOptionsBooklet);
        break;
    case SideRoad::Held:
        // Under host replay a held side stays until the end of the job like a kept one; otherwise
        // its set is closed as soon as the side has been sent.
        result = openSet(pdev, job.hostReplay ? kGrowthKept : kGrowthHeld);
        result |= beginPage(pdev, job.hostReplay ? kOptionsReplay : kOptionsHeld);
        break;
    case SideRoad::Kept:
        result = openSet(pdev, kGrowthKept);
        result |= beginPage(pdev, kOptionsReplay);
        break;
    case SideRoad::Direct: break;
    }
    return result != 0 ? -1 : 0;
}

int pdev_StoreBlankSide(PdevState* pdev, WORD source)
{
    // Only a replayed job that is not a booklet needs the blank side in its stored sequence. A
    // booklet gets its blanks from the side plan, as empty halves or whole blank sides.
    if (!pdev->job.hostReplay || pdev->job.booklet)
        return pdev_EmitBlankSide(pdev, source);
    int result = openSet(pdev, kGrowthKept);
    result |= beginPage(pdev, kOptionsReplay);
    result |= pdev_EmitBlankSide(pdev, source);
    result |= endPage(pdev);
    return result != 0 ? -1 : 0;
}

// Ends the open page and decides whether it goes out now. Host replay keeps it, a booklet waits
// until its sub-booklet is full, and poster or held pages are sent at once and their set closed.
int pdev_EndStoredSide(PdevState* pdev)
{
    if (!pageOpen(pdev))
        return 0;
    const JobSettings& job = pdev->job;
    int result = endPage(pdev);
    if (job.hostReplay)
        return result;
    if (job.booklet) {
        // A full sub-booklet of a fixed sheet count goes out now.
        ReplayPlan plan = planOf(pdev);
        if (plan_SubBookletFull(plan)) {
            result |= immediate(pdev, [&] {
                // The last page is inclusive: base 10 with 8 stored sides prints 10 to 17.
                return plan_Booklet(plan, plan.base, static_cast<WORD>(plan.base + plan.count - 1), kPlanAllSides,
                                    visitPlanned, pdev);
            });
            result |= pdev_EndPageSet(pdev);
        }
        return result != 0 ? -1 : 0;
    }
    // endPage has already moved the next number on, so the page just ended is one below it.
    const WORD page = static_cast<WORD>(nextPage(pdev) - 1);
    if (job.poster)
        result |= immediate(pdev, [&] { return sendPosterPage(pdev, page); });
    else
        result |= pdev_SendStoredPage(pdev, page, kReplayWholeSide, imp_Identity(), kNoPage, 0, kNoMediaOverride);
    result |= pdev_EndPageSet(pdev);
    return result != 0 ? -1 : 0;
}

// Sends a held page before its side is finished, once the side's colour state is known. A page
// that must wait, has no start chunks yet or has entries in pageColours is left alone, with 0 as
// the answer. After the flush no page is open, so pdev_EndStoredSide does not send it again.
int pdev_FlushHeldPageEarly(PdevState* pdev)
{
    const DWORD flags = pdev->jobState.pageStoreFlags;
    if (!pageOpen(pdev) || (flags & kWaitsForEnd) != 0 || (flags & kStorePageStartChunks) == 0 ||
        pdev->jobState.counters.sideColourState == 0 || pdev->pageColours.count != 0)
        return 0;
    // Taken before endPage, while the next number is still that of the open page.
    const WORD page = nextPage(pdev);
    int result = endPage(pdev);
    result |= pdev_SendStoredPage(pdev, page, kReplayWholeSide, imp_Identity(), kNoPage, 0, kNoMediaOverride);
    result |= pdev_EndPageSet(pdev);
    return result != 0 ? -1 : 0;
}

// Ends a page left open before closing the store, so callers need not do it themselves. The store
// is closed and pagesInSet cleared even when ending the page fails.
int pdev_EndPageSet(PdevState* pdev)
{
    int result = 0;
    if (pageOpen(pdev))
        result = endPage(pdev);
    result |= pdev_ClosePageStore(pdev);
    pdev->jobState.counters.pagesInSet = 0;
    return result != 0 ? -1 : 0;
}

int pdev_ReplayJob(PdevState* pdev)
{
    // A missing set is a failure here, whereas pdev_SendBooklet answers 0 for it.
    if (!setOpen(pdev))
        return -1;
    const ReplayPlan plan = planOf(pdev);
    return immediate(pdev, [&] { return plan_ReplayJob(plan, visitPlanned, pdev); });
}

int pdev_SendBooklet(PdevState* pdev)
{
    const JobSettings& job = pdev->job;
    if ((pdev->jobState.jobFlags & kJobDataStarted) == 0 || !job.booklet || job.poster ||
        pdev->layout.pagesPerSheet > 1)
        return -1;
    // No set is open when the last sub-booklet went out as it filled, so there is nothing left to
    // send.
    if (!setOpen(pdev))
        return 0;
    const ReplayPlan plan = planOf(pdev);
    return immediate(pdev, [&] { return plan_Booklets(plan, kPlanAllSides, visitPlanned, pdev); });
}

// Answers -1 for an abandoned job, 0 when printing is not manual two-sided, and otherwise the
// sheets of the first pass. It counts from the stored sides, so they must be complete. Clearing
// firstPaper lets the paper comparison start afresh.
int pdev_CountManualDuplexSheets(PdevState* pdev)
{
    JobState& state = pdev->jobState;
    if ((state.replayPassFlags & kPassAbandoned) != 0)
        return -1;
    if (!pdev->job.manualTwoSided)
        return 0;
    state.counters.firstPassSheets = plan_FirstPassSheets(planOf(pdev));
    state.counters.firstPaper = PaperHead{};
    return state.counters.firstPassSheets;
}

// Sends only the first stored page, as a whole side. The folder copy is opened before the job
// output and ended after it, so that it encloses the output.
int pdev_EndFormJob(PdevState* pdev)
{
    int result = 0;
    if (pageOpen(pdev))
        result |= endPage(pdev);
    // A job whose settings are still being handed over makes no folder copy.
    const bool locked = pdev->jobState.transferLock != 0;
    if (!locked)
        result |= pdev_OpenFolderCopy(pdev);
    result |= pdev_StartJobOutput(pdev, 0);
    if (pdev->storedPages > 0)
        result |= immediate(pdev, [&] {
            return pdev_SendStoredPage(pdev, pdev->storeFirstPage, kReplayWholeSide, imp_Identity(), kNoPage,
                                       pdev->job.colourMode, kNoMediaOverride);
        });
    result |= pdev_EndJobOutput(pdev);
    if (!locked)
        result |= pdev_EndFolderCopy(pdev);
    return result != 0 ? -1 : 0;
}

int pdev_EndStoredJob(PdevState* pdev)
{
    JobSettings& job = pdev->job;
    int result = 0;
    if (job.formFileMode) {
        result = pdev_EndFormJob(pdev);
    } else if (pdev->fax.device != 0 && pdev->fax.hostLoop) {
        result = fax_ReplayPerDestination(pdev);
    } else {
        // These jobs start their output before the replay. Clearing outputDeferred keeps
        // startDeferredOutput from starting it a second time at the first planned side.
        if (job.manualTwoSided || (pdev->jobState.replayPassFlags & kPassAbandoned) != 0) {
            job.outputDeferred = 0;
            result |= pdev_StartJobOutput(pdev, 0);
        }
        if (job.hostReplay) {
            result |= pdev_ReplayJob(pdev);
        } else if (job.booklet) {
            result |= pdev_SendBooklet(pdev);
            // Does nothing if a booklet side has already started the output; it matters when no
            // side went out, so that the back cover and the end of the output have a started job.
            result |= startDeferredOutput(pdev);
            // Only for booklets the host does not replay; in a replayed job the back cover comes
            // from the side plan.
            if (job.backCover) {
                result |= pdev_ResetGraphicsState(pdev, 0);
                result |= pdev_PrintCoverSide(pdev, job.backCoverSource, false);
            }
        } else {
            result = -1;
        }
        result |= pdev_EndJobOutput(pdev);
    }
    // Runs after each of the branches, failed or not, so that the page store does not stay open
    // past the job.
    result |= pdev_EndPageSet(pdev);
    return result != 0 ? -1 : 0;
}
