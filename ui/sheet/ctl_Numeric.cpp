/*
 * Ties radio groups, scroll bars, spin arrows and sliders to the number stored for their active
 * bound item. On a show message a handler reads that number, converts it to its shown form where
 * the control asks for it, and sets the mark or position; page activation first sets the range of
 * bars, arrows and sliders. User input runs the other way: the new value is worked out, turned
 * back into stored form and passed to ctl_ApplyControlNumber. Spin arrows also depend on a buddy
 * edit field, whose typed text can be the base of a step and whose pending-text record is marked
 * busy meanwhile.
 */
#include "ctl_Numeric.h"

#include <algorithm>

#include "CommonControls.h"
#include "Controls.h"
#include "Edit.h"
#include "Memory.h"
#include "PropertySheet.h"
#include "ScrollBar.h"
#include "Window.h"
#include "ctl_Display.h"
#include "ctl_Edit.h"
#include "ctl_Simple.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "rule_Conflict.h"
#include "rule_Engine.h"
#include "ui_Change.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_OptionCache.h"
#include "ui_PageData.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_UiContext.h"
#include "ui_Units.h"
#include "util_Number.h"

namespace {

constexpr WORD kNoItem = 0xFFFF;

bool isScroll(UINT message)
{
    return message == WM_HSCROLL || message == WM_VSCROLL;
}

// The active item's stored number; false without a value.
bool currentNumber(HWND page, const ControlRecord* record, LONG* number)
{
    const ItemValue* current = ui_GetControlActiveValue(page, record);
    if (current == nullptr)
        return false;
    *number = ddm_ValueAsInt(current->type, current->value);
    return true;
}

WORD activeType(HWND page, const ControlRecord* record)
{
    const ItemValue* current = ui_GetControlActiveValue(page, record);
    return current != nullptr ? current->type : 0;
}

// Stored and shown forms of a control with a unit-conversion switch.
LONG shown(HWND page, const ControlRecord* record, LONG convert, LONG value)
{
    return convert != 0 ? ctl_ConvertItemNumber(kUiStoredToShown, ui_GetControlActiveItemId(page, record),
                                                activeType(page, record), value)
                        : value;
}

// The inverse of shown(), with the same switch, item and type. Ranges and current values are kept
// in stored form, so input has to pass through here before it is compared with them or applied.
LONG stored(HWND page, const ControlRecord* record, LONG convert, LONG value)
{
    return convert != 0 ? ctl_ConvertItemNumber(kUiShownToStored, ui_GetControlActiveItemId(page, record),
                                                activeType(page, record), value)
                        : value;
}

// The state applied with the kind's column; the state itself (0 when unreadable).
WORD showState(MessageContext* context, const ControlRecord* record)
{
    WORD state = kUiStateNormal;
    ui_GetControlItemState(context, record, &state, nullptr);
    ctl_UpdateDisplayState(context, record);
    return state;
}

// A disabled or hidden control keeps its last position; only its state is applied.
bool positioned(WORD state)
{
    return state != kUiStateDisabled && state != kUiStateHidden;
}

// Radio groups: the button of option g marked exactly when g is selected, with the worse of the
// control's state and the option's own conflict kind.
void refreshRadio(MessageContext* context, const ControlRecord* record, LONG g)
{
    HWND page = context->window;
    const LONG option = ui_GetActiveOptionIndex(page, record);
    const DdmOptionList* list = ui_GetControlOptionList(page, record);
    const WORD id = ui_GetControlActiveItemId(page, record);
    const ItemValue* current = ui_GetControlActiveValue(page, record);
    // g comes from the group's table of ids, which can be longer than the item's option list, so
    // it is checked before it indexes the entries. Without a selected option or a value the button
    // is left untouched.
    if (option < 0 || list == nullptr || list->entries == nullptr || g >= list->count || current == nullptr)
        return;
    CheckDlgButton(page, record->controlId, g == option ? BST_CHECKED : BST_UNCHECKED);
    WORD state = kUiStateNormal;
    ui_GetControlItemState(context, record, &state, nullptr);
    ItemStateEntry* entry = ui_GetItemStateEntry(page, id);
    // The state entry keeps its own option count and one conflict list per option. Both are
    // checked apart from the option list above, since the check below needs a list to write its
    // result to.
    if (entry != nullptr && g < entry->optionCount && entry->options != nullptr && entry->options[g] != nullptr) {
        const SheetContext* sheet = ui_GetSheetContext(page);
        ConflictList* conflicts = entry->options[g];
        // Tries the option's value against the current settings. Only a result of 0 lets the
        // option's conflict kind worsen the state; otherwise the button shows the control's state
        // alone.
        if (rule_CheckItemChange(0, sheet != nullptr ? sheet->printer : nullptr, context->context, context->devmode,
                                 context->printerData, nullptr, id, current->type, &list->entries[g].value, conflicts,
                                 nullptr, 0) == 0)
            state = rule_RankConflictKind(state, conflicts->kind);
    }
    ctl_ApplyDisplayState(GetDlgItem(page, record->controlId), state);
}

// The whole group marked as the settings hold it; a button whose option the item lacks is
// never shown as held.
void refreshRadioGroup(MessageContext* context, const RadioGroupParams* params)
{
    // The position of an id in the table is also the index of the option its button stands for, so
    // the order of the ids must follow the option list. An id without a record on this page is
    // skipped.
    for (LONG i = 0; i < params->count; ++i) {
        const ControlRecord* button = ui_FindControlRecord(context->window, context->pageId, params->ids[i]);
        if (button == nullptr)
            continue;
        const DdmOptionList* list = ui_GetControlOptionList(context->window, button);
        if (list == nullptr || list->entries == nullptr || i >= list->count)
            CheckDlgButton(context->window, button->controlId, BST_UNCHECKED);
        else
            refreshRadio(context, button, i);
    }
}

LONG buttonIndex(const RadioGroupParams* params, LONG controlId)
{
    // Null params or ids end in -1, so a caller that has seen an index of 0 or more may use both
    // without testing them again.
    for (LONG i = 0; params != nullptr && params->ids != nullptr && i < params->count; ++i)
        if (params->ids[i] == controlId)
            return i;
    return -1;
}

// The value a scroll code moves to; false for a code the bar does not take.
bool scrollTarget(WORD code, WORD thumb, bool upperIsLarger, LONG current, LONG page, LONG minimum, LONG maximum,
                  LONG* value)
{
    // Turns the up codes into an increase or a decrease. From 10 with a page of 5, SB_PAGEUP gives
    // 15 when upper is larger and 5 when it is not. Line and page results may pass the ends of the
    // range; the caller clamps them.
    const LONG sign = upperIsLarger ? 1 : -1;
    switch (code) {
    case SB_TOP:
        *value = upperIsLarger ? maximum : minimum;
        return true;
    case SB_BOTTOM:
        *value = upperIsLarger ? minimum : maximum;
        return true;
    case SB_LINEUP:
        *value = current + sign;
        return true;
    case SB_LINEDOWN:
        *value = current - sign;
        return true;
    case SB_PAGEUP:
        *value = current + sign * page;
        return true;
    case SB_PAGEDOWN:
        *value = current - sign * page;
        return true;
    // The thumb arrives as an unsigned word, so a range with a negative minimum is shown on the
    // bar moved up to start at 0. This moves it back: with a minimum of -50, thumb 20 means -30. A
    // minimum of 0 or more needs no shift.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        *value = static_cast<LONG>(thumb) + std::min<LONG>(minimum, 0);
        return true;
    // SB_ENDSCROLL lands here too, so releasing the bar changes nothing.
    default:
        return false;
    }
}

void showScrollPosition(MessageContext* context, const ControlRecord* record)
{
    HWND page = context->window;
    // The state is applied first and in any case, even when there is no range or value to take a
    // position from.
    const WORD state = showState(context, record);
    LONG minimum = 0;
    LONG maximum = 0;
    LONG current = 0;
    if (!positioned(state) || !ui_GetControlRange(context, record, &minimum, &maximum) ||
        !currentNumber(page, record, &current))
        return;
    // The same shift as in the range set on page activation; the two must stay equal, or the thumb
    // would stand at a wrong place.
    SetScrollPos(GetDlgItem(page, record->controlId), SB_CTL, current - std::min<LONG>(minimum, 0), TRUE);
}

// The buddy's pending-text record (map 0), or null.
EditPendingText* pendingOf(HWND page, LONG controlId)
{
    return static_cast<EditPendingText*>(ui_LookupWindowData(page, 0, controlId, reinterpret_cast<uint64_t>(page)));
}

void showSpinPosition(MessageContext* context, const ControlRecord* record, const SpinParams* params)
{
    HWND page = context->window;
    LONG current = 0;
    // UDM_SETPOS takes a signed 16-bit position, so only the low word is sent: -5 travels as
    // 0xFFFB. Shown values have to fit that range.
    if (currentNumber(page, record, &current))
        SendMessageW(GetDlgItem(page, record->controlId), UDM_SETPOS, 0,
                     MAKELPARAM(static_cast<WORD>(shown(page, record, params->unitConversion, current)), 0));
}

void showSliderPosition(MessageContext* context, const ControlRecord* record, const SliderParams* params)
{
    HWND page = context->window;
    const WORD state = showState(context, record);
    LONG current = 0;
    if (positioned(state) && currentNumber(page, record, &current))
        SendMessageW(GetDlgItem(page, record->controlId), TBM_SETPOS, TRUE,
                     shown(page, record, params->unitConversion, current));
}

}  // namespace

