/*
 * Carries a page through activation, deactivation, apply and reset. Activation rebuilds controls
 * that an apply released, reads the values, evaluates the constraints and refreshes the controls.
 * Apply and reset do their sheet-wide part once, guarded by the shared applyDone flag that the
 * next activation clears, and then treat the controls of the page at hand. The flags reinit,
 * resultOk and applyDone link these paths, so a change to one path has to be checked against the
 * others.
 */
#include "ui_PagePaths.h"

#include <cstring>

#include "Memory.h"
#include "PropertySheet.h"
#include "Registry.h"
#include "User.h"
#include "ddm_Merge.h"
#include "ddm_Value.h"
#include "reg_UserRegistry.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OutputModule.h"
#include "ui_PageData.h"
#include "ui_PageInit.h"
#include "ui_Refresh.h"
#include "ui_Routing.h"
#include "ui_Services.h"
#include "ui_SettingsCheck.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

constexpr WORD kItemFields = 6;
constexpr WORD kItemPaper = 8;
constexpr WORD kItemOptionalModule = 1339;
constexpr WORD kItemTrueType = 292;
constexpr LONG kUserPaper = 256;
constexpr LONG kPaperDimensionFields = 0xC;
constexpr UINT kSetResult = 9;
constexpr LPARAM kResultOk = 1;

bool validContext(const MessageContext* context, HWND window)
{
    return context != nullptr && window != nullptr && context->context != nullptr && context->devmode != nullptr &&
           context->printerData != nullptr && ui_GetSheetContext(window) != nullptr &&
           ui_GetUiContext(window) != nullptr;
}

// Must choose the same slot as ui_InitDialogCommon, which creates the window stored there.
int toolTipSlot(SHORT kind)
{
    return kind == kUiProcPage ? 0 : 1;
}

void reportOk(SheetContext* sheet)
{
    if (sheet->comPropSheet != nullptr)
        sheet->comPropSheet(sheet->comPropSheetHandle, kSetResult,
                            reinterpret_cast<LPARAM>(sheet->pageHandles != nullptr ? sheet->pageHandles[0] : nullptr),
                            kResultOk);
}

// A module that did not take the settings: item 1339 off and the opening extension block back.
int dropModule(UiContext* ui)
{
    const DWORD off = 0;
    if (ddm_SetValue(kItemOptionalModule, ui->current.devmode, ui->current.printerData, DDM_TYPE_BOOL, sizeof off,
                     &off) != 0)
        return 0;
    // The copy is made before the current block is freed, so a failed allocation leaves
    // current.ext valid. Without a saved block the current one ends up null with size 0.
    BYTE* copy = nullptr;
    if (ui->saved.ext != nullptr && ui->saved.extSize > 0) {
        copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, ui->saved.extSize));
        if (copy == nullptr)
            return 0;
        std::memcpy(copy, ui->saved.ext, ui->saved.extSize);
    }
    GlobalFree(ui->current.ext);
    ui->current.ext = copy;
    ui->current.extSize = copy != nullptr ? ui->saved.extSize : 0;
    return 1;
}

void deleteSelPosition(SheetContext* sheet)
{
    HKEY key = nullptr;
    // A key that cannot be opened is no error: there is then no stored position to remove.
    if (reg_OpenUserKey(sheet->printer, sheet->context, u"Favorite", &key) != 1)
        return;
    RegDeleteValueW(key, u"SelPosition");
    RegCloseKey(key);
}

// The sheet-wide part of an apply from a property page. 1 go on, 0 failure, 2 refused.
INT_PTR applySheet(HWND window, SheetContext* sheet, UiContext* ui, bool applyButton)
{
    LONG module = 0;
    if (!ddm_ReadItemNumber(kItemOptionalModule, ui->current.devmode, ui->current.printerData, &module))
        return 0;
    if (module != 0) {
        // Three outcomes: a refusal ends the apply with 2, kUiModuleGoesOn continues, and other
        // answers switch the module off through dropModule and continue if that succeeds.
        const int answer = ui_OfferToOutputModule(window, sheet->printer, ui);
        if (answer == kUiModuleRefuses)
            return 2;
        if (answer != kUiModuleGoesOn && !dropModule(ui))
            return 0;
    }
    deleteSelPosition(sheet);
    ui_FixSettingsForApply(sheet, ui->current.devmode, ui->current.printerData);
    sheet->resultOk = 1;
    reportOk(sheet);
    // The sheet stays open after its Apply button, so a new snapshot is taken for a later cancel
    // to start from. With OK the sheet closes and none is needed.
    if (applyButton) {
        if (!ui_TakeSnapshot(ui))
            return 0;
        sheet->resultOk = 1;
    }
    return 1;
}

