// The job engine's direct road: sheet sides, logical pages and blank sides go to the decomposer
// as they come, through the graphics-state filter; the job's output start and end; page starts
// (or their markers while a page is stored) and the page events.
#include <cstring>

#include "Memory.h"
#include "chn_Channel.h"
#include "ddm_Value.h"
#include "fax_Fax.h"
#include "jmon_Record.h"
#include "pdev_Escape.h"
#include "pdev_Job.h"
#include "pdev_PagePlan.h"
#include "pdev_JobSettings.h"
#include "pdev_JobText.h"
#include "pdev_Pdev.h"
#include "pdev_Replay.h"
#include "jinfo_Collector.h"
#include "util_Module.h"
#include "xlt_Services.h"

namespace {

// Each mask joins the two open bits with one kind of chunk, so one event kind can go into the
// store while another, whose own bit is clear, still goes straight to the filter.
constexpr DWORD kStoringStart = kStoreOpen | kStorePageOpen | kStorePageStartChunks;
constexpr DWORD kStoringShow = kStoreOpen | kStorePageOpen | kStoreShowPageChunks;
constexpr DWORD kStoringEnd = kStoreOpen | kStorePageOpen | kStoreEndPageChunks;
constexpr DWORD kStoringAxis = kStoreOpen | kStorePageOpen | kStoreAxisChunks;
constexpr WORD kSourceFromSettings = 15;
constexpr WORD kSourceFromDevmode = 258;
constexpr BYTE kPaperCodeCustom = 255;
constexpr WORD kIdBlobHeld = 1339;

LONG effective(PdevState* pdev, WORD id)
{
    return static_cast<LONG>(ddm_GetEffectiveValue(pdev->devmode, pdev->printerData, id));
}

// All bits of the mask must be set. A test for any one bit would write chunks as soon as the store
// is open, even with no stored page open.
bool storing(const PdevState* pdev, DWORD bits)
{
    return (pdev->jobState.pageStoreFlags & bits) == bits;
}

GraphicsStateFilter* filterOf(PdevState* pdev)
{
    return pdev->drawing.filter;
}

// The source of the settings before covers and layouts choose: dmDefaultSource or DDM 265.
WORD settingsSource(PdevState* pdev, const ModelBits& bits, bool* fromDevmode)
{
    // Two settings can name the source, and the model decides which is asked first. Here the
    // devmode is, and its value 15 passes the choice on to item 265. On the other path item 265 is
    // asked first, and 258 passes the choice back to the devmode. With 265 at 258 and a devmode
    // source of 7, the result is 7 and fromDevmode is true.
    if (pdev_ModelBit(bits, 4) && effective(pdev, 457) != 2) {
        const WORD source = pdev_GetDdmShort(pdev, kIdDefaultSource);
        *fromDevmode = source != kSourceFromSettings;
        return source == kSourceFromSettings ? static_cast<WORD>(effective(pdev, 265)) : source;
    }
    const WORD source = static_cast<WORD>(effective(pdev, 265));
    *fromDevmode = source == kSourceFromDevmode;
    return source == kSourceFromDevmode ? pdev_GetDdmShort(pdev, kIdDefaultSource) : source;
}

// Keeps both the resolved source and the raw item 265, because they differ when the devmode
// supplies the source: source may be 7 while settingSource stays 258.
SidePaper sidePaper(PdevState* pdev)
{
    ModelBits bits;
    pdev_ReadModelBits(pdev, &bits);
    SidePaper paper{};
    paper.source = settingsSource(pdev, bits, &paper.fromDevmode);
    paper.rotated = pdev->requested.rotated != 0;
    paper.settingSource = static_cast<WORD>(effective(pdev, 265));
    return paper;
}

// Only an inserted side that opens a new sheet resets the state. A failure is merged into result,
// so the caller still goes on to store the side.
void resetBeforeInsert(PdevState* pdev, const RecordItem& item, int* result)
{
    if (item.kind == kRecordInsertedSide && item.firstOfSheet)
        *result |= pdev_ResetGraphicsState(pdev, 0);
}

// The blank sides the plan decides on while recording: stored as sides of their own under host
// replay.
int recordBlank(void* context, const RecordItem& item)
{
    auto* pdev = static_cast<PdevState*>(context);
    int result = 0;
    resetBeforeInsert(pdev, item, &result);
    result |= pdev_StoreBlankSide(pdev, item.source);
    return result != 0 ? -1 : 0;
}

bool modelTwoSided(void* context, const PaperHead& head, WORD source)
{
    return pdev_CanPrintTwoSided(static_cast<PdevState*>(context), head, source) != 0;
}

// The pdev pointer travels as the untyped context that modelTwoSided casts back, so the two
// members must stay paired.
TwoSidedCheck twoSidedCheck(PdevState* pdev)
{
    return TwoSidedCheck{modelTwoSided, pdev};
}

// Fills the page descriptor on both roads, then either writes a marker into the store or sends the
// page start at once. Any failure stops it before the later steps.
int startPhysicalPage(PdevState* pdev, LONG colourKind, WORD source)
{
    if ((pdev->jobState.jobFlags & kJobDataStarted) == 0 || colourKind < 0)
        return -1;
    const BYTE media = pdev_TrayMediaCode(pdev, source);
    BYTE code = 0;
    LONG width = 0, height = 0;
    if (pdev_PaperCode(pdev, &code, &width, &height) != 0)
        return -1;
    // The paper size arrives at ten times the marker's unit. Scaling back adds 0.5 before the
    // cast, so a float product just under a whole number is not cut down: 2159 becomes 215.9 and
    // then 2159 again, not 2158.
    const float millimetresW = static_cast<float>(width) / 10.0f, millimetresH = static_cast<float>(height) / 10.0f;
    const LONG custom[2] = {static_cast<LONG>(millimetresW * 10.0f + 0.5f), static_cast<LONG>(millimetresH * 10.0f + 0.5f)};
    if (pdev_FillPageDescriptor(pdev, colourKind, media, code, custom[0], custom[1]) != 0)
        return -1;
    const EngineCounters& c = pdev->jobState.counters;
    if (storing(pdev, kStoringStart)) {
        StartMarker marker{};
        marker.colourKind = static_cast<BYTE>(colourKind);
        marker.mediaCode = media;
        marker.paperCode = code;
        // For other paper codes the custom size stays at the zeros the marker was initialised
        // with.
        if (code == kPaperCodeCustom) {
            marker.customWidth = millimetresW;
            marker.customHeight = millimetresH;
        }
        marker.logical = pdev->layout.logical;
        marker.source = source;
        marker.colourParameterKind = c.colourParameterKind;
        marker.sideOfSheet = c.sideOfSheet;
        // The marker goes into the channel first; if that write fails, the filter is not told of a
        // stored page start.
        if (chn_WriteChunk(pdev->channel, kChunkPageStart, sizeof marker, &marker) != 0)
            return -1;
        // Each stored page carries every attribute it draws with, as a page sent at once does.
        return gsf_StorePageStart(filterOf(pdev));
    }
    return pdev_EmitStartPage(pdev, code == kPaperCodeCustom);
}

}

