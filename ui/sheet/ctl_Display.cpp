/*
 * Turns an item's display state into window visibility, enabling and, for edits, the read-only
 * style. ctl_UpdateDisplayState fetches the state and picks one of three mappings by the record's
 * kind; all of them hide and disable for the hidden state and ignore a null window.
 */
#include "ctl_Display.h"

#include "Edit.h"
#include "Message.h"
#include "Window.h"
#include "ui_ItemState.h"
#include "ui_PageTypes.h"

namespace {

void show(HWND control, bool shown, bool enabled)
{
    EnableWindow(control, enabled ? TRUE : FALSE);
    ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

void ctl_ApplyDisplayState(HWND control, WORD state)
{
    if (control == nullptr)
        return;
    show(control, state != kUiStateHidden,
         state != kUiStateDisabled && state != kUiStateHidden && state != kUiStateFixed);
}

void ctl_ApplyItemDisplayState(HWND control, WORD state)
{
    if (control == nullptr)
        return;
    // Read-only disables the control here, where ctl_ApplyDisplayState leaves it enabled.
    show(control, state != kUiStateHidden,
         state != kUiStateDisabled && state != kUiStateHidden && state != kUiStateFixed && state != kUiStateReadOnly);
}

void ctl_ApplyEditDisplayState(HWND control, WORD state)
{
    if (control == nullptr)
        return;
    // Sent for every state, so that leaving read-only makes the field writable again; a read-only
    // field stays enabled and its text can still be selected.
    SendMessageW(control, EM_SETREADONLY, state == kUiStateReadOnly ? TRUE : FALSE, 0);
    show(control, state != kUiStateHidden, state != kUiStateDisabled && state != kUiStateHidden);
}

int ctl_UpdateDisplayState(MessageContext* context, const ControlRecord* record)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND control = GetDlgItem(context->window, record->controlId);
    WORD state = 0;
    if (control == nullptr || !ui_GetControlItemState(context, record, &state, nullptr))
        return 0;
    if (record->kind == 4)
        ctl_ApplyEditDisplayState(control, state);
    else if (record->kind == 1)
        ctl_ApplyItemDisplayState(control, state);
    else
        ctl_ApplyDisplayState(control, state);
    return 1;
}
