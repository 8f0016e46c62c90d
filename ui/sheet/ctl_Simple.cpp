/*
 * Implements four simple control handlers and the message tests they use. The handlers share one
 * pattern: on page activation or the refresh message they read the control's active item or option
 * from the page, put it into the window and then set the display state. The check box also works
 * the other way, turning a click into an option value and sending it through ui_ApplyControlValue.
 * They keep no state of their own, so what they show comes from the page's data each time.
 */
#include "ctl_Simple.h"

#include "CommonControls.h"
#include "Controls.h"
#include "Loader.h"
#include "Memory.h"
#include "Message.h"
#include "PropertySheet.h"
#include "Window.h"
#include "ctl_Display.h"
#include "ddm_OptionList.h"
#include "rule_Conflict.h"
#include "rule_Engine.h"
#include "ui_Change.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "util_Module.h"

// The notification code is the high word of wParam: 0x03000064 carries code 0x0300 from control
// 0x64. The control id is not tested, so the caller must already know which control sent it.
bool ctl_IsCommand(UINT message, WPARAM wParam, WORD code)
{
    return message == WM_COMMAND && HIWORD(wParam) == code;
}

int ctl_NotifyCode(UINT message, LPARAM lParam)
{
    if (message != WM_NOTIFY || lParam == 0)
        return 0;
    // Property sheet codes are unsigned values counted down from zero, so as an int PSN_SETACTIVE
    // is -200. None of them can collide with the 0 returned for other messages.
    return static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->code);
}

bool ctl_IsShowMessage(UINT message, LPARAM lParam)
{
    return message == kUiMsgRefresh || ctl_NotifyCode(message, lParam) == PSN_SETACTIVE;
}

