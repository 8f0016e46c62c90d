// The document and page state machine: the DDI bodies of StartDoc, StartPage, SendPage and
// EndDoc, the lazy start of job data at the first drawing call, abort, and the state tests.
#include <cstring>

#include "LastError.h"
#include "Memory.h"
#include "chn_Channel.h"
#include "ddd_Query.h"
#include "fax_Fax.h"
#include "jinfo_Collector.h"
#include "jmon_Client.h"
#include "log_Trace.h"
#include "pdev_Entry.h"
#include "pdev_Escape.h"
#include "pdev_Job.h"
#include "pdev_PagePlan.h"
#include "pdev_JobSettings.h"
#include "pdev_Pdev.h"
#include "rot_Rotate.h"
#include "util_Module.h"
#include "xlt_Services.h"

namespace {

// Both bits must be set for a job whose data has begun; the end of the job and an abort clear them
// together.
constexpr DWORD kJobRunning = kJobStarted | kJobDataStarted;
constexpr DWORD kStoreExclusive = 0x8001;
constexpr int kModelFieldFilterMode = 6;

// Gives the surface's PDEV, or null with the last error set when the surface is missing or its
// PDEV does not pass pdev_IsValid.
PdevState* pdevOf(SURFOBJ* surface)
{
    auto* pdev = surface != nullptr ? static_cast<PdevState*>(surface->dhpdev) : nullptr;
    if (!pdev_IsValid(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pdev;
}

bool aborted(const PdevState* pdev)
{
    return (pdev->jobState.jobFlags & kJobAborted) != 0;
}

bool started(const PdevState* pdev)
{
    return (pdev->jobState.jobFlags & kJobStarted) != 0;
}

// Zeroes the whole array and copies at most 259 characters, so the text stays terminated. A null
// name gives an empty one.
void copyName(WCHAR (&out)[260], LPCWSTR name)
{
    std::memset(out, 0, sizeof out);
    for (int i = 0; name != nullptr && i < 259 && name[i] != 0; ++i)
        out[i] = name[i];
}


}

BOOL pdev_StartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId)
{
    PdevState* pdev = pdevOf(surface);
    if (pdev == nullptr)
        return FALSE;
    log_DumpDdmItems(0x80000, u"<STARTDOC DEVMODE>", pdev->devmode, pdev->printerData);
    // A document already open keeps its channel and job objects: a second start would make new
    // ones over them. The continued job of a reset is no second start.
    if ((pdev->ddiFlags & (kDdiDocumentOpen | kDdiContinuedJob)) == kDdiDocumentOpen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Set before anything can fail, so after a failed start another one is refused until
    // pdev_EndDoc clears the flag.
    pdev->ddiFlags |= kDdiDocumentOpen;
    if (jobId != 0)
        pdev->jobId = jobId;
    // A continued job keeps its settings, channel and drawing objects; at most its job id changes.
    if ((pdev->ddiFlags & kDdiContinuedJob) != 0)
        return TRUE;
    // Settings and channel come first, because pdev_StartJob reads the layout and opens the
    // channel made here. A failure skips the remaining steps.
    bool ok = pdev_ResetDoc(pdev, pdev->printer) == 0;
    ok = ok && pdev_StartJob(pdev, documentName, nullptr) == 0;
    // Done even after a failure, so that pdev_FinishDoc finds a null client and not a stale one.
    pdev_InitJobMonitor(&pdev->monitor, pdev->printer, jobId);
    pdev->ddiFlags &= ~(kDdiPageStarted | kDdiPageOpen);
    ok = ok && hbb_Start(pdev) == 0;
    if (!ok) {
        // From here pdev_StartPage and pdev_SendPage refuse the document.
        pdev->ddiFlags |= kDdiError;
        return FALSE;
    }
    return TRUE;
}

int pdev_ResetDoc(PdevState* pdev, HANDLE printer)
{
    pdev_ClearJobSettings(&pdev->job);
    ModelBits bits;
    pdev_ReadModelBits(pdev, &bits);
    const int read = pdev_ReadJobSettings(&pdev->job, pdev_DecomposerVersion(pdev), pdev->devmode, pdev->printerData, bits);
    pdev_ClearLayout(&pdev->layout);
    // The job state is reset before the result of the read is tested, so flags of an earlier job
    // do not survive a failed read.
    pdev->jobState = JobState{};
    if (read != 0)
        return -1;
    pdev->job.printer = printer;
    if (pdev->fax.device != 0)
        fax_FreeDestinations(pdev);
    return pdev_CreateChannel(pdev) == 0 ? 0 : -1;
}

// Creates the job's drawing objects and opens the channel. In each step the call stands before "&&
// ok", so all creations run even after one failed; only the channel waits for complete success.
// What was created stays in the drawing record until pdev_FreeJobObjects releases it.
int pdev_StartJob(PdevState* pdev, LPCWSTR documentName, LPCWSTR outputName)
{
    JobState& state = pdev->jobState;
    state.jobFlags &= ~kJobAborted;
    DrawingObjects& d = pdev->drawing;
    bool ok = true;
    // Form-file jobs take the model's mode too: mode 0 would refuse every one of them.
    const LONG mode = pdev->model != nullptr ? static_cast<LONG>(ddd_GetFieldValue(pdev->model, kModelFieldFilterMode, 4, 0)) : 0;
    d.filter = gsf_Create(pdev, mode);
    ok = d.filter != nullptr && ok;
    ok = ienc_CreateState(&d.encoderState) == 0 && ok;
    ok = xlt_CreateImageQueue(&d.imageRecord, &d.imageQueue, pdev->devmode, util_GetResourceModule()) == 0 && ok;
    if (pdev->layout.item1291Flag != 0) {
        d.rotationBuffer = static_cast<RotationBuffer*>(GlobalAlloc(GPTR, sizeof(RotationBuffer)));
        ok = d.rotationBuffer != nullptr && ok;
    }
    pdev->pageClip[0] = pdev->pageClip[1] = 0;
    // An assignment, not an OR: bits left from before are dropped. It happens even when a creation
    // failed, so pdev_AbortJob still sees a started job.
    state.jobFlags = kJobStarted;
    state.pageStoreFlags = state.replayPassFlags = 0;
    state.counters.firstPaper = PaperHead{};
    copyName(pdev->job.documentName, documentName);
    copyName(pdev->job.outputName, outputName);
    ok = jinfo_Create(pdev) == 0 && ok;
    if (ok)
        ok = pdev_OpenChannel(pdev, pdev->job.printer) == 0;
    return ok ? 0 : -1;
}

BOOL pdev_StartPage(SURFOBJ* surface)
{
    PdevState* pdev = pdevOf(surface);
    if (pdev == nullptr)
        return FALSE;
    log_DumpDdmItems(0x100000, u"<STARTPAGE DEVMODE>", pdev->devmode, pdev->printerData);
    if ((pdev->ddiFlags & kDdiError) != 0)
        return FALSE;
    // A repeated start of an open page succeeds and changes nothing.
    if ((pdev->ddiFlags & kDdiPageOpen) != 0)
        return TRUE;
    if (!pdev_JobDataStarted(pdev)) {
        pdev->pageClip[0] = 0;
        // pdev_EndDoc ends the job properly only with this flag set; a document without a page
        // goes straight to pdev_FinishDoc.
        pdev->ddiFlags |= kDdiPageStarted;
    }
    xlt_ResetPageClipCache(pdev);
    pdev->ddiFlags |= kDdiPageOpen;
    // The first page ends the continued state, after which a further StartDoc on the open document
    // is refused.
    pdev->ddiFlags &= ~kDdiContinuedJob;
    return TRUE;
}

// Opens whatever is still missing before something is drawn: the first call starts the job data,
// the side and the page through pdev_BeginPage, and later calls find the page open. In escape mode
// it succeeds without opening a page.
int pdev_BeginDrawing(PdevState* pdev)
{
    if (pdev == nullptr || aborted(pdev))
        return -1;
    if (!started(pdev)) {
        pdev->ddiFlags |= kDdiError;
        return -1;
    }
    pdev->jobState.jobFlags |= kJobDrawn;
    if (pdev_InEscapeMode(pdev))
        return 0;
    if ((pdev->jobState.jobFlags & kJobPageOpen) == 0 && pdev_BeginPage(pdev) != 0) {
        pdev->ddiFlags |= kDdiError;
        return -1;
    }
    // A cover-only fax job gets here: pdev_BeginPage succeeds without opening a page. The drawing
    // is refused, but the document is not marked as failed.
    if ((pdev->jobState.jobFlags & kJobPageOpen) == 0)
        return -1;
    const int result = pdev_FlushHeldPageEarly(pdev);
    // Only -1 is an error; other results go to the caller unchanged.
    if (result == -1)
        pdev->ddiFlags |= kDdiError;
    return result;
}

// Works from the outside in: job data, paper, sheet side, then the page itself. Job data and side
// are begun only if not yet open, so one side can take several pages. A failure in any step after
// the job data aborts the whole job.
int pdev_BeginPage(PdevState* pdev)
{
    if (aborted(pdev) || !started(pdev) || (pdev->jobState.jobFlags & kJobPageOpen) != 0)
        return -1;
    int result = 0;
    if ((pdev->jobState.jobFlags & kJobDataStarted) == 0) {
        result = pdev_BeginJobData(pdev);
        // pdev_BeginJobData may have aborted the job and released its objects, so nothing below
        // may run then.
        if (aborted(pdev))
            return -1;
    }
    // A cover-only fax job prints no page of the document.
    if (pdev->fax.device != 0 && pdev->fax.coverOnly)
        return result;
    // Results are combined with OR, so a later success cannot hide an earlier failure.
    result |= pdev_RefreshPaper(pdev);
    if (pdev->fax.device != 0 && pdev->fax.hostLoop && pdev->fax.coverPaper.width == 0)
        result |= fax_ReadCoverPaper(pdev);
    if (result == 0 && (pdev->jobState.jobFlags & kJobSideOpen) == 0)
        result = pdev_BeginSheetSide(pdev);
    if (result == 0)
        result = pdev_BeginPageDrawing(pdev);
    if (result != 0) {
        pdev_AbortJob(pdev);
        return -1;
    }
    return 0;
}

int pdev_BeginJobData(PdevState* pdev)
{
    JobState& state = pdev->jobState;
    // Both bits of kStoreExclusive have to be set to refuse; either one alone lets the job data
    // begin.
    if (aborted(pdev) || !started(pdev) || (state.pageStoreFlags & kStoreExclusive) == kStoreExclusive)
        return -1;
    // Set before the work below, so pdev_BeginPage does not start the job data a second time.
    state.jobFlags |= kJobDataStarted;
    int result = pdev_ReadJobStartSettings(pdev);
    // The copy is taken after the job-start settings were read and keeps the DEVMODE as it was at
    // that point.
    std::memcpy(pdev->jobDevmode, pdev->devmode, DDM_DEVMODE_SIZE);
    const bool fax = pdev->fax.device != 0;
    if (fax)
        fax_ReadSettings(pdev);
    if (result == 0) {
        result = pdev_ResetGraphicsState(pdev, 1);
        // A booklet starts no output here, since the flag puts it off. This branch comes first, so
        // a booklet that is also a fax follows it too.
        if (pdev->job.booklet) {
            pdev->job.outputDeferred = 1;
        } else if (fax && pdev->fax.hostLoop) {
            // Each destination gets the stored job with its own header and cover at the end
            // (fax_ReplayPerDestination starts each job's output itself); the covers take the
            // paper of the first page.
            pdev->fax.coverPaper = PaperHead{};
            pdev->job.hostReplay = 1;
        } else {
            // Form files and manual two-sided printing start their output at the job's end.
            if (!pdev->job.delayJobHeader && !pdev->job.formFileMode && !pdev->job.manualTwoSided)
                result |= pdev_StartJobOutput(pdev, 0);
            // The cover needs the output started above. In a cover-only job it is also counted as
            // the one logical page, which keeps pdev_EndJob from treating the job as empty.
            if (result == 0 && fax && pdev->fax.coverOn) {
                result = fax_PrintDestinationCover(pdev, 0);
                if (result == 0 && pdev->fax.coverOnly)
                    ++state.counters.logicalPages;
            }
            // The blank cover is a sheet of its own.
            if (result == 0 && plan_CoverAtJobStart(pdev->job)) {
                result = pdev_EmitBlankSide(pdev, pdev->job.coverSource);
                plan_CountCoverSheet(pdev->job, pdev->jobState, true);
            }
        }
    }
    if (result != 0) {
        pdev_AbortJob(pdev);
        return -1;
    }
    return 0;
}

// Ends the page and clears the open flag on every path past the PDEV test, so the next
// pdev_StartPage is not taken for a repeated one.
BOOL pdev_SendPage(SURFOBJ* surface)
{
    PdevState* pdev = pdevOf(surface);
    if (pdev == nullptr)
        return FALSE;
    // A document that cannot go on has no page to end: a blank page would start its job data.
    if ((pdev->ddiFlags & kDdiError) != 0) {
        pdev->ddiFlags &= ~kDdiPageOpen;
        return FALSE;
    }
    BOOL result = TRUE;
    // Images still waiting in the queue belong to this page and must be drawn before it ends. If
    // that fails, the page is ended all the same and only the answer changes.
    if (!aborted(pdev) && pdev_JobDataStarted(pdev) && xlt_FlushImageQueue(pdev, 1) != 0)
        result = FALSE;
    if (pdev_EndPage(pdev) != 0)
        result = FALSE;
    pdev->ddiFlags &= ~kDdiPageOpen;
    return result;
}

int pdev_EndPage(PdevState* pdev)
{
    if (aborted(pdev))
        return -1;
    // The first page starts the job data, which prints the cover; later pages find the data
    // started and do nothing.
    if (pdev->fax.device != 0 && pdev->fax.coverOnly) {
        // The cover sheet is the job's one logical page.
        if (pdev->jobState.counters.logicalPages == 0 && (pdev->jobState.jobFlags & kJobDataStarted) == 0)
            return pdev_BeginJobData(pdev);
        return 0;
    }
    if (pdev_EndLogicalPage(pdev) != 0) {
        pdev_AbortJob(pdev);
        return -1;
    }
    return 0;
}

// Closes the document in every state: by abort, by a normal end when a page was started, or by
// cleanup alone. The answer is TRUE for a valid PDEV, whatever the steps inside returned.
BOOL pdev_EndDoc(SURFOBJ* surface, FLONG flags)
{
    PdevState* pdev = pdevOf(surface);
    if (pdev == nullptr)
        return FALSE;
    if ((flags & kEndDocAbort) != 0)
        pdev_AbortJob(pdev);
    else if ((pdev->ddiFlags & kDdiPageStarted) != 0)
        pdev_EndJob(pdev);
    // Every way out stops the decomposer session before the channel goes: a session left behind
    // would keep the decomposer loaded with its arenas.
    hbb_Stop(pdev->channel);
    pdev_FinishDoc(pdev);
    pdev->ddiFlags &= ~(kDdiDocumentOpen | kDdiPageStarted | kDdiContinuedJob);
    return TRUE;
}

// Closes in the reverse order of opening: page, sheet side, recording, output. The objects are
// freed last, since the steps before may still draw with them.
int pdev_EndJob(PdevState* pdev)
{
    JobState& state = pdev->jobState;
    if (aborted(pdev) || !started(pdev))
        return -1;
    // The flag, not the returned value, tells whether the page was really closed. If it is still
    // open, the job is left as it is and the answer is -1.
    if ((state.jobFlags & kJobPageOpen) != 0) {
        pdev_EndLogicalPage(pdev);
        if ((state.jobFlags & kJobPageOpen) != 0)
            return -1;
    }
    if ((state.jobFlags & kJobSideOpen) != 0) {
        pdev_EndSheetSide(pdev);
        if ((state.jobFlags & kJobSideOpen) != 0)
            return -1;
    }
    // The job ends whatever its last steps answer: each failure has already marked the job.
    pdev_EndRecording(pdev);
    // A job without logical pages has no output to finish: its page set is ended and the channel
    // closed directly.
    if (state.counters.logicalPages == 0) {
        pdev_EndPageSet(pdev);
        pdev_CloseChannel(pdev, 1);
    }
    else
        pdev_FinishJobOutput(pdev);
    pdev_FreeJobObjects(pdev);
    state.jobFlags &= ~kJobRunning;
    return 0;
}

// Works once per started job; a second call, or one before the start, answers -1.
int pdev_AbortJob(PdevState* pdev)
{
    if (aborted(pdev) || !started(pdev))
        return -1;
    // Set first, so that steps reached while the channel closes see the abort and a nested call
    // returns at once. The flag outlives the running bits and goes only when the state is reset.
    pdev->jobState.jobFlags |= kJobAborted;
    const int closed = pdev_CloseChannel(pdev, 0);
    pdev_FreeJobObjects(pdev);
    pdev->jobState.jobFlags &= ~kJobRunning;
    return closed;
}

// Final cleanup after a normal end, an abort or a failed start. Objects may already be gone by
// then, which pdev_FreeJobObjects allows for by emptying the drawing record.
int pdev_FinishDoc(PdevState* pdev)
{
    if (pdev == nullptr)
        return -1;
    pdev->job.printer = nullptr;
    JobState& state = pdev->jobState;
    state.jobFlags = state.pageStoreFlags = state.replayPassFlags = 0;
    state.counters.firstPaper = PaperHead{};
    pdev_DestroyChannel(pdev);
    pdev_FreeJobObjects(pdev);
    jinfo_Destroy(pdev);
    // The status of the release is ignored, and the handle is cleared so that it cannot be
    // released twice.
    if (pdev->monitor.client != nullptr)
        jmon_ReleaseClient(pdev->monitor.client);
    pdev->monitor.client = nullptr;
    return 0;
}

void pdev_FreeJobObjects(PdevState* pdev)
{
    // The job is over: the DEVMODE gets back what the sub-function escapes forced into it.
    pdev_RestoreSubEscapeOverrides(pdev->devmode, pdev->printerData, &pdev->subEscapes);
    DrawingObjects& d = pdev->drawing;
    if (d.filter != nullptr)
        gsf_Destroy(d.filter);
    xlt_DestroyImageQueue(&d.imageRecord, &d.imageQueue);
    ienc_FreeState(&d.encoderState);
    clr_Destroy(&d.colourRecord);
    if (d.rotationBuffer != nullptr)
        ienc_FreeRotationBuffer(d.rotationBuffer);
    // Empties all the pointers: pdev_EndJob and pdev_AbortJob call this method, and pdev_FinishDoc
    // then calls it again.
    d = DrawingObjects{};
    jinfo_Destroy(pdev);
    fax_FreeDestinations(pdev);
}

// Compares with the whole mask, so a job that is started but has no data yet gives 0.
int pdev_JobDataStarted(const PdevState* pdev)
{
    return (pdev->jobState.jobFlags & kJobRunning) == kJobRunning ? 1 : 0;
}

// The second overlay value counts only while escape mode is on in an overlay job; otherwise the
// result is 0.
LONG pdev_EscapeModeValue(const PdevState* pdev)
{
    return pdev->jobState.escapeMode != 0 && pdev_OverlayJob(pdev) ? pdev->job.overlayValues[1] : 0;
}

int pdev_SetEscapeMode(PdevState* pdev, DWORD on, DWORD second)
{
    JobState& state = pdev->jobState;
    // All bits of kJobSidePage are required, so the mode cannot change between pages.
    if ((state.jobFlags & kJobSidePage) != kJobSidePage)
        return -1;
    if (on != 0) {
        if (state.escapeMode == 0) {
            state.escapeMode = 1;
            if (!pdev_OverlayJob(pdev) && !pdev->job.jobAttributeFlag)
                return -1;
        }
    } else {
        state.escapeMode = 0;
    }
    // Stored when the mode is switched off as well as on.
    state.escapeSecond = second;
    return 0;
}

void pdev_SetNoCountWord(PdevState* pdev, DWORD value)
{
    pdev->jobState.noCountWord = value;
}

int pdev_ResetDrawingState(PdevState* pdev, LONG storing)
{
    if (pdev == nullptr)
        return -1;
    // Reduces the argument to 0 or 1, so any nonzero value means storing.
    return pdev_ResetGraphicsState(pdev, storing != 0 ? 1 : 0);
}

int pdev_SetPageColourState(PdevState* pdev, DWORD state)
{
    // States run from 0 to 3; a larger one leaves the current state untouched.
    if (state > 3)
        return -1;
    pdev->jobState.pageColourState = state;
    return 0;
}

int pdev_MarkPageColour(PdevState* pdev)
{
    if (pdev_PageColourSettled(pdev) || (pdev->jobState.jobFlags & kJobSidePage) != kJobSidePage)
        return -1;
    // State 2 is the one jinfo_AddPage reports as COLOR. A page whose colour is settled keeps its
    // state.
    pdev->jobState.pageColourState = 2;
    return 0;
}

void pdev_InitJobMonitor(JobMonitorRecord* record, HANDLE, DWORD jobId)
{
    record->jobId = jobId;
    record->client = nullptr;
}
