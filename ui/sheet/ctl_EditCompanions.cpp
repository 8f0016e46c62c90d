// The companions of length fields: the range text beside the field, the unit labels and the
// millimetre/inch radio pair that switches the unit every field shows.
#include <cstring>

#include "Controls.h"
#include "Loader.h"
#include "Memory.h"
#include "Window.h"
#include "ctl_Edit.h"
#include "ctl_Simple.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_Label.h"
#include "ui_MessageContext.h"
#include "ui_Services.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_TextBytes.h"
#include "ui_UiContext.h"
#include "ui_Units.h"
#include "util_Module.h"

namespace {

// The sheet's shown unit, where 1 means inches and the callers here treat any other value as
// millimetres. It starts at 0, so a lookup that sets nothing leaves millimetres.
SHORT unitOf(const MessageContext* context)
{
    SHORT unit = 0;
    ui_GetSheetUnits(ui_GetSheetContext(context->window), &unit, nullptr);
    return unit;
}


// Hands the message on with its arguments unchanged to the handler of the control's kind, and
// answers 0 when there is none.
LONG_PTR runDefault(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam, const ControlRecord* record,
                    const void* args)
{
    const ControlHandler handler = ui_GetKindHandler(context);
    return handler != nullptr ? handler(context, message, wParam, lParam, record, args) : 0;
}

}  // namespace

// Both limits go through the same steps as a pair: stored form to shown form, then to inches if
// that is the unit, then rounding for some items. *out is cleared first, so a caller may free it
// even after an early 0.
int ctl_FormatRangeText(MessageContext* context, const ControlRecord* record, LPWSTR* out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    LONG minimum = 0;
    LONG maximum = 0;
    const ItemValue* value = ui_GetControlActiveValue(context->window, record);
    if (value == nullptr || !ui_GetControlRange(context, record, &minimum, &maximum))
        return 0;
    const WORD id = value->id;
    const SHORT unit = unitOf(context);
    minimum = ctl_ConvertItemNumber(kUiStoredToShown, id, value->type, minimum);
    maximum = ctl_ConvertItemNumber(kUiStoredToShown, id, value->type, maximum);
    if (unit == 1) {
        minimum = ui_MmToInch(minimum, id);
        maximum = ui_MmToInch(maximum, id);
        DWORD options[2] = {};
        // Rounds both limits to the nearest ten for these items when the second unit option is
        // set: 1234 becomes 1230, 1235 becomes 1240. The options start at zero, so the rounding
        // needs a value that the call filled in.
        if (id >= 5889 && id <= 5928 && ui_GetUnitOptions(ui_GetSheetContext(context->window), options) && options[1]) {
            minimum = (minimum + 5) / 10 * 10;
            maximum = (maximum + 5) / 10 * 10;
        }
    }
    int digits = 0;
    // Without a digit count for this item and unit, the limits are written as whole numbers.
    if (!ui_GetItemDecimals(id, unit, &digits))
        digits = 0;
    return ctl_FormatRangeString(util_GetResourceModule(), minimum, maximum, digits, unit, out);
}

int ctl_SetUnitLabels(MessageContext* context, const ControlRecord* record)
{
    HWND control = GetDlgItem(context->window, record->controlId);
    WCHAR name[32];
    // Any unit other than 1 takes the millimetre name. The control keeps its present text when the
    // string can't be loaded; a name longer than 31 characters is cut to fit the buffer.
    if (control == nullptr ||
        LoadStringW(util_GetResourceModule(), unitOf(context) == 1 ? kUiStringInches : kUiStringMillimetres, name, 32) <= 0)
        return 0;
    SetWindowTextW(control, name);
    return 1;
}

LONG_PTR ctl_RangeTextHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    if (context != nullptr && record != nullptr && ctl_IsShowMessage(message, lParam)) {
        LPWSTR range = nullptr;
        LPWSTR label = nullptr;
        const ItemValue* value = ui_GetControlActiveValue(context->window, record);
        HWND control = GetDlgItem(context->window, record->controlId);
        // The order of the tests matters: the range must exist before the label can be built
        // around it. If a step fails, the control keeps its old text.
        if (control != nullptr && value != nullptr && ctl_FormatRangeText(context, record, &range) &&
            ui_BuildItemLabel(util_GetResourceModule(), &label, context->context, value->id, record->labelTextId,
                              kUiStringLabelSuffix, range))
            ui_SetLabelText(control, label);
        // Both pointers start as null and GlobalFree ignores null, so this holds whichever step
        // above stopped.
        GlobalFree(range);
        GlobalFree(label);
    }
    return runDefault(context, message, wParam, lParam, record, args);
}

LONG_PTR ctl_UnitLabelHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    if (context != nullptr && record != nullptr && ctl_IsShowMessage(message, lParam))
        ctl_SetUnitLabels(context, record);
    return runDefault(context, message, wParam, lParam, record, args);
}

// Unlike the two handlers above, the default handling runs first, and its answer is returned on
// every path. Showing a page sets the pair from the sheet's unit; a command sets the unit from the
// pair.
LONG_PTR ctl_UnitRadioHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlRecord* record, const void* args)
{
    const LONG_PTR answer = runDefault(context, message, wParam, lParam, record, args);
    const auto* params = static_cast<const UnitRadioParams*>(args);
    if (context == nullptr || record == nullptr || params == nullptr || params->count != 2 || params->ids == nullptr)
        return answer;
    HWND page = context->window;
    if (ctl_IsShowMessage(message, lParam)) {
        // CheckRadioButton clears every button in the id range before it checks one, so no other
        // radio button of the page may have an id between these two.
        CheckRadioButton(page, params->ids[0], params->ids[1], unitOf(context) == 1 ? params->ids[1] : params->ids[0]);
    } else if (message == WM_COMMAND) {
        // An id other than the second button's selects millimetres. The unit is committed before
        // the change is reported below.
        ui_CommitSheetUnits(ui_GetSheetContext(page), LOWORD(wParam) == params->ids[1] ? 1 : 0);
        // GPTR zeroes the single WORD, which makes it a terminated empty text. If the allocation
        // fails, the new unit stays committed but no pending change is set.
        auto* empty = static_cast<WORD*>(GlobalAlloc(GPTR, sizeof(WORD)));
        if (empty != nullptr)
            ui_SetPendingChanges(context, empty, record);
    }
    return answer;
}
