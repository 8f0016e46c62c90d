// The fax cover sheet as a page of its own: its items laid out and its records sent ahead of it,
// for the first destination or for each destination of the host loop, on the model's cover paper.
#include <cstring>

#include "File.h"
#include "Memory.h"
#include "chn_Channel.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "fax_Fax.h"
#include "pdev_Job.h"
#include "pdev_Pdev.h"

// Reads the cover settings, turns them into text items, and sends paper, page start, optional file
// name or template and text records in that order before ending the page. One result runs through
// it: once a step fails the later ones are skipped, but control still reaches the end, where the
// layout and side-open flag go back to their entry values. fax_PrintDestinationCover wraps this
// for one destination and supplies its record. The two paper readers fill either the model's cover
// paper or the paper kept for the host loop.
int fax_PrintCoverSheet(PdevState* pdev, const FaxCoverRecord* record)
{
    FaxCoverInfo info;
    FaxSender sender;
    fax_ReadCoverInfo(pdev, &info);
    fax_ReadSenderInfo(pdev, &sender);
    auto* list = static_cast<FaxItemList*>(GlobalAlloc(GPTR, sizeof(FaxItemList)));
    if (list == nullptr)
        return -1;
    JobState& state = pdev->jobState;
    const DWORD sideOpen = state.jobFlags & kJobSideOpen;
    const LayoutRecord saved = pdev->layout;
    int result = fax_BuildItemList(pdev, record, info, sender, list);
    // A cover of its own (cover-only, or the printer's stored cover) is on the model's cover
    // paper; otherwise it takes the document's.
    const bool modelPaper = pdev->fax.coverOnly != 0 || pdev->fax.coverKind == 2;
    BYTE code = 0;
    if (modelPaper) {
        PaperHead head{};
        if (result == 0 && fax_ReadModelCoverPaper(pdev, &head, &code) == 0)
            pdev->layout.logical = head;
        else
            result = -1;
    } else if (pdev->fax.hostLoop && pdev->fax.coverPaper.width != 0) {
        // fax_ReadCoverPaper filled this paper; a width of 0 means it was not recorded, and the
        // layout's current paper stays.
        pdev->layout.logical = pdev->fax.coverPaper;
    }
    state.jobFlags |= kJobSideOpen;
    result = result == 0 ? pdev_StartCoverPage(pdev, modelPaper ? &code : nullptr) : -1;
    state.jobFlags |= kJobPageOpen;
    if (result == 0 && pdev->fax.coverKind == 2)
        result = fax_SendFileNameRecord(pdev);
    if (result == 0)
        result = pdev_SetAxis(pdev, imp_Identity());
    if (result == 0 && pdev->fax.coverKind == 1) {
        HANDLE file = fax_OpenCoverTemplate(pdev);
        // An invalid handle makes the send fail, so a template that cannot be opened fails the
        // cover.
        result = fax_SendAttachedFile(pdev, file);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    if (result == 0)
        result = fax_SendCoverSheetRecords(pdev, *list);
    state.jobFlags &= ~(kJobPageOpen | kJobRelayout);
    if (result == 0) {
        result |= pdev_ShowPage(pdev);
        result |= pdev_EmitEndPage(pdev);
    }
    pdev->layout = saved;
    // Only the side-open bit returns to its entry value; other flags changed during the cover keep
    // their new state.
    state.jobFlags = (state.jobFlags & ~kJobSideOpen) | sideOpen;
    GlobalFree(list);
    return result != 0 ? -1 : 0;
}

int fax_PrintDestinationCover(PdevState* pdev, WORD index)
{
    // GPTR zeroes the record, so without a destination list its texts are empty.
    auto* record = static_cast<FaxCoverRecord*>(GlobalAlloc(GPTR, sizeof(FaxCoverRecord)));
    if (record == nullptr)
        return -1;
    // Without a destination list the cover names no destination.
    if (pdev->fax.destinations != nullptr &&
        fax_LoadDestination(static_cast<const BYTE*>(pdev->fax.destinations), index, record) != 0) {
        GlobalFree(record);
        return -1;
    }
    const int result = fax_PrintCoverSheet(pdev, record);
    GlobalFree(record);
    return result;
}

int fax_ReadModelCoverPaper(PdevState* pdev, PaperHead* head, BYTE* code)
{
    DddRecord* record = nullptr;
    if (ddd_LookupRecord(FALSE, ddm_Pair(pdev->context), kFaxCoverPaperKind, kFaxCoverPaperId, 0, &record) !=
            kDddOk ||
        record == nullptr || record->kind != kFaxCoverPaperKind) {
        ddd_FreeRecord(&record, -1);
        return -1;
    }
    const DddPair* pairs = record->paper.pairs;
    *head = PaperHead{};
    head->paperId = kFaxCoverPaperId;
    head->width = pairs[0].first;
    head->height = pairs[0].second;
    head->printableWidth = pairs[5].first;
    head->printableHeight = pairs[5].second;
    // Half the unprintable width, rounded up: 2480 wide with 2361 printable gives (119 + 1) / 2 =
    // 60.
    head->offsetX = static_cast<WORD>((head->width - head->printableWidth + 1) / 2);
    head->offsetY = static_cast<WORD>((head->height - head->printableHeight + 1) / 2);
    head->left = pairs[2].first;
    head->top = pairs[2].second;
    head->right = pairs[3].first;
    head->bottom = pairs[3].second;
    head->twoSidedAllowed = 1;
    *code = record->paper.byte1;
    // pairs points into the record, so it can be freed only after the last read from it.
    ddd_FreeRecord(&record, kFaxCoverPaperKind);
    return 0;
}

int fax_ReadCoverPaper(PdevState* pdev)
{
    // Call this while the layout still holds the wanted paper; fax_PrintCoverSheet uses the copy
    // in the host loop.
    pdev->fax.coverPaper = pdev->layout.logical;
    return 0;
}
