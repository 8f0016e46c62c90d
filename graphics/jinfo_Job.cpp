// The PDEV's job-information collector: a page record at every physical page start, the job's
// fields at the end of its output, the comment's pieces for the trailer.
#include <cstdio>

#include "Memory.h"
#include "ddm_Value.h"
#include "jinfo_Collector.h"
#include "pdev_JobText.h"
#include "pdev_Pdev.h"

namespace {

// Null both for a missing PDEV and for one without a collector, so callers need a single test.
JobInfoCollector* collectorOf(PdevState* pdev)
{
    return pdev != nullptr ? static_cast<JobInfoCollector*>(pdev->jobInfo) : nullptr;
}

LONG effective(PdevState* pdev, WORD id)
{
    return static_cast<LONG>(ddm_GetEffectiveValue(pdev->devmode, pdev->printerData, id));
}

// The input tray a paper source stands for in the comment.
LONG trayOf(WORD source)
{
    static constexpr struct {
        WORD source;
        LONG tray;
    } kTrays[] = {{7, 0},   {1, 1},   {272, 1}, {3, 2},   {271, 2},   {2, 3},     {261, 3},
                  {257, 4}, {262, 4}, {4, 5},   {260, 5}, {265, 201}, {266, 202}, {267, 203}};
    // Several sources can share a tray: 1 and 272 both give 1. A source outside the table gives
    // 32768.
    for (const auto& t : kTrays)
        if (t.source == source)
            return t.tray;
    return 32768;
}

// A fax device alone is not enough: value 1 of item 381 makes the job count as no fax.
bool faxJob(PdevState* pdev)
{
    return pdev->fax.device != 0 && effective(pdev, 381) != 1;
}

}

int jinfo_Create(PdevState* pdev)
{
    if (pdev == nullptr)
        return -1;
    // An existing collector is kept with its fields and page records; only the line end is set
    // again.
    if (JobInfoCollector* c = collectorOf(pdev)) {
        std::snprintf(c->lineEnd, sizeof c->lineEnd, "\n");
        return 0;
    }
    auto* c = static_cast<JobInfoCollector*>(GlobalAlloc(GPTR, sizeof(JobInfoCollector)));
    if (c == nullptr)
        return -1;
    // The collector is attached to the PDEV only after its page array exists, so a failed start
    // leaves nothing half built behind.
    if (jinfo_Init(c) != 0) {
        GlobalFree(c);
        return -1;
    }
    pdev->jobInfo = c;
    return 0;
}

void jinfo_Destroy(PdevState* pdev)
{
    if (JobInfoCollector* c = collectorOf(pdev)) {
        jinfo_Release(c);
        GlobalFree(c);
        // The cleared pointer makes further calls harmless; ending a document calls this more than
        // once.
        pdev->jobInfo = nullptr;
    }
}

int jinfo_AddPage(PdevState* pdev, bool custom)
{
    JobInfoCollector* c = collectorOf(pdev);
    if (c == nullptr)
        return -1;
    // In form-file mode the first record is filled again for each page, so the comment has a
    // single page line. Other jobs append a record per page.
    JobInfoPageRecord* r = nullptr;
    // A form file keeps its one page.
    if (pdev->job.formFileMode && seg_Count(&c->pages) > 0 && seg_Select(&c->pages, 1) == 0)
        r = static_cast<JobInfoPageRecord*>(seg_Current(&c->pages));
    else
        r = jinfo_AppendPage(c);
    if (r == nullptr)
        return -1;
    *r = JobInfoPageRecord{};
    const JobSettings& job = pdev->job;
    const JobState& state = pdev->jobState;
    const PaperHead& paper = pdev->layout.logical;
    jinfo_SizeText(paper.width, paper.height, custom, r->size);
    // A colour parameter kind of 0 marks the page EMPTY before anything else is looked at. Next
    // comes a fixed colour mode, where 2 gives COLOR and 1 MONOCHROME. Only without one do the
    // kind and the colour states of side and page decide.
    if (state.counters.colourParameterKind == 0)
        r->mode = 3;
    else if (job.colourMode != 0)
        r->mode = job.colourMode == 2 ? 1 : job.colourMode == 1 ? 2 : 0;
    else if (state.counters.colourParameterKind == 1)
        r->mode = 2;
    else
        r->mode = state.counters.sideColourState == 2 || state.pageColourState == 2 ? 1 : 2;
    // The count is kept only for colour pages under automatic colour; otherwise it is 0, which
    // still prints as COLORS[0] on a COLOR page.
    r->colours = job.automaticColour && r->mode == 1 ? static_cast<LONG>(state.sideColours) : 0;
    r->tray = trayOf(state.counters.currentSource);
    const DWORD binding = pdev->layout.duplexSideMode;
    // Side mode 1 becomes TUMBLE and 2 DUPLEX, so the numbers swap on the way. Booklets are TUMBLE
    // whatever the side mode.
    r->duplex = job.booklet ? 2 : binding == 1 ? 2 : binding == 2 ? 1 : 0;
    r->present = kJiSize | kJiMode | kJiColours | kJiTray | kJiDuplex;
    return 0;
}

