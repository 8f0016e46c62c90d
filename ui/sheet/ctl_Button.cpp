/*
 * Carries out what a push button on a page stands for: closing with OK or Cancel, restoring
 * defaults, opening a sub-dialog or sub-sheet, help, file dialogs and shell opening. A click
 * enters at ctl_PushButtonHandler, and ctl_RunButtonAction picks the work by the action code in
 * the control's arguments. OK, Cancel and the sub-dialog path call the page routines directly with
 * a sheet notification built by notifyPath. A sub-dialog works on a settings context of its own,
 * copied back to the page when it closes; restoring defaults changes the page's settings and puts
 * a backup back unless the result is accepted.
 */
#include "ctl_Button.h"

#include <cstring>
#include <vector>

#include "Controls.h"
#include "Dialog.h"
#include "Launcher.h"
#include "Loader.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "Window.h"
#include "ctl_Simple.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "rule_Conflict.h"
#include "rule_Defaults.h"
#include "rule_Engine.h"
#include "rule_Messages.h"
#include "ui_Conflict.h"
#include "ui_Help.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_PageDefaults.h"
#include "ui_PagePaths.h"
#include "ui_Refresh.h"
#include "ui_Routing.h"
#include "ui_Services.h"
#include "ui_SettingsCheck.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "util_Module.h"

namespace {

// Both ends of this id range are included; defaultRounds leaves these items alone even when a
// round names them.
constexpr WORD kResetKeepFirst = 0x1001;
constexpr WORD kResetKeepLast = 0x1110;
// One of these page ids among the pages of a sub-sheet turns the whole sheet into a wizard.
constexpr LONG kWizardPages[] = {56, 57, 58};
// When this feature tests true, page 39 is left out of sub-sheets.
constexpr LONG kFeatureNoPage39 = 57;
constexpr LONG kPageLeftOut = 39;
constexpr SHORT kPushButtonKind = 6;

struct PageTable {
    const ControlRecord* table = nullptr;
    LONG count = 0;
};

PageTable tableOf(MessageContext* context)
{
    PageTable t;
    ui_GetPageControls(context->window, context->pageId, &t.table, &t.count);
    return t;
}

// A page notification as the sheet sends it.
INT_PTR notifyPath(INT_PTR (*path)(MessageContext*, HWND, UINT, WPARAM, LPARAM, const ControlRecord*, LONG, SHORT),
                   MessageContext* context, int code)
{
    // The note lives on this stack frame, so it is valid only until path returns; its fields other
    // than hwndFrom and code stay zero.
    PSHNOTIFY note{};
    note.hdr.hwndFrom = context->window;
    note.hdr.code = static_cast<UINT>(code);
    const PageTable t = tableOf(context);
    return path(context, context->window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note), t.table, t.count,
                context->kind);
}

// ui_ActivatePage takes one argument more than notifyPath can pass; this gives it the expected
// signature and sets that argument to 0.
INT_PTR activatePath(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     const ControlRecord* table, LONG count, SHORT kind)
{
    return ui_ActivatePage(context, window, message, wParam, lParam, table, count, kind, 0);
}

// The dialog closes, with answer 1, only when the validate broadcast returns 0. Otherwise it stays
// open: the changed items are refreshed and the pending changes cleared, with context->changed
// handed to the refresh before the clearing.
void runOk(MessageContext* context)
{
    const PageTable t = tableOf(context);
    if (ui_BroadcastToControls(context, kUiMsgValidate, 0, 0, t.table, t.count, 0) == 0) {
        notifyPath(ui_KillActivePage, context, PSN_KILLACTIVE);
        notifyPath(ui_ApplyPage, context, PSN_APPLY);
        EndDialog(context->window, 1);
        return;
    }
    context->pending = 0;
    ui_RefreshPage(context, context->changed);
    ui_ClearPendingChanges(context);
}