// Only the low bit of sideOfSheet picks the side, so 0 and 2 give the same side, and 1 and 3 the
// other.
int pdev_SlotMatrixForPage(PdevState* pdev, ImpMatrix* out)
{
    const EngineCounters& c = pdev->jobState.counters;
    return imp_SlotDeviceMatrix(&pdev->layout, c.slot, c.sideOfSheet & 1, pdev_IsSideTurned(pdev) != 0, out);
}

int pdev_SetEscapeAxis(PdevState* pdev, float dx, float dy)
{
    const EngineCounters& c = pdev->jobState.counters;
    ImpMatrix m;
    if (imp_EscapeSlotMatrix(&pdev->layout, c.sideOfSheet & 1, pdev_IsSideTurned(pdev) != 0, dx, dy, &m) != 0)
        return -1;
    // A booklet's matrix takes pdev_SetAxis, which may store it as a chunk or drop it when no side
    // is ready. Otherwise the matrix goes straight to the filter, without those checks.
    if (pdev->job.booklet != 0)
        return pdev_SetAxis(pdev, m);
    const float matrix[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    return gsf_SetAxis(filterOf(pdev), matrix);
}

// Order matters here: the sub-escape overrides are applied before the settings are read, and the
// layout is read last because it is handed the job settings and the layout already holding
// resolution and paper. A failing step does not stop the later ones; the errors are gathered into
// one -1.
int pdev_ReadJobStartSettings(PdevState* pdev)
{
    int result = pdev_ApplySubEscapeOverrides(pdev->devmode, pdev->printerData, &pdev->subEscapes);
    ModelBits bits;
    pdev_ReadModelBits(pdev, &bits);
    // While an application's data blob is held the job reads as one that carries it.
    LONG item1339 = 0;
    const bool blobHeld = pdev->blobs[kEscapeBlobData].data != nullptr;
    if (blobHeld) {
        ddm_ReadItemNumber(kIdBlobHeld, pdev->devmode, pdev->printerData, &item1339);
        ddm_SetItemNumber(kIdBlobHeld, pdev->devmode, pdev->printerData, 1);
    }
    result |= pdev_ReadJobSettings(&pdev->job, pdev_DecomposerVersion(pdev), pdev->devmode, pdev->printerData, bits);
    // The item is put back even when reading the job settings failed, so the forced 1 lasts for
    // that single call.
    if (blobHeld)
        ddm_SetItemNumber(kIdBlobHeld, pdev->devmode, pdev->printerData, item1339);
    // The cast to SHORT matters because dmPrintQuality also holds negative quality codes. 0xFFFC
    // becomes -4 and falls back to 600, where the unsigned value would be taken as 65532 dpi.
    LONG dpi = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdPrintQuality));
    if (dpi < 1)
        dpi = 600;
    pdev->layout.resolutionX = pdev->layout.resolutionY = static_cast<DWORD>(dpi);
    result |= pdev_ReadPhysicalPaper(pdev);
    result |= pdev_ReadLogicalPaper(pdev);
    bool fromDevmode = false;
    pdev->layout.paperSource = settingsSource(pdev, bits, &fromDevmode);
    result |= pdev_ReadLayoutSettings(&pdev->layout, &pdev->job, pdev->devmode, pdev->printerData, bits);
    JobState& state = pdev->jobState;
    state.counters = EngineCounters{};
    state.counters.escapePageNumber = 1;
    state.escapeMode = state.escapeSecond = 0;
    pdev_ResetJobClock(pdev);
    if (clr_Create(&pdev->drawing.colourRecord, pdev->devmode, pdev->printerData, util_GetResourceModule(), pdev->printer) != 0)
        result = -1;
    return result != 0 ? -1 : 0;
}

