// The job of a document: its state machine (document, page, drawing, end and abort), the state
// tests the drawing translation and the escapes ask, and the job engine's direct road, where
// every sheet side goes to the decomposer as it is drawn. Job operations answer 0 or -1.
#pragma once
#include "imp_Geometry.h"
#include "pdev_State.h"

constexpr FLONG kEndDocAbort = 1; // ED_ABORTDOC

// Job operations of the state machine.
int pdev_ResetDoc(PdevState* pdev, HANDLE printer);
int pdev_StartJob(PdevState* pdev, LPCWSTR documentName, LPCWSTR outputName);
int pdev_BeginJobData(PdevState* pdev);
int pdev_BeginPage(PdevState* pdev);
int pdev_EndPage(PdevState* pdev);
int pdev_BeginDrawing(PdevState* pdev);
int pdev_EndJob(PdevState* pdev);
int pdev_AbortJob(PdevState* pdev);

// A sheet side open in a started job whose data has started.
constexpr DWORD kJobSidePage = kJobStarted | kJobDataStarted | kJobSideOpen;

// State tests and setters. The tests every drawing call asks are inline.
[[nodiscard]] int pdev_JobDataStarted(const PdevState* pdev);
[[nodiscard]] inline bool pdev_OverlayJob(const PdevState* pdev)
{
    return pdev->job.overlayPair != 0 || pdev->job.overlaySecond != 0;
}
[[nodiscard]] inline int pdev_InEscapeMode(const PdevState* pdev)
{
    if (pdev->jobState.escapeMode != 0)
        return pdev_OverlayJob(pdev) ? 1 : 0;
    return pdev->jobState.escapeSecond != 0 ? 1 : 0;
}
[[nodiscard]] inline int pdev_EscapeModeDraws(const PdevState* pdev)
{
    const bool on = pdev->jobState.escapeMode != 0;
    if (on && !pdev_OverlayJob(pdev))
        return 0;
    if (pdev->jobState.escapeSecond != 0)
        return pdev->job.bookletJobAttributes != 0 ? 0 : 1;
    return on && pdev->job.overlayPair != 0 ? 1 : 0;
}
[[nodiscard]] LONG pdev_EscapeModeValue(const PdevState* pdev);
int pdev_SetEscapeMode(PdevState* pdev, DWORD on, DWORD second);
void pdev_SetNoCountWord(PdevState* pdev, DWORD value);
int pdev_ResetDrawingState(PdevState* pdev, LONG storing);
int pdev_SetPageColourState(PdevState* pdev, DWORD state);
[[nodiscard]] inline int pdev_PageColourSettled(const PdevState* pdev)
{
    return (pdev->jobState.jobFlags & kJobSidePage) == kJobSidePage && pdev->jobState.pageColourState == 0 ? 0 : 1;
}
[[nodiscard]] inline int pdev_PageColourWanted(const PdevState* pdev)
{
    if (pdev_PageColourSettled(pdev))
        return 0;
    return (pdev->jobState.jobFlags & kJobSidePage) != kJobSidePage || pdev->job.colourDetectionAllowed == 0 ? 1 : 0;
}
int pdev_MarkPageColour(PdevState* pdev);
void pdev_InitJobMonitor(JobMonitorRecord* record, HANDLE printer, DWORD jobId);