// The controls are told to reset before the page gets its kill-active and reset notifications. The
// answer 2 differs from OK's 1, but ctl_OpenSubDialog treats both as a dialog that ran.
void runCancel(MessageContext* context)
{
    const PageTable t = tableOf(context);
    ui_BroadcastToControls(context, kUiMsgResetControls, 0, 0, t.table, t.count, 0);
    notifyPath(ui_KillActivePage, context, PSN_KILLACTIVE);
    notifyPath(ui_ResetPage, context, PSN_RESET);
    EndDialog(context->window, 2);
}

void runHelp(MessageContext* context)
{
    const PageTable t = tableOf(context);
    const SlotCall call{context, t.table, t.count, context->kind};
    NMHDR note{context->window, 0, static_cast<UINT>(PSN_HELP)};
    ui_OnHelp(context->window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note), context->pageId, &call);
}

// The name comes from a string resource, or, when the id is kUiNone, from field 29 of the primary
// record. That text is cut to 259 characters, and the zeroed buffer supplies the terminator.
void runShellOpen(MessageContext* context, const LONG* stringId)
{
    WCHAR file[260] = {};
    if (stringId == nullptr)
        return;
    if (*stringId == kUiNone) {
        const SheetContext* sheet = ui_GetSheetContext(context->window);
        LPWSTR text = nullptr;
        if (sheet == nullptr || sheet->context == nullptr ||
            ddd_GetFieldString(sheet->context->primary, 29, 0, &text) != 0 || text == nullptr)
            return;
        std::u16string_view view(text);
        view.copy(file, std::min<size_t>(view.size(), 259));
        GlobalFree(text);
    } else if (LoadStringW(util_GetResourceModule(), static_cast<UINT>(*stringId), file, 260) <= 0) {
        return;
    }
    ShellExecuteW(context->window, u"open", file, u"", u"", SW_SHOW);
}

// One item's value as the settings hold it, for comparing two settings sets.
struct ItemBytes {
    WORD type = 0;
    DWORD size = 0;
    BYTE value[8] = {};
    bool read = false;
};

ItemBytes readItem(WORD id, BYTE* devmode, BYTE* printerData)
{
    ItemBytes item;
    item.read = ddm_GetValue(id, devmode, printerData, &item.type, &item.size, item.value) == 0;
    return item;
}

// An item that neither set can supply counts as the same, one that only one set supplies as
// different. Type 6 values hold a pointer to a string, so the texts are compared and not the
// pointers; two null pointers are equal, one null is not. Other values are compared over all 8
// bytes, which works because the buffer starts zeroed.
bool sameItem(const ItemBytes& a, const ItemBytes& b)
{
    if (!a.read || !b.read || a.type != b.type)
        return a.read == b.read;
    if (a.type == 6) {
        LPCWSTR x = nullptr;
        LPCWSTR y = nullptr;
        std::memcpy(&x, a.value, sizeof x);
        std::memcpy(&y, b.value, sizeof y);
        return x != nullptr && y != nullptr ? std::u16string_view(x) == std::u16string_view(y) : x == y;
    }
    return std::memcmp(a.value, b.value, sizeof a.value) == 0;
}

// The zeroed extra slot is the terminator: two ids take three WORDs, the last one 0. Null when the
// allocation fails.
WORD* idList(const std::vector<WORD>& ids)
{
    auto* list = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD) * (ids.size() + 1)));
    if (list != nullptr)
        std::memcpy(list, ids.data(), sizeof(WORD) * ids.size());
    return list;
}