// Wraps the number in a slot of the current value's own type and sends it through the common
// change path. The result goes back unchanged, because each caller decides from it whether its
// control must be put back.
int ctl_ApplyControlNumber(MessageContext* context, const ControlRecord* record, LONG number)
{
    ItemValue* current = context != nullptr ? ui_GetControlActiveValue(context->window, record) : nullptr;
    if (current == nullptr)
        return kUiChangeFailed;
    DdmValueSlot slot{};
    ddm_StoreValue(current->type, &slot, number);
    WORD* changed = nullptr;
    const int result = ui_ApplyControlValue(context, record, current, current->type, &slot, &changed);
    // After a write the list of changed items is handed on and not freed here. On any other result
    // it is freed at once; it may still be null, which GlobalFree accepts.
    if (result == kUiChangeWritten)
        ui_SetPendingChanges(context, changed, record);
    else
        GlobalFree(changed);
    return result;
}

LONG_PTR ctl_RadioGroupHandler(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                               const ControlRecord* record, const void* args)
{
    const auto* params = static_cast<const RadioGroupParams*>(args);
    if (context == nullptr || record == nullptr)
        return 0;
    // Serves as both the button's place in the group and its option's index; -1 for a control
    // outside the group.
    const LONG g = buttonIndex(params, record->controlId);
    if (ctl_IsShowMessage(message, lParam)) {
        // With no item in the model there is nothing to select, so the button is cleared as well
        // as disabled and cannot keep an old mark.
        if (ctl_ModelLacksItems(context->window, record)) {
            HWND button = GetDlgItem(context->window, record->controlId);
            CheckDlgButton(context->window, record->controlId, BST_UNCHECKED);
            ctl_ApplyDisplayState(button, kUiStateDisabled);
        } else if (g >= 0) {
            refreshRadio(context, record, g);
        }
        return 0;
    }
    // Only the button that now holds the mark applies its option, so a command from one that is
    // unchecked does nothing.
    if (message != WM_COMMAND || g < 0 || IsDlgButtonChecked(context->window, record->controlId) != BST_CHECKED)
        return 0;
    const DdmOptionList* list = ui_GetControlOptionList(context->window, record);
    // The button is marked although the item has no such option, so the whole group is marked
    // again from the settings.
    if (list == nullptr || list->entries == nullptr || g >= list->count) {
        refreshRadioGroup(context, params);
        return 1;
    }
    // What gets applied is the option's value, not its index in the group.
    const int result = ctl_ApplyControlNumber(context, record, ddm_ValueAsInt(list->valueType, &list->entries[g].value));
    // The clicked button already holds the mark by now. When nothing was written, the group is
    // marked again so that it shows the setting in force.
    if (result == kUiChangeFailed || result == kUiChangeNothing)
        refreshRadioGroup(context, params);
    return result == kUiChangeFailed ? 1 : 0;
}

