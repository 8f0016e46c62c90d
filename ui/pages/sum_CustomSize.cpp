/*
 * Runs the custom paper size dialog: the check behind its two size edits, its OK button and its
 * control table. An edit's change goes through sum_CheckCustomSize, which reads both sides in
 * tenths of a millimetre, compares them and then asks whether the margins still fit. OK first has
 * the controls validate themselves, then checks the paper item for conflicts, and closes the
 * dialog only when nothing is left to settle. The flag checkRunning is shared by both edits and
 * stops one check from starting inside another.
 */
#include "sum_CustomSize.h"

#include <algorithm>

#include "Controls.h"
#include "Memory.h"
#include "User.h"
#include "ctl_Button.h"
#include "ctl_Edit.h"
#include "ctl_Numeric.h"
#include "ctl_Simple.h"
#include "ddm_Value.h"
#include "rule_Conflict.h"
#include "rule_Engine.h"
#include "ui_Conflict.h"
#include "ui_ControlState.h"
#include "ui_ItemState.h"
#include "ui_MessageContext.h"
#include "ui_PageData.h"
#include "ui_Refresh.h"
#include "ui_Routing.h"
#include "ui_SheetAccess.h"
#include "ui_SheetContext.h"
#include "ui_Slots.h"
#include "ui_Text.h"
#include "ui_UiContext.h"
#include "ui_Units.h"
#include "ui_Warnings.h"
#include "util_Number.h"