// The model's defaults made consistent in rounds; the ids whose value a round changed.
bool defaultRounds(MessageContext* context, HANDLE printer, std::vector<WORD>* collected)
{
    DdmIdMark* failed = ddm_AllocIdMarkTable();
    if (failed == nullptr)
        return false;
    WORD last = 0;
    bool ok = false;
    for (;;) {
        WORD* ids = nullptr;
        // Answer 1 means the settings are consistent, 2 that the ids in the list need another
        // round, and anything else is a failure. The mark table and last are handed to each round
        // again, so they must outlive the loop.
        const int answer = ddm_SetDefaults(util_GetResourceModule(), printer, context->context, context->devmode,
                                           context->printerData, &ids, context->window, failed, &last);
        if (answer == 1) {
            ok = true;
            break;
        }
        if (answer != 2) {
            GlobalFree(ids);
            break;
        }
        for (const WORD* id = ids; id != nullptr && *id != 0; ++id) {
            if (*id >= kResetKeepFirst && *id <= kResetKeepLast)
                continue;
            // The value is read on both sides of the reset, so an item already at its default is
            // not collected. An item changed in two rounds is collected twice.
            const ItemBytes before = readItem(*id, context->devmode, context->printerData);
            ddm_ResetItemToDefault(context->context, context->devmode, *id, context->printerData);
            if (!sameItem(before, readItem(*id, context->devmode, context->printerData)))
                collected->push_back(*id);
        }
        GlobalFree(ids);
    }
    GlobalFree(failed);
    return ok;
}

// The settings pair as a set for the backups.
bool backup(SettingsSet* copy, const SettingsSet& current)
{
    return ui_InitSettingsSet(copy) && ui_CopySettingsSet(copy, &current);
}

}  // namespace

// IDCANCEL counts on any window. Any other id must belong to a direct child of the page, since
// control ids are unique only within their parent, and its push-button row in the page's table
// must carry the cancel action.
bool ctl_IsCancelButton(MessageContext* context, HWND window)
{
    if (context == nullptr || window == nullptr)
        return false;
    const LONG id = GetDlgCtrlID(window);
    if (id == IDCANCEL)
        return true;
    if (GetParent(window) != context->window)
        return false;
    const PageTable t = tableOf(context);
    for (LONG i = 0; t.table != nullptr && i < t.count; ++i) {
        const ControlRecord& row = t.table[i];
        if (row.controlId == id && row.kind == kPushButtonKind && row.args != nullptr)
            return static_cast<const ButtonAction*>(row.args)->action == kButtonCancel;
    }
    return false;
}

LONG_PTR ctl_PushButtonHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr)
        return 0;
    if (ctl_IsShowMessage(message, lParam))
        ctl_StateOnlyHandler(context, message, wParam, lParam, record, args);
    else if (ctl_IsCommand(message, wParam, BN_CLICKED))
        ctl_RunButtonAction(context, message, wParam, lParam, record, args);
    return 0;
}

// The action code decides how data is read: a FileDialogSpec for the file dialogs, a string id for
// shell opening, a SubDialogSpec in ctl_OpenSubDialog. The result is 0 whatever the action
// returned.
LONG_PTR ctl_RunButtonAction(MessageContext* context, UINT, WPARAM, LPARAM, const ControlRecord* record,
                             const void* args)
{
    const auto* action = static_cast<const ButtonAction*>(args);
    if (context == nullptr || record == nullptr || action == nullptr)
        return 0;
    // An OK or Cancel reaching a dialog through the loop of a box its code still waits for
    // would end the dialog under that code.
    if ((action->action == kButtonOk || action->action == kButtonCancel) &&
        ui_SheetWaitsForBox(ui_GetSheetContext(context->window)))
        return 0;
    // The handler value names the running action for as long as it runs and goes back to 0 after
    // the switch; an early return added between them would leave it set.
    ui_SetHandlerValue(context, action->action);
    switch (action->action) {
    case kButtonOk:
        runOk(context);
        break;
    case kButtonCancel:
        runCancel(context);
        break;
    case kButtonDefaults:
        ctl_RestorePageDefaults(context, record);
        break;
    case kButtonSubDialog:
    case kButtonSubSheet:
        ctl_OpenSubDialog(context, record, action);
        break;
    case kButtonHelp:
        runHelp(context);
        break;
    case kButtonOpenFile:
    case kButtonSaveFile:
        ctl_RunFileDialog(context, record, static_cast<const FileDialogSpec*>(action->data),
                          action->action == kButtonSaveFile);
        break;
    case kButtonShellOpen:
        runShellOpen(context, static_cast<const LONG*>(action->data));
        break;
    default:
        break;
    }
    // Still valid after OK or Cancel: EndDialog only marks the dialog for closing, and the window
    // goes once its procedure has returned.
    ui_SetHandlerValue(context, 0);
    return 0;
}