LONG_PTR ctl_ScrollBarHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    const auto* params = static_cast<const ScrollParams*>(args);
    // Messages other than scrolling yield 0, while a scroll message that cannot be carried out
    // yields 1, here and further down.
    if (context == nullptr || record == nullptr || params == nullptr)
        return isScroll(message) ? 1 : 0;
    HWND page = context->window;
    HWND bar = GetDlgItem(page, record->controlId);
    LONG minimum = 0;
    LONG maximum = 0;
    if (ctl_NotifyCode(message, lParam) == PSN_SETACTIVE) {
        // The range must be set before the position, because Windows limits a position to the
        // range in force. A range of -50 to 50 is set as 0 to 100.
        if (bar != nullptr && ui_GetControlRange(context, record, &minimum, &maximum)) {
            const LONG shift = std::min<LONG>(minimum, 0);
            SetScrollRange(bar, SB_CTL, minimum - shift, maximum - shift, FALSE);
        }
        showScrollPosition(context, record);
        return 0;
    }
    if (message == kUiMsgRefresh) {
        showScrollPosition(context, record);
        return 0;
    }
    if (!isScroll(message))
        return 0;
    LONG current = 0;
    LONG target = 0;
    // The order matters: the range and the current number are filled in by the earlier tests, and
    // scrollTarget reads them.
    if (ui_GetControlActiveItemId(page, record) == kNoItem ||
        !ui_GetControlRange(context, record, &minimum, &maximum) || !currentNumber(page, record, &current) ||
        !scrollTarget(LOWORD(wParam), HIWORD(wParam), params->orientation == 1, current, params->pageStep, minimum,
                      maximum, &target))
        return 1;
    // A step beyond an end stops at it: from 95 with a page step of 10 and a maximum of 100, 105
    // becomes 100.
    ctl_ApplyControlNumber(context, record, std::clamp(target, minimum, maximum));
    return 0;
}