// The job engine: reading page data's settings, sheet sides and logical pages, blank sides.
int pdev_ReadJobStartSettings(PdevState* pdev);
int pdev_RefreshPaper(PdevState* pdev);
int pdev_BeginSheetSide(PdevState* pdev);
int pdev_BeginPageDrawing(PdevState* pdev);
int pdev_EndLogicalPage(PdevState* pdev);
int pdev_EndSheetSide(PdevState* pdev);
int pdev_FlushHeldPageEarly(PdevState* pdev);
// The last sheet's blank back (when it needs one) and the sheet count at the end of the job.
int pdev_EndRecording(PdevState* pdev);
// A blank side from a source, counted as a side; EmitBlankSide leaves the counting to the caller.
int pdev_PrintBlankSide(PdevState* pdev, WORD source);
int pdev_EmitBlankSide(PdevState* pdev, WORD source);
// A fax cover page started on the logical paper, black, with no media code: with the paper code
// given (the model cover paper), else the code of the PDEV's paper.
int pdev_StartCoverPage(PdevState* pdev, const BYTE* paperCode);
// A blank cover or back cover, not counted: a sheet's front (its back in the backs' pass of
// manual two-sided printing).
int pdev_PrintCoverSide(PdevState* pdev, WORD source, bool back);
// Stored sides: the page store of a side by the job's mode (poster, booklet, automatic colour,
// host replay), its end (held sides and poster pages go out then), a blank side (not counted)
// kept as a side of its own under host replay, and the end of a stored job (replay, booklet, form file).
int pdev_BeginStoredSide(PdevState* pdev);
int pdev_EndStoredSide(PdevState* pdev);
int pdev_StoreBlankSide(PdevState* pdev, WORD source);
int pdev_EndPageSet(PdevState* pdev);
int pdev_ReplayJob(PdevState* pdev);
int pdev_SendBooklet(PdevState* pdev);
int pdev_EndFormJob(PdevState* pdev);
int pdev_EndStoredJob(PdevState* pdev);
// The first-pass sheets of manual two-sided printing for the job header; -1 once the pass was
// abandoned at a paper change.
int pdev_CountManualDuplexSheets(PdevState* pdev);
[[nodiscard]] int pdev_BookletBinding(PdevState* pdev);
// The job's end: the stored job's, or on the direct road the back cover and the job output's
// end; then the channel closed and the monitor.
int pdev_FinishJobOutput(PdevState* pdev);
void pdev_FreeJobObjects(PdevState* pdev);
// The job monitor of a job sent whole: started once, its client let go.
void pdev_RunJobMonitor(PdevState* pdev);

// The job comment: a quoted line of the local time, printer, user, the milliseconds since the
// job clock was reset and the text, handed to the filter in pieces of at most 255 bytes. The
// format gives the line's length or -1.
void pdev_ResetJobClock(PdevState* pdev);
int pdev_FormatJobComment(PdevState* pdev, const char* text, char* out, size_t size);
int pdev_WriteJobComment(PdevState* pdev, const char* text);

// Output of the job and its pages.
int pdev_StartJobOutput(PdevState* pdev, DWORD destination);
int pdev_EndJobOutput(PdevState* pdev);
int pdev_ResetGraphicsState(PdevState* pdev, int force);
int pdev_SetAxis(PdevState* pdev, const ImpMatrix& matrix);
int pdev_ShowPage(PdevState* pdev);
int pdev_EmitEndPage(PdevState* pdev);
// The slot transform of the current logical page (Imposition).
[[nodiscard]] int pdev_SlotMatrixForPage(PdevState* pdev, ImpMatrix* out);
// Where an escape's drawing on the current side goes, moved by (dx, dy) of its own pixels, set
// as the page's transform: on a booklet's page the page's own, kept with it until it is placed.
[[nodiscard]] int pdev_SetEscapeAxis(PdevState* pdev, float dx, float dy);
// What the model says about the current side's feed and a source's two sides: the side comes
// out turned (1 or 0); the model record the item names for the value allows it (1; a record
// that cannot be read allows); the source can print the paper on both sides (1 or 0).
[[nodiscard]] int pdev_IsSideTurned(PdevState* pdev);
[[nodiscard]] int pdev_ModelItemAllows(PdevState* pdev, WORD item, WORD value);
[[nodiscard]] int pdev_CanPrintTwoSided(PdevState* pdev, const PaperHead& head, WORD source);

// The engine's own marks on a side: frames around the first count slots (in the neutral
// transform's space), the slot borders of DDM 1337, the poster's cutting marks.
int pdev_DrawSlotFrames(PdevState* pdev, int count);
int pdev_DrawSlotBorders(PdevState* pdev);
int pdev_DrawPosterMarks(PdevState* pdev);
