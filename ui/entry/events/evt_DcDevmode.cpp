// The DC's DEVMODE: the printer's settings with the application's merged in, the job-data
// settings adjusted, then the margin trailer; and the paper margins STARTPAGE sends.
#include <cstring>

#include "GdiPrinter.h"
#include "Memory.h"
#include "cfg_Model.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_DcDevmode.h"
#include "ddm_Convert.h"
#include "ddm_DeviceOptions.h"
#include "ddm_Forms.h"
#include "ddm_Merge.h"
#include "ddm_Resolution.h"
#include "ddm_Value.h"
#include "evt_Events.h"
#include "evt_Node.h"
#include "log_Trace.h"
#include "reg_PaperMargins.h"
#include "reg_PrinterBlock.h"

namespace {

constexpr WORD kItemMarginRecord = 387;
constexpr WORD kItemUserMargins = 463;
constexpr WORD kItemDeviceOption = 5201;
constexpr WORD kItemColourMode = 270;
constexpr WORD kItemJobData = 1333;
constexpr LONG kDumpCategory = 0x30000;
constexpr int kModelStringMarginBase = 0; // the model's machine key base (field 30)

bool enforced(DdmContext* context, WORD id)
{
    // Without a context nothing counts as enforced, so writeUnlessEnforced then writes.
    return context != nullptr && cfg_IsSpecial1Enforced(id, context->special1) != 0;
}

void writeUnlessEnforced(DdmContext* context, WORD id, LONG value, BYTE* devmode, BYTE* printerData)
{
    // An enforced item keeps its value silently: the caller is not told that the write was left
    // out.
    if (!enforced(context, id))
        (void)ddm_SetItemNumber(id, devmode, printerData, value);
}

bool alreadyDcForm(const BYTE* devmode)
{
    DEVMODEW head;
    std::memcpy(&head, devmode, sizeof head);
    // The declared size is compared first, so the marker behind the plain DEVMODE is read only
    // when the DEVMODE says it reaches that far. The memcpy avoids relying on the alignment of the
    // bytes.
    if (DWORD{head.dmSize} + head.dmDriverExtra != kDdmDcDevmodeSize)
        return false;
    WORD marker;
    std::memcpy(&marker, devmode + DDM_DEVMODE_SIZE, sizeof marker);
    return marker == kDdmDcTrailerSize;
}

// The printer's DEVMODE with the given one merged in; false leaves the buffer unusable.
bool mergeDevmode(HANDLE printer, DdmContext* context, const BYTE* given, BYTE* buffer, BYTE* printerData)
{
    DWORD size = kDdmPrivateEnd;
    int converted = 0;
    // The call fills the buffer and also returns a block of its own. That block serves only as the
    // sign of success and is freed at once.
    void* info = ddm_GetPrinterDevmode(printer, context, buffer, &size, &converted);
    if (info == nullptr)
        return false;
    GlobalFree(info);
    // A context made without a DEVMODE takes the printer's as it is.
    if (given != nullptr && ddm_MergeDevmodeLogged(context, buffer, given, printerData, printer, kDdmMergeStrict) != 1)
        return false;
    // The limit follows the merge because the application's DEVMODE may have changed the paper or
    // the resolution.
    if (ddm_LimitResolutionForPaper(buffer) != 1)
        return false;
    // Runs on the merged values, since the application's settings can be the ones that rule job
    // data out. The dump below then shows the adjusted result.
    evt_AdjustJobDataSettings(context, buffer, printerData);
    if (given != nullptr)
        log_DumpDdmItems(kDumpCategory, u"<INPUT  DEVMODE>", const_cast<BYTE*>(given), printerData);
    log_DumpDdmItems(kDumpCategory, u"<OUTPUT DEVMODE>", buffer, printerData);
    return true;
}

void fillMarginRecord(HANDLE printer, DdmContext* context, BYTE* devmode, BYTE* printerData, DdmPaperMargins* out)
{
    *out = {};
    // The record was zeroed above, so this and the later early returns leave a trailer with no
    // margins, and the DC is still built.
    if (ddm_ItemNumber(kItemMarginRecord, devmode, printerData) == 0)
        return;
    DEVMODEW head;
    std::memcpy(&head, devmode, sizeof head);
    DWORD paper = 0;
    // The DEVMODE holds a form number while margins are looked up by paper, so the form is mapped
    // first. The record keeps both.
    if (ddm_MapFormToPaper(printer, head.dmPaperSize, &paper) != 1)
        return;
    WORD margins[4];
    if (evt_GetPaperMargins(printer, context, WORD(paper),
                            int(ddm_ItemNumber(kItemUserMargins, devmode, printerData)), margins) != 1)
        return;
    *out = {WORD(head.dmPaperSize), WORD(paper), margins[0], margins[1], margins[2], margins[3]};
}

} // namespace

int evt_CreateDcPre(HANDLE printer, const void* in, void* out)
{
    auto** handOut = static_cast<BYTE**>(out);
    // The node must exist before the build, which finds its context and printer data through it.
    if (handOut == nullptr || evt_CreateNode(printer) == nullptr)
        return -1;
    *handOut = nullptr;
    const DEVMODEW* given = in != nullptr ? static_cast<const DOCEVENT_CREATEDCPRE*>(in)->pdm : nullptr;
    const int built = evt_BuildDcDevmode(printer, reinterpret_cast<const BYTE*>(given), handOut);
    // A refused context gets no DELETEDC: its node goes now.
    if (built != 1)
        evt_DeleteNode(printer);
    return built;
}

