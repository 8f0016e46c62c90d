/*
 * Prepares a page or dialog window when WM_INITDIALOG arrives. The three slot handlers differ in
 * the procedure kind they pass to initKind, which finds the UiContext and runs
 * ui_InitDialogCommon. There the window is tied to its context, the sheet-wide work is done once,
 * and the control states, option lists and item states are built before the message is broadcast
 * to the controls. A dialog is then activated directly. ui_ReleasePageControls undoes the control
 * set-up through the same helper that cleans up after a failed build.
 */
#include "ui_PageInit.h"

#include "DMA_Context.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "ddm_Context.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "reg_UserRegistry.h"
#include "reg_UserSettings.h"
#include "ui_ControlState.h"
#include "ui_GreyedTips.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_PageData.h"
#include "ui_PagePaths.h"
#include "ui_Routing.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"
#include "ui_SheetTitle.h"
#include "ui_ToolTip.h"
#include "ui_UiContext.h"
#include "ui_Warnings.h"
#include "util_Module.h"

namespace {

constexpr WORD kItemPerUserSettings = 439;
constexpr WORD kUserSettingMask = 0x102;
constexpr SHORT kDocumentSheetBit = 1;
constexpr SHORT kDeviceSheetBit = 2;

// The item's name without its line feeds, as the window's title.
void setTitleFromItem(HWND window, DdmContext* context, WORD id)
{
    LPWSTR name = ui_CopyItemName(context, id);
    if (name == nullptr)
        return;
    // Compacts the name in place: the write index never passes the read index, so "Page\nSetup"
    // becomes "PageSetup" without a second buffer. The new end is written after the loop.
    size_t at = 0;
    for (size_t i = 0; name[i] != 0; ++i)
        if (name[i] != u'\n')
            name[at++] = name[i];
    name[at] = 0;
    SetWindowTextW(window, name);
    GlobalFree(name);
}

// The per-user settings go into the current block when the sheet was not opened from the
// printer folder's preferences (document sheets) or item 439 says the block is the printer's
// own (device sheet).
void applyUserSettings(HWND window, UiContext* ui)
{
    SheetContext* sheet = ui->sheet;
    bool apply = false;
    if ((sheet->sheetMode & kDocumentSheetBit) != 0) {
        // On a document sheet the settings are applied when the window's title matches none of the
        // known forms.
        apply = ui_MatchSheetTitle(window, sheet->printerName, sheet->sheetMode) == kUiTitleNoMatch;
    } else if ((sheet->sheetMode & kDeviceSheetBit) != 0) {
        LONG perUser = 1;
        // Both parts must hold: the item has to be readable and its value 0. A failed read leaves
        // the block as it is.
        apply = ddm_ReadItemNumber(kItemPerUserSettings, ui->current.devmode, ui->current.printerData, &perUser) &&
                perUser == 0;
    }
    if (!apply)
        return;
    UserSettingInfo record{};
    if (reg_ReadUserSettingInfo(sheet->printer, sheet->context, &record, kUserSettingMask, 0) == 1)
        (void)reg_ApplyUserSettings(ui->current.printerData, &record, kUserSettingMask);
}

// Runs once per sheet, since it sets warningsShown, which ui_InitDialogCommon tests. The user
// settings go in first so that the warning texts are built from the block as the user will see it.
void firstOpen(HWND window, UiContext* ui)
{
    SheetContext* sheet = ui->sheet;
    applyUserSettings(window, ui);
    DWORD switches[2] = {0, 0};
    ui_GetUnitOptions(sheet, switches);
    const RuleUnitOptions units{switches[0], switches[1]};
    ui_FreeWarningTexts(&sheet->warningTexts);
    ui_BuildWarningTexts(util_GetResourceModule(), sheet->printer, sheet->context, ui->current.devmode,
                         ui->current.printerData, kUiWarnConstraints | kUiWarnPaperSize,
                         (sheet->sheetMode & kDocumentSheetBit) != 0 ? 1 : 0, kUiStringConstraintText, &units, window,
                         &sheet->warningTexts);
    sheet->warningsShown = 1;
    // Posted rather than sent, so the warnings wait in the message queue instead of interrupting
    // the initialisation. Nothing is posted when the first text is missing.
    if (ui_GetWarningText(sheet->warningTexts, 0) != nullptr)
        PostMessageW(window, kUiMsgShowWarnings, 0, 0);
}

// Releases rows [0, rows) whole and the first items of row `rows`.
void releaseUpTo(HWND window, const ControlRecord* table, LONG rows, LONG items)
{
    // The bound is inclusive because row `rows` is the partly built one. With rows 2 and items 1,
    // rows 0 and 1 are released whole, then the first item of row 2, and the control states of
    // rows 0 to 2 are removed.
    for (LONG i = 0; i <= rows && table != nullptr; ++i) {
        const ControlRecord& row = table[i];
        const LONG last = i < rows ? row.itemCount : items;
        for (LONG j = 0; j < last && row.items != nullptr; ++j) {
            // Items without a cached list are passed over, as ui_InitPageControls adds an item
            // entry only after acquiring a list.
            if (ui_GetCachedOptionList(window, row.items[j].id) != nullptr) {
                ui_ReleaseOptionList(window, row.items[j].id);
                ui_RemoveItemEntry(window, row.items[j].id);
            }
        }
        ui_RemoveControlState(window, &row);
    }
}

// A dialog receives the UiContext itself as lParam. Property pages, nested ones included, receive
// their PROPSHEETPAGEW, whose own lParam carries the context.
UiContext* contextOfInit(LPARAM lParam, SHORT kind)
{
    if (kind == kUiProcDialog)
        return reinterpret_cast<UiContext*>(lParam);
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    return page != nullptr ? reinterpret_cast<UiContext*>(page->lParam) : nullptr;
}

INT_PTR initKind(HWND window, LPARAM lParam, LONG pageId, const SlotCall* call, SHORT kind)
{
    UiContext* ui = contextOfInit(lParam, kind);
    if (ui == nullptr || ui->sheet == nullptr || call == nullptr)
        return 0;
    if (kind == kUiProcPage && ui->owner == nullptr)
        ui->owner = GetParent(window);
    const INT_PTR result = ui_InitDialogCommon(window, ui, pageId, kind, call->context);
    // Cleared so that the next ui_ActivatePage does not build the controls a second time.
    if (ControlSet* set = ui_GetPageEntry(window, pageId))
        set->reinit = 0;
    if (kind == kUiProcDialog) {
        // No property sheet sends PSN_SETACTIVE to a dialog of this kind, so the notification is
        // made up here and the dialog goes through the same activation as a page. The last
        // argument 0 also resets the sheet's unit.
        NMHDR activate{window, static_cast<UINT_PTR>(GetDlgCtrlID(window)), static_cast<UINT>(PSN_SETACTIVE)};
        const ControlRecord* table = nullptr;
        LONG count = 0;
        ui_GetPageControls(window, pageId, &table, &count);
        ui_ActivatePage(call->context, window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate), table, count, kind,
                        0);
    }
    return result;
}

}  // namespace