namespace {

// Option 0 is the checked state and any other option the unchecked one, the reverse of the usual 0
// and 1.
void showMark(HWND box, LONG option)
{
    SendMessageW(box, BM_SETCHECK, option == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace

LONG_PTR ctl_CheckBoxHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    HWND box = GetDlgItem(page, record->controlId);
    if (ctl_IsShowMessage(message, lParam)) {
        // Returns before ctl_UpdateDisplayState, which would set the state again from the record.
        if (box != nullptr && ctl_ModelLacksItems(page, record)) {
            showMark(box, 1);
            ctl_ApplyDisplayState(box, kUiStateDisabled);
            return 0;
        }
        const LONG option = ui_GetActiveOptionIndex(page, record);
        if (box == nullptr || option < 0)
            return 0;
        showMark(box, option);
        ctl_UpdateDisplayState(context, record);
        return 0;
    }
    if (message != WM_COMMAND)
        return 0;
    if (HIWORD(wParam) != BN_CLICKED || box == nullptr)
        return 1;
    // The box must already have changed its own mark when BN_CLICKED arrives, so the mark read
    // here is the new one. Checked gives entry 0, unchecked entry 1.
    const LONG entry = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 0 : 1;
    const DdmOptionList* list = ui_GetControlOptionList(page, record);
    ItemValue* current = ui_GetControlActiveValue(page, record);
    // With a list of one entry, clearing the box gives entry 1, which is not below the count of 1,
    // so the click is refused.
    if (list == nullptr || current == nullptr || list->entries == nullptr || entry >= list->count) {
        // A state the item cannot hold is not shown as held: the click is taken back.
        const LONG held = ui_GetActiveOptionIndex(page, record);
        // With an active option the mark follows it; without one, the mark just read is inverted,
        // which restores the state before the click.
        if (held >= 0)
            showMark(box, held);
        else
            SendMessageW(box, BM_SETCHECK, entry == 0 ? BST_UNCHECKED : BST_CHECKED, 0);
        return 1;
    }
    WORD* changed = nullptr;
    const int result = ui_ApplyControlValue(context, record, current, current->type, &list->entries[entry].value,
                                            &changed);
    if (result == kUiChangeWritten) {
        // The array of changes passes to the context here and is not freed by this handler; on the
        // other results it is freed below, where a null pointer does no harm.
        ui_SetPendingChanges(context, changed, record);
        return 0;
    }
    GlobalFree(changed);
    // Nothing was changed, so the mark is set back to the option the item still holds.
    if (result == kUiChangeNothing)
        showMark(box, ui_GetActiveOptionIndex(page, record));
    return 0;
}

LONG_PTR ctl_StaticTextHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    const auto* params = static_cast<const StaticTextParams*>(args);
    if (context == nullptr || record == nullptr || params == nullptr || !ctl_IsShowMessage(message, lParam))
        return 0;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    if (control == nullptr)
        return 0;
    if (params->mode == 1) {
        const DdmOptionList* list = ui_GetControlOptionList(page, record);
        const LONG option = ui_GetActiveOptionIndex(page, record);
        if (list != nullptr && list->entries != nullptr && option >= 0 && option < list->count)
            SetWindowTextW(control, list->entries[option].text);
    } else if (params->mode == 2 && params->stringId > 0) {
        WCHAR text[257];
        // Room for 256 characters and the terminator; longer strings are cut. A result of 0 means
        // no string was loaded, and the old text stays.
        if (LoadStringW(util_GetResourceModule(), static_cast<UINT>(params->stringId), text, 257) > 0)
            SetWindowTextW(control, text);
    }
    ctl_UpdateDisplayState(context, record);
    return 0;
}

LONG_PTR ctl_OptionNoteHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    if (context == nullptr || record == nullptr || !ctl_IsShowMessage(message, lParam))
        return 0;
    HWND page = context->window;
    // No argument block means no peer. If the peer's item cannot be followed, the control is left
    // as it is.
    const LONG peer = args != nullptr ? *static_cast<const LONG*>(args) : kUiNone;
    if (peer != kUiNone && !ui_FollowPeerControlItem(page, context, record, context->pageId, peer))
        return 0;
    HWND control = GetDlgItem(page, record->controlId);
    if (control == nullptr)
        return 0;
    const DdmOptionList* list = ui_GetControlOptionList(page, record);
    // A list of this kind takes its note from entry 0, whatever the active option is.
    const LONG option = list != nullptr && list->controlKind == kDdmKindRangeWithBlank
                            ? 0
                            : ui_GetActiveOptionIndex(page, record);
    LPCWSTR note = u"";
    if (list != nullptr && list->entries != nullptr && option >= 0 && option < list->count &&
        list->entries[option].text != nullptr) {
        // The note is what follows the last carriage return: "A\rB\rC" gives "C". Text without one
        // gives an empty note, which also clears the note of the option shown before.
        for (LPCWSTR p = list->entries[option].text; *p != 0; ++p)
            if (*p == u'\r')
                note = p + 1;
    }
    SetWindowTextW(control, note);
    ctl_UpdateDisplayState(context, record);
    return 0;
}

LONG_PTR ctl_StateOnlyHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                              const ControlRecord* record, const void*)
{
    if (context == nullptr || record == nullptr || !ctl_IsShowMessage(message, lParam))
        return 0;
    HWND page = context->window;
    HWND control = GetDlgItem(page, record->controlId);
    const WORD id = ui_GetControlActiveItemId(page, record);
    const ItemValue* value = ui_GetControlActiveValue(page, record);
    if (control == nullptr || id == 0)
        return 0;
    ConflictList* list = rule_NewConflictList();
    if (list == nullptr)
        return 0;
    const SheetContext* sheet = ui_GetSheetContext(page);
    // Called with no new value, only to learn the state the rules give the item; the answer comes
    // back in the conflict list.
    const uint16_t answer = rule_CheckItemChange(0, sheet != nullptr ? sheet->printer : nullptr, context->context,
                                                 context->devmode, context->printerData, nullptr, id,
                                                 value != nullptr ? value->type : 0, nullptr, list, nullptr, 0);
    // Copied first, because the list is freed on the next line, before the answer is tested.
    WORD state = list->kind;
    rule_FreeConflictList(list);
    if (answer != 0)
        return 0;
    // When changes are not permitted, normal and hidden stay as they are and every other state is
    // shown as disabled.
    if (context->mayChange == 0 && state != kUiStateNormal && state != kUiStateHidden)
        state = kUiStateDisabled;
    ctl_ApplyDisplayState(control, state);
    return 0;
}