// Steps from the text in the buddy field if that is valid and in range, else from the stored
// value. Returns 0 when the step was dealt with, even if it was refused or changed nothing, 2 when
// there was nothing to step, and -1 when a part is lacking or the change failed.
int ctl_StepSpinValue(MessageContext* context, const ControlRecord* record, const SpinParams* params, WPARAM wParam)
{
    HWND page = context->window;
    const ControlRecord* buddy = ui_FindSiblingControl(context, page, record, 4);
    const EditParams* edit = buddy != nullptr ? ctl_GetEditParams(buddy, buddy->args) : nullptr;
    HWND buddyWindow = buddy != nullptr ? GetDlgItem(page, buddy->controlId) : nullptr;
    LONG minimum = 0;
    LONG maximum = 0;
    LONG current = 0;
    if (edit == nullptr || buddyWindow == nullptr || !ui_GetControlRange(context, record, &minimum, &maximum) ||
        !currentNumber(page, record, &current))
        return -1;
    const WORD id = ui_GetControlActiveItemId(page, record);
    SHORT unit = 0;
    ui_GetSheetUnits(ui_GetSheetContext(page), &unit, nullptr);
    const bool inch = (edit->flags & kEditSheetUnit) != 0 && unit == 1;
    // Three forms of the number are in play: current, minimum and maximum are stored values, c is
    // on the scale of the arrows, and shownNow is on the scale of the field, which may be inches.
    const LONG c = shown(page, record, params->unitConversion, current);
    const LONG shownNow = inch ? ui_MmToInch(c, id) : c;
    SetFocus(buddyWindow);
    LONG_PTR typed = 0;
    const bool valid = ctl_ReadEditValue(context, buddy, &typed, nullptr, edit, 1) == kEditValid;
    const auto e = static_cast<LONG>(typed);
    // The position is a signed 16-bit number; without the SHORT cast -5 would be read as 65531.
    const auto a = static_cast<LONG>(static_cast<SHORT>(HIWORD(wParam)));
    const LONG shownMinimum = shown(page, record, params->unitConversion, minimum);
    const LONG shownMaximum = shown(page, record, params->unitConversion, maximum);
    // The arrows have already moved on from c, so the difference is the step itself, whatever its
    // size. With 10 stored, 20 typed and the arrows at 11, the step is 1 and the result 21.
    LONG delta = a - c;
    // At a maximum of 100 the up arrow leaves a equal to c. If 50 has been typed meanwhile, the
    // step is taken as 1 and gives 51. Invalid or unchanged text gives no step. The ends are
    // compared through max and min because a conversion may reverse their order.
    if (a == c) {
        // The arrow could not move past an end: a different typed value still takes the step.
        delta = !valid || e == shownNow ? 0 : c >= std::max(shownMinimum, shownMaximum) ? 1
                                           : c <= std::min(shownMinimum, shownMaximum) ? -1
                                                                                        : 0;
        if (delta == 0) {
            ctl_ShowEditValue(context, buddy, edit);
            return 2;
        }
    }
    // Undoes the two conversions in reverse order, inches first and then the control's own. The
    // step is added before this, so it counts in the unit the field shows.
    auto toStored = [&](LONG value) {
        return stored(page, record, params->unitConversion, inch ? util_HundredthInchToTenthMm(value) : value);
    };
    const LONG typedStored = valid ? toStored(e) : 0;
    const LONG base = valid && typedStored >= minimum && typedStored <= maximum ? e : shownNow;
    LONG next = std::clamp(toStored(base + delta), minimum, maximum);
    // The validator may alter the value in the slot, so the number is read back from it
    // afterwards. Any answer but 1 refuses the step, and arrows and field return to the stored
    // value.
    if (edit->validate != nullptr) {
        DdmValueSlot slot{};
        ddm_StoreValue(activeType(page, record), &slot, next);
        if (edit->validate(context, WM_VSCROLL, buddy, edit, &slot) != 1) {
            showSpinPosition(context, record, params);
            ctl_ShowEditValue(context, buddy, edit);
            return 0;
        }
        next = ddm_ValueAsInt(activeType(page, record), &slot);
    }
    const int result = ctl_ApplyControlNumber(context, record, next);
    if (result != kUiChangeWritten) {
        showSpinPosition(context, record, params);
        ctl_ShowEditValue(context, buddy, edit);
    }
    return result == kUiChangeFailed ? -1 : 0;
}