int ui_InitPageControls(MessageContext* context, HWND window, const ControlRecord* table, LONG count)
{
    // A null table is accepted when count is 0: a page without controls initialises successfully.
    if (context == nullptr || (table == nullptr && count > 0))
        return 0;
    HMODULE resources = util_GetResourceModule();
    for (LONG i = 0; i < count; ++i) {
        const ControlRecord& row = table[i];
        if (ui_CreateControlState(window, &row) < 0) {
            // None of row i's items have been acquired yet, hence 0 items: the earlier rows are
            // released whole.
            releaseUpTo(window, table, i, 0);
            return 0;
        }
        for (LONG j = 0; j < row.itemCount && row.items != nullptr; ++j) {
            const WORD id = row.items[j].id;
            const int acquired = ui_AcquireOptionList(window, resources, context->context, id);
            // Such an item holds neither a list nor an entry, so there is nothing to undo for it
            // later.
            if (acquired == kUiListNoOptions)
                continue;
            LONG options = acquired == 0 ? ddm_GetOptionCount(ui_GetCachedOptionList(window, id)) : 0;
            // A list that was acquired but got no item entry is released right here, because
            // releaseUpTo with j covers just items 0 to j - 1 of this row. Failing at row 2, item
            // 1 therefore frees item 1's list here and item 0 through the helper.
            if (acquired != 0 || ui_AddItemStateEntry(window, id, options > 0 ? options : 0) < 0) {
                if (acquired == 0)
                    ui_ReleaseOptionList(window, id);
                releaseUpTo(window, table, i, j);
                return 0;
            }
        }
    }
    return 1;
}

void ui_ReleasePageControls(HWND window, const ControlRecord* table, LONG count)
{
    // The last row is passed as the partial row with its full item count, which makes the release
    // cover the whole table. The count test guards the index count - 1.
    if (table != nullptr && count > 0)
        releaseUpTo(window, table, count - 1, table[count - 1].itemCount);
}

INT_PTR ui_InitDialogCommon(HWND window, UiContext* ui, LONG pageId, SHORT kind, MessageContext* context)
{
    if (window == nullptr || ui == nullptr || ui->sheet == nullptr || context == nullptr)
        return 0;
    SheetContext* sheet = ui->sheet;
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(ui));
    // The pending title is used by one window: clearing it keeps the next window from taking it
    // over.
    if (sheet->pendingTitleItem != 0) {
        setTitleFromItem(window, sheet->context, static_cast<WORD>(sheet->pendingTitleItem));
        sheet->pendingTitleItem = 0;
    }
    const ControlRecord* table = nullptr;
    LONG count = 0;
    ui_GetPageControls(window, pageId, &table, &count);
    ui_FillMessageContext(context, window, WM_INITDIALOG, pageId, kind);
    if (sheet->warningsShown == 0)
        firstOpen(window, ui);
    // Slot 0 serves property pages and slot 1 the other kinds. The reference stores a new window
    // in the sheet, so later windows of the same group reuse it until ui_ApplyPage or ui_ResetPage
    // empties the slot.
    HWND& tip = sheet->toolTips[kind == kUiProcPage ? 0 : 1];
    if (tip == nullptr)
        tip = ui_CreateToolTipWindow(window, kUiToolTipWidth);
    // Has to come before the broadcast, so that the controls find their states and option lists
    // when they handle WM_INITDIALOG.
    if (!ui_InitPageControls(context, window, table, count))
        return 0;
    const INT_PTR answer = ui_BroadcastToControls(context, WM_INITDIALOG, 0, 0, table, count, 0);
    // After the controls' own tools (the favourites' comment), which keep theirs.
    ui_AddGreyedTips(window, tip, table, count);
    return answer;
}

INT_PTR ui_OnInitPage(HWND window, UINT, WPARAM, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    return initKind(window, lParam, pageId, call, kUiProcPage);
}

INT_PTR ui_OnInitNestedPage(HWND window, UINT, WPARAM, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    return initKind(window, lParam, pageId, call, kUiProcNestedPage);
}

INT_PTR ui_OnInitModal(HWND window, UINT, WPARAM, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    return initKind(window, lParam, pageId, call, kUiProcDialog);
}