// Returns 1 with a new block in out, which the caller then owns, or -1 on failure. It also returns
// 1 for a DEVMODE already in DC form, leaving out untouched; both callers clear it beforehand, so
// null then means that no new DEVMODE was made.
int evt_BuildDcDevmode(HANDLE printer, const BYTE* devmode, BYTE** out)
{
    if (out == nullptr)
        return -1;
    if (devmode != nullptr && alreadyDcForm(devmode))
        return 1;
    DocEventNode* node = evt_FindNode(printer);
    if (node == nullptr || node->context == nullptr)
        return -1;
    BYTE* printerData = node->printerData;
    // The node's copy of the printer data is read anew at each build, so a reset DC picks up
    // changes made since the DC was created.
    if (reg_GetPrinterData(printer, printerData, node->context) != 1)
        return -1;
    // Two blocks are needed: the merge works on a plain DEVMODE, and the larger one takes the
    // result with the trailer behind it.
    auto* work = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_DEVMODE_SIZE));
    auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, kDdmDcDevmodeSize));
    const bool merged = work != nullptr && buffer != nullptr && mergeDevmode(printer, node->context, devmode, work, printerData);
    if (!merged) {
        // Either pointer may be null here, which GlobalFree accepts.
        GlobalFree(work);
        GlobalFree(buffer);
        return -1;
    }
    DdmDcTrailer trailer{};
    fillMarginRecord(printer, node->context, work, printerData, &trailer.margins);
    // The item is read only when the device options are enabled; otherwise the trailer carries 0
    // whatever the DEVMODE says.
    trailer.deviceOptionsEnabled = ddm_DeviceOptionsEnabled(node->context, printerData) != 0
                                       ? DWORD(ddm_ItemNumber(kItemDeviceOption, work, printerData))
                                       : 0;
    trailer.colourModeEnforced = enforced(node->context, kItemColourMode) ? 1 : 0;
    ddm_MakeDcDevmode(work, &trailer, buffer);
    GlobalFree(work);
    *out = buffer;
    return 1;
}

// Looks for the user's own margins when perUser is set, then for the printer's, then takes the
// defaults. Once the handle and context are given it returns 1, because the defaults fill any gap.
int evt_GetPaperMargins(HANDLE printer, DdmContext* context, WORD paper, int perUser, WORD margins[4])
{
    if (printer == nullptr || context == nullptr)
        return -1;
    LONG stored[4] = {kMarginDefault, kMarginDefault, kMarginDefault, kMarginDefault};
    bool found = false;
    if (perUser != 0) {
        LPWSTR base = nullptr;
        (void)ddd_GetModelStringB(context->primary, kModelStringMarginBase, &base);
        found = reg_ReadUserPaperMargin(printer, context, base, paper, stored) == kMarginOk;
        GlobalFree(base);
    }
    if (!found) {
        // Reached when per-user margins are off and also when the user has none for this paper.
        PaperMarginList* list = reg_LoadPaperMarginArray(printer);
        found = list != nullptr && reg_FindPaperMargin(printer, list, paper, stored) == kMarginOk;
        if (list != nullptr)
            (void)reg_FreePaperMarginArray(list);
    }
    if (!found)
        reg_InitDefaultMargins(stored);
    // The stored order differs from the one handed out: the two pairs change places, so stored 10,
    // 20, 30, 40 becomes 30, 40, 10, 20.
    const int order[4] = {2, 3, 0, 1};
    for (int i = 0; i < 4; ++i)
        margins[i] = WORD(stored[order[i]]);
    return 1;
}

void evt_AdjustJobDataSettings(DdmContext* context, BYTE* devmode, BYTE* printerData)
{
    // Reads the DEVMODE afresh at each call, so a test sees the writes made before it.
    const auto item = [&](WORD id) { return ddm_ItemNumber(id, devmode, printerData); };
    if (item(kItemJobData) == 0)
        return;
    // A single one of these settings is enough to turn job data off. Item 5203 counts only when
    // the model has feature 25.
    const bool against = item(334) != 0 || (evt_Feature(context, 25) && item(5203) != 0) || item(406) == 1 ||
                         item(286) == 2 || item(1332) == 1 || item(336) != 0 || item(339) != 0;
    if (against) {
        writeUnlessEnforced(context, kItemJobData, 0, devmode, printerData);
        return;
    }
    // Job data stays on from here, so it is the other settings that give way.
    if (item(5146) == 1)
        writeUnlessEnforced(context, 5146, 0, devmode, printerData);
    // This write does not ask whether the item is enforced, unlike its neighbours.
    if (item(8201) != 0)
        (void)ddm_SetItemNumber(1321, devmode, printerData, 0);
    // Brings a nonzero value to exactly 1: an item that held 2 leaves as 1 unless it is enforced.
    writeUnlessEnforced(context, kItemJobData, 1, devmode, printerData);
}