LONG_PTR ctl_ScrollHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args)
{
    const auto* params = static_cast<const SpinParams*>(args);
    // A control without args is stepped with no unit conversion.
    static const SpinParams plain{0};
    if (params == nullptr)
        params = &plain;
    if (context == nullptr || record == nullptr)
        return 0;
    HWND page = context->window;
    HWND spin = GetDlgItem(page, record->controlId);
    if (ctl_IsShowMessage(message, lParam)) {
        // An item the model does not describe has no value to step: its arrows are unavailable,
        // as its field takes no typing.
        if (spin != nullptr && ctl_ModelLacksItems(page, record)) {
            ctl_ApplyDisplayState(spin, kUiStateDisabled);
            return 0;
        }
        LONG minimum = 0;
        LONG maximum = 0;
        if (ctl_NotifyCode(message, lParam) == PSN_SETACTIVE && spin != nullptr &&
            ui_GetControlRange(context, record, &minimum, &maximum)) {
            // UDM_SETRANGE wants the upper limit in the low word and the lower one in the high
            // word, the reverse of the slider's TBM_SETRANGE. Swapping them would turn the arrows
            // round.
            const auto lower = static_cast<WORD>(shown(page, record, params->unitConversion, minimum));
            const auto upper = static_cast<WORD>(shown(page, record, params->unitConversion, maximum));
            SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(upper, lower));
        }
        showSpinPosition(context, record, params);
        showState(context, record);
        return 0;
    }
    // The arrows report each step as a thumb position; the end of the press steps nothing.
    if (message != WM_VSCROLL || LOWORD(wParam) != SB_THUMBPOSITION)
        return isScroll(message) ? 1 : 0;
    const ControlRecord* buddy = ui_FindSiblingControl(context, page, record, 4);
    HWND buddyWindow = buddy != nullptr ? GetDlgItem(page, buddy->controlId) : nullptr;
    // A read-only field must not be changed through its arrows either.
    if (buddyWindow == nullptr || (GetWindowLongW(buddyWindow, GWL_STYLE) & ES_READONLY) != 0)
        return 0;
    // The buddy loses the focus while the value is stepped: its kill-focus must not commit.
    EditPendingText* pending = pendingOf(page, buddy->controlId);
    // The flag has to cover the whole step, since ctl_StepSpinValue moves the focus itself, and it
    // must be cleared afterwards whatever the result. A buddy without a record is stepped without
    // it.
    if (pending != nullptr)
        pending->busy = 1;
    const int result = ctl_StepSpinValue(context, record, params, wParam);
    if (pending != nullptr)
        pending->busy = 0;
    return result == 0 ? 0 : 1;
}