// Reads paper and layout again only when a relayout was asked for. The flag is left set here;
// pdev_EndLogicalPage clears it, so another call within the same page reads everything again.
int pdev_RefreshPaper(PdevState* pdev)
{
    if ((pdev->jobState.jobFlags & kJobRelayout) == 0)
        return 0;
    ModelBits bits;
    pdev_ReadModelBits(pdev, &bits);
    int result = pdev_ReadPhysicalPaper(pdev);
    result |= pdev_ReadLogicalPaper(pdev);
    result |= pdev_ReadLayoutSettings(&pdev->layout, &pdev->job, pdev->devmode, pdev->printerData, bits);
    return result != 0 ? -1 : 0;
}

int pdev_BeginSheetSide(PdevState* pdev)
{
    JobState& state = pdev->jobState;
    EngineCounters& c = state.counters;
    JobSettings& job = pdev->job;
    // A side can open only when neither a side nor a page is open; the refusal comes before
    // anything is changed.
    if ((state.jobFlags & (kJobSideOpen | kJobPageOpen)) != 0)
        return -1;
    state.jobFlags |= kJobSideOpen;
    int result = 0;
    if (job.stateReset)
        result |= pdev_ResetGraphicsState(pdev, 0);
    const TwoSidedCheck check = twoSidedCheck(pdev);
    // The plan runs before the page starts, because it is handed the same state from which the
    // colour kind and currentSource are read two steps later. Blank sides it decides on are stored
    // through recordBlank, ahead of this side's own start.
    result |= plan_BeginSide(job, state, pdev->layout, sidePaper(pdev), recordBlank, pdev, &check);
    result |= pdev_BeginStoredSide(pdev);
    result |= startPhysicalPage(pdev, plan_SideColourKind(job, c), c.currentSource);
    return result != 0 ? -1 : 0;
}