void jinfo_FillJobFields(PdevState* pdev)
{
    JobInfoCollector* c = collectorOf(pdev);
    if (c == nullptr)
        return;
    const JobSettings& job = pdev->job;
    const LayoutRecord& layout = pdev->layout;
    const EngineCounters& counters = pdev->jobState.counters;
    int v[3];
    pdev_VersionNumbers(job.decomposerVersion, v);
    char version[32];
    std::snprintf(version, sizeof version, "%d.%d.%d", v[0], v[1], v[2]);
    // Entry 4 of the PDL table. Physical pages and page lines are not set in this method, because
    // jinfo_WritePiece derives them from the records.
    jinfo_SetPdlType(c, 4, version);
    const bool fax = faxJob(pdev);
    // Form registration takes precedence over fax, and output kind 4 is reported like a fax job.
    jinfo_SetValue(c, kJiJobType, job.formFileMode ? 3 : fax || job.outputKind == 4 ? 1 : 0);
    LONG stored = 0;
    // A fax job with value 1 for item 1800 is stored as DELAY, whatever its output kind. Kinds 1
    // and 2 keep their numbers, kind 3 becomes PERSONALBOX, and the rest stay IMMEDIATE.
    if (fax && effective(pdev, 1800) == 1)
        stored = 3;
    else if (job.outputKind == 1 || job.outputKind == 2)
        stored = job.outputKind;
    else if (job.outputKind == 3)
        stored = 5;
    jinfo_SetValue(c, kJiStoredJobType, stored);
    const LONG copies = job.copies;
    // Copies are reported in one place only. Three collated copies give JOBCOPIES=3 and
    // PAGECOPIES=1, three uncollated ones 1 and 3; with host collation both are 1.
    const bool jobTakesCopies = job.collate != 0 || job.outputKind == 2;
    jinfo_SetValue(c, kJiJobCopies, job.hostCollation ? 1 : jobTakesCopies ? copies : 1);
    jinfo_SetValue(c, kJiPageCopies, job.hostCollation || jobTakesCopies ? 1 : copies);
    const DWORD binding = layout.duplexSideMode;
    jinfo_SetValue(c, kJiDuplexType, job.booklet || binding == 1 ? 2 : binding == 2 ? 1 : 0);
    jinfo_SetValue(c, kJiNup, layout.pagesPerSheet);
    jinfo_SetValue(c, kJiPoster, job.poster ? job.posterColumns * job.posterRows : 1);
    LONG booklet = 0;
    // Booklet kind 0 becomes 1 (no division), 2 becomes 3 (manual) and other kinds 2 (automatic).
    // The last two print only with a positive sheetsPerSubBooklet.
    if (job.booklet)
        booklet = job.bookletKind == 0 ? 1 : job.bookletKind == 2 ? 3 : 2;
    jinfo_SetBookletType(c, booklet, job.sheetsPerSubBooklet);
    jinfo_SetValue(c, kJiPageOrder, job.reverseOrder ? 1 : 0);
    jinfo_SetValue(c, kJiSlipSheet, job.secureKind);
    jinfo_SetValue(c, kJiTonerSave, job.item1320 ? 1 : 0);
    jinfo_SetValue(c, kJiLogicalPages, counters.logicalPages);
    JobInfoSheetFacts facts{};
    facts.booklet = job.booklet != 0;
    facts.poster = job.poster != 0;
    facts.formFile = job.formFileMode != 0;
    facts.faxCover = fax && effective(pdev, 376) == 1;
    facts.sidesEnded = counters.sidesEnded;
    facts.sheets = counters.sheetNumber;
    // Copies of zero or less count as one, which keeps the products in the estimate from becoming
    // 0 or wrapping.
    facts.copies = copies > 0 ? DWORD(copies) : 1;
    facts.posterColumns = DWORD(job.posterColumns);
    facts.posterRows = DWORD(job.posterRows);
    jinfo_SetValue(c, kJiEstimatedSheets, static_cast<LONG>(jinfo_EstimatedSheets(facts)));
}

int jinfo_NextPiece(PdevState* pdev, BYTE* buffer, LONG* more)
{
    JobInfoCollector* c = collectorOf(pdev);
    // A PDEV without a collector answers -1, while 0 from jinfo_WritePiece is a length.
    if (c == nullptr || buffer == nullptr || more == nullptr)
        return -1;
    return jinfo_WritePiece(c, buffer, more);
}