LONG_PTR ctl_SliderHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const ControlRecord* record, const void* args)
{
    const auto* params = static_cast<const SliderParams*>(args);
    if (context == nullptr || record == nullptr || params == nullptr)
        return isScroll(message) ? 1 : 0;
    HWND page = context->window;
    HWND slider = GetDlgItem(page, record->controlId);
    if (ctl_IsShowMessage(message, lParam) && slider != nullptr && ctl_ModelLacksItems(page, record)) {
        ctl_ApplyDisplayState(slider, kUiStateDisabled);
        return 0;
    }
    if (ctl_NotifyCode(message, lParam) == PSN_SETACTIVE) {
        LONG minimum = 0;
        LONG maximum = 0;
        if (slider != nullptr && ui_GetControlRange(context, record, &minimum, &maximum)) {
            // The limits go out as 16-bit words, minimum first, and before the position, which the
            // slider would otherwise hold to its old range.
            SendMessageW(slider, TBM_SETRANGE, TRUE,
                         MAKELPARAM(static_cast<WORD>(shown(page, record, params->unitConversion, minimum)),
                                  static_cast<WORD>(shown(page, record, params->unitConversion, maximum))));
            SendMessageW(slider, TBM_SETPAGESIZE, 0, params->pageSize);
            if (params->tickFrequency != 0)
                SendMessageW(slider, TBM_SETTICFREQ, params->tickFrequency, 0);
        }
        showSliderPosition(context, record, params);
        return 0;
    }
    if (message == kUiMsgRefresh) {
        showSliderPosition(context, record, params);
        return 0;
    }
    if (!isScroll(message))
        return 0;
    switch (LOWORD(wParam)) {
    case TB_LINEUP:
    case TB_LINEDOWN:
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK:
    case TB_ENDTRACK:
        break;
    default:
        // Page keys, top and bottom: their value is applied with the TB_ENDTRACK that follows.
        return 1;
    }
    // The position is asked of the slider because wParam carries it only for the thumb codes, not
    // for line steps or TB_ENDTRACK.
    const auto position = static_cast<LONG>(SendMessageW(slider, TBM_GETPOS, 0, 0));
    // If the change path finds nothing to change, the thumb has still moved, so it is set back to
    // the stored value.
    if (ctl_ApplyControlNumber(context, record, stored(page, record, params->unitConversion, position)) ==
        kUiChangeNothing)
        showSliderPosition(context, record, params);
    return 0;
}
