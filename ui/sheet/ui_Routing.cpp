/*
 * Carries the messages of pages and dialogs to the handlers of their control rows. For a control
 * message the row is found first, its handler runs with the message's context, and a refresh
 * follows if changes were left pending. Messages for the whole page go to the rows in table order
 * or to the page paths for activation, kill-active, apply and reset. The context's kindHandler is
 * shared by these calls: it is set just before a handler runs, so that a row's own handler can
 * reach the default of its kind, and is cleared when the broadcast or control message ends.
 */
#include "ui_Routing.h"

#include "Controls.h"
#include "DeviceContext.h"
#include "ListBox.h"
#include "Paint.h"
#include "PropertySheet.h"
#include "User.h"
#include "ctl_Button.h"
#include "ctl_Kinds.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_PageInit.h"
#include "ui_Change.h"
#include "ui_PagePaths.h"
#include "ui_Refresh.h"
#include "ui_Services.h"
#include "ui_SheetContext.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "ui_Warnings.h"

namespace {

constexpr int kItemHeight = 15;
constexpr SHORT kPushButtonKind = 6;
constexpr int kPageRowItemHeight = 26;

// The row a control message concerns: by the control id in wParam's low word (WM_COMMAND) or in
// wParam, or by the control window in lParam for the scroll and key messages.
const ControlRecord* recordOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const SlotCall* call)
{
    switch (message) {
    case WM_COMMAND:
        return ui_FindRoutedRecord(call->table, call->count, LOWORD(wParam));
    case WM_VKEYTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const auto control = reinterpret_cast<HWND>(lParam);
        // A window's own scroll bar sends a null lParam. Without the null test it would match the
        // first row whose control does not exist, because GetDlgItem answers null for that too.
        for (LONG i = 0; control != nullptr && i < call->count; ++i)
            if (call->table[i].controlId != kUiNone && GetDlgItem(window, call->table[i].controlId) == control)
                return &call->table[i];
        return nullptr;
    }
    default:
        return ui_FindRoutedRecord(call->table, call->count, static_cast<LONG>(wParam));
    }
}

void refreshIfPending(MessageContext* context)
{
    if (context->pending != 1)
        return;
    // The refresh reads the context's changed list, so the pending changes are cleared only
    // afterwards. They are cleared even when the refresh fails.
    ui_RefreshPage(context, context->changed);
    ui_ClearPendingChanges(context);
}

void disable(HWND control, bool hide)
{
    EnableWindow(control, FALSE);
    ShowWindow(control, hide ? SW_HIDE : SW_SHOW);
}

void presentRow(MessageContext* context, HWND window, const ControlRecord& row)
{
    if (row.controlId == kUiNone)
        return;
    HWND control = GetDlgItem(window, row.controlId);
    if (row.flags == nullptr) {
        // A control that is already disabled is left exactly as it is, including whether it is
        // shown.
        if (control == nullptr || !IsWindowEnabled(control))
            return;
        WORD state = kUiStateNormal;
        // A control is hidden only when its item state could be read and is hidden; if the read
        // fails, the control stays visible but disabled.
        const bool hidden = ui_GetControlItemState(context, &row, &state, nullptr) && state == kUiStateHidden;
        disable(control, hidden);
    } else if ((row.flags->word & kUiFlagKeepOnReadOnly) != 0 && control != nullptr) {
        EnableWindow(control, TRUE);
    }
}

INT_PTR path(INT_PTR (*run)(MessageContext*, HWND, UINT, WPARAM, LPARAM, const ControlRecord*, LONG, SHORT),
             HWND window, UINT message, WPARAM wParam, LPARAM lParam, const SlotCall* call)
{
    // The page paths share one signature, so this one adapter unpacks the call for them; without a
    // call the answer is 0.
    return call != nullptr ? run(call->context, window, message, wParam, lParam, call->table, call->count, call->kind)
                           : 0;
}

INT_PTR activate(MessageContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                 const ControlRecord* table, LONG count, SHORT kind)
{
    // This gives activation the signature that path expects and fixes keepUnit at 0: an ordinary
    // activation does not hold on to the unit last shown.
    return ui_ActivatePage(context, window, message, wParam, lParam, table, count, kind, 0);
}

}  // namespace