// A dialog's apply marks the page that opened it as changed.
void tellOwnerSheet(const MessageContext* context)
{
    HWND owner = context->owner;
    HWND page = owner != nullptr ? reinterpret_cast<HWND>(SendMessageW(owner, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
    if (page != nullptr)
        ui_NotifySheetChanged(page);
}

}  // namespace

int ui_FixSettingsForApply(SheetContext* sheet, BYTE* devmode, BYTE* printerData)
{
    LONG paper = 0;
    if (sheet == nullptr || !ddm_ReadItemNumber(kItemPaper, devmode, printerData, &paper))
        return 0;
    // User-defined paper also gets its dimensions copied and the two dimension bits set in item 6:
    // fields 0x1 become 0x1 | 0xC = 0xD, with the other bits kept.
    if (paper == kUserPaper) {
        LONG fields = 0;
        if (!ddm_CopyPaperDims(0, devmode, printerData) || !ddm_ReadItemNumber(kItemFields, devmode, printerData, &fields) ||
            ddm_SetItemNumber(kItemFields, devmode, printerData, fields | kPaperDimensionFields) != 0)
            return 0;
    }
    // The steps run from left to right and the first failure ends the chain, leaving the changes
    // of earlier steps in the block.
    if (!ddm_ResolvePaperAndForm(sheet->context, sheet->printer, devmode, printerData) ||
        !ddm_SyncTTOption(devmode, printerData, kItemTrueType) || !ddm_SyncItem273Bits(devmode, printerData) ||
        !ddm_RevalidateDefaultSource(devmode, printerData) || !ddm_UpdateIcmMethod(devmode, printerData) ||
        !ddm_UpdateColorField(devmode, printerData) || !ddm_UpdateScaleField(devmode))
        return 0;
    // User paper had its dimension bits set above and skips this update; other papers depend on
    // its answer.
    return paper == kUserPaper || ddm_UpdatePaperDimFields(devmode) ? 1 : 0;
}

INT_PTR ui_ActivatePage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        const ControlRecord* table, LONG count, SHORT, int keepUnit)
{
    if (!validContext(context, window) || util_GetResourceModule() == nullptr || context->pageId == kUiNoPage)
        return 0;
    SheetContext* sheet = ui_GetSheetContext(window);
    sheet->activeTopPage = static_cast<DWORD>(context->pageId);
    // ui_KillActivePage passes 1 to bring a page back without losing the unit in use; initialising
    // a dialog passes 0 and starts from the sheet's measurement.
    if (keepUnit == 0)
        sheet->unit = sheet->measurement;
    sheet->sheetChanged = 0;
    ControlSet* set = ui_GetPageEntry(window, context->pageId);
    // reinit is set by ui_ApplyPage after it released the controls, so a page that is shown again
    // after an apply must be built anew before its values are read.
    const bool rebuild = set != nullptr && set->reinit != 0;
    if (rebuild) {
        if (!ui_InitPageControls(context, window, table, count))
            return 0;
        set->reinit = 0;
    }
    sheet->applyDone = 0;
    if (rebuild) {
        const RuleSettings settings{context->context, context->devmode, context->printerData};
        // The check needs a list to collect ids in, but here just its answer counts. The list is
        // released before the answer is tested, so neither path leaks it.
        UiIdList ignored;
        ui_InitIdList(&ignored);
        const int paper = ui_CheckPaperSize(0, sheet->printer, &settings, &ignored);
        ui_ReleaseIdList(&ignored);
        if (paper != 0)
            return 0;
    }
    // The selections are synchronised from the values read and again after the constraints were
    // evaluated, so the controls also reflect that outcome. A failing step ends the activation
    // before the broadcast.
    if (!ui_ReadPageValues(context, table, count) || !ui_SyncControlSelections(context, table, count) ||
        !ui_EvaluatePageConstraints(context, table, count, kUiEvaluateAll, nullptr) ||
        !ui_SyncControlSelections(context, table, count))
        return 0;
    ui_BroadcastToControls(context, message, wParam, lParam, table, count, 0);
    ui_UpdateLabels(context, table, count, kUiLabelsActivation);
    // Comes last so that the read-only look is laid over what the broadcast and the label update
    // have set.
    if (context->mayChange == 0)
        ui_PresentReadOnly(context, window, table, count, set != nullptr ? set->alwaysShown : nullptr);
    // The answer is 0 after failures too; for PSN_SETACTIVE this means the page accepts the
    // activation.
    return 0;
}

