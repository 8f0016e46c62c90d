#include "pdev_PagePlan.h"

namespace {

constexpr WORD kSourceAuto = 7;
constexpr WORD kSourceManual = 4;
constexpr DWORD kPassAbandoned = 0x100;

bool samePaper(const PaperHead& a, const PaperHead& b)
{
    return a.paperId == b.paperId && a.width == b.width && a.height == b.height;
}

int blankSide(JobState& state, int kind, WORD source, bool firstOfSheet, RecordVisit visit, void* context)
{
    const RecordItem item{kind, source, firstOfSheet};
    const int result = visit(context, item);
    plan_CountSide(state, false);
    return result;
}

}

SideRoad plan_SideRoad(const JobSettings& job)
{
    if (job.poster)
        return SideRoad::Poster;
    if (job.booklet)
        return SideRoad::Booklet;
    if (job.colourMode == 0)
        return SideRoad::Held;
    return job.hostReplay ? SideRoad::Kept : SideRoad::Direct;
}

bool plan_CanPrintTwoSided(const PaperHead& head, WORD source, const TwoSidedCheck* check)
{
    if (check != nullptr)
        return check->canPrint(check->context, head, source);
    return !((source == kSourceAuto || source == kSourceManual) && head.twoSidedAllowed == 0);
}

WORD plan_ChooseSource(JobSettings& job, EngineCounters& c, const LayoutRecord& layout, const SidePaper& paper,
                       const TwoSidedCheck* check)
{
    WORD source = paper.source;
    if (paper.fromDevmode && job.coverMode == 1)
        job.coverMode = 0;
    // The first sides that carry pages: inserted sheets and a blank cover before them do not
    // take the cover's place.
    const bool first = c.escapePageNumber <= 1;
    // The document's source is the one its first page takes, also after a blank cover.
    if (c.firstSideDone == 0) {
        c.firstSideDone = 1;
        c.documentSource = source;
        if (job.coverMode == 1)
            job.singleSidedCover = plan_CanPrintTwoSided(layout.logical, job.coverSource, check) ? 0 : 1;
    }
    // A booklet's sheets take their paper when they are composed (the cover sheet's media).
    if (job.booklet)
        return c.documentSource;
    if (layout.pagesPerSheet > 1)
        source = c.documentSource;
    if (job.coverMode == 1) {
        const bool coverSide = first || (job.twoSided == 2 && c.escapePageNumber == 2 && !job.singleSidedCover);
        if (coverSide)
            source = job.coverSource;
        else
            job.coverMode = 0;
    }
    return source;
}

bool plan_DetectSideChanges(JobSettings& job, JobState& state, LayoutRecord& layout, const SidePaper& paper,
                            const TwoSidedCheck* check)
{
    EngineCounters& c = state.counters;
    bool changed = false;
    const bool first = c.sidesEnded == 0;
    const bool firstPageSide = c.firstSideDone == 0;
    // Every side takes its source; N-up and booklet sides keep the document's, so that only
    // single pages and covers change it.
    const WORD source = plan_ChooseSource(job, c, layout, paper, check);
    changed = !first && source != c.currentSource;
    c.currentSource = source;
    if (job.paperFollowsApplication) {
        // The application's paper against the last side's: the physical head, or on a rotated
        // surface the logical one; the first side's is the logical head the job read.
        const PaperHead& now = paper.rotated ? layout.logical : layout.physical;
        const PaperHead last = firstPageSide ? layout.logical : c.lastPaper;
        if (!samePaper(now, last)) {
            changed = true;
            if (!paper.rotated)
                layout.logical = layout.physical;
        }
        c.lastPaper = now;
        // The back of a cover sheet whose pages follow the application takes the automatic
        // source when the settings name it.
        if (job.coverMode == 1 && job.twoSided == 2 && c.escapePageNumber == 2 && paper.settingSource == kSourceAuto)
            c.currentSource = kSourceAuto;
    }
    // Manual two-sided printing needs one paper throughout: at a change the job goes on
    // one-sided, and the header says the second pass is not coming.
    if (job.manualTwoSided) {
        if (first)
            c.firstPaper = layout.physical;
        else if (!samePaper(c.firstPaper, layout.physical)) {
            state.replayPassFlags |= kPassAbandoned;
            job.manualTwoSided = 0;
        }
    }
    return changed;
}

int plan_NeedBlankBack(const JobSettings& job, const EngineCounters& c, const LayoutRecord& layout, int type,
                       const TwoSidedCheck* check)
{
    if (job.twoSided != 2)
        return 0;
    // An inserted sheet is blank on both sides when its own paper prints two-sided.
    if (type == 2)
        return plan_CanPrintTwoSided(layout.logical, job.insertSource, check) ? 1 : 0;
    return c.sideOfSheet == 1 && plan_CanPrintTwoSided(layout.logical, c.currentSource, check) && !job.booklet &&
                   (job.reverseOrder || job.manualTwoSided)
               ? 1
               : 0;
}