// Returns 1 only when the defaults were kept. The context status tells more: 1 kept, 2 when
// rule_HandleConflicts answered 8, 0 for other outcomes.
int ctl_RestorePageDefaults(MessageContext* context, const ControlRecord* record)
{
    if (context == nullptr)
        return 0;
    HWND page = context->window;
    if (record != nullptr)
        SetFocus(GetDlgItem(page, record->controlId));
    UiContext* ui = ui_GetUiContext(page);
    SheetContext* sheet = ui_GetSheetContext(page);
    ui_SetContextStatus(context, 0);
    if (ui == nullptr || sheet == nullptr)
        return 0;
    sheet->unit = sheet->measurement;
    SettingsSet backupA{};
    SettingsSet backupB{};
    LONG resetCount = 0;
    WORD* reset = nullptr;
    std::vector<WORD> collected;
    std::vector<WORD> kept;
    LONG status = 0;
    bool restore = true;
    // The steps depend on this order, and the first failure skips the rest with restore still
    // true. backupA holds the settings before any change, for going back; backupB holds them right
    // after the page's own reset, so that what the rounds changed beyond it can be told apart.
    if (backup(&backupA, ui->current) &&
        ui_RestorePageDefaults(context, context->devmode, context->printerData, &resetCount, &reset) &&
        backup(&backupB, ui->current) && defaultRounds(context, sheet->printer, &collected) &&
        ui_ApplyItem266Rules(context->context, context->devmode, context->printerData) != 0) {
        auto wasReset = [&](WORD id) {
            for (LONG i = 0; i < resetCount; ++i)
                if (reset[i] == id)
                    return true;
            return false;
        };
        // Suppose the page reset item 5, one round changed 5, 7 and 9, and a later round put 9
        // back. Item 5 is dropped as the page's own, 9 because it equals backupB again, and only 7
        // is kept as a side effect on other settings.
        for (WORD id : collected)
            if (!wasReset(id) && !sameItem(readItem(id, backupB.devmode, backupB.printerData),
                                          readItem(id, context->devmode, context->printerData)))
                kept.push_back(id);
        // With no side effects there is nothing to settle, and the defaults are accepted without
        // calling rule_HandleConflicts.
        const WORD answer = collected.empty() || kept.empty()
                                ? 0
                                : rule_HandleConflicts(page, context->context, context->devmode, context->printerData,
                                                       kept.data(), static_cast<WORD>(kept.size()));
        // Only 0 keeps the new settings. After 8, or any other answer, restore stays true and
        // backupA is copied back below.
        if (answer == 0) {
            status = 1;
            restore = false;
        } else if (answer == 8) {
            status = 2;
        }
    }
    if (restore && backupA.devmode != nullptr)
        ui_CopySettingsSet(&ui->current, &backupA);
    // The pending list names the page's own items and the side effects together, zero-terminated
    // by idList. After going back, a null list is passed instead.
    if (!restore && resetCount > 0) {
        std::vector<WORD> ids(reset, reset + resetCount);
        ids.insert(ids.end(), kept.begin(), kept.end());
        ui_SetPendingChanges(context, idList(ids), record);
    } else {
        ui_SetPendingChanges(context, nullptr, record);
    }
    GlobalFree(reset);
    ui_FreeSettingsSet(&backupA);
    ui_FreeSettingsSet(&backupB);
    ui_SetContextStatus(context, status);
    return status == 1 ? 1 : 0;
}