int pdev_BeginPageDrawing(PdevState* pdev)
{
    pdev->jobState.jobFlags |= kJobPageOpen;
    clr_BeginPage(pdev->drawing.colourRecord);
    // While axis chunks are being stored the page gets the identity, so no slot placement enters
    // the store. A page sent directly gets its slot matrix now.
    ImpMatrix m = imp_Identity();
    int result = 0;
    if (!storing(pdev, kStoringAxis))
        result = pdev_SlotMatrixForPage(pdev, &m);
    result |= pdev_SetAxis(pdev, m);
    const JobSettings& job = pdev->job;
    // 0xFFFFFFFF in the first value means there is no mode to set. Otherwise only 1 counts as on:
    // the values 2 and 1 are passed as 0 and 1.
    if (job.graphicsModeValues[0] != 0xFFFFFFFFu) {
        result |= gsf_SetGraphicsMode(filterOf(pdev), job.graphicsModeValues[0] == 1 ? 1 : 0,
                                      job.graphicsModeValues[1] == 1 ? 1 : 0);
        result |= gsf_AdjustStroke(filterOf(pdev), 0);
    }
    return result != 0 ? -1 : 0;
}

// Closes the page and, when the count says so, the sheet side with it. A page that was never
// opened is either skipped, leaving flags and counters untouched, or opened here so that it prints
// blank.
int pdev_EndLogicalPage(PdevState* pdev)
{
    JobState& state = pdev->jobState;
    EngineCounters& c = state.counters;
    const bool drawn = (state.jobFlags & kJobDrawn) != 0;
    if ((state.jobFlags & kJobPageOpen) == 0) {
        if (plan_PageLeavesNoTrace(pdev->job, drawn))
            return 0;
        // A page nothing was drawn on still prints, blank.
        if (pdev_BeginPage(pdev) != 0)
            return -1;
    }
    // The page flag must go before the count, because pdev_EndSheetSide refuses to run while a
    // page is open.
    state.jobFlags &= ~(kJobPageOpen | kJobDrawn | kJobRelayout);
    return plan_CountLogicalPage(c, pdev->layout.pagesPerSheet) ? pdev_EndSheetSide(pdev) : 0;
}

int pdev_EndSheetSide(PdevState* pdev)
{
    if ((pdev->jobState.jobFlags & kJobPageOpen) != 0)
        return -1;
    // Marks and borders are drawn before the page is shown, so that they belong to this side.
    // Errors are only gathered: the side is still ended and counted after one.
    int result = 0;
    if (pdev->job.poster && pdev->job.posterMarks)
        result |= pdev_DrawPosterMarks(pdev);
    if (effective(pdev, 1337) != 0)
        result |= pdev_DrawSlotBorders(pdev);
    if (!pdev->job.formFileMode)
        result |= pdev_ShowPage(pdev);
    // Sent before the stored side is ended, since the end is written as a chunk only while
    // kStorePageOpen is set.
    result |= pdev_EmitEndPage(pdev);
    result |= pdev_EndStoredSide(pdev);
    plan_CountSide(pdev->jobState, true);
    return result != 0 ? -1 : 0;
}

// The side number has to be set before the blank side is emitted, because startPhysicalPage copies
// it into a stored page's marker.
int pdev_PrintCoverSide(PdevState* pdev, WORD source, bool back)
{
    // A blank cover is a sheet of its own: it never lands on the back of a printed side.
    pdev->jobState.counters.sideOfSheet = back ? 1 : 0;
    return pdev_EmitBlankSide(pdev, source);
}