LONG_PTR ui_CallControlHandler(MessageContext* context, const ControlRecord* record, UINT message, WPARAM wParam,
                               LPARAM lParam)
{
    if (context == nullptr || record == nullptr)
        return 0;
    // The default of the kind is stored even when the row has its own handler. It is still set on
    // return, so clearing it is left to the caller.
    context->kindHandler = ctl_GetKindDefaultHandler(record->kind);
    const ControlHandler handler = record->handler != nullptr ? record->handler : context->kindHandler;
    return handler != nullptr ? handler(context, message, wParam, lParam, record, record->args) : 0;
}

LONG_PTR ui_BroadcastToControls(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlRecord* table, LONG count, LONG_PTR expected)
{
    // The result is the last answer that differs from expected, or expected when none does. With 0
    // expected, the answers 0, 2, 0, 1 give 1, but under the validate message the walk ends at the
    // 2.
    LONG_PTR result = expected;
    for (LONG i = 0; context != nullptr && table != nullptr && i < count; ++i) {
        const ControlRecord& row = table[i];
        context->kindHandler = ctl_GetKindDefaultHandler(row.kind);
        const ControlHandler handler = row.handler != nullptr ? row.handler : context->kindHandler;
        if (handler == nullptr)
            continue;
        // Message and kindHandler are set again for each row, because a handler may start a
        // refresh or a broadcast of its own on the same context, which overwrites both.
        context->message = static_cast<LONG>(message);
        const LONG_PTR answer = handler(context, message, wParam, lParam, &row, row.args);
        if (answer != expected) {
            result = answer;
            if (message == kUiMsgValidate)
                break;
        }
    }
    if (context != nullptr)
        context->kindHandler = nullptr;
    return result;
}

void ui_PresentReadOnly(MessageContext* context, HWND window, const ControlRecord* table, LONG count,
                        const LONG* alwaysShown)
{
    const ControlRecord* shared = ui_GetSharedRows();
    // The shared rows are tried on every page; a row whose control this page lacks finds no window
    // and is passed over.
    for (LONG i = 0; i < kUiSharedRowCount; ++i)
        presentRow(context, window, shared[i]);
    for (LONG i = 0; table != nullptr && i < count; ++i)
        presentRow(context, window, table[i]);
    // This last walk catches listed controls that are still enabled after the rows were presented.
    // They are disabled but stay visible whatever their item's state.
    for (const LONG* id = alwaysShown; id != nullptr && *id != kUiNone; ++id) {
        HWND control = GetDlgItem(window, *id);
        if (control != nullptr && IsWindowEnabled(control))
            disable(control, false);
    }
}

INT_PTR ui_OnControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG, const SlotCall* call)
{
    if (call == nullptr || call->context == nullptr)
        return 0;
    const ControlRecord* record = recordOf(window, message, wParam, lParam, call);
    // A control outside the table is answered with 1, and neither a handler nor a refresh runs.
    if (record == nullptr)
        return 1;
    MessageContext* context = call->context;
    // The answer is taken before the refresh, which broadcasts to all the rows through this same
    // context and may take any pending changes with it.
    const LONG_PTR result = ui_CallControlHandler(context, record, message, wParam, lParam);
    refreshIfPending(context);
    context->kindHandler = nullptr;
    return result;
}

INT_PTR ui_OnPageCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    // The sheet's own Cancel is the sheet's business, not a control's.
    if (wParam == IDCANCEL)
        return 0;
    return ui_OnControlMessage(window, message, wParam, lParam, pageId, call);
}

INT_PTR ui_OnDialogCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG pageId, const SlotCall* call)
{
    // Esc and the close box send IDCANCEL, whatever id the dialog's Cancel button has: a dialog
    // without a button of that id takes them as a press of the button whose action is Cancel,
    // when a user could press it.
    if (call != nullptr && LOWORD(wParam) == IDCANCEL && GetDlgItem(window, IDCANCEL) == nullptr) {
        for (LONG i = 0; i < call->count; ++i) {
            const ControlRecord& row = call->table[i];
            const auto* action = static_cast<const ButtonAction*>(row.args);
            HWND cancel = row.controlId != kUiNone ? GetDlgItem(window, row.controlId) : nullptr;
            // The kind is tested first because args has a different layout for each kind of
            // control; only a push button's block may be read as a ButtonAction.
            if (row.kind != kPushButtonKind || action == nullptr || action->action != kButtonCancel || cancel == nullptr)
                continue;
            // A Cancel button the user could not press swallows the key: 1 is answered and the
            // dialog stays as it is.
            if (!IsWindowVisible(cancel) || !IsWindowEnabled(cancel))
                return 1;
            // The message is rebuilt as a genuine click, with the button's id in the low word,
            // BN_CLICKED in the high word and its window in lParam, so the usual lookup by id
            // finds the row.
            return ui_OnControlMessage(window, message, MAKEWPARAM(row.controlId, BN_CLICKED),
                                       reinterpret_cast<LPARAM>(cancel), pageId, call);
        }
    }
    return ui_OnControlMessage(window, message, wParam, lParam, pageId, call);
}