// Here spec->second is the number of pages and spec->third the template id of the page to start
// on. Returns 1 for OK, 2 for Cancel and -1 when the sheet could not be shown, the same answers
// runOk and runCancel give a single dialog.
int ctl_OpenSubSheet(MessageContext* context, const SubDialogSpec* spec, void* ui)
{
    HWND page = context->window;
    SheetContext* sheet = ui_GetSheetContext(page);
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(page, GWLP_HINSTANCE));
    WCHAR caption[128] = {};
    if (spec->titleItem != 0) {
        LPCWSTR name = nullptr;
        DddRecord* info = nullptr;
        uint16_t status = 0;
        if (sheet == nullptr || !ddm_GetItemInfo(sheet->context, spec->titleItem, nullptr, nullptr, &name, &info, &status))
            return -1;
        // At most 127 characters are copied, so the zeroed buffer stays terminated, and the copy
        // is made before the item info is released.
        if (name != nullptr)
            std::u16string_view(name).copy(caption, 127);
        ddm_ReleaseItemInfo(info);
    } else if (spec->title != kUiNone && LoadStringW(util_GetResourceModule(), static_cast<UINT>(spec->title), caption, 128) <= 0) {
        return -1;
    }
    std::vector<PROPSHEETPAGEW> pages;
    UINT start = 0;
    bool wizard = false;
    for (LONG i = 0; i < spec->second; ++i) {
        const PageInfo& info = spec->pages[i];
        if (info.pageId == kPageLeftOut && sheet != nullptr && ui_TestFeature(sheet, 0xFFFF0000u + kFeatureNoPage39))
            continue;
        for (LONG id : kWizardPages)
            wizard = wizard || info.pageId == id;
        // The index counts only the pages added so far: if the third page matches and one before
        // it was left out, start is 1. Without a match the sheet opens on its first page.
        if (info.templateId == spec->third)
            start = static_cast<UINT>(pages.size());
        PROPSHEETPAGEW p{};
        p.dwSize = sizeof p;
        p.dwFlags = PSP_HASHELP;
        p.hInstance = instance;
        p.pszTemplate = MAKEINTRESOURCEW(info.templateId);
        p.pfnDlgProc = info.procedure;
        // Every page of the sheet gets the same context, so they all edit one set of settings.
        p.lParam = reinterpret_cast<LPARAM>(ui);
        pages.push_back(p);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | (wizard ? PSH_WIZARD : 0);
    header.hwndParent = page;
    header.hInstance = instance;
    header.pszCaption = caption[0] != 0 ? caption : nullptr;
    header.nPages = static_cast<UINT>(pages.size());
    header.nStartPage = start;
    // Taken after the loop, because push_back may move the array. The sheet is modal, so pages and
    // caption outlive it.
    header.ppsp = pages.data();
    const INT_PTR answer = PropertySheetW(&header);
    return answer == 1 ? 1 : answer == 0 ? 2 : -1;
}