// Passes the plan the same callback and two-sided check as pdev_BeginSheetSide, so blanks decided
// at the end are stored the same way as earlier ones.
int pdev_EndRecording(PdevState* pdev)
{
    const TwoSidedCheck check = twoSidedCheck(pdev);
    return plan_EndRecording(pdev->job, pdev->jobState, pdev->layout, recordBlank, pdev, &check);
}

// Emits a whole page, from start to end, without counting it; pdev_PrintBlankSide adds the count.
// The side-open flag is raised for the duration and then returned to its earlier value, so a side
// the caller has open stays open, while the drawn flag is dropped.
int pdev_EmitBlankSide(PdevState* pdev, WORD source)
{
    JobState& state = pdev->jobState;
    const DWORD sideOpen = state.jobFlags & kJobSideOpen;
    state.jobFlags |= kJobSideOpen;
    state.counters.colourParameterKind = 0;
    const LONG kind = pdev->job.colourMode == 2 ? 3 : 1;
    int result = startPhysicalPage(pdev, kind, source);
    result |= pdev_SetAxis(pdev, imp_Identity());
    // Shown, or the decomposer writes no page for the side: the sheet would be missing from the
    // stream, and on two-sided paper every page after it would land on the other side.
    result |= pdev_ShowPage(pdev);
    result |= pdev_EmitEndPage(pdev);
    state.jobFlags = (state.jobFlags & ~(kJobSideOpen | kJobDrawn)) | sideOpen;
    return result != 0 ? -1 : 0;
}

// Only starts the page; showing and ending it are left to the caller. A given paper code takes its
// size from the logical paper, and null looks up both code and size. It sends the start directly
// and never writes a marker.
int pdev_StartCoverPage(PdevState* pdev, const BYTE* paperCode)
{
    BYTE code = 0;
    LONG width = 0, height = 0;
    if ((pdev->jobState.jobFlags & kJobDataStarted) == 0)
        return -1;
    if (paperCode != nullptr) {
        code = *paperCode;
        width = pdev->layout.logical.width;
        height = pdev->layout.logical.height;
    } else if (pdev_PaperCode(pdev, &code, &width, &height) != 0) {
        return -1;
    }
    // Only code 255 passes a size on; for any other code both dimensions are 0.
    const LONG custom[2] = {code == kPaperCodeCustom ? width : 0, code == kPaperCodeCustom ? height : 0};
    if (pdev_FillPageDescriptor(pdev, 1, 0, code, custom[0], custom[1]) != 0)
        return -1;
    return pdev_EmitStartPage(pdev, code == kPaperCodeCustom);
}

int pdev_PrintBlankSide(PdevState* pdev, WORD source)
{
    const DWORD sideOpen = pdev->jobState.jobFlags & kJobSideOpen;
    const int result = pdev_EmitBlankSide(pdev, source);
    plan_CountSide(pdev->jobState, false);
    // Raised again after the count, so a side that was open before stays open whatever the
    // counting did to the flags.
    pdev->jobState.jobFlags |= sideOpen;
    return result;
}

// A stored job is ended through the store; otherwise the back cover is printed ahead of the
// trailer, so it still falls inside the job.
int pdev_FinishJobOutput(PdevState* pdev)
{
    int result = 0;
    if ((pdev->jobState.pageStoreFlags & kStoreOpen) != 0) {
        result = pdev_EndStoredJob(pdev);
    } else {
        if (pdev->job.backCover) {
            result |= pdev_ResetGraphicsState(pdev, 0);
            result |= pdev_PrintCoverSide(pdev, pdev->job.backCoverSource, false);
        }
        result |= pdev_EndJobOutput(pdev);
    }
    if (pdev->fax.device != 0)
        result |= fax_DeleteOneTimeFile(pdev);
    // Closed after every other step, so that the argument reflects all of them: a failed fax file
    // deletion also turns it to 0 and keeps the monitor from running.
    pdev_CloseChannel(pdev, result == 0 ? 1 : 0);
    if (result == 0)
        pdev_RunJobMonitor(pdev);
    return result != 0 ? -1 : 0;
}