INT_PTR ui_OnBroadcast(HWND, UINT message, WPARAM wParam, LPARAM lParam, LONG, const SlotCall* call)
{
    if (call == nullptr)
        return 0;
    return ui_BroadcastToControls(call->context, message, wParam, lParam, call->table, call->count, 0);
}

INT_PTR ui_OnMeasureItem(HWND, UINT, WPARAM, LPARAM lParam, LONG, const SlotCall*)
{
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (measure == nullptr)
        return 0;
    HDC screen = GetDC(nullptr);
    // CtlID is unsigned, so the page-level row's id of -3 arrives as 4294967293; the cast makes
    // the two comparable.
    const int height = measure->CtlID == static_cast<UINT>(kUiNone) ? kPageRowItemHeight : kItemHeight;
    measure->itemHeight = static_cast<UINT>(ui_ScaleForDpi(screen, height, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    return 0;
}

INT_PTR ui_OnPageIdQuery(HWND, UINT, WPARAM, LPARAM lParam, LONG pageId, const SlotCall*)
{
    // The id travels through the pointer in lParam and not as the return value. Page id 0 is
    // valid, so the asker tells a missing answer by its preset of -4.
    if (lParam != 0)
        *reinterpret_cast<LONG*>(lParam) = pageId;
    return 0;
}

INT_PTR ui_OnShowWarnings(HWND window, UINT, WPARAM, LPARAM, LONG, const SlotCall*)
{
    SheetContext* sheet = ui_GetSheetContext(window);
    if (sheet == nullptr)
        return 0;
    // At most two texts are shown, and the first missing one ends the walk, so a text at index 1
    // alone would not appear. The texts are freed afterwards and are therefore shown once.
    for (int i = 0; i < 2; ++i) {
        LPCWSTR text = ui_GetWarningText(sheet->warningTexts, i);
        if (text == nullptr)
            break;
        ui_ShowResourceMessage(window, kUiStringWarningCaption, nullptr, MB_ICONWARNING, kUiNoString, text);
    }
    ui_FreeWarningTexts(&sheet->warningTexts);
    return 0;
}

INT_PTR ui_OnPictureClick(HWND, UINT, WPARAM wParam, LPARAM, LONG, const SlotCall* call)
{
    if (call == nullptr || call->context == nullptr)
        return 0;
    const ControlRecord* record = ui_FindRoutedRecord(call->table, call->count, static_cast<LONG>(wParam));
    if (record == nullptr)
        return 0;
    // A step that changed nothing needs no refresh; after one that did, the refresh still depends
    // on the pending mark.
    if (ui_StepToNextOption(call->context, record) != 0)
        refreshIfPending(call->context);
    return 0;
}

INT_PTR ui_OnAnswerZero(HWND, UINT, WPARAM, LPARAM, LONG, const SlotCall*)
{
    return 0;
}

INT_PTR ui_OnSetActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG, const SlotCall* call)
{
    return path(activate, window, message, wParam, lParam, call);
}

INT_PTR ui_OnKillActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG, const SlotCall* call)
{
    const INT_PTR result = path(ui_KillActivePage, window, message, wParam, lParam, call);
    // Windows reads this value only when the dialog procedure returns TRUE, so the 1 that keeps
    // the page takes effect only with a non-zero answer. It is written last because messages
    // handled during the broadcast could overwrite it.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);
    return result;
}

INT_PTR ui_OnApply(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG, const SlotCall* call)
{
    const INT_PTR result = path(ui_ApplyPage, window, message, wParam, lParam, call);
    // To the property sheet 1 is PSNRET_INVALID, so a refusal with any non-zero answer, 2
    // included, is reported in the same way.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);
    return result;
}

INT_PTR ui_OnReset(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG, const SlotCall* call)
{
    // No message result is set, since a property sheet takes no answer to a reset.
    return path(ui_ResetPage, window, message, wParam, lParam, call);
}