void plan_AdvanceSheet(const JobSettings& job, EngineCounters& c, bool changed)
{
    const WORD sides = job.twoSided == 2 ? 2 : 1;
    const bool full = c.sideOfSheet >= sides;
    if (changed || full)
        ++c.sheetNumber;
    if (full)
        c.sideOfSheet = 0;
}

void plan_CountSide(JobState& state, bool carriesPage)
{
    EngineCounters& c = state.counters;
    c.slot = 0;
    ++c.sidesEnded;
    ++c.sideOfSheet;
    if (carriesPage)
        ++c.escapePageNumber;
    state.jobFlags &= ~(kJobSideOpen | kJobDrawn);
}

int plan_CloseSheet(const JobSettings& job, JobState& state, int print, RecordVisit visit, void* context)
{
    if (state.counters.sideOfSheet != 1)
        return 0;
    if (print || job.reverseOrder || job.manualTwoSided)
        return blankSide(state, kRecordBlankBack, state.counters.currentSource, false, visit, context);
    plan_CountSide(state, false);
    return 0;
}

int plan_BeginSide(JobSettings& job, JobState& state, LayoutRecord& layout, const SidePaper& paper,
                   RecordVisit visit, void* context, const TwoSidedCheck* check)
{
    EngineCounters& c = state.counters;
    c.sideColourState = static_cast<DWORD>(job.colourMode);
    const bool first = c.sidesEnded == 0;
    if (first && job.formFileMode)
        job.hostReplay = 1;
    if (first && job.coverMode == 2 && job.hostReplay && !job.booklet)
        plan_CountCoverSheet(job, state, false);
    int result = 0;
    const WORD previous = c.currentSource;
    const bool changed = plan_DetectSideChanges(job, state, layout, paper, check);
    if (changed && job.twoSided == 2) {
        // The sheet is closed on its own paper.
        const WORD next = c.currentSource;
        c.currentSource = previous;
        result |= plan_CloseSheet(job, state, plan_NeedBlankBack(job, c, layout, 0, check), visit, context);
        c.currentSource = next;
    }
    if (!first)
        plan_AdvanceSheet(job, c, changed);
    // A booklet's sheets are folded into each other and a poster's are the tiles of one page.
    if (job.insertedSheets && !job.booklet && !job.poster) {
        const WORD due = static_cast<WORD>(c.sheetNumber + 1);
        for (WORD& number : job.sheetNumbers) {
            if (number != due)
                continue;
            result |= blankSide(state, kRecordInsertedSide, job.insertSource, true, visit, context);
            if (plan_NeedBlankBack(job, c, layout, 2, check))
                result |= blankSide(state, kRecordInsertedSide, job.insertSource, false, visit, context);
            else if (job.twoSided == 2)
                c.sideOfSheet = 2; // a sheet of its own, its back left empty: the next side is a front
            plan_AdvanceSheet(job, c, true);
            number = 0;
        }
    }
    state.jobFlags |= kJobSideOpen;
    return result != 0 ? -1 : 0;
}

LONG plan_SideColourKind(const JobSettings& job, EngineCounters& c)
{
    c.colourParameterKind = 2;
    switch (job.colourMode) {
    case 1: return 1;
    case 2: return 2;
    default: return c.sideColourState <= 1 ? 1 : c.sideColourState == 2 ? 2 : -1;
    }
}

bool plan_PageLeavesNoTrace(const JobSettings& job, bool drawn)
{
    return !drawn && job.skipBlankPages;
}

bool plan_CountLogicalPage(EngineCounters& c, WORD pagesPerSheet)
{
    if (c.countSuppression == 0) {
        ++c.logicalPages;
        ++c.slot;
    }
    return c.slot >= (pagesPerSheet != 0 ? pagesPerSheet : 1);
}

bool plan_CoverAtJobStart(const JobSettings& job)
{
    return job.coverMode == 2 && !job.hostReplay && !job.booklet;
}

void plan_CountCoverSheet(const JobSettings& job, JobState& state, bool printed)
{
    EngineCounters& c = state.counters;
    if (printed) {
        plan_CountSide(state, false);
        c.sideOfSheet = job.twoSided == 2 ? 2 : 1;
        c.currentSource = job.coverSource;
    } else {
        c.sheetNumber = 1;
    }
}

int plan_EndRecording(const JobSettings& job, JobState& state, const LayoutRecord& layout, RecordVisit visit,
                      void* context, const TwoSidedCheck* check)
{
    int result = 0;
    if (plan_NeedBlankBack(job, state.counters, layout, 1, check))
        result = plan_CloseSheet(job, state, 1, visit, context);
    ++state.counters.sheetNumber;
    return result;
}