void pdev_RunJobMonitor(PdevState* pdev)
{
    // Running the monitor lets its client go.
    if (pdev->monitor.client != nullptr) {
        jmon_ExecMonitor(pdev->monitor.client);
        // Cleared so that a second call does not run the monitor on a client already let go.
        pdev->monitor.client = nullptr;
    }
}

int pdev_StartJobOutput(PdevState* pdev, DWORD destination)
{
    GraphicsStateFilter* filter = filterOf(pdev);
    const LONG smoothing = effective(pdev, 1316) != 0 ? 2 : 0;
    if (gsf_StartJob(filter, 2, 1, pdev->jobState.jobStartByte, smoothing, 0) != 0)
        return -1;
    if (pdev_BuildJobText(pdev, kJobTextHeader, destination) != 0)
        return -1;
    if (!pdev->job.formFileMode) {
        // Item 386 chooses which item holds the resolution. Only its low 16 bits count, and 0
        // falls back to 200, so 0x10000 also gives 200.
        const WORD id = effective(pdev, 386) == 1 ? 14 : 348;
        LONG resolution = effective(pdev, id) & 0xFFFF;
        if (resolution == 0)
            resolution = 200;
        if (gsf_SetPatternResolution(filter, 0, resolution) != 0)
            return -1;
    }
    return pdev_WriteJobComment(pdev, "job output");
}

// The job fields are filled before the trailer text is built, and the filter's job is ended even
// if the trailer failed.
int pdev_EndJobOutput(PdevState* pdev)
{
    jinfo_FillJobFields(pdev);
    int result = pdev_BuildJobText(pdev, kJobTextTrailer, 0);
    result |= gsf_EndJob(filterOf(pdev));
    return result != 0 ? -1 : 0;
}

// The remembered state and modes are renewed only when forced or when the job asks for state
// resets; the filter's own reset is done either way.
int pdev_ResetGraphicsState(PdevState* pdev, int force)
{
    GraphicsStateFilter* filter = filterOf(pdev);
    const JobSettings& job = pdev->job;
    if (force || job.stateReset) {
        gsf_ClearState(filter);
        const LONG storingModes = job.poster || job.booklet || job.reverseOrder || job.manualTwoSided ? 1 : 0;
        gsf_SetModes(filter, 1, storingModes);
    }
    return gsf_Reset(filter) != 0 ? -1 : 0;
}

int pdev_SetAxis(PdevState* pdev, const ImpMatrix& m)
{
    // Without all these flags the matrix is dropped and 0 returned, so callers see no error.
    // pdev_ShowPage and pdev_EmitEndPage return -1 instead when the job's data has not started.
    if ((pdev->jobState.jobFlags & kJobSidePage) != kJobSidePage)
        return 0;
    const float matrix[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    if (storing(pdev, kStoringAxis)) {
        if (chn_WriteChunk(pdev->channel, kChunkAxis, kChunkAxisLength, matrix) != 0)
            return -1;
        // The filter is told as well as the channel, so that it knows of the axis the stored page
        // now has.
        return gsf_StoreAxis(filterOf(pdev), matrix);
    }
    return gsf_SetAxis(filterOf(pdev), matrix);
}

int pdev_ShowPage(PdevState* pdev)
{
    if ((pdev->jobState.jobFlags & kJobDataStarted) == 0)
        return -1;
    // The chunk has no body; its kind alone marks where the page is shown.
    if (storing(pdev, kStoringShow))
        return chn_WriteChunk(pdev->channel, kChunkShowPage, 0, nullptr) == 0 ? 0 : -1;
    return gsf_ShowPage(filterOf(pdev));
}

int pdev_EmitEndPage(PdevState* pdev)
{
    if ((pdev->jobState.jobFlags & kJobDataStarted) == 0)
        return -1;
    if (storing(pdev, kStoringEnd))
        return chn_WriteChunk(pdev->channel, kChunkEndPage, 0, nullptr) == 0 ? 0 : -1;
    return gsf_EndPage(filterOf(pdev));
}