// Decides whether a sub-dialog may open: the gate item's constraints are checked, conflicts are
// resolved, and the item 266 rules are applied last, on the settings that result. A failure on the
// way shuts the gate; only a cancelled resolution is reported as kGateCancelled.
int ctl_RunOpenGate(MessageContext* context, WORD gate)
{
    SheetContext* sheet = context != nullptr ? ui_GetSheetContext(context->window) : nullptr;
    if (sheet == nullptr)
        return kGateShut;
    // A pseudo item has no value in the settings: its constraints are checked on their own.
    ItemValue value{};
    value.id = gate;
    // For a pseudo item ui_ReadItem is skipped, so the type passed to the check stays 0.
    const bool pseudo = gate >= kUiPseudoItemBase;
    ConflictList* list = rule_NewConflictList();
    if (list == nullptr || (!pseudo && !ui_ReadItem(context, gate, &value)) ||
        rule_CheckItemChange(0, sheet->printer, context->context, context->devmode, context->printerData, nullptr,
                             gate, value.type, nullptr, list, nullptr, 0) != 0) {
        rule_FreeConflictList(list);
        return kGateShut;
    }
    WORD* changed = nullptr;
    const int resolved = ui_ResolveValueConflicts(context->window, sheet->printer, kUiConflictFromControl,
                                                  context->context, context->devmode, context->printerData, gate,
                                                  value.type, nullptr, &changed, list);
    GlobalFree(changed);
    rule_FreeConflictList(list);
    if (resolved == kUiConflictRefused || resolved == kUiConflictCancelled)
        return resolved == kUiConflictCancelled ? kGateCancelled : kGateShut;
    return ui_ApplyItem266Rules(context->context, context->devmode, context->printerData) == 0 ? kGateShut
                                                                                             : kGateOpen;
}

// Returns 1 when the dialog ran, or when the gate was cancelled or the page refused to be left,
// and 0 when nothing could be opened.
int ctl_OpenSubDialog(MessageContext* context, const ControlRecord*, const ButtonAction* action)
{
    const auto* spec = action != nullptr ? static_cast<const SubDialogSpec*>(action->data) : nullptr;
    if (context == nullptr || spec == nullptr || spec->pages == nullptr)
        return 0;
    HWND page = context->window;
    UiContext* ui = ui_GetUiContext(page);
    SheetContext* sheet = ui_GetSheetContext(page);
    if (ui == nullptr || sheet == nullptr)
        return 0;
    // For a single dialog second and third mean something else than for a sheet: second equal to 1
    // asks for the gate, and third is the gate item's id.
    if (action->action == kButtonSubDialog && spec->second == 1) {
        const int gate = ctl_RunOpenGate(context, static_cast<WORD>(spec->third));
        if (gate != kGateOpen)
            return gate == kGateCancelled ? 1 : 0;
    }
    if (spec->pages->titleItem != 0)
        sheet->pendingTitleItem = static_cast<SHORT>(spec->pages->titleItem);
    // The sub-dialog starts from the page's settings as they are now; its Cancel goes back to them.
    UiContext* sub = ui_CreateUiContext(page, sheet, &ui->current, nullptr);
    if (sub == nullptr)
        return 0;
    // An answer of 1 means the page may not be left, so the new context is freed and no dialog
    // opens.
    if (notifyPath(ui_KillActivePage, context, PSN_KILLACTIVE) == 1) {
        ui_FreeUiContext(&sub);
        return 1;
    }
    INT_PTR answer = -1;
    if (action->action == kButtonSubDialog) {
        const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(page, GWLP_HINSTANCE));
        answer = DialogBoxParamW(instance, MAKEINTRESOURCEW(spec->pages->templateId), page, spec->pages->procedure,
                                 reinterpret_cast<LPARAM>(sub));
    } else {
        answer = ctl_OpenSubSheet(context, spec, sub);
    }
    sheet->applyDone = 0;
    // Copied back whatever the answer was, even -1, so the page always continues with what the
    // sub-dialog's context holds at the end.
    ui_CopySettingsSet(&ui->current, &sub->current);
    // A snapshot in the sub-dialog replaces the page's. If the page has none, ui_TakeSnapshot
    // makes one first to receive the copy; if that fails, the copy is skipped.
    if (sub->snapshot != nullptr && (ui->snapshot != nullptr || ui_TakeSnapshot(ui)))
        ui_CopySettingsSet(ui->snapshot, sub->snapshot);
    ui_FreeUiContext(&sub);
    // Balances the kill-active notification sent before the dialog, and comes after the copies so
    // that the page is activated with the new settings.
    notifyPath(activatePath, context, PSN_SETACTIVE);
    return answer == -1 ? 0 : 1;
}