namespace {

constexpr WORD kItemWidth = 1863;
constexpr WORD kItemLength = 1864;
constexpr WORD kItemPaper = 8;
constexpr WORD kPaperCustom = 256;
constexpr UINT kStringCaption = 265;
constexpr UINT kStringLengthBelowWidth = 377;
constexpr UINT kStringWidthAboveLength = 379;
constexpr UINT kStringNoRoom = 728;

// Set while a check runs: the focus moves that its message box causes commit the other edit,
// whose check then stops that commit without a change and without taking the focus back from
// the box.
bool checkRunning = false;

// Ties the flag to a scope, so each of the many returns in the check clears it. A flag left set
// would make later checks answer 0 without looking at the size.
class RunningMark {
public:
    RunningMark() { checkRunning = true; }
    ~RunningMark() { checkRunning = false; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
};

// Answers of reading a side.
enum class Side { Read, Accept, Fail };

// A side's value in tenths of a millimetre as its edit holds it. In inches the typed hundredths
// do not always convert back to what they show: the held value and the range ends are taken
// exactly when their inch form was typed, and a value inside the range in inches stays inside it.
Side readSide(MessageContext* context, const ControlRecord* record, const EditParams* params, bool inch, LONG* out)
{
    LONG_PTR typed = 0;
    const int read = ctl_ReadEditValue(context, record, &typed, nullptr, params, 1);
    if (read == kEditInvalid)
        return Side::Accept;  // the change path's range check decides on it
    if (read != kEditValid)
        return Side::Fail;
    const auto shown = static_cast<LONG>(typed);
    // Outside inches the edit's number is already in the unit of the item, so no conversion or
    // range is needed.
    if (!inch) {
        *out = shown;
        return Side::Read;
    }
    const ItemValue* held = ui_GetControlActiveValue(context->window, record);
    LONG minimum = 0;
    LONG maximum = 0;
    if (held == nullptr || !ui_GetControlRange(context, record, &minimum, &maximum))
        return Side::Fail;
    const LONG heldValue = ddm_ValueAsInt(held->type, held->value);
    const LONG inchMinimum = ui_MmToInch(minimum, held->id);
    const LONG inchMaximum = ui_MmToInch(maximum, held->id);
    // An unchanged value must not drift. For example, 2970 tenths of a millimetre is shown as
    // 11.69 inches, and 1169 hundredths convert back to about 2969.3. Comparing in inches finds
    // that nothing was typed and keeps 2970.
    if (shown == ui_MmToInch(heldValue, held->id))
        *out = heldValue;
    else if (shown == inchMinimum)
        *out = minimum;
    else if (shown >= inchMinimum && shown <= inchMaximum)
        *out = std::clamp(util_HundredthInchToTenthMm(shown), minimum, maximum);
    else
        *out = util_HundredthInchToTenthMm(shown);
    return Side::Read;
}

// Shows the message and gives the answer 2, which the check passes on as its own result.
int refuse(MessageContext* context, UINT style, UINT text)
{
    ui_ShowResourceMessage(context->window, kStringCaption, nullptr, MB_OK | style, text, nullptr);
    return 2;
}

}  // namespace

// Answers 0 for a check started inside another, -1 when something needed cannot be read or run, 1
// when the change may go on and 2 when it was refused with a message. Both sides are needed,
// because each is judged against the other.
int sum_CheckCustomSize(MessageContext* context, UINT message, const ControlRecord* record, const EditParams* params,
                        void* value)
{
    if (checkRunning)
        return 0;
    if (context == nullptr || record == nullptr || params == nullptr || value == nullptr)
        return -1;
    const RunningMark running;
    HWND page = context->window;
    const ControlRecord* widthRow = ui_FindControlRecord(page, context->pageId, kCustomSizeWidth);
    const ControlRecord* lengthRow = ui_FindControlRecord(page, context->pageId, kCustomSizeLength);
    const ItemValue* held = ui_GetControlActiveValue(page, record);
    if (widthRow == nullptr || lengthRow == nullptr || held == nullptr)
        return -1;
    SHORT unit = 0;
    ui_GetSheetUnits(ui_GetSheetContext(page), &unit, nullptr);
    const bool inch = unit == 1;
    const bool committingWidth = record->controlId == kCustomSizeWidth;
    LONG sides[2] = {0, 0};  // width, length
    for (int i = 0; i < 2; ++i) {
        const ControlRecord* row = i == 0 ? widthRow : lengthRow;
        // A spin step hands over the stepped value; its edit still shows the old one.
        if (row->controlId == record->controlId && message == WM_VSCROLL) {
            sides[i] = ddm_ValueAsInt(held->type, value);
            continue;
        }
        const Side read = readSide(context, row, params, inch, &sides[i]);
        // An edit with invalid content ends the check with 1 before any comparison, since there is
        // no number to compare.
        if (read != Side::Read)
            return read == Side::Accept ? 1 : -1;
    }
    const LONG proposed = sides[committingWidth ? 0 : 1];
    // The caller's value is replaced by the exact tenths that readSide worked out, before the
    // comparisons below. A spin step is left out because its value was taken from that same place.
    if (message != WM_VSCROLL)
        ddm_StoreValue(held->type, value, proposed);
    // Equal sides pass. A width of 3000 with a length of 2970 is refused, and the text depends on
    // which edit is being committed: 379 for the width, 377 for the length.
    if (sides[1] < sides[0])
        return refuse(context, MB_ICONWARNING, committingWidth ? kStringWidthAboveLength : kStringLengthBelowWidth);
    // Only the side being committed is passed on, as index 0 for the width or 1 for the length.
    // Answer 0 means failure, 1 means it fits, and anything else is refused.
    const int fits = ui_CheckMarginChange(context, nullptr, kPaperCustom, committingWidth ? 0 : 1, proposed, 1);
    if (fits == 0)
        return -1;
    return fits == 1 ? 1 : refuse(context, MB_ICONEXCLAMATION, kStringNoRoom);
}

// Delays the button's normal closing action until validation and the conflict check have passed.
// Messages other than its own click go straight to that action.
LONG_PTR sum_CustomSizeOkHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlRecord* record, const void* args)
{
    const ControlHandler closeAction = ui_GetKindHandler(context);
    const auto runDefault = [&] {
        return closeAction != nullptr ? closeAction(context, message, wParam, lParam, record, args) : 0;
    };
    if (context == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return runDefault();
    const ControlRecord* table = nullptr;
    LONG count = 0;
    ui_GetPageControls(context->window, context->pageId, &table, &count);
    // A nonzero answer means a control objected. The pending state is dropped, the page is redrawn
    // from the recorded changes before these are cleared, and the dialog stays open.
    if (ui_BroadcastToControls(context, kUiMsgValidate, 0, 0, table, count, 0) != 0) {
        context->pending = 0;
        ui_RefreshPage(context, context->changed);
        ui_ClearPendingChanges(context);
        return 0;
    }
    const SheetContext* sheet = ui_GetSheetContext(context->window);
    HANDLE printer = sheet != nullptr ? sheet->printer : nullptr;
    ItemValue paper{};
    ConflictList* list = rule_NewConflictList();
    // The conditions run in order: the item is read only if there is a list, and the conflict
    // check uses the type that this read filled in.
    const bool checked = list != nullptr && ui_ReadItem(context, kItemPaper, &paper) &&
                         rule_CheckItemChange(0, printer, context->context, context->devmode, context->printerData,
                                              nullptr, kItemPaper, paper.type, nullptr, list, nullptr, 0) == 0;
    // A check that cannot run, or a paper without conflict, closes the dialog: the resolution
    // has nothing to write then and would keep it open.
    int resolved = kUiConflictWritten;
    if (checked && list->kind != 0) {
        WORD* changed = nullptr;
        resolved = ui_ResolveValueConflicts(context->window, printer, kUiConflictFromControl, context->context,
                                            context->devmode, context->printerData, kItemPaper, paper.type, nullptr,
                                            &changed, list);
        GlobalFree(changed);
    }
    rule_FreeConflictList(list);
    // Any result other than a written resolution returns 0 without the closing action, so the
    // dialog stays open with the user's values.
    return resolved == kUiConflictWritten ? runDefault() : 0;
}

INT_PTR sum_CustomSizeDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ui_PageProcedure(window, message, wParam, lParam, kCustomSizePage, kUiProcDialog);
}