INT_PTR ui_KillActivePage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          const ControlRecord* table, LONG count, SHORT kind)
{
    if (context == nullptr || context->pageId == kUiNoPage)
        return 0;
    const LONG_PTR result = ui_BroadcastToControls(context, message, wParam, lParam, table, count, 0);
    // Answer 1 to PSN_KILLACTIVE keeps the page in front, so it is activated again with a made-up
    // notification to bring its values and controls up to date.
    if (result == 1) {
        NMHDR activate{window, static_cast<UINT_PTR>(GetDlgCtrlID(window)), static_cast<UINT>(PSN_SETACTIVE)};
        ui_ActivatePage(context, window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate), table, count, kind, 1);
    }
    return result;
}

INT_PTR ui_ApplyPage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     const ControlRecord* table, LONG count, SHORT kind)
{
    if (!validContext(context, window))
        return 0;
    SheetContext* sheet = ui_GetSheetContext(window);
    // Dialogs give up their tool-tip slot so that the next one creates its own window. Property
    // pages keep theirs, since the sheet may stay open after an apply.
    if (kind != kUiProcPage)
        sheet->toolTips[toolTipSlot(kind)] = nullptr;
    // The first page to be applied does the sheet-wide part and later pages skip it. A failure or
    // refusal returns before the flag is set, so the next attempt runs this part again.
    if (sheet->applyDone == 0) {
        if (kind == kUiProcPage) {
            const auto* notice = reinterpret_cast<const PSHNOTIFY*>(lParam);
            // The lParam of PSN_APPLY is 0 for the Apply button and nonzero for OK.
            const INT_PTR done = applySheet(window, sheet, ui_GetUiContext(window), notice != nullptr && notice->lParam == 0);
            if (done != 1)
                return done;
        } else {
            tellOwnerSheet(context);
        }
        sheet->applyDone = 1;
    }
    if (context->pageId == kUiNoPage)
        return 0;
    // Set before the broadcast, so that the controls see PSN_APPLY as the code whichever way the
    // apply was started.
    if (auto* header = reinterpret_cast<NMHDR*>(lParam))
        header->code = static_cast<UINT>(PSN_APPLY);
    const LONG_PTR result = ui_BroadcastToControls(context, message, wParam, lParam, table, count, 0);
    ui_ReleasePageControls(window, table, count);
    // The released controls are marked for a rebuild, which ui_ActivatePage does if the page is
    // shown again.
    if (ControlSet* set = ui_GetPageEntry(window, context->pageId))
        set->reinit = 1;
    return result;
}

INT_PTR ui_ResetPage(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     const ControlRecord* table, LONG count, SHORT kind)
{
    if (!validContext(context, window))
        return 0;
    SheetContext* sheet = ui_GetSheetContext(window);
    sheet->toolTips[toolTipSlot(kind)] = nullptr;
    // The settings are restored once for the sheet, however many pages receive the reset.
    if (sheet->applyDone == 0) {
        ui_RestoreSettings(ui_GetUiContext(window), 0);
        sheet->applyDone = 1;
        // resultOk is still 1 when the Apply button was used earlier, so a cancel after it reports
        // success to the host again.
        if (kind == kUiProcPage && sheet->resultOk == 1)
            reportOk(sheet);
    }
    if (context->pageId == kUiNoPage)
        return 0;
    // The controls first get the reset message and then the original one. Both go out before the
    // release below takes away their states and option lists.
    ui_BroadcastToControls(context, kUiMsgResetControls, 0, 0, table, count, 0);
    ui_BroadcastToControls(context, message, wParam, lParam, table, count, 0);
    ui_ReleasePageControls(window, table, count);
    return 0;
}