namespace {

constexpr BoundItem kWidth[] = {{kItemWidth, 3}};
constexpr BoundItem kLength[] = {{kItemLength, 3}};
constexpr BYTE kValidateAlways = kEditValidateOnLeave | kEditValidateOnFocus | kEditValidateOnSweep;
// Rewritten at every conversion with the digits of the unit shown.
NumberFormat sizeFormat{1, 0};
// Both edits use these parameters, so sum_CheckCustomSize runs for either one and tells them apart
// by the control id of the record.
constexpr EditParams kSizeEdit{kEditNumeric | kEditFixedPoint | kEditSheetUnit, 8, nullptr, &sizeFormat,
                               kValidateAlways, sum_CheckCustomSize};
constexpr const EditParams* kSizeArgs[1] = {&kSizeEdit};
constexpr SpinParams kSpin{0};
constexpr StaticTextParams kStateOnly{3, 0};
constexpr LONG kUnitIds[2] = {3804, 3805};
constexpr UnitRadioParams kUnitRadio{2, kUnitIds};
constexpr ButtonAction kOk{kButtonOk, nullptr};
constexpr ButtonAction kCancel{kButtonCancel, nullptr};

// Width and length each have an edit, a spin, a range text and a unit label bound to one item. The
// unit buttons bind no item. Only OK has its own handler among the two closing buttons; Cancel
// uses that of its kind, so it skips validation and the conflict check made here.
constexpr ControlRecord kRows[] = {
    {kCustomSizeWidth, 1, kWidth, 4, nullptr, kSizeArgs, kUiNone, kUiNone, nullptr},
    {3793, 1, kWidth, 9, nullptr, &kSpin, kUiNone, kUiNone, nullptr},
    {3795, 1, kWidth, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, kUiNone, nullptr},
    {3797, 1, kWidth, 10, ctl_UnitLabelHandler, &kStateOnly, kUiNone, kUiNone, nullptr},
    {kCustomSizeLength, 1, kLength, 4, nullptr, kSizeArgs, kUiNone, kUiNone, nullptr},
    {3794, 1, kLength, 9, nullptr, &kSpin, kUiNone, kUiNone, nullptr},
    {3796, 1, kLength, 10, ctl_RangeTextHandler, &kStateOnly, kUiNone, kUiNone, nullptr},
    {3798, 1, kLength, 10, ctl_UnitLabelHandler, &kStateOnly, kUiNone, kUiNone, nullptr},
    {3804, 0, nullptr, 5, ctl_UnitRadioHandler, &kUnitRadio, kUiNone, kUiNone, nullptr},
    {3805, 0, nullptr, 5, ctl_UnitRadioHandler, &kUnitRadio, kUiNone, kUiNone, nullptr},
    {1092, 0, nullptr, 6, sum_CustomSizeOkHandler, &kOk, kUiNone, kUiNone, nullptr},
    {1091, 0, nullptr, 6, nullptr, &kCancel, kUiNone, kUiNone, nullptr},
};

}  // namespace

const ControlSet kCustomSizeControls{kRows, static_cast<LONG>(std::size(kRows)), 0, nullptr, nullptr, 0};
